#include "contracts/plot/plotter_operation.h"

#include <array>
#include <cstddef>
#include <utility>

#include "contracts/plot/plotter_operation_records.h"

namespace sarvel::plot {
namespace {

template <std::size_t... I>
constexpr bool all_match_by_table(std::index_sequence<I...>) {
  constexpr auto& variants = plotter_operation_variants<PlotterFamily::Board>;
  return (std::get<I>(variants).matches_by_table() && ...) && text_render_cache_record.matches_by_table();
}
static_assert(all_match_by_table(std::make_index_sequence<kPlotterOperationTypes>{}),
              "every operation table matches its keys through its signature table");
static_assert(KindFirst<plotter_operation_union<PlotterFamily::Board>>::kOneWalk,
              "operation objects are read in one walk over their keys");

template <PlotterFamily F, std::size_t I>
Read<PlotterOperation> read_alone(json::Value v) {
  auto r = json::read_buffered(std::get<I>(plotter_operation_variants<F>), v);
  if (!r) return std::unexpected(std::move(r.error()));
  return PlotterOperation(std::in_place_index<I>, std::move(*r));
}

template <PlotterFamily F, std::size_t... I>
constexpr auto alone_readers(std::index_sequence<I...>) {
  return std::array<Read<PlotterOperation> (*)(json::Value), sizeof...(I)>{&read_alone<F, I>...};
}

}  // namespace

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation(json::Value v) {
  return KindFirst<plotter_operation_union<F>>::read(v);
}

template <PlotterFamily F>
Read<PlotterOperationList> read_plotter_operation_list(json::Value v, json::Origin origin) {
  // Room ahead for about 1 MiB of operations at most; longer lists grow.
  constexpr std::size_t kReserveAhead = 3048;
  return KindFirst<plotter_operation_union<F>>::read_list(v, origin, kReserveAhead);
}

template <PlotterFamily F>
Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element(json::ElementCursor& cursor) {
  return json::next_element(cursor, plotter_operation_list_reader<F>);
}

// In the file of the kind-first reads, the reference reads share their
// instantiated record readers.
template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_in_order(json::Value v) {
  return json::read_buffered(ordered_plotter_operation_union<F>, v);
}

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_as(std::size_t variant, json::Value v) {
  static constexpr auto readers = alone_readers<F>(std::make_index_sequence<kPlotterOperationTypes>{});
  return readers[variant](v);
}

#define SARVEL_PLOTTER_FAMILY(F)                                                                             \
  template Read<PlotterOperation> read_plotter_operation<F>(json::Value);                                    \
  template Read<PlotterOperationList> read_plotter_operation_list<F>(json::Value, json::Origin);             \
  template Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element<F>(json::ElementCursor&); \
  template Read<PlotterOperation> read_plotter_operation_in_order<F>(json::Value);                           \
  template Read<PlotterOperation> read_plotter_operation_as<F>(std::size_t, json::Value);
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
