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

template <std::size_t... I>
constexpr bool all_match_by_table(std::index_sequence<I...>) {
  constexpr auto& variants = plotter_operation_variants<PlotterFamily::Board>;
  return (std::get<I>(variants).matches_by_table() && ...) && text_render_cache_record.matches_by_table();
}
static_assert(all_match_by_table(std::make_index_sequence<kPlotterOperationTypes>{}),
              "every operation table matches its keys through its signature table");

constexpr std::size_t max_kind_position() {
  std::size_t m = 0;
  for (const Shape& s : kShapes) m = s.kind_position > m ? s.kind_position : m;
  return m;
}
constexpr std::size_t kHead = max_kind_position() + 1;

std::unexpected<json::ReadError> no_variant() {
  return std::unexpected(json::ReadError{json::msg::no_variant(kPlotterOperationUnion)});
}

// Reads `v` as alternative I and appends it to `out`; false when it does not
// read (its own failure is of no use to the union).
template <PlotterFamily F, std::size_t I>
bool append_alternative(json::Value v, PlotterOperationList& out) {
  // Read in place: an operation is wide, and most elements read.
  auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
  if (std::get<I>(plotter_operation_variants<F>).read_into(slot, v, json::Origin::Buffered)) return true;
  out.pop_back();
  return false;
}

template <PlotterFamily F, std::size_t... I>
constexpr auto make_alternatives(std::index_sequence<I...>) {
  using Step = bool (*)(json::Value, PlotterOperationList&);
  return std::array<Step, kPlotterOperationTypes>{&append_alternative<F, I>...};
}

// The value of the member `kind`, if any.
std::optional<json::Value> kind_member(json::Value object) {
  for (json::Member m : object.members()) {
    std::string_view k = m.key;
    if (k.size() == 4 && k[0] == 'k' && k[1] == 'i' && k[2] == 'n' && k[3] == 'd') return m.value;
  }
  return std::nullopt;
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
Read<void> append_operation(json::Value v, PlotterOperationList& out) {
  if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  static constexpr auto alternatives = make_alternatives<F>(std::make_index_sequence<kPlotterOperationTypes>{});
  if (v.is_object()) {
    auto kind = kind_member(v);
    if (!kind || !kind->is_string()) return no_variant();
    int i = alternative_of_kind(kind->as_string());
    if (i >= 0 && alternatives[static_cast<std::size_t>(i)](v, out)) return {};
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
    for (std::size_t i = 0; i < kPlotterOperationTypes; ++i) {
      const Shape& s = kShapes[i];
      if (s.key_count != length) continue;
      json::Value k = head[s.kind_position];
      if (!k.is_string() || k.as_string() != kPlotterOperationKinds[i]) continue;
      if (alternatives[i](v, out)) return {};
    }
  }
  return no_variant();
}

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation(json::Value v) {
  PlotterOperationList one;
  if (auto r = append_operation<F>(v, one); !r) return std::unexpected(std::move(r.error()));
  return std::move(one.front());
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
    if (auto r = append_operation<F>(e, out); !r) return std::unexpected(std::move(r.error()));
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
