#include "core/compiled_schematic_graph/producer/connectivity.h"

#include <algorithm>  // sort, unique
#include <array>
#include <cstdio>     // snprintf
#include <functional>  // hash

#include "core/compiled_schematic_graph/producer/artifact_links.h"

namespace sarvel {
namespace {

std::size_t mix(std::size_t seed, std::size_t value) { return static_cast<std::size_t>(keyed_hash_combine(seed, value)); }

std::size_t text_hash(std::string_view text) { return static_cast<std::size_t>(keyed_hash(text)); }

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
    if (row.local_net_occurrence_ref) return graph_schematic_error("one semantic terminal source resolves to multiple local nets");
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
  if (!occurrence) return graph_schematic_error("compiled graph terminal occurrence is missing");
  SourceIdentity identity =
      make_source_identity(occurrence_path_of(*producer.bundle, *occurrence), source.source_uuid, "", source.source_subobject);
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

namespace {

// The terminal a pin makes: a power port for a "#" symbol that drives a power
// net, nothing for another "#" symbol, else a component pin.
std::optional<TerminalSource> pin_terminal(const NetPinView& p, std::optional<std::string_view> component_ref,
                                           bool svg_id_unique) {
  if (!p.reference.empty() && p.reference.front() == '#') {
    if (!p.is_power) return std::nullopt;
    return TerminalSource{std::nullopt, p.symbol_uuid, p.number,
                          p.driver_name.empty() ? p.pin_name : p.driver_name, p.number, p.symbol_uuid,
                          TerminalRole::PowerPort, false};
  }
  return TerminalSource{component_ref, p.pin_uuid.empty() ? p.symbol_uuid : p.pin_uuid, p.number, p.pin_name, p.number,
                        svg_id_unique ? p.svg_id : std::string_view(), TerminalRole::ComponentPin, false};
}

std::optional<TerminalSource> driver_terminal(const NetDriverView& d) {
  constexpr std::uint8_t kGlobalLabel = 4, kHierarchicalLabel = 5, kSheetPin = 6;
  if (d.kind != kGlobalLabel && d.kind != kHierarchicalLabel && d.kind != kSheetPin) return std::nullopt;
  return TerminalSource{std::nullopt, d.uuid.empty() ? d.source_key : d.uuid, "", d.name, "", d.source_key,
                        d.kind == kSheetPin ? TerminalRole::SheetEntry : TerminalRole::Port,
                        d.kind == kHierarchicalLabel};
}

std::vector<std::string_view> sorted_unique(std::vector<std::string_view> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

IdentityValue string_list(const std::vector<std::string_view>& texts, std::string_view prefix = {}) {
  std::vector<IdentityValue> elements;
  elements.reserve(texts.size());
  for (std::string_view t : texts) elements.push_back(IdentityValue::of_string(std::string(prefix) + std::string(t)));
  return IdentityValue::of_array(std::move(elements));
}

}  // namespace

std::expected<void, CoreError> produce_local_net_occurrences(GraphProducer& producer, std::uint64_t n,
                                                             std::span<const WireSubgraphView> subgraphs,
                                                             const NetAt& net_at,
                                                             const UnroutedNameOf& unrouted_name_of,
                                                             GraphLookupTables& lookups) {
  const std::size_t k = n == 0 ? 0 : n - 1;
  if (k >= producer.occurrence_rows.size()) return graph_schematic_error("compiled graph occurrence ownership is missing");
  const std::string page_id = producer.occurrence_rows[k].page_occurrence_id;

  // A pin's drawn element names its terminal only when no other pin of the occurrence shares it.
  std::unordered_map<std::string_view, std::size_t, KeyedTextHash> svg_id_counts;
  for (const WireSubgraphView& s : subgraphs) {
    for (const NetPinView& p : s.pins) {
      if (!p.svg_id.empty()) ++svg_id_counts[p.svg_id];
    }
  }
  TerminalBuildContext context;
  context.page_occurrence_id = page_id;
  context.lookups = &lookups;
  context.occurrence = n;
  const auto components = producer.component_rows.find(n);
  auto component_of = [&](std::string_view symbol_uuid) -> std::optional<std::string_view> {
    if (components == producer.component_rows.end()) return std::nullopt;
    auto it = components->second.find(symbol_uuid);
    if (it == components->second.end()) return std::nullopt;
    return std::string_view(it->second);
  };

  CompiledSchematicGraph& g = producer.graph;
  for (std::size_t i = 0; i < subgraphs.size(); ++i) {
    const WireSubgraphView& s = subgraphs[i];
    context.current_net = CurrentNet{};
    for (const NetPinView& p : s.pins) {
      const bool unique = !p.svg_id.empty() && svg_id_counts[p.svg_id] == 1;
      if (auto source = pin_terminal(p, component_of(p.symbol_uuid), unique)) {
        if (auto r = produce_terminal_occurrences(producer, *source, context); !r) return r;
      }
    }
    for (const NetDriverView& d : s.drivers) {
      if (auto source = driver_terminal(d)) {
        if (auto r = produce_terminal_occurrences(producer, *source, context); !r) return r;
      }
    }
    std::vector<std::string_view> selectors;
    for (std::span<const std::string> list : {s.wire_uuids, s.junction_uuids, s.label_uuids}) {
      for (const std::string& e : list) {
        if (!context.current_net.element_ids.contains(e)) selectors.push_back(e);
      }
    }
    selectors = sorted_unique(std::move(selectors));
    std::vector<std::string_view> terminal_refs;
    terminal_refs.reserve(context.current_net.terminal_indexes.size());
    for (std::size_t t : context.current_net.terminal_indexes) terminal_refs.push_back(g.terminal_occurrences[t].id);
    terminal_refs = sorted_unique(std::move(terminal_refs));
    if (selectors.empty() && terminal_refs.empty()) continue;

    std::optional<NetNameView> net;
    if (auto j = lookups.net_index_by_member.find(NetMemberKey{n, i}); j != lookups.net_index_by_member.end()) {
      net = net_at ? net_at(j->second) : std::nullopt;
    }
    const std::optional<std::string_view> unrouted = unrouted_name_of ? unrouted_name_of(i) : std::nullopt;
    if (auto r = check_graph_count_limit(g.local_net_occurrences.size(), producer.limits.max_local_net_occurrence_rows,
                                         "compiled graph local-net-occurrence count");
        !r) {
      return r;
    }
    const std::string_view display_name = net ? net->name : unrouted ? *unrouted : s.driver_name;
    std::vector<std::string_view> alias_views;
    for (const NetDriverView& d : s.drivers) {
      if (!d.name.empty()) alias_views.push_back(d.name);
    }
    alias_views = sorted_unique(std::move(alias_views));
    std::uint64_t alias_bytes = 0;
    for (std::string_view a : alias_views) alias_bytes += a.size();
    std::string net_uid;
    if (net) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(net->code));
      net_uid = std::string("net-uid:") + digits;
    }
    const HierarchyOccurrence* occurrence = occurrence_of(*producer.bundle, n);
    if (!occurrence) return graph_schematic_error("compiled graph local-net occurrence is missing");
    const std::string occurrence_path = occurrence_path_of(*producer.bundle, *occurrence);
    if (auto r = check_graph_string_budget(producer.budget, {kLocalNetOccurrenceType.size(), 72,
                                                             2 * display_name.size(), occurrence_path.size(),
                                                             net_uid.size(), alias_bytes});
        !r) {
      return r;
    }
    IdentityObject identity = {{"page_occurrence_ref", IdentityValue::of_string(page_id)}};
    if (!terminal_refs.empty()) {
      identity.push_back({"terminal_occurrence_refs", string_list(terminal_refs)});
    } else {
      identity.insert(identity.begin(), {"graphical_selectors", string_list(selectors, "sch.dwg_scene\x1f")});
    }
    auto id = allocate_derived_row_id(producer.allocator, kLocalNetOccurrenceType, identity);
    if (!id) return std::unexpected(identity_error_to_core_error(id.error()));

    LocalNetOccurrenceRow row;
    row.aliases.assign(alias_views.begin(), alias_views.end());
    row.display_name = std::string(display_name);
    row.id = *id;
    row.page_occurrence_ref = page_id;
    row.qualified_name = row.display_name;
    row.source_identity = make_source_identity(occurrence_path, "", net_uid, "");
    g.local_net_occurrences.push_back(std::move(row));
    for (std::size_t t : context.current_net.terminal_indexes) g.terminal_occurrences[t].local_net_occurrence_ref = *id;
    for (std::string_view e : selectors) {
      auto link = produce_graphical_artifact_links(producer, page_id, ArtifactTargetType::LocalNetOccurrence, *id, e);
      if (!link) return link;
    }
  }
  return {};
}

void mark_binding_unresolved(std::vector<TerminalOccurrenceRow>& terminals, std::string_view id,
                             const GraphLookupTables& lookups) {
  auto it = lookups.terminal_positions.find(id);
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
  std::unordered_map<std::string_view, std::string_view, KeyedTextHash> hierarchy_by_child_unit;
  hierarchy_by_child_unit.reserve(g.hierarchy_occurrences.size());
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) {
    hierarchy_by_child_unit.emplace(h.child_unit_occurrence_ref, h.id);
  }
  std::unordered_set<std::string_view, KeyedTextHash> bound_ports;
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
    if (k >= producer.occurrence_rows.size()) return graph_schematic_error("compiled graph binding child occurrence is missing");
    auto hierarchy = hierarchy_by_child_unit.find(producer.occurrence_rows[k].unit_occurrence_id);
    if (hierarchy == hierarchy_by_child_unit.end()) return graph_schematic_error("compiled graph binding hierarchy is missing");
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
