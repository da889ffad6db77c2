// The field tables of the footprint record and document, and the contract and render forms
// of the reader.
#include "contracts/plot_documents/footprint_plot_document.h"

#include "contracts/json/plot_values.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/plotter_operation_records.h"
#include "contracts/plot_documents/plot_document_forms.h"

namespace sarvel {
namespace {

using json::optional;
using json::required;

// Turns a parsed JSON value into a typed footprint document by means of two compile-time field
// tables. The document table reads its `records` list through RecordReader, which hands each
// element to the record table here, and that table in turn reads the operations with the list
// reader for the Footprint family. One function runs the document table and returns the bare
// result; the contract and render functions both call it and differ only in how they shape a
// failure. Nothing here compares a count with the list it describes.
constexpr auto kRecord = json::record<FootprintPlotRecord>(
    "FootprintPlotRecord", required("attr", &FootprintPlotRecord::attr, plot::counted_list(json::text_view_reader)),
    required("descr", &FootprintPlotRecord::descr, json::text_view_reader),
    required("kind", &FootprintPlotRecord::kind, json::text_view_reader),
    required("layer", &FootprintPlotRecord::layer, json::text_view_reader),
    required("locked", &FootprintPlotRecord::locked, json::bool_reader),
    required("name", &FootprintPlotRecord::name, json::text_view_reader),
    required("object_id", &FootprintPlotRecord::object_id, json::text_view_reader),
    required("operation_count", &FootprintPlotRecord::operation_count, json::u32_reader),
    required("operations", &FootprintPlotRecord::operations, plot::plotter_operation_list_reader<plot::PlotterFamily::Footprint>),
    required("placed", &FootprintPlotRecord::placed, json::bool_reader),
    required("tags", &FootprintPlotRecord::tags, json::text_view_reader),
    required("uuid", &FootprintPlotRecord::uuid, json::text_view_reader));

// The record table with its least node count, so that the records list is
// sized from its nodes, not grown.
struct RecordReader {
  using value_type = FootprintPlotRecord;
  // Worked out from the table at compile time, so adding or removing a key in kRecord changes the
  // sizing bound without a second edit.
  static constexpr std::size_t min_nodes = json::record_nodes_at_least(kRecord);
  json::Read<FootprintPlotRecord> read(json::Value v, json::Origin origin) const { return kRecord.read(v, origin); }
};

// `source_path` is the one key that may be missing, which is why its member is a std::optional;
// leaving out another key fails the read. `total_operations` is unsigned 32-bit, while `version`
// goes through an integer reader into a signed 64-bit member.
constexpr auto kDocument = json::record<FootprintPlotDocumentA0>(
    "FootprintPlotDocumentA0",
    required("coordinate_space", &FootprintPlotDocumentA0::coordinate_space, json::plotter_coordinate_space_record),
    required("document_id", &FootprintPlotDocumentA0::document_id, json::text_view_reader),
    required("generator", &FootprintPlotDocumentA0::generator, json::text_view_reader),
    required("generator_version", &FootprintPlotDocumentA0::generator_version, json::text_view_reader),
    required("records", &FootprintPlotDocumentA0::records, json::list_of(RecordReader{})),
    required("schema", &FootprintPlotDocumentA0::schema, json::text_view_reader),
    required("source_kind", &FootprintPlotDocumentA0::source_kind, json::text_view_reader),
    optional("source_path", &FootprintPlotDocumentA0::source_path, json::text_view_reader),
    required("total_operations", &FootprintPlotDocumentA0::total_operations, json::u32_reader),
    required("version", &FootprintPlotDocumentA0::version, json::js_safe_integer_reader));

}  // namespace

json::Read<FootprintPlotDocumentA0> read_footprint_plot_document(json::Value value) {
  return json::read_document_value(kDocument, value);
}

std::expected<FootprintPlotDocumentA0, ContractError> read_footprint_plot_document_for_contract(json::Value value) {
  return contract_form(read_footprint_plot_document(value));
}

// The word "footprint" names the document family in the render failure, so it has to differ from
// the one the schematic reader passes.
std::expected<FootprintPlotDocumentA0, SvgError> read_footprint_plot_document_for_render(json::Value value) {
  return render_form(read_footprint_plot_document(value), "footprint");
}

}  // namespace sarvel
