// The tables of the footprint operations of a board document: the
// thirteen board-family tables with the footprint identity merged in, the
// pad block's start and end, and the union read kind first over them.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "contracts/json/merged_record.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot/board_footprint_attr_records.h"
#include "contracts/plot/board_footprint_operation.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/operation_records.h"
#include "contracts/plot/text_operation_records.h"
#include "contracts/plot_documents/plot_block_records.h"

namespace sarvel::plot {

// Builds the compile-time key tables that turn JSON elements into footprint operations. Thirteen
// tables join a base operation's fields with the identity fields listed here, while the pad
// block's start and end have tables of their own. The circle's table is wrapped in a reader that
// fills in one member after the read. All fifteen readers then go into one union, whose order
// gives each type its index; the single-type reads and the step macros rely on that index. The key
// matchers at the end ask the tables directly and bypass the union.
inline constexpr auto board_footprint_identity_fields = json::field_list(
    json::optional("data_ref", &BoardFootprintIdentity::data_ref, json::board_footprint_data_ref_reader),
    json::optional("data_uuid", &BoardFootprintIdentity::data_uuid, json::text_view_reader),
    json::optional("extra_attrs", &BoardFootprintIdentity::extra_attrs, board_footprint_child_attrs_record),
    json::optional("label", &BoardFootprintIdentity::label, json::text_view_reader),
    json::optional("object_id", &BoardFootprintIdentity::object_id, json::text_view_reader));

namespace detail {

// The base table's fields with the identity fields, as fields of D.
template <class D, const auto& BaseRecord>
inline constexpr auto footprint_child_fields =
    json::concat(json::fields_of<D>(BaseRecord.fields()), json::fields_of<D>(board_footprint_identity_fields));

// BaseRecord is a reference template parameter, so its argument must be an object with static
// storage duration, such as the namespace-scope base tables; a local table would not compile. D
// has to derive from both the base operation and BoardFootprintIdentity, because fields of both
// are re-expressed as fields of D.
template <class D, const auto& BaseRecord>
constexpr auto footprint_child_record(std::string_view type_name) {
  // Concatenation puts the identity fields after the base fields, whatever their keys, so the
  // joined list goes through sorted_record and not through the plain record used for the start
  // block.
  return json::sorted_record<D, footprint_child_fields<D, BaseRecord>>(type_name);
}

}  // namespace detail

// ---- the thirteen merged tables, from the board family's base tables ----

inline constexpr auto board_footprint_thick_segment_record =
    detail::footprint_child_record<BoardFootprintThickSegmentOperation, thick_segment_record<PlotterFamily::Board>>(
        "BoardFootprintThickSegmentOperation");
inline constexpr auto board_footprint_arc_three_point_record =
    detail::footprint_child_record<BoardFootprintArcThreePointOperation, arc_three_point_record>(
        "BoardFootprintArcThreePointOperation");
// Named a table and not a record because the union must not use it directly: it leaves an absent
// `layers` as none. BoardFootprintCircleReader wraps it.
inline constexpr auto board_footprint_circle_table =
    detail::footprint_child_record<BoardFootprintCircleOperation, circle_record>("BoardFootprintCircleOperation");
inline constexpr auto board_footprint_rect_record =
    detail::footprint_child_record<BoardFootprintRectOperation, rect_record>("BoardFootprintRectOperation");
inline constexpr auto board_footprint_plot_poly_record =
    detail::footprint_child_record<BoardFootprintPlotPolyOperation, plot_poly_record>(
        "BoardFootprintPlotPolyOperation");
inline constexpr auto board_footprint_bezier_curve_record =
    detail::footprint_child_record<BoardFootprintBezierCurveOperation, bezier_curve_record>(
        "BoardFootprintBezierCurveOperation");
// Like the thick segment, text has a base table that is a template over the plotter family, so the
// Board one is named here. The other eleven base tables take no family.
inline constexpr auto board_footprint_text_record =
    detail::footprint_child_record<BoardFootprintTextOperation, text_operation_record<PlotterFamily::Board>>(
        "BoardFootprintTextOperation");
inline constexpr auto board_footprint_flash_pad_circle_record =
    detail::footprint_child_record<BoardFootprintFlashPadCircleOperation, flash_pad_circle_record>(
        "BoardFootprintFlashPadCircleOperation");
inline constexpr auto board_footprint_flash_pad_oval_record =
    detail::footprint_child_record<BoardFootprintFlashPadOvalOperation, flash_pad_oval_record>(
        "BoardFootprintFlashPadOvalOperation");
inline constexpr auto board_footprint_flash_pad_rect_record =
    detail::footprint_child_record<BoardFootprintFlashPadRectOperation, flash_pad_rect_record>(
        "BoardFootprintFlashPadRectOperation");
inline constexpr auto board_footprint_flash_pad_round_rect_record =
    detail::footprint_child_record<BoardFootprintFlashPadRoundRectOperation, flash_pad_round_rect_record>(
        "BoardFootprintFlashPadRoundRectOperation");
inline constexpr auto board_footprint_flash_pad_custom_record =
    detail::footprint_child_record<BoardFootprintFlashPadCustomOperation, flash_pad_custom_record>(
        "BoardFootprintFlashPadCustomOperation");
inline constexpr auto board_footprint_flash_pad_trapez_record =
    detail::footprint_child_record<BoardFootprintFlashPadTrapezOperation, flash_pad_trapez_record>(
        "BoardFootprintFlashPadTrapezOperation");

// The footprint circle: its table, with an absent `layers` read as the
// empty list (the board circle outside footprints leaves it none).
struct BoardFootprintCircleReader {
  using value_type = BoardFootprintCircleOperation;
  // The key count, name and keys are forwarded unchanged, so the union sees the circle as it sees
  // a plain record. The fill-in below changes a value and adds no key.
  static constexpr std::size_t kKeyCount = decltype(board_footprint_circle_table)::kKeyCount;
  constexpr std::string_view name() const { return board_footprint_circle_table.name(); }
  constexpr std::span<const std::string_view> keys() const { return board_footprint_circle_table.keys(); }
  Read<void> read_into(value_type& out, json::Value v, json::Origin origin) const {
    auto r = board_footprint_circle_table.read_into(out, v, origin);
    // Runs only after a successful read, and only when `layers` is none, so a list that was read
    // is kept. Afterwards `layers` can be dereferenced, and a circle without the key equals one
    // with `[]` if their other members match.
    if (r && !out.layers) out.layers.emplace();
    return r;
  }
  // Has to repeat the fill-in of read_into. Otherwise the same circle would come out with or
  // without a list depending on which entry point read it.
  Read<void> read_into_plain(value_type& out, json::Value v, json::Origin origin) const {
    auto r = board_footprint_circle_table.read_into_plain(out, v, origin);
    if (r && !out.layers) out.layers.emplace();
    return r;
  }
  Read<value_type> read(json::Value v, json::Origin origin) const {
    value_type out{};
    // On failure the partly filled `out` is dropped and only the error is handed on.
    if (auto r = read_into(out, v, origin); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
};
inline constexpr BoardFootprintCircleReader board_footprint_circle_record{};

// The lambda is called on the spot, which keeps the short names T and required out of the
// namespace while the table remains a constant.
inline constexpr auto board_footprint_start_block_record = [] {
  using T = BoardFootprintStartBlockOperation;
  using json::required;
  // Seven of the eight keys are required, so a start block without, say, `label` fails, whereas
  // one without `layers` reads with an empty list. The fields are written in alphabetical key
  // order by hand; a new key belongs in its sorted place.
  return json::record<T>(
      "BoardFootprintStartBlockOperation",
      required("data_ref", &T::data_ref, board_footprint_pad_block_data_ref_reader),
      required("data_uuid", &T::data_uuid, json::text_view_reader),
      required("extra_attrs", &T::extra_attrs, board_footprint_pad_block_attrs_record),
      required("index", &T::index, json::u32_reader),
      required("kind", &T::kind, json::kind_literal_view("StartBlock")),
      required("label", &T::label, json::text_view_reader),
      json::defaulted("layers", &T::layers, short_text_list_reader),
      required("object_id", &T::object_id, json::text_view_reader));
}();

// No identity fields are merged here. The tag in the operation's type keeps it distinct from end
// blocks made with other tags, though the table template is shared.
inline constexpr auto board_footprint_end_block_record =
    end_block_record<BoardFootprintEndBlockOperation>("BoardFootprintEndBlockOperation");

// The union over the fifteen readers in try order.
inline constexpr auto board_footprint_operation_union = kind_first_union_of(
    kBoardFootprintOperationUnion, kBoardFootprintOperationKinds, board_footprint_thick_segment_record,
    board_footprint_arc_three_point_record, board_footprint_circle_record, board_footprint_rect_record,
    board_footprint_plot_poly_record, board_footprint_bezier_curve_record, board_footprint_text_record,
    board_footprint_flash_pad_circle_record, board_footprint_flash_pad_oval_record,
    board_footprint_flash_pad_rect_record, board_footprint_flash_pad_round_rect_record,
    board_footprint_flash_pad_custom_record, board_footprint_flash_pad_trapez_record,
    board_footprint_start_block_record, board_footprint_end_block_record);
// Ties the order of the readers to the order of the variant: exchanging circle and rect in only
// one of them stops the build here. It compares types alone, so the kind names must be kept in the
// same order by hand.
static_assert(std::is_same_v<decltype(board_footprint_operation_union)::value_type, BoardFootprintOperation>);

// Variant I's reader alone, for the named readers of the operation types.
template <std::size_t I>
Read<std::variant_alternative_t<I, BoardFootprintOperation>> read_board_footprint_variant(json::Value v) {
  return json::read_plain(board_footprint_operation_union.reader<I>(), v, json::Origin::Buffered);
}

// The union's steps of text and the pads and blocks (variants 6 to 14),
// instantiated (`EXTERN` empty) in board_footprint_operation_pads.cpp (6 to
// 8) and board_footprint_operation_blocks.cpp (9 to 14) and declared so
// (`EXTERN` extern) in the other files, so that no file compiles for long.
#define SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, I) \
  SARVEL_KIND_FIRST_STEP(EXTERN, board_footprint_operation_union, I)
#define SARVEL_BOARD_FOOTPRINT_PAD_STEPS(EXTERN) \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 6)     \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 7)     \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 8)
// The numbers are variant indices. A type inserted before the end shifts them here, in the list
// above and in the read_board_footprint_variant calls of the named readers.
#define SARVEL_BOARD_FOOTPRINT_BLOCK_STEPS(EXTERN) \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 9)       \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 10)      \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 11)      \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 12)      \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 13)      \
  SARVEL_BOARD_FOOTPRINT_PAD_STEP(EXTERN, 14)
// Fifteen variants make 14 the last index. A sixteenth type stops the build here until its step 15
// is listed and this count raised.
static_assert(decltype(board_footprint_operation_union)::kVariants == 15,
              "SARVEL_BOARD_FOOTPRINT_BLOCK_STEPS names the last variant's step");

// Key matchers.
inline Read<std::size_t> match_board_footprint_thick_segment_field(std::string_view k) {
  return board_footprint_thick_segment_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_arc_three_point_field(std::string_view k) {
  return board_footprint_arc_three_point_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_circle_field(std::string_view k) {
  // Asks the table because BoardFootprintCircleReader has no match_key; the keys are the same for
  // both.
  return board_footprint_circle_table.match_key(k);
}
inline Read<std::size_t> match_board_footprint_rect_field(std::string_view k) {
  return board_footprint_rect_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_plot_poly_field(std::string_view k) {
  return board_footprint_plot_poly_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_bezier_curve_field(std::string_view k) {
  return board_footprint_bezier_curve_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_text_field(std::string_view k) {
  return board_footprint_text_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_circle_field(std::string_view k) {
  return board_footprint_flash_pad_circle_record.match_key(k);
}
// One matcher serves the oval and the rectangle pad through the oval's table, so it answers for
// both only while their tables hold the same keys in the same order.
inline Read<std::size_t> match_board_footprint_flash_pad_oval_rect_field(std::string_view k) {
  return board_footprint_flash_pad_oval_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_round_rect_field(std::string_view k) {
  return board_footprint_flash_pad_round_rect_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_custom_field(std::string_view k) {
  return board_footprint_flash_pad_custom_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_flash_pad_trapez_field(std::string_view k) {
  return board_footprint_flash_pad_trapez_record.match_key(k);
}
inline Read<std::size_t> match_board_footprint_start_block_field(std::string_view k) {
  return board_footprint_start_block_record.match_key(k);
}

}  // namespace sarvel::plot
