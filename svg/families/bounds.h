// The extent of drawn operations, folded into the visible bounds of a
// render, and the walks of the symbol and footprint documents.
#pragma once
#include <span>
#include "contracts/plot_documents/footprint_plot_document.h"
#include "contracts/plot_documents/symbol_plot_document.h"
#include "svg/drawing/context.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scope.h"
#include "svg/drawing/viewport.h"
#include "svg/output/errors.h"

namespace sarvel::svg {

// A record's placement; the identity is all zeros.
struct PlacementTransform {
  double origin_x = 0, origin_y = 0, angle_deg = 0;
};

struct PlacedPoint {
  double x, y;
};

// Rotates by angle_deg (exact at multiples of 90) and moves to the origin.
PlacedPoint transform_point(const PlacementTransform& placement, double x, double y);
void extend_bounds(VisibleBounds& bounds, PlacedPoint p, double radius);

SvgStatus accumulate_operation_bounds(const RenderOperation& operation, const OperationScope& scope,
                                      const SvgContext& context, const PlacementTransform& placement,
                                      VisibleBounds& bounds);
// Pairs blocks within the list and walks their contents with the block's
// scope, without recursion (the survey of the block walk, bounds alone).
SvgStatus accumulate_block_bounds(std::span<const RenderOperation> operations, const OperationScope& scope,
                                  const SvgContext& context, const PlacementTransform& placement,
                                  VisibleBounds& bounds);

SvgResult<ResolvedViewport> compute_symbol_viewport(const SymbolPlotDocumentA0& document, const ViewportMode& mode,
                                                    const SvgContext& context);
SvgResult<ResolvedViewport> compute_footprint_viewport(const FootprintPlotDocumentA0& document,
                                                       const ViewportMode& mode, const SvgContext& context);

}  // namespace sarvel::svg
