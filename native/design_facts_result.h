// The design-facts result objects (a0 and a1): the compiled graph, the
// netlist and their metadata as one compact JSON object, written through a
// bounded writer whose ceiling is the request's max_output_bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/compiled_schematic_graph/model.h"
#include "native/command.h"

namespace sarvel {

struct DesignFactsResultParts {
  const CompiledSchematicGraph& graph;
  std::string_view netlist_text;
  std::uint64_t max_output_bytes = 0;
  std::optional<std::string_view> source_snapshot_sha256;  // a1 only
};

HandlerResult write_design_facts_result_a0(const DesignFactsResultParts& parts);
// Fails with "source snapshot was not built" when the digest is absent.
HandlerResult write_design_facts_result_a1(const DesignFactsResultParts& parts);

}  // namespace sarvel
