// Schematic plot documents: the canvas, the four shape and format enums,
// the title block, the 23 record types with their union, the document and
// its reader. The reader checks shape and value types only; the schematic
// contract judges the values.
//
// Record types that share a key set share one template and one table: the
// nine types of the five common keys, the three of `text`, the two shaped
// labels. Texts are views into the parsed document value, which must
// outlive the typed document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "contracts/contract_error.h"
#include "contracts/json/enums.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/boxed.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/schematic_operations.h"
#include "contracts/svg_error.h"

namespace sarvel {

// ---- enums ----

enum class SchematicLabelShape : std::uint8_t {
  Input, Output, Bidirectional, TriState, Passive, Dot, Round, Diamond, Rectangle
};
enum class SchematicImageFormat : std::uint8_t { Png, Jpeg, Bmp };
enum class SchematicRuleAreaShape : std::uint8_t { Polyline, Rectangle, Arc, Circle, Bezier };
enum class SchematicNetclassFlagShape : std::uint8_t { Round, Dot, Diamond, Rectangle };

}  // namespace sarvel

namespace sarvel::json {
template <>
struct EnumWords<SchematicLabelShape> {
  static constexpr std::array<std::string_view, 9> words = {
      "input", "output", "bidirectional", "tri_state", "passive", "dot", "round", "diamond", "rectangle"};
};
template <>
struct EnumWords<SchematicImageFormat> {
  static constexpr std::array<std::string_view, 3> words = {"png", "jpeg", "bmp"};
};
template <>
struct EnumWords<SchematicRuleAreaShape> {
  static constexpr std::array<std::string_view, 5> words = {"polyline", "rectangle", "arc", "circle", "bezier"};
};
template <>
struct EnumWords<SchematicNetclassFlagShape> {
  static constexpr std::array<std::string_view, 4> words = {"round", "dot", "diamond", "rectangle"};
};
}  // namespace sarvel::json

namespace sarvel {

// ---- canvas and title block ----

struct SchematicPlotCanvas {
  std::int64_t height_nm = 0;
  std::int64_t width_nm = 0;
  bool operator==(const SchematicPlotCanvas&) const = default;
};

struct SchematicPlotTitleBlock {
  json::MemberTextMap comments;  // in document order; sorted() gives the key order
  std::string_view company;
  std::string_view date;
  std::string_view rev;
  std::string_view title;
  bool operator==(const SchematicPlotTitleBlock&) const = default;
};

// ---- records ----

// The record types in the order the union tries them.
enum class SchematicRecordKind : std::uint8_t {
  SheetHeader, Wire, Bus, BusEntry, Junction, NoConnect, Label, GlobalLabel, HierarchicalLabel, NetclassFlag,
  Text, TextBox, GraphicPolyline, GraphicArc, GraphicCircle, GraphicRectangle, GraphicBezier, RuleArea, Image,
  Table, SymbolInstance, SymbolOverplot, Sheet
};
inline constexpr std::size_t kSchematicRecordTypes = 23;
// The kind literal of each record type, by SchematicRecordKind.
inline constexpr std::array<std::string_view, kSchematicRecordTypes> kSchematicRecordKinds = {
    "sheet_header", "wire", "bus", "bus_entry", "junction", "no_connect", "label", "global_label",
    "hierarchical_label", "netclass_flag", "text", "text_box", "graphic_polyline", "graphic_arc",
    "graphic_circle", "graphic_rectangle", "graphic_bezier", "rule_area", "image", "table", "symbol_instance",
    "symbol_overplot", "sheet"};
// The kind of record type K, as a record's `kind` holds it.
template <SchematicRecordKind K>
inline constexpr auto kSchematicRecordKindText =
    plot::FixedText<kSchematicRecordKinds[static_cast<std::size_t>(K)].size() + 1>(
        kSchematicRecordKinds[static_cast<std::size_t>(K)]);
template <SchematicRecordKind K>
using SchematicRecordKindText = plot::KindText<kSchematicRecordKindText<K>>;

// The five common keys alone.
template <SchematicRecordKind K>
struct SchematicCommonRecord {
  SchematicRecordKindText<K> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  std::string_view uuid;
  bool operator==(const SchematicCommonRecord&) const = default;
};
using SchematicWirePlotRecord = SchematicCommonRecord<SchematicRecordKind::Wire>;
using SchematicBusPlotRecord = SchematicCommonRecord<SchematicRecordKind::Bus>;
using SchematicBusEntryPlotRecord = SchematicCommonRecord<SchematicRecordKind::BusEntry>;
using SchematicNoConnectPlotRecord = SchematicCommonRecord<SchematicRecordKind::NoConnect>;
using SchematicGraphicPolylinePlotRecord = SchematicCommonRecord<SchematicRecordKind::GraphicPolyline>;
using SchematicGraphicArcPlotRecord = SchematicCommonRecord<SchematicRecordKind::GraphicArc>;
using SchematicGraphicCirclePlotRecord = SchematicCommonRecord<SchematicRecordKind::GraphicCircle>;
using SchematicGraphicRectanglePlotRecord = SchematicCommonRecord<SchematicRecordKind::GraphicRectangle>;
using SchematicGraphicBezierPlotRecord = SchematicCommonRecord<SchematicRecordKind::GraphicBezier>;

// The common keys and `text`.
template <SchematicRecordKind K>
struct SchematicTextKeyRecord {
  SchematicRecordKindText<K> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  std::string_view text;
  std::string_view uuid;
  bool operator==(const SchematicTextKeyRecord&) const = default;
};
using SchematicLabelPlotRecord = SchematicTextKeyRecord<SchematicRecordKind::Label>;
using SchematicTextPlotRecord = SchematicTextKeyRecord<SchematicRecordKind::Text>;
using SchematicTextBoxPlotRecord = SchematicTextKeyRecord<SchematicRecordKind::TextBox>;

// The common keys, `shape` and `text`.
template <SchematicRecordKind K>
struct SchematicShapedLabelRecord {
  SchematicRecordKindText<K> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  SchematicLabelShape shape{};
  std::string_view text;
  std::string_view uuid;
  bool operator==(const SchematicShapedLabelRecord&) const = default;
};
using SchematicGlobalLabelPlotRecord = SchematicShapedLabelRecord<SchematicRecordKind::GlobalLabel>;
using SchematicHierarchicalLabelPlotRecord = SchematicShapedLabelRecord<SchematicRecordKind::HierarchicalLabel>;

struct SchematicJunctionPlotRecord {
  plot::OptionalText color;  // absent and null alike: no authored colour
  SchematicRecordKindText<SchematicRecordKind::Junction> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  std::string_view uuid;
  bool operator==(const SchematicJunctionPlotRecord&) const = default;
};

struct SchematicSheetHeaderPlotRecord {
  std::string_view generator;
  std::string_view generator_version;
  SchematicRecordKindText<SchematicRecordKind::SheetHeader> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  plot::CompactOptional<double> paper_height_mm;  // the key is required; null reads as none
  bool paper_portrait = false;
  std::string_view paper_size;
  plot::CompactOptional<double> paper_width_mm;  // the key is required; null reads as none
  std::int64_t sheet_height_nm = 0;
  std::int64_t sheet_width_nm = 0;
  plot::Boxed<SchematicPlotTitleBlock> title_block;  // may be absent; null is refused
  std::string_view uuid;
  std::int64_t version = 0;
  bool operator==(const SchematicSheetHeaderPlotRecord&) const = default;
};

struct SchematicNetclassFlagPlotRecord {
  std::int64_t at_x_nm = 0;
  std::int64_t at_y_nm = 0;
  SchematicRecordKindText<SchematicRecordKind::NetclassFlag> kind;
  std::int64_t length_nm = 0;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  SchematicNetclassFlagShape shape{};
  std::string_view uuid;
  bool operator==(const SchematicNetclassFlagPlotRecord&) const = default;
};

struct SchematicRuleAreaPlotRecord {
  bool dnp = false;
  bool exclude_from_sim = false;
  bool in_bom = false;
  SchematicRecordKindText<SchematicRecordKind::RuleArea> kind;
  bool locked = false;
  std::string_view object_id;
  bool on_board = false;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  SchematicRuleAreaShape shape{};
  std::string_view uuid;
  bool operator==(const SchematicRuleAreaPlotRecord&) const = default;
};

struct SchematicImagePlotRecord {
  std::int64_t height_nm = 0;
  SchematicImageFormat image_format{};
  SchematicRecordKindText<SchematicRecordKind::Image> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  double scale = 0;
  std::string_view uuid;
  std::int64_t width_nm = 0;
  bool operator==(const SchematicImagePlotRecord&) const = default;
};

struct SchematicTablePlotRecord {
  std::uint32_t cell_count = 0;
  SchematicRecordKindText<SchematicRecordKind::Table> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::PlotterOperationList operations;
  std::string_view uuid;
  bool operator==(const SchematicTablePlotRecord&) const = default;
};

struct SchematicSymbolInstancePlotRecord {
  double at_angle_deg = 0;
  std::int64_t at_x_nm = 0;
  std::int64_t at_y_nm = 0;
  std::uint32_t convert = 0;
  bool dnp = false;
  bool exclude_from_sim = false;
  bool in_bom = false;
  bool in_pos_files = false;
  SchematicRecordKindText<SchematicRecordKind::SymbolInstance> kind;
  std::string_view lib_id;
  std::string_view lib_name;
  plot::OptionalText mirror;  // the key is required; null reads as none
  std::string_view object_id;
  bool on_board = false;
  std::uint32_t operation_count = 0;
  plot::SchematicSymbolOperationList operations;
  std::string_view reference;
  std::uint32_t unit = 0;
  std::string_view uuid;
  bool operator==(const SchematicSymbolInstancePlotRecord&) const = default;
};

struct SchematicSymbolOverplotPlotRecord {
  SchematicRecordKindText<SchematicRecordKind::SymbolOverplot> kind;
  std::string_view lib_id;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::SchematicSymbolOperationList operations;
  std::string_view source_symbol_uuid;
  std::string_view uuid;
  bool operator==(const SchematicSymbolOverplotPlotRecord&) const = default;
};

struct SchematicSheetPlotRecord {
  std::int64_t at_x_nm = 0;
  std::int64_t at_y_nm = 0;
  bool dnp = false;
  SchematicRecordKindText<SchematicRecordKind::Sheet> kind;
  std::string_view object_id;
  std::uint32_t operation_count = 0;
  plot::SchematicSheetOperationList operations;
  std::string_view sheet_file;
  std::string_view sheet_name;
  std::int64_t size_x_nm = 0;
  std::int64_t size_y_nm = 0;
  std::string_view uuid;
  bool operator==(const SchematicSheetPlotRecord&) const = default;
};

// One element of `records`; the alternatives stand in SchematicRecordKind
// order, which is the order the union tries them.
using SchematicPlotRecord =
    std::variant<SchematicSheetHeaderPlotRecord, SchematicWirePlotRecord, SchematicBusPlotRecord,
                 SchematicBusEntryPlotRecord, SchematicJunctionPlotRecord, SchematicNoConnectPlotRecord,
                 SchematicLabelPlotRecord, SchematicGlobalLabelPlotRecord, SchematicHierarchicalLabelPlotRecord,
                 SchematicNetclassFlagPlotRecord, SchematicTextPlotRecord, SchematicTextBoxPlotRecord,
                 SchematicGraphicPolylinePlotRecord, SchematicGraphicArcPlotRecord, SchematicGraphicCirclePlotRecord,
                 SchematicGraphicRectanglePlotRecord, SchematicGraphicBezierPlotRecord, SchematicRuleAreaPlotRecord,
                 SchematicImagePlotRecord, SchematicTablePlotRecord, SchematicSymbolInstancePlotRecord,
                 SchematicSymbolOverplotPlotRecord, SchematicSheetPlotRecord>;
static_assert(std::variant_size_v<SchematicPlotRecord> == kSchematicRecordTypes);

inline SchematicRecordKind schematic_record_kind(const SchematicPlotRecord& r) {
  return static_cast<SchematicRecordKind>(r.index());
}

// What an image header gives: pixel size and optional resolutions in dots
// per inch (0 stands for none).
struct SchematicImageHeader {
  SchematicImageFormat format{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t dpi_x = 0;
  std::uint32_t dpi_y = 0;
  bool operator==(const SchematicImageHeader&) const = default;
};

// The image headers read from one document, by the data they were read
// from. A request validates its document more than once and the renderer
// may need the sizes again; the image data (up to hundreds of megabytes of
// base64) is decoded only the first time. Keyed by where the data lies, so
// a record changed in between is read afresh.
class SchematicImageHeaderMemo {
 public:
  // The header kept for `data` (itself none for data that failed), or
  // nullptr when `data` was not read yet.
  const std::optional<SchematicImageHeader>* find(std::string_view data) const {
    auto it = entries_.find(data.data());
    return it != entries_.end() && it->second.size == data.size() ? &it->second.header : nullptr;
  }
  void keep(std::string_view data, std::optional<SchematicImageHeader> header) {
    entries_.insert_or_assign(data.data(), Entry{data.size(), header});
  }

 private:
  struct Entry {
    std::size_t size = 0;
    std::optional<SchematicImageHeader> header;
  };
  // Keyed by address, which no input picks: data in one bucket lie a
  // multiple of the bucket count apart, so n of them take n * n bytes.
  std::unordered_map<const char*, Entry> entries_;
};

struct SchematicPlotDocumentA0 {
  SchematicPlotCanvas canvas;
  json::PlotterCoordinateSpace coordinate_space;
  std::string_view document_id;
  std::vector<SchematicPlotRecord> records;
  std::string_view schema;
  std::string_view source_kind;
  std::optional<std::string_view> source_path;
  std::uint32_t total_operations = 0;
  // Not part of the document, and mutable so that the checks of a const
  // document can fill it: the header (or the failure) decoded from each
  // image's data, kept by the first contract run for the later ones.
  // Nothing observable depends on it: an entry is keyed by where its data
  // lies and how long it is, the parsed request text it lies in does not
  // change while the document lives, and so every entry is what decoding
  // afresh would give; only the time differs.
  mutable SchematicImageHeaderMemo image_headers;
};

// ---- readers ----

// The canvas, read straight from the document's value.
json::Read<SchematicPlotCanvas> read_schematic_plot_canvas(json::Value v);
// The enums and the title block, from a buffered element.
json::Read<SchematicLabelShape> read_schematic_label_shape(json::Value v);
json::Read<SchematicImageFormat> read_schematic_image_format(json::Value v);
json::Read<SchematicRuleAreaShape> read_schematic_rule_area_shape(json::Value v);
json::Read<SchematicNetclassFlagShape> read_schematic_netclass_flag_shape(json::Value v);
json::Read<SchematicPlotTitleBlock> read_schematic_title_block(json::Value v);
// The array-form step of the sheet header at its title block: nothing when
// no element is left, else the title block or its failure.
json::Read<std::optional<SchematicPlotTitleBlock>> next_schematic_title_block_element(json::ElementCursor& cursor);

// One element of `records`: the buffering failure of a wide integer
// anywhere in it, unchanged, or "data did not match any variant of untagged
// enum SchematicPlotRecord". Read kind first, each element once.
json::Read<SchematicPlotRecord> read_schematic_plot_record(json::Value element);
// The same by trying the 23 types in order; for tests.
json::Read<SchematicPlotRecord> read_schematic_plot_record_in_order(json::Value element);
// One record type alone, by its kind (a buffered element).
json::Read<SchematicPlotRecord> read_schematic_record_as(SchematicRecordKind kind, json::Value element);
// The keys of a record type in declaration order (the order of its array
// form).
std::span<const std::string_view> schematic_record_keys(SchematicRecordKind kind);
// The records array.
json::Read<std::vector<SchematicPlotRecord>> read_schematic_plot_records(json::Value v);

// The reader with its bare failure message.
json::Read<SchematicPlotDocumentA0> read_schematic_plot_document(json::Value value);
// Contract form: any failure is invalid_document at "$.document.value".
std::expected<SchematicPlotDocumentA0, ContractError> read_schematic_plot_document_for_contract(json::Value value);
// Render form: InvalidDocument "invalid schematic plot document: " + the bare message.
std::expected<SchematicPlotDocumentA0, SvgError> read_schematic_plot_document_for_render(json::Value value);

// ---- identifiers: key sets and variant sets ----
// A key's (or name's) position in its table, or the unknown-key (unknown
// variant) failure listing the table.

json::Read<std::size_t> match_schematic_record_field(std::string_view key);
json::Read<std::size_t> match_schematic_shaped_label_field(std::string_view key);
json::Read<std::size_t> match_schematic_text_field(std::string_view key);
json::Read<std::size_t> match_schematic_junction_field(std::string_view key);
json::Read<std::size_t> match_schematic_table_field(std::string_view key);
json::Read<std::size_t> match_schematic_image_field(std::string_view key);
json::Read<std::size_t> match_schematic_netclass_flag_field(std::string_view key);
json::Read<std::size_t> match_schematic_rule_area_field(std::string_view key);
json::Read<std::size_t> match_schematic_sheet_header_field(std::string_view key);
json::Read<std::size_t> match_schematic_title_block_field(std::string_view key);
json::Read<std::size_t> match_schematic_sheet_field(std::string_view key);
json::Read<std::size_t> match_schematic_symbol_instance_field(std::string_view key);
json::Read<std::size_t> match_schematic_symbol_overplot_field(std::string_view key);
using plot::match_schematic_start_block_field;
inline json::Read<std::size_t> match_schematic_image_format_name(std::string_view n) {
  return json::match_enum_word(n, json::EnumWords<SchematicImageFormat>::words);
}
inline json::Read<std::size_t> match_schematic_label_shape_name(std::string_view n) {
  return json::match_enum_word(n, json::EnumWords<SchematicLabelShape>::words);
}
inline json::Read<std::size_t> match_schematic_netclass_flag_shape_name(std::string_view n) {
  return json::match_enum_word(n, json::EnumWords<SchematicNetclassFlagShape>::words);
}
inline json::Read<std::size_t> match_schematic_rule_area_shape_name(std::string_view n) {
  return json::match_enum_word(n, json::EnumWords<SchematicRuleAreaShape>::words);
}

}  // namespace sarvel
