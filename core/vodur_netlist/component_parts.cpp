#include "core/vodur_netlist/component_parts.h"

#include <algorithm>  // copy, min, stable_sort, upper_bound
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "contracts/text/unicode.h"
#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"

namespace sarvel {
namespace {

constexpr std::string_view kRootSuffix = ".vodur_sch";

// With `texts`, the name and value are copied there; without, the map views
// them as they are.
std::expected<void, CoreError> insert_charged(NetlistTextMap& map, std::string_view name, std::string_view value,
                                              std::uint64_t max_entries, NetlistBudget& budget,
                                              std::string_view full_message, TextArena* texts) {
  if (map.size() >= max_entries) return std::unexpected(netlist_limit_error(full_message));
  SARVEL_TRY(check_netlist_string_budget(budget, {name.size(), value.size()}));
  if (texts != nullptr) {
    name = texts->add(name);
    value = texts->add(value);
  }
  map.emplace(name, value);
  return {};
}

struct SortedPin {
  const LibraryPin* pin;
  std::int64_t x;
  std::int64_t y_key;
};

bool position_less(const SortedPin& a, const SortedPin& b) { return a.x != b.x ? a.x < b.x : a.y_key < b.y_key; }

std::vector<SortedPin> sorted_pins(const std::vector<const LibraryPin*>& pins) {
  std::vector<SortedPin> out;
  out.reserve(pins.size());
  for (const LibraryPin* p : pins) out.push_back({p, p->at.x, negated_y_key(p->at.y)});
  std::stable_sort(out.begin(), out.end(), position_less);
  return out;
}

// The first position in [begin, end) whose value is below a bound, over a
// fixed list of values: a tree of minima.
class FirstBelow {
 public:
  explicit FirstBelow(const std::vector<std::int64_t>& values) {
    while (leaves_ < values.size()) leaves_ *= 2;
    min_.assign(2 * leaves_, std::numeric_limits<std::int64_t>::max());
    std::copy(values.begin(), values.end(), min_.begin() + static_cast<std::ptrdiff_t>(leaves_));
    for (std::size_t i = leaves_ - 1; i > 0; --i) min_[i] = std::min(min_[2 * i], min_[2 * i + 1]);
  }
  std::optional<std::size_t> find(std::size_t begin, std::size_t end, std::int64_t bound) const {
    return find(1, 0, leaves_, begin, end, bound);
  }

 private:
  std::optional<std::size_t> find(std::size_t node, std::size_t low, std::size_t high, std::size_t begin,
                                  std::size_t end, std::int64_t bound) const {
    if (high <= begin || end <= low || min_[node] >= bound) return std::nullopt;
    if (high - low == 1) return low;
    const std::size_t mid = low + (high - low) / 2;
    if (auto left = find(2 * node, low, mid, begin, end, bound)) return left;
    return find(2 * node + 1, mid, high, begin, end, bound);
  }

  std::size_t leaves_ = 1;
  std::vector<std::int64_t> min_;
};

// The common pins of a symbol, read once for all the units that share
// them. Every unit holds what the common pins alone give, in their order;
// what a unit's own pins add before a common pin only raises the count it
// is held to there, so a unit costs its own pins, not the common ones
// again. The pins from `stop` on are never reached: every unit fails at
// that pin at the latest.
struct CommonPins {
  std::vector<SortedPin> pins;
  TextArena texts;
  std::vector<std::string_view> numbers;  // each once, in the order the common pins alone give them
  std::vector<std::size_t> numbers_before;  // per pin up to `stop`, numbers of the pins before it
  // The first pin that gives a number.
  std::unordered_map<std::string_view, std::size_t, KeyedTextHash> first_pin;
  // Per pin before `stop`: how many numbers more than the common pins
  // before it give a unit may hold there without its count error.
  std::optional<FirstBelow> slack;
  std::size_t stop = 0;
  std::uint64_t stop_need = 0;  // the stop pin's item need
  std::optional<CoreError> stop_error;  // its own error when it has room
};

std::expected<std::vector<std::string>, CoreError> expand_unit_pin(std::string_view number, std::uint64_t room,
                                                                   const VodurNetlistLimits& limits) {
  // Netlist errors name no source.
  return expand_stacked_pins(number, room, limits.max_stacked_pin_expansion_bytes, std::nullopt,
                             kUnitPinCountMessage);
}

std::uint64_t room_after(std::uint64_t held, std::uint64_t max_pins) { return max_pins > held ? max_pins - held : 0; }

CommonPins read_common_pins(std::vector<SortedPin> pins, const VodurNetlistLimits& limits) {
  const std::uint64_t max_pins = limits.max_netlist_component_unit_pins;
  CommonPins common;
  common.pins = std::move(pins);
  std::vector<std::int64_t> slack;
  slack.reserve(common.pins.size());
  std::size_t i = 0;
  for (; i < common.pins.size(); ++i) {
    common.numbers_before.push_back(common.numbers.size());
    const std::string_view number = common.pins[i].pin->number;
    if (number.empty()) {
      slack.push_back(std::numeric_limits<std::int64_t>::max());
      continue;
    }
    const std::uint64_t need = stacked_pin_item_need(number, limits.max_stacked_pin_expansion_bytes);
    const std::uint64_t held = common.numbers.size();
    if (need > max_pins || held > max_pins - need) {
      common.stop_need = need;  // no unit has room for it
      break;
    }
    auto expanded = expand_unit_pin(number, max_pins, limits);
    if (!expanded) {
      common.stop_need = need;
      common.stop_error = std::move(expanded.error());
      break;
    }
    slack.push_back(static_cast<std::int64_t>(
        std::min<std::uint64_t>(max_pins - need - held, std::numeric_limits<std::int64_t>::max())));
    // A pin that at least doubles the numbers (a long range) sizes the
    // table once instead of through every rehash on the way.
    if (expanded->size() > common.first_pin.size()) {
      common.first_pin.reserve(common.first_pin.size() + expanded->size());
      common.numbers.reserve(common.numbers.size() + expanded->size());
    }
    for (const std::string& single : *expanded) {
      if (common.first_pin.contains(single)) continue;
      const std::string_view kept = common.texts.add(single);
      common.first_pin.emplace(kept, i);
      common.numbers.push_back(kept);
    }
  }
  common.stop = i;
  common.numbers_before.push_back(common.numbers.size());
  common.slack.emplace(slack);
  return common;
}

bool position_before(const SortedPin& own, const SortedPin& common) { return position_less(own, common); }

// One unit of the common pins and `own` (sorted): its count of numbers,
// and with `out` its numbers in order, with the errors the unit's pins meet
// in their order. Common pins and own pins of one position: common first.
std::expected<std::uint64_t, CoreError> unit_numbers(const CommonPins& common, const std::vector<SortedPin>& own,
                                                     const VodurNetlistLimits& limits,
                                                     std::vector<std::string>* out) {
  const std::uint64_t max_pins = limits.max_netlist_component_unit_pins;
  std::unordered_set<std::string, KeyedTextHash, std::equal_to<>> own_added;
  // First common pins of the numbers own pins added ahead of them.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> absorbed_at;
  std::uint64_t extra = 0;     // numbers the own pins added that the common pins so far do not give
  std::uint64_t own_only = 0;  // numbers no common pin gives
  std::size_t next = 0;        // the next common pin
  const auto count_error = [] { return std::unexpected(netlist_limit_error(kUnitPinCountMessage)); };
  // The common pins up to `end` (at most `stop`), each held to the count
  // with what the own pins added before it.
  const auto common_until = [&](std::size_t end) -> std::expected<void, CoreError> {
    while (next < end) {
      std::size_t piece = end;
      if (!absorbed_at.empty()) piece = std::min(piece, absorbed_at.top() + 1);
      if (common.slack->find(next, piece, static_cast<std::int64_t>(extra))) return count_error();
      if (out != nullptr) {
        for (std::size_t n = common.numbers_before[next]; n < common.numbers_before[piece]; ++n) {
          if (!own_added.contains(common.numbers[n])) out->emplace_back(common.numbers[n]);
        }
      }
      next = piece;
      while (!absorbed_at.empty() && absorbed_at.top() < next) {
        absorbed_at.pop();
        --extra;
      }
    }
    return {};
  };
  const auto at_stop = [&]() -> std::expected<std::uint64_t, CoreError> {
    SARVEL_TRY(common_until(common.stop));
    if (common.stop == common.pins.size()) return common.numbers.size() + own_only;
    const std::uint64_t held = common.numbers_before[common.stop] + extra;
    if (room_after(held, max_pins) < common.stop_need || !common.stop_error) return count_error();
    return std::unexpected(*common.stop_error);
  };
  for (const SortedPin& sorted : own) {
    const std::string_view number = sorted.pin->number;
    if (number.empty()) continue;
    const std::size_t at = static_cast<std::size_t>(
        std::upper_bound(common.pins.begin(), common.pins.end(), sorted, position_before) - common.pins.begin());
    if (at > common.stop) return at_stop();
    SARVEL_TRY(common_until(at));
    std::uint64_t held = common.numbers_before[at] + extra;
    auto expanded = expand_unit_pin(number, room_after(held, max_pins), limits);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    for (std::string& single : *expanded) {
      if (own_added.contains(single)) continue;
      const auto first = common.first_pin.find(single);
      if (first != common.first_pin.end() && first->second < at) continue;
      if (held >= max_pins) return std::unexpected(netlist_limit_error(kUnitPinCountLimitMessage));
      ++held;
      ++extra;
      if (first != common.first_pin.end()) absorbed_at.push(first->second);
      else ++own_only;
      if (out != nullptr) out->push_back(single);
      own_added.insert(std::move(single));
    }
  }
  return at_stop();
}

}  // namespace

std::expected<void, CoreError> add_component_property(NetlistTextMap& map, std::string_view name,
                                                      std::string_view value, std::uint64_t max_entries,
                                                      NetlistBudget& budget, TextArena& texts) {
  if (map.contains(name)) return {};
  return insert_charged(map, name, value, max_entries, budget, kComponentFieldCountLimitMessage, &texts);
}

std::pair<std::string_view, std::string_view> root_sheet_name_and_file(std::string_view source_path) {
  const std::size_t slash = source_path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? source_path : source_path.substr(slash + 1);
  std::string_view name = file;
  if (file.size() >= kRootSuffix.size() && file.ends_with(kRootSuffix)) {
    name = file.substr(0, file.size() - kRootSuffix.size());
  }
  return {name, file};
}

std::expected<NetlistTextMap, CoreError> build_component_properties(const PlacingSheet& sheet,
                                                                    const SymbolOccurrence& symbol,
                                                                    const LibrarySymbol* library_symbol,
                                                                    const NetlistTextMap& fields,
                                                                    std::uint64_t max_entries,
                                                                    NetlistBudget& budget, TextArena& texts) {
  NetlistTextMap map;
  auto add = [&](std::string_view name, std::string_view value) {
    return add_component_property(map, name, value, max_entries, budget, texts);
  };
  // The fields are the model's texts already: viewed, not copied again.
  for (const auto& [name, value] : fields) {
    SARVEL_TRY(insert_charged(map, name, value, max_entries, budget, kComponentFieldCountLimitMessage, nullptr));
  }
  if (sheet.properties) {
    for (const SheetProperty& p : *sheet.properties) {
      if (!p.name.empty()) SARVEL_TRY(add(p.name, p.value));
    }
  }
  SARVEL_TRY(add("Sheetname", sheet.sheet_name));
  SARVEL_TRY(add("Sheetfile", sheet.sheet_file));
  if (!symbol.in_bom) SARVEL_TRY(add("exclude_from_bom", ""));
  if (!symbol.on_board) SARVEL_TRY(add("exclude_from_board", ""));
  if (!symbol.in_pos_files) SARVEL_TRY(add("exclude_from_pos_files", ""));
  if (symbol.dnp) SARVEL_TRY(add("dnp", ""));
  if (library_symbol) {
    for (std::string_view key : {std::string_view{"ki_keywords"}, std::string_view{"ki_fp_filters"}}) {
      auto value = find_named_property(library_symbol->properties, key);
      if (value && !value->empty()) SARVEL_TRY(add(key, *value));
    }
  }
  return map;
}

NetlistLibsource split_library_id(std::string_view lib_id, std::string_view lib_name) {
  NetlistLibsource out;
  if (!lib_name.empty()) {
    out.part = lib_name;
    return out;
  }
  const std::size_t colon = lib_id.find(':');
  if (colon == std::string_view::npos) {
    out.part = lib_id;
  } else {
    out.lib = lib_id.substr(0, colon);
    out.part = lib_id.substr(colon + 1);
  }
  return out;
}

std::expected<void, CoreError> insert_merged_field(NetlistTextMap& map, std::string_view name, std::string_view value,
                                                   std::uint64_t max_entries, NetlistBudget& budget) {
  return insert_charged(map, name, value, max_entries, budget, kMergedFieldCountLimitMessage, nullptr);
}

std::expected<void, CoreError> set_merged_field(NetlistTextMap& map, std::string_view name, std::string_view value,
                                                std::uint64_t max_entries, NetlistBudget& budget) {
  if (auto it = map.find(name); it != map.end()) {
    SARVEL_TRY(check_netlist_string_budget(budget, {value.size()}));
    it->second = value;
    return {};
  }
  return insert_merged_field(map, name, value, max_entries, budget);
}

bool is_standard_field_name(std::string_view name) {
  return name == "Reference" || name == "Value" || name == "Footprint" || name == "Datasheet" ||
         name == "Description";
}

std::expected<StandardTexts, CoreError> collect_standard_field_values(const std::vector<const NetlistComponent*>& units,
                                                                      NetlistBudget& budget) {
  StandardTexts out;
  const std::pair<std::string_view NetlistComponent::*, std::string_view StandardTexts::*> fields[] = {
      {&NetlistComponent::value, &StandardTexts::value},
      {&NetlistComponent::footprint, &StandardTexts::footprint},
      {&NetlistComponent::datasheet, &StandardTexts::datasheet},
      {&NetlistComponent::description, &StandardTexts::description},
  };
  for (const auto& [from, to] : fields) {
    for (const NetlistComponent* unit : units) {
      const std::string_view text = unit->*from;
      if (text.empty()) continue;
      SARVEL_TRY(check_netlist_string_budget(budget, {text.size()}));
      out.*to = text;
      break;
    }
  }
  return out;
}

std::string unit_name(std::uint64_t k) {
  constexpr std::uint64_t kLetterLimit = std::uint64_t{1} << 32;
  if (k <= kLetterLimit && is_unicode_scalar(static_cast<std::uint32_t>(64 + k))) {
    std::string name;
    append_utf8(name, static_cast<char32_t>(64 + k));
    return name;
  }
  return std::to_string(k);
}

std::int64_t negated_y_key(std::int64_t y) {
  return static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(y));
}

std::expected<std::vector<NetlistUnit>, CoreError> build_component_unit_slots(const std::vector<LibraryUnit>& units,
                                                                              const VodurNetlistLimits& limits) {
  std::int64_t largest = 0;
  for (const LibraryUnit& u : units) largest = std::max(largest, u.unit);
  const std::uint64_t slot_count = largest < 2 ? 1 : static_cast<std::uint64_t>(largest);
  if (slot_count > limits.max_netlist_component_units) return std::unexpected(netlist_limit_error(kUnitCountMessage));

  // Only slots that own pins are stored; every other slot is the common
  // pins alone, evaluated once.
  std::vector<const LibraryPin*> common_pins;
  std::map<std::uint64_t, std::vector<const LibraryPin*>> own;
  for (const LibraryUnit& u : units) {
    if (u.unit < 0) continue;
    for (const LibraryPin& p : u.pins) {
      if (u.unit == 0) common_pins.push_back(&p);
      else own[static_cast<std::uint64_t>(u.unit)].push_back(&p);
    }
  }
  const CommonPins common = read_common_pins(sorted_pins(common_pins), limits);
  std::optional<std::expected<std::uint64_t, CoreError>> common_only;
  auto common_count = [&]() -> const std::expected<std::uint64_t, CoreError>& {
    if (!common_only) common_only.emplace(unit_numbers(common, {}, limits, nullptr));
    return *common_only;
  };

  // Every unit is evaluated in order so that its own errors come first. A
  // unit's count is charged to the pin total before its list is built; once
  // the total has passed the limit, the units left are only checked for
  // their errors.
  const std::uint64_t max_pins = limits.max_netlist_component_unit_pins;
  std::map<std::uint64_t, std::vector<std::string>> own_numbers;
  std::uint64_t total = 0;  // at most max_pins while `over` is clear
  bool over = false;
  std::uint64_t k = 1;
  auto next_own = own.begin();
  while (k <= slot_count) {
    if (k - 1 == static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(netlist_limit_error(kUnitIndexOverflowMessage));
    }
    if (next_own != own.end() && next_own->first == k) {
      const std::vector<SortedPin> own_sorted = sorted_pins(next_own->second);
      auto count = unit_numbers(common, own_sorted, limits, nullptr);
      if (!count) return std::unexpected(std::move(count.error()));
      if (!over && *count > max_pins - total) over = true;
      if (!over) {
        total += *count;
        std::vector<std::string> numbers;
        numbers.reserve(*count);
        SARVEL_TRY(unit_numbers(common, own_sorted, limits, &numbers));
        own_numbers.emplace(k, std::move(numbers));
      }
      ++next_own;
      ++k;
      continue;
    }
    // A run of slots without pins of their own, counted in closed form.
    const std::uint64_t run_end = next_own == own.end() ? slot_count + 1 : next_own->first;
    const auto& shared = common_count();
    if (!shared) return std::unexpected(shared.error());
    const std::uint64_t run = run_end - k;
    const std::uint64_t each = *shared;
    if (!over && each != 0) {
      if (run > (max_pins - total) / each) over = true;
      else total += run * each;
    }
    k = run_end;
  }
  SARVEL_TRY(check_netlist_count(slot_count, limits.max_netlist_component_units, kUnitCountMessage));
  if (over) return std::unexpected(netlist_limit_error(kUnitPinCountMessage));

  // The units without pins of their own share one list of the common
  // numbers: copies for all but the last, which takes it.
  std::uint64_t shared_left = slot_count - own_numbers.size();
  std::vector<std::string> shared_numbers;
  if (shared_left > 0) shared_numbers.assign(common.numbers.begin(), common.numbers.end());
  std::vector<NetlistUnit> out;
  out.reserve(slot_count);
  for (std::uint64_t slot = 1; slot <= slot_count; ++slot) {
    NetlistUnit unit;
    unit.name = unit_name(slot);
    if (auto it = own_numbers.find(slot); it != own_numbers.end()) unit.pins = std::move(it->second);
    else if (--shared_left == 0) unit.pins = std::move(shared_numbers);
    else unit.pins = shared_numbers;
    out.push_back(std::move(unit));
  }
  return out;
}

}  // namespace sarvel
