#include "contracts/plot/plotter_operation.h"

#include <utility>

#include "contracts/json/messages.h"

namespace sarvel::plot {
namespace {

// Where each alternative can be told apart before it is tried: its key
// count (the only length its array form reads at) and the position of
// `kind` in that form. The key lists are the same in every family.
struct Shape {
  std::size_t key_count;
  std::size_t kind_position;
};

template <std::size_t... I>
constexpr std::array<Shape, kPlotterOperationTypes> make_shapes(std::index_sequence<I...>) {
  constexpr auto& variants = plotter_operation_variants<PlotterFamily::Symbol>;
  return {Shape{std::get<I>(variants).keys().size(),
                static_cast<std::size_t>(json::detail::find_key(std::get<I>(variants).keys(), "kind"))}...};
}
constexpr auto kShapes = make_shapes(std::make_index_sequence<kPlotterOperationTypes>{});

constexpr std::size_t max_kind_position() {
  std::size_t m = 0;
  for (const Shape& s : kShapes) m = s.kind_position > m ? s.kind_position : m;
  return m;
}
constexpr std::size_t kHead = max_kind_position() + 1;

std::unexpected<json::ReadError> no_variant() {
  return std::unexpected(json::ReadError{json::msg::no_variant(kPlotterOperationUnion)});
}

template <PlotterFamily F, std::size_t I>
Read<PlotterOperation> read_alternative(json::Value v) {
  auto r = std::get<I>(plotter_operation_variants<F>).read(v, json::Origin::Buffered);
  if (!r) return no_variant();
  return PlotterOperation(std::in_place_index<I>, std::move(*r));
}

template <PlotterFamily F, std::size_t... I>
constexpr auto make_alternatives(std::index_sequence<I...>) {
  using Step = Read<PlotterOperation> (*)(json::Value);
  return std::array<Step, kPlotterOperationTypes>{&read_alternative<F, I>...};
}

int alternative_of_kind(std::string_view kind) {
  for (std::size_t i = 0; i < kPlotterOperationTypes; ++i) {
    if (kPlotterOperationKinds[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Every alternative refuses keys not its own and checks its kind literal in
// both forms, and ends its key list with a required key. So an object reads
// only as the alternative its `kind` names (any other refuses the kind, or
// fails before it), and an array only as an alternative of its own length
// whose kind position holds that alternative's literal. Trying just those,
// in order, gives what trying all fourteen in order gives.
template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation(json::Value v) {
  if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  static constexpr auto alternatives = make_alternatives<F>(std::make_index_sequence<kPlotterOperationTypes>{});
  if (v.is_object()) {
    auto kind = v.find("kind");
    if (!kind || !kind->is_string()) return no_variant();
    int i = alternative_of_kind(kind->as_string());
    if (i < 0) return no_variant();
    return alternatives[static_cast<std::size_t>(i)](v);
  }
  if (v.is_array()) {
    std::size_t length = v.size();
    std::array<json::Value, kHead> head{};
    std::size_t taken = 0;
    for (json::Value e : v.elements()) {
      if (taken == kHead) break;
      head[taken++] = e;
    }
    for (std::size_t i = 0; i < kPlotterOperationTypes; ++i) {
      const Shape& s = kShapes[i];
      if (s.key_count != length) continue;
      json::Value k = head[s.kind_position];
      if (!k.is_string() || k.as_string() != kPlotterOperationKinds[i]) continue;
      if (auto r = alternatives[i](v)) return r;
    }
  }
  return no_variant();
}

template <PlotterFamily F>
Read<PlotterOperationList> read_plotter_operation_list(json::Value v, json::Origin origin) {
  if (!v.is_array()) {
    return std::unexpected(
        json::ReadError{json::msg::invalid_type(json::found_name(v, origin), json::msg::kExpectSequence)});
  }
  // Room ahead for about 1 MiB of operations at most; longer lists grow.
  constexpr std::size_t kReserveAhead = 3048;
  PlotterOperationList out;
  std::size_t n = v.size();
  out.reserve(n < kReserveAhead ? n : kReserveAhead);
  for (json::Value e : v.elements()) {
    auto r = read_plotter_operation<F>(e);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

template <PlotterFamily F>
Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, plotter_operation_list_reader<F>);
}

#define SARVEL_PLOTTER_FAMILY(F)                                                                             \
  template Read<PlotterOperation> read_plotter_operation<F>(json::Value);                                    \
  template Read<PlotterOperationList> read_plotter_operation_list<F>(json::Value, json::Origin);             \
  template Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element<F>(json::ElementCursor&);
SARVEL_PLOTTER_FAMILY(PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY(PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY(PlotterFamily::Board)
SARVEL_PLOTTER_FAMILY(PlotterFamily::Schematic)
#undef SARVEL_PLOTTER_FAMILY

Read<PlotterOperation> read_plotter_operation(PlotterFamily family, json::Value v) {
  switch (family) {
    case PlotterFamily::Symbol: return read_plotter_operation<PlotterFamily::Symbol>(v);
    case PlotterFamily::Footprint: return read_plotter_operation<PlotterFamily::Footprint>(v);
    case PlotterFamily::Board: return read_plotter_operation<PlotterFamily::Board>(v);
    case PlotterFamily::Schematic: break;
  }
  return read_plotter_operation<PlotterFamily::Schematic>(v);
}

Read<PlotterOperationList> read_plotter_operation_list(PlotterFamily family, json::Value v, json::Origin origin) {
  switch (family) {
    case PlotterFamily::Symbol: return read_plotter_operation_list<PlotterFamily::Symbol>(v, origin);
    case PlotterFamily::Footprint: return read_plotter_operation_list<PlotterFamily::Footprint>(v, origin);
    case PlotterFamily::Board: return read_plotter_operation_list<PlotterFamily::Board>(v, origin);
    case PlotterFamily::Schematic: break;
  }
  return read_plotter_operation_list<PlotterFamily::Schematic>(v, origin);
}

}  // namespace sarvel::plot
