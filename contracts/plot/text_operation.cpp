// The named readers of texts, render caches and contexts, the text reader instantiated for each
// of the four families.
#include "contracts/plot/text_operation.h"

#include "contracts/plot/text_operation_records.h"

namespace sarvel::plot {

Read<TextRenderCache> read_text_render_cache(json::Value v) {
  return text_render_cache_record.read(v, json::Origin::Buffered);
}
Read<TextRenderCachePolygon> read_text_render_cache_polygon(json::Value v) {
  return text_render_cache_polygon_record.read(v, json::Origin::Buffered);
}
Read<json::TextRenderCacheSource> read_text_render_cache_source(json::Value v) {
  return json::text_render_cache_source_reader.read(v, json::Origin::Buffered);
}
Read<PlotterOperationContext> read_plotter_operation_context(json::Value v) {
  return plotter_operation_context_record.read(v, json::Origin::Buffered);
}

template <PlotterFamily F>
Read<TextOperation> read_text_operation(json::Value v) {
  return text_operation_record<F>.read(v, json::Origin::Buffered);
}
template Read<TextOperation> read_text_operation<PlotterFamily::Symbol>(json::Value);
template Read<TextOperation> read_text_operation<PlotterFamily::Footprint>(json::Value);
template Read<TextOperation> read_text_operation<PlotterFamily::Board>(json::Value);
template Read<TextOperation> read_text_operation<PlotterFamily::Schematic>(json::Value);

Read<std::optional<TextRenderCache>> next_text_render_cache_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, text_render_cache_record);
}

}  // namespace sarvel::plot
