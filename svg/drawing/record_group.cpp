// The record group's opening and its placement transform, the angle negated for SVG's
// downward y axis.
#include "svg/drawing/record_group.h"

#include "svg/output/format.h"

namespace sarvel::svg {

std::string placement_transform_text(const RecordPlacement& placement) {
  std::string out;
  if (placement.x_nm != 0 || placement.y_nm != 0) {
    out += "translate(";
    out += format_integer(placement.x_nm);
    out += ' ';
    out += format_integer(placement.y_nm);
    out += ')';
  }
  if (placement.angle_deg != 0) {
    if (!out.empty()) out += ' ';
    // The SVG y axis points down, so a counter-clockwise angle turns negative.
    out += "rotate(";
    out += format_float(-placement.angle_deg);
    out += ')';
  }
  return out;
}

SvgStatus open_record_group(SvgSink& sink, const RecordGroup& group, bool suppress_metadata) {
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(write_svg_text(sink, "<g"));
  if (!suppress_metadata) {
    SVG_TRY(register_svg_id(sink, group.uuid));
    SVG_TRY(write_svg_attribute(sink, "data-ref", group.kind));
    SVG_TRY(write_svg_attribute(sink, "data-object-id", group.object_id));
  }
  if (group.placement) {
    const std::string transform = placement_transform_text(*group.placement);
    if (!transform.empty()) SVG_TRY(write_svg_attribute(sink, "transform", transform));
  }
  return write_svg_text(sink, ">\n");
}

}  // namespace sarvel::svg
