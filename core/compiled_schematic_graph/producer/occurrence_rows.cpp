/*
 * Makes the rows of one hierarchy occurrence: the definitions of its file, its unit and page, its
 * place on the parent's page, its components and the artifact links of its page. Each group tests
 * its count limits, charges its texts and ids to the string budget, and only then copies texts,
 * issues ids and adds rows. Ids are issued owner first, since an owned row's id is made from its
 * owners' ids. The occurrence's row ids are recorded at the very end, where its children find
 * them, so calls must follow occurrence order with parents before children.
 */
#include "core/compiled_schematic_graph/producer/occurrence_rows.h"

#include <array>
#include <limits>
#include <span>

#include "core/compiled_schematic_graph/producer/artifact_links.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

namespace sarvel {
namespace {

// What one row id is charged against the string budget. Each charge below multiplies it by the
// number of id fields its rows fill in, references included.
constexpr std::uint64_t kRowIdBytes = 36;

std::expected<RowId, CoreError> allocate(GraphProducer& p, std::string_view type, const SourceIdentity& source,
                                         std::span<const RowId> owners) {
  return graph_row_id(issue_source_row_id(p.allocator, type, source, owners));
}

std::expected<void, CoreError> check_count(std::size_t count, std::uint64_t limit, std::string_view label) {
  return check_graph_count_limit(count, limit, label);
}

bool is_power_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  // Must come before the prefix test, which this id would also pass.
  if (symbol.lib_id() == "power:PWR_FLAG") return false;
  if (symbol.lib_id().starts_with("power:")) return true;
  // Symbols from other libraries go by their library symbol's own flag; one with no library symbol
  // found is not a power symbol.
  const LibrarySymbol* library = placed_library_symbol(source, symbol);
  return library && library->is_power;
}

// A source identity whose texts the graph keeps; `path` is kept already.
SourceIdentity kept_identity(GraphProducer& p, Text path, std::string_view uuid, std::string_view record) {
  return make_source_identity(path, keep(p, uuid), keep(p, record), "");
}

// Step A: the definitions of the occurrence's schematic, made once per file.
std::expected<DefinitionRowIds, CoreError> definition_rows_for(GraphProducer& p, const SchematicSource& schematic,
                                                               const HierarchyOccurrence& occurrence) {
  // Later occurrences of a reused sheet stop here, so they charge nothing and add no definition
  // rows.
  if (auto it = p.definition_rows.find(schematic.path); it != p.definition_rows.end()) return it->second;
  CompiledSchematicGraph& g = p.graph;
  if (auto r = check_count(g.unit_definitions.size(), p.limits.max_unit_definitions,
                           "compiled graph unit-definition count");
      !r) {
    return std::unexpected(r.error());
  }
  if (auto r = check_count(g.page_definitions.size(), p.limits.max_page_definitions,
                           "compiled graph page-definition count");
      !r) {
    return std::unexpected(r.error());
  }
  const std::string_view source_path = project_relative_path(p.bundle->design_directory, schematic.path);
  // The occurrence's name serves only when the path yields no file name; it is then the name of
  // the first occurrence to reach this file that the shared rows keep.
  const std::string_view display_name = source_display_name(source_path, occurrence_name(*p.bundle, occurrence));
  const std::string_view source_uuid = schematic.uuid ? std::string_view(*schematic.uuid) : std::string_view();
  // Four ids: the unit row holds its own and the page's, the page row its own and the unit's. The
  // name, path and uuid are charged once for each of the two rows, though both share one kept
  // copy.
  if (auto r = check_graph_string_budget(p.budget, {kUnitDefinitionType.size(), kPageDefinitionType.size(),
                                                    4 * kRowIdBytes, 2 * display_name.size(),
                                                    2 * source_path.size(), 2 * source_uuid.size()});
      !r) {
    return std::unexpected(r.error());
  }
  const SourceIdentity identity = kept_identity(p, keep(p, source_path), source_uuid, "");
  auto unit_id = allocate(p, kUnitDefinitionType, identity, {});
  if (!unit_id) return std::unexpected(unit_id.error());
  // The page id is issued under the unit's, so the unit id has to exist first.
  const std::array<RowId, 1> unit_owner = {*unit_id};
  auto page_id = allocate(p, kPageDefinitionType, identity, unit_owner);
  if (!page_id) return std::unexpected(page_id.error());

  const Text name = keep(p, display_name);
  UnitDefinitionRow unit;
  unit.display_name = name;
  unit.id = *unit_id;
  unit.page_definition_refs = {*page_id};
  unit.source_identity = identity;
  g.unit_definitions.push_back(std::move(unit));
  PageDefinitionRow page;
  page.display_name = name;
  page.id = *page_id;
  page.source_identity = identity;
  page.unit_definition_ref = *unit_id;
  g.page_definitions.push_back(page);
  const DefinitionRowIds ids{*unit_id, *page_id};
  // Recorded only after both rows are in the graph, so an entry never points to rows that were not
  // added. The key views the bundle's path, which outlives the producer.
  p.definition_rows.emplace(schematic.path, ids);
  return ids;
}

// Step D: one component occurrence per kept placed symbol, each followed by its link.
std::expected<void, CoreError> produce_component_rows(GraphProducer& p, const SchematicSource& schematic,
                                                      std::uint64_t occurrence_number, Text occurrence_path,
                                                      const RowId& page_id) {
  // A symbol of "#" references alone is a component in no occurrence: it
  // is not resolved again in each one.
  if (!p.component_symbols) p.component_symbols.emplace(*p.bundle);
  const std::span<const std::uint64_t> indices = p.component_symbols->of(schematic);
  auto resolved = find_occurrence_symbols(*p.bundle, occurrence_number, indices);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  // A symbol that did not resolve for this occurrence would otherwise drop out of the graph
  // without an error.
  if (resolved->size() != indices.size()) {
    return graph_schematic_error("compiled graph effective symbol cardinality does not match its definition");
  }
  auto& components = p.graph.component_occurrences;
  // Makes the entry even when no component follows; the caller erases it after the occurrence's
  // nets are made.
  ViewKeyedMap<RowId>& rows_of_occurrence = p.component_rows[occurrence_number];
  rows_of_occurrence.reserve(indices.size());
  const std::array<RowId, 1> owners = {page_id};
  for (const SymbolOccurrence& instance : *resolved) {
    const PlacedSymbol& symbol = schematic.placed_symbols[instance.symbol_index];
    // Symbols skipped here or on the next line cost no budget, count toward no limit and get no
    // entry for terminals to find.
    if (is_power_symbol(schematic, symbol)) continue;
    if (instance.reference.empty() || instance.reference.starts_with('#')) continue;
    if (auto r = check_count(components.size(), p.limits.max_component_occurrences,
                             "compiled graph component-occurrence count");
        !r) {
      return r;
    }
    const std::string_view designator = symbol.designator();
    // Two ids, the component's own and its page's. The reference is charged twice because the
    // display and physical designators both hold it.
    if (auto r = check_graph_string_budget(p.budget, {kComponentOccurrenceType.size(), 2 * kRowIdBytes,
                                                      symbol.uuid().size(), occurrence_path.size(), designator.size(),
                                                      2 * instance.reference.size()});
        !r) {
      return r;
    }
    const SourceIdentity identity = kept_identity(p, occurrence_path, symbol.uuid(), "");
    auto id = allocate(p, kComponentOccurrenceType, identity, owners);
    if (!id) return std::unexpected(id.error());
    // A negative value is tested first, as the cast to unsigned would turn it into a huge number.
    if (symbol.convert < 0 || static_cast<std::uint64_t>(symbol.convert) > std::numeric_limits<std::uint32_t>::max()) {
      return graph_schematic_error("compiled graph component body style exceeds uint32");
    }
    const Text reference = keep(p, instance.reference);
    ComponentOccurrenceRow row;
    row.body_style = static_cast<std::uint32_t>(symbol.convert);
    row.display_designator = reference;
    row.id = *id;
    row.page_occurrence_ref = page_id;
    row.physical_designator = reference;
    // With designator and reference both "R5", one kept text serves all three fields; with
    // designator "R?" and reference "R5", the source designator gets its own copy of "R?".
    row.source_designator = designator == instance.reference ? reference : keep(p, designator);
    row.source_identity = identity;
    // Units count from 1: a unit of 0 or 1 gives 1, and 3 gives 3.
    row.unit = instance.unit >= 2 ? static_cast<std::uint64_t>(instance.unit) : 1;
    components.push_back(row);
    // If two symbols of the sheet share a uuid, both keep their rows but terminals find the later
    // one.
    rows_of_occurrence.insert_or_assign(symbol.uuid(), *id);
    // A symbol without a uuid keeps its row but gets no link, as the link is made by that uuid.
    if (!symbol.uuid().empty()) {
      auto link = produce_graphical_artifact_links(p, page_id, ArtifactTargetType::ComponentOccurrence, *id,
                                                   *identity.source_uuid);
      if (!link) return link;
    }
  }
  return {};
}

}  // namespace

// Cuts the base directory and the slash after it, and returns a view of `path`. With base "/a/b",
// "/a/b/c.sch" gives "c.sch", while "/a/bc.sch" comes back whole because the character after the
// base is not a slash. An empty base, or a path no longer than the base, also leaves the path as
// it is.
std::string_view project_relative_path(std::string_view base_directory, std::string_view path) {
  if (base_directory.empty() || path.size() <= base_directory.size() || !path.starts_with(base_directory) ||
      path[base_directory.size()] != '/') {
    return path;
  }
  return path.substr(base_directory.size() + 1);
}

// The file name without its last extension, as a view of one of the arguments. "sub/main.v2.sch"
// gives "main.v2"; ".sch" stays whole, since its only dot is the first character; "sub/" has no
// file name and gives the fallback.
std::string_view source_display_name(std::string_view path, std::string_view fallback) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && dot > 0) return file.substr(0, dot);
  if (!file.empty()) return file;
  return fallback;
}

std::expected<void, CoreError> produce_occurrence_rows(GraphProducer& p, const HierarchyOccurrence& occurrence,
                                                       std::uint64_t occurrence_number) {
  CompiledSchematicGraph& g = p.graph;
  const std::string_view definition_path = occurrence_definition_path(*p.bundle, occurrence);
  const SchematicSource* schematic = find_schematic_by_path(*p.bundle, definition_path);
  if (!schematic) {
    return std::unexpected(make_core_error(CoreErrorKind::MissingSource, definition_path,
                                           "graph source definition is missing"));
  }
  // Comes before the occurrence's own rows because those refer to the definition ids.
  auto definitions = definition_rows_for(p, *schematic, occurrence);
  if (!definitions) return std::unexpected(std::move(definitions.error()));

  // Step B: unit and page occurrence.
  if (auto r = check_count(g.unit_occurrences.size(), p.limits.max_unit_occurrences,
                           "compiled graph unit-occurrence count");
      !r) {
    return r;
  }
  if (auto r = check_count(g.page_occurrences.size(), p.limits.max_page_occurrences,
                           "compiled graph page-occurrence count");
      !r) {
    return r;
  }
  auto source_uuid = resolve_occurrence_uuid(*p.bundle, occurrence);
  if (!source_uuid) return std::unexpected(std::move(source_uuid.error()));
  const std::string source_record = "instance-path:" + instance_path_of(*p.bundle, occurrence);
  const std::string number = std::to_string(occurrence_number);
  // Occurrence 3 gets the address key "sheet3" and the sheet number "3".
  const std::string address_key = "sheet" + number;
  // A child goes by its occurrence name. The root, which has no parent, is named after its file
  // and uses its occurrence name only if the path gives none.
  const std::string_view display_name =
      occurrence.parent ? occurrence_name(*p.bundle, occurrence)
                        : source_display_name(project_relative_path(p.bundle->design_directory, schematic->path),
                                              occurrence_name(*p.bundle, occurrence));
  const std::string occurrence_path = occurrence_path_of(*p.bundle, occurrence);
  // Six ids: the unit row holds its own, its page's and its definition's, and the page row its
  // own, its definition's and its unit's. The unit's link back to a hierarchy row is charged in
  // step C, as the root has none.
  if (auto r = check_graph_string_budget(
          p.budget, {2 * kUnitOccurrenceType.size() + 6 * kRowIdBytes, 2 * display_name.size(),
                     2 * occurrence_path.size(), 2 * source_record.size(), 2 * source_uuid->size(),
                     address_key.size(), number.size()});
      !r) {
    return r;
  }
  // The path, record and number above are local strings, so the rows must hold kept copies. This
  // one copy of the path is shared by the unit, page, hierarchy and component identities and by
  // occurrence_paths.
  const Text path = keep(p, occurrence_path);
  const SourceIdentity identity = kept_identity(p, path, *source_uuid, source_record);
  auto unit_id = allocate(p, kUnitOccurrenceType, identity, {});
  if (!unit_id) return std::unexpected(unit_id.error());
  const std::array<RowId, 1> unit_owner = {*unit_id};
  auto page_id = allocate(p, kPageOccurrenceType, identity, unit_owner);
  if (!page_id) return std::unexpected(page_id.error());
  // Orders count from 0 where occurrence numbers count from 1: number 1 gives 0. The test keeps a
  // number of 0 from wrapping around.
  const std::uint64_t instance_order = occurrence_number == 0 ? 0 : occurrence_number - 1;
  if (instance_order > std::numeric_limits<std::uint32_t>::max()) {
    return graph_schematic_error("compiled graph instance order exceeds uint32");
  }
  const Text name = keep(p, display_name);
  UnitOccurrenceRow unit;
  unit.display_name = name;
  unit.id = *unit_id;
  unit.page_occurrence_refs = {*page_id};
  unit.source_identity = identity;
  unit.unit_definition_ref = definitions->unit_definition_id;
  g.unit_occurrences.push_back(std::move(unit));
  PageOccurrenceRow page;
  page.address_key = keep(p, address_key);
  page.display_name = name;
  page.id = *page_id;
  page.instance_order = static_cast<std::uint32_t>(instance_order);
  page.page_definition_ref = definitions->page_definition_id;
  page.sheet_number = keep(p, number);
  page.source_identity = identity;
  page.unit_occurrence_ref = *unit_id;
  g.page_occurrences.push_back(page);

  // Step C: the hierarchy occurrence on the parent's page.
  if (occurrence.parent) {
    if (auto r = check_count(g.hierarchy_occurrences.size(), p.limits.max_hierarchy_occurrences,
                             "compiled graph hierarchy-occurrence count");
        !r) {
      return r;
    }
    const std::uint64_t parent = *occurrence.parent;
    if (parent == 0) return graph_schematic_error("compiled graph hierarchy parent index is invalid");
    // The parent must have finished its own call already. For occurrence 3, two entries are
    // recorded: parent 1 reads entry 0, while parent 3 would need entry 2 and fails here.
    if (parent - 1 >= p.occurrence_rows.size()) return graph_schematic_error("compiled graph hierarchy parent is missing");
    const OccurrenceRowIds parent_rows = p.occurrence_rows[parent - 1];
    // Five ids: the four in the hierarchy row, and the reference to it set on the child's unit
    // row.
    if (auto r = check_graph_string_budget(p.budget, {kHierarchyOccurrenceType.size(), 5 * kRowIdBytes,
                                                      occurrence_path.size(), source_record.size(),
                                                      source_uuid->size()});
        !r) {
      return r;
    }
    const std::array<RowId, 2> owners = {parent_rows.page_occurrence_id, *unit_id};
    auto hierarchy_id = allocate(p, kHierarchyOccurrenceType, identity, owners);
    if (!hierarchy_id) return std::unexpected(hierarchy_id.error());
    HierarchyOccurrenceRow row;
    row.child_unit_occurrence_ref = *unit_id;
    row.id = *hierarchy_id;
    row.parent_page_occurrence_ref = parent_rows.page_occurrence_id;
    row.parent_unit_occurrence_ref = parent_rows.unit_occurrence_id;
    row.source_identity = identity;
    g.hierarchy_occurrences.push_back(row);
    if (g.unit_occurrences.empty()) return graph_schematic_error("compiled graph child unit occurrence is missing");
    // The unit row added in step B is still the last one, because nothing since then has added
    // another.
    g.unit_occurrences.back().parent_hierarchy_occurrence_ref = *hierarchy_id;
    // This link is filed under the parent's page, not the occurrence's own, matching the page the
    // hierarchy row refers to.
    auto link = produce_graphical_artifact_links(p, parent_rows.page_occurrence_id,
                                                 ArtifactTargetType::HierarchyOccurrence, *hierarchy_id,
                                                 identity.source_uuid.value_or(""));
    if (!link) return link;
  }

  if (auto r = produce_component_rows(p, *schematic, occurrence_number, path, *page_id); !r) return r;

  // Step E: the page's own links, buses first, then bus entries.
  for (const SchematicPolyline& bus : schematic->buses) {
    if (bus.uuid.empty()) continue;
    // Buses and bus entries have no rows of their own here, so the page is both the place of the
    // link and its target.
    auto link = produce_graphical_artifact_links(p, *page_id, ArtifactTargetType::PageOccurrence, *page_id, bus.uuid);
    if (!link) return link;
  }
  for (const SchematicBusEntry& entry : schematic->bus_entries) {
    if (entry.uuid.empty()) continue;
    auto link = produce_graphical_artifact_links(p, *page_id, ArtifactTargetType::PageOccurrence, *page_id, entry.uuid);
    if (!link) return link;
  }

  // Both lists grow together and only when everything above has succeeded, which keeps entry k
  // matched to occurrence number k + 1. After a failure neither has an entry for this occurrence,
  // though rows already added stay in the graph.
  p.occurrence_rows.push_back({*unit_id, *page_id});
  p.occurrence_paths.push_back(path);
  return {};
}

}  // namespace sarvel
