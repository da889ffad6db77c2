#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"

#include <algorithm>
#include <array>
#include <limits>
#include <ranges>
#include <unordered_set>

#include "core/core_result.h"
#include "core/hash_slots.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus/bus_members.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kNoSlot = std::numeric_limits<std::uint64_t>::max();

CoreError schematic_error(const ConnectivityContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::Schematic, context.source.path, message);
}

CoreError limit_error(const ConnectivityContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, context.source.path, message);
}

// The texts of one kind that a group gathers; repeats are dropped when the
// list is retained.
struct TextList {
  std::vector<std::string_view> texts;
  void add(std::string_view text) {
    if (!text.empty()) texts.push_back(text);
  }
};

std::string pin_candidate_name(const PinRecord& pin) {
  std::string name;
  name.reserve(pin.reference().size() + 1 + pin.number.size());
  name += pin.reference();
  name += '-';
  name += pin.number;
  return name;
}

}  // namespace

namespace {

bool joined_by_name(const NetDriver& driver) {
  return driver.kind == kLocalLabelDriver || driver.kind == kHierarchicalLabelDriver;
}

bool any_bus_members(const std::vector<BusSubgraph>& buses) {
  return std::any_of(buses.begin(), buses.end(), [](const BusSubgraph& bus) { return !bus.members.empty(); });
}

LabelTextFacts name_hashes(const std::vector<NetDriver>& drivers) {
  LabelTextFacts facts;
  facts.name_hashes.resize(drivers.size());
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    if (joined_by_name(drivers[d]) && !drivers[d].name.empty()) facts.name_hashes[d] = keyed_hash(drivers[d].name);
  }
  return facts;
}

}  // namespace

LabelTextFacts label_text_facts(const std::vector<NetDriver>& drivers, const std::vector<BusSubgraph>& buses,
                                const BusMemberTable& members) {
  LabelTextFacts facts = name_hashes(drivers);
  if (buses.empty()) return facts;
  facts.name_classes.resize(drivers.size());
  {
    std::unordered_map<std::string, std::uint32_t, KeyedTextHash, std::equal_to<>> classes;
    for (std::size_t d = 0; d < drivers.size(); ++d) {
      if (!joined_by_name(drivers[d])) continue;
      std::string name = unescape_slash(drivers[d].name);
      const auto [at, added] = classes.try_emplace(std::move(name), static_cast<std::uint32_t>(classes.size()));
      if (added) {
        facts.class_bytes.push_back(at->first.size());
        facts.class_member_names.push_back(members.find_name(at->first));
      }
      facts.name_classes[d] = at->second;
    }
  }
  if (!any_bus_members(buses)) return facts;
  facts.member_names.resize(drivers.size());
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    if (drivers[d].kind == kLocalLabelDriver) facts.member_names[d] = facts.class_member_names[facts.name_classes[d]];
  }
  return facts;
}

void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins) {
  DerivedSheetTexts pin_texts;
  join_labels_by_name(graph, drivers, pins, name_hashes(drivers), pin_texts);
}

void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins, const LabelTextFacts& facts,
                         DerivedSheetTexts& pin_texts, LongTextMemo* long_texts) {
  // The texts joined: the drivers' local and hierarchical label names, then
  // the power pins' names; an item is a driver's place, or a pin's after
  // all drivers. The first item of each text on a point keeps the root its
  // point had then, and every later one is joined to that.
  const std::size_t driver_count = drivers.size();
  const auto text_of = [&](std::size_t item) -> std::string_view {
    if (item < driver_count) {
      const NetDriver& driver = drivers[item];
      return joined_by_name(driver) ? driver.name : std::string_view();
    }
    const PinRecord& pin = pins[item - driver_count];
    return pin.is_power ? std::string_view(pin.driver_name) : std::string_view();
  };
  const std::size_t items = driver_count + pins.size();
  std::size_t named = 0;
  for (std::size_t item = 0; item < items; ++item) named += !text_of(item).empty();
  if (named == 0) return;
  // Item numbers by their own texts, and the first roots by item: a map of
  // a copy of each name, a node each, held a sheet of lone labels' names
  // twice over. Items fit 32 bits as the subgraphs' places do.
  HashSlots slots(named);
  std::vector<std::uint64_t> first_root(items, 0);
  for (std::size_t item = 0; item < items; ++item) {
    const std::string_view text = text_of(item);
    if (text.empty()) continue;
    const SchematicPoint at = item < driver_count ? SchematicPoint{drivers[item].x, drivers[item].y}
                                                  : SchematicPoint{pins[item - driver_count].x,
                                                                   pins[item - driver_count].y};
    const auto root = find_wire_root(graph, at.x, at.y);
    if (!root) continue;
    const std::uint64_t hash = item < driver_count ? facts.name_hashes[item] : pin_texts.hash_of(text);
    const std::size_t slot = slots.probe(hash, [&](std::uint32_t earlier) {
      return long_texts != nullptr ? long_texts->equal(text_of(earlier), text) : same_text(text_of(earlier), text);
    });
    if (slots.used(slot)) {
      union_wire_roots(graph, first_root[slots.entry(slot)], *root);
    } else {
      slots.set(slot, static_cast<std::uint32_t>(item), hash);
      first_root[item] = *root;
    }
  }
}

void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses, BusMemberTable& members) {
  join_bus_tap_labels(graph, drivers, buses, members, label_text_facts(drivers, buses, members));
}

void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses, BusMemberTable& members,
                         const LabelTextFacts& facts) {
  // Without a bus of members nothing is joined: the roots' labels are not
  // looked up, where a sheet of lone labels made a map node for each.
  if (!any_bus_members(buses)) return;
  // Point numbers follow the source's order, so an input picks the roots.
  // Each root's first local label, as the member name of its unescaped text
  // (none when no member has it, so it can join nothing).
  std::unordered_map<std::uint64_t, std::optional<std::uint32_t>, KeyedWordHash> first_label;
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    const NetDriver& driver = drivers[d];
    if (driver.kind != kLocalLabelDriver) continue;
    const auto root = find_wire_root(graph, driver.x, driver.y);
    if (root && !first_label.contains(*root)) first_label.emplace(*root, facts.member_names[d]);
  }
  for (const BusSubgraph& bus : buses) {
    if (bus.members.empty()) continue;
    // The bus's member names, each with the root of its first tapped wire
    // plus one (0 while none is tapped).
    BusNameMarks& tapped = members.open_name_marks();
    for (const BusMember& member : bus.members) tapped.insert(member.name, 0);
    for (const SchematicPoint& tap : bus.taps) {
      const auto root = find_wire_root(graph, tap.x, tap.y);
      if (!root) continue;
      const auto label = first_label.find(*root);
      if (label == first_label.end() || !label->second) continue;
      std::uint64_t* first = tapped.find(*label->second);
      if (first == nullptr) continue;
      if (*first == 0) {
        *first = *root + 1;
      } else {
        union_wire_roots(graph, *root, *first - 1);
      }
    }
  }
}

void keep_preferred_candidate(std::optional<NameCandidate>& preferred, NameCandidate candidate,
                              LongTextMemo* long_texts) {
  if (!preferred) {
    preferred = std::move(candidate);
    return;
  }
  const NameCandidate& p = *preferred;
  bool replace = false;
  if (candidate.rank != p.rank) {
    replace = candidate.rank > p.rank;
  } else if (candidate.implicit_power != p.implicit_power) {
    replace = !candidate.implicit_power;
  } else if (const int order = compare_texts(long_texts, !candidate.made && !p.made, candidate.name, p.name);
             order != 0) {
    replace = order < 0;
  } else {
    replace = candidate.ordinal < p.ordinal;
  }
  if (replace) preferred = std::move(candidate);
}

namespace {

// Appends to `target` the texts not yet in it (from `first` on), each once;
// their bytes, or none (and `target` as it was) past 64 bits.
std::optional<std::uint64_t> append_new_texts(std::vector<std::string_view>& target, std::size_t first,
                                              std::span<const std::string_view> texts) {
  // Most lists hold a text or two: a scan of the few already kept costs less
  // than a set, which only a long list needs.
  constexpr std::size_t kScannedTexts = 16;
  const std::size_t begin = target.size();
  const bool scan = begin - first + texts.size() <= kScannedTexts;
  std::unordered_set<std::string_view, KeyedTextHash> present;
  if (!scan) present.insert(target.begin() + static_cast<std::ptrdiff_t>(first), target.end());
  std::uint64_t bytes = 0;
  for (std::string_view text : texts) {
    const bool repeat = scan ? std::find(target.begin() + static_cast<std::ptrdiff_t>(first), target.end(), text) !=
                                   target.end()
                             : !present.insert(text).second;
    if (repeat) continue;
    if (text.size() > std::numeric_limits<std::uint64_t>::max() - bytes) {
      target.resize(begin);
      return std::nullopt;
    }
    bytes += text.size();
    target.push_back(text);
  }
  return bytes;
}

std::expected<void, CoreError> retain_text_span(ConnectivityContext& context, std::vector<std::string_view>& target,
                                                std::size_t first, std::span<const std::string_view> texts) {
  const std::size_t begin = target.size();
  const std::optional<std::uint64_t> bytes = append_new_texts(target, first, texts);
  if (!bytes) return std::unexpected(limit_error(context, kConnectivityStringBytesOverflowMessage));
  if (*bytes == 0) return {};  // most lists are empty: nothing to charge
  if (auto charged = charge_connectivity_strings(context, *bytes); !charged) {
    target.resize(begin);
    return charged;
  }
  return {};
}

}  // namespace

std::expected<void, CoreError> retain_connectivity_strings(ConnectivityContext& context,
                                                           std::vector<std::string_view>& target, std::size_t first,
                                                           const std::vector<std::string_view>& texts) {
  return retain_text_span(context, target, first, texts);
}

namespace {

// Moves `items` into `pool` grouped by their slots (each slot's items in
// their order) and returns where each slot's run starts, then the end. The
// items are put in order where they are, one cycle of places at a time: a
// pool beside them held every pin record of the sheet twice. Places are
// 32-bit: the stage limits keep every list far below 2^32 items.
template <class T, class Slot>
std::vector<std::uint64_t> pool_by_slot(std::vector<T>& pool, std::vector<T>& items, const std::vector<Slot>& slots,
                                        std::uint64_t slot_count) {
  std::vector<std::uint64_t> start(slot_count + 1, 0);
  for (Slot slot : slots) ++start[slot + 1];
  for (std::uint64_t k = 0; k < slot_count; ++k) start[k + 1] += start[k];
  std::vector<std::uint32_t> place(items.size());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) place[i] = next[slots[i]]++;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    while (place[i] != i) {
      const std::uint32_t to = place[i];
      std::swap(items[i], items[to]);
      std::swap(place[i], place[to]);
    }
  }
  pool = std::move(items);
  return start;
}

// The texts of a sheet's (point, text) list that land in a subgraph,
// grouped by subgraph, each group in list order; no group list at all when
// the list is empty.
struct SlotTexts {
  std::vector<std::string_view> texts;
  std::vector<std::uint64_t> start;  // where each slot's run starts, then the end

  std::span<const std::string_view> run(std::uint64_t slot) const {
    if (start.empty()) return {};
    return {texts.data() + start[slot], start[slot + 1] - start[slot]};
  }
};

template <class SlotAt>
SlotTexts texts_by_slot(const std::vector<std::pair<SchematicPoint, std::string_view>>& list, std::uint64_t slots,
                        const SlotAt& slot_at) {
  SlotTexts out;
  if (list.empty()) return out;
  std::vector<std::uint64_t> slot_of(list.size());
  out.start.assign(slots + 1, 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    slot_of[i] = list[i].second.empty() ? kNoSlot : slot_at(list[i].first.x, list[i].first.y);
    if (slot_of[i] != kNoSlot) ++out.start[slot_of[i]];
  }
  for (std::uint64_t k = 1; k <= slots; ++k) out.start[k] += out.start[k - 1];
  out.texts.resize(out.start[slots]);
  // Placed from the back, each slot's end moves down to its start.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (slot_of[i] != kNoSlot) out.texts[--out.start[slot_of[i]]] = list[i].second;
  }
  return out;
}

// Subgraphs go by driver name, then by smallest point: no two share a point.
// The names stay put: long ones are compared through `long_texts`.
bool subgraph_before(const WireSubgraph& x, const WireSubgraph& y, LongTextMemo& long_texts) {
  if (const int names = long_texts.compare(x.driver_name, y.driver_name); names != 0) return names < 0;
  return x.points().front() < y.points().front();
}

// The order is sorted, not the subgraphs: a buffer of half of them stood
// beside them at the sheet's peak.
void sort_subgraphs(std::vector<WireSubgraph>& subgraphs, LongTextMemo& long_texts) {
  std::vector<std::size_t> order(subgraphs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return subgraph_before(subgraphs[a], subgraphs[b], long_texts); });
  // Place i takes subgraph order[i], one cycle of places at a time; a place
  // done holds its own number.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    WireSubgraph held = subgraphs[i];
    std::size_t at = i;
    while (order[at] != i) {
      const std::size_t from = order[at];
      subgraphs[at] = subgraphs[from];
      order[at] = at;
      at = from;
    }
    subgraphs[at] = held;
    order[at] = at;
  }
}

template <class T>
std::span<const T> run_of(const std::vector<T>& pool, const std::vector<std::uint64_t>& start, std::uint64_t slot) {
  return std::span<const T>(pool.data() + start[slot], start[slot + 1] - start[slot]);
}

}  // namespace

namespace {

// A point and a text, hashed for the repeats of one sheet.
struct PlacedTextHash {
  std::size_t operator()(const std::pair<SchematicPoint, std::string_view>& entry) const noexcept {
    return static_cast<std::size_t>(keyed_hash_combine(SchematicPointHash{}(entry.first), keyed_hash(entry.second)));
  }
};

void add_placed_text(std::vector<std::pair<SchematicPoint, std::string_view>>& list,
                     std::unordered_set<std::pair<SchematicPoint, std::string_view>, PlacedTextHash>& seen,
                     SchematicPoint point, std::string_view text) {
  if (text.empty() || !seen.emplace(point, text).second) return;
  list.emplace_back(point, text);
}

}  // namespace

SheetElements gather_sheet_elements(const SchematicSource& source) {
  SheetElements elements;
  std::unordered_set<std::pair<SchematicPoint, std::string_view>, PlacedTextHash> seen;
  for (const SchematicPolyline& wire : source.wires) {
    if (!wire.points.empty()) add_placed_text(elements.wire_uuids, seen, wire.points.front(), wire.uuid);
  }
  seen.clear();
  for (const SchematicMarker& junction : source.junctions) {
    add_placed_text(elements.junction_uuids, seen, junction.at, junction.uuid);
  }
  for (const SchematicMarker& marker : source.no_connects) elements.no_connects.insert(marker.at);
  return elements;
}

namespace {

// A pin's kind shares its rank with no driver's: a pin that names a
// subgraph beat every driver by rank, as it would again with another name.
constexpr bool pin_ranks_alone() {
  for (std::uint8_t pin = kPlainPinDriver; pin <= kGlobalPowerPinDriver; ++pin) {
    for (std::uint8_t driver = kLocalLabelDriver; driver <= kSheetPinDriver; ++driver) {
      if (driver_rank(pin) == driver_rank(driver)) return false;
    }
  }
  return true;
}
static_assert(pin_ranks_alone());

// A pin's name while offered, then the kept one's.
struct PinNameBuffers {
  std::string trial;
  std::string preferred;
};

// Offers each pin of a subgraph after its `driver_count` drivers.
void offer_pins(std::optional<NameCandidate>& preferred, std::span<const PinRecord> pins, std::uint64_t driver_count,
                PinNameBuffers& names, LongTextMemo& long_texts) {
  for (std::uint64_t i = 0; i < pins.size(); ++i) {
    const PinRecord& pin = pins[i];
    if (pin.named_by_power()) {
      keep_preferred_candidate(preferred, {pin.driver_name, driver_count + i, pin.implicit_power, pin.kind, pin.rank},
                               &long_texts);
      continue;
    }
    // A long pin name kept before, in an earlier occurrence of the
    // sheet, is viewed where it is kept.
    if (const auto kept = long_texts.joined(pin.reference(), pin.number)) {
      keep_preferred_candidate(preferred, {*kept, driver_count + i, pin.implicit_power, pin.kind, pin.rank},
                               &long_texts);
      continue;
    }
    names.trial = pin_candidate_name(pin);
    keep_preferred_candidate(preferred, {names.trial, driver_count + i, pin.implicit_power, pin.kind, pin.rank, true},
                             &long_texts);
    if (preferred->ordinal == driver_count + i) {
      // The kept pin's name moves out of the buffer the next pin fills.
      std::swap(names.trial, names.preferred);
      preferred->name = names.preferred;
    }
  }
}

// The subgraph takes the preferred candidate's name, kind and rank; `pin`
// is the preferred pin when its name was made.
void take_preferred(ConnectivityContext& context, WireSubgraph& subgraph, std::optional<NameCandidate>& preferred,
                    const PinRecord* pin) {
  if (!preferred) return;
  // A driver's text, or a power pin's, lives as long as the records that
  // view it, and is the same text in every occurrence of its sheet;
  // another pin's name is made per occurrence, alike in each one of a
  // reused sheet.
  if (preferred->made) {
    preferred->name = context.texts->add_once(preferred->name);
    context.long_texts->keep_joined(pin->reference(), pin->number, preferred->name);
  }
  subgraph.driver_name = preferred->name;
  subgraph.driver_kind = preferred->kind;
  subgraph.driver_rank = preferred->rank;
}

// Names `subgraph` by the preferred of the pin at `kept` and those at
// `offered`, as `symbols` give them, each pin read once and not copied
// beside the others: the order is total, the ordinal last, so the
// preferred of all pins is the preferred of any split of them.
template <class Offsets>
void name_by_pins_at(ConnectivityContext& context, WireSubgraph& subgraph, const PinSymbolOverrides& symbols,
                     std::optional<std::uint64_t> kept, const Offsets& offered) {
  std::optional<NameCandidate> preferred;
  PinNameBuffers names;
  const std::uint64_t driver_count = subgraph.drivers().size();
  const std::span<const PinRecord> pins = subgraph.pins();
  PinRecord chosen;
  const auto offer = [&](std::uint64_t i) {
    const PinRecord pin = symbols.own(pins[i]);
    offer_pins(preferred, std::span<const PinRecord>(&pin, 1), driver_count + i, names, *context.long_texts);
    if (preferred->ordinal == driver_count + i) chosen = pin;
  };
  if (kept) offer(*kept);
  for (std::uint64_t i : offered) offer(i);
  take_preferred(context, subgraph, preferred, preferred && preferred->made ? &chosen : nullptr);
}

}  // namespace

void name_subgraph_by_pins(ConnectivityContext& context, WireSubgraph& subgraph, const PinSymbolOverrides& symbols) {
  name_by_pins_at(context, subgraph, symbols, std::nullopt,
                  std::views::iota(std::uint64_t{0}, std::uint64_t{subgraph.pins().size()}));
}

std::optional<std::uint64_t> preferred_pin_but(ConnectivityContext& context, const WireSubgraph& subgraph,
                                               std::span<const std::uint64_t> skipped) {
  std::optional<NameCandidate> preferred;
  PinNameBuffers names;
  const std::uint64_t driver_count = subgraph.drivers().size();
  const std::span<const PinRecord> pins = subgraph.pins();
  std::size_t next_skipped = 0;
  for (std::uint64_t i = 0; i < pins.size(); ++i) {
    if (next_skipped < skipped.size() && skipped[next_skipped] == i) {
      ++next_skipped;
      continue;
    }
    offer_pins(preferred, pins.subspan(i, 1), driver_count + i, names, *context.long_texts);
  }
  if (!preferred) return std::nullopt;
  return preferred->ordinal - driver_count;
}

std::uint64_t preferred_pin_among(LongTextMemo& long_texts, const WireSubgraph& subgraph,
                                  std::span<const std::uint64_t> offsets) {
  std::optional<NameCandidate> preferred;
  PinNameBuffers names;
  const std::uint64_t driver_count = subgraph.drivers().size();
  const std::span<const PinRecord> pins = subgraph.pins();
  for (const std::uint64_t i : offsets) offer_pins(preferred, pins.subspan(i, 1), driver_count + i, names, long_texts);
  return preferred->ordinal - driver_count;
}

void name_subgraph_by_pins(ConnectivityContext& context, WireSubgraph& subgraph, const PinSymbolOverrides& symbols,
                           std::optional<std::uint64_t> kept, std::span<const std::uint64_t> offered) {
  name_by_pins_at(context, subgraph, symbols, kept, offered);
}

bool subgraphs_in_order(std::span<const WireSubgraph> subgraphs, LongTextMemo& long_texts) {
  for (std::size_t i = 1; i < subgraphs.size(); ++i) {
    if (!subgraph_before(subgraphs[i - 1], subgraphs[i], long_texts)) return false;
  }
  return true;
}

namespace {

// Goes over `kept`, which stands in build_wire_subgraphs' order, but for
// the ones `dropped` marks, with the subgraphs of `made` at `order` sorted
// and merged in: `place_kept(s)` and `place_made(m)` in that order.
template <class PlaceKept, class PlaceMade>
void merge_in_order(std::span<const WireSubgraph> kept, const std::vector<bool>& dropped,
                    std::span<const WireSubgraph> made, std::vector<std::uint32_t> order, LongTextMemo& long_texts,
                    PlaceKept place_kept, PlaceMade place_made) {
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return subgraph_before(made[a], made[b], long_texts); });
  std::size_t next = 0;
  for (std::uint32_t s = 0; s < kept.size(); ++s) {
    if (dropped[s]) continue;
    while (next < order.size() && subgraph_before(made[order[next]], kept[s], long_texts)) place_made(order[next++]);
    place_kept(s);
  }
  while (next < order.size()) place_made(order[next++]);
}

}  // namespace

std::vector<std::uint32_t> restore_subgraph_order(std::vector<WireSubgraph>& subgraphs,
                                                  std::span<const std::uint32_t> renamed, LongTextMemo& long_texts) {
  std::vector<bool> moved(subgraphs.size(), false);
  for (std::uint32_t s : renamed) moved[s] = true;
  std::vector<std::uint32_t> places(subgraphs.size());
  std::vector<WireSubgraph> out;
  out.reserve(subgraphs.size());
  const auto place = [&](std::uint32_t s) {
    places[s] = static_cast<std::uint32_t>(out.size());
    out.push_back(subgraphs[s]);
  };
  merge_in_order(subgraphs, moved, subgraphs, std::vector<std::uint32_t>(renamed.begin(), renamed.end()), long_texts,
                 place, place);
  subgraphs = std::move(out);
  return places;
}

std::expected<WireSubgraphs, CoreError> build_wire_subgraphs(ConnectivityContext& context, WireGraph& graph,
                                                             std::vector<PinRecord> pins,
                                                             std::vector<NetDriver> drivers) {
  return build_wire_subgraphs(context, graph, std::move(pins), std::move(drivers),
                              gather_sheet_elements(context.source));
}

std::expected<WireSubgraphs, CoreError> build_wire_subgraphs(ConnectivityContext& context, WireGraph& graph,
                                                             std::vector<PinRecord> pins,
                                                             std::vector<NetDriver> drivers,
                                                             const SheetElements& elements) {
  const std::uint64_t count = graph.points.size();
  if (count > context.limits.max_retained_subgraph_points) {
    return std::unexpected(limit_error(context, kRetainedSubgraphPointsMessage));
  }
  // Every root is its own parent once each point has been found, so the roots
  // counted here are the groups, numbered in ascending root order.
  std::uint64_t roots = 0;
  for (std::uint64_t n = 0; n < count; ++n) {
    if (find_graph_root(graph, n) != n) continue;
    if (roots == context.limits.max_wire_subgraphs) {
      return std::unexpected(limit_error(context, kWireSubgraphCountMessage));
    }
    ++roots;
  }
  WireSubgraphs out;
  WireSubgraphPools& pools = out.pools;
  {
    // The working lists of this block go before the subgraphs are sorted.
    std::vector<std::uint64_t> slot_of(count, kNoSlot);
    {
      std::uint64_t next = 0;
      for (std::uint64_t n = 0; n < count; ++n) {
        if (graph.parents[n] == n) slot_of[n] = next++;
      }
    }
    const auto slot_at = [&](std::int64_t x, std::int64_t y) -> std::uint64_t {
      const auto root = find_wire_root(graph, x, y);
      return root ? slot_of[*root] : kNoSlot;
    };

    // Slots fit 32 bits as the places do.
    std::vector<std::uint32_t> pin_slots(pins.size());
    for (std::size_t i = 0; i < pins.size(); ++i) {
      const std::uint64_t slot = slot_at(pins[i].x, pins[i].y);
      if (slot == kNoSlot) return std::unexpected(schematic_error(context, kPinRootMissingMessage));
      pin_slots[i] = static_cast<std::uint32_t>(slot);
    }
    std::vector<std::uint32_t> driver_slots(drivers.size());
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      const std::uint64_t slot = slot_at(drivers[i].x, drivers[i].y);
      if (slot == kNoSlot) return std::unexpected(schematic_error(context, kLabelRootMissingMessage));
      driver_slots[i] = static_cast<std::uint32_t>(slot);
    }
    const std::unordered_set<SchematicPoint, SchematicPointHash>& no_connects = elements.no_connects;
    SlotTexts wires = texts_by_slot(elements.wire_uuids, roots, slot_at);
    SlotTexts junctions = texts_by_slot(elements.junction_uuids, roots, slot_at);

    const std::vector<std::uint64_t> point_start = [&] {
      // A root keeps its own slot, so each point can take its root's in place.
      std::vector<std::uint64_t> point_slots = std::move(slot_of);
      for (std::uint64_t n = 0; n < count; ++n) point_slots[n] = point_slots[find_graph_root(graph, n)];
      // The graph's points are taken over and the rest of it goes before the
      // subgraphs are made: nothing finds a point after this, and its index
      // and forest stood beside them at the sheet's peak.
      std::vector<SchematicPoint> points = std::move(graph.points);
      graph = WireGraph();
      return pool_by_slot(pools.points, points, point_slots, roots);
    }();
    out.subgraphs.resize(roots);

    // The first two lists of every subgraph, then the four later ones, each
    // subgraph's in subgraph order: views are made once the pool is complete.
    std::vector<std::string_view>& texts = pools.texts;
    for (std::uint64_t slot = 0; slot < roots; ++slot) {
      const std::size_t first = texts.size();
      SARVEL_TRY(retain_text_span(context, texts, texts.size(), wires.run(slot)));
      const std::size_t second = texts.size();
      SARVEL_TRY(retain_text_span(context, texts, texts.size(), junctions.run(slot)));
      out.subgraphs[slot].set_text_counts({static_cast<std::uint32_t>(second - first),
                                           static_cast<std::uint32_t>(texts.size() - second), 0, 0, 0, 0});
    }
    wires = SlotTexts();
    junctions = SlotTexts();
    const std::vector<std::uint64_t> pin_start = pool_by_slot(pools.pins, pins, pin_slots, roots);
    pin_slots = {};
    const std::vector<std::uint64_t> driver_start = pool_by_slot(pools.drivers, drivers, driver_slots, roots);
    driver_slots = {};

    std::vector<std::string_view> late;  // the four later lists of every subgraph
    TextList labels;  // reused by every subgraph, as are the three below
    TextList hierarchical;
    TextList sheet_pins;
    TextList power_symbols;
    PinNameBuffers names;
    for (std::uint64_t slot = 0; slot < roots; ++slot) {
      WireSubgraph& subgraph = out.subgraphs[slot];
      std::sort(pools.points.begin() + static_cast<std::ptrdiff_t>(point_start[slot]),
                pools.points.begin() + static_cast<std::ptrdiff_t>(point_start[slot + 1]));
      const std::span<const SchematicPoint> group_points = run_of(pools.points, point_start, slot);
      const std::span<const PinRecord> group_pins = run_of(pools.pins, pin_start, slot);
      const std::span<const NetDriver> group_drivers = run_of(pools.drivers, driver_start, slot);

      for (TextList* list : {&labels, &hierarchical, &sheet_pins, &power_symbols}) list->texts.clear();
      for (const NetDriver& driver : group_drivers) {
        if (driver.kind == kLocalLabelDriver || driver.kind == kGlobalLabelDriver) {
          labels.add(driver.source_key);
        } else if (driver.kind == kHierarchicalLabelDriver) {
          hierarchical.add(driver.source_key);
        } else if (driver.kind == kSheetPinDriver) {
          sheet_pins.add(driver.source_key);
        }
      }
      for (const PinRecord& pin : group_pins) {
        if (pin.is_power && pin.reference().starts_with('#')) power_symbols.add(pin.symbol_uuid());
      }
      std::array<std::uint32_t, 6> counts = subgraph.text_counts();
      std::size_t k = 2;
      for (const TextList* list : {&sheet_pins, &hierarchical, &labels, &power_symbols}) {
        const std::size_t before = late.size();
        SARVEL_TRY(retain_connectivity_strings(context, late, late.size(), list->texts));
        counts[k++] = static_cast<std::uint32_t>(late.size() - before);
      }
      subgraph.set_text_counts(counts);

      std::optional<NameCandidate> preferred;
      LongTextMemo& long_texts = *context.long_texts;
      const std::uint64_t driver_count = group_drivers.size();
      for (std::uint64_t i = 0; i < driver_count; ++i) {
        const NetDriver& driver = group_drivers[i];
        keep_preferred_candidate(preferred, {driver.name, i, false, driver.kind, driver.rank}, &long_texts);
      }
      offer_pins(preferred, group_pins, driver_count, names, long_texts);
      SARVEL_TRY(charge_connectivity_strings(context, preferred ? preferred->name.size() : 0));
      subgraph.no_connect = std::any_of(group_points.begin(), group_points.end(),
                                        [&](const SchematicPoint& p) { return no_connects.contains(p); });
      take_preferred(context, subgraph, preferred,
                     preferred && preferred->made ? &group_pins[preferred->ordinal - driver_count] : nullptr);
      subgraph.set_points(group_points);
      subgraph.set_pins(group_pins);
      subgraph.set_drivers(group_drivers);
    }
    // The pool now takes the later lists, after the first two of all.
    const std::size_t late_base = texts.size();
    texts.insert(texts.end(), late.begin(), late.end());
    std::size_t early = 0;
    std::size_t later = late_base;
    for (WireSubgraph& subgraph : out.subgraphs) {
      subgraph.place_texts(texts.data() + early, texts.data() + later);
      const std::array<std::uint32_t, 6>& counts = subgraph.text_counts();
      early += std::size_t{counts[0]} + counts[1];
      later += std::size_t{counts[2]} + counts[3] + counts[4] + counts[5];
    }
  }
  sort_subgraphs(out.subgraphs, *context.long_texts);
  return out;
}

namespace {

// Each point of the graph the subgraphs were built from, by its subgraph.
void place_joined_points(BareWireSubgraphs& sheet) {
  sheet.subgraph_of_point.assign(sheet.joined.points.size(), 0);
  for (std::size_t s = 0; s < sheet.built.subgraphs.size(); ++s) {
    for (const SchematicPoint& p : sheet.built.subgraphs[s].points()) {
      sheet.subgraph_of_point[*find_graph_point(sheet.joined, p.x, p.y)] = static_cast<std::uint32_t>(s);
    }
  }
}

}  // namespace

std::optional<BareWireSubgraphs> build_bare_wire_subgraphs(ConnectivityContext context, WireGraph graph,
                                                           std::vector<NetDriver> drivers, const LabelTextFacts& facts,
                                                           DerivedSheetTexts& pin_texts, const SheetElements& elements) {
  BareWireSubgraphs bare;
  join_labels_by_name(graph, drivers, {}, facts, pin_texts, context.long_texts.get());
  for (const NetDriver& driver : drivers) {
    if (!joined_by_name(driver) || driver.name.empty()) continue;
    if (const auto point = find_graph_point(graph, driver.x, driver.y)) bare.label_points.try_emplace(driver.name, *point);
  }
  bare.joined = graph;
  context.retained_string_bytes = 0;
  auto built = build_wire_subgraphs(context, graph, {}, std::move(drivers), elements);
  if (!built) return std::nullopt;
  bare.built = std::move(*built);
  bare.charged = context.retained_string_bytes;
  place_joined_points(bare);
  return bare;
}

std::optional<BareWireSubgraphs> build_fixed_wire_subgraphs(ConnectivityContext& context, WireGraph graph,
                                                            NamedPins pins, std::vector<NetDriver> drivers,
                                                            const LabelTextFacts& facts, DerivedSheetTexts& pin_texts,
                                                            const SheetElements& elements,
                                                            const std::vector<BusSubgraph>& buses,
                                                            BusMemberTable& bus_members) {
  BareWireSubgraphs fixed;
  join_labels_by_name(graph, drivers, pins.records, facts, pin_texts, context.long_texts.get());
  join_bus_tap_labels(graph, drivers, buses, bus_members, facts);
  // A power pin laid over them joins the subgraph of its text's labels and
  // power pins, which are joined already: the point of the first of each.
  for (const NetDriver& driver : drivers) {
    if (!joined_by_name(driver) || driver.name.empty()) continue;
    if (const auto point = find_graph_point(graph, driver.x, driver.y)) fixed.label_points.try_emplace(driver.name, *point);
  }
  for (const PinRecord& pin : pins.records) {
    if (!pin.is_power || pin.driver_name.empty()) continue;
    if (const auto point = find_graph_point(graph, pin.x, pin.y)) fixed.label_points.try_emplace(pin.driver_name, *point);
  }
  fixed.joined = graph;
  const std::uint64_t before = context.retained_string_bytes;
  auto built = build_wire_subgraphs(context, graph, std::move(pins.records), std::move(drivers), elements);
  if (!built) return std::nullopt;
  fixed.charged = context.retained_string_bytes - before;
  built->pools.symbols = std::move(pins.symbols);
  fixed.built = std::move(*built);
  place_joined_points(fixed);
  return fixed;
}

namespace {

// One subgraph the pins reach: its bare subgraph, if any, and what the
// pins bring to it.
struct PinGroup {
  std::optional<std::uint32_t> bare;
  std::vector<std::uint32_t> pins;  // in pin list order
  std::vector<SchematicPoint> points;  // those only the pins add
};

}  // namespace

std::optional<PinsOverBare> lay_pins_over_bare(ConnectivityContext& context, WireGraph& graph,
                                               std::vector<PinRecord>& pins, const BareWireSubgraphs& bare,
                                               const SheetElements& elements) {
  const std::uint64_t count = graph.points.size();
  const std::uint64_t bare_points = bare.joined.points.size();
  const std::vector<WireSubgraph>& kept = bare.built.subgraphs;
  if (count > context.limits.max_retained_subgraph_points) return std::nullopt;
  // A power pin joins the labels of its text, else the first power pin of it.
  {
    std::unordered_map<std::string_view, std::uint64_t, KeyedTextHash, std::equal_to<>> first_power;
    for (const PinRecord& pin : pins) {
      if (!pin.is_power || pin.driver_name.empty()) continue;
      const std::optional<std::uint64_t> point = find_graph_point(graph, pin.x, pin.y);
      if (!point) continue;
      if (const auto label = bare.label_points.find(pin.driver_name); label != bare.label_points.end()) {
        union_wire_roots(graph, find_graph_root(graph, label->second), find_graph_root(graph, *point));
      } else if (const auto [first, added] = first_power.try_emplace(pin.driver_name, *point); !added) {
        union_wire_roots(graph, find_graph_root(graph, first->second), find_graph_root(graph, *point));
      }
    }
  }
  // The groups the pins and their points reach, by root. A bare subgraph
  // joins a group only through a pin's point or a power pin's text.
  std::unordered_map<std::uint64_t, std::uint32_t, KeyedWordHash> group_of_root;
  std::vector<PinGroup> groups;
  const auto group_at = [&](std::uint64_t point) -> PinGroup& {
    const auto [at, added] =
        group_of_root.try_emplace(find_graph_root(graph, point), static_cast<std::uint32_t>(groups.size()));
    if (added) groups.emplace_back();
    return groups[at->second];
  };
  const auto join_bare = [&](PinGroup& group, std::uint64_t point) {
    if (point >= bare_points) return true;
    const std::uint32_t s = bare.subgraph_of_point[point];
    if (group.bare && *group.bare != s) return false;
    group.bare = s;
    return true;
  };
  for (std::uint32_t i = 0; i < pins.size(); ++i) {
    const PinRecord& pin = pins[i];
    const std::optional<std::uint64_t> point = find_graph_point(graph, pin.x, pin.y);
    if (!point) return std::nullopt;
    PinGroup& group = group_at(*point);
    group.pins.push_back(i);
    if (!join_bare(group, *point)) return std::nullopt;
    if (pin.is_power && !pin.driver_name.empty()) {
      if (const auto label = bare.label_points.find(pin.driver_name);
          label != bare.label_points.end() && !join_bare(group, label->second)) {
        return std::nullopt;
      }
    }
  }
  for (std::uint64_t n = bare_points; n < count; ++n) group_at(n).points.push_back(graph.points[n]);
  std::uint64_t roots = kept.size();
  for (const PinGroup& group : groups) roots += !group.bare;
  if (roots > context.limits.max_wire_subgraphs) return std::nullopt;

  PinsOverBare out;
  WireSubgraphPools& pools = out.pools;
  // The pools first, grouped: the subgraphs view them once they are whole.
  std::vector<std::uint64_t> pin_start{0};
  std::vector<std::uint64_t> point_start{0};
  std::vector<std::uint64_t> text_start{0};
  pools.pins.reserve(pins.size());
  std::vector<std::string_view> power_symbols;
  // What the build charges beside the bare subgraphs' charges, and the
  // names of theirs it replaces (a part of those charges).
  std::uint64_t added_bytes = 0;
  std::uint64_t replaced_bytes = 0;
  std::vector<WireSubgraph> made(groups.size());
  PinNameBuffers names;
  LongTextMemo& long_texts = *context.long_texts;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const PinGroup& group = groups[g];
    WireSubgraph& subgraph = made[g];
    if (group.bare) subgraph = kept[*group.bare];
    // Kept for the whole build until laid; a subgraph's own pins stand
    // among them in symbol order, as the whole build lists them.
    const std::span<const PinRecord> own_pins = subgraph.pins();
    std::size_t next_own = 0;
    for (std::uint32_t i : group.pins) {
      while (next_own < own_pins.size() && own_pins[next_own].symbol_index() < pins[i].symbol_index()) {
        pools.pins.push_back(own_pins[next_own++]);
      }
      pools.pins.push_back(pins[i]);
    }
    pools.pins.insert(pools.pins.end(), own_pins.begin() + static_cast<std::ptrdiff_t>(next_own), own_pins.end());
    pin_start.push_back(pools.pins.size());
    if (!group.points.empty()) {
      if (group.bare) pools.points.insert(pools.points.end(), subgraph.points().begin(), subgraph.points().end());
      pools.points.insert(pools.points.end(), group.points.begin(), group.points.end());
      std::sort(pools.points.begin() + static_cast<std::ptrdiff_t>(point_start.back()), pools.points.end());
    }
    point_start.push_back(pools.points.size());
    power_symbols.clear();
    for (std::uint32_t i : group.pins) {
      const PinRecord& pin = pins[i];
      if (pin.is_power && pin.reference().starts_with('#') && !pin.symbol_uuid().empty()) {
        power_symbols.push_back(pin.symbol_uuid());
      }
    }
    if (!power_symbols.empty()) {
      // Each text once, in the order first met, as the build retains them.
      std::vector<std::string_view> kept_texts;
      const std::optional<std::uint64_t> bytes = append_new_texts(kept_texts, 0, power_symbols);
      if (!bytes || __builtin_add_overflow(added_bytes, *bytes, &added_bytes)) return std::nullopt;
      power_symbols = std::move(kept_texts);
      // The later lists are one run: the bare subgraph's three, then these.
      const std::size_t late = std::size_t{subgraph.text_counts()[2]} + subgraph.text_counts()[3] +
                               subgraph.text_counts()[4];
      const std::span<const std::string_view> kept_late(subgraph.sheet_pin_keys().data(), late);
      pools.texts.insert(pools.texts.end(), kept_late.begin(), kept_late.end());
      pools.texts.insert(pools.texts.end(), power_symbols.begin(), power_symbols.end());
      std::array<std::uint32_t, 6> counts = subgraph.text_counts();
      counts[5] = static_cast<std::uint32_t>(power_symbols.size());
      subgraph.set_text_counts(counts);
    }
    text_start.push_back(pools.texts.size());
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const PinGroup& group = groups[g];
    WireSubgraph& subgraph = made[g];
    const std::span<const PinRecord> group_pins = run_of(pools.pins, pin_start, g);
    subgraph.set_pins(group_pins);
    if (!group.points.empty()) subgraph.set_points(run_of(pools.points, point_start, g));
    if (text_start[g + 1] != text_start[g]) {
      const std::string_view* early = group.bare ? kept[*group.bare].wire_uuids().data() : nullptr;
      subgraph.place_texts(early, pools.texts.data() + text_start[g]);
    }
    subgraph.no_connect = (group.bare && subgraph.no_connect) ||
                          std::any_of(group.points.begin(), group.points.end(),
                                      [&](const SchematicPoint& p) { return elements.no_connects.contains(p); });
    // No driver ranks with a pin, so the drivers' preferred one stands for
    // all of them. Where the subgraph held pins and one of them named it,
    // the drivers lost to that pin, which is offered again: the name keeps
    // no pin's implicit power, so it stands for none.
    std::optional<NameCandidate> preferred;
    const std::uint64_t driver_count = subgraph.drivers().size();
    if (driver_count != 0 && subgraph.driver_kind > kGlobalPowerPinDriver) {
      preferred = NameCandidate{subgraph.driver_name, 0, false, subgraph.driver_kind, subgraph.driver_rank};
    }
    const std::uint64_t bare_name = group.bare ? subgraph.driver_name.size() : 0;
    offer_pins(preferred, group_pins, driver_count, names, long_texts);
    subgraph.driver_name = {};
    subgraph.driver_kind = kNoDriverKind;
    subgraph.driver_rank = kNoDriverRank;
    if (preferred && __builtin_add_overflow(added_bytes, preferred->name.size(), &added_bytes)) return std::nullopt;
    replaced_bytes += bare_name;
    take_preferred(context, subgraph, preferred,
                   preferred && preferred->made ? &group_pins[preferred->ordinal - driver_count] : nullptr);
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(context.retained_string_bytes, bare.charged - replaced_bytes, &total) ||
      __builtin_add_overflow(total, added_bytes, &total) ||
      total > context.limits.max_connectivity_retained_string_bytes) {
    return std::nullopt;
  }
  context.retained_string_bytes = total;

  // The bare subgraphs stand sorted; the made ones are sorted and merged in.
  std::vector<std::uint32_t> order(groups.size());
  for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
  std::vector<bool> reached(kept.size(), false);
  for (const PinGroup& group : groups) {
    if (group.bare) reached[*group.bare] = true;
  }
  out.subgraphs.reserve(static_cast<std::size_t>(roots));
  out.bare_places.assign(kept.size(), 0);
  out.own_lists.assign(kept.size(), false);
  const auto place_made = [&](std::uint32_t g) {
    const std::uint32_t place = static_cast<std::uint32_t>(out.subgraphs.size());
    out.subgraphs.push_back(made[g]);
    const PinGroup& group = groups[g];
    if (group.bare) {
      out.bare_places[*group.bare] = place;
      out.own_lists[*group.bare] = text_start[g + 1] != text_start[g];
    }
    for (const SchematicPoint& p : group.points) out.added_points.emplace_back(p, place);
  };
  const auto place_kept = [&](std::uint32_t s) {
    out.bare_places[s] = static_cast<std::uint32_t>(out.subgraphs.size());
    out.subgraphs.push_back(kept[s]);
  };
  merge_in_order(kept, reached, made, std::move(order), long_texts, place_kept, place_made);
  pins = std::vector<PinRecord>();
  return out;
}

}  // namespace sarvel
