// The kind-first and list reads of footprint operations and the named readers of the
// drawing types; text, the pads and blocks are read in board_footprint_operation_pads.cpp
// and board_footprint_operation_blocks.cpp.
#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/json/messages.h"
#include "contracts/plot/board_footprint_operation_records.h"

namespace sarvel::plot {

// Offers the entry points for reading footprint operations, singly, as a list or as one known
// drawing type. Single operations and lists go through KindFirst over the same operation union,
// while the named readers pick one variant by its index. The two macro lines are expanded with
// extern, so the pad and block steps are declared here and defined elsewhere.
SARVEL_BOARD_FOOTPRINT_PAD_STEPS(extern)
SARVEL_BOARD_FOOTPRINT_BLOCK_STEPS(extern)

Read<BoardFootprintOperation> read_board_footprint_operation(json::Value v) {
  return KindFirst<board_footprint_operation_union>::read(v);
}

// Unlike the single read, this one leaves the origin to the caller and passes it on.
Read<BoardFootprintOperationList> read_board_footprint_operation_list(json::Value v, json::Origin origin) {
  return KindFirst<board_footprint_operation_union>::read_list(v, origin);
}

Read<std::optional<BoardFootprintOperationList>> next_board_footprint_operation_list_element(
    json::ElementCursor& cursor) {
  return json::next_element(cursor, board_footprint_operation_list_reader);
}

// The template argument is the variant's position in the operation union, from 0 here to 5 for the
// Bezier curve. Reordering the union means renumbering these six functions.
Read<BoardFootprintThickSegmentOperation> read_board_footprint_thick_segment_operation(json::Value v) {
  return read_board_footprint_variant<0>(v);
}
Read<BoardFootprintArcThreePointOperation> read_board_footprint_arc_three_point_operation(json::Value v) {
  return read_board_footprint_variant<1>(v);
}
Read<BoardFootprintCircleOperation> read_board_footprint_circle_operation(json::Value v) {
  return read_board_footprint_variant<2>(v);
}
Read<BoardFootprintRectOperation> read_board_footprint_rect_operation(json::Value v) {
  return read_board_footprint_variant<3>(v);
}
Read<BoardFootprintPlotPolyOperation> read_board_footprint_plot_poly_operation(json::Value v) {
  return read_board_footprint_variant<4>(v);
}
Read<BoardFootprintBezierCurveOperation> read_board_footprint_bezier_curve_operation(json::Value v) {
  return read_board_footprint_variant<5>(v);
}

}  // namespace sarvel::plot
