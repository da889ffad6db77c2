// The tables of the schematic sheet and symbol operation unions: the
// start and end block records and the two unions read kind first.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/plotter_operation_records.h"
#include "contracts/plot/schematic_operations.h"
#include "contracts/plot_documents/plot_block_records.h"

namespace sarvel::plot {

// One key table for both start blocks; the name picks the type.
template <class T>
constexpr auto schematic_start_block_record(std::string_view type_name) {
  // T needs all seven members under these names. Both block types carry the same kind literal, so
  // the kind can't tell a sheet's start block from a symbol's; that is settled by which of the two
  // records a union holds.
  return json::record<T>(type_name, json::required("data_ref", &T::data_ref, json::text_view_reader),
                         json::required("data_uuid", &T::data_uuid, json::text_view_reader),
                         json::required("extra_attrs", &T::extra_attrs, json::member_text_map_reader),
                         json::required("index", &T::index, json::u32_reader),
                         json::required("kind", &T::kind, json::kind_literal_view(kStartBlockKind)),
                         json::required("label", &T::label, json::text_view_reader),
                         json::required("object_id", &T::object_id, json::text_view_reader));
}
inline constexpr auto schematic_sheet_start_block_record =
    schematic_start_block_record<SchematicSheetStartBlockOperation>("SchematicSheetStartBlockOperation");
inline constexpr auto schematic_symbol_start_block_record =
    schematic_start_block_record<SchematicSymbolStartBlockOperation>("SchematicSymbolStartBlockOperation");
// The end blocks follow the same pattern: one table from end_block_record, with the type and its
// name as the only differences.
inline constexpr auto schematic_sheet_end_block_record =
    end_block_record<SchematicSheetEndBlockOperation>("SchematicSheetEndBlockOperation");
inline constexpr auto schematic_symbol_end_block_record =
    end_block_record<SchematicSymbolEndBlockOperation>("SchematicSymbolEndBlockOperation");

namespace detail {
// Fixes the family for both unions in one place, and as a reference makes no second copy of the
// tuple. Its indices are those of PlotterOperation: the sheet union takes 0, 3, 4 and 6, which are
// ThickSegment, Rect, PlotPoly and Text. In the sheet union these become places 0 to 3, so
// PlotPoly is 4 here and 2 there. Each kind taken by an index must go with the reader taken by the
// same index.
inline constexpr auto& schematic_variants = plotter_operation_variants<PlotterFamily::Schematic>;
}  // namespace detail

// Tried in this order: the schematic thick segment, rectangle, polygon and
// text, then the sheet's two blocks.
inline constexpr auto schematic_sheet_operation_union = kind_first_union(
    kSchematicSheetOperationUnion,
    {kPlotterOperationKinds[0], kPlotterOperationKinds[3], kPlotterOperationKinds[4], kPlotterOperationKinds[6],
     kStartBlockKind, kEndBlockKind},
    std::make_tuple(std::get<0>(detail::schematic_variants), std::get<3>(detail::schematic_variants),
                    std::get<4>(detail::schematic_variants), std::get<6>(detail::schematic_variants),
                    schematic_sheet_start_block_record, schematic_sheet_end_block_record));

// Tried in this order: the fourteen schematic plotter operations in their
// own order, then the symbol's two blocks.
inline constexpr auto schematic_symbol_operation_union = [] {
  // Names the type of the kind list without building a union: decltype doesn't evaluate the call,
  // and its empty kinds only make it well formed. The list gets its type from a union over the
  // same readers as the real one below, 14 + 2 = 16 of them, so the two tuple_cat calls must stay
  // alike.
  typename decltype(kind_first_union(
      kSchematicSymbolOperationUnion, {},
      std::tuple_cat(detail::schematic_variants,
                     std::make_tuple(schematic_symbol_start_block_record, schematic_symbol_end_block_record))))::Kinds
      kinds{};
  // The plotter readers come first in the tuple, so their kinds keep their own indices, 0 to 13.
  for (std::size_t i = 0; i < kPlotterOperationTypes; ++i) kinds[i] = kPlotterOperationKinds[i];
  // The blocks follow at 14 and 15, start before end as in the tuple. Swapping them in one place
  // only would pair a kind with the other block's reader. Since both places are counted from
  // kPlotterOperationTypes, they move up by themselves when a plotter type is added.
  kinds[kPlotterOperationTypes] = kStartBlockKind;
  kinds[kPlotterOperationTypes + 1] = kEndBlockKind;
  // Runs at compile time, as the lambda initialises a constexpr variable; the finished kinds and
  // the readers are joined here place by place.
  return kind_first_union(
      kSchematicSymbolOperationUnion, kinds,
      std::tuple_cat(detail::schematic_variants,
                     std::make_tuple(schematic_symbol_start_block_record, schematic_symbol_end_block_record)));
}();
// Holds the order as well as the set of types, because variants with the same alternatives in
// another order are different types. A reader added, dropped or moved without the same change to
// the declared variant stops the build. The kind strings aren't part of the type, so their order
// isn't checked here.
static_assert(std::is_same_v<decltype(schematic_sheet_operation_union)::value_type, SchematicSheetOperation>);
static_assert(std::is_same_v<decltype(schematic_symbol_operation_union)::value_type, SchematicSymbolOperation>);

// The two unions' steps for arrays and the objects their one walk leaves,
// instantiated in operation_plain_reads.cpp (`EXTERN` empty) and
// declared so in schematic_operations.cpp (`EXTERN` extern).
#define SARVEL_SCHEMATIC_OPERATION_STEPS(EXTERN)                       \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 0)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 1)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 2)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 3)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 4)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_sheet_operation_union, 5)   \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 0)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 1)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 2)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 3)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 4)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 5)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 6)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 7)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 8)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 9)  \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 10) \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 11) \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 12) \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 13) \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 14) \
  SARVEL_KIND_FIRST_STEP(EXTERN, schematic_symbol_operation_union, 15)
// The last steps named are 5 and 15, one less than each count. A new plotter operation type also
// enlarges the symbol union, so it needs one more symbol step and a new count here, while the
// sheet union stays at 6 unless its own list changes.
static_assert(decltype(schematic_sheet_operation_union)::kVariants == 6 &&
              decltype(schematic_symbol_operation_union)::kVariants == 16,
              "SARVEL_SCHEMATIC_OPERATION_STEPS names every variant's step");

}  // namespace sarvel::plot
