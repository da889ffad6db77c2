// Fuzzes the render-svg road from the request bytes to the result bytes.
// A render that succeeds must describe its SVG truly: its byte count, its
// frame, and an estimated result size equal to what the writer produces;
// the handler must answer with exactly that result, the same on every run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contracts/native_transport_contract/svg_request.h"
#include "native/json_prescan.h"
#include "native/render_svg_handler.h"
#include "svg/direct.h"
#include "svg/output/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Own copy, so that reads past the end are caught.
  std::string text(reinterpret_cast<const char*>(data), size);
  auto handled = sarvel::handle_render_svg(text);
  auto again = sarvel::handle_render_svg(text);
  if (handled.has_value() != again.has_value()) std::abort();
  if (handled ? *handled != *again : handled.error().message != again.error().message) std::abort();

  if (!sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG")) return 0;
  auto request = sarvel::read_svg_render_request(text);
  if (!request) return 0;
  auto output = sarvel::render_svg_request(*request);
  if (!output) {
    if (handled) std::abort();
    return 0;
  }
  const sarvel::SvgRenderOutput& out = *output;
  if (out.svg_bytes != out.svg.size()) std::abort();
  if (!out.svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") || !out.svg.ends_with("</g>\n</svg>\n"))
    std::abort();
  if (out.records > out.svg_elements) std::abort();

  sarvel::SvgRenderOutput uncapped = out;
  uncapped.max_result_bytes = sarvel::svg::kResultBytesCap;
  auto full = sarvel::write_svg_result(uncapped);
  if (!full || full->size() != out.result_bytes) std::abort();
  // The handler's answer is that result under the request's own ceiling.
  if (out.result_bytes <= out.max_result_bytes ? !handled || *handled != *full : handled.has_value()) std::abort();
  return 0;
}
