// Each list kind visited: block marks read off the typed variant, an operation normalised into
// the caller's slot only when asked, and a zone fill's operation moved to its fill layer.
#include "svg/families/record_operations.h"

#include "svg/drawing/normalize.h"
#include "svg/families/board_attributes.h"
#include "svg/families/schematic_normalize.h"

namespace sarvel::svg {

namespace {

// Only the variant's active alternative is tested, so no field of the operation is read; a drawing
// kind matches neither type and gives None.
template <class Start, class End, class Operation>
BlockMark mark_of(const Operation& op) {
  if (std::holds_alternative<Start>(op)) return BlockMark::Start;
  if (std::holds_alternative<End>(op)) return BlockMark::End;
  return BlockMark::None;
}

// Follows nested groups down to the first value that is not a MetadataGroup and returns a
// reference into the caller's operation, so writes land in place. Every group's inner must be
// non-null, since the loop reads through it at once.
RenderOperation& unwrap_metadata_mut(RenderOperation& operation) {
  RenderOperation* op = &operation;
  while (auto* group = std::get_if<render::MetadataGroup>(&op->value)) op = group->inner.get();
  return *op;
}

}  // namespace

void draw_on_fill_layer(RenderOperation& operation, std::string_view layer) {
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Text carries its layer directly, so it is tested before the kinds that keep theirs in a
        // style. A kind with neither, such as a block mark, compiles to no action.
        if constexpr (std::is_same_v<T, render::Text>) {
          v.layer = layer;
        } else if constexpr (requires { v.style; }) {
          v.style.layer = layer;
        }
      },
      unwrap_metadata_mut(operation).value);
}

std::size_t RecordOperations::size() const {
  return std::visit(
      [](const auto& list) {
        // Plotter is a struct rather than a span, so its count comes from operations; the length
        // of fill_layers plays no part. A default-constructed object holds an empty span and gives
        // 0.
        if constexpr (requires { list.fill_layers; }) {
          return list.operations.size();
        } else {
          return list.size();
        }
      },
      list_);
}

// The index is not checked here or in at(), so i must be below size().
BlockMark RecordOperations::mark(std::size_t i) const {
  return std::visit(
      [i](const auto& list) {
        using List = std::decay_t<decltype(list)>;
        if constexpr (std::is_same_v<List, Plotter>) {
          return BlockMark::None;
        } else if constexpr (std::is_same_v<List, std::span<const RenderOperation>>) {
          // Only the outermost value is tested; a MetadataGroup is not opened and counts as None.
          const RenderOperation& op = list[i];
          if (std::holds_alternative<render::StartBlock>(op.value)) return BlockMark::Start;
          if (std::holds_alternative<render::EndBlock>(op.value)) return BlockMark::End;
          return BlockMark::None;
        } else if constexpr (std::is_same_v<List, std::span<const plot::BoardFootprintOperation>>) {
          return mark_of<plot::BoardFootprintStartBlockOperation, plot::BoardFootprintEndBlockOperation>(list[i]);
        } else if constexpr (std::is_same_v<List, std::span<const plot::SchematicSymbolOperation>>) {
          return mark_of<plot::SchematicSymbolStartBlockOperation, plot::SchematicSymbolEndBlockOperation>(list[i]);
        } else {
          // Sheet operations arrive here by elimination, so a list type added to the variant needs
          // its own branch above.
          return mark_of<plot::SchematicSheetStartBlockOperation, plot::SchematicSheetEndBlockOperation>(list[i]);
        }
      },
      list_);
}

const RenderOperation& RecordOperations::at(std::size_t i, std::optional<RenderOperation>& slot,
                                            std::pmr::memory_resource* memory) const {
  // The spelled-out return type matters: a deduced one would copy the operation, and at() would
  // then return a reference to a temporary.
  return std::visit(
      [&](const auto& list) -> const RenderOperation& {
        using List = std::decay_t<decltype(list)>;
        if constexpr (std::is_same_v<List, std::span<const RenderOperation>>) {
          // The slot stays untouched here, which is how collect_record tells a list read in place
          // from one that was normalised.
          return list[i];
        } else if constexpr (std::is_same_v<List, Plotter>) {
          RenderOperation& op = slot.emplace(normalize_plotter_operation(list.operations[i], memory));
          // With three operations and two fill layers, operations 0 and 1 are moved and operation
          // 2 keeps its own layer; an empty list moves none.
          if (i < list.fill_layers.size()) draw_on_fill_layer(op, list.fill_layers[i]);
          return op;
        } else if constexpr (std::is_same_v<List, std::span<const plot::BoardFootprintOperation>>) {
          return slot.emplace(build_board_data_attributes(list[i], memory));
        } else if constexpr (std::is_same_v<List, std::span<const plot::SchematicSymbolOperation>>) {
          return slot.emplace(normalize_schematic_symbol_step(list[i], memory));
        } else {
          return slot.emplace(normalize_schematic_sheet_step(list[i], memory));
        }
      },
      list_);
}

}  // namespace sarvel::svg
