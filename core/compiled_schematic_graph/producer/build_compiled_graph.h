// The compiled graph of a bundle over its finished schematic design. The
// design is built once by the caller and shared with the netlist export, so
// the graph does not build its own copy.
#pragma once

#include <expected>

#include "core/compiled_schematic_graph/model.h"
#include "core/compiled_schematic_graph/producer/graph_producer.h"
#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/design_records.h"
#include "core/stage_limits.h"

namespace sarvel {

// The rows of every occurrence of the producer's bundle from `design`, then
// the hierarchy bindings and the validation of the whole graph.
std::expected<CompiledSchematicGraph, CoreError> produce_design_graph_rows(GraphProducer producer,
                                                                           const SchematicDesign& design);

// `design` must come from `collect_design_inputs` and
// `build_schematic_design` over the same bundle with `limits.design`.
std::expected<CompiledSchematicGraph, CoreError> build_compiled_graph(const SchematicBundle& bundle,
                                                                      const CompiledGraphLimits& limits,
                                                                      const SchematicDesign& design);

}  // namespace sarvel
