#include "core/schematic_connectivity/pin_naming/pin_naming.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "contracts/text/unicode.h"
#include "contracts/keyed_hash.h"
#include "core/core_result.h"
#include "core/same_text.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"
#include "core/schematic_source/sheet_pin_key.h"

namespace sarvel {

namespace {

constexpr std::string_view kPowerLibPrefix = "power:";
constexpr std::string_view kPowerFlagLibId = "power:PWR_FLAG";
constexpr std::string_view kPowerInType = "power_in";
constexpr std::string_view kNoConnectType = "no_connect";

std::unexpected<CoreError> failure(CoreErrorKind kind, std::string_view source_path, std::string_view message) {
  return std::unexpected(make_core_error(kind, source_path, message));
}

// What the naming pass settles for one terminal before any record is made;
// its unit reference is its symbol's.
struct TerminalNames {
  std::string_view pin_uuid;
  std::string_view svg_id;
};

// What a placed symbol gives all its pins in this occurrence: taken from
// its instance before the names are made, so that the instances are gone
// by then, and settled at its first pin.
struct SymbolTexts {
  std::string_view reference;
  std::string_view value;
  std::string_view unit_reference;
  const LibrarySymbol* library = nullptr;  // found by name or identifier, not the effective one
  std::int64_t unit = 1;
  bool resolved = false;  // the occurrence has an instance of the symbol
  bool kept = false;
};

struct PowerRole {
  std::string_view driver_name;
  bool is_power = false;
  bool implicit_power = false;
  std::uint8_t kind = kPlainPinDriver;
};

// `lib_id` is the placed symbol's, as its instance reads it.
PowerRole classify_power(std::string_view lib_id, const SymbolTexts& texts, const LibrarySymbol* library,
                         const SymbolTerminal& terminal) {
  // Compared at a length known here, which the compiler unrolls: met for
  // every pin.
  const bool power_lib_id =
      lib_id.size() >= kPowerLibPrefix.size() && std::memcmp(lib_id.data(), kPowerLibPrefix.data(), kPowerLibPrefix.size()) == 0;
  const bool power_symbol = power_lib_id ? lib_id != kPowerFlagLibId : library != nullptr && library->is_power;
  if (terminal.pin_type() == kPowerInType) {
    if (power_symbol) {
      const bool local = library != nullptr && library->extras->power_scope == "local";
      return PowerRole{texts.value, true, false, local ? kLocalPowerPinDriver : kGlobalPowerPinDriver};
    }
    if (terminal.hidden() && !terminal.pin_name().empty() && terminal.pin_name() != "~" &&
        terminal.pin_name() != terminal.pin_number()) {
      return PowerRole{terminal.pin_name(), true, true, kGlobalPowerPinDriver};
    }
  }
  return PowerRole{};
}

}  // namespace

std::string format_u64_decimal(std::uint64_t value) { return std::to_string(value); }

std::expected<std::string, CoreError> format_unit_suffix(std::uint64_t unit, std::uint32_t first_id,
                                                         std::uint32_t separator, std::string_view source_path) {
  std::string suffix;
  if (separator != 0) {
    if (!is_unicode_scalar(separator)) return failure(CoreErrorKind::Schematic, source_path, kSubpartSeparatorMessage);
    append_utf8(suffix, separator);
  }
  if (first_id >= '0' && first_id <= '9') return suffix + format_u64_decimal(unit);

  // Bijective base 26: 1 is "A", 26 "Z", 27 "AA". Letters come out last first.
  std::vector<char32_t> letters;
  for (std::uint64_t u = unit; u > 0;) {
    const std::uint64_t r = (u - 1) % 26;
    std::uint32_t code = 0;
    if (__builtin_add_overflow(first_id, static_cast<std::uint32_t>(r), &code)) {
      return failure(CoreErrorKind::Schematic, source_path, kSubpartLetterOverflowMessage);
    }
    if (!is_unicode_scalar(code)) return failure(CoreErrorKind::Schematic, source_path, kSubpartLetterScalarMessage);
    letters.push_back(code);
    u = (u - r) / 26;
  }
  for (auto it = letters.rbegin(); it != letters.rend(); ++it) append_utf8(suffix, *it);
  return suffix;
}

namespace {

// The identifier of a pin whose number has the identifier-safe form
// `safe`, into `id`.
std::expected<void, CoreError> join_pin_svg_id(std::string& id, std::string_view symbol_uuid, std::string_view safe,
                                               std::string_view source_path) {
  constexpr std::string_view kJoin = "__pin__";
  std::uint64_t length = 0;
  if (__builtin_add_overflow(symbol_uuid.size(), kJoin.size(), &length) ||
      __builtin_add_overflow(length, safe.size(), &length)) {
    return failure(CoreErrorKind::ResourceLimit, source_path, kPinSvgIdOverflowMessage);
  }
  id.clear();
  id.reserve(length);
  id.append(symbol_uuid);
  id.append(kJoin);
  id.append(safe);
  return {};
}

}  // namespace

std::expected<std::string, CoreError> make_pin_svg_id(std::string_view symbol_uuid, std::string_view number,
                                                      std::string_view source_path) {
  if (symbol_uuid.empty() || number.empty()) return std::string(symbol_uuid);
  std::string id;
  if (auto joined = join_pin_svg_id(id, symbol_uuid, reduce_pin_name(number), source_path); !joined) {
    return std::unexpected(std::move(joined.error()));
  }
  return id;
}

namespace {

std::expected<NamedPins, CoreError> name_pins_from(ConnectivityContext& context, WireGraph* graph,
                                                   std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> instances,
                                                   std::span<const HiddenNoConnects> others,
                                                   bool others_reserve_own) {
  const SchematicSource& source = context.source;
  const std::string_view path = source.path;
  const DesignLimits& limits = context.limits;
  const std::uint64_t string_limit = limits.max_connectivity_retained_string_bytes;

  if (!instances) return std::unexpected(std::move(instances.error()));
  auto placed =
      place_symbol_terminals(context.bundle, context.occurrence_number, std::span<const SymbolOccurrenceTexts>(*instances));
  if (!placed) return std::unexpected(std::move(placed.error()));
  const std::vector<SymbolTerminal>& terminals = *placed;

  // By symbol position, lists rather than hash tables: an input picks which
  // positions have instances and pins. The first instance of a symbol wins.
  const std::size_t symbol_count = source.placed_symbols.size();
  std::vector<SymbolTexts> symbol_texts(symbol_count);
  for (const SymbolOccurrenceTexts& instance : *instances) {
    if (instance.symbol_index >= symbol_count) continue;
    SymbolTexts& texts = symbol_texts[instance.symbol_index];
    if (texts.resolved) continue;
    // Views of the bundle, which outlives the records: a copy per
    // occurrence held the reference once for every occurrence of its sheet.
    texts.reference = instance.reference;
    texts.value = instance.value;
    texts.unit = instance.unit;
    texts.resolved = true;
  }
  // The symbols' texts hold all the names read of them.
  *instances = std::vector<SymbolOccurrenceTexts>();
  TextArena& kept = *context.texts;
  const auto texts_of = [&](std::uint64_t symbol_index) -> std::expected<const SymbolTexts*, CoreError> {
    SymbolTexts& texts = symbol_texts[symbol_index];
    if (texts.kept) return &texts;
    texts.unit_reference = texts.reference;
    const std::optional<std::uint64_t> library =
        find_placed_library_symbol(source, source.placed_symbols[symbol_index]);
    if (library) texts.library = &source.library_symbols[*library];
    const std::int64_t unit = texts.unit;
    if (const LibrarySymbol* effective = effective_library_symbol(source, library);
        effective != nullptr && !effective->units.empty() && unit > 0 && effective->extras->largest_unit > 1) {
      auto suffix = format_unit_suffix(static_cast<std::uint64_t>(unit), context.subpart_first_id,
                                       context.subpart_id_separator, path);
      if (!suffix) return std::unexpected(std::move(suffix.error()));
      texts.unit_reference = kept.add_once(std::string(texts.reference) + *suffix);
    }
    texts.kept = true;
    return &texts;
  };

  // Tables over all terminals: pin counts and shared names. Pin uuids come
  // from the placed symbol's own index of its entries.
  std::vector<std::uint64_t> pin_counts(symbol_count, 0);  // a symbol beyond the list fails the naming pass
  struct NameUse {
    std::string_view first_number;
    bool shared = false;
  };
  // Each terminal keeps only whether its name is shared. A symbol's
  // terminals come together, so the table holds one symbol's names at a
  // time: a node and a key for each, gone at its last terminal.
  std::vector<bool> name_shared(terminals.size(), false);
  {
    // Keyed by views of the names, hashed through the sheet's texts: a long
    // name was copied and hashed again in every occurrence of its sheet.
    struct NameKey {
      std::string_view name;
      bool no_connect;
      bool operator==(const NameKey& other) const {
        return no_connect == other.no_connect && same_text(name, other.name);
      }
    };
    struct NameKeyHash {
      DerivedSheetTexts* texts;
      std::size_t operator()(const NameKey& key) const {
        return static_cast<std::size_t>(keyed_hash_combine(key.no_connect ? 1 : 0, texts->hash_of(key.name)));
      }
    };
    std::vector<const NameUse*> use_of;
    for (std::size_t first = 0; first < terminals.size();) {
      const std::uint64_t symbol_index = terminals[first].symbol_index;
      std::size_t end = first + 1;
      while (end < terminals.size() && terminals[end].symbol_index == symbol_index) ++end;
      if (symbol_index < symbol_count) pin_counts[symbol_index] += end - first;
      // A lone pin shares its name with none; the pins of a small symbol
      // are compared pairwise.
      constexpr std::size_t kPairwisePins = 16;
      if (end - first > 1 && end - first <= kPairwisePins) {
        std::array<std::uint8_t, kPairwisePins> first_of{};  // the first pin of the same name and kind
        std::array<bool, kPairwisePins> shared{};
        for (std::size_t t = first; t < end; ++t) {
          const SymbolTerminal& terminal = terminals[t];
          const bool no_connect = terminal.pin_type() == kNoConnectType;
          std::size_t u = first;
          while (u < t && !((terminals[u].pin_type() == kNoConnectType) == no_connect &&
                            same_text(terminals[u].pin_name(), terminal.pin_name()))) {
            ++u;
          }
          first_of[t - first] = static_cast<std::uint8_t>(u - first);
          if (u < t && terminals[u].pin_number() != terminal.pin_number()) shared[u - first] = true;
        }
        for (std::size_t t = first; t < end; ++t) name_shared[t] = shared[first_of[t - first]];
      } else if (end - first > 1) {
        // A table of its own: clearing one kept from a larger symbol would
        // walk that one's buckets again.
        std::unordered_map<NameKey, NameUse, NameKeyHash> name_uses(end - first, NameKeyHash{&source.derived_texts});
        use_of.clear();
        for (std::size_t t = first; t < end; ++t) {
          const SymbolTerminal& terminal = terminals[t];
          const bool no_connect = terminal.pin_type() == kNoConnectType;
          auto [use, added] =
              name_uses.try_emplace(NameKey{terminal.pin_name(), no_connect}, NameUse{terminal.pin_number(), false});
          if (!added && use->second.first_number != terminal.pin_number()) use->second.shared = true;
          use_of.push_back(&use->second);
        }
        for (std::size_t t = first; t < end; ++t) name_shared[t] = use_of[t - first]->shared;
      }
      first = end;
    }
  }
  // Numbers as long as the arena keeps once: shorter ids are made again,
  // as their table entries would cost about as much.
  const auto long_number = [](const SymbolTerminal& terminal) {
    return terminal.pin_number().size() >= TextArena::kOnceBytes;
  };
  // Naming pass.
  std::vector<TerminalNames> names;
  names.reserve(terminals.size());
  std::uint64_t naming_total = 0;
  std::string id;  // the drawn element's, made here
  const LibraryPin* safe_of = nullptr;
  std::string plain_safe;
  for (const SymbolTerminal& terminal : terminals) {
    if (terminal.symbol_index >= symbol_count || !symbol_texts[terminal.symbol_index].resolved) {
      return failure(CoreErrorKind::Schematic, path, kTerminalSymbolMissingMessage);
    }
    const PlacedSymbol& symbol = source.placed_symbols[terminal.symbol_index];
    TerminalNames named;

    auto texts = texts_of(terminal.symbol_index);
    if (!texts) return std::unexpected(std::move(texts.error()));
    const std::string_view unit_reference = (*texts)->unit_reference;
    if (unit_reference.size() > string_limit) {
      return failure(CoreErrorKind::ResourceLimit, path, kPinNamingBytesMessage);
    }

    if (const SymbolPinNumber* entries = find_symbol_pin_number(symbol, terminal.pin_number())) {
      named.pin_uuid = symbol.pins[entries->last].uuid;
    }
    if (terminal.drawn) {
      if (!named.pin_uuid.empty()) {
        named.svg_id = named.pin_uuid;
      } else if (const std::string* known = long_number(terminal)
                                                ? source.derived_texts.find(terminal.symbol_index, terminal.pin_number())
                                                : nullptr) {
        named.svg_id = *known;
      } else {
        // A stacked number is not empty; its safe form was made when it was
        // read. A plain one's is made once for a run of terminals of one
        // library pin, as a sheet's symbols of one part give.
        if (terminal.symbol_uuid.empty() || terminal.pin_number().empty()) {
          id.assign(terminal.symbol_uuid);
        } else {
          if (terminal.stacked() == nullptr && safe_of != terminal.pin) {
            plain_safe = reduce_pin_name(terminal.pin_number());
            safe_of = terminal.pin;
          }
          const std::string_view safe = terminal.stacked() != nullptr ? terminal.stacked()->safe : plain_safe;
          if (auto joined = join_pin_svg_id(id, terminal.symbol_uuid, safe, path); !joined) {
            return std::unexpected(std::move(joined.error()));
          }
        }
        // The id of a long number is the symbol's and the number's alone:
        // made at the sheet's first occurrence, viewed by every later one.
        named.svg_id = long_number(terminal)
                           ? source.derived_texts.keep(terminal.symbol_index, terminal.pin_number(), std::string(id))
                           : kept.add_once(id);
      }
      if (named.svg_id.size() > string_limit) return failure(CoreErrorKind::ResourceLimit, path, kPinNamingBytesMessage);
    }

    for (std::uint64_t bytes : {unit_reference.size(), named.pin_uuid.size(), named.svg_id.size()}) {
      if (__builtin_add_overflow(naming_total, bytes, &naming_total)) {
        return failure(CoreErrorKind::ResourceLimit, path, kPinNamingBytesOverflowMessage);
      }
    }
    if (naming_total > string_limit) return failure(CoreErrorKind::ResourceLimit, path, kPinNamingBytesMessage);
    names.push_back(named);
  }
  // Record pass. Most terminals make one record: room for one each, made
  // once, where growing by doubling held up to twice the records. The
  // symbols with pins get one entry each, made at their first record; the
  // table is sized first, so that the records' pointers stay valid.
  NamedPins out;
  out.naming_bytes = naming_total;
  out.terminals = terminals.size();
  for (const SymbolTerminal& terminal : terminals) {
    // In memory, and summed without overflow when the terminals were placed.
    out.terminal_bytes += terminal.reference.size() + terminal.symbol_uuid.size() + terminal.pin_number().size() +
                          terminal.pin_name().size() + terminal.pin_type().size() + terminal.pin_shape().size();
  }
  std::vector<PinRecord>& records = out.records;
  records.reserve(terminals.size());
  constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> symbol_slots(symbol_count, kNoSlot);
  out.symbols.reserve(static_cast<std::size_t>(
      std::count_if(pin_counts.begin(), pin_counts.end(), [](std::uint64_t n) { return n != 0; })));
  std::uint64_t hidden_no_connects = 0;
  std::uint64_t others_before = 0;  // of `others`, before the terminal's symbol
  std::uint64_t own_before = 0;     // of the terminal's symbol, where `others` reserve its own
  std::size_t next_other = 0;
  if (graph == nullptr) out.terminal_points.reserve(terminals.size());
  for (std::size_t t = 0; t < terminals.size(); ++t) {
    const SymbolTerminal& terminal = terminals[t];
    const TerminalNames& named = names[t];
    const SymbolTexts& texts = symbol_texts[terminal.symbol_index];  // settled by the naming pass
    const PowerRole role =
        classify_power(source.placed_symbols[terminal.symbol_index].lib_id(), texts, texts.library, terminal);
    std::int64_t x = terminal.x;
    if (role.kind == kPlainPinDriver && terminal.hidden() && terminal.pin_type() == kNoConnectType) {
      for (; next_other < others.size() && others[next_other].symbol_index < terminal.symbol_index; ++next_other) {
        if (__builtin_add_overflow(others_before, others[next_other].count, &others_before)) {
          return failure(CoreErrorKind::Schematic, path, kHiddenNoConnectSequenceMessage);
        }
      }
      std::vector<HiddenNoConnects>& by_symbol = out.hidden_by_symbol;
      if (by_symbol.empty() || by_symbol.back().symbol_index != terminal.symbol_index) {
        by_symbol.push_back({terminal.symbol_index, 0});
        own_before = 0;
      }
      std::uint64_t sequence = 0;
      std::int64_t offset = 0;
      if (__builtin_add_overflow(others_reserve_own ? own_before : hidden_no_connects, others_before, &sequence) ||
          sequence > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
          __builtin_add_overflow(kHiddenNoConnectOffset, static_cast<std::int64_t>(sequence), &offset)) {
        return failure(CoreErrorKind::Schematic, path, kHiddenNoConnectSequenceMessage);
      }
      out.hidden_pins.push_back({x, terminal.y, sequence});
      if (__builtin_sub_overflow(x, offset, &x)) {
        return failure(CoreErrorKind::Schematic, path, kHiddenNoConnectCoordinateMessage);
      }
      ++hidden_no_connects;
      ++own_before;
      ++by_symbol.back().count;
    }

    auto floor_sub = [](std::uint64_t limit, std::uint64_t used) { return used >= limit ? 0 : limit - used; };
    const std::uint64_t driver_room = floor_sub(limits.max_pin_drivers, records.size());
    const std::uint64_t count_room = floor_sub(limits.max_expanded_pins, context.expanded_pins);
    const std::uint64_t byte_room = floor_sub(limits.max_expanded_pin_bytes, context.expanded_pin_bytes);
    const std::uint64_t item_room = std::min(driver_room, count_room);
    const std::string_view count_message = driver_room < count_room ? kPinDriverCountMessage : kExpandedPinCountMessage;
    // A number that is not stacked is its own expansion, viewed as written:
    // a long one was copied and compared again in every occurrence.
    // Lists only for a stacked number: most terminals are one pin.
    std::vector<std::string> stacked;
    std::vector<std::string_view> stacked_views;
    std::string_view own = terminal.pin_number();
    std::span<const std::string_view> expanded(&own, 1);
    if (terminal.stacked() != nullptr || is_stacked_pin_number(terminal.pin_number())) {
      auto numbers = terminal.stacked() != nullptr
                         ? expand_compact_stacked_pins(terminal.stacked()->compact, terminal.pin_number(), item_room,
                                                       byte_room, path, count_message)
                         : expand_stacked_pins(terminal.pin_number(), item_room, byte_room, path, count_message);
      if (!numbers) return std::unexpected(std::move(numbers.error()));
      stacked = std::move(*numbers);
      stacked_views.assign(stacked.begin(), stacked.end());
      expanded = stacked_views;
    } else {
      if (item_room == 0) return failure(CoreErrorKind::ResourceLimit, path, count_message);
      if (terminal.pin_number().size() > byte_room) {
        return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinBytesMessage);
      }
    }

    std::uint64_t expanded_bytes = 0;
    for (std::string_view number : expanded) {
      if (__builtin_add_overflow(expanded_bytes, number.size(), &expanded_bytes)) {
        return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinBytesOverflowMessage);
      }
    }
    if (__builtin_add_overflow(context.expanded_pins, expanded.size(), &context.expanded_pins)) {
      return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinCountOverflowMessage);
    }
    if (__builtin_add_overflow(context.expanded_pin_bytes, expanded_bytes, &context.expanded_pin_bytes)) {
      return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinBytesOverflowMessage);
    }
    if (context.expanded_pins > limits.max_expanded_pins) {
      return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinCountMessage);
    }
    if (context.expanded_pin_bytes > limits.max_expanded_pin_bytes) {
      return failure(CoreErrorKind::ResourceLimit, path, kExpandedPinBytesMessage);
    }

    for (std::string_view number : expanded) {
      if (records.size() >= limits.max_pin_drivers) {
        return failure(CoreErrorKind::ResourceLimit, path, kPinDriverCountMessage);
      }
      // Filled in its place in the list: a record built aside and copied
      // in was read back before its fields were stored. A failure drops the
      // whole list.
      const std::uint64_t sequence = records.size();
      PinRecord& record = records.emplace_back();
      // An expanded number, and a name made from it, are kept once; the
      // texts as written are the sources' own.
      const bool as_written = same_text(number, terminal.pin_number());
      const std::string_view own_number = as_written ? terminal.pin_number() : kept.add_once(number);
      if (as_written) {
        record.pin_name = terminal.pin_name();
      } else if (!terminal.pin_name().empty()) {
        record.pin_name = kept.add_once(std::string(terminal.pin_name()).append("_").append(number));
      } else {
        record.pin_name = own_number;
      }
      if (number != "~") record.number = own_number;
      std::size_t& slot = symbol_slots[terminal.symbol_index];
      if (slot == kNoSlot) {
        slot = out.symbols.size();
        // A source of at most 64 MiB holds fewer than 2^32 of either.
        out.symbols.push_back({terminal.symbol_uuid, texts.reference, texts.unit_reference,
                               static_cast<std::uint32_t>(pin_counts[terminal.symbol_index]),
                               static_cast<std::uint32_t>(terminal.symbol_index)});
      }
      record.symbol = &out.symbols[slot];
      record.electrical_type = terminal.pin_type();
      record.driver_name = role.driver_name;
      record.pin_uuid = named.pin_uuid;
      record.svg_id = named.svg_id;

      auto bytes = sum_string_bytes(context, {record.symbol_uuid(), record.reference(), record.number, record.pin_name,
                                              record.electrical_type, record.driver_name, record.unit_reference(),
                                              record.pin_uuid, record.svg_id});
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      SARVEL_TRY(charge_connectivity_strings(context, *bytes));

      record.x = x;
      record.y = terminal.y;
      record.sequence = sequence;
      record.hidden = terminal.hidden();
      record.name_shared = name_shared[t];
      record.is_power = role.is_power;
      record.implicit_power = role.implicit_power;
      record.kind = role.kind;
      record.rank = driver_rank(role.kind);
    }

    if (graph == nullptr) {
      out.terminal_points.push_back({x, terminal.y});
    } else if (auto point = intern_wire_point(*graph, x, terminal.y, limits.max_wire_graph_points, path); !point) {
      return std::unexpected(std::move(point.error()));
    }
  }
  out.hidden_no_connects = hidden_no_connects;
  return out;
}

}  // namespace

std::expected<NamedPins, CoreError> name_pins(ConnectivityContext& context, WireGraph& graph) {
  return name_pins_from(context, &graph, find_occurrence_texts(context.bundle, context.occurrence_number), {}, false);
}

std::expected<NamedPins, CoreError> name_pins_of(ConnectivityContext& context, WireGraph* graph,
                                                 std::span<const std::uint64_t> symbols,
                                                 std::span<const HiddenNoConnects> others,
                                                 bool others_reserve_own) {
  return name_pins_from(context, graph, find_occurrence_symbol_texts(context.bundle, context.occurrence_number, symbols),
                        others, others_reserve_own);
}

}  // namespace sarvel
