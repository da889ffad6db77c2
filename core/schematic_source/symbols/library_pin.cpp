// One pin of a unit of an embedded library symbol.
#include "core/schematic_source/symbols/library_pin.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"
#include "core/schematic_source/readers.h"
#include "core/schematic_source/sheet_pin_key.h"

namespace sarvel {
namespace {

// Reads one pin form of an embedded library symbol into a LibraryPin. The reader counts the pin
// against a shared limit, selects its child forms once, and then takes position, visibility,
// length, text sizes, type, shape, name and number from that selection. The first unreadable part
// fails the whole pin. Texts that must last go into the caller's arena or refer to fixed keywords,
// because the strings read along the way are local.
constexpr std::uint64_t kPinSelectedForms = 8;
constexpr std::uint64_t kSizeSelectedForms = 2;
constexpr double kNanometresPerMillimetre = 1'000'000.0;
constexpr std::string_view kSizeNotFiniteMessage = "schematic pin text size is not finite";

// Whether the nearest whole number of nanometres of a millimetre size is non-zero.
std::expected<bool, CoreError> size_is_nonzero(double millimetres, std::string_view source_path) {
  // Rounding decides: 0.0000004 mm is 0.4 nm and counts as zero, while 0.000001 mm is 1 nm and
  // does not.
  const double nanometres = millimetres * kNanometresPerMillimetre;
  // Callers turn an unparsable size into NaN, so this check reports malformed numbers as well as
  // overflowing ones.
  if (!std::isfinite(nanometres)) return std::unexpected(schematic_error(source_path, kSizeNotFiniteMessage));
  return std::nearbyint(nanometres) != 0.0;
}

// Tells whether the text under `head` has both a non-zero width and a non-zero height. A missing
// `head` form or a missing size counts as sized, since the default size is not zero.
std::expected<bool, CoreError> pin_text_has_size(const TokenText& pin_text, SelectedForms forms,
                                                 std::string_view head, std::string_view source_path,
                                                 const SchematicSourceLimits& limits) {
  const TokenForm* carrier = find_first_form(forms, 1, head);
  if (carrier == nullptr) return true;
  const TokenText carrier_text = cut_form_text(pin_text, *carrier);
  static constexpr std::string_view kSize[] = {"size"};
  const sexpr::CompiledSelector selector(kSize, 3, 3);
  const sexpr::ProjectionLimits projection_limits{limits.max_source_bytes, limits.max_depth, kSizeSelectedForms,
                                                  sexpr::kProjectionMaxHeadBytes};
  auto projected = sexpr::project_tokens(carrier_text, selector, projection_limits);
  if (!projected) return std::unexpected(schematic_error_from_diagnostic(source_path, projected.error()));
  if (projected->forms.empty()) return true;

  auto scalars = read_form_scalars(carrier_text, projected->forms.front(), 2, source_path, limits.max_string_bytes,
                                   FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());
  // A size form without numbers takes the default 1.27; a number that does not parse becomes NaN
  // and fails in size_is_nonzero.
  const double width = scalars->empty() ? 1.27 : parse_decimal_double((*scalars)[0]).value_or(std::nan(""));
  auto width_nonzero = size_is_nonzero(width, source_path);
  if (!width_nonzero) return std::unexpected(width_nonzero.error());
  // A zero width settles the answer, so the height is not looked at. For "(size 1.27 0)" the width
  // passes and the height then gives false.
  if (!*width_nonzero) return false;
  const double height =
      parse_text_size(scalars->size() > 1 ? std::optional<std::string>((*scalars)[1]) : std::nullopt);
  return size_is_nonzero(height, source_path);
}

// The usual type and shape keywords, kept once for every pin that names one.
constexpr std::string_view kPinKeywords[] = {
    "passive",  "line",          "input",        "output",        "bidirectional",   "tri_state",
    "unspecified", "power_in",   "power_out",    "open_collector", "open_emitter",    "no_connect",
    "free",     "inverted",      "clock",        "inverted_clock", "input_low",       "clock_low",
    "output_low", "edge_clock_high", "non_logic"};

// A known keyword returns a view of the static table and takes no room in the arena. The match is
// exact, so a word in another case is added to the arena like any other text.
std::string_view keep_keyword(std::string_view text, TextArena& texts) {
  for (const std::string_view keyword : kPinKeywords) {
    if (text == keyword) return keyword;
  }
  return texts.add(text);
}

}  // namespace

// A missing angle is 0, but a present one that is not an integer is an error and is not rounded.
std::expected<std::int64_t, CoreError> parse_pin_angle(const std::optional<std::string>& text,
                                                       std::string_view source_path) {
  if (!text) return 0;
  if (auto angle = parse_decimal_i64(*text)) return *angle;
  return std::unexpected(schematic_error(source_path, "library pin angle is not an integer"));
}

// Judges the written digits, not a parsed value. "-0.00e5" loses its sign and exponent and leaves
// "0.00", which is zero; "0.01" is not, nor is "1e-400", which a double would round to zero. Text
// without any 0, such as "." or an empty one, is not zero either.
bool is_zero_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // The exponent can be dropped because zero times any power of ten is still zero.
  text = text.substr(0, text.find_first_of("eE"));
  if (text.empty() || text.find('0') == std::string_view::npos) return false;
  return text.find_first_not_of("0.") == std::string_view::npos;
}

// NaN marks a text that does not parse, so the caller has to check for it; only a missing text
// gets the default.
double parse_text_size(const std::optional<std::string>& text) {
  if (!text) return 1.27;
  return parse_decimal_double(*text).value_or(std::nan(""));
}

std::expected<LibraryPin, CoreError> parse_library_pin(const TokenText& unit_text, const TokenForm& form,
                                                       std::string_view source_path,
                                                       const SchematicSourceLimits& limits,
                                                       std::uint64_t& pin_tally, TextArena& texts) {
  // The tally runs across all symbols of the source, so this pin may be refused because of pins in
  // earlier symbols. Checking before counting keeps the tally from passing the limit, which the
  // unit reader's subtraction depends on.
  if (pin_tally >= limits.max_library_pins) {
    return std::unexpected(resource_limit_error(source_path, "embedded library pin count exceeds its limit"));
  }
  ++pin_tally;
  const TokenText pin_text = cut_form_text(unit_text, form);
  auto forms = select_child_forms(pin_text, {"pin", "at", "length", "name", "number", "hide", "uuid"}, source_path,
                                  limits.max_source_bytes, limits.max_depth, kPinSelectedForms);
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_root_form(*forms);
  if (root == nullptr) return std::unexpected(schematic_error(source_path, "embedded library pin root is missing"));

  const TokenText& text = pin_text;
  const std::uint64_t max_string_bytes = limits.max_string_bytes;
  auto scalars = read_form_scalars(text, *root, 3, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());

  LibraryPin pin;
  if (const TokenForm* at = find_first_form(*forms, 1, "at")) {
    auto at_scalars = read_form_scalars(text, *at, 3, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!at_scalars) return std::unexpected(at_scalars.error());
    auto point = schematic_point_from_scalars(*at_scalars, source_path);
    if (!point) return std::unexpected(point.error());
    pin.at = *point;
    auto angle = parse_pin_angle(at_scalars->size() > 2 ? std::optional<std::string>((*at_scalars)[2]) : std::nullopt,
                                 source_path);
    if (!angle) return std::unexpected(angle.error());
  }

  bool hidden = false;
  // A pin can be hidden by a bare `hide` among its own scalars or by a child form. The bare word
  // wins, and the child form is then not read.
  for (const std::string& scalar : *scalars) {
    if (scalar == "hide") hidden = true;
  }
  if (!hidden) {
    auto hide = read_named_child_scalars(text, *forms, "hide", source_path, max_string_bytes);
    if (!hide) return std::unexpected(hide.error());
    // Only "yes" hides the pin here; "1" and "true", which is_true_text accepts, do not.
    hidden = hide->has_value() && **hide == "yes";
  }
  pin.hidden = hidden;

  auto length = read_named_child_scalars(text, *forms, "length", source_path, max_string_bytes);
  if (!length) return std::unexpected(length.error());
  if (length->has_value()) {
    // The conversion serves as a check that fails the pin on a bad coordinate. The zero flag comes
    // from the written text.
    auto converted = parse_schematic_coordinate(**length, source_path);
    if (!converted) return std::unexpected(converted.error());
    pin.length_is_zero = is_zero_text(**length);
  }

  auto name_sized = pin_text_has_size(text, *forms, "name", source_path, limits);
  if (!name_sized) return std::unexpected(name_sized.error());
  pin.name_has_size = *name_sized;
  auto number_sized = pin_text_has_size(text, *forms, "number", source_path, limits);
  if (!number_sized) return std::unexpected(number_sized.error());
  pin.number_has_size = *number_sized;

  // Missing scalars leave the type and shape at their defaults.
  if (!scalars->empty()) pin.electrical_type = keep_keyword((*scalars)[0], texts);
  if (scalars->size() > 1) pin.graphic_shape = keep_keyword((*scalars)[1], texts);

  auto name = read_named_child_scalars(text, *forms, "name", source_path, max_string_bytes);
  if (!name) return std::unexpected(name.error());
  // The text just read is a local string, so the pin keeps the arena's view; a view of the local
  // would dangle after the return.
  if (name->has_value()) pin.name = texts.add(**name);
  auto number = read_named_child_scalars(text, *forms, "number", source_path, max_string_bytes);
  if (!number) return std::unexpected(number.error());
  if (number->has_value()) pin.number = texts.add(**number);
  if (is_stacked_pin_number(pin.number)) {
    // The compact form is kept only when it is shorter than the number as written, so other pins
    // allocate nothing for it.
    if (std::string compact = compact_stacked_pins(pin.number); compact.size() < pin.number.size()) {
      pin.stacked = std::make_shared<const StackedPinTexts>(
          StackedPinTexts{std::move(compact), reduce_pin_name(pin.number)});
    }
  }
  // A uuid that cannot be read fails the pin, although its text is not stored.
  auto uuid = read_named_child_scalars(text, *forms, "uuid", source_path, max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  return pin;
}

}  // namespace sarvel
