// The operations of the schematic sheet and placed-symbol records: their
// start and end blocks and the two unions over the schematic family's
// plotter operations.
//
//   SchematicSheetOperation:  ThickSegment, Rect, PlotPoly, Text, start block, end block
//   SchematicSymbolOperation: the fourteen plotter operations, start block, end block
//
// Both are read kind first over the operation model's own record tables
// (see kind_dispatch.h); their tables are in schematic_operation_records.h.
// Texts are views into the parsed document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "contracts/json/plot_value_types.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot_documents/plot_blocks.h"

namespace sarvel::plot {

inline constexpr std::string_view kStartBlockKind = "StartBlock";

// The groups a start block may open: a sheet's pin groups or a placed
// symbol's pin groups. The two block types differ only by their names.
enum class SchematicBlockOwner : std::uint8_t { Sheet, Symbol };

template <SchematicBlockOwner O>
struct SchematicStartBlock {
  std::string_view data_ref;
  std::string_view data_uuid;
  json::MemberTextMap extra_attrs;
  std::uint32_t index = 0;
  std::string_view kind;
  std::string_view label;
  std::string_view object_id;
  bool operator==(const SchematicStartBlock&) const = default;
};
using SchematicSheetStartBlockOperation = SchematicStartBlock<SchematicBlockOwner::Sheet>;
using SchematicSymbolStartBlockOperation = SchematicStartBlock<SchematicBlockOwner::Symbol>;

struct SchematicSheetBlocks {};
struct SchematicSymbolBlocks {};
using SchematicSheetEndBlockOperation = EndBlock<SchematicSheetBlocks>;
using SchematicSymbolEndBlockOperation = EndBlock<SchematicSymbolBlocks>;

// ---- the unions ----

inline constexpr std::string_view kSchematicSheetOperationUnion = "SchematicSheetOperation";
inline constexpr std::string_view kSchematicSymbolOperationUnion = "SchematicSymbolOperation";

// The sheet's: the thick segment, rectangle, polygon and text, then its
// two blocks, in try order.
using SchematicSheetOperation =
    std::variant<ThickSegmentOperation, RectOperation, PlotPolyOperation, TextOperation,
                 SchematicSheetStartBlockOperation, SchematicSheetEndBlockOperation>;
// The symbol's: the fourteen plotter operations in their own order, then
// its two blocks.
using SchematicSymbolOperation =
    std::variant<ThickSegmentOperation, ArcThreePointOperation, CircleOperation, RectOperation, PlotPolyOperation,
                 BezierCurveOperation, TextOperation, PlotImageOperation, FlashPadCircleOperation,
                 FlashPadOvalOperation, FlashPadRectOperation, FlashPadRoundRectOperation, FlashPadCustomOperation,
                 FlashPadTrapezOperation, SchematicSymbolStartBlockOperation, SchematicSymbolEndBlockOperation>;
using SchematicSheetOperationList = std::vector<SchematicSheetOperation>;
using SchematicSymbolOperationList = std::vector<SchematicSymbolOperation>;

// One element of a sheet's or a symbol's `operations`.
Read<SchematicSheetOperation> read_schematic_sheet_operation(json::Value v);
Read<SchematicSymbolOperation> read_schematic_symbol_operation(json::Value v);

// The same tried against the union's types in order: the reference the
// tests and fuzz targets hold the kind-first read against.
Read<SchematicSheetOperation> read_schematic_sheet_operation_in_order(json::Value v);
Read<SchematicSymbolOperation> read_schematic_symbol_operation_in_order(json::Value v);

// An `operations` value: a JSON array ("a sequence"); the first element
// that no variant reads ends the list with "data did not match any variant
// of untagged enum SchematicSheetOperation" (or ...SchematicSymbolOperation).
Read<SchematicSheetOperationList> read_schematic_sheet_operations(json::Value v,
                                                                  json::Origin origin = json::Origin::Buffered);
Read<SchematicSymbolOperationList> read_schematic_symbol_operations(json::Value v,
                                                                    json::Origin origin = json::Origin::Buffered);

// The array-form steps of the records whose next position is their
// operations: nothing when no element is left, else the list or its failure.
Read<std::optional<SchematicSheetOperationList>> next_schematic_sheet_operations_element(json::ElementCursor& cursor);
Read<std::optional<SchematicSymbolOperationList>> next_schematic_symbol_operations_element(
    json::ElementCursor& cursor);

// The list readers as value readers for record tables.
struct SchematicSheetOperationsReader {
  using value_type = SchematicSheetOperationList;
  Read<value_type> read(json::Value v, json::Origin origin) const { return read_schematic_sheet_operations(v, origin); }
};
struct SchematicSymbolOperationsReader {
  using value_type = SchematicSymbolOperationList;
  Read<value_type> read(json::Value v, json::Origin origin) const {
    return read_schematic_symbol_operations(v, origin);
  }
};
inline constexpr SchematicSheetOperationsReader schematic_sheet_operations_reader{};
inline constexpr SchematicSymbolOperationsReader schematic_symbol_operations_reader{};

// The block readers by their names; each takes a buffered element.
Read<SchematicSheetStartBlockOperation> read_schematic_sheet_start_block(json::Value v);
Read<SchematicSheetEndBlockOperation> read_schematic_sheet_end_block(json::Value v);
Read<SchematicSymbolStartBlockOperation> read_schematic_symbol_start_block(json::Value v);
Read<SchematicSymbolEndBlockOperation> read_schematic_symbol_end_block(json::Value v);
// The start blocks' key matcher; the end blocks use match_end_block_field.
Read<std::size_t> match_schematic_start_block_field(std::string_view key);

}  // namespace sarvel::plot
