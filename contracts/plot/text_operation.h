// Text operations of every plot-document family, with their pre-rendered
// polygon cache and their operation context.
//
// Texts are views into the parsed document (its text, or its store of
// decoded escapes): an operation is valid while the json::Document it was
// read from lives. Point lists are copied, each list of lists into one block. The record tables are in
// text_operation_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/boxed.h"
#include "contracts/plot/compact_optional.h"
#include "contracts/plot/family.h"
#include "contracts/plot/kind_text.h"
#include "contracts/plot/polygon_list.h"

namespace sarvel::json {
struct ElementCursor;
}  // namespace sarvel::json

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

// One outline polygon of a cache, as read alone: its contours of points.
// A cache holds its polygons together, in one ContourPolygonList.
struct TextRenderCachePolygon {
  PolygonList contours;
  bool operator==(const TextRenderCachePolygon&) const = default;
};

// The pre-rendered form of a text; every value as the document gives it.
struct TextRenderCache {
  double angle = 0;
  json::TextRenderCacheCoordinateSpace coordinate_space{};
  bool exact = false;
  OptionalFlag knockout;  // unstated differs from false
  ContourPolygonList polygons;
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
  PolygonList render_cache_polygons;  // absent, and always outside the board family: empty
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
  const PolygonList& render_cache_polygons() const { return extras.get().render_cache_polygons; }
  bool operator==(const TextOperation&) const = default;
};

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
