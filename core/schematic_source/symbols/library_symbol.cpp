// The library symbols embedded in a schematic's lib_symbols form, with their
// units and jumper groups.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "core/schematic_source/readers.h"
#include "core/schematic_source/symbols/library_pin.h"
#include "core/sexpr/string_decoder.h"

namespace sarvel {
namespace {

// Reads the symbols of a schematic's lib_symbols form, with their properties, options, jumper
// groups, units and pins. parse_library_symbol selects the symbol forms, read_library_symbol reads
// each one, and parse_library_unit hands the pins to parse_library_pin. One LibraryTally passes
// through all of them, so its limits hold for the whole section, and exceeding one fails the read
// instead of cutting the list short. Sorted position indexes are built once the lists they point
// into are filled, and the lookup functions search those indexes. Whoever changes the lists must
// rebuild the indexes before searching again.
std::expected<std::vector<LibraryProperty>, CoreError> read_library_properties(
    const TokenText& symbol_text, SelectedForms forms, std::string_view source_path, std::uint64_t max_properties,
    std::uint64_t max_string_bytes) {
  std::vector<LibraryProperty> properties;
  for (const TokenForm& form : forms) {
    if (form.depth != 1 || !form.head || *form.head != "property") continue;
    // The check precedes the read, so with a limit of 2 the third property form fails before any
    // of its text is decoded.
    if (properties.size() >= max_properties) {
      return std::unexpected(
          resource_limit_error(source_path, "embedded library symbol property count exceeds its limit"));
    }
    auto scalars = read_form_scalars(symbol_text, form, 2, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!scalars) return std::unexpected(scalars.error());
    LibraryProperty property;
    // A property with missing scalars is still kept, with an empty name or value, and it counts
    // toward the limit.
    if (!scalars->empty()) property.name = std::move((*scalars)[0]);
    if (scalars->size() > 1) property.value = std::move((*scalars)[1]);
    properties.push_back(std::move(property));
  }
  return properties;
}

// Accepts two spellings: a bare `hide` among the option's scalars, or a `hide` form nested in the
// option. An absent option means not hidden.
std::expected<bool, CoreError> read_hide_option(const TokenText& symbol_text, SelectedForms forms,
                                                std::string_view head, std::string_view source_path,
                                                std::uint64_t max_string_bytes) {
  const TokenForm* option = find_first_form(forms, 1, head);
  if (option == nullptr) return false;
  auto scalars = read_form_scalars(symbol_text, *option, 2, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());
  for (const std::string& scalar : *scalars) {
    if (scalar == "hide") return true;
  }
  for (const TokenForm& form : forms) {
    if (form.depth != 2 || !form.head || *form.head != "hide") continue;
    // The selection is one flat list for the whole symbol, so the span ties a nested `hide` to its
    // option. Without this test a `hide` under pin_numbers would also hide the pin names.
    if (form.span.start < option->span.start || form.span.end > option->span.end) continue;
    auto hide = read_form_scalars(symbol_text, form, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!hide) return std::unexpected(hide.error());
    // The first nested form decides, even when it says no or holds nothing, which reads as not
    // hidden.
    return !hide->empty() && is_true_text(hide->front());
  }
  return false;
}

// Running tallies of one lib_symbols section, shared by all its symbols.
struct LibraryTally {
  std::uint64_t units = 0;
  std::uint64_t pins = 0;
  std::uint64_t jumper_groups = 0;
  std::uint64_t jumper_members = 0;
  std::uint64_t jumper_member_bytes = 0;
};

// Walks the tokens once with a depth counter instead of selecting forms. In (jumper_pin_groups
// ("1" "2") ("3" "4")) the outer parenthesis makes depth 1 and each group depth 2, so the result
// is two groups of two members. The head sits at depth 1 and is skipped, as is anything nested
// below a group.
std::expected<std::vector<std::vector<std::string>>, CoreError> parse_jumper_pin_groups(
    const TokenText& symbol_text, const TokenForm& form, std::string_view source_path,
    const SchematicSourceLimits& limits, LibraryTally& tally) {
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> current;
  std::uint64_t depth = 0;
  FormTokens tokens(symbol_text, form);
  const sexpr::TokenArray& array = tokens.array();
  while (true) {
    auto next = tokens.next();
    if (!next) return std::unexpected(schematic_error_from_diagnostic(source_path, next.error()));
    if (!*next) break;
    const sexpr::Token token = **next;
    const sexpr::SexprTokenKind kind = array.kind_of(token);
    if (kind == sexpr::SexprTokenKind::LParen) {
      if (depth != std::numeric_limits<std::uint64_t>::max()) ++depth;
      // Only an opening parenthesis that reaches depth 2 starts a new group; one nested deeper
      // leaves the members gathered so far alone.
      if (depth == 2) current.clear();
      continue;
    }
    if (kind == sexpr::SexprTokenKind::RParen) {
      // An empty group is dropped and not counted.
      if (depth == 2 && !current.empty()) {
        groups.push_back(std::move(current));
        // A moved-from vector has no specified content, so it is cleared before the next group
        // uses it.
        current.clear();
        ++tally.jumper_groups;
      }
      if (depth > 0) --depth;
      continue;
    }
    if (depth != 2) continue;
    if (kind != sexpr::SexprTokenKind::Symbol && kind != sexpr::SexprTokenKind::String) continue;
    // The group limit is tested at a group's first member, because the tally rises only when the
    // group closes. Empty groups therefore never reach the limit.
    if (current.empty() && tally.jumper_groups >= limits.max_jumper_groups) {
      return std::unexpected(resource_limit_error(source_path, "embedded jumper group count exceeds its limit"));
    }
    if (tally.jumper_members >= limits.max_jumper_members) {
      return std::unexpected(resource_limit_error(source_path, "embedded jumper member count exceeds its limit"));
    }
    // The bytes still available, held at 0 because an unsigned subtraction would wrap to a huge
    // allowance. With a limit of 100 and 96 used, 4 remain, and a bare member of 5 bytes is
    // refused.
    const std::uint64_t allowed = tally.jumper_member_bytes >= limits.max_jumper_member_bytes
                                      ? 0
                                      : limits.max_jumper_member_bytes - tally.jumper_member_bytes;
    std::optional<std::string> member;
    const std::string_view written = array.text_of(token);
    if (kind == sexpr::SexprTokenKind::String) {
      // Decoding receives the same allowance, and an empty result from either branch is reported
      // as exceeding the byte limit.
      member = sexpr::decode_quoted_string(written, allowed);
    } else if (written.size() <= allowed) {
      member = std::string(written);
    }
    if (!member) return std::unexpected(resource_limit_error(source_path, "embedded jumper member bytes exceed their limit"));
    ++tally.jumper_members;
    // Counts the bytes of the stored text, after decoding, not those written in the source.
    tally.jumper_member_bytes += member->size();
    current.push_back(std::move(*member));
  }
  return groups;
}

// Copies of the forms of depth 1 and head `head` (`count` of them), which
// outlive their selection: each views `head` (a literal) for its head.
std::vector<TokenForm> depth_one_forms(SelectedForms forms, std::string_view head, std::uint64_t count) {
  std::vector<TokenForm> out;
  out.reserve(count);
  for (const TokenForm& form : forms) {
    if (form.depth != 1 || !form.head || *form.head != head) continue;
    out.push_back(form);
    out.back().head = head;
  }
  return out;
}

// Reads one subsymbol form: its name, the unit and body style encoded in that name, and its pins.
// Every pin adds to the section's tally and puts its texts in the symbol's arena.
std::expected<LibraryUnit, CoreError> parse_library_unit(const TokenText& symbol_text,
                                                         const TokenForm& form,
                                                         std::string_view source_path,
                                                         const SchematicSourceLimits& limits, LibraryTally& tally,
                                                         TextArena& texts) {
  const TokenText unit_text = cut_form_text(symbol_text, form);
  auto forms = select_child_forms(unit_text, {"symbol", "pin"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, saturating_add_u64(limits.max_library_pins, 2));
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_root_form(*forms);
  if (root == nullptr) return std::unexpected(schematic_error(source_path, "embedded subsymbol root is missing"));

  LibraryUnit unit;
  auto name = read_form_scalars(unit_text, *root, 1, source_path, limits.max_string_bytes,
                                FormFamily::SchematicObject);
  if (!name) return std::unexpected(name.error());
  if (!name->empty()) unit.name = std::move(name->front());
  const UnitNumbers numbers = unit_numbers_from_name(unit.name);
  unit.unit = numbers.unit;
  unit.body_style = numbers.body_style;

  // Sized once: a pin form can be as short as "(pin)", far smaller than its
  // record, so a list grown by doubling would hold up to twice the room.
  const std::uint64_t pin_forms = count_forms(*forms, 1, "pin");
  // The subtraction cannot wrap, since parse_library_pin never lets the tally pass the limit.
  // Capping the reservation also keeps a source with too many pin forms from claiming room for
  // pins that will be refused.
  unit.pins.reserve(std::min(pin_forms, limits.max_library_pins - tally.pins));
  for (const TokenForm& pin_form : *forms) {
    if (pin_form.depth != 1 || !pin_form.head || *pin_form.head != "pin") continue;
    auto pin = parse_library_pin(unit_text, pin_form, source_path, limits, tally.pins, texts);
    if (!pin) return std::unexpected(pin.error());
    unit.pins.push_back(std::move(*pin));
  }
  return unit;
}

// Reads one symbol in two phases: first everything taken from its own selection, then the units,
// which make their own. The order matters because the selection is released in between, so nothing
// after that point may use `forms`.
std::expected<LibrarySymbol, CoreError> read_library_symbol(const TokenText& section_text,
                                                            const TokenForm& form,
                                                            std::string_view source_path,
                                                            const SchematicSourceLimits& limits,
                                                            LibraryTally& tally) {
  const TokenText symbol_text = cut_form_text(section_text, form);
  // The additions saturate, so limits near the top of the range cannot wrap round to a tiny
  // budget.
  const std::uint64_t budget = saturating_add_u64(
      saturating_add_u64(saturating_add_u64(limits.max_library_symbol_properties, limits.max_library_units),
                     limits.max_library_pins),
      10);
  auto forms = select_child_forms(symbol_text,
                                  {"symbol", "extends", "power", "pin_names", "pin_numbers", "hide", "pin", "property",
                                   "duplicate_pin_numbers_are_jumpers", "jumper_pin_groups"},
                                  source_path, limits.max_source_bytes, limits.max_depth, budget);
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_root_form(*forms);
  if (root == nullptr) return std::unexpected(schematic_error(source_path, "embedded library symbol root is missing"));

  LibrarySymbol symbol;
  const TokenText& text = symbol_text;
  const std::uint64_t max_string_bytes = limits.max_string_bytes;

  auto name = read_form_scalars(text, *root, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!name) return std::unexpected(name.error());
  if (!name->empty()) symbol.name = std::move(name->front());

  auto extends = read_named_child_scalars(text, *forms, "extends", source_path, max_string_bytes);
  if (!extends) return std::unexpected(extends.error());
  if (*extends) symbol.extras.edit().extends = std::move(*extends);

  auto properties =
      read_library_properties(text, *forms, source_path, limits.max_library_symbol_properties, max_string_bytes);
  if (!properties) return std::unexpected(properties.error());
  symbol.properties = std::move(*properties);

  // The form's presence alone makes the symbol a power symbol; the scope is recorded only when it
  // reads "local" or "global".
  if (const TokenForm* power = find_first_form(*forms, 1, "power")) {
    symbol.is_power = true;
    auto scalars = read_form_scalars(text, *power, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!scalars) return std::unexpected(scalars.error());
    const std::optional<std::string_view> scope =
        read_power_scope(scalars->empty() ? std::nullopt : std::optional<std::string_view>(scalars->front()));
    // The scope may outlive `scalars` because read_power_scope returns views of literals, not of
    // its argument.
    if (scope) symbol.extras.edit().power_scope = scope;
  }

  auto jumpers = read_named_child_scalars(text, *forms, "duplicate_pin_numbers_are_jumpers", source_path,
                                          max_string_bytes);
  if (!jumpers) return std::unexpected(jumpers.error());
  // A missing form, or one without a value, leaves the option off.
  symbol.duplicate_pin_numbers_are_jumpers = jumpers->has_value() && is_true_text(**jumpers);

  if (const TokenForm* groups_form = find_first_form(*forms, 1, "jumper_pin_groups")) {
    auto groups = parse_jumper_pin_groups(text, *groups_form, source_path, limits, tally);
    if (!groups) return std::unexpected(groups.error());
    symbol.extras.edit().jumper_pin_groups = std::move(*groups);
    // The member index stores positions in the groups, so it is built after the groups are in
    // place.
    index_jumper_members(symbol);
  }

  auto names_hidden = read_hide_option(text, *forms, "pin_names", source_path, max_string_bytes);
  if (!names_hidden) return std::unexpected(names_hidden.error());
  symbol.pin_names_hidden = *names_hidden;
  auto numbers_hidden = read_hide_option(text, *forms, "pin_numbers", source_path, max_string_bytes);
  if (!numbers_hidden) return std::unexpected(numbers_hidden.error());
  symbol.pin_numbers_hidden = *numbers_hidden;

  // Sized once, as the pins of a unit are: a unit may be empty.
  const std::uint64_t unit_forms = count_forms(*forms, 1, "symbol");
  // The unit tally is checked before each increment below, so it stays within the limit and this
  // subtraction cannot wrap.
  symbol.units.reserve(std::min(unit_forms, limits.max_library_units - tally.units));
  // Each unit selects its pins again, so the symbol's selection of every
  // pin is let go before the units are read; only the unit forms stay.
  const std::vector<TokenForm> units = depth_one_forms(*forms, "symbol", unit_forms);
  *forms = sexpr::TokenProjection();  // not `= {}`: an emptied list keeps its capacity
  // A symbol without units has no pin texts to keep: no arena of its own
  // (an empty one is about a hundred bytes, more than a short symbol form).
  std::shared_ptr<TextArena> pin_texts;
  // The arena exists exactly when there is a unit to read, which is what makes dereferencing it in
  // the loop valid.
  if (!units.empty()) pin_texts = std::make_shared<TextArena>();
  for (const TokenForm& unit_form : units) {
    if (tally.units >= limits.max_library_units) {
      return std::unexpected(resource_limit_error(source_path, "embedded library subsymbol count exceeds its limit"));
    }
    ++tally.units;
    auto unit = parse_library_unit(text, unit_form, source_path, limits, tally, *pin_texts);
    if (!unit) return std::unexpected(unit.error());
    symbol.units.push_back(std::move(*unit));
  }
  // The pins hold views into the arena, so the symbol has to keep it; without this the views would
  // dangle when the local pointer goes.
  if (pin_texts) symbol.extras.edit().pin_texts = std::move(pin_texts);
  // Runs last because the index holds positions in `units` and depends on which units have pins.
  index_library_units(symbol);
  return symbol;
}

}  // namespace

// Rebuilds the largest unit number and the sorted list of units with pins. Call it again after any
// change to the units, since find_placed_units trusts the order and the positions.
void index_library_units(LibrarySymbol& symbol) {
  const std::vector<LibraryUnit>& units = symbol.units;
  // With no units and nothing stale to reset, the extras are left alone and edit() is not called.
  if (units.empty() && symbol.extras->largest_unit == 0 && symbol.extras->pin_units.empty()) return;
  LibrarySymbolExtras& extras = symbol.extras.edit();
  extras.largest_unit = 0;
  if (!units.empty()) {
    // Starting from the first unit instead of 0 gives the true maximum even if every number is
    // negative.
    extras.largest_unit = units.front().unit;
    for (const LibraryUnit& unit : units) extras.largest_unit = std::max(extras.largest_unit, unit.unit);
  }
  std::vector<std::size_t>& pin_units = extras.pin_units;
  pin_units.clear();
  for (std::size_t k = 0; k < units.size(); ++k) {
    // Units without pins are left out, so find_placed_units never returns them, though they still
    // count for the largest unit.
    if (!units[k].pins.empty()) pin_units.push_back(k);
  }
  // Sorts by unit, then body style, then position. For units numbered 1/1, 0/1 and 1/1, all with
  // pins, the list becomes 1, 0, 2. The position settles ties because std::sort does not keep
  // equal entries in order.
  std::sort(pin_units.begin(), pin_units.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(units[a].unit, units[a].body_style, a) < std::tie(units[b].unit, units[b].body_style, b);
  });
}

// Lists every member of every jumper group by its text, so find_jumper_members can find a pin
// number by binary search. Call it again whenever the groups change.
void index_jumper_members(LibrarySymbol& symbol) {
  // The second test matters when groups were removed: the old index must then be emptied, not left
  // pointing at members that are gone.
  if (symbol.extras->jumper_pin_groups.empty() && symbol.extras->jumper_members.empty()) return;
  LibrarySymbolExtras& extras = symbol.extras.edit();
  const auto& groups = extras.jumper_pin_groups;
  extras.jumper_members.clear();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t m = 0; m < groups[g].size(); ++m) extras.jumper_members.push_back({g, m});
  }
  // The order is by text, so "10" comes before "2". Group and member positions break ties, which
  // makes equal numbers come out in the order they were written.
  std::sort(extras.jumper_members.begin(), extras.jumper_members.end(),
            [&](const JumperMember& a, const JumperMember& b) {
              const int by_text = groups[a.group][a.member].compare(groups[b.group][b.member]);
              return by_text != 0 ? by_text < 0 : std::tie(a.group, a.member) < std::tie(b.group, b.member);
            });
}

// Returns the run of members whose text equals `number`, which is empty when there is none. With
// groups {"1","2"} and {"2","3"}, the number "2" yields group 0 member 1 and group 1 member 0. The
// span views the symbol's index and ends with the next rebuild.
std::span<const JumperMember> find_jumper_members(const LibrarySymbol& symbol, std::string_view number) {
  const auto text = [&](const JumperMember& m) -> std::string_view {
    return symbol.extras->jumper_pin_groups[m.group][m.member];
  };
  const std::vector<JumperMember>& members = symbol.extras->jumper_members;
  const auto first = std::lower_bound(members.begin(), members.end(), number,
                                      [&](const JumperMember& m, std::string_view key) { return text(m) < key; });
  // The search starts from `first`, as everything before it is already known to be smaller.
  const auto last = std::upper_bound(first, members.end(), number,
                                     [&](std::string_view key, const JumperMember& m) { return key < text(m); });
  return {first, last};
}

// Appends to `out` the positions of the units with pins that apply to a placed unit and body
// style, where 0 in a library unit matches any. For unit 2 and style 1 the keys are 0/0, 0/1, 2/0
// and 2/1. Entries already in `out` are kept, and index_library_units must have run on the
// symbol's present units.
void find_placed_units(const LibrarySymbol& symbol, std::int64_t unit, std::int64_t body_style,
                       std::vector<std::size_t>& out) {
  using UnitKey = std::pair<std::int64_t, std::int64_t>;
  const auto key_of = [&](std::size_t position) {
    return UnitKey{symbol.units[position].unit, symbol.units[position].body_style};
  };
  // Marks where the new entries begin, so the final sort leaves the caller's earlier ones in
  // place.
  const std::size_t start = out.size();
  // At most four runs of `pin_units`: unit 0 or `unit`, style 0 or `body_style`.
  const std::int64_t unit_keys[] = {0, unit};
  const std::int64_t style_keys[] = {0, body_style};
  // When `unit` is 0 both keys are the same, so a single pass avoids adding the same units twice;
  // the style loop does likewise.
  for (std::size_t u = 0; u < (unit == 0 ? 1u : 2u); ++u) {
    for (std::size_t b = 0; b < (body_style == 0 ? 1u : 2u); ++b) {
      const UnitKey key{unit_keys[u], style_keys[b]};
      const std::vector<std::size_t>& pin_units = symbol.extras->pin_units;
      // The pair compares by unit and then style, the leading keys of the index's sort, so each
      // key covers one unbroken run.
      const auto first = std::lower_bound(pin_units.begin(), pin_units.end(), key,
                                          [&](std::size_t p, const UnitKey& k) { return key_of(p) < k; });
      const auto last = std::upper_bound(first, pin_units.end(), key,
                                         [&](const UnitKey& k, std::size_t p) { return k < key_of(p); });
      out.insert(out.end(), first, last);
    }
  }
  // The runs were gathered key by key; sorting the positions restores the order of the units in
  // the symbol.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

// The match is exact and case-sensitive, so "True" is false.
bool is_true_text(std::string_view text) { return text == "1" || text == "true" || text == "yes"; }

// An empty optional equals neither word and gives none, as any other text does. The result views a
// literal and does not depend on the argument's lifetime.
std::optional<std::string_view> read_power_scope(std::optional<std::string_view> scalar) {
  if (scalar == "local") return "local";
  if (scalar == "global") return "global";
  return std::nullopt;
}

// Reads the last two underscore-separated parts as unit and body style: in "Device_R_1_2" the
// underscores at 8 and 10 bound "1" and "2", giving 1 and 2. Fewer than two underscores, or a part
// that is not an integer, gives the default for both, never a mix.
UnitNumbers unit_numbers_from_name(std::string_view name) {
  const std::size_t last = name.rfind('_');
  // An underscore at 0 cannot have another before it, and `last - 1` would wrap to the largest
  // value and search the whole name again.
  if (last == std::string_view::npos || last == 0) return {};
  const std::size_t before = name.rfind('_', last - 1);
  if (before == std::string_view::npos) return {};
  const auto unit = parse_decimal_i64(name.substr(before + 1, last - before - 1));
  const auto body_style = parse_decimal_i64(name.substr(last + 1));
  if (!unit || !body_style) return {};
  return {*unit, *body_style};
}

std::expected<std::vector<LibrarySymbol>, CoreError> parse_library_symbol(const TokenText& text,
                                                                          std::string_view source_path,
                                                                          SelectedForms forms,
                                                                          const SchematicSourceLimits& limits) {
  const TokenForm* section = find_first_form(forms, 1, "lib_symbols");
  // A schematic without the section has no embedded symbols, which is not an error.
  if (section == nullptr) return std::vector<LibrarySymbol>{};
  const TokenText section_text = cut_form_text(text, *section);

  static constexpr std::string_view kHeads[] = {"lib_symbols", "symbol", "pin"};
  const sexpr::CompiledSelector selector(kHeads, 0, 3);
  // Leaves room for the section form itself besides the symbols, units and pins it may hold.
  const std::uint64_t budget = saturating_add_u64(
      saturating_add_u64(saturating_add_u64(limits.max_library_symbols, limits.max_library_units), limits.max_library_pins),
      1);
  const sexpr::ProjectionLimits projection_limits{limits.max_source_bytes, limits.max_depth, budget,
                                                  sexpr::kProjectionMaxHeadBytes};
  auto projected = sexpr::project_tokens(section_text, selector, projection_limits);
  if (!projected) return std::unexpected(schematic_error_from_diagnostic(source_path, projected.error()));

  // Each symbol selects its units and pins again: only the symbol forms
  // of the section's selection stay while they are read.
  const std::vector<TokenForm> symbol_forms = depth_one_forms(*projected, "symbol", count_forms(*projected, 1, "symbol"));
  *projected = sexpr::TokenProjection();
  // Sized once: a symbol form can be far shorter than its record, so a
  // list grown by doubling would hold up to twice the room.
  std::vector<LibrarySymbol> symbols;
  // Capped by the limit, so surplus symbol forms reserve no room before the loop refuses them.
  symbols.reserve(std::min<std::uint64_t>(symbol_forms.size(), limits.max_library_symbols));
  // Declared outside the loop so that units, pins and jumper members add up over all symbols; a
  // tally per symbol would multiply the limits by the number of symbols.
  LibraryTally tally;
  for (const TokenForm& form : symbol_forms) {
    if (symbols.size() >= limits.max_library_symbols) {
      return std::unexpected(resource_limit_error(source_path, "embedded library symbol count exceeds its limit"));
    }
    auto symbol = read_library_symbol(section_text, form, source_path, limits, tally);
    if (!symbol) return std::unexpected(symbol.error());
    symbols.push_back(std::move(*symbol));
  }
  return symbols;
}

}  // namespace sarvel
