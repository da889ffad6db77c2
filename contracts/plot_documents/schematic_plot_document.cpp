// The kind-first reads of the schematic records, the first ten types' plain steps and the
// canvas, title block and document tables; the records' tables are in schematic_plot_records.h.
#include "contracts/plot_documents/schematic_plot_document.h"

#include <utility>

#include "contracts/json/plot_values.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot_documents/plot_document_forms.h"
#include "contracts/plot_documents/schematic_plot_records.h"

// Reads schematic plot documents, choosing each record's type by its kind before its fields are
// read. The document table reads the root keys and passes `records` to RecordsReader, which runs
// the kind-first dispatch over the record union; the contract and render functions wrap that one
// read. The remaining functions expose single pieces of the same tables: one enum, the title
// block, one record, a key list or a key match. They share the tables of the full read, so a
// change to a table reaches both.
SARVEL_SCHEMATIC_RECORD_STEPS_FIRST()
SARVEL_SCHEMATIC_RECORD_STEPS_LAST(extern)  // in schematic_plot_records.cpp

namespace sarvel {
namespace {

using namespace schematic_plot_detail;

constexpr auto kCanvas = [] {
  using T = SchematicPlotCanvas;
  return json::record<T>("SchematicPlotCanvas", required("height_nm", &T::height_nm, kInt),
                         required("width_nm", &T::width_nm, kInt));
}();

// Stands where a table entry expects a reader, so the whole array goes to the kind-first list read
// instead of a plain list of one record type. The origin is passed through unchanged from whoever
// reads the array.
struct RecordsReader {
  using value_type = std::vector<SchematicPlotRecord>;
  json::Read<value_type> read(json::Value v, json::Origin origin) const {
    return plot::KindFirst<kRecordUnion>::read_list(v, origin);
  }
};
// Every record that reads spans at least six nodes (its array form: the
// array and five elements).
static_assert(kRecordUnion.nodes_at_least() == 6);

// `image_headers` has no entry here because it is a memo and not a document key; a freshly read
// document therefore starts with it empty. `source_path` is the only key that may be missing.
constexpr auto kDocument = [] {
  using T = SchematicPlotDocumentA0;
  return json::record<T>(
      "SchematicPlotDocumentA0", required("canvas", &T::canvas, kCanvas),
      required("coordinate_space", &T::coordinate_space, json::plotter_coordinate_space_record),
      required("document_id", &T::document_id, kText), required("records", &T::records, RecordsReader{}),
      required("schema", &T::schema, kText), required("source_kind", &T::source_kind, kText),
      optional("source_path", &T::source_path, kText), required("total_operations", &T::total_operations, kU32));
}();

// Picks a record type's table by its place in the union. Callers cast a SchematicRecordKind to get
// I, so the union must keep the enum's order: Wire is 1, GlobalLabel 7, Text 10. Swapping two
// alternatives in only one of them would return another type's keys.
template <std::size_t I>
constexpr const auto& table() {
  return kRecordUnion.reader<I>();
}

}  // namespace

json::Read<SchematicPlotCanvas> read_schematic_plot_canvas(json::Value v) { return json::read_document_value(kCanvas, v); }
// The enums and the title block occur only inside records, which reach their readers as buffered
// elements, so these single reads pass Buffered too. The canvas sits directly under the root and
// takes the document path instead.
json::Read<SchematicLabelShape> read_schematic_label_shape(json::Value v) {
  return json::enum_reader<SchematicLabelShape>.read(v, json::Origin::Buffered);
}
json::Read<SchematicImageFormat> read_schematic_image_format(json::Value v) {
  return json::enum_reader<SchematicImageFormat>.read(v, json::Origin::Buffered);
}
json::Read<SchematicRuleAreaShape> read_schematic_rule_area_shape(json::Value v) {
  return json::enum_reader<SchematicRuleAreaShape>.read(v, json::Origin::Buffered);
}
json::Read<SchematicNetclassFlagShape> read_schematic_netclass_flag_shape(json::Value v) {
  return json::enum_reader<SchematicNetclassFlagShape>.read(v, json::Origin::Buffered);
}
json::Read<SchematicPlotTitleBlock> read_schematic_title_block(json::Value v) {
  return kTitleBlock.read(v, json::Origin::Buffered);
}
json::Read<std::optional<SchematicPlotTitleBlock>> next_schematic_title_block_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, kTitleBlock);
}

// Uses the same dispatch as the list read in RecordsReader, so one element alone is matched by the
// same union as one inside an array.
json::Read<SchematicPlotRecord> read_schematic_plot_record(json::Value element) {
  return plot::KindFirst<kRecordUnion>::read(element);
}

std::span<const std::string_view> schematic_record_keys(SchematicRecordKind kind) {
  // Expands table<0>() to table<22>() into one array at compile time, so a lookup is a single
  // index. The spans refer to the static tables and stay valid after the call.
  static constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::span<const std::string_view>, kSchematicRecordTypes>{table<I>().keys()...};
  }(std::make_index_sequence<kSchematicRecordTypes>{});
  // The kind is used as an index with no range check, so it must be one of the 23 enumerators,
  // SheetHeader (0) to Sheet (22).
  return keys[static_cast<std::size_t>(kind)];
}

json::Read<std::vector<SchematicPlotRecord>> read_schematic_plot_records(json::Value v) {
  return RecordsReader{}.read(v, json::Origin::Document);
}

json::Read<SchematicPlotDocumentA0> read_schematic_plot_document(json::Value value) {
  return json::read_document_value(kDocument, value);
}

std::expected<SchematicPlotDocumentA0, ContractError> read_schematic_plot_document_for_contract(json::Value value) {
  return contract_form(read_schematic_plot_document(value));
}

std::expected<SchematicPlotDocumentA0, SvgError> read_schematic_plot_document_for_render(json::Value value) {
  return render_form(read_schematic_plot_document(value), "schematic");
}

// Wire stands in for the nine types that have only the common keys; they share one table, so
// another of the nine would give the same answer. GlobalLabel and Text below likewise speak for
// the two shaped labels and the three types with `text`.
json::Read<std::size_t> match_schematic_record_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::Wire)>().match_key(key);
}
json::Read<std::size_t> match_schematic_shaped_label_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::GlobalLabel)>().match_key(key);
}
json::Read<std::size_t> match_schematic_text_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::Text)>().match_key(key);
}
// From here on a record type has a key set of its own, so its table is named directly and does not
// depend on the union's order.
json::Read<std::size_t> match_schematic_junction_field(std::string_view key) { return kJunction.match_key(key); }
json::Read<std::size_t> match_schematic_table_field(std::string_view key) { return kTable.match_key(key); }
json::Read<std::size_t> match_schematic_image_field(std::string_view key) { return kImage.match_key(key); }
json::Read<std::size_t> match_schematic_netclass_flag_field(std::string_view key) {
  return kNetclassFlag.match_key(key);
}
json::Read<std::size_t> match_schematic_rule_area_field(std::string_view key) { return kRuleArea.match_key(key); }
json::Read<std::size_t> match_schematic_sheet_header_field(std::string_view key) {
  return kSheetHeader.match_key(key);
}
// The title block is a member of the sheet header and not a union alternative, so it has no
// SchematicRecordKind and table() cannot reach it.
json::Read<std::size_t> match_schematic_title_block_field(std::string_view key) { return kTitleBlock.match_key(key); }
json::Read<std::size_t> match_schematic_sheet_field(std::string_view key) { return kSheet.match_key(key); }
json::Read<std::size_t> match_schematic_symbol_instance_field(std::string_view key) {
  return kSymbolInstance.match_key(key);
}
json::Read<std::size_t> match_schematic_symbol_overplot_field(std::string_view key) {
  return kSymbolOverplot.match_key(key);
}

}  // namespace sarvel
