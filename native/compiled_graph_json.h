// The "compiled_schematic_graph" member of the design-facts results, written
// straight into the result's bounded writer: compact, keys in ascending byte
// order, absent optional texts left out, texts exactly as the rows hold them.
#pragma once

#include "core/compiled_schematic_graph/model.h"
#include "native/bounded_writer.h"

namespace sarvel {

// Writes the member separator of `result`, the key and the graph object.
[[nodiscard]] WriteResult write_compiled_graph_json(BoundedWriter& writer, ObjectState& result,
                                                    const CompiledSchematicGraph& graph);

}  // namespace sarvel
