// Text operations of every plot-document family, with their pre-rendered
// polygon cache and their operation context.
//
// Texts are views into the parsed document (its text, or its store of
// decoded escapes): an operation is valid while the json::Document it was
// read from lives. Lists are copied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/boxed.h"
#include "contracts/plot/compact_optional.h"
#include "contracts/plot/family.h"
#include "contracts/plot/kind_text.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/thin_list.h"

namespace sarvel::plot {

using json::Read;
using json::Point;
using json::PointList;
using json::PolylineList;

// A hyperlink as json::PlotterHyperlink reads it, its target a view into
// the document.
struct PlotterHyperlinkView {
  std::string_view href;
  bool operator==(const PlotterHyperlinkView&) const = default;
};

// The context of an operation: the hyperlink its text points to.
struct PlotterOperationContext {
  PlotterHyperlinkView hyperlink;
  bool operator==(const PlotterOperationContext&) const = default;
};

// One outline polygon of a cache: its contours of points.
struct TextRenderCachePolygon {
  PolylineList contours;
  bool operator==(const TextRenderCachePolygon&) const = default;
};

// The pre-rendered form of a text; every value as the document gives it.
struct TextRenderCache {
  double angle = 0;
  json::TextRenderCacheCoordinateSpace coordinate_space{};
  bool exact = false;
  OptionalFlag knockout;  // unstated differs from false
  std::vector<TextRenderCachePolygon> polygons;
  std::string_view schema;
  json::TextRenderCacheSource source{};
  std::string_view text;
  std::string_view unit;
  bool operator==(const TextRenderCache&) const = default;
};

// What most texts leave out, together out of line: the text record keeps
// one word for all three.
struct TextExtras {
  std::optional<PlotterOperationContext> context;  // none when absent
  std::optional<TextRenderCache> render_cache;     // none when absent
  ThinList<json::PointList> render_cache_polygons;  // absent, and always outside the board family: empty
  bool operator==(const TextExtras&) const = default;
};

// One member of TextExtras as its reader gives it.
template <auto Member, class V>
struct TextExtra {
  V value;
};

// The extras of a text: none until a member is read or edited. Equal when
// the members are, made or not.
class TextExtrasSlot : public Boxed<TextExtras> {
 public:
  using Boxed::Boxed;
  using Boxed::operator=;
  const TextExtras& get() const { return has_value() ? **this : kNone; }
  // An empty list leaves the extras unmade, as if its key were absent.
  template <auto Member, class V>
  TextExtrasSlot& operator=(TextExtra<Member, V>&& part) {
    if constexpr (requires { part.value.empty(); }) {
      if (part.value.empty() && !has_value()) return *this;
    }
    edit().*Member = std::move(part.value);
    return *this;
  }
  friend bool operator==(const TextExtrasSlot& a, const TextExtrasSlot& b) { return a.get() == b.get(); }

 private:
  static inline const TextExtras kNone{};
};

struct TextOperation {
  // Members run widest first, so that the record carries no padding.
  OptionalText layer;
  std::string_view color;
  std::string_view font_face;
  KindText<"Text"> kind;
  std::string_view text;
  TextExtrasSlot extras;
  double orient_deg = 0;
  std::int64_t pen_width_nm = 0;
  std::int64_t size_x_nm = 0;
  std::int64_t size_y_nm = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  json::TextHAlign h_align{};
  json::TextVAlign v_align{};
  CompactOptional<json::TextRenderCacheSource> render_cache_source;
  OptionalFlag knockout;
  OptionalFlag mirror;
  OptionalFlag polyline_per_segment;
  OptionalFlag render_cache_exact;
  OptionalFlag text_as_polygons;
  bool bold = false;
  bool italic = false;
  bool multiline = false;

  const std::optional<PlotterOperationContext>& context() const { return extras.get().context; }
  const std::optional<TextRenderCache>& render_cache() const { return extras.get().render_cache; }
  const ThinList<json::PointList>& render_cache_polygons() const { return extras.get().render_cache_polygons; }
  bool operator==(const TextOperation&) const = default;
};

// The reader of a TextExtras member: `reader`'s value, marked for its member.
template <auto Member, class R>
struct TextExtraReader {
  using value_type = TextExtra<Member, typename R::value_type>;
  R reader;
  Read<value_type> read(json::Value v, json::Origin origin) const {
    auto r = reader.read(v, origin);
    if (!r) return std::unexpected(std::move(r.error()));
    return value_type{std::move(*r)};
  }
};
template <auto Member, class R>
constexpr TextExtraReader<Member, R> text_extra(R reader) {
  return {reader};
}

inline constexpr auto plotter_hyperlink_view_record = json::record<PlotterHyperlinkView>(
    "PlotterHyperlink", json::required("href", &PlotterHyperlinkView::href, json::nonempty_text_view_reader));
inline constexpr auto plotter_operation_context_record = json::record<PlotterOperationContext>(
    "PlotterOperationContext",
    json::required("hyperlink", &PlotterOperationContext::hyperlink, plotter_hyperlink_view_record));

inline constexpr auto text_render_cache_polygon_record = json::record<TextRenderCachePolygon>(
    "TextRenderCachePolygon",
    json::required("contours", &TextRenderCachePolygon::contours, json::polyline_list_reader));

inline constexpr auto text_render_cache_record = json::record<TextRenderCache>(
    "TextRenderCache", json::required("angle", &TextRenderCache::angle, json::f64_reader),
    json::required("coordinate_space", &TextRenderCache::coordinate_space,
                   json::text_render_cache_coordinate_space_reader),
    json::required("exact", &TextRenderCache::exact, json::bool_reader),
    json::optional("knockout", &TextRenderCache::knockout, json::bool_reader),
    json::required("polygons", &TextRenderCache::polygons, json::list_of(text_render_cache_polygon_record)),
    json::required("schema", &TextRenderCache::schema, json::text_view_reader),
    json::required("source", &TextRenderCache::source, json::text_render_cache_source_reader),
    json::required("text", &TextRenderCache::text, json::text_view_reader),
    json::required("unit", &TextRenderCache::unit, json::text_view_reader));

// The reader of `render_cache_polygons` in family F.
template <PlotterFamily F>
constexpr auto cache_polygons_reader() {
  if constexpr (PlotterFamilyPolicy<F>::text_reads_cache_polygons) {
    return list_into<ThinList<json::PointList>>(json::point_list_reader);
  } else {
    return json::refused_key<ThinList<json::PointList>>(json::msg::kCacheFreeForbidsPolygons);
  }
}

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
  return text_operation_record<PlotterFamily::Board>.match_key(key);
}
inline Read<std::size_t> match_text_render_cache_field(std::string_view key) {
  return text_render_cache_record.match_key(key);
}

// The readers by their names; each takes a buffered element.
Read<TextRenderCache> read_text_render_cache(json::Value v);
Read<TextRenderCachePolygon> read_text_render_cache_polygon(json::Value v);
Read<json::TextRenderCacheSource> read_text_render_cache_source(json::Value v);
Read<PlotterOperationContext> read_plotter_operation_context(json::Value v);
template <PlotterFamily F>
Read<TextOperation> read_text_operation(json::Value v);

// The array-form step for a text operation's `render_cache`: nothing when
// no element is left, else the cache or its failure (the element counted).
Read<std::optional<TextRenderCache>> next_text_render_cache_element(json::ElementCursor& cursor);

}  // namespace sarvel::plot
