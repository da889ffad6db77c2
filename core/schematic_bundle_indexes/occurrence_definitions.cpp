// Symbol occurrences and placed library pins of one hierarchy occurrence.
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"

namespace sarvel {
namespace {

// Resolves the placed symbols of one hierarchy occurrence into records, and turns such records
// into pin positions on the sheet. An occurrence id is first checked and matched with its
// schematic; a shared template then goes through all the symbols or chosen ones, with one lookup
// made from the occurrence's paths. Terminal placement takes the records together with the same
// occurrence id, because a record names its symbol by position alone. It reaches the pins through
// the links kept by link_library_symbols, and a symbol without a link gives no terminals. The
// first failure ends a call without a partial result.
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();
constexpr double kDegreesToRadians = 0.017453292519943295;
// Two to the 63rd is exact as a double, while the largest int64 is not; a bound made from the
// latter would round up to this value.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Both pointers lead into the bundle and are set whenever locate_definition succeeds; the bundle
// must outlive them.
struct Definition {
  const HierarchyOccurrence* occurrence;
  const SchematicSource* source;
};

// Ids count from 1, so id 3 is at position 2. Testing for 0 first keeps the subtraction from
// wrapping, and the stored id is compared as well, so a list out of order is reported and not
// misread.
std::expected<Definition, CoreError> locate_definition(const SchematicBundle& bundle, std::uint64_t occurrence_id) {
  if (occurrence_id == 0 || occurrence_id > bundle.occurrences.size() ||
      bundle.occurrences[occurrence_id - 1].id != occurrence_id) {
    return std::unexpected(make_core_error(CoreErrorKind::Schematic, std::nullopt, kOccurrenceOutOfRangeMessage));
  }
  const HierarchyOccurrence& occurrence = bundle.occurrences[occurrence_id - 1];
  const std::string_view path = occurrence_definition_path(bundle, occurrence);
  const SchematicSource* source = find_schematic_by_path(bundle, path);
  if (source == nullptr) {
    return std::unexpected(make_core_error(CoreErrorKind::MissingSource, path, kOccurrenceDefinitionMissingMessage));
  }
  return Definition{&occurrence, source};
}

std::unexpected<CoreError> fail(CoreErrorKind kind, std::string_view path, std::string_view message) {
  return std::unexpected(make_core_error(kind, path, message));
}

// The smallest int64 has no positive counterpart; it is refused and left as it was, because
// negating it would overflow.
bool negate(std::int64_t& value) {
  if (value == kMinI64) return false;
  value = -value;
  return true;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN, infinities and values outside
// the range are refused before the cast, which would be undefined for them; the upper bound is
// excluded since two to the 63rd does not fit.
bool round_to_i64(double value, std::int64_t& out) {
  const double rounded = std::nearbyint(value);  // default rounding: nearest, ties to even
  if (!std::isfinite(rounded) || rounded < -kTwoTo63 || rounded >= kTwoTo63) return false;
  out = static_cast<std::int64_t>(rounded);
  return true;
}

bool add_checked(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// After a false return `total` holds the wrapped sum and must not be used.
bool add_bytes(std::uint64_t& total, std::uint64_t bytes) { return !__builtin_add_overflow(total, bytes, &total); }

// Decides whether a pin leaves anything visible on the sheet. The order matters: a hidden pin is
// out whatever else it has, and a chosen alternate counts as drawn before the shape is looked at.
bool pin_is_drawn(const LibrarySymbol& provider, const LibraryPin& pin, const PlacedSymbol& symbol) {
  if (pin.hidden) return false;
  if (const SymbolPinNumber* entries = find_symbol_pin_number(symbol, pin.number); entries && entries->alternate) {
    return true;
  }
  // Any shape but a plain line, or any length, is visible in itself. What is left is a line of
  // zero length, which shows only through its texts.
  if (pin.graphic_shape != "line" || !pin.length_is_zero) return true;
  // A name of "~" counts as no name. A zero-length line pin named "~" is therefore drawn only if
  // its number is shown, not empty and has a size.
  if (!provider.pin_names_hidden && !pin.name.empty() && pin.name != "~" && pin.name_has_size) return true;
  if (!provider.pin_numbers_hidden && !pin.number.empty() && pin.number_has_size) return true;
  return false;
}

// Every placed symbol, or those at `indices` alone (ascending), each
// resolved by `resolve(symbol, position, lookup)`.
template <class Record, class Resolve>
std::expected<std::vector<Record>, CoreError> resolve_each(const Definition& definition,
                                                           const std::span<const std::uint64_t>* indices,
                                                           const OccurrencePaths& paths, Resolve resolve) {
  // Null `indices` means every symbol, while a span that is empty yields no records. The records
  // come out in the order of the symbols asked for.
  const std::vector<PlacedSymbol>& symbols = definition.source->placed_symbols;
  // Built once for the whole occurrence and shared by all its symbols; it is made from `paths`,
  // which the caller keeps alive during the call.
  const OccurrenceLookup lookup(paths, *definition.occurrence);
  std::vector<Record> out;
  out.reserve(indices != nullptr ? indices->size() : symbols.size());
  const auto add = [&](std::uint64_t k) -> std::expected<void, CoreError> {
    auto resolved = resolve(symbols[k], k, lookup);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    out.push_back(std::move(*resolved));
    return {};
  };
  if (indices == nullptr) {
    for (std::uint64_t k = 0; k < symbols.size(); ++k) {
      if (auto added = add(k); !added) return std::unexpected(std::move(added.error()));
    }
    return out;
  }
  for (const std::uint64_t k : *indices) {
    // Stopping instead of skipping is right only because the indices ascend: every later one is
    // out of range too.
    if (k >= symbols.size()) break;
    if (auto added = add(k); !added) return std::unexpected(std::move(added.error()));
  }
  return out;
}

// Full records, with the variant applied when one is named. The schematic's path goes along with
// each symbol, and the legacy index together with the schematics it was built from.
std::expected<std::vector<SymbolOccurrence>, CoreError> resolve_definition(
    const SchematicBundle& bundle, const Definition& definition, std::optional<std::string_view> variant_name,
    const OccurrencePaths& paths, const std::span<const std::uint64_t>* indices = nullptr) {
  return resolve_each<SymbolOccurrence>(
      definition, indices, paths, [&](const PlacedSymbol& symbol, std::uint64_t k, const OccurrenceLookup& lookup) {
        return resolve_symbol_instance(symbol, k, *definition.occurrence, lookup, definition.source->path,
                                       bundle.project_name, variant_name, bundle.legacy_instance_index,
                                       bundle.schematics);
      });
}

// The symbols at `indices` alone, as resolve_definition resolves them.
std::expected<std::vector<SymbolOccurrence>, CoreError> resolve_symbols(const SchematicBundle& bundle,
                                                                       const Definition& definition,
                                                                       std::span<const std::uint64_t> indices,
                                                                       const OccurrencePaths& paths) {
  // Passing the address of the parameter is fine here, as it is read only until the call returns.
  // No variant is applied to chosen symbols.
  return resolve_definition(bundle, definition, std::nullopt, paths, &indices);
}

// Takes no variant name, unlike resolve_definition. The paths are a temporary that lives until
// resolve_each has returned.
std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> resolve_texts(
    const SchematicBundle& bundle, const Definition& definition, const std::span<const std::uint64_t>* indices) {
  return resolve_each<SymbolOccurrenceTexts>(
      definition, indices, occurrence_paths(bundle, *definition.occurrence),
      [&](const PlacedSymbol& symbol, std::uint64_t k, const OccurrenceLookup& lookup) {
        return resolve_symbol_texts(symbol, k, lookup, definition.source->path, bundle.project_name,
                                    bundle.legacy_instance_index, bundle.schematics);
      });
}

}  // namespace

// Applies the steps in a fixed order: flip y, rotate, mirror, move to the symbol's position. A pin
// at (0, 100) in a symbol at (1000, 2000) turned by 90 becomes (0, -100), then (-100, 0), and
// lands at (900, 2000). Each step is checked for overflow and reports a message that tells which
// one failed.
std::expected<SchematicPoint, CoreError> transform_library_pin(const PlacedSymbol& symbol, std::int64_t x,
                                                               std::int64_t y, std::string_view source_path) {
  // Library units point up, sheet units point down.
  if (!negate(y)) return fail(CoreErrorKind::Schematic, source_path, kPinYTransformMessage);

  // fmod leaves an angle of one turn or less as it is: most are 0.
  double angle = symbol.angle;
  // Written as a negation so that NaN enters the branch too. An angle of -90 becomes 270 and 450
  // becomes 90, so the exact quarter-turn cases below catch them.
  if (!(angle >= 0.0 && angle < 360.0)) {
    angle = std::fmod(angle, 360.0);
    if (angle < 0) angle += 360.0;
  }
  if (angle == 0.0) {
  } else if (angle == 90.0) {
    // Quarter turns only swap and negate, so they stay exact in integers where the general branch
    // goes through doubles. Both old values are read before either is replaced.
    std::int64_t nx = y, ny = x;
    if (!negate(ny)) return fail(CoreErrorKind::Schematic, source_path, kPinTransformMessage);
    x = nx;
    y = ny;
  } else if (angle == 180.0) {
    if (!negate(x) || !negate(y)) return fail(CoreErrorKind::Schematic, source_path, kPinTransformMessage);
  } else if (angle == 270.0) {
    std::int64_t nx = y, ny = x;
    if (!negate(nx)) return fail(CoreErrorKind::Schematic, source_path, kPinTransformMessage);
    x = nx;
    y = ny;
  } else {
    const double t = angle * kDegreesToRadians;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double dx = static_cast<double>(x);
    const double dy = static_cast<double>(y);
    std::int64_t nx = 0, ny = 0;
    // The same turn as the quarter cases, in general form: with sine 1 and cosine 0 it gives (y,
    // -x). At 45 degrees (100, 0) gives 70.71 and -70.71, rounded to (71, -71). An angle that is
    // NaN or infinite also ends here, as its result does not round.
    if (!round_to_i64(std::fma(dx, c, s * dy), nx) || !round_to_i64(std::fma(-dx, s, c * dy), ny)) {
      return fail(CoreErrorKind::Schematic, source_path, kPinRotationMessage);
    }
    x = nx;
    y = ny;
  }

  const std::optional<std::string>& mirror = symbol.mirror();
  // Mirroring has to follow the rotation. In the 90 degree example above, (-100, 0) mirrored by
  // "y" becomes (100, 0); mirrored before the turn, it would have stayed at (-100, 0). Any other
  // mirror text changes nothing.
  if (mirror && *mirror == "y") {
    if (!negate(x)) return fail(CoreErrorKind::Schematic, source_path, kPinTransformMessage);
  } else if (mirror && *mirror == "x") {
    if (!negate(y)) return fail(CoreErrorKind::Schematic, source_path, kPinTransformMessage);
  }

  SchematicPoint out;
  if (!add_checked(x, symbol.position.x, out.x)) {
    return fail(CoreErrorKind::Schematic, source_path, kPinXTranslationMessage);
  }
  if (!add_checked(y, symbol.position.y, out.y)) {
    return fail(CoreErrorKind::Schematic, source_path, kPinYTranslationMessage);
  }
  return out;
}

// Builds the paths itself, walking up the chain to the root. A caller that already has them uses
// the overload below and saves that walk.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_definition(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::optional<std::string_view> variant_name) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_definition(bundle, *definition, variant_name, occurrence_paths(bundle, *definition->occurrence));
}

// `paths` must be those of this very occurrence: they are not compared with the id, and the
// symbols are resolved by them.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_definition(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::optional<std::string_view> variant_name,
    const OccurrencePaths& paths) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_definition(bundle, *definition, variant_name, paths);
}

// `indices` must ascend, since the first one out of range ends the list; the result may then be
// shorter than `indices`.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_symbols(const SchematicBundle& bundle,
                                                                                std::uint64_t occurrence_id,
                                                                                std::span<const std::uint64_t> indices) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_symbols(bundle, *definition, indices, occurrence_paths(bundle, *definition->occurrence));
}

std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_symbols(const SchematicBundle& bundle,
                                                                                std::uint64_t occurrence_id,
                                                                                std::span<const std::uint64_t> indices,
                                                                                const OccurrencePaths& paths) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_symbols(bundle, *definition, indices, paths);
}

// One text record for every placed symbol, so the record at position k belongs to symbol k.
std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> find_occurrence_texts(const SchematicBundle& bundle,
                                                                                   std::uint64_t occurrence_id) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_texts(bundle, *definition, nullptr);
}

std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> find_occurrence_symbol_texts(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::span<const std::uint64_t> indices) {
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));
  return resolve_texts(bundle, *definition, &indices);
}

// Resolves every symbol without a variant first, then places the pins of those records.
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(const SchematicBundle& bundle,
                                                                             std::uint64_t occurrence_id) {
  auto occurrences = find_occurrence_definition(bundle, occurrence_id, std::nullopt);
  if (!occurrences) return std::unexpected(std::move(occurrences.error()));
  return place_symbol_terminals(bundle, occurrence_id, *occurrences);
}

namespace {

// Over the occurrence's records of either kind: they differ only in what
// else they hold.
template <class Record>
std::expected<std::vector<SymbolTerminal>, CoreError> place_terminals(const SchematicBundle& bundle,
                                                                      std::uint64_t occurrence_id,
                                                                      std::span<const Record> occurrences) {
  // The records do not carry their schematic, so it is found again from the id. Records of another
  // occurrence would have their positions read against the wrong symbol list.
  auto definition = locate_definition(bundle, occurrence_id);
  if (!definition) return std::unexpected(std::move(definition.error()));

  const SchematicSource& source = *definition->source;
  const std::string& path = definition->source->path;
  const std::uint64_t max_terminals = bundle.limits.max_symbol_terminals;
  const std::uint64_t max_bytes = bundle.limits.max_symbol_terminal_bytes;
  std::uint64_t retained = 0;
  std::vector<SymbolTerminal> terminals;
  // The units of the last symbol placed: most of a sheet's symbols in a row
  // place the same unit of one library symbol.
  std::vector<std::size_t> units;
  const LibrarySymbol* units_of = nullptr;
  std::int64_t units_unit = 0;
  std::int64_t units_style = 0;
  // Refills `units` only when the library symbol, the unit or the style differs from the last
  // call. `units_of` starts as null, so the first call fills it. Both passes below share the list,
  // and a call replaces what it held.
  const auto find_units = [&](const LibrarySymbol& library, std::int64_t unit, std::int64_t style) {
    if (units_of == &library && units_unit == unit && units_style == style) return;
    units.clear();
    find_placed_units(library, unit, style, units);
    units_of = &library;
    units_unit = unit;
    units_style = style;
  };

  // Sized once (to at most the limit, which refuses the next one): grown by
  // doubling, the list held up to twice the room of its pins.
  std::uint64_t pin_count = 0;
  // A first pass only counts, with the same skips as the second. Each unit adds at most the limit,
  // and counting stops once the limit is reached, so a huge sheet does not reserve more than may
  // be returned.
  for (const Record& occurrence : occurrences) {
    if (occurrence.symbol_index >= source.placed_symbols.size()) continue;
    const PlacedSymbol& symbol = source.placed_symbols[occurrence.symbol_index];
    const LibrarySymbol* effective = effective_library_symbol(source, find_placed_library_symbol(source, symbol));
    if (effective == nullptr) continue;
    find_units(*effective, occurrence.unit, symbol.convert);
    for (const std::size_t unit : units) pin_count += std::min<std::uint64_t>(effective->units[unit].pins.size(), max_terminals);
    if (pin_count >= max_terminals) break;
  }
  terminals.reserve(std::min(pin_count, max_terminals));

  for (const Record& occurrence : occurrences) {
    // A record whose position is out of range, or whose symbol has no library symbol with units,
    // adds no terminals and is not an error.
    if (occurrence.symbol_index >= source.placed_symbols.size()) continue;
    const PlacedSymbol& symbol = source.placed_symbols[occurrence.symbol_index];
    const LibrarySymbol* effective = effective_library_symbol(source, find_placed_library_symbol(source, symbol));
    if (effective == nullptr) continue;
    const LibrarySymbol& provider = *effective;

    find_units(provider, occurrence.unit, symbol.convert);
    for (const std::size_t unit : units) {
      for (const LibraryPin& pin : provider.units[unit].pins) {
        // Tested before the pin is added: with a limit of 2, two pins pass and the third fails the
        // whole call.
        if (terminals.size() >= max_terminals) return fail(CoreErrorKind::ResourceLimit, path, kSymbolTerminalCountMessage);
        std::uint64_t bytes = 0;
        // The reference and uuid are charged again for every pin. Reference "U1", a uuid of 36
        // bytes, number "1", name "VCC", type "power_in" and shape "line" make 2 + 36 + 1 + 3 + 8
        // + 4 = 54. The running total comes last in the chain, so it grows only when the pin's own
        // sum did not overflow.
        const bool fits = add_bytes(bytes, occurrence.reference.size()) && add_bytes(bytes, symbol.uuid().size()) &&
                          add_bytes(bytes, pin.number.size()) && add_bytes(bytes, pin.name.size()) &&
                          add_bytes(bytes, pin.electrical_type.size()) && add_bytes(bytes, pin.graphic_shape.size()) &&
                          add_bytes(retained, bytes);
        if (!fits) return fail(CoreErrorKind::ResourceLimit, path, kSymbolTerminalBytesOverflowMessage);
        if (retained > max_bytes) return fail(CoreErrorKind::ResourceLimit, path, kSymbolTerminalBytesLimitMessage);

        auto position = transform_library_pin(symbol, pin.at.x, pin.at.y, path);
        if (!position) return std::unexpected(std::move(position.error()));

        SymbolTerminal terminal;
        terminal.symbol_uuid = symbol.uuid();
        terminal.reference = occurrence.reference;
        // A pointer into the bundle's library symbols: the bundle must outlive the terminals and
        // its symbols must stay in place.
        terminal.pin = &pin;
        terminal.symbol_index = occurrence.symbol_index;
        terminal.x = position->x;
        terminal.y = position->y;
        // Undrawn pins are still returned, with the flag off, so the caller decides what to do
        // with them.
        terminal.drawn = pin_is_drawn(provider, pin, symbol);
        terminals.push_back(std::move(terminal));
      }
    }
  }
  return terminals;
}

}  // namespace

// `occurrences` must come from the same occurrence id; a chosen subset is fine, and the terminals
// follow its order.
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, const std::vector<SymbolOccurrence>& occurrences) {
  return place_terminals(bundle, occurrence_id, std::span<const SymbolOccurrence>(occurrences));
}

// The same placement from the lighter text records, for callers that need no full ones.
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::span<const SymbolOccurrenceTexts> occurrences) {
  return place_terminals(bundle, occurrence_id, occurrences);
}

}  // namespace sarvel
