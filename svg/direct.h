// The renderer entry: one typed render request in, one SVG document out.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "contracts/native_transport_contract/svg_request.h"
#include "svg/svg_error.h"

namespace sarvel {

// What a render returns; the command layer writes document_id, svg and
// source_kind into its result, bounded by max_result_bytes.
struct SvgRenderOutput {
  std::string document_id;
  std::string svg;
  std::string source_kind;  // "MOD", "SYM", "PCB" or "SCH"
  std::uint64_t max_result_bytes = 0;
};

// The request has been read and validated by read_svg_render_request; its
// text must still be alive.
std::expected<SvgRenderOutput, SvgError> render_svg_request(const NativeSvgRenderRequestA0& request);

}  // namespace sarvel
