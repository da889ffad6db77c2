/*
 * Turns a parsed JSON value into a typed symbol plot document through constant tables that tie a
 * JSON key to a struct member and a value reader. The tables build on one another: the header and
 * subsymbol tables join in a union, and the document table reads its records as a list of that
 * union. One bare reader runs the document table; the contract and render readers both call it and
 * then recast its result with the error type their caller works with.
 */
#include "contracts/symbol_plot_document.h"

#include "contracts/plot_document_forms.h"

namespace sarvel {
namespace {

using json::optional;
using json::required;

// A subsymbol has no in_bom, name, on_board or power, all required here, so it fails this table
// and falls to the next one in the union. Making those four optional would blur the two kinds.
constexpr auto kHeader = json::record<SymbolHeaderPlotRecord>(
    "SymbolHeaderPlotRecord", optional("extends", &SymbolHeaderPlotRecord::extends, json::text_view_reader),
    required("in_bom", &SymbolHeaderPlotRecord::in_bom, json::bool_reader),
    required("kind", &SymbolHeaderPlotRecord::kind, json::text_view_reader),
    required("name", &SymbolHeaderPlotRecord::name, json::text_view_reader),
    required("object_id", &SymbolHeaderPlotRecord::object_id, json::text_view_reader),
    required("on_board", &SymbolHeaderPlotRecord::on_board, json::bool_reader),
    required("operation_count", &SymbolHeaderPlotRecord::operation_count, json::u32_reader),
    required("operations", &SymbolHeaderPlotRecord::operations, plot::plotter_operation_list_reader<plot::PlotterFamily::Symbol>),
    required("power", &SymbolHeaderPlotRecord::power, json::bool_reader),
    required("style", &SymbolHeaderPlotRecord::style, json::u32_reader),
    optional("unit", &SymbolHeaderPlotRecord::unit, json::u32_reader),
    required("uuid", &SymbolHeaderPlotRecord::uuid, json::text_view_reader));

// Here unit is required, while a header may leave it out.
constexpr auto kSubsymbol = json::record<LibSubsymbolPlotRecord>(
    "LibSubsymbolPlotRecord", required("kind", &LibSubsymbolPlotRecord::kind, json::text_view_reader),
    required("object_id", &LibSubsymbolPlotRecord::object_id, json::text_view_reader),
    required("operation_count", &LibSubsymbolPlotRecord::operation_count, json::u32_reader),
    required("operations", &LibSubsymbolPlotRecord::operations, plot::plotter_operation_list_reader<plot::PlotterFamily::Symbol>),
    required("style", &LibSubsymbolPlotRecord::style, json::u32_reader),
    required("unit", &LibSubsymbolPlotRecord::unit, json::u32_reader),
    required("uuid", &LibSubsymbolPlotRecord::uuid, json::text_view_reader));

// Each element is buffered once and tried as a header, then as a subsymbol.
constexpr auto kRecord = json::untagged_union("SymbolPlotRecord", kHeader, kSubsymbol);

// The counts are read as plain numbers and are not compared here with the lists they describe;
// schema and source_kind are likewise taken as whatever text they hold.
constexpr auto kDocument = json::record<SymbolPlotDocumentA0>(
    "SymbolPlotDocumentA0",
    required("coordinate_space", &SymbolPlotDocumentA0::coordinate_space, json::plotter_coordinate_space_record),
    required("document_id", &SymbolPlotDocumentA0::document_id, json::text_view_reader),
    required("records", &SymbolPlotDocumentA0::records, json::list_of(kRecord)),
    required("schema", &SymbolPlotDocumentA0::schema, json::text_view_reader),
    required("source_kind", &SymbolPlotDocumentA0::source_kind, json::text_view_reader),
    optional("source_path", &SymbolPlotDocumentA0::source_path, json::text_view_reader),
    required("total_operations", &SymbolPlotDocumentA0::total_operations, json::u32_reader));

}  // namespace

json::Read<SymbolPlotDocumentA0> read_symbol_plot_document(json::Value value) {
  return json::read_document_value(kDocument, value);
}

std::expected<SymbolPlotDocumentA0, ContractError> read_symbol_plot_document_for_contract(json::Value value) {
  return contract_form(read_symbol_plot_document(value));
}

// The word "symbol" names the document kind in the failure message.
std::expected<SymbolPlotDocumentA0, SvgError> read_symbol_plot_document_for_render(json::Value value) {
  return render_form(read_symbol_plot_document(value), "symbol");
}

}  // namespace sarvel
