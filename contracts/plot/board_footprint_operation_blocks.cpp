// The footprint union's steps and named readers of the rectangle, rounded
// rectangle, custom and trapezoid pads and the blocks; see board_footprint_operation_pads.cpp.
#include "contracts/plot/board_footprint_operation.h"

#include "contracts/plot/board_footprint_operation_records.h"

namespace sarvel::plot {

SARVEL_BOARD_FOOTPRINT_BLOCK_STEPS()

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
