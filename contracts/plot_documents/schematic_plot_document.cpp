// The field tables of the 23 schematic record types, one template per shared key set, joined
// in a kind-first union, with the canvas, title block and document tables.
#include "contracts/plot_documents/schematic_plot_document.h"

#include <tuple>
#include <utility>

#include "contracts/json/plot_values.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/schematic_operation_records.h"
#include "contracts/plot_documents/plot_document_forms.h"

namespace sarvel {
namespace {

using json::optional;
using json::required;
using K = SchematicRecordKind;

// The type name each record's failures carry, by SchematicRecordKind.
constexpr std::array<std::string_view, kSchematicRecordTypes> kTypeNames = {
    "SchematicSheetHeaderPlotRecord",      "SchematicWirePlotRecord",
    "SchematicBusPlotRecord",              "SchematicBusEntryPlotRecord",
    "SchematicJunctionPlotRecord",         "SchematicNoConnectPlotRecord",
    "SchematicLabelPlotRecord",            "SchematicGlobalLabelPlotRecord",
    "SchematicHierarchicalLabelPlotRecord", "SchematicNetclassFlagPlotRecord",
    "SchematicTextPlotRecord",             "SchematicTextBoxPlotRecord",
    "SchematicGraphicPolylinePlotRecord",  "SchematicGraphicArcPlotRecord",
    "SchematicGraphicCirclePlotRecord",    "SchematicGraphicRectanglePlotRecord",
    "SchematicGraphicBezierPlotRecord",    "SchematicRuleAreaPlotRecord",
    "SchematicImagePlotRecord",            "SchematicTablePlotRecord",
    "SchematicSymbolInstancePlotRecord",   "SchematicSymbolOverplotPlotRecord",
    "SchematicSheetPlotRecord"};

constexpr std::string_view type_name(K k) { return kTypeNames[static_cast<std::size_t>(k)]; }
// The kind check of a record type: "expected operation kind <literal>".
constexpr auto kind_check(K k) { return json::kind_literal_view(kSchematicRecordKinds[static_cast<std::size_t>(k)]); }

constexpr auto kText = json::text_view_reader;
constexpr auto kU32 = json::u32_reader;
constexpr auto kInt = json::js_safe_integer_reader;
constexpr auto kBool = json::bool_reader;
constexpr auto kOperations = plot::plotter_operation_list_reader<plot::PlotterFamily::Schematic>;

// ---- one table per key set ----

template <K Kind>
constexpr auto common_table() {
  using T = SchematicCommonRecord<Kind>;
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}

template <K Kind>
constexpr auto text_key_table() {
  using T = SchematicTextKeyRecord<Kind>;
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("text", &T::text, kText),
                         required("uuid", &T::uuid, kText));
}

template <K Kind>
constexpr auto shaped_label_table() {
  using T = SchematicShapedLabelRecord<Kind>;
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("shape", &T::shape, json::enum_reader<SchematicLabelShape>),
                         required("text", &T::text, kText), required("uuid", &T::uuid, kText));
}

constexpr auto kJunction = [] {
  using T = SchematicJunctionPlotRecord;
  return json::record<T>(type_name(K::Junction), optional("color", &T::color, json::nullable(kText)),
                         required("kind", &T::kind, kind_check(K::Junction)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}();

constexpr auto kTitleBlock = [] {
  using T = SchematicPlotTitleBlock;
  return json::record<T>("SchematicPlotTitleBlock", required("comments", &T::comments, json::ordered_text_map_reader),
                         required("company", &T::company, kText), required("date", &T::date, kText),
                         required("rev", &T::rev, kText), required("title", &T::title, kText));
}();

constexpr auto kSheetHeader = [] {
  using T = SchematicSheetHeaderPlotRecord;
  return json::record<T>(
      type_name(K::SheetHeader), required("generator", &T::generator, kText),
      required("generator_version", &T::generator_version, kText),
      required("kind", &T::kind, kind_check(K::SheetHeader)), required("object_id", &T::object_id, kText),
      required("operation_count", &T::operation_count, kU32), required("operations", &T::operations, kOperations),
      required("paper_height_mm", &T::paper_height_mm, json::nullable(json::f64_reader)),
      required("paper_portrait", &T::paper_portrait, kBool), required("paper_size", &T::paper_size, kText),
      required("paper_width_mm", &T::paper_width_mm, json::nullable(json::f64_reader)),
      required("sheet_height_nm", &T::sheet_height_nm, kInt), required("sheet_width_nm", &T::sheet_width_nm, kInt),
      optional("title_block", &T::title_block, kTitleBlock), required("uuid", &T::uuid, kText),
      required("version", &T::version, kInt));
}();

constexpr auto kNetclassFlag = [] {
  using T = SchematicNetclassFlagPlotRecord;
  return json::record<T>(type_name(K::NetclassFlag), required("at_x_nm", &T::at_x_nm, kInt),
                         required("at_y_nm", &T::at_y_nm, kInt), required("kind", &T::kind, kind_check(K::NetclassFlag)),
                         required("length_nm", &T::length_nm, kInt), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("shape", &T::shape, json::enum_reader<SchematicNetclassFlagShape>),
                         required("uuid", &T::uuid, kText));
}();

constexpr auto kRuleArea = [] {
  using T = SchematicRuleAreaPlotRecord;
  return json::record<T>(type_name(K::RuleArea), required("dnp", &T::dnp, kBool),
                         required("exclude_from_sim", &T::exclude_from_sim, kBool),
                         required("in_bom", &T::in_bom, kBool), required("kind", &T::kind, kind_check(K::RuleArea)),
                         required("locked", &T::locked, kBool), required("object_id", &T::object_id, kText),
                         required("on_board", &T::on_board, kBool),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("shape", &T::shape, json::enum_reader<SchematicRuleAreaShape>),
                         required("uuid", &T::uuid, kText));
}();

constexpr auto kImage = [] {
  using T = SchematicImagePlotRecord;
  return json::record<T>(type_name(K::Image), required("height_nm", &T::height_nm, kInt),
                         required("image_format", &T::image_format, json::enum_reader<SchematicImageFormat>),
                         required("kind", &T::kind, kind_check(K::Image)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("scale", &T::scale, json::f64_reader), required("uuid", &T::uuid, kText),
                         required("width_nm", &T::width_nm, kInt));
}();

constexpr auto kTable = [] {
  using T = SchematicTablePlotRecord;
  return json::record<T>(type_name(K::Table), required("cell_count", &T::cell_count, kU32),
                         required("kind", &T::kind, kind_check(K::Table)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}();

constexpr auto kSymbolInstance = [] {
  using T = SchematicSymbolInstancePlotRecord;
  return json::record<T>(
      type_name(K::SymbolInstance), required("at_angle_deg", &T::at_angle_deg, json::f64_reader),
      required("at_x_nm", &T::at_x_nm, kInt), required("at_y_nm", &T::at_y_nm, kInt),
      required("convert", &T::convert, kU32), required("dnp", &T::dnp, kBool),
      required("exclude_from_sim", &T::exclude_from_sim, kBool), required("in_bom", &T::in_bom, kBool),
      required("in_pos_files", &T::in_pos_files, kBool), required("kind", &T::kind, kind_check(K::SymbolInstance)),
      required("lib_id", &T::lib_id, kText), required("lib_name", &T::lib_name, kText),
      required("mirror", &T::mirror, json::nullable(kText)), required("object_id", &T::object_id, kText),
      required("on_board", &T::on_board, kBool), required("operation_count", &T::operation_count, kU32),
      required("operations", &T::operations, plot::schematic_symbol_operations_reader),
      required("reference", &T::reference, kText), required("unit", &T::unit, kU32),
      required("uuid", &T::uuid, kText));
}();

constexpr auto kSymbolOverplot = [] {
  using T = SchematicSymbolOverplotPlotRecord;
  return json::record<T>(type_name(K::SymbolOverplot), required("kind", &T::kind, kind_check(K::SymbolOverplot)),
                         required("lib_id", &T::lib_id, kText), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, plot::schematic_symbol_operations_reader),
                         required("source_symbol_uuid", &T::source_symbol_uuid, kText),
                         required("uuid", &T::uuid, kText));
}();

constexpr auto kSheet = [] {
  using T = SchematicSheetPlotRecord;
  return json::record<T>(type_name(K::Sheet), required("at_x_nm", &T::at_x_nm, kInt),
                         required("at_y_nm", &T::at_y_nm, kInt), required("dnp", &T::dnp, kBool),
                         required("kind", &T::kind, kind_check(K::Sheet)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, plot::schematic_sheet_operations_reader),
                         required("sheet_file", &T::sheet_file, kText), required("sheet_name", &T::sheet_name, kText),
                         required("size_x_nm", &T::size_x_nm, kInt), required("size_y_nm", &T::size_y_nm, kInt),
                         required("uuid", &T::uuid, kText));
}();

constexpr auto kCanvas = [] {
  using T = SchematicPlotCanvas;
  return json::record<T>("SchematicPlotCanvas", required("height_nm", &T::height_nm, kInt),
                         required("width_nm", &T::width_nm, kInt));
}();

// The 23 record types in try order.
constexpr auto kRecordUnion = plot::kind_first_union(
    "SchematicPlotRecord", kSchematicRecordKinds,
    std::make_tuple(kSheetHeader, common_table<K::Wire>(), common_table<K::Bus>(), common_table<K::BusEntry>(),
                    kJunction, common_table<K::NoConnect>(), text_key_table<K::Label>(),
                    shaped_label_table<K::GlobalLabel>(), shaped_label_table<K::HierarchicalLabel>(), kNetclassFlag,
                    text_key_table<K::Text>(), text_key_table<K::TextBox>(), common_table<K::GraphicPolyline>(),
                    common_table<K::GraphicArc>(), common_table<K::GraphicCircle>(),
                    common_table<K::GraphicRectangle>(), common_table<K::GraphicBezier>(), kRuleArea, kImage, kTable,
                    kSymbolInstance, kSymbolOverplot, kSheet));
static_assert(std::is_same_v<decltype(kRecordUnion)::value_type, SchematicPlotRecord>);

// Every record that reads spans at least six nodes (its array form: the
// array and five elements).
constexpr std::size_t kRecordNodesAtLeast = 6;

struct RecordsReader {
  using value_type = std::vector<SchematicPlotRecord>;
  json::Read<value_type> read(json::Value v, json::Origin origin) const {
    const std::size_t room = json::record_list_room(v, kRecordNodesAtLeast);
    return plot::KindFirst<kRecordUnion>::read_list(v, origin, room);
  }
};

constexpr auto kDocument = [] {
  using T = SchematicPlotDocumentA0;
  return json::record<T>(
      "SchematicPlotDocumentA0", required("canvas", &T::canvas, kCanvas),
      required("coordinate_space", &T::coordinate_space, json::plotter_coordinate_space_record),
      required("document_id", &T::document_id, kText), required("records", &T::records, RecordsReader{}),
      required("schema", &T::schema, kText), required("source_kind", &T::source_kind, kText),
      optional("source_path", &T::source_path, kText), required("total_operations", &T::total_operations, kU32));
}();

template <std::size_t I>
json::Read<SchematicPlotRecord> read_as(json::Value v) {
  auto r = json::read_buffered_plain(kRecordUnion.reader<I>(), v);
  if (!r) return std::unexpected(std::move(r.error()));
  return SchematicPlotRecord(std::in_place_index<I>, std::move(*r));
}
template <std::size_t... I>
constexpr auto make_read_as(std::index_sequence<I...>) {
  using Step = json::Read<SchematicPlotRecord> (*)(json::Value);
  return std::array<Step, kSchematicRecordTypes>{&read_as<I>...};
}

template <std::size_t I>
constexpr const auto& table() {
  return kRecordUnion.reader<I>();
}

}  // namespace

json::Read<SchematicPlotCanvas> read_schematic_plot_canvas(json::Value v) { return json::read_document_value(kCanvas, v); }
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

json::Read<SchematicPlotRecord> read_schematic_plot_record(json::Value element) {
  return plot::KindFirst<kRecordUnion>::read(element);
}

json::Read<SchematicPlotRecord> read_schematic_plot_record_in_order(json::Value element) {
  return plot::KindFirst<kRecordUnion>::read_in_order(element);
}

json::Read<SchematicPlotRecord> read_schematic_record_as(SchematicRecordKind kind, json::Value element) {
  static constexpr auto steps = make_read_as(std::make_index_sequence<kSchematicRecordTypes>{});
  return steps[static_cast<std::size_t>(kind)](element);
}

std::span<const std::string_view> schematic_record_keys(SchematicRecordKind kind) {
  static constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::span<const std::string_view>, kSchematicRecordTypes>{table<I>().keys()...};
  }(std::make_index_sequence<kSchematicRecordTypes>{});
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

json::Read<std::size_t> match_schematic_record_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::Wire)>().match_key(key);
}
json::Read<std::size_t> match_schematic_shaped_label_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::GlobalLabel)>().match_key(key);
}
json::Read<std::size_t> match_schematic_text_field(std::string_view key) {
  return table<static_cast<std::size_t>(K::Text)>().match_key(key);
}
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
json::Read<std::size_t> match_schematic_title_block_field(std::string_view key) { return kTitleBlock.match_key(key); }
json::Read<std::size_t> match_schematic_sheet_field(std::string_view key) { return kSheet.match_key(key); }
json::Read<std::size_t> match_schematic_symbol_instance_field(std::string_view key) {
  return kSymbolInstance.match_key(key);
}
json::Read<std::size_t> match_schematic_symbol_overplot_field(std::string_view key) {
  return kSymbolOverplot.match_key(key);
}

}  // namespace sarvel
