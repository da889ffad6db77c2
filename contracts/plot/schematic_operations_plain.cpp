// The plain reads of sheet and symbol operations: the in-order reads, the
// unions' steps for arrays and the objects their one walk leaves, and the
// block readers. Apart from the main reads, so that neither file compiles
// for long.
#include "contracts/plot/schematic_operations.h"

#include "contracts/plot/schematic_operation_records.h"

namespace sarvel::plot {

SARVEL_SCHEMATIC_OPERATION_STEPS()

Read<SchematicSheetOperation> read_schematic_sheet_operation_in_order(json::Value v) {
  return KindFirst<schematic_sheet_operation_union>::read_in_order(v);
}
Read<SchematicSymbolOperation> read_schematic_symbol_operation_in_order(json::Value v) {
  return KindFirst<schematic_symbol_operation_union>::read_in_order(v);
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

}  // namespace sarvel::plot
