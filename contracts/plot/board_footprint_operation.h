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
// order does (ordered_board_footprint_operation_union, kept for tests).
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

#include "contracts/json/merged_record.h"
#include "contracts/json/record.h"
#include "contracts/plot/board_footprint_attrs.h"
#include "contracts/plot_blocks.h"
#include "contracts/plot/boxed.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/operations.h"
#include "contracts/plot/text_operation.h"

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

inline constexpr auto board_footprint_identity_fields = std::make_tuple(
    json::optional("data_ref", &BoardFootprintIdentity::data_ref, json::board_footprint_data_ref_reader),
    json::optional("data_uuid", &BoardFootprintIdentity::data_uuid, json::text_view_reader),
    json::optional("extra_attrs", &BoardFootprintIdentity::extra_attrs, board_footprint_child_attrs_record),
    json::optional("label", &BoardFootprintIdentity::label, json::text_view_reader),
    json::optional("object_id", &BoardFootprintIdentity::object_id, json::text_view_reader));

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

namespace detail {

// The base table's fields with the identity fields, as fields of D.
template <class D, const auto& BaseRecord>
inline constexpr auto footprint_child_fields =
    std::tuple_cat(json::fields_of<D>(BaseRecord.fields()), json::fields_of<D>(board_footprint_identity_fields));

template <class D, const auto& BaseRecord>
constexpr auto footprint_child_record(std::string_view type_name) {
  return json::sorted_record<D, footprint_child_fields<D, BaseRecord>>(type_name);
}

}  // namespace detail

// ---- the thirteen merged tables, from the board family's base tables ----

inline constexpr auto board_footprint_thick_segment_record =
    detail::footprint_child_record<BoardFootprintThickSegmentOperation, thick_segment_record<PlotterFamily::Board>>(
        "BoardFootprintThickSegmentOperation");
inline constexpr auto board_footprint_arc_three_point_record =
    detail::footprint_child_record<BoardFootprintArcThreePointOperation, arc_three_point_record>(
        "BoardFootprintArcThreePointOperation");
inline constexpr auto board_footprint_circle_table =
    detail::footprint_child_record<BoardFootprintCircleOperation, circle_record>("BoardFootprintCircleOperation");
inline constexpr auto board_footprint_rect_record =
    detail::footprint_child_record<BoardFootprintRectOperation, rect_record>("BoardFootprintRectOperation");
inline constexpr auto board_footprint_plot_poly_record =
    detail::footprint_child_record<BoardFootprintPlotPolyOperation, plot_poly_record>(
        "BoardFootprintPlotPolyOperation");
inline constexpr auto board_footprint_bezier_curve_record =
    detail::footprint_child_record<BoardFootprintBezierCurveOperation, bezier_curve_record>(
        "BoardFootprintBezierCurveOperation");
inline constexpr auto board_footprint_text_record =
    detail::footprint_child_record<BoardFootprintTextOperation, text_operation_record<PlotterFamily::Board>>(
        "BoardFootprintTextOperation");
inline constexpr auto board_footprint_flash_pad_circle_record =
    detail::footprint_child_record<BoardFootprintFlashPadCircleOperation, flash_pad_circle_record>(
        "BoardFootprintFlashPadCircleOperation");
inline constexpr auto board_footprint_flash_pad_oval_record =
    detail::footprint_child_record<BoardFootprintFlashPadOvalOperation, flash_pad_oval_record>(
        "BoardFootprintFlashPadOvalOperation");
inline constexpr auto board_footprint_flash_pad_rect_record =
    detail::footprint_child_record<BoardFootprintFlashPadRectOperation, flash_pad_rect_record>(
        "BoardFootprintFlashPadRectOperation");
inline constexpr auto board_footprint_flash_pad_round_rect_record =
    detail::footprint_child_record<BoardFootprintFlashPadRoundRectOperation, flash_pad_round_rect_record>(
        "BoardFootprintFlashPadRoundRectOperation");
inline constexpr auto board_footprint_flash_pad_custom_record =
    detail::footprint_child_record<BoardFootprintFlashPadCustomOperation, flash_pad_custom_record>(
        "BoardFootprintFlashPadCustomOperation");
inline constexpr auto board_footprint_flash_pad_trapez_record =
    detail::footprint_child_record<BoardFootprintFlashPadTrapezOperation, flash_pad_trapez_record>(
        "BoardFootprintFlashPadTrapezOperation");

// The footprint circle: its table, with an absent `layers` read as the
// empty list (the board circle outside footprints leaves it none).
struct BoardFootprintCircleReader {
  using value_type = BoardFootprintCircleOperation;
  static constexpr std::size_t kKeyCount = decltype(board_footprint_circle_table)::kKeyCount;
  constexpr std::string_view name() const { return board_footprint_circle_table.name(); }
  constexpr std::span<const std::string_view> keys() const { return board_footprint_circle_table.keys(); }
  Read<void> read_into(value_type& out, json::Value v, json::Origin origin) const {
    auto r = board_footprint_circle_table.read_into(out, v, origin);
    if (r && !out.layers) out.layers.emplace();
    return r;
  }
  Read<value_type> read(json::Value v, json::Origin origin) const {
    value_type out{};
    if (auto r = read_into(out, v, origin); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
};
inline constexpr BoardFootprintCircleReader board_footprint_circle_record{};

inline constexpr auto board_footprint_start_block_record = [] {
  using T = BoardFootprintStartBlockOperation;
  using json::required;
  return json::record<T>(
      "BoardFootprintStartBlockOperation",
      required("data_ref", &T::data_ref, board_footprint_pad_block_data_ref_reader),
      required("data_uuid", &T::data_uuid, json::text_view_reader),
      required("extra_attrs", &T::extra_attrs, board_footprint_pad_block_attrs_record),
      required("index", &T::index, json::u32_reader),
      required("kind", &T::kind, json::kind_literal_view("StartBlock")),
      required("label", &T::label, json::text_view_reader),
      json::defaulted("layers", &T::layers, short_text_list_reader),
      required("object_id", &T::object_id, json::text_view_reader));
}();

inline constexpr auto board_footprint_end_block_record =
    end_block_record<BoardFootprintEndBlockOperation>("BoardFootprintEndBlockOperation");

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

// The fifteen readers in try order.
inline constexpr auto board_footprint_operation_variants = std::make_tuple(
    board_footprint_thick_segment_record, board_footprint_arc_three_point_record, board_footprint_circle_record,
    board_footprint_rect_record, board_footprint_plot_poly_record, board_footprint_bezier_curve_record,
    board_footprint_text_record, board_footprint_flash_pad_circle_record, board_footprint_flash_pad_oval_record,
    board_footprint_flash_pad_rect_record, board_footprint_flash_pad_round_rect_record,
    board_footprint_flash_pad_custom_record, board_footprint_flash_pad_trapez_record,
    board_footprint_start_block_record, board_footprint_end_block_record);

inline constexpr auto board_footprint_operation_union = kind_first_union(
    kBoardFootprintOperationUnion, kBoardFootprintOperationKinds, board_footprint_operation_variants);
static_assert(std::is_same_v<decltype(board_footprint_operation_union)::value_type, BoardFootprintOperation>);

inline constexpr auto ordered_board_footprint_operation_union = board_footprint_operation_union.ordered();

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

// Key matchers.
inline Read<std::size_t> match_board_footprint_thick_segment_field(std::string_view k) {
  return board_footprint_thick_segment_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_arc_three_point_field(std::string_view k) {
  return board_footprint_arc_three_point_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_circle_field(std::string_view k) {
  return board_footprint_circle_table.match_key(k);
}
inline Read<std::size_t> match_board_footprint_rect_field(std::string_view k) {
  return board_footprint_rect_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_plot_poly_field(std::string_view k) {
  return board_footprint_plot_poly_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_bezier_curve_field(std::string_view k) {
  return board_footprint_bezier_curve_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_text_field(std::string_view k) {
  return board_footprint_text_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_circle_field(std::string_view k) {
  return board_footprint_flash_pad_circle_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_oval_rect_field(std::string_view k) {
  return board_footprint_flash_pad_oval_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_round_rect_field(std::string_view k) {
  return board_footprint_flash_pad_round_rect_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_custom_field(std::string_view k) {
  return board_footprint_flash_pad_custom_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_trapez_field(std::string_view k) {
  return board_footprint_flash_pad_trapez_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_start_block_field(std::string_view k) {
  return board_footprint_start_block_record.match_key(k);
}

}  // namespace sarvel::plot
