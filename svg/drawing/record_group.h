// The group element that wraps one record of a plot document.
//
// Every record loop calls it once per record, before the record's
// operations, and closes the group itself with "</g>\n":
//
//   SVG_TRY(open_record_group(sink, RecordGroup{uuid, kind, object_id}, context.suppress_group_metadata));
//   ... the record's operations ...
//   SVG_TRY(write_svg_text(sink, "</g>\n"));
//
// Symbol and footprint records leave `placement` empty; a placed record
// (an embedded footprint of a board) sets it and gets a transform, even
// when the metadata is suppressed. All texts are borrowed for the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "svg/output/errors.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// Nanometres and degrees, as the record gives them.
struct RecordPlacement {
  std::int64_t x_nm = 0;
  std::int64_t y_nm = 0;
  double angle_deg = 0;
};

struct RecordGroup {
  std::string_view uuid;       // the group id; an empty one writes no id
  std::string_view kind;       // data-ref
  std::string_view object_id;  // data-object-id
  std::optional<RecordPlacement> placement;
};

// Counts one element, then writes "<g", the id, data-ref and
// data-object-id (unless suppressed), the transform of a placement, ">\n".
SvgStatus open_record_group(SvgSink& sink, const RecordGroup& group, bool suppress_metadata);

// "translate(x y) rotate(-angle)", each part left out when it is zero;
// empty at the origin without rotation.
std::string placement_transform_text(const RecordPlacement& placement);

}  // namespace sarvel::svg
