// One typed plotter operation, of any family, into its render operation.
#pragma once

#include <memory_resource>

#include "contracts/plot/board_footprint_operation.h"
#include "contracts/plot/plotter_operation.h"
#include "svg/drawing/render_operation.h"

namespace sarvel::svg {

// Never fails. Texts and layer lists are borrowed from `operation`; point
// lists are copied once into `memory` at their exact length.
RenderOperation normalize_plotter_operation(const plot::PlotterOperation& operation,
                                            std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// The same rules by operation type. A type derived from one of these (a
// board footprint's child operation) is normalised as its base, its own
// members taking no part.
struct PlotterNormalizer {
  std::pmr::memory_resource* memory = std::pmr::get_default_resource();
  RenderOperation operator()(const plot::ThickSegmentOperation& op) const;
  RenderOperation operator()(const plot::ArcThreePointOperation& op) const;
  RenderOperation operator()(const plot::CircleOperation& op) const;
  RenderOperation operator()(const plot::RectOperation& op) const;
  RenderOperation operator()(const plot::PlotPolyOperation& op) const;
  RenderOperation operator()(const plot::BezierCurveOperation& op) const;
  RenderOperation operator()(const plot::TextOperation& op) const;
  RenderOperation operator()(const plot::PlotImageOperation& op) const;
  RenderOperation operator()(const plot::FlashPadCircleOperation& op) const;
  RenderOperation operator()(const plot::FlashPadOvalOperation& op) const;
  RenderOperation operator()(const plot::FlashPadRectOperation& op) const;
  RenderOperation operator()(const plot::FlashPadRoundRectOperation& op) const;
  RenderOperation operator()(const plot::FlashPadCustomOperation& op) const;
  RenderOperation operator()(const plot::FlashPadTrapezOperation& op) const;
};

// The plotter operation a footprint child operation extends.
template <class Base>
const Base& base_operation(const plot::BoardFootprintChild<Base>& op) {
  return op;
}

// False for NO_FILL only.
bool is_filled(json::PlotterFillType fill);

}  // namespace sarvel::svg
