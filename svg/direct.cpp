// The request limits parsed and clamped, the family driver table, and a render split into
// prepare (request checks, typed document) and run (the family's driver).
#include "svg/direct.h"

#include "contracts/text/decimal.h"
#include "svg/families/board_render.h"
#include "svg/families/plot_render.h"
#include "svg/families/schematic_render.h"

namespace sarvel {

namespace svg {

// A number above the cap is not an error, it is lowered: with a cap of 1000, "5000" gives 1000 and
// "20" gives 20. Only text that does not parse fails, and `name` tells the caller which limit it
// was.
SvgResult<std::uint64_t> parse_limit_value(std::string_view text, std::uint64_t cap, std::string_view name) {
  const std::optional<std::uint64_t> value = parse_decimal_u64(text);
  if (!value) {
    std::string m(name);
    m += " is not a canonical uint64";
    return std::unexpected(SvgError{SvgErrorKind::Other, std::move(m)});
  }
  return std::min(*value, cap);
}

SvgResult<ParsedRenderLimits> build_effective_render_limits(const NativeSvgRenderLimits& in) {
  ParsedRenderLimits out;
  EffectiveRenderLimits& l = out.limits;
  // One row ties a request text to its cap, its name in errors and the field it fills. The members
  // are references into `in` and `out`, so the rows must not outlive this function.
  struct TextLimit {
    const std::string& text;
    std::uint64_t cap;
    std::string_view name;
    std::uint64_t& into;
  };
  // Row order decides which limit is reported when several are malformed. The last row fills
  // request_max_result_bytes, not the field of the same name in the render limits.
  const TextLimit texts[] = {
      {in.max_points, kPointsCap, "max_points", l.max_points},
      {in.max_text_bytes, kTextBytesCap, "max_text_bytes", l.max_text_bytes},
      {in.max_image_encoded_bytes, kImageBytesCap, "max_image_encoded_bytes", l.max_image_encoded_bytes},
      {in.max_svg_elements, kSvgElementsCap, "max_svg_elements", l.max_svg_elements},
      {in.max_render_work, kRenderWorkCap, "max_render_work", l.max_render_work},
      {in.max_svg_bytes, kSvgBytesCap, "max_svg_bytes", l.max_svg_bytes},
      {in.max_result_bytes, kResultBytesCap, "max_result_bytes", out.request_max_result_bytes},
  };
  for (const TextLimit& t : texts) {
    auto v = parse_limit_value(t.text, t.cap, t.name);
    if (!v) return std::unexpected(std::move(v.error()));
    t.into = *v;
  }
  // These three arrive as numbers, so they are only clamped and cannot fail.
  l.max_block_depth = std::min<std::uint64_t>(in.max_block_depth, kBlockDepthCap);
  l.max_operations = std::min<std::uint64_t>(in.max_operations, kOperationsCap);
  l.max_records = std::min<std::uint64_t>(in.max_records, kRecordsCap);
  // The render itself runs under the full cap; the request's smaller figure is kept apart and
  // reaches the output in run_svg_render.
  l.max_result_bytes = kResultBytesCap;
  // Bounds work has no request field of its own and takes the render work limit. It must be copied
  // after the loop, once that limit has been parsed and clamped.
  l.max_bounds_work = l.max_render_work;
  return out;
}

// Positions must match the values of SvgDocumentFamily, because run_svg_render uses the family as
// the index. Swapping two entries would hand a document to the driver of another family.
const std::array<SvgFamilyDriver, 4>& svg_family_drivers() {
  // Footprint, symbol, board, schematic.
  static constexpr std::array<SvgFamilyDriver, 4> kDrivers = {drive_footprint_document, drive_symbol_document,
                                                              drive_board_document, drive_schematic_document};
  return kDrivers;
}

}  // namespace svg

std::expected<PreparedSvgRender, SvgError> prepare_svg_render(const NativeSvgRenderRequestA0& request) {
  if (auto r = validate_svg_render_request(request); !r) {
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument, "invalid SVG request: " + r.error().display()});
  }
  auto parsed = svg::build_effective_render_limits(request.limits);
  if (!parsed) return std::unexpected(std::move(parsed.error()));

  // Cheap checks on the raw value, whatever the family reader allows.
  const json::Value value = request.document.value.value();
  // A value that is not an object is reported as a missing document_id. That early return also
  // means the search for records below only runs on an object.
  const std::optional<json::Value> document_id = value.is_object() ? value.find("document_id") : std::nullopt;
  if (!document_id || !document_id->is_string())
    return std::unexpected(SvgError{SvgErrorKind::Other, "plot document_id is missing"});
  const std::optional<json::Value> records = value.find("records");
  if (!records || !records->is_array())
    return std::unexpected(SvgError{SvgErrorKind::Other, "plot document records are missing"});

  // The typed document the validation kept: the readers are pure, so a
  // second reading would give the same value.
  auto document = svg_request_typed_document(request);
  if (!document) return std::unexpected(std::move(document.error()));

  // Limits, viewport, document and family come from the request; the context is the built-in one
  // for each request.
  return PreparedSvgRender{
      std::move(*parsed),
      svg::ExplicitViewport{svg::ViewBox{request.viewport.min_x_nm, request.viewport.min_y_nm,
                                         request.viewport.width_nm, request.viewport.height_nm}},
      svg::build_default_svg_context(), std::move(*document), request.document.family};
}

std::expected<SvgRenderOutput, SvgError> run_svg_render(const PreparedSvgRender& prepared) {
  // The family must be one of the four the table covers, and must be the one `document` was read
  // as.
  const svg::SvgFamilyDriver driver = svg::svg_family_drivers()[static_cast<std::size_t>(prepared.family)];
  auto output = driver(*prepared.document, prepared.viewport, prepared.context, prepared.limits.limits);
  if (!output) return std::unexpected(std::move(output.error()));
  // The driver was given only the cap, so the request's own result limit is put into the output
  // here, after a successful render.
  output->max_result_bytes = prepared.limits.request_max_result_bytes;
  return output;
}

// A request that fails preparation returns its error before a driver is chosen.
std::expected<SvgRenderOutput, SvgError> render_svg_request(const NativeSvgRenderRequestA0& request) {
  auto prepared = prepare_svg_render(request);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  return run_svg_render(*prepared);
}

}  // namespace sarvel
