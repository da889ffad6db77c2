#include "core/vodur_netlist/libparts.h"

#include <algorithm>  // count, stable_sort
#include <limits>
#include <optional>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/vodur_netlist/component_parts.h"
#include "core/vodur_netlist/merge.h"

namespace sarvel {
namespace {

// The value of an optional sign and one or more ASCII digits, or nothing
// for any other text and for a value outside the signed 128-bit range.
// Leading zeros are skipped, so any number of them is allowed.
std::optional<__int128> whole_integer(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return std::nullopt;
  // Magnitude as unsigned 128 bits: 2^127 is allowed only when negative.
  unsigned __int128 magnitude = 0;
  constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(1) << 127;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > (kLimit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (magnitude == kLimit) {
    if (!negative) return std::nullopt;
    return std::numeric_limits<__int128>::min();
  }
  const auto value = static_cast<__int128>(magnitude);
  return negative ? -value : value;
}

// The names that stand for one (lib, part) pair, each once: the name split
// at its first ":" decides the pair, so a name without ":" and the same name
// after a leading ":" are one pair. The keys view the names.
class LibpartKeys {
 public:
  // Whether `name` gives a pair no earlier name gave.
  bool insert(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return without_lib_.insert(name).second;
    if (colon == 0) return without_lib_.insert(name.substr(1)).second;
    return with_lib_.insert(name).second;
  }

 private:
  std::unordered_set<std::string_view, KeyedTextHash> without_lib_;  // by part
  std::unordered_set<std::string_view, KeyedTextHash> with_lib_;     // by name
};

// The schematics of the bundle's occurrences, each once, in the order the
// occurrences first name them; a definition the bundle lacks ends the list
// as a null.
std::vector<const SchematicSource*> definition_sources(const SchematicBundle& bundle) {
  std::vector<const SchematicSource*> out;
  std::unordered_set<std::string_view, KeyedTextHash> visited;
  for (const HierarchyOccurrence& occurrence : bundle.occurrences) {
    const std::string_view path = occurrence_definition_path(bundle, occurrence);
    if (!visited.insert(path).second) continue;
    out.push_back(find_schematic_by_path(bundle, path));
    if (!out.back()) break;
  }
  return out;
}

// For every library symbol of `sources` in turn, whether it gives a
// libpart: its name is not empty and gives a pair no earlier name gave.
// Read before the libparts are built, so that their list is sized once and
// no table of names is held beside it.
std::vector<bool> first_libpart_names(const std::vector<const SchematicSource*>& sources) {
  std::vector<bool> firsts;
  LibpartKeys keys;
  for (const SchematicSource* source : sources) {
    if (!source) break;
    for (const LibrarySymbol& symbol : source->library_symbols) {
      firsts.push_back(!symbol.name.empty() && keys.insert(symbol.name));
    }
  }
  return firsts;
}

}  // namespace

bool compare_natural(std::string_view a, std::string_view b) {
  const auto x = whole_integer(a);
  const auto y = whole_integer(b);
  if (x && y) return *x < *y;
  if (x || y) return x.has_value();
  return a < b;  // unsigned bytes: std::char_traits<char> compares as unsigned char
}

std::expected<std::vector<NetlistLibpart>, CoreError> build_libparts(const SchematicBundle& bundle,
                                                                     std::uint64_t max_libparts,
                                                                     std::uint64_t max_libpart_pins,
                                                                     NetlistBudget& retained, TextArena& texts) {
  // Sized once: a libpart record is several times the bytes of the
  // shortest library symbol form, so a list grown by doubling could hold
  // twice the room, and both lists at once while it grows.
  const std::vector<const SchematicSource*> sources = definition_sources(bundle);
  const std::vector<bool> firsts = first_libpart_names(sources);
  std::vector<NetlistLibpart> out;
  out.reserve(std::min<std::uint64_t>(std::count(firsts.begin(), firsts.end(), true), max_libparts));
  std::size_t next = 0;
  for (const SchematicSource* source : sources) {
    if (!source) return std::unexpected(netlist_schematic_error(kOccurrenceDefinitionMissing));
    for (const LibrarySymbol& symbol : source->library_symbols) {
      if (!firsts[next++]) continue;
      // The library identifier text itself is the pair (lib, part) joined
      // at its first ":", so the name is a unique key for the pair.
      NetlistLibpart part;
      const std::size_t colon = symbol.name.find(':');
      if (colon == std::string::npos) {
        part.part = symbol.name;
      } else {
        part.lib = symbol.name.substr(0, colon);
        part.part = symbol.name.substr(colon + 1);
      }
      if (out.size() >= max_libparts) return std::unexpected(netlist_limit_error(kLibpartCount));

      std::unordered_set<std::string_view, KeyedTextHash> numbers;
      for (const LibraryUnit& unit : symbol.units) {
        for (const LibraryPin& pin : unit.pins) {
          if (pin.number.empty() || !numbers.insert(pin.number).second) continue;
          if (part.pins.size() == std::numeric_limits<std::uint64_t>::max()) {
            return std::unexpected(netlist_limit_error(kLibpartPinCountOverflow));
          }
          if (part.pins.size() >= max_libpart_pins) return std::unexpected(netlist_limit_error(kLibpartPinCount));
          SARVEL_TRY(
              check_netlist_string_budget(retained, {pin.number.size(), pin.name.size(), pin.electrical_type.size()}));
          part.pins.push_back({std::string(pin.number), std::string(pin.name), std::string(pin.electrical_type)});
        }
      }
      std::stable_sort(part.pins.begin(), part.pins.end(), [](const NetlistLibpartPin& a, const NetlistLibpartPin& b) {
        return compare_natural(a.num, b.num);
      });
      part.description = std::string(find_named_property(symbol.properties, "Description").value_or(""));
      part.docs = std::string(find_named_property(symbol.properties, "Datasheet").value_or(""));
      for (const LibraryProperty& p : symbol.properties) {
        if (is_standard_field_name(p.name) && !p.value.empty()) part.fields.insert_or_assign(p.name, p.value);
      }
      SARVEL_TRY(check_netlist_string_budget(
          retained, {part.lib.size(), part.part.size(), part.description.size(), part.docs.size()}));
      for (const auto& [name, value] : part.fields) {
        SARVEL_TRY(check_netlist_string_budget(retained, {name.size(), value.size()}));
      }
      // The fields view the bundle until here; the model outlives it.
      NetlistTextMap kept;
      for (const auto& [name, value] : part.fields) kept.emplace_hint(kept.end(), texts.add(name), texts.add(value));
      part.fields = std::move(kept);
      out.push_back(std::move(part));
    }
  }
  return out;
}

}  // namespace sarvel
