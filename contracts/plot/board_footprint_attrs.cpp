// The named readers over the attribute tables of board_footprint_attr_records.h, each reading a
// buffered value.
#include "contracts/plot/board_footprint_attrs.h"

#include "contracts/plot/board_footprint_attr_records.h"

namespace sarvel::plot {
namespace {

// Gives each reader object a plain function that takes an already parsed JSON value. The value
// readers go through this helper, which fixes the origin to Buffered and passes the reader's
// result or error on unchanged. The list function is the exception: it hands a cursor and the
// record table to json::next_element.
template <class R>
Read<typename R::value_type> buffered(const R& reader, json::Value v) {
  return reader.read(v, json::Origin::Buffered);
}

}  // namespace

Read<BoardFootprintChildAttrs> read_board_footprint_child_attrs(json::Value v) {
  return buffered(board_footprint_child_attrs_record, v);
}
Read<BoardFootprintPadBlockAttrs> read_board_footprint_pad_block_attrs(json::Value v) {
  return buffered(board_footprint_pad_block_attrs_record, v);
}
Read<BoardFootprintPlacement> read_board_footprint_placement(json::Value v) {
  return buffered(board_footprint_placement_record, v);
}
// The cursor is taken by reference, so its position carries over from call to call. The caller
// must tell three outcomes apart: an error, an empty optional and an element.
Read<std::optional<BoardFootprintChildAttrs>> next_board_footprint_child_attrs_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, board_footprint_child_attrs_record);
}

Read<BoardFootprintDataRef> read_board_footprint_data_ref(json::Value v) {
  return buffered(json::board_footprint_data_ref_reader, v);
}
Read<BoardFootprintGraphicKind> read_board_footprint_graphic_kind(json::Value v) {
  return buffered(board_footprint_graphic_kind_reader, v);
}
Read<BoardFootprintTextRole> read_board_footprint_text_role(json::Value v) {
  return buffered(board_footprint_text_role_reader, v);
}
Read<BoardFootprintLayerRole> read_board_footprint_layer_role(json::Value v) {
  return buffered(json::board_footprint_layer_role_reader, v);
}
Read<BoardFootprintChildPrimitive> read_board_footprint_child_primitive(json::Value v) {
  return buffered(board_footprint_child_primitive_reader, v);
}
// The word set here has "pad_hole" with an underscore; the "pad-hole" of the primitive attribute
// belongs to a different enum and reader.
Read<BoardFootprintPadBlockDataRef> read_board_footprint_pad_block_data_ref(json::Value v) {
  return buffered(board_footprint_pad_block_data_ref_reader, v);
}

}  // namespace sarvel::plot
