// The kind-first, in-order and list reads of footprint operations and one named reader per
// type, instantiated here so the record readers are built once.
#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/json/messages.h"
#include "contracts/plot/board_footprint_operation_records.h"

namespace sarvel::plot {
namespace {

template <std::size_t I>
Read<std::variant_alternative_t<I, BoardFootprintOperation>> read_variant(json::Value v) {
  return json::read_plain(board_footprint_operation_union.reader<I>(), v, json::Origin::Buffered);
}

}  // namespace

Read<BoardFootprintOperation> read_board_footprint_operation(json::Value v) {
  return KindFirst<board_footprint_operation_union>::read(v);
}

Read<BoardFootprintOperation> read_board_footprint_operation_in_order(json::Value v) {
  return KindFirst<board_footprint_operation_union>::read_in_order(v);
}

Read<BoardFootprintOperationList> read_board_footprint_operation_list(json::Value v, json::Origin origin) {
  // Room ahead for about 1 MiB of operations at most; longer lists grow.
  return KindFirst<board_footprint_operation_union>::read_list(v, origin, (std::size_t{1} << 20) / sizeof(BoardFootprintOperation));
}

Read<std::optional<BoardFootprintOperationList>> next_board_footprint_operation_list_element(
    json::ElementCursor& cursor) {
  return json::next_element(cursor, board_footprint_operation_list_reader);
}

Read<BoardFootprintThickSegmentOperation> read_board_footprint_thick_segment_operation(json::Value v) {
  return read_variant<0>(v);
}
Read<BoardFootprintArcThreePointOperation> read_board_footprint_arc_three_point_operation(json::Value v) {
  return read_variant<1>(v);
}
Read<BoardFootprintCircleOperation> read_board_footprint_circle_operation(json::Value v) { return read_variant<2>(v); }
Read<BoardFootprintRectOperation> read_board_footprint_rect_operation(json::Value v) { return read_variant<3>(v); }
Read<BoardFootprintPlotPolyOperation> read_board_footprint_plot_poly_operation(json::Value v) {
  return read_variant<4>(v);
}
Read<BoardFootprintBezierCurveOperation> read_board_footprint_bezier_curve_operation(json::Value v) {
  return read_variant<5>(v);
}
Read<BoardFootprintTextOperation> read_board_footprint_text_operation(json::Value v) { return read_variant<6>(v); }
Read<BoardFootprintFlashPadCircleOperation> read_board_footprint_flash_pad_circle_operation(json::Value v) {
  return read_variant<7>(v);
}
Read<BoardFootprintFlashPadOvalOperation> read_board_footprint_flash_pad_oval_operation(json::Value v) {
  return read_variant<8>(v);
}
Read<BoardFootprintFlashPadRectOperation> read_board_footprint_flash_pad_rect_operation(json::Value v) {
  return read_variant<9>(v);
}
Read<BoardFootprintFlashPadRoundRectOperation> read_board_footprint_flash_pad_round_rect_operation(json::Value v) {
  return read_variant<10>(v);
}
Read<BoardFootprintFlashPadCustomOperation> read_board_footprint_flash_pad_custom_operation(json::Value v) {
  return read_variant<11>(v);
}
Read<BoardFootprintFlashPadTrapezOperation> read_board_footprint_flash_pad_trapez_operation(json::Value v) {
  return read_variant<12>(v);
}
Read<BoardFootprintStartBlockOperation> read_board_footprint_start_block_operation(json::Value v) {
  return read_variant<13>(v);
}
Read<BoardFootprintEndBlockOperation> read_board_footprint_end_block_operation(json::Value v) {
  return read_variant<14>(v);
}

}  // namespace sarvel::plot
