// Fuzzes the render-svg request reader. A request it accepts must pass the
// second validation and yield its typed document; a pre-scan failure must
// never be a request the reader takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contracts/native_transport_contract/svg_request.h"
#include "native/json_prescan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Own copy, so that reads past the end are caught.
  std::string text(reinterpret_cast<const char*>(data), size);
  auto request = sarvel::read_svg_render_request(text);
  auto scan = sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG");
  if (!request) return 0;
  if (!scan && scan.error().kind == sarvel::NativeErrorKind::Request) std::abort();
  if (!sarvel::validate_svg_render_request(*request)) std::abort();
  // A fresh read of the document gives the same verdict as the kept one.
  sarvel::NativeSvgRenderRequestA0 fresh = *request;
  fresh.typed_document.reset();
  if (!sarvel::validate_svg_render_request(fresh)) std::abort();
  const auto& family = sarvel::svg_document_family(request->document.family);
  if (family.read_for_render && !sarvel::svg_request_typed_document(fresh)) std::abort();
  return 0;
}
