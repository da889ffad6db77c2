// The operations of one board or schematic record as the record stream and
// the block walk read them: in order, each normalised when it is asked for
// and dropped after use, so a record of many operations never holds them
// all as render operations at once. A list already normalised is read in
// place.
//
//   const RecordOperations ops(record.operations);  // a typed list of the document
//   std::optional<RenderOperation> slot;
//   for (std::size_t i = 0; i < ops.size(); ++i) {
//     const RenderOperation& op = ops.at(i, slot, &arena);
//     ...                                           // use op
//     slot.reset();
//     arena.reset();
//   }
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <variant>

#include "contracts/plot/board_footprint_operation.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/schematic_operations.h"
#include "svg/drawing/render_operation.h"

namespace sarvel::svg {

// What an operation is to the block structure, known without normalising it.
enum class BlockMark : std::uint8_t { None, Start, End };

class RecordOperations {
 public:
  RecordOperations() = default;
  // Normalised already; borrowed.
  RecordOperations(std::span<const RenderOperation> operations) : list_(operations) {}
  // Board and schematic plotter lists. With fill layers (a zone fill), the
  // i-th operation is drawn on fill_layers[i], whatever layer it names.
  explicit RecordOperations(std::span<const plot::PlotterOperation> operations, LayerNames fill_layers = {})
      : list_(Plotter{operations, fill_layers}) {}
  // An embedded board footprint: each operation with its data attributes.
  explicit RecordOperations(std::span<const plot::BoardFootprintOperation> operations) : list_(operations) {}
  explicit RecordOperations(std::span<const plot::SchematicSymbolOperation> operations) : list_(operations) {}
  explicit RecordOperations(std::span<const plot::SchematicSheetOperation> operations) : list_(operations) {}

  std::size_t size() const;
  BlockMark mark(std::size_t i) const;

  // Operation i: the list's own, or made into `slot` (replacing what it
  // held) with its point lists in `memory`, valid while both hold it. A
  // StartBlock or EndBlock takes nothing from `memory`.
  const RenderOperation& at(std::size_t i, std::optional<RenderOperation>& slot,
                            std::pmr::memory_resource* memory) const;

 private:
  struct Plotter {
    std::span<const plot::PlotterOperation> operations;
    LayerNames fill_layers;
  };
  std::variant<std::span<const RenderOperation>, Plotter, std::span<const plot::BoardFootprintOperation>,
               std::span<const plot::SchematicSymbolOperation>, std::span<const plot::SchematicSheetOperation>>
      list_;
};

// Draws a zone fill's operation on its fill layer: a Line, Arc, Circle,
// Rect, Poly, Bezier or Text (looked at through any MetadataGroup) takes
// `layer`; any other variant keeps its own.
void draw_on_fill_layer(RenderOperation& operation, std::string_view layer);

}  // namespace sarvel::svg
