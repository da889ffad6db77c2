// The kind-first and list reads of sheet and symbol operations, instantiated here over
// schematic_operation_records.h; their plain reads are in operation_plain_reads.cpp.
#include "contracts/plot/schematic_operations.h"

#include <utility>

#include "contracts/plot/schematic_operation_records.h"

namespace sarvel::plot {

// Hands each JSON value to KindFirst over the sheet's or the symbol's union, for one operation or
// a whole list. The array-form steps pass a reader object whose read() calls the list reads here,
// so both routes share one list read.
SARVEL_SCHEMATIC_OPERATION_STEPS(extern)

Read<SchematicSheetOperation> read_schematic_sheet_operation(json::Value v) {
  return KindFirst<schematic_sheet_operation_union>::read(v);
}
Read<SchematicSymbolOperation> read_schematic_symbol_operation(json::Value v) {
  return KindFirst<schematic_symbol_operation_union>::read(v);
}

Read<SchematicSheetOperationList> read_schematic_sheet_operations(json::Value v, json::Origin origin) {
  return KindFirst<schematic_sheet_operation_union>::read_list(v, origin);
}
Read<SchematicSymbolOperationList> read_schematic_symbol_operations(json::Value v, json::Origin origin) {
  return KindFirst<schematic_symbol_operation_union>::read_list(v, origin);
}

// An empty optional means the cursor had no element left; an element that is an empty array still
// gives a list, of size zero.
Read<std::optional<SchematicSheetOperationList>> next_schematic_sheet_operations_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, schematic_sheet_operations_reader);
}
Read<std::optional<SchematicSymbolOperationList>> next_schematic_symbol_operations_element(
    json::ElementCursor& cursor) {
  return json::next_element(cursor, schematic_symbol_operations_reader);
}

Read<std::size_t> match_schematic_start_block_field(std::string_view key) {
  // The sheet's table answers for symbol start blocks too: both are one template with the same
  // members, so their tables must keep the same keys in the same order.
  return schematic_sheet_start_block_record.match_key(key);
}

}  // namespace sarvel::plot
