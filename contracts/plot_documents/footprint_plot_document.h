// Standalone footprint plot documents: the root, its footprint records and
// their reader. The reader checks shape and value types only; the footprint
// contract judges the values.
//
// Texts are views into the parsed document value, which must outlive the
// typed document.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "contracts/contract_error.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/element_count.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/svg_error.h"

namespace sarvel {

// Read directly from the document's value: one record type, no union and
// no buffering, so operation_count takes digits only.
struct FootprintPlotRecord {
  plot::ElementCount attr;  // checked as texts; nothing reads their values
  std::string_view descr;
  std::string_view kind;
  std::string_view layer;
  bool locked = false;
  std::string_view name;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  bool placed = false;
  std::string_view tags;
  std::string_view uuid;
};

struct FootprintPlotDocumentA0 {
  json::PlotterCoordinateSpace coordinate_space;
  std::string_view document_id;
  std::string_view generator;
  std::string_view generator_version;
  std::vector<FootprintPlotRecord> records;
  std::string_view schema;
  std::string_view source_kind;
  std::optional<std::string_view> source_path;
  std::uint32_t total_operations = 0;
  std::int64_t version = 0;
};

json::Read<FootprintPlotDocumentA0> read_footprint_plot_document(json::Value value);
std::expected<FootprintPlotDocumentA0, ContractError> read_footprint_plot_document_for_contract(json::Value value);
std::expected<FootprintPlotDocumentA0, SvgError> read_footprint_plot_document_for_render(json::Value value);

}  // namespace sarvel
