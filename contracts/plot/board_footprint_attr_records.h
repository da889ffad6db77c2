// The record tables of the attributes and the placement of a footprint
// embedded in a board document, and their key matchers.
#pragma once

#include <cstddef>
#include <string_view>

#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/board_footprint_attrs.h"

namespace sarvel::plot {

// Ties the JSON keys of a footprint's child attributes, pad-block attributes and placement to
// struct members, each with the reader for its value. The tables are compile-time constants, and
// the same table serves both the reading of a whole object and the match functions at the end, so
// a key changed in a table changes for both. Text members use a view reader, so the records depend
// on the parsed document staying alive.
inline constexpr auto board_footprint_child_attrs_record = [] {
  using T = BoardFootprintChildAttrs;
  using json::optional;
  using json::required;
  using json::text_view_reader;
  // The rows follow the alphabetical order of the keys, not the order of the struct's members; the
  // member pointers make the two independent. Half of the fourteen keys are required. An absent
  // footprint_subop_index stays distinct from a subop index of 0, which is why its member is
  // optional.
  return json::record<T>(
      "BoardFootprintChildAttrs", required("component", &T::component, text_view_reader),
      required("component_uid", &T::component_uid, text_view_reader),
      required("component_uuid", &T::component_uuid, text_view_reader),
      required("footprint", &T::footprint, text_view_reader),
      optional("footprint_graphic_kind", &T::footprint_graphic_kind, board_footprint_graphic_kind_reader),
      required("footprint_object_index", &T::footprint_object_index, json::u32_reader),
      required("footprint_primitive", &T::footprint_primitive, json::board_footprint_data_ref_reader),
      optional("footprint_subop_index", &T::footprint_subop_index, json::u32_reader),
      optional("footprint_text_role", &T::footprint_text_role, board_footprint_text_role_reader),
      optional("fp_text_type", &T::fp_text_type, text_view_reader),
      optional("layer_name", &T::layer_name, text_view_reader),
      optional("layer_role", &T::layer_role, json::board_footprint_layer_role_reader),
      required("primitive", &T::primitive, board_footprint_child_primitive_reader),
      optional("property_name", &T::property_name, text_view_reader));
}();

// Only primitive must be present. The other attributes may be missing, and their members are
// optional so that absence can be told from an empty text.
inline constexpr auto board_footprint_pad_block_attrs_record = [] {
  using T = BoardFootprintPadBlockAttrs;
  using json::optional;
  using json::text_view_reader;
  // The sizes and net_index use the text reader, so no number is parsed or rounded here: a hole
  // width written as "0.80" keeps its last zero. Only hole_kind, hole_plating and primitive are
  // limited to fixed words.
  return json::record<T>(
      "BoardFootprintPadBlockAttrs", optional("component", &T::component, text_view_reader),
      optional("component_uid", &T::component_uid, text_view_reader),
      optional("component_uuid", &T::component_uuid, text_view_reader),
      optional("footprint", &T::footprint, text_view_reader),
      optional("hole_diameter_mm", &T::hole_diameter_mm, text_view_reader),
      optional("hole_height_mm", &T::hole_height_mm, text_view_reader),
      optional("hole_kind", &T::hole_kind, board_footprint_hole_kind_reader),
      optional("hole_owner", &T::hole_owner, text_view_reader),
      optional("hole_plating", &T::hole_plating, board_footprint_hole_plating_reader),
      optional("hole_render", &T::hole_render, text_view_reader),
      optional("hole_width_mm", &T::hole_width_mm, text_view_reader),
      optional("layer_names", &T::layer_names, text_view_reader), optional("net", &T::net, text_view_reader),
      optional("net_class", &T::net_class, text_view_reader),
      optional("net_classes", &T::net_classes, text_view_reader),
      optional("net_id", &T::net_id, text_view_reader), optional("net_index", &T::net_index, text_view_reader),
      optional("pad_designator", &T::pad_designator, text_view_reader),
      optional("pad_number", &T::pad_number, text_view_reader),
      optional("pad_shape", &T::pad_shape, text_view_reader), optional("pad_type", &T::pad_type, text_view_reader),
      json::required("primitive", &T::primitive, board_footprint_pad_block_primitive_reader));
}();

// No key may be left out, even for an unrotated footprint at the origin, although the struct has
// zero defaults. The coordinates are whole nanometres, so 1.5 mm is written as 1500000, while the
// angle may have a fraction.
inline constexpr auto board_footprint_placement_record = json::record<BoardFootprintPlacement>(
    "BoardFootprintPlacement", json::required("angle_deg", &BoardFootprintPlacement::angle_deg, json::f64_reader),
    json::required("x_nm", &BoardFootprintPlacement::x_nm, json::js_safe_integer_reader),
    json::required("y_nm", &BoardFootprintPlacement::y_nm, json::js_safe_integer_reader));

// Looks a key up without reading a value. The result is a Read, so the caller must test it for an
// error before using the index.
inline Read<std::size_t> match_board_footprint_child_attrs_field(std::string_view k) {
  return board_footprint_child_attrs_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_pad_block_attrs_field(std::string_view k) {
  return board_footprint_pad_block_attrs_record.match_key(k);
}
// Works on the placement table alone; an index from it has no meaning for the two attribute
// tables.
inline Read<std::size_t> match_board_footprint_placement_field(std::string_view k) {
  return board_footprint_placement_record.match_key(k);
}

}  // namespace sarvel::plot
