// The field tables of the 23 schematic record types, one template per shared key set, and
// their kind-first union, for the two files that read it: schematic_plot_document.cpp (the
// main reads) and schematic_plot_records.cpp (the plain reads).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/schematic_operations.h"
#include "contracts/plot_documents/schematic_plot_document.h"

namespace sarvel::schematic_plot_detail {

using json::optional;
using json::required;
using K = SchematicRecordKind;

// The type name each record's failures carry, by SchematicRecordKind.
inline constexpr std::array<std::string_view, kSchematicRecordTypes> kTypeNames = {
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

// The enumerator's value is the index here, in kSchematicRecordKinds and in the table of per-type
// readers that read_schematic_record_as calls through. A new kind therefore needs the same
// position in each of them and in kRecordUnion. With a mismatch, a record would be checked against
// one kind and report its failures under another's name. Because the tables are constexpr, an
// index past the end of the array stops the build.
constexpr std::string_view type_name(K k) { return kTypeNames[static_cast<std::size_t>(k)]; }
// The kind check of a record type: "expected operation kind <literal>".
constexpr auto kind_check(K k) { return json::kind_literal_view(kSchematicRecordKinds[static_cast<std::size_t>(k)]); }

// The tables below name their value readers through these constants, so exchanging one changes the
// accepted input of each table that uses it. Fields that need a narrower set of values name an
// enum_reader in place instead of kText.
inline constexpr auto kText = json::text_view_reader;
// Used for counts and for the symbol's convert and unit, none of which has a negative form.
inline constexpr auto kU32 = json::u32_reader;
// The fields ending in _nm and the sheet header's version go through this reader. The paper sizes
// ending in _mm use a nullable f64_reader instead, so the two units also differ in what they
// accept.
inline constexpr auto kInt = json::js_safe_integer_reader;
inline constexpr auto kBool = json::bool_reader;
// The general list for the schematic family. Symbol instances, symbol overplots and sheets don't
// use it: their tables name operation readers of their own, so a change here leaves those three as
// they are.
inline constexpr auto kOperations = plot::plotter_operation_list_reader<plot::PlotterFamily::Schematic>;

// ---- one table per key set ----

template <K Kind>
constexpr auto common_table() {
  using T = SchematicCommonRecord<Kind>;
  // Nine kinds share these five keys: wire, bus, bus entry, no-connect and the five graphic
  // shapes. Their key sets can't tell them apart, so the literal checked on "kind" does. As in the
  // other tables here, the fields stand in byte order of their keys, which puts operation_count
  // before operations because '_' sorts below 's'. A new key belongs at its sorted place.
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}

// Serves Label, Text and TextBox. Each Kind gives its own record type T, so the three stay
// separate alternatives of the union although their fields are the same.
template <K Kind>
constexpr auto text_key_table() {
  using T = SchematicTextKeyRecord<Kind>;
  // The common five keys plus a required "text". A label without text is refused instead of being
  // read as a common record, since the common tables accept other kind literals only.
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("text", &T::text, kText),
                         required("uuid", &T::uuid, kText));
}

// Serves GlobalLabel and HierarchicalLabel. A plain Label has no "shape" key and so uses
// text_key_table.
template <K Kind>
constexpr auto shaped_label_table() {
  using T = SchematicShapedLabelRecord<Kind>;
  // "shape" is read into SchematicLabelShape. The netclass flag and the rule area use the same key
  // with other enums, so a value taken by one of the three need not be taken by the others.
  return json::record<T>(type_name(Kind), required("kind", &T::kind, kind_check(Kind)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("shape", &T::shape, json::enum_reader<SchematicLabelShape>),
                         required("text", &T::text, kText), required("uuid", &T::uuid, kText));
}

// A key set used by one kind only needs no template. The lambda is called on the spot, which gives
// the table a local alias T and still leaves a constexpr constant that the union can take by
// value.
inline constexpr auto kJunction = [] {
  using T = SchematicJunctionPlotRecord;
  // "color" may be missing, because it is optional, and may also be null, because its reader is
  // nullable. A junction without it has the same keys as a wire, and then only the kind literal
  // separates the two.
  return json::record<T>(type_name(K::Junction), optional("color", &T::color, json::nullable(kText)),
                         required("kind", &T::kind, kind_check(K::Junction)),
                         required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}();

// A nested object, not a record: it has no "kind", takes no place in the union and spells out its
// type name because kTypeNames has no entry for it. It must be defined before kSheetHeader, which
// uses it as a field reader.
inline constexpr auto kTitleBlock = [] {
  using T = SchematicPlotTitleBlock;
  // All five keys are required, so a title block that is present must be complete. "comments" is a
  // map of texts, where the other four are single texts.
  return json::record<T>("SchematicPlotTitleBlock", required("comments", &T::comments, json::member_text_map_reader),
                         required("company", &T::company, kText), required("date", &T::date, kText),
                         required("rev", &T::rev, kText), required("title", &T::title, kText));
}();

// The first entry of the union, hence index 0 in the step lists below.
inline constexpr auto kSheetHeader = [] {
  using T = SchematicSheetHeaderPlotRecord;
  // The paper width and height are required but nullable: the key must be there even when there is
  // no size to give, and null then says so. "title_block" is the reverse, since its key may be
  // left out but its reader is not wrapped in nullable.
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

// Index 9 in the union, the last type whose step belongs to the first list.
inline constexpr auto kNetclassFlag = [] {
  using T = SchematicNetclassFlagPlotRecord;
  // Position and length are fields of the record itself, beside the operations that draw it.
  return json::record<T>(type_name(K::NetclassFlag), required("at_x_nm", &T::at_x_nm, kInt),
                         required("at_y_nm", &T::at_y_nm, kInt), required("kind", &T::kind, kind_check(K::NetclassFlag)),
                         required("length_nm", &T::length_nm, kInt), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("shape", &T::shape, json::enum_reader<SchematicNetclassFlagShape>),
                         required("uuid", &T::uuid, kText));
}();

// A table of its own because of the five flags, which no other kind carries in this combination.
inline constexpr auto kRuleArea = [] {
  using T = SchematicRuleAreaPlotRecord;
  // The five flags are all required, so a missing one fails the read and is not taken as false.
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

inline constexpr auto kImage = [] {
  using T = SchematicImagePlotRecord;
  // "scale" is a required number that may not be null, unlike the paper sizes of the sheet header.
  // "image_format" goes through the enum reader, so a format name outside SchematicImageFormat
  // fails the whole record.
  return json::record<T>(type_name(K::Image), required("height_nm", &T::height_nm, kInt),
                         required("image_format", &T::image_format, json::enum_reader<SchematicImageFormat>),
                         required("kind", &T::kind, kind_check(K::Image)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations),
                         required("scale", &T::scale, json::f64_reader), required("uuid", &T::uuid, kText),
                         required("width_nm", &T::width_nm, kInt));
}();

inline constexpr auto kTable = [] {
  using T = SchematicTablePlotRecord;
  // The common five keys plus "cell_count", which is read as given and is not derived from the
  // operations.
  return json::record<T>(type_name(K::Table), required("cell_count", &T::cell_count, kU32),
                         required("kind", &T::kind, kind_check(K::Table)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, kOperations), required("uuid", &T::uuid, kText));
}();

inline constexpr auto kSymbolInstance = [] {
  using T = SchematicSymbolInstancePlotRecord;
  // "mirror" must be present, with null for a symbol that has no mirror value. The operations go
  // through the symbol's own reader, not kOperations, and the overplot record below shares that
  // reader.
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

inline constexpr auto kSymbolOverplot = [] {
  using T = SchematicSymbolOverplotPlotRecord;
  // Carries no position or flags. "source_symbol_uuid" is separate from the record's own "uuid",
  // and both are required.
  return json::record<T>(type_name(K::SymbolOverplot), required("kind", &T::kind, kind_check(K::SymbolOverplot)),
                         required("lib_id", &T::lib_id, kText), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, plot::schematic_symbol_operations_reader),
                         required("source_symbol_uuid", &T::source_symbol_uuid, kText),
                         required("uuid", &T::uuid, kText));
}();

inline constexpr auto kSheet = [] {
  using T = SchematicSheetPlotRecord;
  // The operations use a reader meant for sheets alone. The position and size keys are required
  // here as well, so they can't be left for a caller to work out from the drawn operations.
  return json::record<T>(type_name(K::Sheet), required("at_x_nm", &T::at_x_nm, kInt),
                         required("at_y_nm", &T::at_y_nm, kInt), required("dnp", &T::dnp, kBool),
                         required("kind", &T::kind, kind_check(K::Sheet)), required("object_id", &T::object_id, kText),
                         required("operation_count", &T::operation_count, kU32),
                         required("operations", &T::operations, plot::schematic_sheet_operations_reader),
                         required("sheet_file", &T::sheet_file, kText), required("sheet_name", &T::sheet_name, kText),
                         required("size_x_nm", &T::size_x_nm, kInt), required("size_y_nm", &T::size_y_nm, kInt),
                         required("uuid", &T::uuid, kText));
}();

// The 23 record types in try order.
inline constexpr auto kRecordUnion = plot::kind_first_union(
    "SchematicPlotRecord", kSchematicRecordKinds,
    std::make_tuple(kSheetHeader, common_table<K::Wire>(), common_table<K::Bus>(), common_table<K::BusEntry>(),
                    kJunction, common_table<K::NoConnect>(), text_key_table<K::Label>(),
                    shaped_label_table<K::GlobalLabel>(), shaped_label_table<K::HierarchicalLabel>(), kNetclassFlag,
                    text_key_table<K::Text>(), text_key_table<K::TextBox>(), common_table<K::GraphicPolyline>(),
                    common_table<K::GraphicArc>(), common_table<K::GraphicCircle>(),
                    common_table<K::GraphicRectangle>(), common_table<K::GraphicBezier>(), kRuleArea, kImage, kTable,
                    kSymbolInstance, kSymbolOverplot, kSheet));
// Variants with the same alternatives in another order are different types, so this also pins the
// tuple's order: exchanging the wire and bus tables would stop the build here. read_record_as
// relies on it, because it uses one index for both the reader and the alternative.
static_assert(std::is_same_v<decltype(kRecordUnion)::value_type, SchematicPlotRecord>);

// Record type I's reader alone (the per-type read). Called through a
// table only and never inlined, so that it is built with type I's step.
template <std::size_t I>
[[gnu::noinline]] json::Read<SchematicPlotRecord> read_record_as(json::Value v) {
  auto r = json::read_buffered_plain(kRecordUnion.reader<I>(), v);
  if (!r) return std::unexpected(std::move(r.error()));
  return SchematicPlotRecord(std::in_place_index<I>, std::move(*r));
}

// Type I's union step for arrays and the objects the one walk leaves and
// its reader alone, instantiated (`EXTERN` empty) or declared instantiated
// in the other file (`EXTERN` extern): the first ten types are built in
// schematic_plot_document.cpp, the others in schematic_plot_records.cpp.
#define SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, I)                                    \
  SARVEL_KIND_FIRST_STEP(EXTERN, ::sarvel::schematic_plot_detail::kRecordUnion, I) \
  EXTERN template ::sarvel::json::Read<::sarvel::SchematicPlotRecord>              \
      sarvel::schematic_plot_detail::read_record_as<I>(::sarvel::json::Value);
// Covers the sheet header (0) to the netclass flag (9). Each index belongs in exactly one of the
// two lists: a file that declares a step extern relies on the other file to instantiate it, and
// the link fails if neither does. Expand the lists at global scope, as the plain reads do before
// opening their namespace, since an explicit instantiation must stand in a namespace that encloses
// its template.
#define SARVEL_SCHEMATIC_RECORD_STEPS_FIRST(EXTERN) \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 0)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 1)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 2)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 3)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 4)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 5)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 6)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 7)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 8)           \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 9)
// Covers Text (10) to Sheet (22), thirteen types. Called with an empty argument it leaves a plain
// explicit instantiation, which emits the code; called with extern it only declares it.
#define SARVEL_SCHEMATIC_RECORD_STEPS_LAST(EXTERN) \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 10)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 11)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 12)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 13)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 14)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 15)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 16)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 17)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 18)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 19)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 20)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 21)         \
  SARVEL_SCHEMATIC_RECORD_STEP(EXTERN, 22)
// Indexes 0 to 22 make 23 types. A 24th stops the build here as a reminder to add index 23 to one
// list and raise this number. Only the total is compared, so the lists themselves must be kept
// free of gaps and repeats by hand.
static_assert(decltype(kRecordUnion)::kVariants == 23, "the two step lists name every type's step");

}  // namespace sarvel::schematic_plot_detail
