#include "core/compiled_schematic_graph/producer/connectivity.h"

#include <array>
#include <functional>  // hash

#include "core/compiled_schematic_graph/producer/artifact_links.h"

namespace sarvel {
namespace {

std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

std::size_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::unexpected<CoreError> schematic_error(std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::Schematic, std::nullopt, message));
}

// The hierarchy occurrence with this 1-based number, when the bundle has it at its place.
const HierarchyOccurrence* occurrence_of(const SchematicBundle& bundle, std::uint64_t number) {
  if (number == 0 || number > bundle.occurrences.size()) return nullptr;
  const HierarchyOccurrence& o = bundle.occurrences[number - 1];
  return o.id == number ? &o : nullptr;
}

void register_terminal(const TerminalSource& source, TerminalBuildContext& context, const std::string& id,
                       std::size_t index, bool needs_binding) {
  GraphLookupTables& lookups = *context.lookups;
  lookups.terminal_index.insert_or_assign(
      TerminalIndexKey{context.occurrence, source.role, std::string(source.source_uuid)}, id);
  context.current_net.terminal_indexes.push_back(index);
  if (!source.artifact_element.empty()) context.current_net.element_ids.emplace(source.artifact_element);
  if (needs_binding) lookups.ports_to_bind.try_emplace(PortKey{context.occurrence, std::string(source.display_name)}, id);
}

const std::string* find_terminal(const GraphLookupTables& lookups, std::uint64_t occurrence, TerminalRole role,
                                 std::string_view source_uuid) {
  auto it = lookups.terminal_index.find(TerminalIndexKey{occurrence, role, std::string(source_uuid)});
  return it == lookups.terminal_index.end() ? nullptr : &it->second;
}

}  // namespace

std::size_t TerminalIndexKeyHash::operator()(const TerminalIndexKey& k) const {
  return mix(mix(std::hash<std::uint64_t>{}(k.occurrence), static_cast<std::size_t>(k.role)), text_hash(k.source_uuid));
}

std::size_t PortKeyHash::operator()(const PortKey& k) const {
  return mix(std::hash<std::uint64_t>{}(k.occurrence), text_hash(k.display_name));
}

std::size_t NetMemberKeyHash::operator()(const NetMemberKey& k) const {
  return mix(std::hash<std::uint64_t>{}(k.occurrence), std::hash<std::uint64_t>{}(k.subgraph));
}

std::size_t TerminalKeyHash::operator()(const TerminalKey& k) const {
  std::size_t h = mix(static_cast<std::size_t>(k.role), text_hash(k.component_ref));
  return mix(mix(h, text_hash(k.source_uuid)), text_hash(k.source_subobject));
}

std::expected<void, CoreError> produce_terminal_occurrences(GraphProducer& producer, const TerminalSource& source,
                                                            TerminalBuildContext& context) {
  std::vector<TerminalOccurrenceRow>& terminals = producer.graph.terminal_occurrences;
  const HierarchyOccurrence* occurrence = occurrence_of(*producer.bundle, context.occurrence);
  const bool needs_binding = source.hierarchy_port && occurrence && occurrence->parent;
  const std::string_view component_ref = source.component_ref.value_or(std::string_view());
  TerminalKey key{source.role, std::string(component_ref), std::string(source.source_uuid),
                  std::string(source.source_subobject)};

  if (auto found = context.terminal_keys.find(key); found != context.terminal_keys.end()) {
    TerminalOccurrenceRow& row = terminals[found->second];
    if (row.local_net_occurrence_ref) return schematic_error("one semantic terminal source resolves to multiple local nets");
    // The row keeps the smallest non-empty name it is met with; the replaced
    // name's bytes stay charged.
    if (!source.display_name.empty() && (row.name.empty() || source.display_name < row.name)) {
      if (auto r = check_graph_string_budget(producer.budget, {source.display_name.size()}); !r) return r;
      row.name = std::string(source.display_name);
    }
    register_terminal(source, context, row.id, found->second, needs_binding);
    return {};
  }

  if (auto r = check_graph_count_limit(terminals.size(), producer.limits.max_terminal_occurrence_rows,
                                       "compiled graph terminal-occurrence count");
      !r) {
    return r;
  }
  if (auto r = check_graph_string_budget(producer.budget, {131, component_ref.size(), source.source_uuid.size(),
                                                           source.source_subobject.size(), source.display_name.size(),
                                                           source.pin_designator.size()});
      !r) {
    return r;
  }
  if (!occurrence) return schematic_error("compiled graph terminal occurrence is missing");
  SourceIdentity identity =
      make_source_identity(occurrence_path_of(*occurrence), source.source_uuid, "", source.source_subobject);
  const std::array<std::string_view, 2> owners = {context.page_occurrence_id, component_ref};
  auto id = allocate_source_row_id(producer.allocator, kTerminalOccurrenceType, source_identity_to_map(identity),
                                   owners);
  if (!id) return std::unexpected(identity_error_to_core_error(id.error()));

  TerminalOccurrenceRow row;
  if (source.component_ref) row.component_occurrence_ref = std::string(*source.component_ref);
  row.id = *id;
  row.name = std::string(source.display_name);
  row.page_occurrence_ref = std::string(context.page_occurrence_id);
  row.pin_designator = std::string(source.pin_designator);
  if (source.role == TerminalRole::ComponentPin) {
    if (!source.component_ref) row.resolution_diagnostics.push_back(ResolutionDiagnostic::ComponentOccurrenceUnresolved);
    row.resolution_diagnostics.push_back(ResolutionDiagnostic::LogicalPinUnresolved);
  }
  row.resolution_diagnostics.push_back(ResolutionDiagnostic::DesignNetUnresolved);
  row.role = source.role;
  row.source_identity = std::move(identity);
  const std::size_t index = terminals.size();
  terminals.push_back(std::move(row));
  context.terminal_keys.emplace(std::move(key), index);
  context.lookups->terminal_positions.emplace(*id, index);

  register_terminal(source, context, *id, index, needs_binding);
  if (source.artifact_element.empty()) return {};
  return produce_graphical_artifact_links(producer, context.page_occurrence_id, ArtifactTargetType::TerminalOccurrence,
                                          *id, source.artifact_element);
}

void mark_binding_unresolved(std::vector<TerminalOccurrenceRow>& terminals, std::string_view id,
                             const GraphLookupTables& lookups) {
  auto it = lookups.terminal_positions.find(std::string(id));
  if (it == lookups.terminal_positions.end() || it->second >= terminals.size()) return;
  TerminalOccurrenceRow& row = terminals[it->second];
  if (!row.carries(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved)) {
    row.resolution_diagnostics.push_back(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved);
  }
}

std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer,
                                                                   std::span<const HierarchyBindingView> bindings,
                                                                   GraphLookupTables& lookups) {
  CompiledSchematicGraph& g = producer.graph;
  std::unordered_map<std::string_view, std::string_view> hierarchy_by_child_unit;
  hierarchy_by_child_unit.reserve(g.hierarchy_occurrences.size());
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) {
    hierarchy_by_child_unit.emplace(h.child_unit_occurrence_ref, h.id);
  }
  std::unordered_set<std::string> bound_ports;
  for (const HierarchyBindingView& b : bindings) {
    const std::string* parent = find_terminal(lookups, b.parent_occurrence, TerminalRole::SheetEntry, b.sheet_pin_key);
    if (!b.label_uuid) {
      if (parent) mark_binding_unresolved(g.terminal_occurrences, *parent, lookups);
      continue;
    }
    const std::string* child = find_terminal(lookups, b.child_occurrence, TerminalRole::Port, *b.label_uuid);
    if (!parent) continue;  // an unbound child port is marked by the sweep below
    if (!child) {
      mark_binding_unresolved(g.terminal_occurrences, *parent, lookups);
      continue;
    }
    const std::size_t k = b.child_occurrence == 0 ? 0 : b.child_occurrence - 1;
    if (k >= producer.occurrence_rows.size()) return schematic_error("compiled graph binding child occurrence is missing");
    auto hierarchy = hierarchy_by_child_unit.find(producer.occurrence_rows[k].unit_occurrence_id);
    if (hierarchy == hierarchy_by_child_unit.end()) return schematic_error("compiled graph binding hierarchy is missing");
    if (auto r = check_graph_count_limit(g.hierarchy_terminal_bindings.size(),
                                         producer.limits.max_hierarchy_terminal_binding_rows,
                                         "compiled graph hierarchy-terminal-binding count");
        !r) {
      return r;
    }
    if (auto r = check_graph_string_budget(producer.budget, {174, b.sheet_pin_key.size(), b.pin_name.size()}); !r) {
      return r;
    }
    const IdentityObject identity = {
        {"child_terminal_occurrence_ref", IdentityValue::of_string(*child)},
        {"hierarchy_occurrence_ref", IdentityValue::of_string(std::string(hierarchy->second))},
        {"parent_terminal_occurrence_ref", IdentityValue::of_string(*parent)},
    };
    auto id = allocate_derived_row_id(producer.allocator, kHierarchyTerminalBindingType, identity);
    if (!id) return std::unexpected(identity_error_to_core_error(id.error()));
    bound_ports.insert(*child);
    HierarchyTerminalBindingRow row;
    row.child_terminal_occurrence_ref = *child;
    row.hierarchy_occurrence_ref = std::string(hierarchy->second);
    row.id = std::move(*id);
    row.parent_terminal_occurrence_ref = *parent;
    row.source_identity = make_source_identity("", b.sheet_pin_key, "", b.pin_name);
    g.hierarchy_terminal_bindings.push_back(std::move(row));
  }
  // Each unbound port is marked once whatever the order of this sweep.
  for (const auto& [port, id] : lookups.ports_to_bind) {
    (void)port;
    if (!bound_ports.contains(id)) mark_binding_unresolved(g.terminal_occurrences, id, lookups);
  }
  return {};
}

}  // namespace sarvel
