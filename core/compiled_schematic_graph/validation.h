// The checks a finished compiled schematic graph must pass before it leaves
// the engine, in a fixed order: contract literals, row ids, references, then
// ownership and hierarchy. The first violation is the result; the graph is
// only read. All texts compare as exact bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "contracts/contract_error.h"
#include "core/compiled_schematic_graph/model.h"
#include "core/keyed_hash.h"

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

// Row id text to the table of its row.
using RowKindMap = std::unordered_map<std::string_view, GraphRowKind, KeyedTextHash>;

// Built by the row-id stage; borrows the graph's id texts and rows, so it
// must not outlive the graph. Lookups only.
struct GraphRowIndex {
  RowKindMap row_kinds;
  std::unordered_map<std::string_view, const UnitDefinitionRow*, KeyedTextHash> unit_definitions_by_id;
  std::unordered_map<std::string_view, const PageDefinitionRow*, KeyedTextHash> page_definitions_by_id;
  std::unordered_map<std::string_view, const UnitOccurrenceRow*, KeyedTextHash> unit_occurrences_by_id;
  std::unordered_map<std::string_view, const PageOccurrenceRow*, KeyedTextHash> page_occurrences_by_id;
  std::unordered_map<std::string_view, const HierarchyOccurrenceRow*, KeyedTextHash> hierarchy_occurrences_by_id;
  std::unordered_map<std::string_view, const ComponentOccurrenceRow*, KeyedTextHash> component_occurrences_by_id;
  std::unordered_map<std::string_view, const LocalNetOccurrenceRow*, KeyedTextHash> local_net_occurrences_by_id;
  std::unordered_map<std::string_view, const TerminalOccurrenceRow*, KeyedTextHash> terminal_occurrences_by_id;
};

using TextSet = std::unordered_set<std::string_view, KeyedTextHash>;

ValidationResult validate_compiled_graph(const CompiledSchematicGraph& graph);

ValidationResult check_graph_contract_literals(const CompiledSchematicGraph& graph);
ValidationResult check_graph_row_id(RowKindMap& row_kinds,
                                    std::string_view id, GraphRowKind kind);
// `path` is formed by the caller and kept only in the error.
ValidationResult check_graph_reference(const RowKindMap& row_kinds,
                                       std::string_view reference, GraphRowKind expected, std::string path);
// Every child that names the owner is listed by it, and the list holds
// exactly those children, each once.
ValidationResult check_listed_by_owner(std::span<const std::string> listed, const TextSet* inverse,
                                       std::string_view not_listed_message,
                                       std::string_view inconsistency_message);

}  // namespace sarvel
