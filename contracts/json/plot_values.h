// The readers of the values shared by every plot-document family (their
// types are in plot_value_types.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/plot_value_types.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"

namespace sarvel::json {

// [x, y] of two JavaScript-safe integers; "an array of length 2".
struct PointReader {
  using value_type = Point;
  // Its array and the two numbers.
  static constexpr std::size_t min_nodes = 3;
  // Inline for the common case, an array of two integers in range.
  [[gnu::always_inline]] Read<Point> read(Value v, Origin origin) const {
    Point p;
    if (try_read(v, origin, p)) return p;
    return read_rest(v, origin);
  }
  [[gnu::always_inline]] bool try_read(Value v, Origin origin, Point& out) const {
    const detail::DocumentData* doc = v.document_data();
    const std::uint32_t at = v.node_index();
    const detail::Node& n = doc->nodes[at];
    if (detail::kind_of(n) != Kind::Array || n.offset != 3) return false;
    // Both, then one test: a failure takes read() anyway.
    const bool x = js_safe_integer_reader.try_read(Value(doc, at + 1), origin, out.x);
    const bool y = js_safe_integer_reader.try_read(Value(doc, at + 2), origin, out.y);
    return x & y;
  }
  Read<Point> read_rest(Value v, Origin origin) const;
  Read<Point> read(TextReader& in) const;
};
inline constexpr PointReader point_reader{};

// Exactly four points; "an array of length 4".
struct TrapezCornersReader {
  using value_type = TrapezCorners;
  Read<TrapezCorners> read(Value v, Origin origin) const;
  Read<TrapezCorners> read(TextReader& in) const;
};
inline constexpr TrapezCornersReader trapez_corners_reader{};

inline constexpr auto point_list_reader = list_of(point_reader);
inline constexpr auto polyline_list_reader = list_of(point_list_reader);
inline constexpr auto width_list_reader = list_of(js_safe_integer_reader);

inline Read<Point> read_point(Value v) { return point_reader.read(v, Origin::Buffered); }
inline Read<PointList> read_point_list(Value v) { return point_list_reader.read(v, Origin::Buffered); }
inline Read<PolylineList> read_polyline_list(Value v) { return polyline_list_reader.read(v, Origin::Buffered); }
inline Read<WidthList> read_width_list(Value v) { return width_list_reader.read(v, Origin::Buffered); }
inline Read<TrapezCorners> read_trapez_corners(Value v) { return trapez_corners_reader.read(v, Origin::Buffered); }

// A buffered integer in the JavaScript-safe range.
inline Read<std::int64_t> read_js_safe_integer(Value v) { return js_safe_integer_reader.read(v, Origin::Buffered); }
// An integer text standing directly in a document object.
inline Read<std::int64_t> read_js_safe_integer_value(Value v) {
  return js_safe_integer_reader.read(v, Origin::Document);
}

inline constexpr auto plotter_coordinate_space_record = record<PlotterCoordinateSpace>(
    "PlotterCoordinateSpace", required("unit", &PlotterCoordinateSpace::unit, string_reader),
    required("y_axis", &PlotterCoordinateSpace::y_axis, string_reader));
// Read straight from the document's value.
inline Read<PlotterCoordinateSpace> read_plotter_coordinate_space(Value v) {
  return plotter_coordinate_space_record.read(v, Origin::Document);
}

inline constexpr auto nonempty_href_reader = nonempty_text_reader;
inline constexpr auto plotter_hyperlink_record =
    record<PlotterHyperlink>("PlotterHyperlink", required("href", &PlotterHyperlink::href, nonempty_href_reader));
// Read from a buffered element.
inline Read<PlotterHyperlink> read_plotter_hyperlink(Value v) {
  return plotter_hyperlink_record.read(v, Origin::Buffered);
}
inline Read<std::string> read_nonempty_href(Value v) { return nonempty_href_reader.read(v, Origin::Buffered); }

// A JSON object whose values are all texts; "a map". A value that is not a
// text fails at its entry.
struct MemberTextMapReader {
  using value_type = MemberTextMap;
  Read<MemberTextMap> read(Value v, Origin origin) const;
};
inline constexpr MemberTextMapReader member_text_map_reader{};
inline Read<MemberTextMap> read_member_text_map(Value v) { return member_text_map_reader.read(v, Origin::Buffered); }

}  // namespace sarvel::json
