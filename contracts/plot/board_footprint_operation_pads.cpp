// The footprint union's steps and named readers of text and the circle and
// oval pads, and its in-order read; the other pads and the blocks are in
// board_footprint_operation_blocks.cpp, so that no file compiles for long.
#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/plot/board_footprint_operation_records.h"

namespace sarvel::plot {

SARVEL_BOARD_FOOTPRINT_PAD_STEPS()
SARVEL_BOARD_FOOTPRINT_BLOCK_STEPS(extern)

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

}  // namespace sarvel::plot
