// Board plot documents: the root, its ten record types and their union,
// read from the document's JSON value. The readers check shape and value
// types only; relations between values belong to the board contract.
//
// The record union is untagged and `kind` is free text in nine of its ten
// types, so a record's type follows from its shape: the key set of an
// object, the length of an array. Only the types that shape allows are
// tried, in the union's order, which accepts, refuses and chooses as trying
// all ten in order does (read_board_plot_record_in_order, kept for tests).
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
#include "contracts/json/enums.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/board_footprint_operation.h"
#include "contracts/plot/element_count.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/short_text_list.h"
#include "contracts/svg_error.h"

namespace sarvel {

enum class BoardGraphicKind : std::uint8_t { GrLine, GrArc, GrCircle, GrRect, GrPoly, GrCurve };
enum class ViaType : std::uint8_t { Through, Blind, Buried, Micro };
enum class DimensionType : std::uint8_t { Aligned, Orthogonal, Radial, Leader, Center };
using json::BoardStringBool;  // the texts "true" and "false", never JSON booleans

}  // namespace sarvel

namespace sarvel::json {
template <>
struct EnumWords<BoardGraphicKind> {
  static constexpr std::array<std::string_view, 6> words = {"gr_line", "gr_arc",  "gr_circle",
                                                            "gr_rect", "gr_poly", "gr_curve"};
};
template <>
struct EnumWords<ViaType> {
  static constexpr std::array<std::string_view, 4> words = {"through", "blind", "buried", "micro"};
};
template <>
struct EnumWords<DimensionType> {
  static constexpr std::array<std::string_view, 5> words = {"aligned", "orthogonal", "radial", "leader", "center"};
};
}  // namespace sarvel::json

namespace sarvel {

using BoardTextList = plot::ShortTextList;

// The members every board record has beside its kind.
template <class Operations>
struct BoardRecordBody {
  Operations operations;
  std::string_view object_id;
  std::string_view uuid;
  std::uint32_t operation_count = 0;  // as declared; not compared with the list
  bool operator==(const BoardRecordBody&) const = default;
};
using BoardPlotterRecordBody = BoardRecordBody<plot::PlotterOperationList>;

// The net keys of tracks, vias and zone fills; each may be left out.
struct BoardNetKeys {
  plot::ElementCount net_classes;  // absent: empty; checked as texts, nothing reads their values
  plot::OptionalText net_class;
  plot::OptionalText net_name;
  plot::OptionalInteger net_id;
  bool operator==(const BoardNetKeys&) const = default;
};

struct BoardGraphicPlotRecord : BoardPlotterRecordBody {
  BoardGraphicKind kind{};
  plot::OptionalText layer;  // required, and null means no layer
  bool operator==(const BoardGraphicPlotRecord&) const = default;
};

struct TrackSegmentPlotRecord : BoardPlotterRecordBody, BoardNetKeys {
  std::string_view kind;
  std::string_view layer;
  bool locked = false;
  bool operator==(const TrackSegmentPlotRecord&) const = default;
};

struct TrackArcPlotRecord : BoardPlotterRecordBody, BoardNetKeys {
  std::string_view kind;
  std::string_view layer;
  bool operator==(const TrackArcPlotRecord&) const = default;
};

// The net keys come first so that the one-byte members fill the end of the
// body's last word.
struct ViaPlotRecord : BoardNetKeys, BoardPlotterRecordBody {
  plot::CompactOptional<BoardStringBool> ipc4761_capping;
  plot::CompactOptional<BoardStringBool> ipc4761_covering_back;
  plot::CompactOptional<BoardStringBool> ipc4761_covering_front;
  plot::CompactOptional<BoardStringBool> ipc4761_filling;
  plot::CompactOptional<BoardStringBool> ipc4761_plugging_back;
  plot::CompactOptional<BoardStringBool> ipc4761_plugging_front;
  plot::CompactOptional<BoardStringBool> ipc4761_tenting_back;
  plot::CompactOptional<BoardStringBool> ipc4761_tenting_front;
  ViaType via_type{};
  BoardTextList layers;
  std::string_view hole_kind;
  std::string_view hole_plating;
  std::string_view hole_render;
  plot::OptionalText ipc4761_metadata;
  std::string_view kind;
  double drill = 0;
  double size = 0;
  bool operator==(const ViaPlotRecord&) const = default;
};

struct TablePlotRecord : BoardPlotterRecordBody {
  std::uint32_t cell_count = 0;
  std::string_view kind;
  BoardTextList layers;
  bool operator==(const TablePlotRecord&) const = default;
};

struct DimensionPlotRecord : BoardPlotterRecordBody {
  DimensionType dimension_type{};
  std::string_view kind;
  BoardTextList layers;
  plot::OptionalText text;
  bool operator==(const DimensionPlotRecord&) const = default;
};

struct ZoneFillPlotRecord : BoardPlotterRecordBody, BoardNetKeys {
  std::vector<bool> fill_island;  // one per ring as the producer writes it; not checked here
  BoardTextList fill_layers;
  std::string_view kind;
  BoardTextList layers;
  bool operator==(const ZoneFillPlotRecord&) const = default;
};

// Board text and text box: one table but for key 0.
struct BoardTextBody : BoardPlotterRecordBody {
  std::string_view kind;
  std::string_view layer;
  std::string_view text;
  bool operator==(const BoardTextBody&) const = default;
};
struct BoardTextPlotRecord : BoardTextBody {
  bool hide = false;
  bool operator==(const BoardTextPlotRecord&) const = default;
};
struct BoardTextBoxPlotRecord : BoardTextBody {
  bool border = false;
  bool operator==(const BoardTextBoxPlotRecord&) const = default;
};

// A footprint embedded in the board, with its own operations.
struct BoardFootprintPlotRecord : BoardRecordBody<plot::BoardFootprintOperationList> {
  plot::ElementCount attr;  // checked as texts; nothing reads their values
  std::string_view descr;
  std::string_view kind;
  std::string_view layer;
  std::string_view library_link;
  bool locked = false;
  plot::BoardFootprintPlacement placement;
  std::string_view reference;
  std::string_view tags;
  std::string_view value;
  bool operator==(const BoardFootprintPlotRecord&) const = default;
};

// The alternatives in try order.
using BoardPlotRecord =
    std::variant<BoardGraphicPlotRecord, TrackSegmentPlotRecord, TrackArcPlotRecord, ViaPlotRecord, TablePlotRecord,
                 DimensionPlotRecord, ZoneFillPlotRecord, BoardTextPlotRecord, BoardTextBoxPlotRecord,
                 BoardFootprintPlotRecord>;
inline constexpr std::size_t kBoardPlotRecordTypes = std::variant_size_v<BoardPlotRecord>;

struct BoardPlotDocumentA0 {
  json::PlotterCoordinateSpace coordinate_space;
  std::string_view document_id;
  std::string_view generator;
  std::string_view generator_version;
  std::string_view paper;
  std::vector<BoardPlotRecord> records;
  std::string_view schema;
  std::string_view source_kind;
  std::optional<std::string_view> source_path;
  double thickness_mm = 0;  // any number; beyond the float range it is infinite
  std::uint32_t total_operations = 0;
  std::int64_t version = 0;
  bool operator==(const BoardPlotDocumentA0&) const = default;
};

// One element of `records` (a buffered element): the buffering failure, or
// "data did not match any variant of untagged enum BoardPlotRecord".
json::Read<BoardPlotRecord> read_board_plot_record(json::Value element);
// The same by trying the ten types in order.
json::Read<BoardPlotRecord> read_board_plot_record_in_order(json::Value element);
// The `records` value of a document; "a sequence".
json::Read<std::vector<BoardPlotRecord>> read_board_plot_record_list(json::Value records);

// The document, in its object or its array form, from the parsed value.
json::Read<BoardPlotDocumentA0> read_board_plot_document(json::Value value);
// The two failure forms: the one contract error, or "invalid board plot
// document: " and the reader's message.
std::expected<BoardPlotDocumentA0, ContractError> read_board_plot_document_for_contract(json::Value value);
std::expected<BoardPlotDocumentA0, SvgError> read_board_plot_document_for_render(json::Value value);

// The record readers by their names; each takes a buffered element.
json::Read<BoardGraphicPlotRecord> read_board_graphic_plot_record(json::Value v);
json::Read<TrackSegmentPlotRecord> read_track_segment_plot_record(json::Value v);
json::Read<TrackArcPlotRecord> read_track_arc_plot_record(json::Value v);
json::Read<ViaPlotRecord> read_via_plot_record(json::Value v);
json::Read<TablePlotRecord> read_table_plot_record(json::Value v);
json::Read<DimensionPlotRecord> read_dimension_plot_record(json::Value v);
json::Read<ZoneFillPlotRecord> read_zone_fill_plot_record(json::Value v);
json::Read<BoardTextPlotRecord> read_board_text_plot_record(json::Value v);
json::Read<BoardTextBoxPlotRecord> read_board_text_box_plot_record(json::Value v);
json::Read<BoardFootprintPlotRecord> read_board_footprint_plot_record(json::Value v);

// The key matchers.
json::Read<std::size_t> match_board_graphic_plot_record_field(std::string_view key);
json::Read<std::size_t> match_track_segment_plot_record_field(std::string_view key);
json::Read<std::size_t> match_track_arc_plot_record_field(std::string_view key);
json::Read<std::size_t> match_via_plot_record_field(std::string_view key);
json::Read<std::size_t> match_table_plot_record_field(std::string_view key);
json::Read<std::size_t> match_dimension_plot_record_field(std::string_view key);
json::Read<std::size_t> match_zone_fill_plot_record_field(std::string_view key);
json::Read<std::size_t> match_board_text_plot_record_field(std::string_view key);
json::Read<std::size_t> match_board_text_box_plot_record_field(std::string_view key);
json::Read<std::size_t> match_board_footprint_plot_record_field(std::string_view key);
json::Read<std::size_t> match_board_plot_document_field(std::string_view key);

// The four word sets.
json::Read<BoardGraphicKind> read_board_graphic_kind(json::Value v);
json::Read<ViaType> read_via_type(json::Value v);
json::Read<DimensionType> read_dimension_type(json::Value v);
json::Read<BoardStringBool> read_board_string_bool(json::Value v);
inline json::Read<BoardGraphicKind> match_board_graphic_kind_name(std::string_view n) {
  return json::match_enum_name<BoardGraphicKind>(n);
}
inline json::Read<ViaType> match_via_type_name(std::string_view n) { return json::match_enum_name<ViaType>(n); }
inline json::Read<DimensionType> match_dimension_type_name(std::string_view n) {
  return json::match_enum_name<DimensionType>(n);
}

}  // namespace sarvel
