// The footprint union's steps and named readers of text, the pads and blocks, and
// its in-order read: about half of the records' reads, apart from
// board_footprint_operation.cpp so that neither file compiles for long.
#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/plot/board_footprint_operation_records.h"

namespace sarvel::plot {

SARVEL_BOARD_FOOTPRINT_PAD_STEPS()

Read<BoardFootprintOperation> read_board_footprint_operation_in_order(json::Value v) {
  return KindFirst<board_footprint_operation_union>::read_in_order(v);
}

Read<BoardFootprintTextOperation> read_board_footprint_text_operation(json::Value v) {
  return read_board_footprint_variant<6>(v);
}
Read<BoardFootprintFlashPadCircleOperation> read_board_footprint_flash_pad_circle_operation(json::Value v) {
  return read_board_footprint_variant<7>(v);
}
Read<BoardFootprintFlashPadOvalOperation> read_board_footprint_flash_pad_oval_operation(json::Value v) {
  return read_board_footprint_variant<8>(v);
}
Read<BoardFootprintFlashPadRectOperation> read_board_footprint_flash_pad_rect_operation(json::Value v) {
  return read_board_footprint_variant<9>(v);
}
Read<BoardFootprintFlashPadRoundRectOperation> read_board_footprint_flash_pad_round_rect_operation(json::Value v) {
  return read_board_footprint_variant<10>(v);
}
Read<BoardFootprintFlashPadCustomOperation> read_board_footprint_flash_pad_custom_operation(json::Value v) {
  return read_board_footprint_variant<11>(v);
}
Read<BoardFootprintFlashPadTrapezOperation> read_board_footprint_flash_pad_trapez_operation(json::Value v) {
  return read_board_footprint_variant<12>(v);
}
Read<BoardFootprintStartBlockOperation> read_board_footprint_start_block_operation(json::Value v) {
  return read_board_footprint_variant<13>(v);
}
Read<BoardFootprintEndBlockOperation> read_board_footprint_end_block_operation(json::Value v) {
  return read_board_footprint_variant<14>(v);
}

}  // namespace sarvel::plot
