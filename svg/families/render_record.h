// One board or schematic record with its operations normalised: what the
// family drivers build and the record stream writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/drawing/record_group.h"
#include "svg/drawing/render_operation.h"
#include "svg/families/record_operations.h"

namespace sarvel::svg {

// Borrows its kind, uuid, object_id and layer texts from the typed
// document (or static words), which must outlive it; owns its operations.
struct RenderRecord {
  std::optional<RecordPlacement> placement;  // embedded board footprints only: the group transform
  std::string_view kind;                     // data-ref, and the default role with the source kind code
  std::vector<RenderOperation> operations;
  std::string_view uuid;                     // the group id; empty writes none
  std::string_view object_id;
  LayerNames record_layers;                  // lent to operations without a layer list
  std::optional<std::string_view> record_layer;  // lent to operations without a layer
};

// The same record as the record stream reads it, its operations made one
// at a time (from the typed document) or read in place; borrows everything.
struct RecordView {
  std::optional<RecordPlacement> placement;
  std::string_view kind;
  RecordOperations operations;
  std::string_view uuid;
  std::string_view object_id;
  LayerNames record_layers;
  std::optional<std::string_view> record_layer;
};

inline RecordView view_of(const RenderRecord& r) {
  return {r.placement, r.kind, RecordOperations(r.operations), r.uuid, r.object_id, r.record_layers, r.record_layer};
}

// A view of typed operations with each one normalised (point lists in
// `memory`) and collected into one record. A view of a normalised list has
// nothing to collect: its operations are not copied.
RenderRecord collect_record(const RecordView& view, std::pmr::memory_resource* memory);

}  // namespace sarvel::svg
