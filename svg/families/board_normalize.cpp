// A single loop: each operation normalised in turn, the record's values copied across.
#include "svg/families/board_normalize.h"

#include "svg/drawing/normalize.h"

namespace sarvel::svg {

// Carries one board record into render form: the placement keeps its default, and point lists made
// while normalising come from `memory`, so that resource must outlive the returned record.
RenderRecord normalize_board_operation(std::string_view uuid, std::string_view kind, std::string_view object_id,
                                       std::optional<std::string_view> record_layer, LayerNames record_layers,
                                       const plot::PlotterOperationList& operations,
                                       std::pmr::memory_resource* memory) {
  RenderRecord out;
  out.kind = kind;
  // One allocation up front, so the one-for-one loop does not move finished operations as it
  // grows.
  out.operations.reserve(operations.size());
  for (const plot::PlotterOperation& op : operations) out.operations.push_back(normalize_plotter_operation(op, memory));
  out.uuid = uuid;
  out.object_id = object_id;
  out.record_layers = record_layers;
  out.record_layer = record_layer;
  return out;
}

}  // namespace sarvel::svg
