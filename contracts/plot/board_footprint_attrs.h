// What the operations of a footprint embedded in a board document carry
// about the footprint item they were drawn from: the child attributes of
// texts and graphics, the pad-block attributes of a start block, the
// footprint's placement, and their closed word sets.
//
// Texts are views into the parsed document, which must outlive the records.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "contracts/json/enums.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/compact_optional.h"

namespace sarvel::plot {

using json::BoardFootprintDataRef;    // "property", "fp_text", ... (underscores)
using json::BoardFootprintLayerRole;  // "copper", ..., "board-outline", ...

enum class BoardFootprintGraphicKind : std::uint8_t { TextBoxBorder, Line, Arc, Circle, Rect, Poly };
enum class BoardFootprintTextRole : std::uint8_t { Designator, Value, Property, User };
enum class BoardFootprintChildPrimitive : std::uint8_t { FootprintText, FootprintGraphic };
// What a pad block holds ("pad-hole", hyphen) and what its start block
// names as its data ref ("pad_hole", underscore): one block kind, two words.
enum class BoardFootprintPadBlockPrimitive : std::uint8_t { Pad, PadHole };
enum class BoardFootprintPadBlockDataRef : std::uint8_t { Pad, PadHole };
enum class BoardFootprintHoleKind : std::uint8_t { Round, Slot };
enum class BoardFootprintHolePlating : std::uint8_t { Plated, NonPlated };

}  // namespace sarvel::plot

namespace sarvel::json {

template <>
struct EnumWords<plot::BoardFootprintGraphicKind> {
  static constexpr std::array<std::string_view, 6> words = {"text-box-border", "line", "arc",
                                                            "circle",          "rect", "poly"};
};
template <>
struct EnumWords<plot::BoardFootprintTextRole> {
  static constexpr std::array<std::string_view, 4> words = {"designator", "value", "property", "user"};
};
template <>
struct EnumWords<plot::BoardFootprintChildPrimitive> {
  static constexpr std::array<std::string_view, 2> words = {"footprint-text", "footprint-graphic"};
};
template <>
struct EnumWords<plot::BoardFootprintPadBlockPrimitive> {
  static constexpr std::array<std::string_view, 2> words = {"pad", "pad-hole"};
};
template <>
struct EnumWords<plot::BoardFootprintPadBlockDataRef> {
  static constexpr std::array<std::string_view, 2> words = {"pad", "pad_hole"};
};
template <>
struct EnumWords<plot::BoardFootprintHoleKind> {
  static constexpr std::array<std::string_view, 2> words = {"round", "slot"};
};
template <>
struct EnumWords<plot::BoardFootprintHolePlating> {
  static constexpr std::array<std::string_view, 2> words = {"plated", "non_plated"};
};

}  // namespace sarvel::json

namespace sarvel::plot {

using json::Read;

// The `extra_attrs` of a footprint text or graphic operation.
struct BoardFootprintChildAttrs {
  std::string_view component;
  std::string_view component_uid;
  std::string_view component_uuid;
  std::string_view footprint;
  OptionalText fp_text_type;
  OptionalText layer_name;
  OptionalText property_name;
  std::optional<std::uint32_t> footprint_subop_index;
  std::uint32_t footprint_object_index = 0;
  CompactOptional<BoardFootprintGraphicKind> footprint_graphic_kind;
  BoardFootprintDataRef footprint_primitive{};
  CompactOptional<BoardFootprintTextRole> footprint_text_role;
  CompactOptional<BoardFootprintLayerRole> layer_role;
  BoardFootprintChildPrimitive primitive{};
  bool operator==(const BoardFootprintChildAttrs&) const = default;
};

// The `extra_attrs` of a start block. Sizes in millimetres, net_index,
// layer_names and net_classes are single texts as the producer writes them.
struct BoardFootprintPadBlockAttrs {
  OptionalText component;
  OptionalText component_uid;
  OptionalText component_uuid;
  OptionalText footprint;
  OptionalText hole_diameter_mm;
  OptionalText hole_height_mm;
  OptionalText hole_owner;
  OptionalText hole_render;
  OptionalText hole_width_mm;
  OptionalText layer_names;
  OptionalText net;
  OptionalText net_class;
  OptionalText net_classes;
  OptionalText net_id;
  OptionalText net_index;
  OptionalText pad_designator;
  OptionalText pad_number;
  OptionalText pad_shape;
  OptionalText pad_type;
  CompactOptional<BoardFootprintHoleKind> hole_kind;
  CompactOptional<BoardFootprintHolePlating> hole_plating;
  BoardFootprintPadBlockPrimitive primitive{};
  bool operator==(const BoardFootprintPadBlockAttrs&) const = default;
};

// Where an embedded footprint sits; the angle is taken as written.
struct BoardFootprintPlacement {
  double angle_deg = 0;
  std::int64_t x_nm = 0;
  std::int64_t y_nm = 0;
  bool operator==(const BoardFootprintPlacement&) const = default;
};

inline constexpr json::EnumReader<BoardFootprintGraphicKind> board_footprint_graphic_kind_reader{};
inline constexpr json::EnumReader<BoardFootprintTextRole> board_footprint_text_role_reader{};
inline constexpr json::EnumReader<BoardFootprintChildPrimitive> board_footprint_child_primitive_reader{};
inline constexpr json::EnumReader<BoardFootprintPadBlockPrimitive> board_footprint_pad_block_primitive_reader{};
inline constexpr json::EnumReader<BoardFootprintPadBlockDataRef> board_footprint_pad_block_data_ref_reader{};
inline constexpr json::EnumReader<BoardFootprintHoleKind> board_footprint_hole_kind_reader{};
inline constexpr json::EnumReader<BoardFootprintHolePlating> board_footprint_hole_plating_reader{};

inline constexpr auto board_footprint_child_attrs_record = [] {
  using T = BoardFootprintChildAttrs;
  using json::optional;
  using json::required;
  using json::text_view_reader;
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

inline constexpr auto board_footprint_pad_block_attrs_record = [] {
  using T = BoardFootprintPadBlockAttrs;
  using json::optional;
  using json::text_view_reader;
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

inline constexpr auto board_footprint_placement_record = json::record<BoardFootprintPlacement>(
    "BoardFootprintPlacement", json::required("angle_deg", &BoardFootprintPlacement::angle_deg, json::f64_reader),
    json::required("x_nm", &BoardFootprintPlacement::x_nm, json::js_safe_integer_reader),
    json::required("y_nm", &BoardFootprintPlacement::y_nm, json::js_safe_integer_reader));

// The readers by their names; each takes a buffered value.
Read<BoardFootprintChildAttrs> read_board_footprint_child_attrs(json::Value v);
Read<BoardFootprintPadBlockAttrs> read_board_footprint_pad_block_attrs(json::Value v);
Read<BoardFootprintPlacement> read_board_footprint_placement(json::Value v);
Read<std::optional<BoardFootprintChildAttrs>> next_board_footprint_child_attrs_element(json::ElementCursor& cursor);

Read<BoardFootprintDataRef> read_board_footprint_data_ref(json::Value v);
Read<BoardFootprintGraphicKind> read_board_footprint_graphic_kind(json::Value v);
Read<BoardFootprintTextRole> read_board_footprint_text_role(json::Value v);
Read<BoardFootprintLayerRole> read_board_footprint_layer_role(json::Value v);
Read<BoardFootprintChildPrimitive> read_board_footprint_child_primitive(json::Value v);
Read<BoardFootprintPadBlockDataRef> read_board_footprint_pad_block_data_ref(json::Value v);

inline Read<std::size_t> match_board_footprint_child_attrs_field(std::string_view k) {
  return board_footprint_child_attrs_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_pad_block_attrs_field(std::string_view k) {
  return board_footprint_pad_block_attrs_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_placement_field(std::string_view k) {
  return board_footprint_placement_record.match_key(k);
}

}  // namespace sarvel::plot
