// The context's checks in order (patterns, entry counts, style ranges, text bytes, font
// override), the built-in context, and the style lookups by role and kind.
#include "svg/drawing/context.h"

#include <array>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "contracts/text/unicode.h"

namespace sarvel::svg {

namespace {

constexpr std::string_view kMalformedPattern =
    "SVG context contains a malformed layer pattern; construct patterns with LayerPattern::parse";
constexpr std::string_view kPatternsNotUnique = "SVG context layer patterns must be unique";

SvgError context_error(std::string_view text) { return SvgError{SvgErrorKind::InvalidContext, std::string(text)}; }

// `quantity` is the middle of the sentence: "layer styles" gives "SVG context layer styles exceeds
// the configured limit".
SvgError context_limit_error(std::string_view quantity) {
  std::string m = "SVG context ";
  m += quantity;
  m += " exceeds the configured limit";
  return SvgError{SvgErrorKind::InvalidContext, std::move(m)};
}

// The limit is inclusive: a count equal to it passes.
SvgStatus check_count(std::size_t count, std::uint64_t limit, std::string_view quantity) {
  if (count > limit) return std::unexpected(context_limit_error(quantity));
  return {};
}

// Checks bytes, not characters. Bytes from 0x80 up pass, so layer names outside ASCII are
// accepted.
bool pattern_text_ok(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text) {
    // Without the cast, a platform with signed char would see a byte such as 0xC3 as negative,
    // below 0x20, and refuse it.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '*') return false;
  }
  return true;
}

// All and Unlayered are charged a fixed size whatever `text` holds, so they still count toward the
// context's text limit.
std::uint64_t pattern_text_bytes(const LayerPattern& p) {
  switch (p.kind) {
    case LayerPattern::Kind::All: return 1;
    case LayerPattern::Kind::Unlayered: return 11;
    default: return p.text.size();
  }
}

std::uint64_t optional_length(const std::optional<std::string>& text) { return text ? text->size() : 0; }

// Adds to the running total of context text bytes.
struct TextBytes {
  std::uint64_t total = 0;

  // On overflow the builtin still stores the wrapped sum, so `total` means nothing after a failure
  // and the caller has to stop there.
  SvgStatus add(std::uint64_t n) {
    if (__builtin_add_overflow(total, n, &total))
      return std::unexpected(context_error("SVG context context text bytes overflowed"));
    return {};
  }
  // The two colour lengths are summed in a local first, which gives their overflow its own message
  // and leaves `total` untouched in that case.
  SvgStatus add_style(const SvgStyleOverride& s) {
    std::uint64_t colours = 0;
    if (__builtin_add_overflow(optional_length(s.stroke_color), optional_length(s.fill_color), &colours))
      return std::unexpected(context_error("SVG context style color bytes overflowed"));
    return add(colours);
  }
};

// Both rules of a style, applied to every style of the context.
template <class Styles, class Get>
SvgStatus validate_styles(const Styles& styles, Get get) {
  // `get` picks the style out of a map or list entry, so one loop serves containers with different
  // keys. The first bad style ends it.
  for (const auto& entry : styles) SVG_TRY(validate_context_style(get(entry)));
  return {};
}

}  // namespace

// The names are looked up by enumerator value, so their order must follow SemanticRole. A new role
// needs its name at the matching position and a larger array.
std::string_view semantic_role_name(SemanticRole role) {
  static constexpr std::array<std::string_view, 18> kNames = {
      "Copper", "Drill",  "Mask",     "Silkscreen", "Fab",   "Courtyard", "BoardOutline", "SheetHeader", "Wire",
      "Bus",    "Junction", "Label",  "Pin",        "Symbol", "Sheet",    "Text",         "Image",       "Other"};
  return kNames[static_cast<std::size_t>(role)];
}

// Tests whether a field is present, not what it holds: an opacity of 0.0 or an empty colour string
// still counts as an override.
bool SvgStyleOverride::has_any() const {
  return stroke_width_nm || opacity || stroke_color || fill_color || visible || fill || line_style;
}

// Suffix ".Cu" matches "F.Cu" and "B.Cu", while Exact "F.Cu" matches only that name. Unlayered
// matches no name, not even an empty one, so a caller has to handle operations without a layer
// separately.
bool LayerPattern::matches(std::string_view layer) const {
  switch (kind) {
    case Kind::All: return true;
    case Kind::Exact: return layer == text;
    case Kind::Suffix: return layer.ends_with(text);
    case Kind::Unlayered: return false;
  }
  return false;
}

// The kind is part of the output, so Exact and Suffix patterns with the same text read
// differently.
std::string format_layer_pattern(const LayerPattern& pattern) {
  auto quoted = [](std::string_view name, std::string_view text) {
    std::string out(name);
    out += '(';
    out += debug_quoted(text);
    out += ')';
    return out;
  };
  switch (pattern.kind) {
    case LayerPattern::Kind::All: return "All";
    case LayerPattern::Kind::Exact: return quoted("Exact", pattern.text);
    case LayerPattern::Kind::Suffix: return quoted("Suffix", pattern.text);
    case LayerPattern::Kind::Unlayered: return "Unlayered";
  }
  return {};
}

// Accepted patterns return from inside the switch; leaving it by `break` leads to the shared
// error. All and Unlayered pass without a look at their text.
SvgStatus validate_layer_pattern(const LayerPattern& pattern) {
  switch (pattern.kind) {
    case LayerPattern::Kind::All:
    case LayerPattern::Kind::Unlayered: return {};
    case LayerPattern::Kind::Exact:
      if (pattern_text_ok(pattern.text)) return {};
      break;
    case LayerPattern::Kind::Suffix:
      // A suffix needs its dot and at least one byte after it: ".Cu" passes, while "Cu" and "."
      // are refused.
      if (pattern_text_ok(pattern.text) && pattern.text.size() > 1 && pattern.text[0] == '.') return {};
      break;
  }
  return std::unexpected(context_error(kMalformedPattern));
}

// Patterns are equal when both kind and text agree. The key puts the kind in one leading byte, so
// Exact ".Cu" and Suffix ".Cu" may stand side by side, while two Exact "F.Cu" are refused.
SvgStatus check_unique_layer_patterns(const std::vector<LayerPattern>& patterns) {
  std::unordered_set<std::string, KeyedTextHash> seen;
  seen.reserve(patterns.size());
  for (const LayerPattern& p : patterns) {
    std::string key(1, static_cast<char>(p.kind));
    key += p.text;
    if (!seen.insert(std::move(key)).second) return std::unexpected(context_error(kPatternsNotUnique));
  }
  return {};
}

SvgStatus validate_context_style(const SvgStyleOverride& style) {
  // The range test is written as a negation so that NaN fails: both comparisons are false for NaN,
  // and the `!` turns that into an error. Both infinities fall outside the range as well.
  if (style.opacity && !(*style.opacity >= 0.0 && *style.opacity <= 1.0))
    return std::unexpected(context_error("SVG context style opacity must be finite and in [0,1]"));
  // The width is stored unsigned, but must also fit a signed 64-bit number. INT64_MAX itself is
  // allowed.
  if (style.stroke_width_nm && *style.stroke_width_nm > static_cast<std::uint64_t>(INT64_MAX))
    return std::unexpected(context_error("SVG context stroke width exceeds the renderer numeric range"));
  return {};
}

// Takes the context by value and gives it back unchanged when all checks pass. The order of the
// checks is visible to callers, since the first failure is the one reported.
SvgResult<SvgContext> validate_svg_context(SvgContext context, const SvgContextLimits& limits) {
  // Runs ahead of the counts, so a malformed pattern is reported even when there are also too many
  // layer styles.
  for (const auto& [pattern, style] : context.layer_styles) SVG_TRY(validate_layer_pattern(pattern));
  SVG_TRY(check_count(context.semantic_styles.size(), limits.max_semantic_styles, "semantic styles"));
  SVG_TRY(check_count(context.layer_styles.size(), limits.max_layer_styles, "layer styles"));
  {
    // The uniqueness check wants a plain list, so the patterns are copied out of their pairs. The
    // count check above has already bounded the size of that copy.
    std::vector<LayerPattern> patterns;
    patterns.reserve(context.layer_styles.size());
    for (const auto& entry : context.layer_styles) patterns.push_back(entry.first);
    SVG_TRY(check_unique_layer_patterns(patterns));
  }
  SVG_TRY(check_count(context.operation_styles.size(), limits.max_operation_styles, "operation styles"));
  SVG_TRY(check_count(context.color_remaps.size(), limits.max_color_remaps, "color remaps"));
  std::uint64_t selection_count = 0;
  // No selection at all is allowed and adds no entries; a selection that is present but empty is
  // an error.
  if (const auto& selection = context.layer_selection.patterns) {
    if (selection->empty()) return std::unexpected(context_error("SVG context layer selection cannot be empty"));
    for (const LayerPattern& p : *selection) SVG_TRY(validate_layer_pattern(p));
    SVG_TRY(check_unique_layer_patterns(*selection));
    SVG_TRY(check_count(selection->size(), limits.max_layer_patterns, "layer patterns"));
    selection_count = selection->size();
  }
  std::uint64_t total = 0;
  for (std::uint64_t n : {static_cast<std::uint64_t>(context.semantic_styles.size()),
                          static_cast<std::uint64_t>(context.layer_styles.size()),
                          static_cast<std::uint64_t>(context.operation_styles.size()),
                          static_cast<std::uint64_t>(context.color_remaps.size()), selection_count}) {
    if (__builtin_add_overflow(total, n, &total))
      return std::unexpected(make_fixed_svg_error(FixedSvgError::ContextEntryCountOverflowed));
  }
  // Lists that each respect their own limit can still be too many together. Counts of 3, 4, 0, 2
  // and 1 make 10, which passes a total limit of 10 and fails one of 9.
  if (total > limits.max_total_entries) return std::unexpected(context_limit_error("total entries"));

  SVG_TRY(validate_context_style(context.base_style));
  SVG_TRY(validate_styles(context.semantic_styles, [](const auto& e) -> const SvgStyleOverride& { return e.second; }));
  SVG_TRY(validate_styles(context.layer_styles, [](const auto& e) -> const SvgStyleOverride& { return e.second; }));
  SVG_TRY(validate_styles(context.operation_styles, [](const auto& e) -> const SvgStyleOverride& { return e.second; }));

  // From here on sizes are in bytes, not entries. Fonts, colours, remaps and patterns share one
  // running total, so a long text in one place leaves less room for the others.
  TextBytes bytes;
  SVG_TRY(bytes.add(optional_length(context.font_override)));
  SVG_TRY(bytes.add(optional_length(context.background_color)));
  SVG_TRY(bytes.add_style(context.base_style));
  for (const auto& [role, style] : context.semantic_styles) SVG_TRY(bytes.add_style(style));
  for (const auto& [pattern, style] : context.layer_styles) SVG_TRY(bytes.add_style(style));
  for (const auto& [kind, style] : context.operation_styles) SVG_TRY(bytes.add_style(style));
  // A remap is one entry in the count above, but both of its strings are charged here.
  for (const auto& [from, to] : context.color_remaps) {
    SVG_TRY(bytes.add(from.size()));
    SVG_TRY(bytes.add(to.size()));
  }
  for (const auto& [pattern, style] : context.layer_styles) SVG_TRY(bytes.add(pattern_text_bytes(pattern)));
  if (const auto& selection = context.layer_selection.patterns) {
    for (const LayerPattern& p : *selection) SVG_TRY(bytes.add(pattern_text_bytes(p)));
  }
  // Compared once, after everything has been added. That is enough because add() refuses a wrapped
  // sum, which could otherwise look small and pass.
  if (bytes.total > limits.max_context_text_bytes) return std::unexpected(context_error("SVG context text bytes exceeds the configured limit"));

  // The helper also answers true for empty text, which is how an empty font override is refused
  // here.
  if (context.font_override && contains_control_character(*context.font_override))
    return std::unexpected(context_error("SVG context font override cannot be empty or contain control characters"));
  return context;
}

SvgContext build_default_svg_context() {
  SvgContext context;
  // Only the background is set here; the other fields keep their member defaults.
  context.background_color = "#FFFFFFFF";
  // The built-in context always passes; the check stays so that a change
  // to the defaults cannot slip past it.
  auto checked = validate_svg_context(std::move(context), SvgContextLimits{});
  return std::move(*checked);
}

// Null means the role has no style of its own. Otherwise the pointer leads into the context's own
// map, so it must not be used after the context is gone or the entry removed.
const SvgStyleOverride* find_semantic_style(const SvgContext& context, SemanticRole role) {
  auto it = context.semantic_styles.find(role);
  return it == context.semantic_styles.end() ? nullptr : &it->second;
}

const SvgStyleOverride* find_operation_style(const SvgContext& context, OperationKind kind) {
  auto it = context.operation_styles.find(kind);
  return it == context.operation_styles.end() ? nullptr : &it->second;
}

// An entry in one of the style collections counts even if its style sets nothing, whereas the base
// style counts only when a field is set. The font override, background and layer selection are not
// considered.
bool context_has_overrides(const SvgContext& context) {
  return context.base_style.has_any() || !context.semantic_styles.empty() || !context.operation_styles.empty() ||
         !context.layer_styles.empty() || !context.color_remaps.empty();
}

// True means "not acceptable" in a wider sense than the name: empty text and malformed UTF-8 also
// give true.
bool contains_control_character(std::string_view text) {
  if (text.empty()) return true;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return true;
      ++i;
      continue;
    }
    // A length of 0 marks a malformed sequence. Returning here keeps the decoder below to valid
    // input and the loop from standing still.
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) return true;
    std::size_t len = 0;
    const char32_t cp = decode_valid_utf8(text, i, len);
    // The second range of control characters takes two bytes in UTF-8, so it shows only after
    // decoding: C2 85 is U+0085 and is refused, while C2 A0 is U+00A0 and passes.
    if (cp >= 0x80 && cp <= 0x9F) return true;
    i += n;
  }
  return false;
}

}  // namespace sarvel::svg
