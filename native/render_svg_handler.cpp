// The "render-svg" handler: size, structure, reading and validation, the
// render, then the result object.
#include "native/render_svg_handler.h"

#include <array>

#include "core/sha256.h"
#include "native/bounded_writer.h"
#include "native/command.h"
#include "native/json_prescan.h"

namespace sarvel {
namespace {

std::unexpected<NativeError> fail(NativeErrorKind kind, std::string message) {
  return std::unexpected(NativeError{std::move(message), kind});
}

constexpr std::array<std::string_view, 4> kSourceKinds = {"MOD", "SYM", "PCB", "SCH"};

// The pre-scan and the typed read share one tree; it is let go here, so
// only the request's document value keeps it.
std::expected<NativeSvgRenderRequestA0, NativeError> read_prescanned(std::string_view request) {
  auto tree = check_json_structure_tree(request, kSvgNodeLimit, "SVG");
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto typed = read_svg_render_request(request, &*tree);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native SVG request: " + typed.error().display());
  return std::move(*typed);
}

}  // namespace

HandlerResult write_svg_result(const SvgRenderOutput& output) {
  std::string digest = encode_hex_lower(sha256(output.svg));
  std::string_view source_kind;
  for (std::string_view code : kSourceKinds) {
    if (code == output.source_kind) source_kind = code;
  }
  if (source_kind.empty()) return fail(NativeErrorKind::Core, "SVG renderer returned an unsupported source kind");
  std::string svg_bytes = std::to_string(output.svg.size());

  BoundedWriter w(output.max_result_bytes);
  // The renderer's estimate is the exact length, so the result never regrows.
  w.reserve(output.result_bytes);
  auto written = [&]() -> WriteResult {
    auto o = w.begin_object();
    if (!o) return std::unexpected(o.error());
    if (auto r = w.write_string_member(*o, "document_id", output.document_id); !r) return r;
    if (auto r = w.write_string_member(*o, "engine_version", kEngineVersion); !r) return r;
    if (auto r = w.write_string_member(*o, "profile", kSvgRequestProfile); !r) return r;
    if (auto r = w.write_string_member(*o, "source_kind", source_kind); !r) return r;
    if (auto r = w.write_svg_bytes_member(*o, svg_bytes); !r) return r;
    if (auto r = w.write_string_member(*o, "svg_sha256", digest); !r) return r;
    if (auto r = w.write_string_member(*o, "svg_utf8", output.svg); !r) return r;
    if (auto r = w.write_string_member(*o, "type", "sarvel.native.svg.result"); !r) return r;
    if (auto r = w.write_string_member(*o, "version", "a0"); !r) return r;
    return w.end_object(*o);
  }();
  if (!written) {
    if (w.exceeded()) return fail(NativeErrorKind::ResourceLimit, "result exceeds max_output_bytes");
    return fail(NativeErrorKind::Core, "could not serialize result: " + std::string(written.error().text));
  }
  return std::move(w).into_bytes();
}

HandlerResult handle_render_svg(std::string_view request) {
  if (request.size() > kSvgRequestCeiling) {
    return fail(NativeErrorKind::ResourceLimit, "SVG request exceeds the fixed 256 MiB limit");
  }
  auto typed = read_prescanned(request);
  if (!typed) return std::unexpected(std::move(typed.error()));
  auto prepared = prepare_svg_render(*typed);
  if (!prepared) return fail(NativeErrorKind::Core, std::move(prepared.error().message));
  // Nothing reads the value tree from here on; the typed document borrows
  // only the text and the decoded strings.
  json::release_nodes(typed->document.value.value());
  auto output = run_svg_render(*prepared);
  if (!output) return fail(NativeErrorKind::Core, std::move(output.error().message));
  return write_svg_result(*output);
}

}  // namespace sarvel
