// The plain reads of the schematic records: the in-order and per-type
// reads, and the last thirteen types' steps for arrays and the objects the
// one walk leaves and their readers alone (the others are built in
// schematic_plot_document.cpp), so that neither file compiles for long.
#include <array>
#include <cstddef>
#include <utility>

#include "contracts/plot_documents/schematic_plot_document.h"
#include "contracts/plot_documents/schematic_plot_records.h"

SARVEL_SCHEMATIC_RECORD_STEPS_FIRST(extern)  // in schematic_plot_document.cpp
SARVEL_SCHEMATIC_RECORD_STEPS_LAST()

namespace sarvel {
namespace {

using namespace schematic_plot_detail;

template <std::size_t... I>
constexpr auto make_read_as(std::index_sequence<I...>) {
  using Step = json::Read<SchematicPlotRecord> (*)(json::Value);
  return std::array<Step, kSchematicRecordTypes>{&read_record_as<I>...};
}

}  // namespace

json::Read<SchematicPlotRecord> read_schematic_plot_record_in_order(json::Value element) {
  return plot::KindFirst<kRecordUnion>::read_in_order(element);
}

json::Read<SchematicPlotRecord> read_schematic_record_as(SchematicRecordKind kind, json::Value element) {
  static constexpr auto steps = make_read_as(std::make_index_sequence<kSchematicRecordTypes>{});
  return steps[static_cast<std::size_t>(kind)](element);
}

}  // namespace sarvel
