#include "core/schematic_design/net_naming.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "core/core_result.h"
#include "core/schematic_connectivity/net_names.h"
#include "core/schematic_design/hash_pins.h"
#include "core/text_ids.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::unexpected<CoreError> limit_error(const DesignInputs& inputs, std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, root_source_path(inputs.records), message));
}

// The bytewise order of a's full name against b's, as memcmp gives it.
// Under equal heads, raw names that view one place are equal unread, and
// long ones that stay put are compared once through `long_texts`.
int compare_full_names(const DriverCandidate& a, const DriverCandidate& b, LongTextMemo* long_texts) {
  std::string_view parts_a[2] = {a.prefixed ? std::string_view(a.prefix) : std::string_view(), a.raw_name};
  std::string_view parts_b[2] = {b.prefixed ? std::string_view(b.prefix) : std::string_view(), b.raw_name};
  if (parts_a[0] == parts_b[0]) return compare_texts(long_texts, !a.made_raw && !b.made_raw, a.raw_name, b.raw_name);
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < 2 && parts_a[i].empty()) ++i;
    while (j < 2 && parts_b[j].empty()) ++j;
    if (i == 2 || j == 2) return (i == 2 ? 0 : 1) - (j == 2 ? 0 : 1);
    const std::size_t n = std::min(parts_a[i].size(), parts_b[j].size());
    if (const int order = parts_a[i].substr(0, n).compare(parts_b[j].substr(0, n)); order != 0) return order;
    parts_a[i].remove_prefix(n);
    parts_b[j].remove_prefix(n);
  }
}

// Field by field in the order of choose_better_driver's rules; whether `c`
// is preferred to `best`.
bool preferred_to(const DriverCandidate& c, const DriverCandidate& best, LongTextMemo* long_texts) {
  const auto scalars = [](const DriverCandidate& x) {
    return std::tuple(-static_cast<int>(x.rank), x.depth, x.output_rank, x.implicit_power);
  };
  if (scalars(c) != scalars(best)) return scalars(c) < scalars(best);
  if (const int order = compare_full_names(c, best, long_texts); order != 0) return order < 0;
  if (c.prefix != best.prefix) return c.prefix < best.prefix;
  return c.sequence < best.sequence;
}

// The sheet path of one record at a time: a group's candidates mostly come
// from one record.
class SheetPathCache {
 public:
  explicit SheetPathCache(const DesignInputs& inputs) : inputs_(inputs) {}
  const std::string& of(std::uint64_t r) {
    if (r != record_) {
      path_.clear();
      append_record_sheet_path(path_, inputs_, r);
      record_ = r;
    }
    return path_;
  }

 private:
  const DesignInputs& inputs_;
  std::uint64_t record_ = kMax;
  std::string path_;
};

struct Walk {
  DesignInputs& inputs;
  SheetPathCache& sheet_paths;
  std::optional<DriverCandidate> best;
  std::uint64_t sequence = 0;
};

std::expected<void, CoreError> offer_driver(Walk& walk, std::uint64_t r, const NetDriver& d,
                                            std::optional<std::uint64_t> sequence = std::nullopt) {
  const DesignInputs& inputs = walk.inputs;
  DriverCandidate c;
  const std::string* target = find_sheet_pin_target(inputs, r, d);
  c.prefix = target != nullptr ? *target : walk.sheet_paths.of(r);
  c.raw_name = d.name;
  if (d.kind != kGlobalLabelDriver) {
    if (d.name.size() > inputs.limits.max_design_net_name_bytes ||
        c.prefix.size() > inputs.limits.max_design_net_name_bytes - d.name.size()) {
      return limit_error(inputs, "design driver name bytes exceed their limit");
    }
    c.prefixed = true;
  }
  c.depth = inputs.records[r].sheet_depth;
  c.output_rank = d.kind == kSheetPinDriver && d.shape == "output" ? 0 : 1;
  c.kind = d.kind;
  c.rank = d.rank;
  if (d.kind == kSheetPinDriver) c.sheet_pin_ref = std::pair(r, d.sequence);
  c.sequence = sequence ? *sequence : walk.sequence++;
  choose_better_driver(walk.best, std::move(c), walk.inputs.long_texts.get());
  return {};
}

// The index of the driver of `drivers` that naming prefers among them. Its
// drivers share one record, so one sheet path heads all the names that have
// one; and a driver's rank is its kind's, so a name with that head never
// meets one without it: names compare without the path, and the choice is
// the same in every occurrence.
std::uint32_t preferred_driver(std::span<const NetDriver> drivers, LongTextMemo* long_texts) {
  std::optional<DriverCandidate> best;
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    const NetDriver& d = drivers[i];
    DriverCandidate c;
    c.raw_name = d.name;
    c.kind = d.kind;
    c.rank = d.rank;
    c.sequence = i;
    choose_better_driver(best, std::move(c), long_texts);
  }
  return static_cast<std::uint32_t>(best->sequence);
}

// The drivers of a subgraph without sheet pins, offered as one by their
// sums: the same limit check, the same choice and the same sequence as
// each offered in turn.
std::expected<void, CoreError> offer_drivers(Walk& walk, std::uint64_t r, std::span<const NetDriver> drivers,
                                             SubgraphFacts& facts) {
  if (drivers.empty()) return {};
  const DesignInputs& inputs = walk.inputs;
  if (const std::optional<std::uint64_t> longest = facts.longest_prefixed_name) {
    const std::uint64_t limit = inputs.limits.max_design_net_name_bytes;
    if (*longest > limit || walk.sheet_paths.of(r).size() > limit - *longest) {
      return limit_error(inputs, "design driver name bytes exceed their limit");
    }
  }
  if (facts.best_driver == SubgraphFacts::kUnknown) {
    facts.best_driver = preferred_driver(drivers, walk.inputs.long_texts.get());
  }
  const std::uint64_t first = walk.sequence;
  walk.sequence += drivers.size();
  return offer_driver(walk, r, drivers[facts.best_driver], first + facts.best_driver);
}

// The subgraph's facts when its drivers can be offered as one.
SubgraphFacts* offered_as_one(DesignInputs& inputs, const WireSubgraph& subgraph) {
  SubgraphFacts* facts = inputs.subgraph_facts.of(subgraph);
  return facts != nullptr && !facts->has(kSheetPinDriver) ? facts : nullptr;
}

std::expected<void, CoreError> offer_pin(Walk& walk, std::uint64_t r, const PinRecord& p,
                                         std::optional<std::uint64_t> sequence = std::nullopt) {
  const DesignInputs& inputs = walk.inputs;
  const std::uint64_t limit = inputs.limits.max_design_net_name_bytes;
  const std::string& sheet_path = walk.sheet_paths.of(r);
  DriverCandidate c;
  // A power pin's name views its sheet's text, the same in every occurrence
  // of the sheet, where a copy per pin cost the text's length each time.
  if (p.named_by_power()) {
    c.raw_name = p.driver_name;
  } else if (const auto kept = inputs.long_texts->joined(p.reference(), p.number)) {
    // A long pin name its subgraph kept, the same in every occurrence.
    c.raw_name = *kept;
  } else {
    std::string name;
    name.reserve(p.reference().size() + 1 + p.number.size());
    name.append(p.reference()).append("-").append(p.number);
    c.made_raw = std::make_shared<const std::string>(std::move(name));
    c.raw_name = *c.made_raw;
  }
  if (c.raw_name.size() > limit) return limit_error(inputs, "design net name bytes exceed their limit");
  if (!(p.is_power && (p.rank == 5 || p.rank == 6)) && sheet_path.size() > limit - c.raw_name.size()) {
    return limit_error(inputs, "design driver name bytes exceed their limit");
  }
  c.prefixed = !(p.is_power && (p.rank == 5 || p.rank == 6));
  c.prefix = sheet_path;
  c.depth = inputs.records[r].sheet_depth;
  c.implicit_power = p.implicit_power ? 1 : 0;
  c.kind = p.kind;
  c.rank = p.rank;
  c.sequence = sequence ? *sequence : walk.sequence++;
  choose_better_driver(walk.best, std::move(c), walk.inputs.long_texts.get());
  return {};
}

// The pins of a subgraph in turn. Of a subgraph of many, the "#" pins of no
// power symbol are offered as one by their sums, once each of them fits the
// name limits: the one of them preferred, at its place in the sequence.
std::expected<void, CoreError> offer_pins(Walk& walk, std::uint64_t r, const WireSubgraph& subgraph) {
  const ConnectivityRecord& record = walk.inputs.records[r];
  const std::span<const PinRecord> pins = subgraph.pins();
  if (const HashPinSummary* summary = walk.inputs.subgraph_facts.hash_pins_of(subgraph, record.pin_symbols)) {
    const HashPinOffer offer = summary->offer(pins, record.pin_symbols);
    const std::uint64_t limit = walk.inputs.limits.max_design_net_name_bytes;
    if (offer.longest_name <= limit && walk.sheet_paths.of(r).size() <= limit - offer.longest_name) {
      const std::uint64_t first = walk.sequence;
      for (const std::uint32_t i : summary->others()) {
        SARVEL_TRY(offer_pin(walk, r, record.own_pin(pins[i]), first + i));
      }
      SARVEL_TRY(offer_pin(walk, r, record.own_pin(pins[offer.first_offered]), first + offer.first_offered));
      walk.sequence = first + pins.size();
      return {};
    }
  }
  for (const PinRecord& p : pins) SARVEL_TRY(offer_pin(walk, r, record.own_pin(p)));
  return {};
}

// Step 3 of a group: the merged driver count and bytes.
std::expected<void, CoreError> check_merged_drivers(DesignInputs& inputs, NetGroup group,
                                                    const std::optional<DriverCandidate>& best) {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  bool overflow = false;
  const auto add = [&](std::uint64_t& total, std::uint64_t n) {
    overflow = overflow || __builtin_add_overflow(total, n, &total);
  };
  for (std::uint64_t id : group) {
    const auto [r, s] = inputs.design_subgraphs[id];
    const ConnectivityRecord& record = inputs.records[r];
    const WireSubgraph& subgraph = record.wire_subgraphs[s];
    const std::span<const PinRecord> pins = subgraph.pins();
    add(count, pins.size());
    add(count, subgraph.drivers().size());
    inputs.subgraph_facts.for_each_read_pin(subgraph, record.pin_symbols, [&](std::size_t i) {
      const PinRecord p = record.own_pin(pins[i]);
      for (std::string_view text : {std::string_view(p.symbol_uuid()), std::string_view(p.reference()),
                                    std::string_view(p.number), std::string_view(p.pin_name),
                                    std::string_view(p.electrical_type), std::string_view(p.driver_name),
                                    std::string_view(p.unit_reference()), std::string_view(p.pin_uuid),
                                    std::string_view(p.svg_id)}) {
        add(bytes, text.size());
      }
      add(bytes, kPinRecordOverhead);
      return true;
    });
    // The "#" pins of no power symbol left out above, by their sums.
    if (const HashPinSummary* summary = inputs.subgraph_facts.hash_pins_of(subgraph, record.pin_symbols)) {
      const HashPinOffer offer = summary->offer(pins, record.pin_symbols);
      overflow = overflow || offer.bytes_overflow;
      add(bytes, offer.bytes);
    }
    if (const SubgraphFacts* facts = inputs.subgraph_facts.of(subgraph)) {
      add(bytes, facts->driver_bytes);
      overflow = overflow || facts->driver_bytes_overflow;
      continue;
    }
    for (const NetDriver& d : subgraph.drivers()) {
      for (std::string_view text : {std::string_view(d.name), std::string_view(d.shape), std::string_view(d.uuid),
                                    std::string_view(d.source_key)}) {
        add(bytes, text.size());
      }
      add(bytes, kNetDriverOverhead);
    }
  }
  if (best) {
    add(bytes, full_name_size(*best));
    add(bytes, best->prefix.size());
    add(bytes, best->raw_name.size());
  }
  if (overflow) return limit_error(inputs, "merged design driver bytes overflow");
  if (count > inputs.limits.max_merged_design_drivers) {
    return limit_error(inputs, "merged design driver count exceeds its limit");
  }
  if (bytes > inputs.limits.max_merged_design_driver_bytes) {
    return limit_error(inputs, "merged design driver bytes exceed their limit");
  }
  return {};
}

bool is_component_pin(const PinRecord& pin) {
  return !pin.reference().empty() && !pin.reference().starts_with('#');
}

// The pins of a group as its name reads them, each as its occurrence names
// it, in group order: every pin, or of a subgraph of many pins all but the
// "#" pins of no power symbol, which are counted. Those name the net only
// when every pin starts with "#" and the name is made from the pins: each
// such subgraph then gives the one of them preferred, once each of them
// fits the name limit (else it gives all its pins).
struct GroupPins {
  std::vector<PinRecord> read;
  std::uint64_t unread = 0;
};

GroupPins group_pins(DesignInputs& inputs, NetGroup group, const NetNamingContext& naming, std::uint8_t kind,
                     bool no_connect) {
  GroupPins out;
  // The pins' names are read only when no driver names the net.
  const bool automatic = kind < kLocalPowerPinDriver || kind > kSheetPinDriver;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint64_t id : group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      const ConnectivityRecord& record = inputs.records[r];
      const WireSubgraph& subgraph = record.wire_subgraphs[s];
      const std::span<const PinRecord> pins = subgraph.pins();
      HashPinSummary* summary = inputs.subgraph_facts.hash_pins_of(subgraph, record.pin_symbols);
      // The position of the "#" pin read among the others, past the end for none.
      std::size_t preferred = pins.size();
      if (summary != nullptr && pass == 1) {
        // Past the first pass every other pin starts with "#".
        const HashPinAutoName name = summary->auto_name(naming, pins, record.pin_symbols, no_connect);
        if (name.fits) {
          preferred = name.preferred;
        } else {
          summary = nullptr;
        }
      }
      if (summary == nullptr) {
        for (const PinRecord& p : pins) out.read.push_back(record.own_pin(p));
        continue;
      }
      out.unread += summary->hash_pins() - (preferred < pins.size() ? 1 : 0);
      for (const std::uint32_t i : summary->others()) {
        if (preferred < i) {
          out.read.push_back(record.own_pin(pins[preferred]));
          preferred = pins.size();
        }
        out.read.push_back(record.own_pin(pins[i]));
      }
      if (preferred < pins.size()) out.read.push_back(record.own_pin(pins[preferred]));
    }
    if (pass == 1) break;
    const bool all_hash = std::all_of(out.read.begin(), out.read.end(),
                                      [](const PinRecord& p) { return p.reference().starts_with('#'); });
    if (!automatic || !all_hash || out.unread == 0) break;
    out = GroupPins();
  }
  return out;
}

// The escaped text of each long label that names an unrouted net, by the
// label's place, kept by the unrouted names once charged. The labels stay
// in place while the nets are named.
using EscapedLabels = std::unordered_map<ViewKey, std::string_view, ViewKeyHash>;

// A long label's net that reaches no component pin keeps only its name: its
// sheet path, then the label's escaped text, which every occurrence of a
// reused sheet shares (a short one is copied whole, as its entry here would
// cost about as much). The checks and the charge are local_net_name's and
// emit_design_net's, in their order, with the name's bytes counted, not
// made; `naming` escapes the label through its table, once per text.
std::expected<void, CoreError> name_unrouted_label_net(DesignInputs& inputs, NetGroup group,
                                                       const NetNamingContext& naming, std::string_view label,
                                                       EscapedLabels& escaped_labels, std::uint64_t& work_bytes,
                                                       EmittedNets& out) {
  auto bytes = escaped_name_bytes(naming, label);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto size = sheet_local_name_bytes(naming, *bytes);
  if (!size) return std::unexpected(std::move(size.error()));
  SARVEL_TRY(charge_unrouted_name(inputs, group, *size, work_bytes));
  const auto [at, added] = escaped_labels.try_emplace(ViewKey(label));
  if (added) {
    auto text = escape_net_name(naming, label);
    if (!text) return std::unexpected(std::move(text.error()));
    at->second = out.unrouted_net_names.texts().add(*text);
  }
  std::string head(naming.sheet_path);
  if (!head.ends_with('/')) head += '/';
  out.unrouted_net_names.name_group(head, at->second, group, inputs.first_design_subgraph);
  return {};
}

}  // namespace

std::uint64_t full_name_size(const DriverCandidate& candidate) {
  return (candidate.prefixed ? candidate.prefix.size() : 0) + candidate.raw_name.size();
}

void choose_better_driver(std::optional<DriverCandidate>& best, DriverCandidate candidate,
                          LongTextMemo* long_texts) {
  if (!best || preferred_to(candidate, *best, long_texts)) best = std::move(candidate);
}

std::expected<EmittedNets, CoreError> name_and_emit_design_nets(DesignInputs& inputs, NetGroups groups,
                                                                const SheetPinSuffixOrders& suffixes,
                                                                const DesignIndex& index, std::uint64_t net_count,
                                                                EscapedTexts* escaped) {
  // A label of a reused sheet names a net in every occurrence; its escaped
  // form is made once.
  EscapedTexts own;
  if (escaped == nullptr) escaped = &own;
  EmittedNets out;
  out.nets.reserve(static_cast<std::size_t>(net_count));
  // Every component pin ends in at most one net: the pool is sized once.
  std::size_t component_pins = 0;
  for (const ConnectivityRecord& record : inputs.records) {
    for (const WireSubgraph& subgraph : record.wire_subgraphs) {
      inputs.subgraph_facts.for_each_read_pin(subgraph, record.pin_symbols, [&](std::size_t i) {
        component_pins += is_component_pin(record.own_pin(subgraph.pins()[i]));
        return true;
      });
    }
  }
  out.pools.pin_endpoints.reserve(component_pins);
  // A group that makes no net may name its subgraphs.
  out.unrouted_net_names.reserve_names(static_cast<std::size_t>(groups.size() - net_count));
  std::uint64_t work_bytes = 0;
  std::unordered_map<std::string, std::uint64_t, KeyedTextHash, std::equal_to<>> suffix_counters;
  const std::uint64_t name_limit = inputs.limits.max_design_net_name_bytes;
  SheetPathCache sheet_paths(inputs);
  EscapedLabels escaped_labels;
  NetScratch scratch;
  for (const NetGroup group : groups) {
    Walk walk{inputs, sheet_paths, std::nullopt, 0};
    for (std::uint64_t id : group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      const WireSubgraph& subgraph = inputs.records[r].wire_subgraphs[s];
      if (SubgraphFacts* facts = offered_as_one(inputs, subgraph)) {
        SARVEL_TRY(offer_drivers(walk, r, subgraph.drivers(), *facts));
      } else {
        for (const NetDriver& d : subgraph.drivers()) SARVEL_TRY(offer_driver(walk, r, d));
      }
      SARVEL_TRY(offer_pins(walk, r, subgraph));
    }
    std::uint64_t override_sequence = 0;
    for (std::uint64_t id : group) {
      const auto listed = index.overrides_by_subgraph.find(id);
      if (listed == index.overrides_by_subgraph.end()) continue;
      for (std::uint64_t k : listed->second) {
        const BusOverride& o = index.bus_overrides[k];
        DriverCandidate c;
        c.raw_name = o.member_name;
        c.prefix = o.sheet_path;
        c.depth = o.depth;
        c.kind = o.kind;
        c.rank = o.rank < 5 ? 5 : o.rank;
        if (override_sequence == kMax) return limit_error(inputs, "design bus override order overflows");
        c.sequence = override_sequence++;
        choose_better_driver(walk.best, std::move(c), walk.inputs.long_texts.get());
      }
    }
    SARVEL_TRY(check_merged_drivers(inputs, group, walk.best));
    if (!walk.best) continue;
    const DriverCandidate& best = *walk.best;

    const std::uint64_t first_record = inputs.design_subgraphs[group.front()].first;
    // A pin's name made for the candidate is gone with it: only texts that
    // stay put are escaped through the table. A plain pin's is never escaped.
    const bool raw_stays = best.made_raw == nullptr || best.kind == kPlainPinDriver;
    const NetNamingContext naming{inputs.records[first_record].source_path, best.prefix, name_limit,
                                  raw_stays ? escaped : nullptr};
    bool no_connect = false;
    for (std::uint64_t id : group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      no_connect = no_connect || inputs.records[r].wire_subgraphs[s].no_connect;
    }
    const GroupPins pins = group_pins(inputs, group, naming, best.kind, no_connect);
    if ((best.kind == kLocalLabelDriver || best.kind == kHierarchicalLabelDriver) &&
        best.raw_name.size() >= TextArena::kOnceBytes &&
        std::none_of(pins.read.begin(), pins.read.end(), is_component_pin)) {
      SARVEL_TRY(name_unrouted_label_net(inputs, group, naming, best.raw_name, escaped_labels, work_bytes, out));
      continue;
    }
    auto local = local_net_name(naming, NetNameSubject{pins.read, best.raw_name, best.kind, no_connect, pins.unread});
    if (!local) return std::unexpected(std::move(local.error()));
    std::string name = std::move(local->name);

    if (best.kind == kSheetPinDriver) {
      std::uint64_t n = 0;
      if (best.sheet_pin_ref) {
        const auto order = suffixes.find(*best.sheet_pin_ref);
        n = order == suffixes.end() ? 0 : order->second;
      } else {
        auto counter = suffix_counters.find(name);
        if (counter == suffix_counters.end()) {
          SARVEL_TRY(charge_design_bytes(work_bytes, name.size(), inputs.limits.max_design_work_string_bytes,
                                         root_source_path(inputs.records), "design work string bytes"));
          counter = suffix_counters.emplace(name, 0).first;
        }
        if (counter->second == kMax) return limit_error(inputs, "sheet-pin suffix count overflows");
        n = counter->second++;
      }
      if (n != 0) {
        name += "_" + std::to_string(n);
        if (name.size() > name_limit) return limit_error(inputs, "design net name bytes exceed their limit");
      }
    }
    SARVEL_TRY(emit_design_net(inputs, NamedGroup{group, std::move(name), local->automatic, best.kind, best.rank},
                               work_bytes, out, scratch));
  }
  return out;
}

}  // namespace sarvel
