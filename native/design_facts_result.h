// The design-facts result objects (a0 and a1): the compiled graph, the
// netlist and their metadata as one compact JSON object, held to the
// request's max_output_bytes. The result is counted first, so one over its
// ceiling fails before any of it is written anywhere; then it is written
// into a text sized once, or streamed to standard output in pieces.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/compiled_schematic_graph/model.h"
#include "core/core_error.h"
#include "core/vodur_netlist/model.h"
#include "native/command.h"

namespace sarvel {

// A netlist the result writes from its model as it goes out, so that its
// text is never held whole: measured once by the writer that streams it
// (its bytes, the bytes of their escaped form and, for a1, their SHA-256).
struct StreamedNetlist {
  VodurNetlist model;
  NativeNetlistMetadata meta;
  std::uint64_t max_output_bytes = 0;
  std::uint64_t bytes = 0;
  std::uint64_t escaped_bytes = 0;  // quotes not included
  std::string sha256;               // a1 only
};

// Fails where writing the netlist of `model` would; with `a1`, digests it.
std::expected<StreamedNetlist, CoreError> measure_netlist(VodurNetlist&& model, NativeNetlistMetadata meta,
                                                          std::uint64_t max_output_bytes, bool a1);

struct DesignFactsResultParts {
  const CompiledSchematicGraph& graph;
  std::string_view netlist_text;
  std::uint64_t max_output_bytes = 0;
  std::optional<std::string_view> source_snapshot_sha256;  // a1 only
  // The bytes of the graph's JSON when already counted: the result's count
  // takes them instead of walking the graph again.
  std::optional<std::uint64_t> graph_json_bytes = std::nullopt;
  // When set, the netlist written in place of `netlist_text`, measured with
  // the result's own a1 setting.
  const StreamedNetlist* streamed_netlist = nullptr;
};

// A result whose length is known and within its ceiling. It borrows the
// graph and the texts of its parts, which must outlive it.
class DesignFactsResult {
 public:
  std::uint64_t size() const { return size_; }
  std::string text() const;
  // Writes the whole result to `stream`; false when a write fails.
  bool write_to(platform::StandardStream stream) const;

 private:
  friend std::expected<DesignFactsResult, NativeError> design_facts_result(const DesignFactsResultParts&, bool a1);
  DesignFactsResult(const DesignFactsResultParts& parts, std::string_view version) : parts_(parts), version_(version) {}
  template <class Sink>
  void write(Sink& sink) const;
  template <class Sink>
  void write_graph(Sink& sink) const;
  template <class Sink>
  void write_netlist(Sink& sink) const;

  DesignFactsResultParts parts_;
  std::string_view version_;
  std::optional<std::string> netlist_bytes;   // a1 only
  std::optional<std::string> netlist_sha256;  // a1 only
  std::uint64_t size_ = 0;
};

// "result exceeds max_output_bytes", of kind resource_limit.
NativeError result_exceeds_error();

// Fails with "result exceeds max_output_bytes" when the result would pass
// the ceiling, and in a1 with "source snapshot was not built" when the
// digest is absent.
std::expected<DesignFactsResult, NativeError> design_facts_result(const DesignFactsResultParts& parts, bool a1);

// The whole result as one text.
HandlerResult write_design_facts_result_a0(const DesignFactsResultParts& parts);
HandlerResult write_design_facts_result_a1(const DesignFactsResultParts& parts);

}  // namespace sarvel
