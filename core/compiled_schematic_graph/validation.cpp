#include "core/compiled_schematic_graph/validation.h"

#include <string>
#include <vector>

namespace sarvel {
namespace {

constexpr std::string_view kUnsupportedContract = "unsupported_contract";
constexpr std::string_view kInvalidRowId = "invalid_row_id";
constexpr std::string_view kDuplicateRowId = "duplicate_row_id";
constexpr std::string_view kUnresolvedReference = "unresolved_reference";
constexpr std::string_view kWrongReferenceType = "wrong_reference_type";
constexpr std::string_view kInvalidOwnership = "invalid_ownership";
constexpr std::string_view kHierarchyCycle = "hierarchy_cycle";

constexpr std::string_view kLiteralMismatch = "value does not match the registered a0 contract literal";
constexpr std::string_view kRowIdForm = "compiled schematic graph row ids must be RFC 4122 UUIDv7 values";
constexpr std::string_view kRowIdUnique = "compiled schematic graph row ids must be unique";
constexpr std::string_view kReferenceUnresolved = "compiled schematic graph reference does not resolve";
constexpr std::string_view kHierarchyAcyclic = "schematic hierarchy occurrences must be acyclic";

using RowKinds = RowKindMap;

ContractError contract_error(std::string_view code, std::string path, std::string_view message) {
  return ContractError{code, std::move(path), message};
}

std::unexpected<ContractError> ownership_error(std::string_view message) {
  return std::unexpected(contract_error(kInvalidOwnership, "$", message));
}

// "$.table[row]" followed by `rest`.
std::string row_path(std::string_view table, std::size_t row, std::string_view rest) {
  std::string path = "$.";
  path.append(table).append("[").append(std::to_string(row)).append("]").append(rest);
  return path;
}

std::string element_path(std::string_view table, std::size_t row, std::string_view field, std::size_t element) {
  std::string path = row_path(table, row, ".");
  path.append(field).append("[").append(std::to_string(element)).append("]");
  return path;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool has_row_id_form(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (id[i] != '-') return false;
    } else if (!is_hex(id[i])) {
      return false;
    }
  }
  if (id[14] != '7') return false;
  switch (id[19]) {
    case '8': case '9': case 'a': case 'b': case 'A': case 'B': return true;
    default: return false;
  }
}

// The reference check with the path made only on failure.
template <class PathFn>
ValidationResult check_reference(const RowKinds& row_kinds, std::string_view reference, GraphRowKind expected,
                                 PathFn path) {
  if (reference.empty()) return {};
  auto it = row_kinds.find(reference);
  if (it == row_kinds.end()) return std::unexpected(contract_error(kUnresolvedReference, path(), kReferenceUnresolved));
  if (it->second != expected) {
    return std::unexpected(contract_error(kWrongReferenceType, path(), graph_row_literal(expected)));
  }
  return {};
}

template <class Row>
ValidationResult check_row_type_literal(std::string_view table, const std::vector<Row>& rows,
                                        std::string_view literal) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].type != literal) {
      return std::unexpected(contract_error(kUnsupportedContract, row_path(table, i, ".type"), kLiteralMismatch));
    }
  }
  return {};
}

ValidationResult check_artifact_key_literal(std::size_t link, std::string_view artifact_key) {
  if (artifact_key == kDrawingSceneArtifactKey) return {};
  return std::unexpected(contract_error(
      kUnsupportedContract, row_path("graphical_artifact_links", link, ".artifact_key"), kLiteralMismatch));
}

template <class Row>
ValidationResult index_rows(GraphRowIndex& index, const std::vector<Row>& rows, GraphRowKind kind,
                            std::unordered_map<std::string_view, const Row*, KeyedTextHash>* by_id) {
  if (by_id) by_id->reserve(rows.size());  // sized once, never rehashed
  for (const Row& row : rows) {
    if (auto r = check_graph_row_id(index.row_kinds, row.id, kind); !r) return r;
    if (by_id) by_id->emplace(row.id, &row);
  }
  return {};
}

ValidationResult build_row_index(const CompiledSchematicGraph& g, GraphRowIndex& index) {
  index.row_kinds.reserve(g.unit_definitions.size() + g.page_definitions.size() + g.unit_occurrences.size() +
                          g.page_occurrences.size() + g.hierarchy_occurrences.size() +
                          g.component_occurrences.size() + g.local_net_occurrences.size() +
                          g.terminal_occurrences.size() + g.hierarchy_terminal_bindings.size() +
                          g.graphical_artifact_links.size());
  using K = GraphRowKind;
  if (auto r = index_rows(index, g.unit_definitions, K::UnitDefinition, &index.unit_definitions_by_id); !r) return r;
  if (auto r = index_rows(index, g.page_definitions, K::PageDefinition, &index.page_definitions_by_id); !r) return r;
  if (auto r = index_rows(index, g.unit_occurrences, K::UnitOccurrence, &index.unit_occurrences_by_id); !r) return r;
  if (auto r = index_rows(index, g.page_occurrences, K::PageOccurrence, &index.page_occurrences_by_id); !r) return r;
  if (auto r = index_rows(index, g.hierarchy_occurrences, K::HierarchyOccurrence, &index.hierarchy_occurrences_by_id);
      !r) {
    return r;
  }
  if (auto r = index_rows(index, g.component_occurrences, K::ComponentOccurrence, &index.component_occurrences_by_id);
      !r) {
    return r;
  }
  if (auto r = index_rows(index, g.local_net_occurrences, K::LocalNetOccurrence, &index.local_net_occurrences_by_id);
      !r) {
    return r;
  }
  if (auto r = index_rows(index, g.terminal_occurrences, K::TerminalOccurrence, &index.terminal_occurrences_by_id);
      !r) {
    return r;
  }
  if (auto r = index_rows<HierarchyTerminalBindingRow>(index, g.hierarchy_terminal_bindings,
                                                       K::HierarchyTerminalBinding, nullptr);
      !r) {
    return r;
  }
  return index_rows<GraphicalArtifactLinkRow>(index, g.graphical_artifact_links, K::GraphicalArtifactLink, nullptr);
}

ValidationResult check_references(const CompiledSchematicGraph& g, const RowKinds& kinds) {
  using K = GraphRowKind;
  auto field = [](std::string_view table, std::size_t row, std::string_view name) {
    return [=] { return row_path(table, row, std::string(".").append(name)); };
  };
  for (std::size_t i = 0; i < g.unit_definitions.size(); ++i) {
    const auto& refs = g.unit_definitions[i].page_definition_refs;
    for (std::size_t e = 0; e < refs.size(); ++e) {
      auto r = check_reference(kinds, refs[e], K::PageDefinition,
                               [&] { return element_path("unit_definitions", i, "page_definition_refs", e); });
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.page_definitions.size(); ++i) {
    auto r = check_reference(kinds, g.page_definitions[i].unit_definition_ref, K::UnitDefinition,
                             field("page_definitions", i, "unit_definition_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.unit_occurrences.size(); ++i) {
    const UnitOccurrenceRow& u = g.unit_occurrences[i];
    if (auto r = check_reference(kinds, u.unit_definition_ref, K::UnitDefinition,
                                 field("unit_occurrences", i, "unit_definition_ref"));
        !r) {
      return r;
    }
    if (u.parent_hierarchy_occurrence_ref) {
      auto r = check_reference(kinds, *u.parent_hierarchy_occurrence_ref, K::HierarchyOccurrence,
                               field("unit_occurrences", i, "parent_hierarchy_occurrence_ref"));
      if (!r) return r;
    }
    for (std::size_t e = 0; e < u.page_occurrence_refs.size(); ++e) {
      auto r = check_reference(kinds, u.page_occurrence_refs[e], K::PageOccurrence,
                               [&] { return element_path("unit_occurrences", i, "page_occurrence_refs", e); });
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.page_occurrences.size(); ++i) {
    const PageOccurrenceRow& p = g.page_occurrences[i];
    if (auto r = check_reference(kinds, p.page_definition_ref, K::PageDefinition,
                                 field("page_occurrences", i, "page_definition_ref"));
        !r) {
      return r;
    }
    if (auto r = check_reference(kinds, p.unit_occurrence_ref, K::UnitOccurrence,
                                 field("page_occurrences", i, "unit_occurrence_ref"));
        !r) {
      return r;
    }
  }
  for (std::size_t i = 0; i < g.hierarchy_occurrences.size(); ++i) {
    const HierarchyOccurrenceRow& h = g.hierarchy_occurrences[i];
    const std::pair<std::string_view, std::pair<const std::string*, K>> checks[] = {
        {"parent_unit_occurrence_ref", {&h.parent_unit_occurrence_ref, K::UnitOccurrence}},
        {"parent_page_occurrence_ref", {&h.parent_page_occurrence_ref, K::PageOccurrence}},
        {"child_unit_occurrence_ref", {&h.child_unit_occurrence_ref, K::UnitOccurrence}},
    };
    for (const auto& [name, target] : checks) {
      auto r = check_reference(kinds, *target.first, target.second, field("hierarchy_occurrences", i, name));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.component_occurrences.size(); ++i) {
    auto r = check_reference(kinds, g.component_occurrences[i].page_occurrence_ref, K::PageOccurrence,
                             field("component_occurrences", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.local_net_occurrences.size(); ++i) {
    auto r = check_reference(kinds, g.local_net_occurrences[i].page_occurrence_ref, K::PageOccurrence,
                             field("local_net_occurrences", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.terminal_occurrences.size(); ++i) {
    const TerminalOccurrenceRow& t = g.terminal_occurrences[i];
    if (auto r = check_reference(kinds, t.page_occurrence_ref, K::PageOccurrence,
                                 field("terminal_occurrences", i, "page_occurrence_ref"));
        !r) {
      return r;
    }
    if (t.local_net_occurrence_ref) {
      auto r = check_reference(kinds, *t.local_net_occurrence_ref, K::LocalNetOccurrence,
                               field("terminal_occurrences", i, "local_net_occurrence_ref"));
      if (!r) return r;
    }
    if (t.component_occurrence_ref) {
      auto r = check_reference(kinds, *t.component_occurrence_ref, K::ComponentOccurrence,
                               field("terminal_occurrences", i, "component_occurrence_ref"));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.hierarchy_terminal_bindings.size(); ++i) {
    const HierarchyTerminalBindingRow& b = g.hierarchy_terminal_bindings[i];
    const std::pair<std::string_view, std::pair<const std::string*, K>> checks[] = {
        {"hierarchy_occurrence_ref", {&b.hierarchy_occurrence_ref, K::HierarchyOccurrence}},
        {"parent_terminal_occurrence_ref", {&b.parent_terminal_occurrence_ref, K::TerminalOccurrence}},
        {"child_terminal_occurrence_ref", {&b.child_terminal_occurrence_ref, K::TerminalOccurrence}},
    };
    for (const auto& [name, target] : checks) {
      auto r = check_reference(kinds, *target.first, target.second, field("hierarchy_terminal_bindings", i, name));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.graphical_artifact_links.size(); ++i) {
    auto r = check_reference(kinds, g.graphical_artifact_links[i].page_occurrence_ref, K::PageOccurrence,
                             field("graphical_artifact_links", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  return {};
}

using SetsByOwner = std::unordered_map<std::string_view, TextSet, KeyedTextHash>;

template <class Map>
auto find_row(const Map& map, std::string_view id) -> typename Map::mapped_type {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

const TextSet* find_set(const SetsByOwner& sets, std::string_view owner) {
  auto it = sets.find(owner);
  return it == sets.end() ? nullptr : &it->second;
}

ValidationResult check_page_definitions_listed(const CompiledSchematicGraph& g) {
  SetsByOwner pages_by_unit;
  for (const PageDefinitionRow& p : g.page_definitions) pages_by_unit[p.unit_definition_ref].insert(p.id);
  for (const UnitDefinitionRow& u : g.unit_definitions) {
    auto r = check_listed_by_owner(u.page_definition_refs, find_set(pages_by_unit, u.id),
                                   "page definition is not listed by its owning unit",
                                   "unit definition page ownership inverse is inconsistent");
    if (!r) return r;
  }
  return {};
}

ValidationResult check_page_occurrence_owners(const CompiledSchematicGraph& g, const GraphRowIndex& index,
                                              SetsByOwner& pages_by_unit_occurrence) {
  for (const PageOccurrenceRow& p : g.page_occurrences) {
    const PageDefinitionRow* definition = find_row(index.page_definitions_by_id, p.page_definition_ref);
    if (!definition) return ownership_error("page occurrence definition is unresolved");
    const UnitOccurrenceRow* unit = find_row(index.unit_occurrences_by_id, p.unit_occurrence_ref);
    if (!unit) return ownership_error("page occurrence unit owner is unresolved");
    if (definition->unit_definition_ref != unit->unit_definition_ref) {
      return ownership_error("page occurrence definition has the wrong unit owner");
    }
    pages_by_unit_occurrence[p.unit_occurrence_ref].insert(p.id);
  }
  return {};
}

using ParentMap = std::unordered_map<std::string_view, std::string_view, KeyedTextHash>;

ValidationResult check_hierarchy_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index,
                                           ParentMap& unit_parents) {
  std::unordered_map<std::string_view, std::string_view, KeyedTextHash> hierarchy_by_child_unit;
  hierarchy_by_child_unit.reserve(g.hierarchy_occurrences.size());
  unit_parents.reserve(g.hierarchy_occurrences.size());
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) {
    const PageOccurrenceRow* parent_page = find_row(index.page_occurrences_by_id, h.parent_page_occurrence_ref);
    if (!parent_page) return ownership_error("hierarchy parent page is unresolved");
    if (parent_page->unit_occurrence_ref != h.parent_unit_occurrence_ref) {
      return ownership_error("hierarchy parent page has the wrong unit owner");
    }
    if (!hierarchy_by_child_unit.emplace(h.child_unit_occurrence_ref, h.id).second) {
      return ownership_error("unit occurrence has multiple incoming hierarchy owners");
    }
    const UnitOccurrenceRow* child = find_row(index.unit_occurrences_by_id, h.child_unit_occurrence_ref);
    if (!child) return ownership_error("hierarchy child unit is unresolved");
    if (!child->parent_hierarchy_occurrence_ref || *child->parent_hierarchy_occurrence_ref != h.id) {
      return ownership_error("unit occurrence hierarchy inverse is inconsistent");
    }
    unit_parents.emplace(h.child_unit_occurrence_ref, h.parent_unit_occurrence_ref);
  }
  for (const UnitOccurrenceRow& u : g.unit_occurrences) {
    auto it = hierarchy_by_child_unit.find(u.id);
    bool consistent = it == hierarchy_by_child_unit.end()
                          ? !u.parent_hierarchy_occurrence_ref
                          : u.parent_hierarchy_occurrence_ref && *u.parent_hierarchy_occurrence_ref == it->second;
    if (!consistent) return ownership_error("unit occurrence hierarchy inverse is inconsistent");
  }
  return {};
}

// Every walk ends at a marked id or at a root and marks at least one id, so
// the whole check is linear. Any cycle reads the same, so the order of the
// starting ids does not matter.
ValidationResult check_hierarchy_acyclic(const std::unordered_map<std::string_view, const UnitOccurrenceRow*, KeyedTextHash>& units,
                                         const ParentMap& unit_parents) {
  enum class Mark : std::uint8_t { Visiting, Done };
  std::unordered_map<std::string_view, Mark, KeyedTextHash> marks;
  marks.reserve(units.size());
  std::vector<std::string_view> path;
  for (const auto& [start, row] : units) {
    (void)row;
    if (auto it = marks.find(start); it != marks.end() && it->second == Mark::Done) continue;
    path.clear();
    std::string_view x = start;
    while (true) {
      auto it = marks.find(x);
      if (it != marks.end()) {
        if (it->second == Mark::Visiting) {
          return std::unexpected(contract_error(kHierarchyCycle, "$.hierarchy_occurrences", kHierarchyAcyclic));
        }
        break;
      }
      marks.emplace(x, Mark::Visiting);
      path.push_back(x);
      auto parent = unit_parents.find(x);
      if (parent == unit_parents.end()) break;
      x = parent->second;
    }
    for (std::string_view id : path) marks[id] = Mark::Done;
  }
  return {};
}

ValidationResult check_terminal_ownership(const std::vector<TerminalOccurrenceRow>& terminals,
                                          const GraphRowIndex& index) {
  for (const TerminalOccurrenceRow& t : terminals) {
    if (t.component_occurrence_ref) {
      const ComponentOccurrenceRow* c = find_row(index.component_occurrences_by_id, *t.component_occurrence_ref);
      if (!c) return ownership_error("terminal component owner is unresolved");
      if (c->page_occurrence_ref != t.page_occurrence_ref) {
        return ownership_error("terminal and component occurrence owners differ");
      }
    }
    if (t.local_net_occurrence_ref) {
      const LocalNetOccurrenceRow* n = find_row(index.local_net_occurrences_by_id, *t.local_net_occurrence_ref);
      if (!n) return ownership_error("terminal local-net owner is unresolved");
      if (n->page_occurrence_ref != t.page_occurrence_ref) {
        return ownership_error("terminal and local-net occurrence owners differ");
      }
    }
    if (t.role == TerminalRole::ComponentPin) {
      if (!t.component_occurrence_ref && !t.carries(ResolutionDiagnostic::ComponentOccurrenceUnresolved)) {
        return ownership_error("component-pin terminal needs component ownership or a diagnostic");
      }
      if (!t.design_component_pin_ref && !t.carries(ResolutionDiagnostic::LogicalPinUnresolved)) {
        return ownership_error("component-pin terminal needs logical-pin ownership or a diagnostic");
      }
    }
  }
  return {};
}

ValidationResult check_binding_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  SetsByOwner pages_of_unit;
  for (const PageOccurrenceRow& p : g.page_occurrences) pages_of_unit[p.unit_occurrence_ref].insert(p.id);
  TextSet bound_sheet_entries;
  bound_sheet_entries.reserve(g.hierarchy_terminal_bindings.size());
  for (const HierarchyTerminalBindingRow& b : g.hierarchy_terminal_bindings) {
    const HierarchyOccurrenceRow* h = find_row(index.hierarchy_occurrences_by_id, b.hierarchy_occurrence_ref);
    if (!h) return ownership_error("binding hierarchy is unresolved");
    const TerminalOccurrenceRow* parent = find_row(index.terminal_occurrences_by_id, b.parent_terminal_occurrence_ref);
    if (!parent) return ownership_error("binding parent terminal is unresolved");
    const TerminalOccurrenceRow* child = find_row(index.terminal_occurrences_by_id, b.child_terminal_occurrence_ref);
    if (!child) return ownership_error("binding child terminal is unresolved");
    if (parent->role != TerminalRole::SheetEntry || child->role != TerminalRole::Port) {
      return ownership_error("hierarchy binding must connect a sheet_entry to a port");
    }
    if (parent->page_occurrence_ref != h->parent_page_occurrence_ref) {
      return ownership_error("hierarchy binding parent terminal has wrong page owner");
    }
    const TextSet* child_pages = find_set(pages_of_unit, h->child_unit_occurrence_ref);
    if (!child_pages || !child_pages->contains(child->page_occurrence_ref)) {
      return ownership_error("hierarchy binding child terminal has wrong unit owner");
    }
    std::optional<std::string_view> net;
    for (const std::optional<std::string>* ref : {&parent->design_net_ref, &child->design_net_ref, &b.design_net_ref}) {
      if (!*ref || (*ref)->empty()) continue;
      if (net && *net != **ref) return ownership_error("hierarchy binding resolves to different design nets");
      net = **ref;
    }
    bound_sheet_entries.insert(parent->id);
  }
  TextSet pages_with_sheets;
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) pages_with_sheets.insert(h.parent_page_occurrence_ref);
  if (pages_with_sheets.empty() || g.terminal_occurrences.empty()) return {};
  for (const TerminalOccurrenceRow& t : g.terminal_occurrences) {
    if (t.role != TerminalRole::SheetEntry || !pages_with_sheets.contains(t.page_occurrence_ref)) continue;
    if (!t.design_net_ref && !t.carries(ResolutionDiagnostic::DesignNetUnresolved)) {
      return ownership_error("hierarchy sheet-entry terminal needs a design net or diagnostic");
    }
    if (bound_sheet_entries.contains(t.id)) continue;
    if (!t.carries(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved)) {
      return ownership_error("hierarchy sheet-entry terminal needs a binding or diagnostic");
    }
  }
  return {};
}

struct Selector {
  std::string_view page;
  std::string_view artifact_key;
  std::string_view element_id;
  friend bool operator==(const Selector&, const Selector&) = default;
};
struct SelectorHash {
  std::size_t operator()(const Selector& s) const {
    std::uint64_t v = keyed_hash_combine(keyed_hash(s.page), keyed_hash(s.artifact_key));
    return static_cast<std::size_t>(keyed_hash_combine(v, keyed_hash(s.element_id)));
  }
};

GraphRowKind kind_of_target(ArtifactTargetType type) {
  switch (type) {
    case ArtifactTargetType::ComponentOccurrence: return GraphRowKind::ComponentOccurrence;
    case ArtifactTargetType::HierarchyOccurrence: return GraphRowKind::HierarchyOccurrence;
    case ArtifactTargetType::TerminalOccurrence: return GraphRowKind::TerminalOccurrence;
    case ArtifactTargetType::LocalNetOccurrence: return GraphRowKind::LocalNetOccurrence;
    case ArtifactTargetType::PageOccurrence: return GraphRowKind::PageOccurrence;
  }
  return GraphRowKind::ComponentOccurrence;
}

// The page a link target lies on, or none when the target row is missing.
std::optional<std::string_view> target_page(const GraphRowIndex& index, ArtifactTargetType type,
                                            std::string_view ref) {
  switch (type) {
    case ArtifactTargetType::ComponentOccurrence:
      if (auto* r = find_row(index.component_occurrences_by_id, ref)) return r->page_occurrence_ref;
      return std::nullopt;
    case ArtifactTargetType::HierarchyOccurrence:
      if (auto* r = find_row(index.hierarchy_occurrences_by_id, ref)) return r->parent_page_occurrence_ref;
      return std::nullopt;
    case ArtifactTargetType::TerminalOccurrence:
      if (auto* r = find_row(index.terminal_occurrences_by_id, ref)) return r->page_occurrence_ref;
      return std::nullopt;
    case ArtifactTargetType::LocalNetOccurrence:
      if (auto* r = find_row(index.local_net_occurrences_by_id, ref)) return r->page_occurrence_ref;
      return std::nullopt;
    case ArtifactTargetType::PageOccurrence:
      if (auto* r = find_row(index.page_occurrences_by_id, ref)) return std::string_view(r->id);
      return std::nullopt;
  }
  return std::nullopt;
}

ValidationResult check_artifact_targets(const std::vector<GraphicalArtifactLinkRow>& links,
                                        const GraphRowIndex& index) {
  std::unordered_map<Selector, std::pair<ArtifactTargetType, std::string_view>, SelectorHash> selectors;
  selectors.reserve(links.size());
  for (const GraphicalArtifactLinkRow& link : links) {
    auto [it, inserted] = selectors.try_emplace(Selector{link.page_occurrence_ref, link.artifact_key, link.element_id},
                                                link.target_type, link.target_ref);
    if (!inserted && (it->second.first != link.target_type || it->second.second != link.target_ref)) {
      return ownership_error("graphical artifact selector resolves to multiple targets");
    }
    auto r = check_reference(index.row_kinds, link.target_ref, kind_of_target(link.target_type),
                             [] { return std::string("$.graphical_artifact_links[].target_ref"); });
    if (!r) return r;
    std::optional<std::string_view> page = target_page(index, link.target_type, link.target_ref);
    if (!page) return ownership_error("graphical artifact target is unresolved");
    if (*page != link.page_occurrence_ref) return ownership_error("graphical artifact target has wrong page owner");
  }
  return {};
}

ValidationResult check_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  if (auto r = check_page_definitions_listed(g); !r) return r;
  SetsByOwner pages_by_unit_occurrence;
  if (auto r = check_page_occurrence_owners(g, index, pages_by_unit_occurrence); !r) return r;
  for (const UnitOccurrenceRow& u : g.unit_occurrences) {
    auto r = check_listed_by_owner(u.page_occurrence_refs, find_set(pages_by_unit_occurrence, u.id),
                                   "page occurrence is not listed by its owning unit occurrence",
                                   "unit occurrence page ownership inverse is inconsistent");
    if (!r) return r;
  }
  ParentMap unit_parents;
  if (auto r = check_hierarchy_ownership(g, index, unit_parents); !r) return r;
  if (auto r = check_hierarchy_acyclic(index.unit_occurrences_by_id, unit_parents); !r) return r;
  if (auto r = check_terminal_ownership(g.terminal_occurrences, index); !r) return r;
  if (auto r = check_binding_ownership(g, index); !r) return r;
  return check_artifact_targets(g.graphical_artifact_links, index);
}

}  // namespace

std::string_view graph_row_literal(GraphRowKind kind) {
  switch (kind) {
    case GraphRowKind::UnitDefinition: return kUnitDefinitionType;
    case GraphRowKind::PageDefinition: return kPageDefinitionType;
    case GraphRowKind::UnitOccurrence: return kUnitOccurrenceType;
    case GraphRowKind::PageOccurrence: return kPageOccurrenceType;
    case GraphRowKind::HierarchyOccurrence: return kHierarchyOccurrenceType;
    case GraphRowKind::ComponentOccurrence: return kComponentOccurrenceType;
    case GraphRowKind::LocalNetOccurrence: return kLocalNetOccurrenceType;
    case GraphRowKind::TerminalOccurrence: return kTerminalOccurrenceType;
    case GraphRowKind::HierarchyTerminalBinding: return kHierarchyTerminalBindingType;
    case GraphRowKind::GraphicalArtifactLink: return kGraphicalArtifactLinkType;
  }
  return kUnitDefinitionType;
}

ValidationResult check_graph_contract_literals(const CompiledSchematicGraph& g) {
  if (g.schema != kGraphSchema) return std::unexpected(contract_error(kUnsupportedContract, "$.schema", kLiteralMismatch));
  if (g.type != kGraphType) return std::unexpected(contract_error(kUnsupportedContract, "$.type", kLiteralMismatch));
  if (g.identity_namespace != kGraphIdentityNamespace) {
    return std::unexpected(contract_error(kUnsupportedContract, "$.identity_namespace", kLiteralMismatch));
  }
  if (auto r = check_row_type_literal("unit_definitions", g.unit_definitions, kUnitDefinitionType); !r) return r;
  if (auto r = check_row_type_literal("page_definitions", g.page_definitions, kPageDefinitionType); !r) return r;
  if (auto r = check_row_type_literal("unit_occurrences", g.unit_occurrences, kUnitOccurrenceType); !r) return r;
  if (auto r = check_row_type_literal("page_occurrences", g.page_occurrences, kPageOccurrenceType); !r) return r;
  if (auto r = check_row_type_literal("hierarchy_occurrences", g.hierarchy_occurrences, kHierarchyOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("component_occurrences", g.component_occurrences, kComponentOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("local_net_occurrences", g.local_net_occurrences, kLocalNetOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("terminal_occurrences", g.terminal_occurrences, kTerminalOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("hierarchy_terminal_bindings", g.hierarchy_terminal_bindings,
                                      kHierarchyTerminalBindingType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("graphical_artifact_links", g.graphical_artifact_links,
                                      kGraphicalArtifactLinkType);
      !r) {
    return r;
  }
  for (std::size_t i = 0; i < g.graphical_artifact_links.size(); ++i) {
    if (auto r = check_artifact_key_literal(i, g.graphical_artifact_links[i].artifact_key); !r) return r;
  }
  return {};
}

ValidationResult check_graph_row_id(RowKinds& row_kinds, std::string_view id, GraphRowKind kind) {
  if (!has_row_id_form(id)) return std::unexpected(contract_error(kInvalidRowId, "$.id", kRowIdForm));
  if (!row_kinds.emplace(id, kind).second) {
    return std::unexpected(contract_error(kDuplicateRowId, "$.id", kRowIdUnique));
  }
  return {};
}

ValidationResult check_graph_reference(const RowKinds& row_kinds, std::string_view reference, GraphRowKind expected,
                                       std::string path) {
  return check_reference(row_kinds, reference, expected, [&] { return std::move(path); });
}

ValidationResult check_listed_by_owner(std::span<const std::string> listed, const TextSet* inverse,
                                       std::string_view not_listed_message,
                                       std::string_view inconsistency_message) {
  TextSet distinct(listed.begin(), listed.end());
  if (inverse) {
    if (inverse->size() > distinct.size()) return ownership_error(not_listed_message);
    for (std::string_view child : *inverse) {
      if (!distinct.contains(child)) return ownership_error(not_listed_message);
    }
  }
  std::size_t c = inverse ? inverse->size() : 0;
  if (listed.size() != c || distinct.size() != c) return ownership_error(inconsistency_message);
  return {};
}

ValidationResult validate_compiled_graph(const CompiledSchematicGraph& graph) {
  if (auto r = check_graph_contract_literals(graph); !r) return r;
  GraphRowIndex index;
  if (auto r = build_row_index(graph, index); !r) return r;
  if (auto r = check_references(graph, index.row_kinds); !r) return r;
  return check_ownership(graph, index);
}

}  // namespace sarvel
