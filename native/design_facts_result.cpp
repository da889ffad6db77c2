/*
 * Builds the design-facts result as one JSON object, running a single member-writing routine over
 * different sinks: one that counts, one that fills a string and one that writes to a stream. A
 * netlist may first be streamed through a measuring sink, which keeps its sizes and, for a1, its
 * digest instead of its text. The factory then fills in the a1 members, counts the whole object
 * and refuses one over the ceiling. Only a result that passed this count reaches the caller, who
 * turns it into text or streams it. The counting shortcuts must therefore add exactly the bytes
 * that the writing sinks emit.
 */
#include "native/design_facts_result.h"

#include <string>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/core_result.h"
#include "core/sha256.h"
#include "core/vodur_netlist/writer.h"
#include "native/compiled_graph_json.h"
#include "native/json_escape.h"

namespace sarvel {
namespace {

constexpr std::string_view kResultType = "sarvel.native.design_facts.result";
constexpr std::string_view kNetlistVersion = "E";

// What the netlist's measure adds up from the pieces the writer hands on.
class NetlistMeasure final : public NetlistTextSink {
 public:
  explicit NetlistMeasure(bool digest) : digest_(digest) {}
  void write(std::string_view bytes) override {
    bytes_ += bytes.size();
    // Sizes are summed piece by piece, which matches the output because the writing pass also
    // escapes each piece on its own.
    escaped_bytes_ += json_escaped_size(bytes);
    if (digest_) sha256_.update(bytes);
  }
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t escaped_bytes() const { return escaped_bytes_; }
  // Finishes the running hash, so it is called once, after the last piece.
  std::string digest() { return encode_hex_lower(sha256_.finish()); }

 private:
  bool digest_;
  std::uint64_t bytes_ = 0;
  std::uint64_t escaped_bytes_ = 0;
  Sha256 sha256_;
};

// The writer's pieces, escaped, into a result sink.
template <class Sink>
class EscapingNetlistSink final : public NetlistTextSink {
 public:
  explicit EscapingNetlistSink(Sink& sink) : sink_(sink) {}
  void write(std::string_view bytes) override {
    for_each_escaped_piece(bytes, [&](std::string_view piece) {
      sink_.raw(piece);
      return true;
    });
  }

 private:
  Sink& sink_;
};

}  // namespace

std::expected<StreamedNetlist, CoreError> measure_netlist(VodurNetlist&& model, NativeNetlistMetadata meta,
                                                          std::uint64_t max_output_bytes, bool a1) {
  NetlistMeasure measure(a1);
  // Streaming reads both the model and its metadata, so it has to come before they are moved into
  // the result below.
  SARVEL_TRY(stream_vodur_netlist(model, meta.source_path, meta.date, meta.tool, max_output_bytes, measure));
  StreamedNetlist out{std::move(model), std::move(meta), max_output_bytes, measure.bytes(), measure.escaped_bytes(),
                      a1 ? measure.digest() : std::string()};
  return out;
}

template <class Sink>
void DesignFactsResult::write_netlist(Sink& sink) const {
  const StreamedNetlist* netlist = parts_.streamed_netlist;
  if (netlist == nullptr) return sink.string(parts_.netlist_text);
  sink.raw("\"");
  EscapingNetlistSink<Sink> escaping(sink);
  // Measured already: the same model and arguments meet no failure now.
  (void)stream_vodur_netlist(netlist->model, netlist->meta.source_path, netlist->meta.date, netlist->meta.tool,
                             netlist->max_output_bytes, escaping);
  sink.raw("\"");
}

// The counting specializations stand ahead of the member writer that uses them, since a
// specialization must be declared before its first implicit instantiation.
template <>
void DesignFactsResult::write_netlist(CountingSink& sink) const {
  const StreamedNetlist* netlist = parts_.streamed_netlist;
  if (netlist == nullptr) return sink.string(parts_.netlist_text);
  // The 2 is for the surrounding quotes: an escaped form of 11 bytes adds 13.
  sink.add(2 + netlist->escaped_bytes);
}

template <class Sink>
void DesignFactsResult::write_graph(Sink& sink) const {
  write_compiled_graph_object(sink, parts_.graph);
}

// A count given with the parts was taken of this same graph, which nothing
// changes once made: walking it again could only give the same bytes.
template <>
void DesignFactsResult::write_graph(CountingSink& sink) const {
  // Tests whether a count was given, not whether it is nonzero.
  if (parts_.graph_json_bytes) {
    sink.add(*parts_.graph_json_bytes);
  } else {
    write_compiled_graph_object(sink, parts_.graph);
  }
}

// Keys in ascending byte order; the a1 members are written only for a1.
template <class Sink>
void DesignFactsResult::write(Sink& sink) const {
  const auto member = [&](std::string_view key, std::string_view value) {
    sink.raw(key);
    sink.string(value);
  };
  sink.raw("{\"compiled_schematic_graph\":");
  write_graph(sink);
  member(",\"engine_version\":", kEngineVersion);
  // Presence of the digest, not the version text, decides whether these two members appear.
  if (parts_.source_snapshot_sha256) {
    member(",\"resource_profile\":", kDesignFactsResourceProfileA1);
    member(",\"source_snapshot_sha256\":", *parts_.source_snapshot_sha256);
  }
  member(",\"type\":", kResultType);
  member(",\"version\":", version_);
  sink.raw(",\"vodur_netlist\":");
  write_netlist(sink);
  if (netlist_bytes) member(",\"vodur_netlist_bytes\":", *netlist_bytes);
  if (netlist_sha256) member(",\"vodur_netlist_sha256\":", *netlist_sha256);
  member(",\"vodur_netlist_version\":", kNetlistVersion);
  sink.raw("}");
}

NativeError result_exceeds_error() {
  return NativeError{"result exceeds max_output_bytes", NativeErrorKind::ResourceLimit};
}

std::expected<DesignFactsResult, NativeError> design_facts_result(const DesignFactsResultParts& parts, bool a1) {
  DesignFactsResult result(parts, a1 ? "a1" : "a0");
  if (a1) {
    const StreamedNetlist* streamed = parts.streamed_netlist;
    // The digest covers the netlist's raw bytes, before JSON escaping.
    result.netlist_sha256 = streamed ? streamed->sha256 : encode_hex_lower(sha256(parts.netlist_text));
    if (!parts.source_snapshot_sha256) {
      return std::unexpected(NativeError{"source snapshot was not built", NativeErrorKind::Core});
    }
    // The unescaped length, kept as decimal text because it goes out as a JSON string.
    result.netlist_bytes = std::to_string(streamed ? streamed->bytes : parts.netlist_text.size());
  } else {
    // Clears the result's own copy; a digest left here would put a1 members into an a0 object.
    result.parts_.source_snapshot_sha256.reset();
  }
  // Counting comes after the version's members are settled, because they are part of the size.
  CountingSink count;
  result.write(count);
  // The ceiling is inclusive: with a limit of 100, a result of 100 bytes passes and one of 101
  // fails.
  if (count.size() > parts.max_output_bytes) {
    return std::unexpected(result_exceeds_error());
  }
  result.size_ = count.size();
  return result;
}

std::string DesignFactsResult::text() const {
  std::string out;
  // The counted size lets the string take its storage once, before the writing starts.
  out.reserve(size_);
  StringSink sink(out);
  write(sink);
  return out;
}

bool DesignFactsResult::write_to(platform::StandardStream stream) const {
  FdSink sink(stream);
  write(sink);
  // The member writer returns nothing, so a failed write is reported only here.
  return sink.finish();
}

HandlerResult write_design_facts_result_a0(const DesignFactsResultParts& parts) {
  auto result = design_facts_result(parts, false);
  if (!result) return std::unexpected(std::move(result.error()));
  // The returned text owns its bytes, so the borrowed parts need to live only until this call
  // ends.
  return result->text();
}

HandlerResult write_design_facts_result_a1(const DesignFactsResultParts& parts) {
  auto result = design_facts_result(parts, true);
  if (!result) return std::unexpected(std::move(result.error()));
  return result->text();
}

}  // namespace sarvel
