// The frame of every SVG document: the header up to the opening of the
// outer group, and the trailer that closes it.
#pragma once

#include <string_view>

#include "svg/drawing/context.h"
#include "svg/drawing/view_box.h"
#include "svg/output/errors.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kSvgTrailer = "</g>\n</svg>\n";

// The XML declaration, the svg element (size in millimetres, a view box
// from 0 0 in nanometres), the background rect when the context has a
// colour, and the outer group translated by the negated origin.
SvgStatus write_svg_header(SvgSink& sink, const ViewBox& view_box, const SvgContext& context);

}  // namespace sarvel::svg
