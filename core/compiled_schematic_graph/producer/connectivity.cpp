/*
 * Turns the wire subgraphs of an occurrence into terminal and local-net rows, then binds sheet
 * entries to the ports inside child sheets. Pins and drivers are both reduced to a TerminalSource,
 * which produce_terminal_occurrences adds as a row or merges into one already made; the net row is
 * then built from the ids of those terminals. Along the way register_terminal fills the shared
 * GraphLookupTables, which the binding step reads, so bindings must run after the local nets of
 * the occurrences they join.
 */
#include "core/compiled_schematic_graph/producer/connectivity.h"

#include <algorithm>  // equal_range, sort, unique
#include <array>
#include <bit>
#include <limits>

#include "core/compiled_schematic_graph/producer/artifact_links.h"

namespace sarvel {
namespace {

std::size_t mix(std::size_t seed, std::size_t value) { return static_cast<std::size_t>(keyed_hash_combine(seed, value)); }

std::size_t text_hash(std::string_view text) { return static_cast<std::size_t>(keyed_hash(text)); }

// Records a terminal, new or met again, for its net and for the later binding step. Both callers
// pass the uuid as the row keeps it, not the input's text. A later terminal with the same
// occurrence, role and uuid replaces the earlier one in the index.
void register_terminal(const TerminalSource& source, TerminalBuildContext& context, std::string_view kept_source_uuid,
                       std::size_t index, bool needs_binding) {
  GraphLookupTables& lookups = *context.lookups;
  if (lookups.index_terminals && (source.role == TerminalRole::SheetEntry || source.role == TerminalRole::Port)) {
    lookups.terminal_index.insert_or_assign(TerminalIndexKey{context.occurrence, source.role, kept_source_uuid}, index);
  }
  context.current_net.terminal_indexes.push_back(index);
  if (!source.artifact_element.empty()) context.current_net.element_ids.push_back(source.artifact_element);
  if (!needs_binding) return;
  // The first port met under a name in an occurrence takes the entry; another with that name adds
  // no position, so the final sweep of the bindings does not look at it.
  if (lookups.ports_to_bind.try_emplace(PortKey{context.occurrence, source.display_name}, index)) {
    lookups.port_positions.push_back(index);
  }
}

std::optional<std::size_t> find_terminal(const GraphLookupTables& lookups, std::uint64_t occurrence, TerminalRole role,
                                         std::string_view source_uuid) {
  return lookups.terminal_index.find(TerminalIndexKey{occurrence, role, source_uuid});
}

}  // namespace

// Occurrence numbers and roles are the engine's own; the texts, which an
// input chooses, go through the keyed hash.
std::size_t TerminalIndexKeyHash::operator()(const TerminalIndexKey& k) const {
  return mix(mix(k.occurrence, static_cast<std::size_t>(k.role)), text_hash(k.source_uuid));
}

std::size_t PortKeyHash::operator()(const PortKey& k) const { return mix(k.occurrence, text_hash(k.display_name)); }

std::size_t TerminalKeyHash::operator()(const TerminalKey& k) const {
  std::size_t h = mix(static_cast<std::size_t>(k.role), RowIdHash{}(k.component_ref));
  return mix(mix(h, static_cast<std::size_t>(k.uuid_hash)), text_hash(k.source_subobject));
}

// Looks for the terminal by role, component, uuid and subobject among those already made for this
// occurrence, and makes a row when none matches. A match adds no row, id or link but still joins
// the current net: a pin listed twice in one subgraph gives one row whose position is registered
// twice, and the net later drops the repeat.
std::expected<void, CoreError> produce_terminal_occurrences(GraphProducer& producer, const TerminalSource& source,
                                                            TerminalBuildContext& context) {
  RowTable<TerminalOccurrenceRow>& terminals = producer.graph.terminal_occurrences;
  const HierarchyOccurrence* occurrence = occurrence_of(*producer.bundle, context.occurrence);
  // A hierarchical port can be bound only in an occurrence that has a parent. Asking for a binding
  // on the root would make the final sweep mark its ports unresolved.
  const bool needs_binding = source.hierarchy_port && occurrence && occurrence->parent;
  const RowId component_ref = source.component_ref.value_or(RowId());
  const TerminalKey key{source.role, component_ref, source.source_uuid, source.source_subobject,
                        text_hash_of(producer, source.source_uuid)};

  if (const std::optional<std::size_t> found = context.terminal_keys.find(key)) {
    TerminalOccurrenceRow& row = terminals[*found];
    // The net ref is set once a subgraph is finished, so finding one here means an earlier
    // subgraph owns this terminal. Repeats within the current subgraph still find it unset and
    // merge.
    if (row.local_net_occurrence_ref) return graph_schematic_error("one semantic terminal source resolves to multiple local nets");
    // The row keeps the smallest non-empty name it is met with; the replaced
    // name's bytes stay charged.
    if (!source.display_name.empty() && (row.name.empty() || source.display_name < row.name)) {
      if (auto r = check_graph_string_budget(producer.budget, {source.display_name.size()}); !r) return r;
      row.name = keep(producer, source.display_name);
    }
    register_terminal(source, context, row.source_identity.source_uuid.value_or(""), *found, needs_binding);
    return {};
  }

  if (auto r = check_graph_count_limit(terminals.size(), producer.limits.max_terminal_occurrences,
                                       "compiled graph terminal-occurrence count");
      !r) {
    return r;
  }
  if (auto r = check_graph_string_budget(producer.budget, {131, component_ref.text_size(), source.source_uuid.size(),
                                                           source.source_subobject.size(), source.display_name.size(),
                                                           source.pin_designator.size()});
      !r) {
    return r;
  }
  if (!occurrence) return graph_schematic_error("compiled graph terminal occurrence is missing");
  // The occurrence path the graph keeps for its rows; made here only for an
  // occurrence without rows yet.
  const std::size_t k = context.occurrence - 1;
  const Text path = k < producer.occurrence_paths.size()
                                    ? producer.occurrence_paths[k]
                                    : keep(producer, occurrence_path_of(*producer.bundle, *occurrence));
  const Text subobject = keep(producer, source.source_subobject);
  const SourceIdentity identity = make_source_identity(path, keep(producer, source.source_uuid), "", subobject);
  const std::array<RowId, 2> owners = {context.page_occurrence_id, component_ref};
  auto id = graph_row_id(issue_source_row_id(producer.allocator, kTerminalOccurrenceType, identity, owners));
  if (!id) return std::unexpected(std::move(id.error()));

  TerminalOccurrenceRow row;
  if (source.component_ref) row.component_occurrence_ref = kept_id(producer, *source.component_ref);
  row.id = *id;
  row.name = keep(producer, source.display_name);
  row.page_occurrence_ref = kept_id(producer, context.page_occurrence_id);
  // When both texts are equal the row shares one kept copy, though the charge above counts both.
  row.pin_designator = source.pin_designator == source.source_subobject ? subobject : keep(producer, source.pin_designator);
  // A component pin starts with at most three diagnostics and another role with one, so a port
  // still has room in the list's four places for the binding mark.
  if (source.role == TerminalRole::ComponentPin) {
    if (!source.component_ref) row.resolution_diagnostics.push_back(ResolutionDiagnostic::ComponentOccurrenceUnresolved);
    row.resolution_diagnostics.push_back(ResolutionDiagnostic::LogicalPinUnresolved);
  }
  row.resolution_diagnostics.push_back(ResolutionDiagnostic::DesignNetUnresolved);
  row.role = source.role;
  row.source_identity = identity;
  const std::size_t index = terminals.size();
  terminals.push_back(row);
  context.terminal_keys.try_emplace(key, index);

  register_terminal(source, context, identity.source_uuid.value_or(""), index, needs_binding);
  if (source.artifact_element.empty()) return {};
  return produce_graphical_artifact_links(producer, context.page_occurrence_id, ArtifactTargetType::TerminalOccurrence,
                                          *id, source.artifact_element);
}

namespace {

// The terminal a pin makes: a power port for a "#" symbol that drives a power
// net, nothing for another "#" symbol, else a component pin.
std::optional<TerminalSource> pin_terminal(const NetPinView& p, std::optional<RowId> component_ref,
                                           bool svg_id_unique) {
  if (!p.reference.empty() && p.reference.front() == '#') {
    if (!p.is_power) return std::nullopt;
    // The symbol's uuid serves as both source uuid and drawn element, and the pin number keeps
    // several pins of one symbol apart.
    return TerminalSource{std::nullopt, p.symbol_uuid, p.number,
                          p.driver_name.empty() ? p.pin_name : p.driver_name, p.number, p.symbol_uuid,
                          TerminalRole::PowerPort, false};
  }
  // Without a pin uuid the symbol's is used, and the pin number keeps such pins distinct. A drawn
  // element shared with another pin is left out, since it would not say which terminal it shows.
  return TerminalSource{component_ref, p.pin_uuid.empty() ? p.symbol_uuid : p.pin_uuid, p.number, p.pin_name, p.number,
                        svg_id_unique ? p.svg_id : std::string_view(), TerminalRole::ComponentPin, false};
}

// Drivers of other kinds make no terminal, though their names still count among the net's aliases.
// Both label kinds become ports, but only the hierarchical one asks for a binding; a driver
// without a uuid is known by its source key.
std::optional<TerminalSource> driver_terminal(const NetDriverView& d) {
  constexpr std::uint8_t kGlobalLabel = 4, kHierarchicalLabel = 5, kSheetPin = 6;
  if (d.kind != kGlobalLabel && d.kind != kHierarchicalLabel && d.kind != kSheetPin) return std::nullopt;
  return TerminalSource{std::nullopt, d.uuid.empty() ? d.source_key : d.uuid, "", d.name, "", d.source_key,
                        d.kind == kSheetPin ? TerminalRole::SheetEntry : TerminalRole::Port,
                        d.kind == kHierarchicalLabel};
}

// Fewer aliases than this are sorted as fast as they are looked up.
constexpr std::size_t kManyAliases = 16;
// A uuid this long costs more to hash than a memo entry costs to find.
constexpr std::size_t kLongUuidBytes = 256;

template <class T>
void sort_unique(std::vector<T>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

// Texts at one place are equal unread: the labels of a reused sheet that
// share one long uuid are many views of one text.
void sort_unique(std::vector<std::string_view>& items) {
  const auto same_place = [](std::string_view a, std::string_view b) {
    return a.data() == b.data() && a.size() == b.size();
  };
  std::sort(items.begin(), items.end(),
            [&](std::string_view a, std::string_view b) { return !same_place(a, b) && a < b; });
  items.erase(std::unique(items.begin(), items.end(), same_text), items.end());
}

// "net-uid:" and the code in lowercase hexadecimal, at least twelve digits.
std::string net_uid_of(std::uint64_t code) {
  std::string uid = "net-uid:";
  // Code 26 gives net-uid:00000000001a, and 2 to the power 48 needs a thirteenth digit. Stopping
  // at sixteen keeps every shift at 60 or less, below the width of the code.
  int digits = 12;
  while (digits < 16 && (code >> (4 * digits)) != 0) ++digits;
  for (int i = digits - 1; i >= 0; --i) uid.push_back("0123456789abcdef"[(code >> (4 * i)) & 0x0F]);
  return uid;
}

}  // namespace

// Prepares the ids for counting: a short list is sorted whole, a long one is split by the top bits
// of each hash and sorted bucket by bucket. Equal ids share a hash and so a bucket, which lets
// count() search just one. Call it after the last add and before the first count.
void SoleSvgIds::finish() {
  // Below this many one sort is as quick, and buckets would cost their table.
  constexpr std::size_t kBucketedIds = 256;
  const std::size_t n = ids_.size();
  if (n < kBucketedIds || n > std::numeric_limits<std::uint32_t>::max()) {
    std::sort(ids_.begin(), ids_.end());
    return;
  }
  // Gives from two to just under four ids a bucket on average: 1000 ids have a bit width of 10,
  // hence 8 bits and 256 buckets. With n at least 256 the result is at least 7, so it cannot be
  // the 0 by which count() knows an unbucketed list.
  bucket_bits_ = static_cast<unsigned>(std::bit_width(n)) - 2;
  const std::size_t buckets = std::size_t{1} << bucket_bits_;
  const auto bucket_of = [&](const Entry& entry) { return static_cast<std::size_t>(entry.hash >> (64 - bucket_bits_)); };
  starts_.assign(buckets + 1, 0);
  // Counting one slot ahead lets the running sum turn starts_[b] into the first place of bucket b
  // and starts_[b + 1] into its end. Bucket sizes 2, 0, 3 give starts 0, 2, 2, 5.
  for (const Entry& entry : ids_) ++starts_[bucket_of(entry) + 1];
  for (std::size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
  // Each id copied to its bucket's next free place, read in order: swapped
  // in place, each one went to a place far from the last.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  std::vector<Entry> placed(n);
  for (const Entry& entry : ids_) placed[next[bucket_of(entry)]++] = entry;
  ids_ = std::move(placed);
  constexpr std::size_t kInsertedIds = 8;  // a bucket this small is sorted by insertion
  for (std::size_t b = 0; b < buckets; ++b) {
    const auto first = ids_.begin() + starts_[b];
    const auto last = ids_.begin() + starts_[b + 1];
    if (last - first > static_cast<std::ptrdiff_t>(kInsertedIds)) {
      std::sort(first, last);
      continue;
    }
    // One entry alone is in order, so the walk begins at the second; in an empty bucket it begins
    // at last and does nothing.
    for (auto at = first + (first != last); at < last; ++at) {
      const Entry entry = *at;
      auto hole = at;
      for (; hole != first && entry < *(hole - 1); --hole) *hole = *(hole - 1);
      *hole = entry;
    }
  }
}

// Returns how many times the id was added, 0 for an unknown one. The test of bucket_bits_ also
// avoids a shift by 64, which is undefined for a 64-bit value.
std::size_t SoleSvgIds::count(std::string_view id) const {
  const Entry key{keyed_hash(id), id};
  auto begin = ids_.begin();
  auto end = ids_.end();
  if (bucket_bits_ != 0) {
    const std::size_t b = static_cast<std::size_t>(key.hash >> (64 - bucket_bits_));
    begin = ids_.begin() + starts_[b];
    end = ids_.begin() + starts_[b + 1];
  }
  const auto [first, last] = std::equal_range(begin, end, key);
  return static_cast<std::size_t>(last - first);
}

// Takes the subgraphs in order and makes for each its terminals, then the net row, then the refs
// and links that point to it. The steps cannot be swapped: the net's id is derived from its
// terminals' ids, and the links need the net's id.
std::expected<void, CoreError> produce_local_net_occurrences(GraphProducer& producer, std::uint64_t n,
                                                             std::size_t subgraph_count,
                                                             const SubgraphViewOf& subgraph_view,
                                                             const NetAt& net_at,
                                                             const UnroutedNameOf& unrouted_name_of,
                                                             GraphLookupTables& lookups, bool sole_ids_given) {
  // Occurrence n has entry n - 1 in the producer's tables; 0 maps to the first entry instead of
  // wrapping to a huge index.
  const std::size_t k = n == 0 ? 0 : n - 1;
  if (k >= producer.occurrence_rows.size()) return graph_schematic_error("compiled graph occurrence ownership is missing");
  const RowId page_id = producer.occurrence_rows[k].page_occurrence_id;

  // A pin's drawn element names its terminal only when no other pin of the occurrence shares it.
  WireSubgraphView s;
  SoleSvgIds svg_ids;
  // When the caller's views do not carry the answer, the subgraphs are read twice, first to size
  // the list and then to fill it. This must finish before the first terminal is made, because a
  // pin of a later subgraph can share an element with an earlier one.
  if (!sole_ids_given) {
    std::size_t pins = 0;
    for (std::size_t i = 0; i < subgraph_count; ++i) {
      subgraph_view(i, s);
      pins += s.pins.size();
    }
    svg_ids.reserve(pins);
    for (std::size_t i = 0; i < subgraph_count; ++i) {
      subgraph_view(i, s);
      for (const NetPinView& p : s.pins) svg_ids.add(p.svg_id);
    }
    svg_ids.finish();
  }
  const auto sole_svg_id = [&](const NetPinView& p) {
    return sole_ids_given ? p.sole_svg_id : !p.svg_id.empty() && svg_ids.sole(p.svg_id);
  };
  // One context serves the whole occurrence: its terminal keys reach across subgraphs, which is
  // how a terminal on two nets is noticed, while current_net is cleared for each subgraph.
  TerminalBuildContext context;
  context.page_occurrence_id = page_id;
  context.lookups = &lookups;
  context.occurrence = n;
  const auto components = producer.component_rows.find(n);
  // A "#" symbol's pin makes no component pin, so its uuid is not looked up;
  // a long uuid is looked up once per symbol, whose pins view it at one
  // place, not hashed again for each pin.
  std::unordered_map<ViewKey, std::optional<RowId>, ViewKeyHash> long_uuid_components;
  auto component_of = [&](const NetPinView& p) -> std::optional<RowId> {
    if (components == producer.component_rows.end() || p.reference.starts_with('#')) return std::nullopt;
    const auto find = [&]() -> std::optional<RowId> {
      auto it = components->second.find(p.symbol_uuid);
      if (it == components->second.end()) return std::nullopt;
      return it->second;
    };
    if (p.symbol_uuid.size() < kLongUuidBytes) return find();
    const auto [at, added] = long_uuid_components.try_emplace(ViewKey(p.symbol_uuid));
    // A uuid without a component is remembered too, as an empty optional, so a miss is not looked
    // up again.
    if (added) at->second = find();
    return at->second;
  };

  CompiledSchematicGraph& g = producer.graph;
  std::vector<std::string_view> selectors;
  std::vector<RowId> terminal_refs;
  std::vector<std::string_view> aliases;
  for (std::size_t i = 0; i < subgraph_count; ++i) {
    subgraph_view(i, s);
    context.current_net.terminal_indexes.clear();
    context.current_net.element_ids.clear();
    for (const NetPinView& p : s.pins) {
      if (auto source = pin_terminal(p, component_of(p), sole_svg_id(p))) {
        if (auto r = produce_terminal_occurrences(producer, *source, context); !r) return r;
      }
    }
    for (const NetDriverView& d : s.drivers) {
      if (auto source = driver_terminal(d)) {
        if (auto r = produce_terminal_occurrences(producer, *source, context); !r) return r;
      }
    }
    selectors.clear();
    std::vector<std::string_view>& elements = context.current_net.element_ids;
    // The binary search below needs these in order. They already stand for terminals, so what is
    // left over becomes the selectors, which are linked to the net itself.
    sort_unique(elements);
    for (std::span<const std::string_view> list : {s.wire_uuids, s.junction_uuids, s.label_uuids}) {
      for (std::string_view e : list) {
        if (!std::binary_search(elements.begin(), elements.end(), e)) selectors.push_back(e);
      }
    }
    sort_unique(selectors);
    terminal_refs.clear();
    for (std::size_t t : context.current_net.terminal_indexes) terminal_refs.push_back(g.terminal_occurrences[t].id);
    // Sorting keeps the net's id independent of the order in which pins and drivers were met.
    sort_unique(terminal_refs);
    if (selectors.empty() && terminal_refs.empty()) continue;

    std::optional<NetNameView> net;
    if (auto j = lookups.net_of(n, i)) net = net_at ? net_at(*j) : std::nullopt;
    const std::optional<std::string_view> unrouted = unrouted_name_of ? unrouted_name_of(i) : std::nullopt;
    if (auto r = check_graph_count_limit(g.local_net_occurrences.size(), producer.limits.max_local_net_occurrences,
                                         "compiled graph local-net-occurrence count");
        !r) {
      return r;
    }
    // The name from net_at wins, then the unrouted name, then the subgraph's driver name. An
    // unrouted name may lie in a buffer that the next lookup overwrites, so it must be kept within
    // this pass.
    const std::string_view display_name = net ? net->name : unrouted ? *unrouted : s.driver_name;
    const auto sort_aliases = [&s](std::vector<std::string_view>& out) {
      out.clear();
      for (const NetDriverView& d : s.drivers) {
        if (!d.name.empty()) out.push_back(d.name);
      }
      sort_unique(out);
    };
    const std::vector<std::string_view>* sorted = &aliases;
    if (s.drivers_place != nullptr && s.drivers.size() >= kManyAliases) {
      // Subgraphs whose drivers lie at one place share one sorted list, held by the producer and
      // so found again from other occurrences. A place must therefore go on holding the same
      // drivers while the producer is in use.
      const auto [at, added] = producer.sorted_aliases.try_emplace(s.drivers_place);
      if (added) sort_aliases(at->second);
      sorted = &at->second;
    } else {
      sort_aliases(aliases);
    }
    std::uint64_t alias_bytes = 0;
    for (std::string_view a : *sorted) alias_bytes += a.size();
    const std::string net_uid = net ? net_uid_of(net->code) : std::string();
    const HierarchyOccurrence* occurrence = occurrence_of(*producer.bundle, n);
    if (!occurrence) return graph_schematic_error("compiled graph local-net occurrence is missing");
    // Entry k of the occurrence rows came with its path.
    const Text path = producer.occurrence_paths[k];
    // The display name counts twice because it fills both display_name and qualified_name, though
    // the two share one kept text.
    if (auto r = check_graph_string_budget(producer.budget, {kLocalNetOccurrenceType.size(), 72,
                                                             2 * display_name.size(), path.size(), net_uid.size(),
                                                             alias_bytes});
        !r) {
      return r;
    }
    DerivedIdentity identity(producer.allocator);
    // A net with terminals takes its id from them and the page, so a change to its wires alone
    // leaves the id as it was; a net without terminals is told apart by its drawn elements. The
    // two lists stand on either side of the page ref to keep the keys ascending.
    if (terminal_refs.empty()) identity.texts("graphical_selectors", "sch.dwg_scene\x1f", selectors);
    identity.id("page_occurrence_ref", page_id);
    if (!terminal_refs.empty()) identity.ids("terminal_occurrence_refs", terminal_refs);
    auto id = graph_row_id(identity.issue(kLocalNetOccurrenceType));
    if (!id) return std::unexpected(std::move(id.error()));

    LocalNetOccurrenceRow row;
    row.aliases.reserve(sorted->size());
    for (std::string_view a : *sorted) row.aliases.push_back(keep(producer, a));
    row.display_name = keep(producer, display_name);
    row.id = *id;
    row.page_occurrence_ref = page_id;
    row.qualified_name = row.display_name;
    row.source_identity = make_source_identity(path, "", keep(producer, net_uid), "");
    g.local_net_occurrences.push_back(std::move(row));
    // Set only after the whole subgraph, because this ref is also the sign by which a terminal met
    // in a second subgraph is rejected.
    for (std::size_t t : context.current_net.terminal_indexes) g.terminal_occurrences[t].local_net_occurrence_ref = *id;
    for (std::string_view e : selectors) {
      auto link = produce_graphical_artifact_links(producer, page_id, ArtifactTargetType::LocalNetOccurrence, *id, e);
      if (!link) return link;
    }
  }
  return {};
}

// A position outside the table is ignored, and several failed bindings of one sheet entry leave a
// single mark.
void mark_binding_unresolved(RowTable<TerminalOccurrenceRow>& terminals, std::size_t position) {
  if (position >= terminals.size()) return;
  TerminalOccurrenceRow& row = terminals[position];
  if (!row.carries(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved)) {
    row.resolution_diagnostics.push_back(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved);
  }
}

// Joins each sheet entry to the child port its binding names, using the index that
// register_terminal fills while index_terminals is set. An entry with no label or no matching port
// is marked at once; ports wait for the sweep at the end, when all bindings have been tried. No
// terminal rows are added here, so positions stay valid.
std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer,
                                                                   std::span<const HierarchyBindingView> bindings,
                                                                   GraphLookupTables& lookups) {
  CompiledSchematicGraph& g = producer.graph;
  // A binding gives its child as an occurrence number, while hierarchy rows refer to the child's
  // unit row, so the search goes from number to unit id to hierarchy id.
  std::unordered_map<RowId, RowId, RowIdHash> hierarchy_by_child_unit;
  hierarchy_by_child_unit.reserve(g.hierarchy_occurrences.size());
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) {
    hierarchy_by_child_unit.emplace(h.child_unit_occurrence_ref, h.id);
  }
  std::vector<bool> bound_ports(g.terminal_occurrences.size(), false);
  for (const HierarchyBindingView& b : bindings) {
    const std::optional<std::size_t> parent = find_terminal(lookups, b.parent_occurrence, TerminalRole::SheetEntry, b.sheet_pin_key);
    if (!b.label_uuid) {
      if (parent) mark_binding_unresolved(g.terminal_occurrences, *parent);
      continue;
    }
    const std::optional<std::size_t> child = find_terminal(lookups, b.child_occurrence, TerminalRole::Port, *b.label_uuid);
    if (!parent) continue;  // an unbound child port is marked by the sweep below
    if (!child) {
      mark_binding_unresolved(g.terminal_occurrences, *parent);
      continue;
    }
    const std::size_t k = b.child_occurrence == 0 ? 0 : b.child_occurrence - 1;
    if (k >= producer.occurrence_rows.size()) return graph_schematic_error("compiled graph binding child occurrence is missing");
    auto hierarchy = hierarchy_by_child_unit.find(producer.occurrence_rows[k].unit_occurrence_id);
    if (hierarchy == hierarchy_by_child_unit.end()) return graph_schematic_error("compiled graph binding hierarchy is missing");
    if (auto r = check_graph_count_limit(g.hierarchy_terminal_bindings.size(),
                                         producer.limits.max_hierarchy_terminal_bindings,
                                         "compiled graph hierarchy-terminal-binding count");
        !r) {
      return r;
    }
    if (auto r = check_graph_string_budget(producer.budget, {174, b.sheet_pin_key.size(), b.pin_name.size()}); !r) {
      return r;
    }
    const RowId child_id = g.terminal_occurrences[*child].id;
    const RowId parent_id = g.terminal_occurrences[*parent].id;
    auto id = graph_row_id(DerivedIdentity(producer.allocator)
                               .id("child_terminal_occurrence_ref", child_id)
                               .id("hierarchy_occurrence_ref", hierarchy->second)
                               .id("parent_terminal_occurrence_ref", parent_id)
                               .issue(kHierarchyTerminalBindingType));
    if (!id) return std::unexpected(std::move(id.error()));
    if (*child < bound_ports.size()) bound_ports[*child] = true;
    HierarchyTerminalBindingRow row;
    row.child_terminal_occurrence_ref = child_id;
    row.hierarchy_occurrence_ref = hierarchy->second;
    row.id = *id;
    row.parent_terminal_occurrence_ref = parent_id;
    row.source_identity =
        make_source_identity("", keep(producer, b.sheet_pin_key), "", keep(producer, b.pin_name));
    g.hierarchy_terminal_bindings.push_back(row);
  }
  // Each unbound port is marked once.
  for (std::size_t position : lookups.port_positions) {
    // Catches ports that no binding named as well as those whose sheet entry was not found.
    if (position >= bound_ports.size() || !bound_ports[position]) mark_binding_unresolved(g.terminal_occurrences, position);
  }
  return {};
}

}  // namespace sarvel
