// Start blocks copied into render form, and the symbol and sheet steps, which send every
// drawing kind to the plotter normaliser.
#include "svg/families/schematic_normalize.h"

#include "svg/drawing/normalize.h"

namespace sarvel::svg {

namespace {

// The attributes in ascending key order, each key once (the contract has
// let through only the few keys of a pin block).
template <plot::SchematicBlockOwner O>
RenderOperation start_block(const plot::SchematicStartBlock<O>& block) {
  render::StartBlock out{std::string(block.data_ref), {}, block.label, block.data_uuid, block.object_id};
  out.extra_attrs.reserve(block.extra_attrs.size());
  for (const auto& [key, value] : block.extra_attrs.sorted()) out.extra_attrs.emplace_back(key, value);
  return {std::move(out)};
}

// A drawing kind goes through the plotter normaliser by way of the
// plotter union, which holds every kind a schematic list can carry.
struct StepNormalizer {
  std::pmr::memory_resource* memory;

  template <plot::SchematicBlockOwner O>
  RenderOperation operator()(const plot::SchematicStartBlock<O>& block) const {
    return start_block(block);
  }
  RenderOperation operator()(const plot::SchematicSheetEndBlockOperation&) const { return {render::EndBlock{}}; }
  RenderOperation operator()(const plot::SchematicSymbolEndBlockOperation&) const { return {render::EndBlock{}}; }
  template <class Drawing>
  RenderOperation operator()(const Drawing& op) const {
    return PlotterNormalizer{memory}(op);
  }
};

template <class Ops, class Step>
RenderOperationList normalize_list(const Ops& operations, Step step) {
  RenderOperationList out;
  out.reserve(operations.size());
  for (const auto& op : operations) out.push_back(step(op));
  return out;
}

}  // namespace

RenderOperationList normalize_schematic_operation(std::span<const plot::PlotterOperation> operations,
                                                  std::pmr::memory_resource* memory) {
  return normalize_list(operations, [memory](const plot::PlotterOperation& op) {
    return normalize_plotter_operation(op, memory);
  });
}

RenderOperation normalize_schematic_symbol_step(const plot::SchematicSymbolOperation& operation,
                                                std::pmr::memory_resource* memory) {
  return std::visit(StepNormalizer{memory}, operation);
}

RenderOperation normalize_schematic_sheet_step(const plot::SchematicSheetOperation& operation,
                                               std::pmr::memory_resource* memory) {
  return std::visit(StepNormalizer{memory}, operation);
}

RenderOperationList normalize_schematic_symbol_operation(std::span<const plot::SchematicSymbolOperation> operations,
                                                         std::pmr::memory_resource* memory) {
  return normalize_list(operations, [memory](const plot::SchematicSymbolOperation& op) {
    return normalize_schematic_symbol_step(op, memory);
  });
}

RenderOperationList normalize_schematic_sheet_operations(std::span<const plot::SchematicSheetOperation> operations,
                                                         std::pmr::memory_resource* memory) {
  return normalize_list(operations, [memory](const plot::SchematicSheetOperation& op) {
    return normalize_schematic_sheet_step(op, memory);
  });
}

}  // namespace sarvel::svg
