// The "compiled_schematic_graph" member of the design-facts results:
// compact, keys in ascending byte order, absent optional texts left out,
// texts exactly as the rows hold them. One writer serves every sink: the
// count that sizes the result, the text itself, the stream to standard
// output, and a bounded writer.
#pragma once

#include "core/compiled_schematic_graph/model.h"
#include "native/bounded_writer.h"
#include "native/json_sink.h"

namespace sarvel {

// The graph object, from "{" to "}".
void write_compiled_graph_object(CountingSink& sink, const CompiledSchematicGraph& graph);
void write_compiled_graph_object(StringSink& sink, const CompiledSchematicGraph& graph);
void write_compiled_graph_object(FdSink& sink, const CompiledSchematicGraph& graph);

// Writes the member separator of `result`, the key and the graph object.
[[nodiscard]] WriteResult write_compiled_graph_json(BoundedWriter& writer, ObjectState& result,
                                                    const CompiledSchematicGraph& graph);

}  // namespace sarvel
