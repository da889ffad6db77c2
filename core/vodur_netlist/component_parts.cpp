#include "core/vodur_netlist/component_parts.h"

#include <algorithm>  // merge, stable_sort
#include <iterator>   // back_inserter
#include <limits>
#include <map>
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

// Common pins first, then the slot's own, stably sorted by position: the
// merge of the two sorted lists, ties taken from the common pins.
std::vector<SortedPin> merge_unit_pins(const std::vector<SortedPin>& common, const std::vector<SortedPin>& own) {
  std::vector<SortedPin> out;
  out.reserve(common.size() + own.size());
  std::merge(common.begin(), common.end(), own.begin(), own.end(), std::back_inserter(out), position_less);
  return out;
}

// The pin numbers of one unit, in order, each once.
std::expected<std::vector<std::string>, CoreError> collect_numbers(const std::vector<SortedPin>& pins,
                                                                   const VodurNetlistLimits& limits) {
  const std::uint64_t max_pins = limits.max_netlist_component_unit_pins;
  std::vector<std::string> numbers;
  std::unordered_set<std::string, KeyedTextHash> seen;
  for (const SortedPin& sorted : pins) {
    const std::string& number = sorted.pin->number;
    if (number.empty()) continue;
    const std::uint64_t remaining = max_pins > numbers.size() ? max_pins - numbers.size() : 0;
    // Netlist errors name no source.
    auto expanded = expand_stacked_pins(number, remaining, limits.max_stacked_pin_expansion_bytes, std::nullopt,
                                        kUnitPinCountMessage);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    for (std::string& single : *expanded) {
      if (seen.contains(single)) continue;
      if (numbers.size() >= max_pins) return std::unexpected(netlist_limit_error(kUnitPinCountLimitMessage));
      seen.insert(single);
      numbers.push_back(std::move(single));
    }
  }
  return numbers;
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
  std::vector<const LibraryPin*> common;
  std::map<std::uint64_t, std::vector<const LibraryPin*>> own;
  for (const LibraryUnit& u : units) {
    if (u.unit < 0) continue;
    for (const LibraryPin& p : u.pins) {
      if (u.unit == 0) common.push_back(&p);
      else own[static_cast<std::uint64_t>(u.unit)].push_back(&p);
    }
  }
  const std::vector<SortedPin> common_sorted = sorted_pins(common);
  std::optional<std::expected<std::vector<std::string>, CoreError>> common_only;
  auto common_numbers = [&]() -> const std::expected<std::vector<std::string>, CoreError>& {
    if (!common_only) common_only.emplace(collect_numbers(common_sorted, limits));
    return *common_only;
  };

  // Every unit is evaluated in order so that its own errors come first; the
  // pin total is counted as it goes and the lists are kept only while it
  // stays within the limit.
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
      auto numbers = collect_numbers(merge_unit_pins(common_sorted, sorted_pins(next_own->second)), limits);
      if (!numbers) return std::unexpected(std::move(numbers.error()));
      if (!over && numbers->size() > max_pins - total) over = true;
      if (!over) {
        total += numbers->size();
        own_numbers.emplace(k, std::move(*numbers));
      }
      ++next_own;
      ++k;
      continue;
    }
    // A run of slots without pins of their own, counted in closed form.
    const std::uint64_t run_end = next_own == own.end() ? slot_count + 1 : next_own->first;
    const auto& shared = common_numbers();
    if (!shared) return std::unexpected(shared.error());
    const std::uint64_t run = run_end - k;
    const std::uint64_t each = shared->size();
    if (!over && each != 0) {
      if (run > (max_pins - total) / each) over = true;
      else total += run * each;
    }
    k = run_end;
  }
  SARVEL_TRY(check_netlist_count(slot_count, limits.max_netlist_component_units, kUnitCountMessage));
  if (over) return std::unexpected(netlist_limit_error(kUnitPinCountMessage));

  std::vector<NetlistUnit> out;
  out.reserve(slot_count);
  for (std::uint64_t slot = 1; slot <= slot_count; ++slot) {
    NetlistUnit unit;
    unit.name = unit_name(slot);
    if (auto it = own_numbers.find(slot); it != own_numbers.end()) unit.pins = std::move(it->second);
    else unit.pins = *common_numbers();
    out.push_back(std::move(unit));
  }
  return out;
}

}  // namespace sarvel
