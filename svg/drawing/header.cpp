// The document opening, each element counted against the sink's budget; a view-box origin of
// INT64_MIN is refused since its negation overflows.
#include "svg/drawing/header.h"

#include "svg/drawing/style.h"
#include "svg/output/format.h"

namespace sarvel::svg {

// Writes the document's opening straight to the sink in output order, stopping at the first step
// that fails. An element is counted before its text goes out, so one that the count refuses is
// never started. The svg element and the outer group stay open, and kSvgTrailer has to follow the
// content to close them. The view box starts at 0 0, while the group's translation lets the
// content keep its plot coordinates.
SvgStatus write_svg_header(SvgSink& sink, const ViewBox& box, const SvgContext& context) {
  SVG_TRY(write_svg_text(sink, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  SVG_TRY(count_svg_element(sink));
  std::string start = "<svg xmlns=\"";
  start += kSvgNamespace;
  start += "\" width=\"";
  start += format_millimetres(box.width_nm);
  start += "mm\" height=\"";
  start += format_millimetres(box.height_nm);
  start += "mm\" viewBox=\"0 0 ";
  start += format_unsigned(box.width_nm);
  start += ' ';
  start += format_unsigned(box.height_nm);
  start += "\">\n";
  SVG_TRY(write_svg_text(sink, start));
  if (context.background_color) {
    SVG_TRY(count_svg_element(sink));
    SVG_TRY(write_svg_text(sink, "<rect x=\"0\" y=\"0\""));
    SVG_TRY(write_svg_attribute(sink, "width", format_unsigned(box.width_nm)));
    SVG_TRY(write_svg_attribute(sink, "height", format_unsigned(box.height_nm)));
    SVG_TRY(write_color_attribute(sink, "fill", *context.background_color, std::nullopt));
    SVG_TRY(write_svg_text(sink, "/>\n"));
  }
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(write_svg_text(sink, "<g"));
  if (box.min_x_nm == INT64_MIN) return std::unexpected(make_fixed_svg_error(FixedSvgError::ViewportXOffsetOverflowed));
  if (box.min_y_nm == INT64_MIN) return std::unexpected(make_fixed_svg_error(FixedSvgError::ViewportYOffsetOverflowed));
  // With min_x_nm = -500 the group gets translate(500 ...), so a point drawn at x = -500 lands on
  // the left edge, 0.
  SVG_TRY(write_svg_attribute(
      sink, "transform",
      "translate(" + format_integer(-box.min_x_nm) + " " + format_integer(-box.min_y_nm) + ")"));
  return write_svg_text(sink, ">\n");
}

}  // namespace sarvel::svg
