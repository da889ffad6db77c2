// The checks a finished compiled schematic graph must pass before it leaves
// the engine, in a fixed order: contract literals, row ids, references, then
// ownership and hierarchy. The first violation is the result; the graph is
// only read. All texts compare as exact bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/contract_error.h"
#include "core/compiled_schematic_graph/model.h"
#include "core/hash_slots.h"

namespace sarvel {

// The table a row belongs to, in validation order. Kinds 0 to 7 can be the
// target of a reference; 8 and 9 are recorded for uniqueness only.
enum class GraphRowKind : std::uint8_t {
  UnitDefinition = 0,
  PageDefinition = 1,
  UnitOccurrence = 2,
  PageOccurrence = 3,
  HierarchyOccurrence = 4,
  ComponentOccurrence = 5,
  LocalNetOccurrence = 6,
  TerminalOccurrence = 7,
  HierarchyTerminalBinding = 8,
  GraphicalArtifactLink = 9,
};

std::string_view graph_row_literal(GraphRowKind kind);

using ValidationResult = std::expected<void, ContractError>;

// Every row id of a graph with its table and its position there: one slot
// table over all ten tables, made once with room for the rows it will hold,
// looked up by id value (an id's bytes, or its text when it is not held as bytes).
// Holds copies of the ids, so it may outlive the rows; lookups only.
class GraphRowIndex {
 public:
  struct Row {
    GraphRowKind kind;
    std::uint32_t index;
  };
  explicit GraphRowIndex(std::size_t rows);
  // False, and nothing recorded, when `id` is there already.
  bool insert(const RowId& id, GraphRowKind kind, std::size_t index);
  std::optional<Row> find(const RowId& id) const;
  // Loads the slot where `id` would be, for an insert or find soon after.
  void prefetch(const RowId& id) const { slots_.prefetch(row_id_hash(id)); }
  // The position of the row of `kind` whose id is `id`.
  std::optional<std::uint32_t> find(const RowId& id, GraphRowKind kind) const;

 private:
  struct Entry {
    RowId id;
    std::uint32_t index;
    GraphRowKind kind;
  };
  std::size_t slot_of(const RowId& id, std::uint64_t hash) const;

  std::vector<Entry> entries_;
  HashSlots slots_;
};

ValidationResult validate_compiled_graph(const CompiledSchematicGraph& graph);

ValidationResult check_graph_contract_literals(const CompiledSchematicGraph& graph);
// Checks the form of `id`, then records it as row `row` of the table of `kind`.
ValidationResult check_graph_row_id(GraphRowIndex& index, const RowId& id, GraphRowKind kind, std::size_t row = 0);
// `path` is formed by the caller and kept only in the error.
ValidationResult check_graph_reference(const GraphRowIndex& index, const RowId& reference, GraphRowKind expected,
                                       std::string path);

}  // namespace sarvel
