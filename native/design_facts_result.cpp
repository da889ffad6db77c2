#include "native/design_facts_result.h"

#include <string>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/sha256.h"
#include "native/compiled_graph_json.h"

namespace sarvel {
namespace {

constexpr std::string_view kResultType = "sarvel.native.design_facts.result";
constexpr std::string_view kNetlistVersion = "E";

}  // namespace

template <class Sink>
void DesignFactsResult::write_graph(Sink& sink) const {
  write_compiled_graph_object(sink, parts_.graph);
}

// A count given with the parts was taken of this same graph, which nothing
// changes once made: walking it again could only give the same bytes.
template <>
void DesignFactsResult::write_graph(CountingSink& sink) const {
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
  if (parts_.source_snapshot_sha256) {
    member(",\"resource_profile\":", kDesignFactsResourceProfileA1);
    member(",\"source_snapshot_sha256\":", *parts_.source_snapshot_sha256);
  }
  member(",\"type\":", kResultType);
  member(",\"version\":", version_);
  member(",\"vodur_netlist\":", parts_.netlist_text);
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
    result.netlist_sha256 = encode_hex_lower(sha256(parts.netlist_text));
    if (!parts.source_snapshot_sha256) {
      return std::unexpected(NativeError{"source snapshot was not built", NativeErrorKind::Core});
    }
    result.netlist_bytes = std::to_string(parts.netlist_text.size());
  } else {
    result.parts_.source_snapshot_sha256.reset();
  }
  CountingSink count;
  result.write(count);
  if (count.size() > parts.max_output_bytes) {
    return std::unexpected(result_exceeds_error());
  }
  result.size_ = count.size();
  return result;
}

std::string DesignFactsResult::text() const {
  std::string out;
  out.reserve(size_);
  StringSink sink(out);
  write(sink);
  return out;
}

bool DesignFactsResult::write_to(int fd) const {
  FdSink sink(fd);
  write(sink);
  return sink.finish();
}

HandlerResult write_design_facts_result_a0(const DesignFactsResultParts& parts) {
  auto result = design_facts_result(parts, false);
  if (!result) return std::unexpected(std::move(result.error()));
  return result->text();
}

HandlerResult write_design_facts_result_a1(const DesignFactsResultParts& parts) {
  auto result = design_facts_result(parts, true);
  if (!result) return std::unexpected(std::move(result.error()));
  return result->text();
}

}  // namespace sarvel
