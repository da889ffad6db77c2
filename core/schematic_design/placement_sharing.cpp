#include "core/schematic_design/placement_sharing.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/schematic_connectivity/jumper_pins/jumper_pins.h"
#include "core/schematic_design/hash_pins.h"
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"
#include "core/views_into.h"

namespace sarvel {
namespace {

// The symbols of `own`, slot by slot beside `kept` (the owner's), that differ.
PinSymbolOverrides symbols_over(const std::vector<PinSymbol>& own, const std::vector<PinSymbol>& kept) {
  PinSymbolOverrides overrides;
  for (std::size_t slot = 0; slot < own.size() && slot < kept.size(); ++slot) {
    if (!(own[slot] == kept[slot])) overrides.add(&kept[slot], own[slot]);
  }
  return overrides;
}

// A sheet placed many times connects alike in each occurrence unless its
// instance data differ, and its wire subgraphs and pin records are the
// largest part of an occurrence. When all of `record`'s subgraphs equal
// `earlier`'s, it views them (and what they view) and releases its own.
// Whether it did.
bool share_equal_subgraphs(ConnectivityRecord& record, const ConnectivityRecord& earlier) {
  const std::span<const WireSubgraph> kept = earlier.wire_subgraphs.all();
  const std::vector<WireSubgraph>& own = record.wire_subgraphs.own();
  const WireSubgraphPools& pools = record.wire_pools;
  const WireSubgraphPools& kept_pools = earlier.wire_pools;
  if (own.empty() || own.size() != kept.size() || !std::ranges::equal(pools.points, kept_pools.points) ||
      !std::ranges::equal(pools.pins, kept_pools.pin_pool()) || !std::ranges::equal(pools.drivers, kept_pools.drivers) ||
      !std::ranges::equal(pools.texts, kept_pools.texts)) {
    return false;
  }
  for (std::size_t s = 0; s < own.size(); ++s) {
    if (!own[s].same_places(pools, kept[s], kept_pools)) return false;
  }
  record.wire_subgraphs.share(kept);
  record.wire_pools = WireSubgraphPools();
  // The pin endpoints find their records through it.
  record.wire_pools.shared_pins = kept_pools.pin_pool();
  return true;
}

// Otherwise, when its pin records equal `earlier`'s, in order, its subgraphs
// view the earlier pin pool and its own is released. Whether it did.
bool share_equal_pins(ConnectivityRecord& record, const ConnectivityRecord& earlier) {
  const std::span<const PinRecord> kept = earlier.wire_pools.pin_pool();
  std::vector<PinRecord>& own = record.wire_pools.pins;
  if (own.empty() || !std::ranges::equal(own, kept)) return false;
  for (WireSubgraph& subgraph : record.wire_subgraphs.own()) {
    const std::span<const PinRecord> pins = subgraph.pins();
    if (pins.empty()) continue;
    subgraph.set_pins(kept.subspan(static_cast<std::size_t>(pins.data() - own.data()), pins.size()));
  }
  record.wire_pools.shared_pins = kept;
  own = std::vector<PinRecord>();  // `= {}` would keep the capacity
  record.wire_pools.symbols = std::vector<PinSymbol>();  // the kept records point to their own
  return true;
}

}  // namespace

bool PinStage::same_as(const PinStage& other, const std::vector<PinRecord>& pins) const {
  return added_points == other.added_points && pins == other.records;
}

bool PinStage::same_but_references(const PinStage& other, const std::vector<PinRecord>& pins) const {
  return added_points == other.added_points &&
         std::ranges::equal(pins, other.records, [](const PinRecord& a, const PinRecord& b) {
           if (reference_kind(a.reference()) != reference_kind(b.reference()) ||
               a.unit_reference().empty() != b.unit_reference().empty()) {
             return false;
           }
           PinSymbol symbol = *a.symbol;
           symbol.reference = b.reference();
           symbol.unit_reference = b.unit_reference();
           PinRecord as_b = a;
           as_b.symbol = &symbol;
           return as_b == b;
         });
}

std::uint64_t layout_hash(const std::vector<PinRecord>& records, const std::vector<SchematicPoint>& added_points) {
  // A long number is told by its size alone, so that no text is read at
  // length once per occurrence.
  constexpr std::size_t kShortNumber = 64;
  KeyedHashStream hash;
  hash.add(records.size());
  hash.add(added_points.size());
  for (const SchematicPoint& p : added_points) {
    hash.add(static_cast<std::uint64_t>(p.x));
    hash.add(static_cast<std::uint64_t>(p.y));
  }
  for (const PinRecord& r : records) {
    hash.add(static_cast<std::uint64_t>(r.x));
    hash.add(static_cast<std::uint64_t>(r.y));
    hash.add(r.symbol_index());
    hash.add(r.number.size() << 8 | r.kind);
    if (r.number.size() < kShortNumber) hash.add_text(r.number);
  }
  return hash.finish();
}

std::uint64_t path_data_hash(const PathData& data) {
  constexpr std::size_t kShortReference = 64;  // a longer one is told by its size
  std::uint64_t hash = keyed_hash_words(data.size(), 0);
  for (const auto& [place, d] : data) {
    hash = keyed_hash_combine(hash, keyed_hash_words(place, static_cast<std::uint64_t>(d.unit)));
    hash = keyed_hash_combine(hash, d.reference.size());
    if (d.reference.size() < kShortReference) hash = keyed_hash_combine(hash, keyed_hash(d.reference));
  }
  return hash;
}

std::uint64_t PlacementSharing::units_hash(const PathData& data) const {
  // Over the places whose unit or kind of reference is not their own.
  std::uint64_t hash = keyed_hash_words(0, 1);
  for (const auto& [place, d] : data) {
    const SymbolPathData& own = own_path_data_[place];
    const int kind = reference_kind(d.reference);
    if (d.unit == own.unit && kind == reference_kind(own.reference)) continue;
    hash = keyed_hash_combine(hash, keyed_hash_words(place, static_cast<std::uint64_t>(d.unit)));
    hash = keyed_hash_combine(hash, static_cast<std::uint64_t>(kind));
  }
  return hash;
}

LegacyKeyTails::LegacyKeyTails(const SchematicBundle& bundle) {
  if (bundle.legacy_instance_index.empty()) return;
  for (const SchematicSource& schematic : bundle.schematics) {
    for (const LegacySymbolInstance& instance : schematic.legacy_instances) {
      const std::string_view key = trim_trailing_slashes(instance.path());
      const std::string_view tail = last_path_step(key);
      heads_[tail].push_back(key.substr(0, key.size() - std::min(key.size(), tail.size() + 1)));
    }
  }
}

bool LegacyKeyTails::may_match(std::string_view symbol_uuid) const {
  return !heads_.empty() &&
         (trim_trailing_slashes(symbol_uuid).empty() || heads_.contains(last_path_step(symbol_uuid)));
}

std::span<const std::string_view> LegacyKeyTails::heads(std::string_view tail) const {
  const auto found = heads_.find(tail);
  return found == heads_.end() ? std::span<const std::string_view>() : std::span(found->second);
}

void PlacementSharing::find_varying_symbols(const SchematicSource& source, const LegacyKeyTails& legacy_tails) {
  for (std::uint64_t k = 0; k < source.placed_symbols.size(); ++k) {
    const PlacedSymbol& symbol = source.placed_symbols[k];
    // A symbol of one instance takes it in every occurrence, whichever path
    // it names: a lookup that misses falls back to the first instance, and
    // the legacy records are read only without one.
    const bool instances = symbol.instances.size() > 1;
    if (!instances && !(symbol.instances.empty() && legacy_tails.may_match(symbol.uuid()))) continue;
    const auto place = static_cast<std::uint32_t>(varying_symbols_.size());
    varying_symbols_.push_back(k);
    const SymbolFields fields(symbol);
    own_path_data_.push_back({fields.find("Reference").value_or(std::string_view()), symbol.unit});
    // A record's key is the occurrence path, "/" and the uuid: one of a
    // uuid without "/" is found by the path alone.
    const std::string_view uuid = trim_trailing_slashes(symbol.uuid());
    if (instances || uuid.empty() || uuid.find('/') != std::string_view::npos) {
      always_resolved_.push_back(place);
      continue;
    }
    for (std::string_view head : legacy_tails.heads(uuid)) {
      std::vector<std::uint32_t>& named = named_by_records_[head];
      if (named.empty() || named.back() != place) named.push_back(place);
    }
  }
  instance_free_ = varying_symbols_.empty();
}

std::optional<PathData> PlacementSharing::resolve_path_data(const SchematicBundle& bundle,
                                                            const HierarchyOccurrence& occurrence) const {
  std::vector<std::uint32_t> places = always_resolved_;
  if (!named_by_records_.empty()) {
    std::string path;
    append_occurrence_uuid_path(path, bundle, occurrence);
    if (const auto named = named_by_records_.find(trim_trailing_slashes(path)); named != named_by_records_.end()) {
      const std::size_t middle = places.size();
      places.insert(places.end(), named->second.begin(), named->second.end());
      std::inplace_merge(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(middle), places.end());
    }
  }
  PathData data;
  if (places.empty()) return data;
  std::vector<std::uint64_t> indices;
  indices.reserve(places.size());
  for (const std::uint32_t place : places) indices.push_back(varying_symbols_[place]);
  auto symbols = find_occurrence_symbols(bundle, occurrence.id, indices);
  if (!symbols || symbols->size() != places.size()) return std::nullopt;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const SymbolPathData resolved{(*symbols)[i].reference, (*symbols)[i].unit};
    if (!(resolved == own_path_data_[places[i]])) data.emplace_back(places[i], resolved);
  }
  return data;
}

std::optional<std::size_t> PlacementSharing::owner_for_every_path() const {
  if (instance_free_ && last_owner_) return last_owner_;
  return std::nullopt;
}

std::optional<std::size_t> PlacementSharing::laid_with_path_data(const PathData& data, std::uint64_t hash) const {
  const auto found = laid_of_path_data_.find(hash);
  if (found == laid_of_path_data_.end() || found->second.second != data) return std::nullopt;
  return found->second.first;
}

void PlacementSharing::keep_laid(std::size_t index, PathData data, std::uint64_t hash) {
  laid_of_path_data_.insert_or_assign(hash, std::pair(index, std::move(data)));
}

std::optional<OwnerReuse> PlacementSharing::reuse_by_path_data(ConnectivityContext& context, const PathData& data,
                                                               std::uint64_t hash,
                                                               const std::vector<ConnectivityRecord>& records) {
  if (const auto found = owner_of_path_data_.find(hash); found != owner_of_path_data_.end()) {
    if (owners_[found->second].pins.path_data == data) return OwnerReuse{found->second, std::nullopt, {}, {}};
  }
  // Or as an owner's with other references, named without the pins.
  const auto found = owner_of_units_.find(units_hash(data));
  if (found == owner_of_units_.end()) return std::nullopt;
  const SubgraphOwner& owner = owners_[found->second];
  std::uint64_t named_bytes = 0;
  auto symbols = references_over(context, owner.pins, records[owner.record].wire_pools.symbols, data, named_bytes);
  if (!symbols) return std::nullopt;
  context.retained_string_bytes = named_bytes;
  return lay_pins_over(context, std::move(*symbols), found->second, records);
}

std::optional<OwnerReuse> PlacementSharing::reuse_by_pins(ConnectivityContext& context, const PinStage& stage,
                                                          const NamedPins& pins,
                                                          const std::vector<ConnectivityRecord>& records) {
  const auto found = owner_of_layout_.find(stage.layout);
  if (found == owner_of_layout_.end()) return std::nullopt;
  const SubgraphOwner& owner = owners_[found->second];
  if (stage.same_as(owner.pins, pins.records)) return OwnerReuse{found->second, std::nullopt, {}, {}};
  if (!stage.same_but_references(owner.pins, pins.records)) return std::nullopt;
  return lay_pins_over(context, symbols_over(pins.symbols, records[owner.record].wire_pools.symbols), found->second,
                       records);
}

// An occurrence whose pins differ from its owner's only in their symbols'
// references joins the owner's subgraphs alike: it views their points,
// drivers, element lists and pin records, with its own symbols in place of
// those it names otherwise, and only a subgraph that a pin names is named
// again; renamed subgraphs that sort otherwise move to their places, unless
// the sheet has buses (their members name subgraphs by the owner's order).
// None when its strings pass their budget.
std::optional<OwnerReuse> PlacementSharing::lay_pins_over(ConnectivityContext& context, PinSymbolOverrides symbols,
                                                          std::size_t owner_index,
                                                          const std::vector<ConnectivityRecord>& records) {
  SubgraphOwner& owner_entry = owners_[owner_index];
  const ConnectivityRecord& owner = records[owner_entry.record];
  const std::vector<std::uint64_t>& varying = varying_symbols_;
  const PinStage& owner_stage = owner_entry.pins;
  PinNamingSplit& split = owner_entry.naming;
  const std::vector<PinSymbol>& slots = owner.wire_pools.symbols;
  const auto slot_of = [&](const PinSymbol* symbol) -> std::optional<std::size_t> {
    if (!views_into(std::span(slots), symbol)) return std::nullopt;
    return static_cast<std::size_t>(symbol - slots.data());
  };
  if (!split.built) {
    split.built = true;
    split.slot_varies.resize(slots.size());
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      split.slot_varies[slot] = std::binary_search(varying.begin(), varying.end(), slots[slot].symbol_index);
    }
    for (const WireSubgraph& subgraph : owner.wire_subgraphs) {
      const std::size_t start = split.offsets.size();
      split.starts.push_back(start);
      if (subgraph.driver_kind > kGlobalPowerPinDriver) {
        split.kept.emplace_back();
        continue;
      }
      const std::span<const PinRecord> pins = subgraph.pins();
      for (std::uint64_t i = 0; i < pins.size(); ++i) {
        const std::optional<std::size_t> slot = slot_of(pins[i].symbol);
        if (!slot || split.slot_varies[*slot]) split.offsets.push_back(i);
      }
      split.kept.push_back(preferred_pin_but(context, subgraph, std::span(split.offsets).subspan(start)));
      keep_preferred_of_each_symbol(*context.long_texts, subgraph, slots, split.offsets, start);
    }
    split.starts.push_back(split.offsets.size());
  }
  // Only symbols that instances may resolve per path take other ones; else
  // every pin is offered again.
  const bool apart = symbols.all_viewed([&](const PinSymbol* symbol) {
    const std::optional<std::size_t> slot = slot_of(symbol);
    return slot && split.slot_varies[*slot];
  });
  std::vector<WireSubgraph> subgraphs(owner.wire_subgraphs.begin(), owner.wire_subgraphs.end());
  std::vector<std::uint32_t> renamed;
  const std::uint64_t before = context.retained_string_bytes;
  bool charged = charge_connectivity_strings(context, owner_stage.list_bytes).has_value();
  for (std::size_t j = 0; j < subgraphs.size(); ++j) {
    WireSubgraph& subgraph = subgraphs[j];
    // No driver ranks with a pin: a subgraph a pin names has no driver that
    // may win over its pins.
    if (subgraph.driver_kind <= kGlobalPowerPinDriver) {
      if (!apart) {
        name_subgraph_by_pins(context, subgraph, symbols);
        renamed.push_back(static_cast<std::uint32_t>(j));
      } else {
        const auto offered = std::span(split.offsets).subspan(split.starts[j], split.starts[j + 1] - split.starts[j]);
        // A subgraph whose pins keep their symbols keeps its owner's name.
        const std::span<const PinRecord> pins = subgraph.pins();
        if (std::any_of(offered.begin(), offered.end(),
                        [&](std::uint64_t i) { return &symbols.of(pins[i]) != pins[i].symbol; })) {
          name_subgraph_by_pins(context, subgraph, symbols, split.kept[j], offered);
          renamed.push_back(static_cast<std::uint32_t>(j));
        }
      }
    }
    charged = charged && charge_connectivity_strings(context, subgraph.driver_name.size()).has_value();
  }
  std::vector<std::uint32_t> places;
  if (charged && !subgraphs_in_order(subgraphs, *context.long_texts)) {
    if (owner.bus_subgraphs.empty()) {
      places = restore_subgraph_order(subgraphs, renamed, *context.long_texts);
    } else {
      charged = false;
    }
  }
  if (!charged) {
    context.retained_string_bytes = before;
    return std::nullopt;
  }
  return OwnerReuse{owner_index, std::move(subgraphs), std::move(symbols), std::move(places)};
}

// The owner's symbols with the references `path_data` gives, when the pin
// stage would name them so without reading anything else again: the same
// units and kinds of reference as the owner's, and what naming charges with
// the new lengths within each budget the stage checks. `connectivity_bytes`
// is then the stage's charge to the occurrence's strings. None otherwise:
// naming the pins gives the answer and the error. Only the symbols either
// placement resolves otherwise than their own fields are read.
std::optional<PinSymbolOverrides> PlacementSharing::references_over(ConnectivityContext& context,
                                                                    const PinStage& owner_stage,
                                                                    const std::vector<PinSymbol>& kept,
                                                                    const PathData& path_data,
                                                                    std::uint64_t& connectivity_bytes) const {
  const PathData& was = *owner_stage.path_data;
  std::int64_t connectivity = static_cast<std::int64_t>(owner_stage.named_bytes);
  std::int64_t naming = static_cast<std::int64_t>(owner_stage.naming_bytes);
  std::int64_t terminal = static_cast<std::int64_t>(owner_stage.terminal_bytes);
  const std::int64_t string_limit = static_cast<std::int64_t>(
      std::min<std::uint64_t>(context.limits.max_connectivity_retained_string_bytes, INT64_MAX));
  const std::int64_t terminal_limit =
      static_cast<std::int64_t>(std::min<std::uint64_t>(context.bundle.limits.max_symbol_terminal_bytes, INT64_MAX));
  PinSymbolOverrides overrides;
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < was.size() || b < path_data.size()) {
    // The next place either one resolves otherwise, as each one resolves it.
    const std::uint32_t place = std::min(a < was.size() ? was[a].first : UINT32_MAX,
                                         b < path_data.size() ? path_data[b].first : UINT32_MAX);
    const SymbolPathData before = a < was.size() && was[a].first == place ? was[a++].second : own_path_data_[place];
    const SymbolPathData now =
        b < path_data.size() && path_data[b].first == place ? path_data[b++].second : own_path_data_[place];
    if (now.unit != before.unit || reference_kind(now.reference) != reference_kind(before.reference)) {
      return std::nullopt;
    }
    if (same_text(now.reference, before.reference)) continue;
    const std::uint64_t symbol_index = varying_symbols_[place];
    const auto slot = std::lower_bound(kept.begin(), kept.end(), symbol_index,
                                       [](const PinSymbol& s, std::uint64_t k) { return s.symbol_index < k; });
    if (slot == kept.end() || slot->symbol_index != symbol_index) continue;  // a symbol without pins
    const PinSymbol& symbol = *slot;
    PinSymbol own = symbol;
    own.reference = now.reference;
    if (symbol.unit_reference.size() == symbol.reference.size()) {
      own.unit_reference = own.reference;
    } else {
      // The unit's suffix follows the reference, the same for one unit.
      if (own.reference.size() + (symbol.unit_reference.size() - symbol.reference.size()) >
          static_cast<std::uint64_t>(string_limit)) {
        return std::nullopt;
      }
      own.unit_reference = context.texts->add_once(std::string(own.reference) +
                                                   std::string(symbol.unit_reference.substr(symbol.reference.size())));
    }
    const auto grown = [](std::string_view after, std::string_view earlier) {
      return static_cast<std::int64_t>(after.size()) - static_cast<std::int64_t>(earlier.size());
    };
    const std::int64_t reference = grown(own.reference, symbol.reference);
    const std::int64_t unit_reference = grown(own.unit_reference, symbol.unit_reference);
    const std::int64_t terminals = static_cast<std::int64_t>(symbol.pin_count);
    const std::int64_t records = static_cast<std::int64_t>(owner_stage.records_per_slot[slot - kept.begin()]);
    connectivity += records * (reference + unit_reference);
    naming += terminals * unit_reference;
    terminal += terminals * reference;
    if (connectivity > string_limit || naming > string_limit || terminal > terminal_limit ||
        static_cast<std::int64_t>(own.unit_reference.size()) > string_limit) {
      return std::nullopt;
    }
    overrides.add(&symbol, own);
  }
  connectivity_bytes = static_cast<std::uint64_t>(connectivity);
  return overrides;
}

std::shared_ptr<const BareSheet> PlacementSharing::bare_sheet(const ConnectivityContext& context,
                                                              const WireGraph& graph,
                                                              const std::vector<NetDriver>& drivers,
                                                              const LabelTextFacts& facts,
                                                              DerivedSheetTexts& pin_texts,
                                                              const SheetElements& elements, bool has_buses) {
  // The first placement builds its subgraphs whole, with every check the
  // later ones would repeat on the same drivers.
  if (bare_tried_ || owners_.empty()) return bare_;
  bare_tried_ = true;
  if (has_buses) return nullptr;
  auto built = build_bare_wire_subgraphs(context, graph, drivers, facts, pin_texts, elements);
  if (!built) return nullptr;
  bare_ = share_sheet(std::move(*built));
  return bare_;
}

namespace {

// The places of the sheet's fixed hidden no-connect pins `pins`, over the
// fixed wire graph `graph` their pins joined. A bus's points are the
// graph's, and its members are found by name.
FixedSheet::HiddenPlaces hidden_places_of(std::span<const HiddenNoConnectPin> pins, const WireGraph& graph,
                                          const SheetElements& elements) {
  FixedSheet::HiddenPlaces places;
  places.by_x.reserve(pins.size());
  for (const HiddenNoConnectPin& pin : pins) {
    places.by_x.emplace_back(pin.x, pin.sequence);
    places.highest_x = std::max(places.highest_x, pin.x);
  }
  std::sort(places.by_x.begin(), places.by_x.end());
  for (std::size_t i = 1; i < places.by_x.size(); ++i) {
    const std::int64_t a = places.by_x[i - 1].first;
    const std::int64_t b = places.by_x[i].first;
    if (a != b) places.least_gap = std::min(places.least_gap, static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a));
  }
  // Each moved left of its own place by the offset at least, so every one
  // stands at or below this x, wherever it moves: every other point and
  // marker must stand above it.
  const std::int64_t band = places.highest_x - kHiddenNoConnectOffset;
  std::size_t in_band = 0;
  bool marked = false;
  for (const SchematicPoint& p : graph.points) {
    if (p.x <= band) {
      ++in_band;
    } else {
      places.lowest_other_x = std::min(places.lowest_other_x, p.x);
    }
  }
  for (const SchematicPoint& p : elements.no_connects) {
    marked = marked || p.x <= band;
    places.lowest_other_x = std::min(places.lowest_other_x, p.x);
  }
  // Where they stand, each once: named without overflow.
  std::vector<std::pair<std::int64_t, std::int64_t>> standing;
  standing.reserve(pins.size());
  for (const HiddenNoConnectPin& pin : pins) {
    standing.emplace_back(pin.x - kHiddenNoConnectOffset - static_cast<std::int64_t>(pin.sequence), pin.y);
  }
  std::sort(standing.begin(), standing.end());
  const auto distinct = static_cast<std::size_t>(std::unique(standing.begin(), standing.end()) - standing.begin());
  places.clear = in_band == distinct && !marked;
  return places;
}

// The trees of `places` over its pins `pins` by symbol, `by_symbol`.
void index_hidden_symbols(FixedSheet::HiddenPlaces& places, std::span<const HiddenNoConnectPin> pins,
                          std::span<const HiddenNoConnects> by_symbol) {
  const std::size_t n = by_symbol.size();
  places.leaves = n;
  places.least.assign(2 * n, std::numeric_limits<std::int64_t>::max());
  places.greatest.assign(2 * n, std::numeric_limits<std::int64_t>::min());
  std::size_t at = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::uint64_t j = 0; j < by_symbol[k].count; ++j, ++at) {
      // Named without overflow, so neither is the place less the offset.
      const std::int64_t moved = pins[at].x - static_cast<std::int64_t>(pins[at].sequence);
      places.least[n + k] = std::min(places.least[n + k], moved);
      places.greatest[n + k] = std::max(places.greatest[n + k], moved);
    }
  }
  for (std::size_t i = n; i-- > 1;) {
    places.least[i] = std::min(places.least[2 * i], places.least[2 * i + 1]);
    places.greatest[i] = std::max(places.greatest[2 * i], places.greatest[2 * i + 1]);
  }
}

// The highest place a hidden no-connect pin of `fixed` or `named` may
// take, where no other point of `named` stands at or below it. Each check
// below is asked only where there is one: the caller finds it once for a
// placement and a sheet.
std::optional<std::int64_t> hidden_band(const FixedSheet::HiddenPlaces& fixed, const NamedPins& named) {
  std::int64_t highest = fixed.highest_x;
  for (const HiddenNoConnectPin& pin : named.hidden_pins) highest = std::max(highest, pin.x);
  // Named without overflow, so no place is below this.
  const std::int64_t band = highest - kHiddenNoConnectOffset;
  const auto in_band = std::count_if(named.terminal_points.begin(), named.terminal_points.end(),
                                     [&](const SchematicPoint& p) { return p.x <= band; });
  if (static_cast<std::uint64_t>(in_band) != named.hidden_pins.size()) return std::nullopt;
  return band;
}

// The first of `symbols` (by symbol, ascending) from `from` on whose symbol
// is `symbol_index` or after it, as its position.
std::size_t first_from(std::span<const HiddenNoConnects> symbols, std::size_t from, std::uint64_t symbol_index) {
  const auto at = std::lower_bound(symbols.begin() + static_cast<std::ptrdiff_t>(from), symbols.end(), symbol_index,
                                   [](const HiddenNoConnects& s, std::uint64_t k) { return s.symbol_index < k; });
  return static_cast<std::size_t>(at - symbols.begin());
}

// `value` moved `by` to the right (to the left where `left`); none where
// that leaves the coordinates.
std::optional<std::int64_t> moved_by(std::int64_t value, std::uint64_t by, bool left) {
  std::int64_t out = 0;
  if (by > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      (left ? __builtin_sub_overflow(value, static_cast<std::int64_t>(by), &out)
            : __builtin_add_overflow(value, static_cast<std::int64_t>(by), &out))) {
    return std::nullopt;
  }
  return out;
}

std::uint64_t distance(std::int64_t a, std::int64_t b) {
  return a < b ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
               : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
}

// Whether the fixed pins of `fixed` nearest `x` on either side, of other x,
// stand `gap` from it at least.
bool apart_from_fixed(const FixedSheet::HiddenPlaces& fixed, std::int64_t x, std::uint64_t gap) {
  const auto after =
      std::upper_bound(fixed.by_x.begin(), fixed.by_x.end(), std::pair(x, std::numeric_limits<std::uint64_t>::max()));
  if (after != fixed.by_x.end() && distance(after->first, x) < gap) return false;
  const auto first = std::lower_bound(fixed.by_x.begin(), fixed.by_x.end(), std::pair(x, std::uint64_t{0}));
  return first == fixed.by_x.begin() || distance(std::prev(first)->first, x) >= gap;
}

// Whether the varying pins `named` may lay over fixed hidden no-connect
// pins that stand where they stood before those pins moved them: where
// every hidden no-connect pin stands alone in both sheets and all of them
// sort as they would where they are moved to. A pin moves by less than the
// count of them all, so two of other x farther apart than that keep their
// order and never meet; two of one x keep theirs but where a fixed one
// after a varying one had counted no more before it than that one. Two
// fixed ones that meet stand less than their count apart, so the gap
// refuses them too.
bool keeps_fixed_places(const FixedSheet::HiddenPlaces& fixed, const NamedPins& named) {
  if (!fixed.clear) return false;
  const std::span<const HiddenNoConnectPin> pins = named.hidden_pins;
  const std::uint64_t count = fixed.by_x.size() + pins.size();
  if (count > fixed.least_gap) return false;
  for (std::size_t j = 0; j < pins.size(); ++j) {
    const HiddenNoConnectPin& pin = pins[j];
    const std::uint64_t fixed_before = pin.sequence - j;
    const auto same_x = std::lower_bound(fixed.by_x.begin(), fixed.by_x.end(), std::pair(pin.x, fixed_before));
    if (same_x != fixed.by_x.end() && same_x->first == pin.x && same_x->second <= pin.sequence) return false;
    if (!apart_from_fixed(fixed, pin.x, count)) return false;
  }
  return true;
}

// The least and the greatest of `places`' trees over the symbols from
// `begin` to `end`.
std::pair<std::int64_t, std::int64_t> run_range(const FixedSheet::HiddenPlaces& places, std::size_t begin,
                                                std::size_t end) {
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  std::int64_t greatest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t l = begin + places.leaves, r = end + places.leaves; l < r; l /= 2, r /= 2) {
    if (l & 1) {
      least = std::min(least, places.least[l]);
      greatest = std::max(greatest, places.greatest[l++]);
    }
    if (r & 1) {
      least = std::min(least, places.least[--r]);
      greatest = std::max(greatest, places.greatest[r]);
    }
  }
  return {least, greatest};
}

// What a run of hidden no-connect pins stands over, from where it stands in
// one sheet to where in the other, and whether the two differ.
struct RunSpan {
  std::int64_t from;
  std::int64_t to;
  bool moves;
};

// Whether no span that moves meets or overlaps another.
bool runs_apart(std::vector<RunSpan>& spans) {
  std::sort(spans.begin(), spans.end(), [](const RunSpan& a, const RunSpan& b) { return a.from < b.from; });
  std::int64_t reach = std::numeric_limits<std::int64_t>::min();
  bool moving = false;
  bool first = true;
  for (const RunSpan& span : spans) {
    if (!first && span.from <= reach) {
      if (moving || span.moves) return false;
    } else {
      moving = false;
    }
    first = false;
    moving = moving || span.moves;
    reach = std::max(reach, span.to);
  }
  return true;
}

// The run of fixed symbols from `begin` to `end` of `fixed`, at the
// sheet's places and `by` to the left of them; false where that leaves
// the coordinates.
bool add_fixed_run(std::vector<RunSpan>& spans, const FixedSheet::HiddenPlaces& fixed, std::size_t begin,
                   std::size_t end, std::uint64_t by, bool left) {
  if (begin == end) return true;
  const auto [least, greatest] = run_range(fixed, begin, end);
  const std::optional<std::int64_t> moved = moved_by(left ? least : greatest, by, left);
  if (!moved) return false;
  spans.push_back({left ? *moved : least, left ? greatest : *moved, by != 0});
  return true;
}

// Whether the varying pins `named` may lay over fixed hidden no-connect
// pins that stand where they stood before those pins moved them, taken by
// runs: the fixed ones between two varying symbols of such pins all move
// by one count, so they meet and sort among themselves as before. Where
// the span of each run, from where it was to where it moves, keeps apart
// from every other run and every varying pin, none meets or passes
// another either. The first run and the varying pins do not move.
bool keeps_fixed_runs(const FixedSheet::HiddenPlaces& fixed, std::span<const HiddenNoConnects> fixed_symbols,
                      const NamedPins& named) {
  if (!fixed.clear || fixed.leaves != fixed_symbols.size()) return false;
  std::vector<RunSpan> spans;
  spans.reserve(named.hidden_pins.size() + named.hidden_by_symbol.size() + 1);
  for (const HiddenNoConnectPin& pin : named.hidden_pins) {
    const std::int64_t moved = pin.x - static_cast<std::int64_t>(pin.sequence);
    spans.push_back({moved, moved, false});
  }
  const auto add_run = [&](std::size_t begin, std::size_t end, std::uint64_t by) {
    return add_fixed_run(spans, fixed, begin, end, by, true);
  };
  std::size_t begin = 0;
  std::uint64_t by = 0;
  for (const HiddenNoConnects& symbol : named.hidden_by_symbol) {
    const std::size_t end = first_from(fixed_symbols, begin, symbol.symbol_index);
    if (!add_run(begin, end, by)) return false;
    begin = end;
    // Both are counts of pins named within the terminal limit.
    by += symbol.count;
  }
  return add_run(begin, fixed_symbols.size(), by) && runs_apart(spans);
}

}  // namespace

// Whether the varying pins `named`, each counted as if every varying symbol
// before it had as many hidden no-connect pins as `reserved` gives it,
// may lay over the spread fixed subgraphs `fixed`, whose pins were counted
// so too: where every such pin stands alone and those of other x stand
// farther apart than `span`, the count of all their places, the places
// sort as the real ones do and nothing else stands at either. Such a sheet
// is built only where the fixed sheet's pins stand clear of every other
// point, so these do too.
bool keeps_spread_places(const FixedSheet::HiddenPlaces& fixed, std::uint64_t span,
                         std::span<const HiddenNoConnects> reserved, const NamedPins& named) {
  if (span > fixed.least_gap) return false;
  std::size_t room = 0;
  for (const HiddenNoConnects& symbol : named.hidden_by_symbol) {
    room = first_from(reserved, room, symbol.symbol_index);
    // A symbol places no more pins than its library holds: these refuse a
    // list that did not come from those rooms.
    if (room == reserved.size() || reserved[room].symbol_index != symbol.symbol_index ||
        reserved[room].count < symbol.count) {
      return false;
    }
  }
  std::vector<std::int64_t> xs;
  xs.reserve(named.hidden_pins.size());
  for (const HiddenNoConnectPin& pin : named.hidden_pins) {
    if (!apart_from_fixed(fixed, pin.x, span)) return false;
    xs.push_back(pin.x);
  }
  std::sort(xs.begin(), xs.end());
  for (std::size_t i = 1; i < xs.size(); ++i) {
    if (xs[i] != xs[i - 1] && distance(xs[i], xs[i - 1]) < span) return false;
  }
  return true;
}

// The same taken by runs, as keeps_fixed_runs takes them: each varying
// symbol's pins and the fixed ones before it stand as far left of where
// they really are as the rooms before them hold more than their symbols'
// pins, so each such run keeps its places among itself. Where the span of
// each run that stands elsewhere keeps apart from every other, and nothing
// else stands at either place, none meets or passes another either.
bool keeps_spread_runs(const FixedSheet::HiddenPlaces& fixed, std::span<const HiddenNoConnects> fixed_symbols,
                       std::span<const HiddenNoConnects> reserved, const NamedPins& named) {
  if (fixed.leaves != fixed_symbols.size()) return false;
  std::vector<RunSpan> spans;
  spans.reserve(named.hidden_pins.size() + reserved.size() + 1);
  std::size_t begin = 0;
  std::size_t pin = 0;
  std::uint64_t by = 0;
  auto own = named.hidden_by_symbol.begin();
  for (const HiddenNoConnects& room : reserved) {
    const std::size_t end = first_from(fixed_symbols, begin, room.symbol_index);
    if (!add_fixed_run(spans, fixed, begin, end, by, false)) return false;
    begin = end;
    if (own != named.hidden_by_symbol.end() && own->symbol_index < room.symbol_index) return false;
    std::uint64_t count = 0;
    if (own != named.hidden_by_symbol.end() && own->symbol_index == room.symbol_index) count = (own++)->count;
    if (count > room.count) return false;  // not of these rooms, as above
    for (std::uint64_t j = 0; j < count; ++j, ++pin) {
      const std::int64_t moved = named.hidden_pins[pin].x - static_cast<std::int64_t>(named.hidden_pins[pin].sequence);
      const std::optional<std::int64_t> real = moved_by(moved, by, false);
      if (!real) return false;
      spans.push_back({moved, *real, by != 0});
    }
    // Both within the terminal limit.
    by += room.count - count;
  }
  if (own != named.hidden_by_symbol.end()) return false;
  return add_fixed_run(spans, fixed, begin, fixed_symbols.size(), by, false) && runs_apart(spans);
}

namespace {

// Where `varying` stand before some of `fixed` (both by symbol, ascending):
// how many more each fixed one counts before it, as a list of the same
// kind, merged where no fixed one stands between. Empty where none does.
std::vector<HiddenNoConnects> fixed_shifts(std::span<const HiddenNoConnects> fixed,
                                           std::span<const HiddenNoConnects> varying) {
  std::vector<HiddenNoConnects> shifts;
  for (const HiddenNoConnects& symbol : varying) {
    const std::size_t after = first_from(fixed, 0, symbol.symbol_index);
    if (after == fixed.size()) break;
    // Counted for each fixed one from this one on; a symbol before it is
    // a fixed one or another varying one.
    const std::uint64_t before = fixed[after].symbol_index - 1;
    if (shifts.empty() || shifts.back().symbol_index != before) {
      shifts.push_back({before, 0});
    }
    // Both are counts of pins named within the terminal limit.
    shifts.back().count += symbol.count;
  }
  return shifts;
}

}  // namespace

std::shared_ptr<const FixedSheet> PlacementSharing::fixed_sheet(const ConnectivityContext& context,
                                                                const WireGraph& graph,
                                                                const std::vector<NetDriver>& drivers,
                                                                const LabelTextFacts& facts,
                                                                DerivedSheetTexts& pin_texts,
                                                                const SheetElements& elements,
                                                                const std::vector<BusSubgraph>& buses,
                                                                BusMemberTable& bus_members,
                                                                std::span<const HiddenNoConnects> varying,
                                                                bool spread) {
  const SchematicSource& source = context.source;
  std::vector<std::uint64_t> fixed_symbols;
  fixed_symbols.reserve(source.placed_symbols.size() - varying_symbols_.size());
  std::size_t v = 0;
  // A jumper joins its own pins alone: one among the fixed symbols is
  // joined once, in the fixed subgraphs, and a varying one in each
  // placement, with the work the fixed ones left.
  FixedSheet fixed;
  for (std::uint64_t k = 0; k < source.placed_symbols.size(); ++k) {
    if (v < varying_symbols_.size() && varying_symbols_[v] == k) {
      const std::optional<std::uint64_t> library = find_placed_library_symbol(source, source.placed_symbols[k]);
      fixed.varying_jumpers = fixed.varying_jumpers || (library && has_jumper_pins(source.library_symbols[*library]));
      ++v;
    } else {
      fixed_symbols.push_back(k);
    }
  }
  ConnectivityContext build = context;
  WireGraph fixed_graph = graph;
  auto pins = name_pins_of(build, &fixed_graph, fixed_symbols, varying);
  if (!pins || !union_jumper_pins(source, context.limits.max_jumper_union_work, fixed_graph, pins->records, {},
                                  &fixed.jumper_work)) {
    return nullptr;
  }
  fixed.named_bytes = build.retained_string_bytes - context.retained_string_bytes;
  fixed.naming_bytes = pins->naming_bytes;
  fixed.terminal_bytes = pins->terminal_bytes;
  fixed.terminals = pins->terminals;
  fixed.records = pins->records.size();
  fixed.expanded_pins = build.expanded_pins;
  fixed.expanded_pin_bytes = build.expanded_pin_bytes;
  fixed.hidden_by_symbol = std::move(pins->hidden_by_symbol);
  if ((varying.empty() || spread) && !pins->hidden_pins.empty()) {
    fixed.hidden_places = hidden_places_of(pins->hidden_pins, fixed_graph, elements);
    index_hidden_symbols(fixed.hidden_places, pins->hidden_pins, fixed.hidden_by_symbol);
  }
  auto built = build_fixed_wire_subgraphs(build, std::move(fixed_graph), std::move(*pins), drivers, facts, pin_texts,
                                          elements, buses, bus_members);
  if (!built) return nullptr;
  fixed.sheet = share_sheet(std::move(*built));
  return std::make_shared<const FixedSheet>(std::move(fixed));
}

std::optional<FixedLay> PlacementSharing::lay_over_fixed(const ConnectivityContext& context, const WireGraph& graph,
                                                         const std::vector<NetDriver>& drivers,
                                                         const LabelTextFacts& facts, DerivedSheetTexts& pin_texts,
                                                         const SheetElements& elements,
                                                         const std::vector<BusSubgraph>& buses,
                                                         BusMemberTable& bus_members,
                                                         const std::vector<ConnectivityRecord>& records) {
  if (owners_.empty() || varying_symbols_.empty()) return std::nullopt;
  if (!fixed_tried_) {
    fixed_tried_ = true;
    fixed_ = fixed_sheet(context, graph, drivers, facts, pin_texts, elements, buses, bus_members, {});
  }
  if (!fixed_) return std::nullopt;
  const DesignLimits& limits = context.limits;
  const SchematicSourceLimits& source_limits = context.bundle.limits;
  const auto within = [](std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    std::uint64_t sum = 0;
    return !__builtin_add_overflow(a, b, &sum) && sum <= limit;
  };
  // Texts and counts are alike over every fixed sheet: their pins differ
  // only in the places of hidden no-connect pins.
  if (!within(context.retained_string_bytes, fixed_->named_bytes, limits.max_connectivity_retained_string_bytes)) {
    return std::nullopt;
  }
  ConnectivityContext trial = context;
  trial.retained_string_bytes += fixed_->named_bytes;
  trial.expanded_pins = fixed_->expanded_pins;
  trial.expanded_pin_bytes = fixed_->expanded_pin_bytes;
  // What the varying pins are charged from, should they be named again.
  const std::uint64_t unnamed_bytes = trial.retained_string_bytes;
  const std::uint64_t unnamed_pins = trial.expanded_pins;
  const std::uint64_t unnamed_pin_bytes = trial.expanded_pin_bytes;
  auto named = name_pins_of(trial, nullptr, varying_symbols_, fixed_->hidden_by_symbol);
  if (!named || !within(fixed_->records, named->records.size(), limits.max_pin_drivers) ||
      !within(fixed_->naming_bytes, named->naming_bytes, limits.max_connectivity_retained_string_bytes) ||
      !within(fixed_->terminals, named->terminals, source_limits.max_symbol_terminals) ||
      !within(fixed_->terminal_bytes, named->terminal_bytes, source_limits.max_symbol_terminal_bytes)) {
    return std::nullopt;
  }
  // A hidden no-connect pin's place follows the count of those before it:
  // where varying ones stand before fixed ones, the fixed subgraphs are
  // those built with the fixed ones moved as far, once for each such count.
  // Where each stands alone and sorts alike wherever it moves, the fixed
  // ones stay.
  std::shared_ptr<const FixedSheet> fixed = fixed_;
  std::vector<HiddenNoConnects> shifts = fixed_shifts(fixed_->hidden_by_symbol, named->hidden_by_symbol);
  if (!shifts.empty() && hidden_band(fixed_->hidden_places, *named) &&
      (keeps_fixed_places(fixed_->hidden_places, *named) ||
       keeps_fixed_runs(fixed_->hidden_places, fixed_->hidden_by_symbol, *named))) {
    shifts.clear();
  }
  if (!shifts.empty()) {
    // Else each pin counted as if every varying symbol before it had all
    // its library's pins so, over fixed subgraphs built so once.
    if (!spread_tried_) {
      spread_tried_ = true;
      const SchematicSource& source = context.source;
      std::uint64_t span = fixed_->hidden_places.by_x.size();
      for (const std::uint64_t k : varying_symbols_) {
        const LibrarySymbol* library =
            effective_library_symbol(source, find_placed_library_symbol(source, source.placed_symbols[k]));
        std::uint64_t pins = 0;
        if (library != nullptr) {
          for (const LibraryUnit& unit : library->units) pins += unit.pins.size();
        }
        if (pins != 0) reserved_.push_back({k, pins});
        if (__builtin_add_overflow(span, pins, &span)) span = std::numeric_limits<std::uint64_t>::max();
      }
      spread_span_ = span;
      std::merge(fixed_->hidden_by_symbol.begin(), fixed_->hidden_by_symbol.end(), reserved_.begin(), reserved_.end(),
                 std::back_inserter(spread_others_));
      if (fixed_->hidden_places.clear) {
        spread_fixed_ =
            fixed_sheet(context, graph, drivers, facts, pin_texts, elements, buses, bus_members, reserved_, true);
      }
    }
    if (spread_fixed_) {
      ConnectivityContext again = trial;
      again.retained_string_bytes = unnamed_bytes;
      again.expanded_pins = unnamed_pins;
      again.expanded_pin_bytes = unnamed_pin_bytes;
      auto spread = name_pins_of(again, nullptr, varying_symbols_, spread_others_, true);
      const FixedSheet::HiddenPlaces& places = spread_fixed_->hidden_places;
      // Nothing else may stand at either place: the band stands below
      // every other point of the sheet.
      const std::optional<std::int64_t> band = spread ? hidden_band(places, *spread) : std::nullopt;
      if (band && *band < places.lowest_other_x &&
          (keeps_spread_places(places, spread_span_, reserved_, *spread) ||
           keeps_spread_runs(places, spread_fixed_->hidden_by_symbol, reserved_, *spread))) {
        // Charged alike but for the places, which no charge reads.
        trial.retained_string_bytes = again.retained_string_bytes;
        trial.expanded_pins = again.expanded_pins;
        trial.expanded_pin_bytes = again.expanded_pin_bytes;
        named = std::move(spread);
        fixed = spread_fixed_;
        shifts.clear();
      }
    }
  }
  if (!shifts.empty()) {
    const auto [at, added] = shifted_fixed_.try_emplace(std::move(shifts));
    if (added) {
      at->second = fixed_sheet(context, graph, drivers, facts, pin_texts, elements, buses, bus_members, at->first);
    }
    if (!at->second) return std::nullopt;
    fixed = at->second;
  }
  WireGraph laid_graph = fixed->sheet->subgraphs.joined;
  for (const SchematicPoint& point : named->terminal_points) {
    if (!intern_wire_point(laid_graph, point.x, point.y, limits.max_wire_graph_points, context.source.path)) {
      return std::nullopt;
    }
  }
  named->terminal_points = {};
  if (fixed->varying_jumpers &&
      !union_jumper_pins(context.source, limits.max_jumper_union_work - fixed->jumper_work, laid_graph,
                         named->records, varying_symbols_)) {
    return std::nullopt;
  }
  const std::uint64_t shape = varying_pins_hash(named->records);
  if (auto view = view_fixed_laid(trial, *named, shape, *fixed->sheet, records)) {
    view->sheet = fixed->sheet;
    return view;
  }
  // A varying jumper's joins follow its numbers, which a view of pins at
  // the same places would not read: where one varies, each placement lays
  // its own and none is kept for a later one to view.
  std::optional<std::vector<PinRecord>> kept_named;
  if (!fixed->varying_jumpers && !fixed_laid_.contains(shape)) kept_named = named->records;
  const std::uint64_t unlaid = trial.retained_string_bytes;
  auto laid = lay_pins_over_bare(trial, laid_graph, named->records, fixed->sheet->subgraphs, elements);
  if (!laid) return std::nullopt;
  FixedLay out;
  out.sheet = fixed->sheet;
  out.laid = std::move(*laid);
  out.symbols = std::move(named->symbols);
  out.named = std::move(kept_named);
  out.lay_charged = trial.retained_string_bytes - unlaid;
  out.shape = shape;
  return out;
}

bool same_places_but_texts(const PinRecord& a, const PinRecord& b) {
  return a.x == b.x && a.y == b.y && a.sequence == b.sequence && a.hidden == b.hidden && a.is_power == b.is_power &&
         a.implicit_power == b.implicit_power && a.kind == b.kind && a.rank == b.rank &&
         same_text(a.driver_name, b.driver_name) && a.symbol_index() == b.symbol_index() &&
         reference_kind(a.reference()) == reference_kind(b.reference()) &&
         a.unit_reference().empty() == b.unit_reference().empty() && !is_hash_pin(a) && !is_hash_pin(b);
}

std::uint64_t varying_pins_hash(std::span<const PinRecord> pins) {
  KeyedHashStream hash;
  hash.add(pins.size());
  hash.add(2);  // apart from the layouts' hashes
  for (const PinRecord& pin : pins) {
    hash.add(static_cast<std::uint64_t>(pin.x));
    hash.add(static_cast<std::uint64_t>(pin.y));
    hash.add(pin.symbol_index());
    hash.add(pin.sequence << 8 | pin.kind);
  }
  return hash.finish();
}

void PlacementSharing::keep_fixed_laid(std::size_t index, std::vector<PinRecord> named, std::uint64_t lay_charged,
                                       std::uint64_t shape) {
  FixedLaid laid;
  laid.record = index;
  laid.named = std::move(named);
  laid.lay_charged = lay_charged;
  fixed_laid_.try_emplace(shape, std::move(laid));
}

std::optional<FixedLay> PlacementSharing::view_fixed_laid(ConnectivityContext& context, const NamedPins& named,
                                                          std::uint64_t shape, const BareSheet& sheet,
                                                          const std::vector<ConnectivityRecord>& records) {
  const auto found = fixed_laid_.find(shape);
  if (found == fixed_laid_.end()) return std::nullopt;
  FixedLaid& laid = found->second;
  const ConnectivityRecord& kept = records[laid.record];
  // Pins that stand alike over other fixed subgraphs (another count of
  // hidden no-connect pins before the fixed ones) lay otherwise.
  if (kept.bare.get() != &sheet) return std::nullopt;
  const std::vector<PinSymbol>& own_symbols = kept.wire_pools.symbols;
  const std::vector<PinRecord>& pins = named.records;
  if (pins.size() != laid.named.size() || named.symbols.size() != own_symbols.size()) return std::nullopt;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (!same_places_but_texts(laid.named[i], pins[i])) return std::nullopt;
  }
  const auto is_own = [&](const PinRecord& pin) { return views_into(std::span(own_symbols), pin.symbol); };
  if (!laid.read) {
    // Once per laid placement: where its own pins went.
    laid.read = true;
    laid.pool_pins.assign(laid.named.size(), nullptr);
    for (const PinRecord& pin : kept.wire_pools.pins) {
      if (!is_own(pin)) continue;
      if (pin.sequence >= laid.named.size() || laid.pool_pins[pin.sequence] != nullptr ||
          !(pin == laid.named[pin.sequence])) {
        return std::nullopt;
      }
      laid.pool_pins[pin.sequence] = &pin;
    }
    if (std::find(laid.pool_pins.begin(), laid.pool_pins.end(), nullptr) != laid.pool_pins.end()) return std::nullopt;
    for (const WireSubgraph& subgraph : kept.wire_subgraphs.all()) {
      const std::size_t start = laid.offsets.size();
      laid.starts.push_back(start);
      const std::span<const PinRecord> subgraph_pins = subgraph.pins();
      // A subgraph no own pin reached views the fixed pins.
      if (!subgraph_pins.empty() && !views_into(kept.wire_pools.shared_pins, subgraph_pins.data())) {
        for (std::uint64_t i = 0; i < subgraph_pins.size(); ++i) {
          if (is_own(subgraph_pins[i])) laid.offsets.push_back(i);
        }
      }
      if (subgraph.driver_kind <= kGlobalPowerPinDriver && laid.offsets.size() != start) {
        laid.kept.push_back(preferred_pin_but(context, subgraph, std::span(laid.offsets).subspan(start)));
      } else {
        laid.kept.emplace_back();
      }
    }
    laid.starts.push_back(laid.offsets.size());
    laid.viewable = true;
  }
  if (!laid.viewable) return std::nullopt;

  FixedLay out;
  out.viewed = laid.record;
  out.overrides = symbols_over(named.symbols, own_symbols);
  std::vector<std::pair<const PinRecord*, PinRecord>> given;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    // Its texts, its symbol read through the symbols given.
    PinRecord own = pins[i];
    own.symbol = laid.pool_pins[i]->symbol;
    if (!(own == *laid.pool_pins[i])) given.emplace_back(laid.pool_pins[i], own);
  }
  std::sort(given.begin(), given.end(), [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
  for (const auto& [viewed, own] : given) out.overrides.add_pin(viewed, own);

  // Only a subgraph an own pin names is named again: its name is the
  // preferred of the laid one's other pins and of these.
  out.subgraphs.assign(kept.wire_subgraphs.all().begin(), kept.wire_subgraphs.all().end());
  std::vector<std::uint32_t> renamed;
  std::uint64_t charged = laid.lay_charged;
  for (std::size_t j = 0; j < out.subgraphs.size(); ++j) {
    WireSubgraph& subgraph = out.subgraphs[j];
    const auto offered = std::span(laid.offsets).subspan(laid.starts[j], laid.starts[j + 1] - laid.starts[j]);
    if (offered.empty() || subgraph.driver_kind > kGlobalPowerPinDriver) continue;
    const std::span<const PinRecord> subgraph_pins = subgraph.pins();
    if (std::none_of(offered.begin(), offered.end(), [&](std::uint64_t i) {
          return &out.overrides.fields_of(subgraph_pins[i]) != &subgraph_pins[i] ||
                 &out.overrides.of(subgraph_pins[i]) != subgraph_pins[i].symbol;
        })) {
      continue;
    }
    const std::uint64_t was = subgraph.driver_name.size();
    name_subgraph_by_pins(context, subgraph, out.overrides, laid.kept[j], offered);
    charged = charged + subgraph.driver_name.size() - was;  // `was` is a part of it
    renamed.push_back(static_cast<std::uint32_t>(j));
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(context.retained_string_bytes, charged, &total) ||
      total > context.limits.max_connectivity_retained_string_bytes) {
    return std::nullopt;
  }
  // Renamed subgraphs that sort otherwise move to their places, as over an
  // owner; the lookups through the places need the laid one's own.
  if (!subgraphs_in_order(out.subgraphs, *context.long_texts)) {
    if (!kept.bus_subgraphs.empty() || kept.base_places->empty()) return std::nullopt;
    out.places = restore_subgraph_order(out.subgraphs, renamed, *context.long_texts);
  }
  return out;
}

void keep_preferred_of_each_symbol(LongTextMemo& long_texts, const WireSubgraph& subgraph,
                                   std::span<const PinSymbol> symbols, std::vector<std::uint64_t>& offsets,
                                   std::size_t start) {
  const std::span<const PinRecord> pins = subgraph.pins();
  constexpr std::size_t kAlone = SIZE_MAX;
  const auto slot_of = [&](const PinSymbol* symbol) {
    return views_into(symbols, symbol) ? static_cast<std::size_t>(symbol - symbols.data()) : kAlone;
  };
  std::vector<std::pair<std::size_t, std::uint64_t>> by_slot;  // (slot, offset)
  by_slot.reserve(offsets.size() - start);
  for (std::size_t k = start; k < offsets.size(); ++k) by_slot.emplace_back(slot_of(pins[offsets[k]].symbol), offsets[k]);
  std::sort(by_slot.begin(), by_slot.end());
  offsets.resize(start);
  std::vector<std::uint64_t> run;
  for (std::size_t a = 0; a < by_slot.size();) {
    std::size_t b = a;
    run.clear();
    for (; b < by_slot.size() && by_slot[b].first == by_slot[a].first; ++b) run.push_back(by_slot[b].second);
    if (by_slot[a].first == kAlone || run.size() == 1) {
      offsets.insert(offsets.end(), run.begin(), run.end());
    } else {
      offsets.push_back(preferred_pin_among(long_texts, subgraph, run));
    }
    a = b;
  }
  std::sort(offsets.begin() + static_cast<std::ptrdiff_t>(start), offsets.end());
}

std::shared_ptr<const BareSheet> share_sheet(BareWireSubgraphs subgraphs) {
  auto sheet = std::make_shared<BareSheet>();
  sheet->subgraphs = std::move(subgraphs);
  const std::vector<WireSubgraph>& built = sheet->subgraphs.built.subgraphs;
  PointIndexMap points;
  for (std::uint64_t s = 0; s < built.size(); ++s) {
    for (const SchematicPoint& p : built[s].points()) points.try_emplace(p, s);
  }
  points.finish();
  sheet->point_subgraphs = SharedTable(std::move(points));
  return sheet;
}

void PlacementSharing::keep(ConnectivityRecord& record, std::size_t index, PinStage stage,
                            const std::vector<ConnectivityRecord>& records) {
  if (last_owner_) {
    const ConnectivityRecord& last = records[owners_[*last_owner_].record];
    if (share_equal_subgraphs(record, last) || share_equal_pins(record, last)) return;
  }
  // Only a record that keeps its own subgraphs and pins is viewed.
  last_owner_ = owners_.size();
  owner_of_layout_.insert_or_assign(stage.layout, owners_.size());
  if (stage.path_data) {
    owner_of_path_data_.insert_or_assign(stage.path_hash, owners_.size());
    owner_of_units_.insert_or_assign(units_hash(*stage.path_data), owners_.size());
  }
  owners_.push_back(SubgraphOwner{index, std::move(stage), {}});
}

}  // namespace sarvel
