// The definitions of the plotter operation reads, for the files that
// instantiate them, two families a file, so that no file compiles for long.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/plotter_operation_records.h"

namespace sarvel::plot {
namespace plotter_operation_detail {

template <PlotterFamily F, std::size_t I>
Read<PlotterOperation> read_alone(json::Value v) {
  auto r = json::read_buffered_plain(std::get<I>(plotter_operation_variants<F>), v);
  if (!r) return std::unexpected(std::move(r.error()));
  // The alternative is chosen by position, so the result's index() is I: reader 2 gives index 2,
  // which plotter_operation_kind() turns into "Circle". The reader tuple, the variant and the kind
  // list must therefore keep one order.
  return PlotterOperation(std::in_place_index<I>, std::move(*r));
}

template <PlotterFamily F, std::size_t... I>
constexpr auto alone_readers(std::index_sequence<I...>) {
  return std::array<Read<PlotterOperation> (*)(json::Value), sizeof...(I)>{&read_alone<F, I>...};
}

}  // namespace plotter_operation_detail

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation(json::Value v) {
  return KindFirst<plotter_operation_union<F>>::read(v);
}

template <PlotterFamily F>
Read<PlotterOperationList> read_plotter_operation_list(json::Value v, json::Origin origin) {
  return KindFirst<plotter_operation_union<F>>::read_list(v, origin);
}

template <PlotterFamily F>
Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element(json::ElementCursor& cursor) {
  // The reader object leads back to read_plotter_operation_list<F>, so a list met as an array
  // position and one met under a key are read by the same code.
  return json::next_element(cursor, plotter_operation_list_reader<F>);
}

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_in_order(json::Value v) {
  return KindFirst<plotter_operation_union<F>>::read_in_order(v);
}

template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_as(std::size_t variant, json::Value v) {
  // Built at compile time, one table per family; a call costs an index and an indirect call.
  static constexpr auto readers = plotter_operation_detail::alone_readers<F>(std::make_index_sequence<kPlotterOperationTypes>{});
  // The index is used as it comes: 13 is the last entry (FlashPadTrapez), and the caller keeps
  // `variant` below the count.
  return readers[variant](v);
}

// The reads of family F, instantiated (`EXTERN` left empty) or declared
// instantiated elsewhere (`extern`), in two sets: the main reads, one
// family's in a file, and the plain reads (the in-order and per-type
// reads and the union's steps for arrays), whose record reads the families
// largely share, all in one file.
#define SARVEL_PLOTTER_FAMILY(EXTERN, F)                                                                \
  EXTERN template Read<PlotterOperation> read_plotter_operation<F>(json::Value);                        \
  EXTERN template Read<PlotterOperationList> read_plotter_operation_list<F>(json::Value, json::Origin); \
  EXTERN template Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element<F>(     \
      json::ElementCursor&);
// An empty EXTERN is handed on as an empty macro argument, so one list of steps serves both the
// definitions and the `extern` declarations.
#define SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, I) SARVEL_KIND_FIRST_STEP(EXTERN, plotter_operation_union<F>, I)
// The steps are written out by hand because an explicit instantiation can't come from a pack
// expansion.
#define SARVEL_PLOTTER_FAMILY_PLAIN(EXTERN, F)                                                   \
  EXTERN template Read<PlotterOperation> read_plotter_operation_in_order<F>(json::Value);        \
  EXTERN template Read<PlotterOperation> read_plotter_operation_as<F>(std::size_t, json::Value); \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 0)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 1)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 2)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 3)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 4)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 5)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 6)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 7)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 8)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 9)                                                        \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 10)                                                       \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 11)                                                       \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 12)                                                       \
  SARVEL_PLOTTER_PLAIN_STEP(EXTERN, F, 13)
// The steps run from 0 to 13, the count less one. A fifteenth type needs a line for step 14 along
// with the new number here.
static_assert(kPlotterOperationTypes == 14, "SARVEL_PLOTTER_FAMILY_PLAIN names every variant's step");

}  // namespace sarvel::plot
