// The renderer entry: one typed render request in, one SVG document out.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/svg_error.h"
#include "core/page_buffer.h"
#include "svg/context.h"
#include "svg/errors.h"
#include "svg/limits.h"
#include "svg/view_box.h"
#include "svg/viewport.h"

namespace sarvel {

// What a render returns; the command layer writes document_id, svg and
// source_kind into its result, bounded by max_result_bytes. The rest
// describes the render.
struct SvgRenderOutput {
  svg::ResolvedViewport viewport;
  std::string document_id;
  PageBuffer svg;
  std::string source_kind;  // "MOD", "SYM", "PCB" or "SCH"
  std::uint64_t max_result_bytes = 0;
  std::uint64_t records = 0;
  std::uint64_t operations = 0;
  std::uint64_t points = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t image_bytes = 0;
  std::uint64_t block_depth = 0;  // deepest block nesting reached
  std::uint64_t svg_elements = 0;
  std::uint64_t render_work = 0;  // the document's plus the sink's
  std::uint64_t svg_bytes = 0;
  std::uint64_t result_bytes = 0;  // the estimated length of the JSON result
  std::uint64_t bounds_work = 0;
};

// The request has been read and validated by read_svg_render_request; its
// text must still be alive.
std::expected<SvgRenderOutput, SvgError> render_svg_request(const NativeSvgRenderRequestA0& request);


namespace svg {

// An optional "+" and one or more digits (leading zeros allowed), at most
// 2^64 - 1; the smaller of that and `cap`. Otherwise Other
// "<name> is not a canonical uint64".
SvgResult<std::uint64_t> parse_limit_value(std::string_view text, std::uint64_t cap, std::string_view name);

// The request limits clamped to their caps, and the request's own
// max_result_bytes clamped, which only the command layer uses.
struct ParsedRenderLimits {
  EffectiveRenderLimits limits;
  std::uint64_t request_max_result_bytes = 0;
};
SvgResult<ParsedRenderLimits> build_effective_render_limits(const NativeSvgRenderLimits& limits);

// A family's driver. The typed document is lent for the call.
using SvgFamilyDriver = SvgResult<SvgRenderOutput> (*)(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                       const SvgContext& context,
                                                       const EffectiveRenderLimits& limits);

// By SvgDocumentFamily.
const std::array<SvgFamilyDriver, 4>& svg_family_drivers();

}  // namespace svg

// render_svg_request in two steps: the checks, the last to read the
// document's value tree, then the render, which reads only the typed
// document. Between them the tree's nodes may be released.
struct PreparedSvgRender {
  svg::ParsedRenderLimits limits;
  svg::ViewportMode viewport;
  svg::SvgContext context;
  std::shared_ptr<const TypedPlotDocument> document;
  SvgDocumentFamily family = SvgDocumentFamily::Footprint;
};
std::expected<PreparedSvgRender, SvgError> prepare_svg_render(const NativeSvgRenderRequestA0& request);
std::expected<SvgRenderOutput, SvgError> run_svg_render(const PreparedSvgRender& prepared);

}  // namespace sarvel
