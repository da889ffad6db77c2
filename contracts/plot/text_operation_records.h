// The record tables of the text operation, its polygon cache and its
// operation context.
#pragma once

#include <cstddef>
#include <string_view>

#include "contracts/json/enums.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/family.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/polygon_list.h"
#include "contracts/plot/text_operation.h"

namespace sarvel::plot {

// The reader of a TextExtras member: `reader`'s value, marked for its member.
template <auto Member, class R>
struct TextExtraReader {
  using value_type = TextExtra<Member, typename R::value_type>;
  R reader;
  // The wrapped reader runs at the caller's origin and its failure is passed on untouched, so a
  // key read through this wrapper fails just as it would with the bare reader. A success is moved
  // into a TextExtra, whose type carries Member.
  Read<value_type> read(json::Value v, json::Origin origin) const {
    auto r = reader.read(v, origin);
    if (!r) return std::unexpected(std::move(r.error()));
    return value_type{std::move(*r)};
  }
};
// R is deduced from the argument, so a table entry spells out just the member pointer, as in
// text_extra<&TextExtras::context>(...).
template <auto Member, class R>
constexpr TextExtraReader<Member, R> text_extra(R reader) {
  return {reader};
}

inline constexpr auto plotter_hyperlink_view_record = json::record<PlotterHyperlinkView>(
    "PlotterHyperlink", json::required("href", &PlotterHyperlinkView::href, json::nonempty_text_view_reader));
// The hyperlink is required here although `context` itself is optional on a text: an operation may
// leave out the context, but a context object without a hyperlink fails.
inline constexpr auto plotter_operation_context_record = json::record<PlotterOperationContext>(
    "PlotterOperationContext",
    json::required("hyperlink", &PlotterOperationContext::hyperlink, plotter_hyperlink_view_record));

// One polygon is a list of contours and each contour a list of points, the same nesting as a whole
// PolygonList, which is why polygon_list_reader serves for `contours`.
inline constexpr auto text_render_cache_polygon_record = json::record<TextRenderCachePolygon>(
    "TextRenderCachePolygon", json::required("contours", &TextRenderCachePolygon::contours, polygon_list_reader));

// A cache's `polygons` straight into one ContourPolygonList, with the
// failures of json::list_of(text_render_cache_polygon_record): each
// polygon's shape is checked first by a record of the same keys that
// counts its contours and points without reading them, then the block is
// made and filled as the points are read, each point once.
struct ContourPolygonListReader {
  using value_type = ContourPolygonList;
  // Must go on failing exactly as a list of text_render_cache_polygon_record would, so a change to
  // that record's keys has to be made in the counting record behind this method too.
  Read<ContourPolygonList> read(json::Value v, json::Origin origin) const;
};
inline constexpr ContourPolygonListReader contour_polygon_list_reader{};

// The table settles the shape of a cache, not whether it fits its text: that `schema`, `unit`,
// `angle`, `text` and the polygons agree with the operation is for the contract checks to decide.
// `knockout` is the one key that may be missing.
inline constexpr auto text_render_cache_record = json::record<TextRenderCache>(
    "TextRenderCache", json::required("angle", &TextRenderCache::angle, json::f64_reader),
    json::required("coordinate_space", &TextRenderCache::coordinate_space,
                   json::text_render_cache_coordinate_space_reader),
    json::required("exact", &TextRenderCache::exact, json::bool_reader),
    json::optional("knockout", &TextRenderCache::knockout, json::bool_reader),
    json::required("polygons", &TextRenderCache::polygons, contour_polygon_list_reader),
    json::required("schema", &TextRenderCache::schema, json::text_view_reader),
    json::required("source", &TextRenderCache::source, json::text_render_cache_source_reader),
    json::required("text", &TextRenderCache::text, json::text_view_reader),
    json::required("unit", &TextRenderCache::unit, json::text_view_reader));

// The reader of `render_cache_polygons` in family F.
template <PlotterFamily F>
constexpr auto cache_polygons_reader() {
  // The two branches return different types, so the choice has to be made with if constexpr for
  // the auto return type to be deduced.
  if constexpr (PlotterFamilyPolicy<F>::text_reads_cache_polygons) {
    return polygon_list_reader;
  } else {
    // The refusing reader still names PolygonList as its value, so text_extra can bind it to the
    // same TextExtras member and the table keeps one shape in both cases.
    return json::refused_key<PolygonList>(json::msg::kCacheFreeForbidsPolygons);
  }
}

// F matters in one entry, `render_cache_polygons`; the rest is the same for each family. Three
// entries write to the one field `extras`, and the TextExtra type each of them yields tells which
// member is meant. A missing `render_cache_polygons` takes its default instead of failing. The
// order of the entries fixes the positions that match_text_field returns, so moving an entry
// renumbers the fields.
template <PlotterFamily F>
inline constexpr auto text_operation_record = json::record<TextOperation>(
    "TextOperation", json::required("bold", &TextOperation::bold, json::bool_reader),
    json::required("color", &TextOperation::color, json::text_view_reader),
    json::optional("context", &TextOperation::extras,
                   text_extra<&TextExtras::context>(plotter_operation_context_record)),
    json::required("font_face", &TextOperation::font_face, json::text_view_reader),
    json::required("h_align", &TextOperation::h_align, json::text_h_align_reader),
    json::required("index", &TextOperation::index, json::u32_reader),
    json::required("italic", &TextOperation::italic, json::bool_reader),
    json::required("kind", &TextOperation::kind, json::kind_literal_view("Text")),
    json::optional("knockout", &TextOperation::knockout, json::bool_reader),
    json::optional("layer", &TextOperation::layer, json::text_view_reader),
    json::optional("mirror", &TextOperation::mirror, json::bool_reader),
    json::required("multiline", &TextOperation::multiline, json::bool_reader),
    json::required("orient_deg", &TextOperation::orient_deg, json::f64_reader),
    json::required("pen_width_nm", &TextOperation::pen_width_nm, json::js_safe_integer_reader),
    json::optional("polyline_per_segment", &TextOperation::polyline_per_segment, json::bool_reader),
    json::optional("render_cache", &TextOperation::extras,
                   text_extra<&TextExtras::render_cache>(text_render_cache_record)),
    json::optional("render_cache_exact", &TextOperation::render_cache_exact, json::bool_reader),
    json::defaulted("render_cache_polygons", &TextOperation::extras,
                    text_extra<&TextExtras::render_cache_polygons>(cache_polygons_reader<F>())),
    json::optional("render_cache_source", &TextOperation::render_cache_source,
                   json::text_render_cache_source_reader),
    json::required("size_x_nm", &TextOperation::size_x_nm, json::js_safe_integer_reader),
    json::required("size_y_nm", &TextOperation::size_y_nm, json::js_safe_integer_reader),
    json::required("text", &TextOperation::text, json::text_view_reader),
    json::optional("text_as_polygons", &TextOperation::text_as_polygons, json::bool_reader),
    json::required("v_align", &TextOperation::v_align, json::text_v_align_reader),
    json::required("x", &TextOperation::x, json::js_safe_integer_reader),
    json::required("y", &TextOperation::y, json::js_safe_integer_reader));

// The key matchers of the text operation and of its cache (the key lists
// are the same in every family).
inline Read<std::size_t> match_text_field(std::string_view key) {
  // Matching looks at key names and not at readers, so the Board table can answer for any family.
  // The result is the entry's position in the table: "bold" gives 0, "color" 1, "context" 2.
  return text_operation_record<PlotterFamily::Board>.match_key(key);
}
inline Read<std::size_t> match_text_render_cache_field(std::string_view key) {
  // Positions follow the cache's table: "angle" gives 0, "polygons" 4 and "unit" 8.
  return text_render_cache_record.match_key(key);
}

}  // namespace sarvel::plot
