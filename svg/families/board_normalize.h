// A board record that is not an embedded footprint, as a render record.
#pragma once

#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/plot/plotter_operation.h"
#include "svg/families/render_record.h"

namespace sarvel::svg {

// The operations normalised in order, one for one; the record values are
// only carried, never read, and the texts stay borrowed from the typed
// document. No placement.
RenderRecord normalize_board_operation(std::string_view uuid, std::string_view kind, std::string_view object_id,
                                       std::optional<std::string_view> record_layer, LayerNames record_layers,
                                       const plot::PlotterOperationList& operations,
                                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace sarvel::svg
