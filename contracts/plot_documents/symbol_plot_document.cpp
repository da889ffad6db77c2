// The field tables of the symbol header and subsymbol, and the shape test that picks one of
// the two so a record's operations are read once.
#include "contracts/plot_documents/symbol_plot_document.h"

#include "contracts/json/plot_values.h"
#include "contracts/plot/plotter_operation_records.h"
#include "contracts/plot_documents/plot_document_forms.h"

namespace sarvel {
namespace {

using json::optional;
using json::required;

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

constexpr auto kSubsymbol = json::record<LibSubsymbolPlotRecord>(
    "LibSubsymbolPlotRecord", required("kind", &LibSubsymbolPlotRecord::kind, json::text_view_reader),
    required("object_id", &LibSubsymbolPlotRecord::object_id, json::text_view_reader),
    required("operation_count", &LibSubsymbolPlotRecord::operation_count, json::u32_reader),
    required("operations", &LibSubsymbolPlotRecord::operations, plot::plotter_operation_list_reader<plot::PlotterFamily::Symbol>),
    required("style", &LibSubsymbolPlotRecord::style, json::u32_reader),
    required("unit", &LibSubsymbolPlotRecord::unit, json::u32_reader),
    required("uuid", &LibSubsymbolPlotRecord::uuid, json::text_view_reader));

constexpr std::string_view kRecordUnion = "SymbolPlotRecord";

// Which record type a buffered element can only be, decided by its shape
// alone: trying the header and then the subsymbol chooses the same way,
// and this way a record's operations are read once.
//  - An object whose keys are header keys and hold every required header
//    key can only be a header (the subsymbol refuses `in_bom`); any other
//    object can only be a subsymbol.
//  - An array of 12 elements can only be a header and one of 7 only a
//    subsymbol; other lengths and other values are neither.
enum class RecordShape : std::uint8_t { Header, Subsymbol, Neither };

RecordShape record_shape(json::Value v) {
  if (v.is_array()) {
    if (v.size() == kHeader.keys().size()) return RecordShape::Header;
    if (v.size() == kSubsymbol.keys().size()) return RecordShape::Subsymbol;
    return RecordShape::Neither;
  }
  if (!v.is_object()) return RecordShape::Neither;
  // "extends" and "unit" are the header's optional keys.
  std::size_t required_seen = 0;
  for (json::Member m : v.members()) {
    if (json::detail::find_key(kHeader.keys(), m.key) < 0) return RecordShape::Subsymbol;
    if (m.key != "extends" && m.key != "unit") ++required_seen;
  }
  return required_seen == kHeader.keys().size() - 2 ? RecordShape::Header : RecordShape::Subsymbol;
}

struct SymbolRecordReader {
  using value_type = SymbolPlotRecord;
  // The records list is sized from its nodes, not grown.
  static constexpr std::size_t min_nodes =
      std::min(json::record_nodes_at_least(kHeader), json::record_nodes_at_least(kSubsymbol));
  json::Read<SymbolPlotRecord> read(json::Value v, json::Origin) const {
    if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    switch (record_shape(v)) {
      case RecordShape::Header:
        if (auto r = kHeader.read(v, json::Origin::Buffered)) return SymbolPlotRecord(std::move(*r));
        break;
      case RecordShape::Subsymbol:
        if (auto r = kSubsymbol.read(v, json::Origin::Buffered)) return SymbolPlotRecord(std::move(*r));
        break;
      case RecordShape::Neither: break;
    }
    return std::unexpected(json::ReadError{json::msg::no_variant(kRecordUnion)});
  }
};
constexpr SymbolRecordReader kRecord{};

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

json::Read<SymbolPlotRecord> read_symbol_plot_record(json::Value element) { return kRecord.read(element, json::Origin::Buffered); }

json::Read<SymbolPlotRecord> read_symbol_plot_record_in_order(json::Value element) {
  static constexpr auto ordered = json::untagged_union(kRecordUnion, kHeader, kSubsymbol);
  auto r = ordered.read(element, json::Origin::Buffered);
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->index() == 0) return SymbolPlotRecord(std::move(std::get<0>(*r)));
  return SymbolPlotRecord(std::move(std::get<1>(*r)));
}

json::Read<SymbolPlotDocumentA0> read_symbol_plot_document(json::Value value) {
  return json::read_document_value(kDocument, value);
}

std::expected<SymbolPlotDocumentA0, ContractError> read_symbol_plot_document_for_contract(json::Value value) {
  return contract_form(read_symbol_plot_document(value));
}

std::expected<SymbolPlotDocumentA0, SvgError> read_symbol_plot_document_for_render(json::Value value) {
  return render_form(read_symbol_plot_document(value), "symbol");
}

}  // namespace sarvel
