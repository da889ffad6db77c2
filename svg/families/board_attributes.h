// The operations of a footprint embedded in a board, as render operations
// that keep where each element came from as data attributes.
#pragma once

#include <memory_resource>

#include "contracts/plot/board_footprint_operation.h"
#include "svg/drawing/render_operation.h"

namespace sarvel::svg {

// Names without the "data-" prefix, in ascending byte order: component,
// component-uid, component-uuid, footprint, footprint-graphic-kind,
// footprint-object-index, footprint-primitive, footprint-subop-index,
// footprint-text-role, fp-text-type, layer-name, layer-role, primitive,
// property-name (the optional ones when present). Empty values stay; the
// emitter skips them. Null attributes give an empty list.
AttributeList build_child_data_attributes(const plot::BoardFootprintChildAttrs* attributes);

// A drawing operation becomes what its base plotter operation normalises
// to, wrapped in a MetadataGroup when any of its five footprint keys is
// present. A pad block's StartBlock keeps its data_ref ("pad", "pad_hole")
// and its attributes in their fixed order ending with "primitive". Never
// fails; texts are borrowed from `operation`.
// Point lists go to `memory`.
RenderOperation build_board_data_attributes(const plot::BoardFootprintOperation& operation,
                                            std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace sarvel::svg
