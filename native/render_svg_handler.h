// The render-svg result object, written from what the renderer returns.
#pragma once

#include "native/command.h"
#include "svg/direct.h"

namespace sarvel {

// The nine members in key order, through a writer bounded by
// output.max_result_bytes.
HandlerResult write_svg_result(const SvgRenderOutput& output);

}  // namespace sarvel
