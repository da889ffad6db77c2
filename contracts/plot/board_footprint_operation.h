// BoardFootprintOperation: one operation of a footprint embedded in a board
// document. Thirteen of its fifteen types are the board family's plotter
// operations with the five footprint identity keys (data_ref, data_uuid,
// extra_attrs, label, object_id; optional, never null) merged into their
// key tables; the other two open and close a pad block.
//
//   auto ops = plot::read_board_footprint_operation_list(value);
//   for (const plot::BoardFootprintOperation& op : *ops) std::visit(..., op);
//
// A footprint child operation is its base operation and the identity:
// `std::get<BoardFootprintCircleOperation>(op).diameter_nm`, `.label`.
//
// Read kind first like the plotter operations: an object tries only the
// type its `kind` names, an array only the types of its length whose kind
// position holds their literal; that chooses as trying the fifteen types in
// order does (read_board_footprint_operation_in_order, kept for tests).
// The tables are in board_footprint_operation_records.h.
//
// Texts are views into the parsed document, which must outlive the operations.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "contracts/plot/board_footprint_attrs.h"
#include "contracts/plot/boxed.h"
#include "contracts/plot/operations.h"
#include "contracts/plot/text_operation.h"
#include "contracts/plot_documents/plot_blocks.h"

namespace sarvel::plot {

// The five identity keys of a footprint child operation.
struct BoardFootprintIdentity {
  OptionalText data_uuid;
  OptionalText label;
  OptionalText object_id;
  Boxed<BoardFootprintChildAttrs> extra_attrs;  // none when absent; kept out of line
  CompactOptional<BoardFootprintDataRef> data_ref;
  bool operator==(const BoardFootprintIdentity&) const = default;
};

// A footprint child operation: the base operation's members and the identity.
template <class Base>
struct BoardFootprintChild : Base, BoardFootprintIdentity {
  bool operator==(const BoardFootprintChild&) const = default;
};

using BoardFootprintThickSegmentOperation = BoardFootprintChild<ThickSegmentOperation>;
using BoardFootprintArcThreePointOperation = BoardFootprintChild<ArcThreePointOperation>;
using BoardFootprintCircleOperation = BoardFootprintChild<CircleOperation>;  // layers: always a list
using BoardFootprintRectOperation = BoardFootprintChild<RectOperation>;
using BoardFootprintPlotPolyOperation = BoardFootprintChild<PlotPolyOperation>;
using BoardFootprintBezierCurveOperation = BoardFootprintChild<BezierCurveOperation>;
using BoardFootprintTextOperation = BoardFootprintChild<TextOperation>;
using BoardFootprintFlashPadCircleOperation = BoardFootprintChild<FlashPadCircleOperation>;
using BoardFootprintFlashPadOvalOperation = BoardFootprintChild<FlashPadOvalOperation>;
using BoardFootprintFlashPadRectOperation = BoardFootprintChild<FlashPadRectOperation>;
using BoardFootprintFlashPadRoundRectOperation = BoardFootprintChild<FlashPadRoundRectOperation>;
using BoardFootprintFlashPadCustomOperation = BoardFootprintChild<FlashPadCustomOperation>;
using BoardFootprintFlashPadTrapezOperation = BoardFootprintChild<FlashPadTrapezOperation>;

// Opens a pad block. Its identity keys are all required and data_ref and
// extra_attrs are the pad-block forms.
struct BoardFootprintStartBlockOperation {
  BoardFootprintPadBlockDataRef data_ref{};
  std::string_view data_uuid;
  Boxed<BoardFootprintPadBlockAttrs> extra_attrs;  // always holds one once read; kept out of line
  std::uint32_t index = 0;
  std::string_view kind;
  std::string_view label;
  ShortTextList layers;  // absent: empty
  std::string_view object_id;
  bool operator==(const BoardFootprintStartBlockOperation&) const = default;
};

// Closes a pad block; the schematic end blocks have the same two keys.
struct BoardFootprintEndBlockTag {};
using BoardFootprintEndBlockOperation = EndBlock<BoardFootprintEndBlockTag>;

// ---- the union ----

using BoardFootprintOperation =
    std::variant<BoardFootprintThickSegmentOperation, BoardFootprintArcThreePointOperation,
                 BoardFootprintCircleOperation, BoardFootprintRectOperation, BoardFootprintPlotPolyOperation,
                 BoardFootprintBezierCurveOperation, BoardFootprintTextOperation,
                 BoardFootprintFlashPadCircleOperation, BoardFootprintFlashPadOvalOperation,
                 BoardFootprintFlashPadRectOperation, BoardFootprintFlashPadRoundRectOperation,
                 BoardFootprintFlashPadCustomOperation, BoardFootprintFlashPadTrapezOperation,
                 BoardFootprintStartBlockOperation, BoardFootprintEndBlockOperation>;
using BoardFootprintOperationList = std::vector<BoardFootprintOperation>;

inline constexpr std::size_t kBoardFootprintOperationTypes = std::variant_size_v<BoardFootprintOperation>;
inline constexpr std::string_view kBoardFootprintOperationUnion = "BoardFootprintOperation";

inline constexpr std::array<std::string_view, kBoardFootprintOperationTypes> kBoardFootprintOperationKinds = {
    "ThickSegment",   "ArcThreePoint", "Circle",       "Rect",           "PlotPoly",
    "BezierCurve",    "Text",          "FlashPadCircle", "FlashPadOval", "FlashPadRect",
    "FlashPadRoundRect", "FlashPadCustom", "FlashPadTrapez", "StartBlock", "EndBlock"};

inline std::string_view board_footprint_operation_kind(const BoardFootprintOperation& op) {
  return kBoardFootprintOperationKinds[op.index()];
}

// One buffered element tried against the fifteen types in order: the
// reference the tests and fuzz targets hold the kind-first read against.
Read<BoardFootprintOperation> read_board_footprint_operation_in_order(json::Value v);

// One element: the buffering failure of a wide integer, unchanged, or
// "data did not match any variant of untagged enum BoardFootprintOperation".
Read<BoardFootprintOperation> read_board_footprint_operation(json::Value v);

// An `operations` value of an embedded footprint: a JSON array ("a
// sequence"); the first failing element ends the list with its failure.
Read<BoardFootprintOperationList> read_board_footprint_operation_list(json::Value v,
                                                                      json::Origin origin = json::Origin::Buffered);
Read<std::optional<BoardFootprintOperationList>> next_board_footprint_operation_list_element(
    json::ElementCursor& cursor);

struct BoardFootprintOperationListReader {
  using value_type = BoardFootprintOperationList;
  Read<value_type> read(json::Value v, json::Origin origin) const {
    return read_board_footprint_operation_list(v, origin);
  }
};
inline constexpr BoardFootprintOperationListReader board_footprint_operation_list_reader{};

// The variant readers by their names; each takes a buffered element.
Read<BoardFootprintThickSegmentOperation> read_board_footprint_thick_segment_operation(json::Value v);
Read<BoardFootprintArcThreePointOperation> read_board_footprint_arc_three_point_operation(json::Value v);
Read<BoardFootprintCircleOperation> read_board_footprint_circle_operation(json::Value v);
Read<BoardFootprintRectOperation> read_board_footprint_rect_operation(json::Value v);
Read<BoardFootprintPlotPolyOperation> read_board_footprint_plot_poly_operation(json::Value v);
Read<BoardFootprintBezierCurveOperation> read_board_footprint_bezier_curve_operation(json::Value v);
Read<BoardFootprintTextOperation> read_board_footprint_text_operation(json::Value v);
Read<BoardFootprintFlashPadCircleOperation> read_board_footprint_flash_pad_circle_operation(json::Value v);
Read<BoardFootprintFlashPadOvalOperation> read_board_footprint_flash_pad_oval_operation(json::Value v);
Read<BoardFootprintFlashPadRectOperation> read_board_footprint_flash_pad_rect_operation(json::Value v);
Read<BoardFootprintFlashPadRoundRectOperation> read_board_footprint_flash_pad_round_rect_operation(json::Value v);
Read<BoardFootprintFlashPadCustomOperation> read_board_footprint_flash_pad_custom_operation(json::Value v);
Read<BoardFootprintFlashPadTrapezOperation> read_board_footprint_flash_pad_trapez_operation(json::Value v);
Read<BoardFootprintStartBlockOperation> read_board_footprint_start_block_operation(json::Value v);
Read<BoardFootprintEndBlockOperation> read_board_footprint_end_block_operation(json::Value v);

}  // namespace sarvel::plot
