// The kind-first, in-order and list reads of sheet and symbol operations and their block
// readers, instantiated here over schematic_operation_records.h.
#include "contracts/plot/schematic_operations.h"

#include <utility>

#include "contracts/plot/schematic_operation_records.h"

namespace sarvel::plot {

Read<SchematicSheetOperation> read_schematic_sheet_operation(json::Value v) {
  return KindFirst<schematic_sheet_operation_union>::read(v);
}
Read<SchematicSymbolOperation> read_schematic_symbol_operation(json::Value v) {
  return KindFirst<schematic_symbol_operation_union>::read(v);
}

Read<SchematicSheetOperation> read_schematic_sheet_operation_in_order(json::Value v) {
  return KindFirst<schematic_sheet_operation_union>::read_in_order(v);
}
Read<SchematicSymbolOperation> read_schematic_symbol_operation_in_order(json::Value v) {
  return KindFirst<schematic_symbol_operation_union>::read_in_order(v);
}

Read<SchematicSheetOperationList> read_schematic_sheet_operations(json::Value v, json::Origin origin) {
  return KindFirst<schematic_sheet_operation_union>::read_list(v, origin, kSchematicOperationReserve);
}
Read<SchematicSymbolOperationList> read_schematic_symbol_operations(json::Value v, json::Origin origin) {
  return KindFirst<schematic_symbol_operation_union>::read_list(v, origin, kSchematicOperationReserve);
}

Read<std::optional<SchematicSheetOperationList>> next_schematic_sheet_operations_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, schematic_sheet_operations_reader);
}
Read<std::optional<SchematicSymbolOperationList>> next_schematic_symbol_operations_element(
    json::ElementCursor& cursor) {
  return json::next_element(cursor, schematic_symbol_operations_reader);
}

Read<SchematicSheetStartBlockOperation> read_schematic_sheet_start_block(json::Value v) {
  return json::read_plain(schematic_sheet_start_block_record, v, json::Origin::Buffered);
}
Read<SchematicSheetEndBlockOperation> read_schematic_sheet_end_block(json::Value v) {
  return json::read_plain(schematic_sheet_end_block_record, v, json::Origin::Buffered);
}
Read<SchematicSymbolStartBlockOperation> read_schematic_symbol_start_block(json::Value v) {
  return json::read_plain(schematic_symbol_start_block_record, v, json::Origin::Buffered);
}
Read<SchematicSymbolEndBlockOperation> read_schematic_symbol_end_block(json::Value v) {
  return json::read_plain(schematic_symbol_end_block_record, v, json::Origin::Buffered);
}
Read<std::size_t> match_schematic_start_block_field(std::string_view key) {
  return schematic_sheet_start_block_record.match_key(key);
}

}  // namespace sarvel::plot
