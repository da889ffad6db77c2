// The render-svg result object, written from what the renderer returns.
#pragma once

#include "core/page_buffer.h"
#include "native/command.h"
#include "svg/direct.h"

namespace sarvel {

// The nine members in key order, through a writer bounded by
// output.max_result_bytes.
HandlerResult write_svg_result(const SvgRenderOutput& output);

// The whole render-svg response, held once: what the process writes.
using SvgResponse = std::expected<PageBuffer, NativeError>;

// The same result as write_svg_result, made from the SVG's own buffer: the
// text is escaped where it lies and the members around it are written
// before and after, so the SVG and the result are never held together.
SvgResponse write_svg_result_in_place(SvgRenderOutput&& output);

// handle_render_svg with its response held once.
SvgResponse respond_render_svg(std::string_view request);

}  // namespace sarvel
