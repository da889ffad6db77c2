#include "svg/direct.h"

namespace sarvel {

// The family drivers join here as they land; until then every family ends
// with the interim answer once its document has been checked.
std::expected<SvgRenderOutput, SvgError> render_svg_request(const NativeSvgRenderRequestA0& request) {
  if (auto r = validate_svg_render_request(request); !r) {
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument, "invalid SVG request: " + r.error().display()});
  }
  auto document = svg_request_typed_document(request);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::unexpected(SvgError{SvgErrorKind::Other, "SVG rendering is not available yet"});
}

}  // namespace sarvel
