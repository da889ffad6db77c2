// Symbol plot documents: the root, its header and subsymbol records, and
// their reader. The reader checks shape and value types only; the symbol
// contract judges the values.
//
// Texts are views into the parsed document value, which must outlive the
// typed document.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "contracts/contract_error.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/svg_error.h"

namespace sarvel {

struct SymbolHeaderPlotRecord {
  std::optional<std::string_view> extends;
  bool in_bom = false;
  std::string_view kind;
  std::string_view name;
  std::string_view object_id;
  bool on_board = false;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  bool power = false;
  std::uint32_t style = 0;
  std::optional<std::uint32_t> unit;
  std::string_view uuid;
};

struct LibSubsymbolPlotRecord {
  std::string_view kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  std::uint32_t style = 0;
  std::uint32_t unit = 0;
  std::string_view uuid;
};

// Told apart by key set (objects) or length (arrays), never by kind.
using SymbolPlotRecord = std::variant<SymbolHeaderPlotRecord, LibSubsymbolPlotRecord>;

struct SymbolPlotDocumentA0 {
  json::PlotterCoordinateSpace coordinate_space;
  std::string_view document_id;
  std::vector<SymbolPlotRecord> records;
  std::string_view schema;
  std::string_view source_kind;
  std::optional<std::string_view> source_path;
  std::uint32_t total_operations = 0;
};

// One element of `records`: a header or a subsymbol, else "data did not
// match any variant of untagged enum SymbolPlotRecord".
json::Read<SymbolPlotRecord> read_symbol_plot_record(json::Value element);
// The same by trying the header, then the subsymbol; for tests.
json::Read<SymbolPlotRecord> read_symbol_plot_record_in_order(json::Value element);

// The reader with its bare failure message.
json::Read<SymbolPlotDocumentA0> read_symbol_plot_document(json::Value value);
// Contract form: any failure is invalid_document at "$.document.value".
std::expected<SymbolPlotDocumentA0, ContractError> read_symbol_plot_document_for_contract(json::Value value);
// Render form: InvalidDocument "invalid symbol plot document: " + the bare message.
std::expected<SymbolPlotDocumentA0, SvgError> read_symbol_plot_document_for_render(json::Value value);

}  // namespace sarvel
