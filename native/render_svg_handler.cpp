// The "render-svg" handler: size, structure, reading and validation, the
// render, then the result object.
#include "native/render_svg_handler.h"

#include <array>
#include <cstring>

#include "core/sha256.h"
#include "native/bounded_writer.h"
#include "native/command.h"
#include "platform/heap_pages.h"
#include "native/json_prescan.h"
#include "native/json_string_in_place.h"
#include "svg/families/plot_render.h"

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
  // The typed document takes up to about a byte and a half of heap for
  // each byte of the request, in blocks of a few dozen bytes.
  const platform::HeapRoom room(request.size() / 2 * 3);
  auto typed = read_svg_render_request(request, &*tree);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native SVG request: " + typed.error().display());
  return std::move(*typed);
}

}  // namespace

namespace {

// The kind code of `output` as one of the four, or empty.
std::string_view known_source_kind(const SvgRenderOutput& output) {
  for (std::string_view code : kSourceKinds) {
    if (code == output.source_kind) return code;
  }
  return {};
}

// The six members before the SVG's text.
WriteResult write_members_before_svg(BoundedWriter& w, ObjectState& o, const SvgRenderOutput& output,
                                     std::string_view source_kind, std::string_view digest) {
  if (auto r = w.write_string_member(o, "document_id", output.document_id); !r) return r;
  if (auto r = w.write_string_member(o, "engine_version", kEngineVersion); !r) return r;
  if (auto r = w.write_string_member(o, "profile", kSvgRequestProfile); !r) return r;
  if (auto r = w.write_string_member(o, "source_kind", source_kind); !r) return r;
  if (auto r = w.write_svg_bytes_member(o, std::to_string(output.svg.size())); !r) return r;
  return w.write_string_member(o, "svg_sha256", digest);
}

// The two members after it, and the end of the object.
WriteResult write_members_after_svg(BoundedWriter& w, ObjectState& o) {
  if (auto r = w.write_string_member(o, "type", "sarvel.native.svg.result"); !r) return r;
  if (auto r = w.write_string_member(o, "version", "a0"); !r) return r;
  return w.end_object(o);
}

}  // namespace

HandlerResult write_svg_result(const SvgRenderOutput& output) {
  std::string digest = encode_hex_lower(sha256(output.svg));
  const std::string_view source_kind = known_source_kind(output);
  if (source_kind.empty()) return fail(NativeErrorKind::Core, "SVG renderer returned an unsupported source kind");

  BoundedWriter w(output.max_result_bytes);
  // The renderer's estimate is the exact length, so the result never regrows.
  w.reserve(output.result_bytes);
  auto written = [&]() -> WriteResult {
    auto o = w.begin_object();
    if (!o) return std::unexpected(o.error());
    if (auto r = write_members_before_svg(w, *o, output, source_kind, digest); !r) return r;
    if (auto r = w.write_string_member(*o, "svg_utf8", output.svg); !r) return r;
    return write_members_after_svg(w, *o);
  }();
  if (!written) {
    if (w.exceeded()) return fail(NativeErrorKind::ResourceLimit, "result exceeds max_output_bytes");
    return fail(NativeErrorKind::Core, "could not serialize result: " + std::string(written.error().text));
  }
  return std::move(w).into_bytes();
}

SvgResponse write_svg_result_in_place(SvgRenderOutput&& output) {
  std::string digest = encode_hex_lower(sha256(output.svg));
  const std::string_view source_kind = known_source_kind(output);
  if (source_kind.empty()) return fail(NativeErrorKind::Core, "SVG renderer returned an unsupported source kind");

  // The members around the SVG's text come from the same writer as above;
  // the text between them is escaped where it lies. A writer bounded by
  // the ceiling fails exactly when the whole result is longer than it, so
  // the one length check below refuses what it would refuse.
  BoundedWriter head = unbounded_writer();
  ObjectState o = *head.begin_object();
  (void)write_members_before_svg(head, o, output, source_kind, digest);
  (void)head.write_key(o, "svg_utf8");
  (void)head.write_all("\"");
  BoundedWriter tail = unbounded_writer();
  (void)tail.write_all("\"");
  (void)write_members_after_svg(tail, o);
  const std::string before = std::move(head).into_bytes();
  const std::string after = std::move(tail).into_bytes();

  const std::size_t svg_size = output.svg.size();
  const std::uint64_t escaped = svg::json_string_length(output.svg) - 2;
  const std::uint64_t total = before.size() + escaped + after.size();
  if (total > output.max_result_bytes) return fail(NativeErrorKind::ResourceLimit, "result exceeds max_output_bytes");

  PageBuffer result = std::move(output.svg);
  result.reserve(total);
  escape_json_in_place(result.data(), svg_size, before.size(), escaped);
  std::memcpy(result.data(), before.data(), before.size());
  std::memcpy(result.data() + before.size() + escaped, after.data(), after.size());
  result.commit_tail(total - svg_size);
  return result;
}

SvgResponse respond_render_svg(std::string_view request) {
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
  return write_svg_result_in_place(std::move(*output));
}

HandlerResult handle_render_svg(std::string_view request) {
  auto response = respond_render_svg(request);
  if (!response) return std::unexpected(std::move(response.error()));
  return std::string(response->view());
}

}  // namespace sarvel
