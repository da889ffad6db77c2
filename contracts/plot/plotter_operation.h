// PlotterOperation: one drawing step of a plot record's `operations` list,
// the union of the fourteen operation types. One model serves the four
// document families; the family (a template argument) picks the policy of
// its producer and nothing else: keys, kind literals, try order and every
// message are the same.
//
//   auto ops = plot::read_plotter_operation_list<plot::PlotterFamily::Board>(value);
//   for (const plot::PlotterOperation& op : *ops) std::visit(..., op);
//
// Record tables of the documents name the list reader as a value reader:
//   json::required("operations", &Rec::operations, plot::plotter_operation_list_reader<F>)
//
// An element is read kind first: an object tries only the type that its
// `kind` names, an array only the types whose key count is its length and
// whose kind position holds their literal. That accepts, refuses and
// chooses exactly as trying the fourteen types in order does
// (read_plotter_operation_in_order<F> is that order, kept for tests). The
// union's tables are in plotter_operation_records.h.
//
// Texts in an operation are views into the parsed document: the operations
// are valid while the json::Document lives.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot/family.h"
#include "contracts/plot/operations.h"
#include "contracts/plot/text_operation.h"

namespace sarvel::plot {

// The alternatives in declaration order, which is the try order.
using PlotterOperation =
    std::variant<ThickSegmentOperation, ArcThreePointOperation, CircleOperation, RectOperation, PlotPolyOperation,
                 BezierCurveOperation, TextOperation, PlotImageOperation, FlashPadCircleOperation,
                 FlashPadOvalOperation, FlashPadRectOperation, FlashPadRoundRectOperation, FlashPadCustomOperation,
                 FlashPadTrapezOperation>;
using PlotterOperationList = std::vector<PlotterOperation>;

inline constexpr std::size_t kPlotterOperationTypes = std::variant_size_v<PlotterOperation>;
inline constexpr std::string_view kPlotterOperationUnion = "PlotterOperation";

// The kind literal of each alternative, by its index.
inline constexpr std::array<std::string_view, kPlotterOperationTypes> kPlotterOperationKinds = {
    "ThickSegment",   "ArcThreePoint", "Circle",       "Rect",
    "PlotPoly",       "BezierCurve",   "Text",         "PlotImage",
    "FlashPadCircle", "FlashPadOval",  "FlashPadRect", "FlashPadRoundRect",
    "FlashPadCustom", "FlashPadTrapez"};

// The kind literal of an operation.
inline std::string_view plotter_operation_kind(const PlotterOperation& op) {
  return kPlotterOperationKinds[op.index()];
}

// One operation element: the buffering failure of a wide integer anywhere
// in it, unchanged, or "data did not match any variant of untagged enum
// PlotterOperation".
template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation(json::Value v);

// An `operations` value: a JSON array ("a sequence"), read element by
// element; the first failing element ends the list with its failure.
// `origin` names the list value in a type failure (its elements are always
// buffered).
template <PlotterFamily F>
Read<PlotterOperationList> read_plotter_operation_list(json::Value v, json::Origin origin = json::Origin::Buffered);

// The array-form step of a record whose next position is its operations:
// nothing when no element is left (the cursor stays), else the list or its
// failure (the element counted either way).
template <PlotterFamily F>
Read<std::optional<PlotterOperationList>> next_plotter_operation_list_element(json::ElementCursor& cursor);

// The list reader as a value reader for record tables.
template <PlotterFamily F>
struct PlotterOperationListReader {
  using value_type = PlotterOperationList;
  Read<PlotterOperationList> read(json::Value v, json::Origin origin) const {
    return read_plotter_operation_list<F>(v, origin);
  }
};
template <PlotterFamily F>
inline constexpr PlotterOperationListReader<F> plotter_operation_list_reader{};

// The reference reads the tests and fuzz targets hold the kind-first read
// against, instantiated once in the library: the element tried against the
// fourteen types in order, and type `variant`'s own reader of family F alone
// (variant < kPlotterOperationTypes); both as buffered elements.
template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_in_order(json::Value v);
template <PlotterFamily F>
Read<PlotterOperation> read_plotter_operation_as(std::size_t variant, json::Value v);

// The same, with the family chosen at run time.
Read<PlotterOperation> read_plotter_operation(PlotterFamily family, json::Value v);
Read<PlotterOperationList> read_plotter_operation_list(PlotterFamily family, json::Value v,
                                                       json::Origin origin = json::Origin::Buffered);

}  // namespace sarvel::plot
