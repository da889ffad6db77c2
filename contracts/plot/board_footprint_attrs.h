// What the operations of a footprint embedded in a board document carry
// about the footprint item they were drawn from: the child attributes of
// texts and graphics, the pad-block attributes of a start block, the
// footprint's placement, and their closed word sets.
//
// Texts are views into the parsed document, which must outlive the records.
// The record tables are in board_footprint_attr_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "contracts/json/enums.h"
#include "contracts/plot/compact_optional.h"

namespace sarvel::json {
struct ElementCursor;
}  // namespace sarvel::json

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

}  // namespace sarvel::plot
