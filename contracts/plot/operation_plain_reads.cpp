// The plain reads of the plotter operations of the four families and of
// the schematic sheet and symbol operations: the in-order and per-type
// reads, the unions' steps for arrays and the objects their one walk
// leaves, and the schematic block readers. Most of their record reads are
// the same in every union, so they are built once here rather than once
// per file of the main reads.
#include "contracts/plot/plotter_operation_reads.h"
#include "contracts/plot/schematic_operation_records.h"
#include "contracts/plot/schematic_operations.h"

namespace sarvel::plot {

SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Board)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Schematic)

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
