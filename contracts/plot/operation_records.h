// The record tables of the plotter operation types other than text, each
// one record table of the JSON engine: keys in ascending order (the order
// of the array form), presence, and the reader of each value. Every table
// ends with a required key and no reader takes null, so an array that
// reads holds every value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "contracts/json/enums.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/family.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/operations.h"
#include "contracts/plot/polygon_list.h"

namespace sarvel::plot {

// ---- record tables ----

namespace readers {
using json::bool_reader;
using json::f64_reader;
using json::js_safe_integer_reader;
using json::text_view_reader;
using json::u32_reader;
}  // namespace readers

// The reader of thick segment `layers` in family F.
template <PlotterFamily F>
constexpr auto segment_layers_reader() {
  // The choice is made at compile time because the two branches return readers of different types,
  // which an `auto` return type allows only when the branch not taken is discarded.
  if constexpr (PlotterFamilyPolicy<F>::segment_layers_refused) {
    // The key stays in the schematic table and is refused by its reader, so a present `layers`
    // fails with this message rather than as an unknown key, and later keys keep the positions
    // they have in the other families.
    return json::refused_key<ShortTextList>(json::msg::kSchematicSegmentsForbidLayers);
  } else {
    return short_text_list_reader;
  }
}

// One table is built per family, but only the reader of `layers` depends on F. Names, order and
// presence are the same in each, which is what lets the key matcher further down ask a single
// family's table.
template <PlotterFamily F>
inline constexpr auto thick_segment_record = [] {
  using namespace readers;
  using T = ThickSegmentOperation;
  // A key's place here is also its position in the array form, so a new key has to go in at its
  // sorted place and moves every key after it. Counting from 0, `end_x` is 0, `kind` is 3, `layer`
  // is 4 and `layers` is 5, since a prefix sorts before the longer key; `start_y` at 11 comes
  // before `stroke_color` at 12, and the required `width_nm` closes the table at 13.
  return json::record<T>(
      "ThickSegmentOperation", json::required("end_x", &T::end_x, js_safe_integer_reader),
      json::required("end_y", &T::end_y, js_safe_integer_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("ThickSegment")),
      json::optional("layer", &T::layer, text_view_reader),
      json::defaulted("layers", &T::layers, segment_layers_reader<F>()),
      json::optional("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::optional("pad_size_x_nm", &T::pad_size_x_nm, js_safe_integer_reader),
      json::optional("pad_size_y_nm", &T::pad_size_y_nm, js_safe_integer_reader),
      json::optional("role", &T::role, json::drill_role_reader),
      json::required("start_x", &T::start_x, js_safe_integer_reader),
      json::required("start_y", &T::start_y, js_safe_integer_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader));
}();

// The table is the same for every family, so this is a plain constant and not a template. The
// lambda runs once at compile time and keeps the reader names and the alias T out of the
// namespace.
inline constexpr auto arc_three_point_record = [] {
  using namespace readers;
  using T = ArcThreePointOperation;
  // The three points sort by name and not along the arc: the end is at positions 0 and 1, the
  // middle at 8 and 9 and the start at 10 and 11. An array written in drawing order would put
  // values under the wrong keys, and since all six coordinates share one reader, a swap among them
  // would not show as a failure.
  return json::record<T>(
      "ArcThreePointOperation", json::required("end_x", &T::end_x, js_safe_integer_reader),
      json::required("end_y", &T::end_y, js_safe_integer_reader),
      json::required("fill", &T::fill, json::fill_type_reader),
      json::optional("fill_color", &T::fill_color, text_view_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("ArcThreePoint")),
      json::optional("layer", &T::layer, text_view_reader),
      json::optional("line_style", &T::line_style, json::line_style_reader),
      json::required("mid_x", &T::mid_x, js_safe_integer_reader),
      json::required("mid_y", &T::mid_y, js_safe_integer_reader),
      json::required("start_x", &T::start_x, js_safe_integer_reader),
      json::required("start_y", &T::start_y, js_safe_integer_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader));
}();

// This table knows no family. Its `layers` is optional and stays none when absent, so a caller who
// reads through it directly misses the family rule that CircleReader adds afterwards.
inline constexpr auto circle_record = [] {
  using namespace readers;
  using T = CircleOperation;
  // `layers` is declared optional and not defaulted because the board family has to tell an absent
  // list from a present empty one. A default here would erase that difference before CircleReader
  // could see it.
  return json::record<T>(
      "CircleOperation", json::required("cx", &T::cx, js_safe_integer_reader),
      json::required("cy", &T::cy, js_safe_integer_reader),
      json::required("diameter_nm", &T::diameter_nm, js_safe_integer_reader),
      json::required("fill", &T::fill, json::fill_type_reader),
      json::optional("fill_color", &T::fill_color, text_view_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("Circle")),
      json::optional("layer", &T::layer, text_view_reader),
      json::optional("layers", &T::layers, thin_text_list_reader),
      json::optional("line_style", &T::line_style, json::line_style_reader),
      json::optional("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::optional("pad_size_x_nm", &T::pad_size_x_nm, js_safe_integer_reader),
      json::optional("pad_size_y_nm", &T::pad_size_y_nm, js_safe_integer_reader),
      json::optional("role", &T::role, json::drill_role_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader));
}();

// The circle table with family F's rule for an absent `layers`.
template <PlotterFamily F>
struct CircleReader {
  using value_type = CircleOperation;
  // The count is taken from the table's type, so it follows the table when a key is added. This
  // and the four forwards below give the wrapper the same face as a record table.
  static constexpr std::size_t kKeyCount = decltype(circle_record)::kKeyCount;
  // The name is the table's own, so it is the same in every family.
  constexpr std::string_view name() const { return circle_record.name(); }
  // Forwarded as it is, since the family rule changes a value after matching and has no part in
  // how keys are matched.
  constexpr bool matches_by_table() const { return circle_record.matches_by_table(); }
  // The span refers to the key list of the namespace-scope table, so it stays valid for the whole
  // program.
  constexpr std::span<const std::string_view> keys() const { return circle_record.keys(); }
  // `layers` counts as not required in every family, also where an absent one ends up as an empty
  // list.
  constexpr std::span<const bool> required_keys() const { return circle_record.required_keys(); }
  // The three reading paths of this struct each end with the same `absent_layers` step. A new path
  // has to do so too, or the same circle would compare unequal depending on how it was read.
  Read<void> read_into(CircleOperation& out, json::Value v, json::Origin origin) const {
    auto r = circle_record.read_into(out, v, origin);
    // The rule runs only after a successful read, when a `layers` that is still none can only mean
    // that the key was absent. On a failure the error goes back unchanged and `out` may be partly
    // filled, so it must not be used.
    if (r) absent_layers(out);
    return r;
  }
  // The counterpart of `read_into` over the table's plain read, with the same rule for an absent
  // list and the same handling of failure.
  Read<void> read_into_plain(CircleOperation& out, json::Value v, json::Origin origin) const {
    auto r = circle_record.read_into_plain(out, v, origin);
    if (r) absent_layers(out);
    return r;
  }
  // The path for keys that have already been matched: the slots and the `present` mask stand in
  // for the object itself. `Ids` is a reference template parameter, handed on to the table at
  // compile time.
  template <const auto& Ids, class Slots, class Mask>
  bool read_matched(CircleOperation& out, const json::detail::DocumentData* doc, const Slots& slots, Mask present,
                    json::Origin origin) const {
    // Failure is a bare false here, with no error to pass on, and `out` may be partly written by
    // then. The early return keeps the family rule off such a record.
    if (!circle_record.read_matched<Ids>(out, doc, slots, present, origin)) return false;
    absent_layers(out);
    return true;
  }
  // Built on `read_into`, so the family rule is already applied to the result and needs no second
  // call here.
  Read<CircleOperation> read(json::Value v, json::Origin origin) const {
    // The record starts value-initialised, so `layers` is none before the read and optional keys
    // that are absent leave their members at none.
    CircleOperation out{};
    // The error has to be moved into a new `std::unexpected`, because `Read<void>` and
    // `Read<CircleOperation>` are different types.
    if (auto r = read_into(out, v, origin); !r) return std::unexpected(std::move(r.error()));
    return out;
  }

 private:
  // Turns an absent list into an empty one, except in families whose policy keeps it as none. For
  // a circle without `layers`, the board family gives none and the symbol family gives an engaged
  // empty list; with `layers` given as [], both give the engaged empty list.
  static void absent_layers(CircleOperation& out) {
    // The flag is a constant of the family, so where absence means none the whole body drops out
    // at compile time.
    if constexpr (!PlotterFamilyPolicy<F>::circle_layers_absent_is_none) {
      // A list that was read is left alone, even an empty one. The difference matters to the
      // defaulted `==` of CircleOperation, since an empty optional and an optional holding an
      // empty list are not equal.
      if (!out.layers) out.layers.emplace();
    }
  }
};
// The reader has no state, so one constant per family serves every read.
template <PlotterFamily F>
inline constexpr CircleReader<F> circle_reader{};

// There is no `layers` key in this table, only the single optional `layer`, so a rectangle needs
// no rule per family and no wrapper like the circle's.
inline constexpr auto rect_record = [] {
  using namespace readers;
  using T = RectOperation;
  // The corners sort as `x1`, `x2`, `y1`, `y2`, at positions 9 to 12, so in the array form both x
  // values come before both y values. The values 10, 50, 20, 80 there mean the corners (10, 20)
  // and (50, 80), not (10, 50) and (20, 80).
  return json::record<T>(
      "RectOperation", json::required("corner_radius_nm", &T::corner_radius_nm, js_safe_integer_reader),
      json::required("fill", &T::fill, json::fill_type_reader),
      json::optional("fill_color", &T::fill_color, text_view_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("Rect")),
      json::optional("layer", &T::layer, text_view_reader),
      json::optional("line_style", &T::line_style, json::line_style_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader),
      json::required("x1", &T::x1, js_safe_integer_reader), json::required("x2", &T::x2, js_safe_integer_reader),
      json::required("y1", &T::y1, js_safe_integer_reader), json::required("y2", &T::y2, js_safe_integer_reader));
}();

// The vertices are one value under `points`, so the number of keys stays fixed however long the
// outline is.
inline constexpr auto plot_poly_record = [] {
  using namespace readers;
  using T = PlotPolyOperation;
  // `points` is required, so a missing key fails and does not become an empty outline. It sits at
  // position 6, after `line_style` and before `stroke_color`.
  return json::record<T>(
      "PlotPolyOperation", json::required("fill", &T::fill, json::fill_type_reader),
      json::optional("fill_color", &T::fill_color, text_view_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("PlotPoly")),
      json::optional("layer", &T::layer, text_view_reader),
      json::optional("line_style", &T::line_style, json::line_style_reader),
      json::required("points", &T::points, json::point_list_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader));
}();

// The one drawing table here with a tolerance, and it has no `fill` or `fill_color`, unlike the
// arc, circle, rectangle and polygon tables.
inline constexpr auto bezier_curve_record = [] {
  using namespace readers;
  using T = BezierCurveOperation;
  // The array form starts with the two control points at positions 0 to 3, then the end at 4 and
  // 5, and reaches the start only at 10 and 11. Code that writes or checks arrays has to follow
  // this order and not the path of the curve.
  return json::record<T>(
      "BezierCurveOperation", json::required("ctrl1_x", &T::ctrl1_x, js_safe_integer_reader),
      json::required("ctrl1_y", &T::ctrl1_y, js_safe_integer_reader),
      json::required("ctrl2_x", &T::ctrl2_x, js_safe_integer_reader),
      json::required("ctrl2_y", &T::ctrl2_y, js_safe_integer_reader),
      json::required("end_x", &T::end_x, js_safe_integer_reader),
      json::required("end_y", &T::end_y, js_safe_integer_reader), json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("BezierCurve")),
      json::optional("layer", &T::layer, text_view_reader),
      json::optional("line_style", &T::line_style, json::line_style_reader),
      json::required("start_x", &T::start_x, js_safe_integer_reader),
      json::required("start_y", &T::start_y, js_safe_integer_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("tolerance_nm", &T::tolerance_nm, js_safe_integer_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader));
}();

// This table has neither `layer` nor `layers`, so either key in an image object is unknown.
inline constexpr auto plot_image_record = [] {
  using namespace readers;
  using T = PlotImageOperation;
  // The image data and its format are read as text views, so no copy of the data is made and the
  // operation must not outlive the parsed document. `scale` is the only number read as a double;
  // the sizes and the position must be integers.
  return json::record<T>(
      "PlotImageOperation", json::required("height_nm", &T::height_nm, js_safe_integer_reader),
      json::required("image_data_b64", &T::image_data_b64, text_view_reader),
      json::required("image_format", &T::image_format, text_view_reader),
      json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("PlotImage")),
      json::required("scale", &T::scale, f64_reader),
      json::optional("stroke_color", &T::stroke_color, text_view_reader),
      json::required("width_nm", &T::width_nm, js_safe_integer_reader),
      json::required("x", &T::x, js_safe_integer_reader), json::required("y", &T::y, js_safe_integer_reader));
}();

// Unlike the other pad tables it has no orientation, and its mask margin is optional where theirs
// is required.
inline constexpr auto flash_pad_circle_record = [] {
  using namespace readers;
  using T = FlashPadCircleOperation;
  // `layers` is required here, so a pad without it fails, while a thick segment without it reads
  // as an empty list. `role` goes through the aperture role reader and not the drill role reader
  // that circles and thick segments use.
  return json::record<T>(
      "FlashPadCircleOperation", json::required("diameter_nm", &T::diameter_nm, js_safe_integer_reader),
      json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("FlashPadCircle")),
      json::required("layers", &T::layers, short_text_list_reader),
      json::optional("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::optional("role", &T::role, json::aperture_role_reader),
      json::required("x", &T::x, js_safe_integer_reader), json::required("y", &T::y, js_safe_integer_reader));
}();

// One key table for both shapes; the name and literal pick the shape.
template <PadShape S>
constexpr auto flash_pad_oval_rect_record(std::string_view type_name, std::string_view literal) {
  using namespace readers;
  using T = FlashPadOvalRectOperation<S>;
  // The member pointers belong to the record type of shape S, while the accepted `kind` comes from
  // the argument. Nothing in this function ties the two together, so each caller has to pass the
  // literal that its shape's `KindText` names.
  return json::record<T>(
      type_name, json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view(literal)),
      json::required("layers", &T::layers, short_text_list_reader),
      json::required("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::required("orient_deg", &T::orient_deg, f64_reader),
      json::required("size_x_nm", &T::size_x_nm, js_safe_integer_reader),
      json::required("size_y_nm", &T::size_y_nm, js_safe_integer_reader),
      json::required("x", &T::x, js_safe_integer_reader), json::required("y", &T::y, js_safe_integer_reader));
}
// Shape, type name and literal are chosen together here, so this table accepts "FlashPadOval" and
// fills only the oval type.
inline constexpr auto flash_pad_oval_record =
    flash_pad_oval_rect_record<PadShape::Oval>("FlashPadOvalOperation", "FlashPadOval");
// Differs from the oval table in its shape, type name and literal alone; every key has the same
// position in both.
inline constexpr auto flash_pad_rect_record =
    flash_pad_oval_rect_record<PadShape::Rect>("FlashPadRectOperation", "FlashPadRect");

// Kept apart from the oval and rectangle table because of one more required key, the corner
// radius.
inline constexpr auto flash_pad_round_rect_record = [] {
  using namespace readers;
  using T = FlashPadRoundRectOperation;
  // `corner_radius_nm` sorts first and so moves every other key up by one: `index` is at 1 here
  // but at 0 in the oval and rectangle table. Positions from one table must not be used with the
  // other.
  return json::record<T>(
      "FlashPadRoundRectOperation", json::required("corner_radius_nm", &T::corner_radius_nm, js_safe_integer_reader),
      json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("FlashPadRoundRect")),
      json::required("layers", &T::layers, short_text_list_reader),
      json::required("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::required("orient_deg", &T::orient_deg, f64_reader),
      json::required("size_x_nm", &T::size_x_nm, js_safe_integer_reader),
      json::required("size_y_nm", &T::size_y_nm, js_safe_integer_reader),
      json::required("x", &T::x, js_safe_integer_reader), json::required("y", &T::y, js_safe_integer_reader));
}();

// The only pad table with a defaulted key and with an optional text. An absent `anchor_shape`
// stays none, while absent `polygon_widths_nm` reads as a count of zero.
inline constexpr auto flash_pad_custom_record = [] {
  using namespace readers;
  using T = FlashPadCustomOperation;
  // `polygon_widths_nm` stands at position 6, before `polygons` at 7, because the underscore sorts
  // below the letter s. The widths are read through an integer list reader, but the member keeps
  // only their number: widths of 100, 200 and 300 leave a count of 3.
  return json::record<T>(
      "FlashPadCustomOperation", json::optional("anchor_shape", &T::anchor_shape, text_view_reader),
      json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("FlashPadCustom")),
      json::required("layers", &T::layers, short_text_list_reader),
      json::required("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::required("orient_deg", &T::orient_deg, f64_reader),
      json::defaulted("polygon_widths_nm", &T::polygon_widths_nm, counted_list(js_safe_integer_reader)),
      json::required("polygons", &T::polygons, polygon_list_reader),
      json::required("size_x_nm", &T::size_x_nm, js_safe_integer_reader),
      json::required("size_y_nm", &T::size_y_nm, js_safe_integer_reader),
      json::required("x", &T::x, js_safe_integer_reader), json::required("y", &T::y, js_safe_integer_reader));
}();

// The outline comes from `corners`, so the table has no size keys; `size_x_nm` in a trapezoid
// object is unknown.
inline constexpr auto flash_pad_trapez_record = [] {
  using namespace readers;
  using T = FlashPadTrapezOperation;
  // All corners are one value at position 0, read by a reader of their own, so they take a single
  // slot in the array form.
  return json::record<T>(
      "FlashPadTrapezOperation", json::required("corners", &T::corners, json::trapez_corners_reader),
      json::required("index", &T::index, u32_reader),
      json::required("kind", &T::kind, json::kind_literal_view("FlashPadTrapez")),
      json::required("layers", &T::layers, short_text_list_reader),
      json::required("mask_margin_nm", &T::mask_margin_nm, js_safe_integer_reader),
      json::required("orient_deg", &T::orient_deg, f64_reader), json::required("x", &T::x, js_safe_integer_reader),
      json::required("y", &T::y, js_safe_integer_reader));
}();

// ---- the readers, matchers and kind checks by their names ----
// Each reader takes an element the union has buffered.

template <PlotterFamily F>
Read<ThickSegmentOperation> read_thick_segment_operation(json::Value v) {
  // The family has to be given because the same object can read in one family and fail in the
  // schematic one when it holds `layers`.
  return thick_segment_record<F>.read(v, json::Origin::Buffered);
}
template <PlotterFamily F>
Read<CircleOperation> read_circle_operation(json::Value v) {
  // Goes through the family's wrapper and not `circle_record`, so that an absent `layers` comes
  // out as the family wants it.
  return circle_reader<F>.read(v, json::Origin::Buffered);
}
inline Read<ArcThreePointOperation> read_arc_three_point_operation(json::Value v) {
  // No family parameter is needed from here on: these tables are the same in all four, so one
  // inline function serves them all.
  return arc_three_point_record.read(v, json::Origin::Buffered);
}
inline Read<RectOperation> read_rect_operation(json::Value v) { return rect_record.read(v, json::Origin::Buffered); }
inline Read<PlotPolyOperation> read_plot_poly_operation(json::Value v) {
  return plot_poly_record.read(v, json::Origin::Buffered);
}
inline Read<BezierCurveOperation> read_bezier_curve_operation(json::Value v) {
  return bezier_curve_record.read(v, json::Origin::Buffered);
}
inline Read<PlotImageOperation> read_plot_image_operation(json::Value v) {
  // The result holds views for the image data and format, so the document behind `v` has to stay
  // alive as long as the operation does.
  return plot_image_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadCircleOperation> read_flash_pad_circle_operation(json::Value v) {
  return flash_pad_circle_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadOvalOperation> read_flash_pad_oval_operation(json::Value v) {
  // The oval and rectangle readers return distinct types, so a caller cannot mix them up, and each
  // fails on the other's `kind`.
  return flash_pad_oval_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadRectOperation> read_flash_pad_rect_operation(json::Value v) {
  return flash_pad_rect_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadRoundRectOperation> read_flash_pad_round_rect_operation(json::Value v) {
  return flash_pad_round_rect_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadCustomOperation> read_flash_pad_custom_operation(json::Value v) {
  // The polygon widths in the result are a count only; a caller who needs the values has to take
  // them from `v`.
  return flash_pad_custom_record.read(v, json::Origin::Buffered);
}
inline Read<FlashPadTrapezOperation> read_flash_pad_trapez_operation(json::Value v) {
  return flash_pad_trapez_record.read(v, json::Origin::Buffered);
}

// Key matchers: the position of a key in declaration order, or the
// unknown-key failure. The key lists are the same in every family.
inline Read<std::size_t> match_thick_segment_field(std::string_view k) {
  // The choice of Symbol carries no meaning, as any family's table gives the same position. In the
  // schematic family `layers` therefore still matches, at 5, and it is the value reader that
  // refuses it.
  return thick_segment_record<PlotterFamily::Symbol>.match_key(k);
}
inline Read<std::size_t> match_arc_three_point_field(std::string_view k) { return arc_three_point_record.match_key(k); }
// The bare table is enough here, since CircleReader passes its keys through unchanged.
inline Read<std::size_t> match_circle_field(std::string_view k) { return circle_record.match_key(k); }
inline Read<std::size_t> match_rect_field(std::string_view k) { return rect_record.match_key(k); }
inline Read<std::size_t> match_plot_poly_field(std::string_view k) { return plot_poly_record.match_key(k); }
inline Read<std::size_t> match_bezier_curve_field(std::string_view k) { return bezier_curve_record.match_key(k); }
inline Read<std::size_t> match_plot_image_field(std::string_view k) { return plot_image_record.match_key(k); }
inline Read<std::size_t> match_flash_pad_circle_field(std::string_view k) {
  return flash_pad_circle_record.match_key(k);
}
inline Read<std::size_t> match_flash_pad_oval_rect_field(std::string_view k) {
  // The oval table answers for both shapes because their keys are the same: `kind` is 1 and
  // `layers` is 2 either way. A match says nothing about which shape the object is.
  return flash_pad_oval_record.match_key(k);
}
inline Read<std::size_t> match_flash_pad_round_rect_field(std::string_view k) {
  return flash_pad_round_rect_record.match_key(k);
}
inline Read<std::size_t> match_flash_pad_custom_field(std::string_view k) {
  return flash_pad_custom_record.match_key(k);
}
inline Read<std::size_t> match_flash_pad_trapez_field(std::string_view k) {
  return flash_pad_trapez_record.match_key(k);
}

// The kind checks of the operation types (and of the block operations of
// other operation unions).
inline constexpr auto expect_operation_kind_thick_segment = json::kind_literal_view("ThickSegment");
// Each literal in this group is spelled again in the record table of its type and in the
// `KindText` of its struct, so a change to one has to be made in all three places.
inline constexpr auto expect_operation_kind_arc_three_point = json::kind_literal_view("ArcThreePoint");
inline constexpr auto expect_operation_kind_circle = json::kind_literal_view("Circle");
inline constexpr auto expect_operation_kind_rect = json::kind_literal_view("Rect");
inline constexpr auto expect_operation_kind_plot_poly = json::kind_literal_view("PlotPoly");
inline constexpr auto expect_operation_kind_bezier_curve = json::kind_literal_view("BezierCurve");
// The kind check for text stands with the others although the text table is not among those above.
inline constexpr auto expect_operation_kind_text = json::kind_literal_view("Text");
inline constexpr auto expect_operation_kind_plot_image = json::kind_literal_view("PlotImage");
inline constexpr auto expect_operation_kind_flash_pad_circle = json::kind_literal_view("FlashPadCircle");
inline constexpr auto expect_operation_kind_flash_pad_oval = json::kind_literal_view("FlashPadOval");
inline constexpr auto expect_operation_kind_flash_pad_rect = json::kind_literal_view("FlashPadRect");
inline constexpr auto expect_operation_kind_flash_pad_round_rect = json::kind_literal_view("FlashPadRoundRect");
inline constexpr auto expect_operation_kind_flash_pad_custom = json::kind_literal_view("FlashPadCustom");
inline constexpr auto expect_operation_kind_flash_pad_trapez = json::kind_literal_view("FlashPadTrapez");
// Start and end blocks have no table here; these two checks serve the unions that have block
// operations.
inline constexpr auto expect_operation_kind_start_block = json::kind_literal_view("StartBlock");
inline constexpr auto expect_operation_kind_end_block = json::kind_literal_view("EndBlock");

// The shared enums of the operations, one reader each for every family.
inline Read<json::PlotterFillType> read_fill_type(json::Value v) {
  // The enum readers in this group do not depend on a family and treat the value as buffered, like
  // the record readers above.
  return json::fill_type_reader.read(v, json::Origin::Buffered);
}
inline Read<json::PlotterLineStyle> read_plotter_line_style(json::Value v) {
  return json::line_style_reader.read(v, json::Origin::Buffered);
}
// Drill roles and aperture roles are separate enums with separate readers, so a role has to be
// read by the one that its record's table uses.
inline Read<json::PlotterDrillRole> read_plotter_drill_role(json::Value v) {
  return json::drill_role_reader.read(v, json::Origin::Buffered);
}
inline Read<json::PlotterApertureRole> read_plotter_aperture_role(json::Value v) {
  return json::aperture_role_reader.read(v, json::Origin::Buffered);
}

}  // namespace sarvel::plot
