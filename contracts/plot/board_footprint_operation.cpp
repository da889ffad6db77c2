#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/json/messages.h"
#include "contracts/plot/kind_first.h"

namespace sarvel::plot {
namespace {

using KindFirst = KindFirstUnion<BoardFootprintOperation, board_footprint_operation_variants, kBoardFootprintOperationKinds>;

Read<void> append_operation(json::Value v, BoardFootprintOperationList& out) {
  return KindFirst::append(v, out, kBoardFootprintOperationUnion);
}

template <std::size_t I>
Read<std::variant_alternative_t<I, BoardFootprintOperation>> read_variant(json::Value v) {
  return std::get<I>(board_footprint_operation_variants).read(v, json::Origin::Buffered);
}

}  // namespace

Read<BoardFootprintOperation> read_board_footprint_operation(json::Value v) {
  BoardFootprintOperationList one;
  if (auto r = append_operation(v, one); !r) return std::unexpected(std::move(r.error()));
  return std::move(one.front());
}

Read<BoardFootprintOperationList> read_board_footprint_operation_list(json::Value v, json::Origin origin) {
  if (!v.is_array()) {
    return std::unexpected(
        json::ReadError{json::msg::invalid_type(json::found_name(v, origin), json::msg::kExpectSequence)});
  }
  BoardFootprintOperationList out;
  out.reserve(json::list_reservation(v.size(), sizeof(BoardFootprintOperation)));
  for (json::Value e : v.elements()) {
    if (auto r = append_operation(e, out); !r) return std::unexpected(std::move(r.error()));
  }
  return out;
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
