// The named readers of texts, render caches and contexts, the text reader instantiated for each
// of the four families.
#include "contracts/plot/text_operation.h"

#include "contracts/plot/text_operation_records.h"

namespace sarvel::plot {

namespace {

// A contour only as a list: its length, its points left unread.
struct ContourLength {
  using value_type = ElementCount;
  Read<ElementCount> read(json::Value v, json::Origin origin) const {
    if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
    return ElementCount{json::detail::container_size(v)};
  }
};

// TextRenderCachePolygon's table, its contours only counted: with their
// points checked, and (the shape) without.
struct CachePolygonCount {
  ListsCount contours;
};
constexpr auto kCachePolygonCount = json::record<CachePolygonCount>(
    "TextRenderCachePolygon",
    json::required("contours", &CachePolygonCount::contours, list_into<ListsCount>(counted_list(json::point_reader))));
constexpr auto kCachePolygonShape = json::record<CachePolygonCount>(
    "TextRenderCachePolygon",
    json::required("contours", &CachePolygonCount::contours, list_into<ListsCount>(ContourLength{})));
static_assert(kCachePolygonCount.keys()[0] == text_render_cache_polygon_record.keys()[0] &&
              kCachePolygonCount.keys().size() == text_render_cache_polygon_record.keys().size());

// The contours of a polygon that kCachePolygonShape accepted: its one
// element, or its one member.
json::Value contours_of(json::Value polygon) {
  if (polygon.is_array()) return *polygon.elements().begin();
  return *polygon.find("contours");
}

}  // namespace

Read<ContourPolygonList> ContourPolygonListReader::read(json::Value v, json::Origin origin) const {
  if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
  std::size_t contours = 0, points = 0;
  for (json::Value e : v.elements()) {
    auto c = kCachePolygonShape.read(e, origin);
    if (!c) {
      // Read again with their points: a bad point before the shape's
      // failure fails first, as in a list of the records.
      for (json::Value p : v.elements()) {
        if (auto f = kCachePolygonCount.read(p, origin); !f) return std::unexpected(std::move(f.error()));
      }
      return std::unexpected(std::move(c.error()));
    }
    contours += c->contours.lists;
    points += c->contours.items;
  }
  ContourPolygonList out = ContourPolygonList::with_room(json::detail::container_size(v), contours, points);
  std::size_t i = 0, k = 0;
  for (json::Value e : v.elements()) {
    const json::Value list = contours_of(e);
    out.next_polygon(i++, json::detail::container_size(list));
    for (json::Value contour : list.elements()) {
      // Every polygon has its shape: the first bad point is the list's failure.
      if (auto r = read_points_into(contour, origin, out.next_contour(k++, json::detail::container_size(contour))); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
  }
  return out;
}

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
