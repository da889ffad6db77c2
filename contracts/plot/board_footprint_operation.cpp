#include "contracts/plot/board_footprint_operation.h"

#include <utility>

#include "contracts/json/messages.h"

namespace sarvel::plot {
namespace {

// Each alternative's key count (the one length its array form reads at)
// and the position of `kind` in that form.
struct Shape {
  std::size_t key_count;
  std::size_t kind_position;
};

template <std::size_t... I>
constexpr std::array<Shape, kBoardFootprintOperationTypes> make_shapes(std::index_sequence<I...>) {
  constexpr auto& variants = board_footprint_operation_variants;
  return {Shape{std::get<I>(variants).keys().size(),
                static_cast<std::size_t>(json::detail::find_key(std::get<I>(variants).keys(), "kind"))}...};
}
constexpr auto kShapes = make_shapes(std::make_index_sequence<kBoardFootprintOperationTypes>{});

constexpr std::size_t max_kind_position() {
  std::size_t m = 0;
  for (const Shape& s : kShapes) m = s.kind_position > m ? s.kind_position : m;
  return m;
}
constexpr std::size_t kHead = max_kind_position() + 1;

std::unexpected<json::ReadError> no_variant() {
  return std::unexpected(json::ReadError{json::msg::no_variant(kBoardFootprintOperationUnion)});
}

// Reads `v` as alternative I in place at the end of `out`; false when it
// does not read.
template <std::size_t I>
bool append_alternative(json::Value v, BoardFootprintOperationList& out) {
  auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
  if (std::get<I>(board_footprint_operation_variants).read_into(slot, v, json::Origin::Buffered)) return true;
  out.pop_back();
  return false;
}

template <std::size_t... I>
constexpr auto make_alternatives(std::index_sequence<I...>) {
  using Step = bool (*)(json::Value, BoardFootprintOperationList&);
  return std::array<Step, kBoardFootprintOperationTypes>{&append_alternative<I>...};
}
constexpr auto kAlternatives = make_alternatives(std::make_index_sequence<kBoardFootprintOperationTypes>{});

int alternative_of_kind(std::string_view kind) {
  for (std::size_t i = 0; i < kBoardFootprintOperationTypes; ++i) {
    if (kBoardFootprintOperationKinds[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

// Every alternative refuses keys not its own, checks its kind literal in
// both forms and ends its key list with a required key; so only the
// alternative its kind names can read an object, and only alternatives of
// the array's length whose kind position holds their literal can read an
// array. Trying just those, in order, is trying all fifteen in order.
Read<void> append_operation(json::Value v, BoardFootprintOperationList& out) {
  if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  if (v.is_object()) {
    auto kind = v.find("kind");
    if (!kind || !kind->is_string()) return no_variant();
    int i = alternative_of_kind(kind->as_string());
    if (i >= 0 && kAlternatives[static_cast<std::size_t>(i)](v, out)) return {};
    return no_variant();
  }
  if (v.is_array()) {
    std::size_t length = v.size();
    std::array<json::Value, kHead> head{};
    std::size_t taken = 0;
    for (json::Value e : v.elements()) {
      if (taken == kHead) break;
      head[taken++] = e;
    }
    for (std::size_t i = 0; i < kBoardFootprintOperationTypes; ++i) {
      const Shape& s = kShapes[i];
      if (s.key_count != length) continue;
      json::Value k = head[s.kind_position];
      if (!k.is_string() || k.as_string() != kBoardFootprintOperationKinds[i]) continue;
      if (kAlternatives[i](v, out)) return {};
    }
  }
  return no_variant();
}

template <std::size_t I>
Read<std::variant_alternative_t<I, BoardFootprintOperation>> read_variant(json::Value v) {
  return std::get<I>(board_footprint_operation_variants).read(v, json::Origin::Buffered);
}

}  // namespace

Read<BoardFootprintOperation> read_board_footprint_operation(json::Value v) {
  BoardFootprintOperationList one;
  if (auto r = append_operation(v, one); !r) return std::unexpected(std::move(r.error()));
  return std::move(one.front());
}

Read<BoardFootprintOperationList> read_board_footprint_operation_list(json::Value v, json::Origin origin) {
  if (!v.is_array()) {
    return std::unexpected(
        json::ReadError{json::msg::invalid_type(json::found_name(v, origin), json::msg::kExpectSequence)});
  }
  BoardFootprintOperationList out;
  out.reserve(json::list_reservation(v.size(), sizeof(BoardFootprintOperation)));
  for (json::Value e : v.elements()) {
    if (auto r = append_operation(e, out); !r) return std::unexpected(std::move(r.error()));
  }
  return out;
}

Read<std::optional<BoardFootprintOperationList>> next_board_footprint_operation_list_element(
    json::ElementCursor& cursor) {
  return json::next_element(cursor, board_footprint_operation_list_reader);
}

Read<BoardFootprintThickSegmentOperation> read_board_footprint_thick_segment_operation(json::Value v) {
  return read_variant<0>(v);
}
Read<BoardFootprintArcThreePointOperation> read_board_footprint_arc_three_point_operation(json::Value v) {
  return read_variant<1>(v);
}
Read<BoardFootprintCircleOperation> read_board_footprint_circle_operation(json::Value v) { return read_variant<2>(v); }
Read<BoardFootprintRectOperation> read_board_footprint_rect_operation(json::Value v) { return read_variant<3>(v); }
Read<BoardFootprintPlotPolyOperation> read_board_footprint_plot_poly_operation(json::Value v) {
  return read_variant<4>(v);
}
Read<BoardFootprintBezierCurveOperation> read_board_footprint_bezier_curve_operation(json::Value v) {
  return read_variant<5>(v);
}
Read<BoardFootprintTextOperation> read_board_footprint_text_operation(json::Value v) { return read_variant<6>(v); }
Read<BoardFootprintFlashPadCircleOperation> read_board_footprint_flash_pad_circle_operation(json::Value v) {
  return read_variant<7>(v);
}
Read<BoardFootprintFlashPadOvalOperation> read_board_footprint_flash_pad_oval_operation(json::Value v) {
  return read_variant<8>(v);
}
Read<BoardFootprintFlashPadRectOperation> read_board_footprint_flash_pad_rect_operation(json::Value v) {
  return read_variant<9>(v);
}
Read<BoardFootprintFlashPadRoundRectOperation> read_board_footprint_flash_pad_round_rect_operation(json::Value v) {
  return read_variant<10>(v);
}
Read<BoardFootprintFlashPadCustomOperation> read_board_footprint_flash_pad_custom_operation(json::Value v) {
  return read_variant<11>(v);
}
Read<BoardFootprintFlashPadTrapezOperation> read_board_footprint_flash_pad_trapez_operation(json::Value v) {
  return read_variant<12>(v);
}
Read<BoardFootprintStartBlockOperation> read_board_footprint_start_block_operation(json::Value v) {
  return read_variant<13>(v);
}
Read<BoardFootprintEndBlockOperation> read_board_footprint_end_block_operation(json::Value v) {
  return read_variant<14>(v);
}

}  // namespace sarvel::plot
