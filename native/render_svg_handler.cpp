#include "native/command.h"
#include "native/json_prescan.h"

namespace sarvel {

HandlerResult handle_render_svg(std::string_view request) {
  if (request.size() > kSvgRequestCeiling) {
    return std::unexpected(
        NativeError{"SVG request exceeds the fixed 256 MiB limit", NativeErrorKind::ResourceLimit});
  }
  if (auto r = check_json_structure(request, kSvgNodeLimit, "SVG"); !r) return std::unexpected(r.error());
  return std::unexpected(NativeError{"SVG rendering is not available yet", NativeErrorKind::Core});
}

}  // namespace sarvel
