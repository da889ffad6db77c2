// The render context: every presentation choice that is not in the plot
// document. The command always renders with build_default_svg_context();
// the overrides are honoured by the renderer all the same.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/enums.h"
#include "svg/drawing/role_codes.h"
#include "svg/output/errors.h"

namespace sarvel::svg {

enum class FillOverride : std::uint8_t { Unfilled, Filled };

// One style entry; an absent member changes nothing.
struct SvgStyleOverride {
  std::optional<std::uint64_t> stroke_width_nm;  // at most 2^63 - 1
  std::optional<double> opacity;                 // finite, in [0, 1]
  std::optional<std::string> stroke_color;
  std::optional<std::string> fill_color;
  std::optional<bool> visible;
  std::optional<FillOverride> fill;
  std::optional<json::PlotterLineStyle> line_style;  // Default changes nothing

  bool has_any() const;
  bool operator==(const SvgStyleOverride&) const = default;
};

struct LayerPattern {
  enum class Kind : std::uint8_t {
    All,        // every layer name, and operations without a layer
    Exact,      // the name equal to text
    Suffix,     // every name ending with text
    Unlayered,  // operations naming no layer
  };
  Kind kind = Kind::All;
  std::string text;  // Exact and Suffix only

  static LayerPattern all() { return {Kind::All, {}}; }
  static LayerPattern exact(std::string text) { return {Kind::Exact, std::move(text)}; }
  static LayerPattern suffix(std::string text) { return {Kind::Suffix, std::move(text)}; }
  static LayerPattern unlayered() { return {Kind::Unlayered, {}}; }

  // Whether this pattern matches the layer name.
  bool matches(std::string_view layer) const;

  bool operator==(const LayerPattern&) const = default;
};

// All, Exact("F.Cu"), Suffix(".Cu"), Unlayered.
std::string format_layer_pattern(const LayerPattern& pattern);

// All layers when `patterns` is absent; otherwise a non-empty list.
struct LayerSelection {
  std::optional<std::vector<LayerPattern>> patterns;

  bool selects_all() const { return !patterns.has_value(); }
  bool operator==(const LayerSelection&) const = default;
};

struct SvgContext {
  SvgStyleOverride base_style;
  std::vector<std::pair<LayerPattern, SvgStyleOverride>> layer_styles;
  std::optional<std::string> background_color;
  LayerSelection layer_selection;
  bool strict_layer_selection = false;
  std::optional<std::string> font_override;
  std::map<SemanticRole, SvgStyleOverride> semantic_styles;
  std::map<OperationKind, SvgStyleOverride> operation_styles;
  std::map<std::string, std::string> color_remaps;  // keys in byte order
  bool show_other_pin_text = true;
  bool show_pin_value_text = true;
  bool suppress_group_metadata = false;
};

struct SvgContextLimits {
  std::uint64_t max_semantic_styles = 256;
  std::uint64_t max_layer_styles = 1024;
  std::uint64_t max_operation_styles = 256;
  std::uint64_t max_color_remaps = 1024;
  std::uint64_t max_layer_patterns = 1024;
  std::uint64_t max_total_entries = 4096;
  std::uint64_t max_context_text_bytes = 1048576;
};

// The built-in context, validated against the default limits.
SvgContext build_default_svg_context();

SvgResult<SvgContext> validate_svg_context(SvgContext context, const SvgContextLimits& limits);

SvgStatus validate_layer_pattern(const LayerPattern& pattern);
// Equal variant and text; the order of the list does not matter.
SvgStatus check_unique_layer_patterns(const std::vector<LayerPattern>& patterns);
SvgStatus validate_context_style(const SvgStyleOverride& style);

const SvgStyleOverride* find_semantic_style(const SvgContext& context, SemanticRole role);
const SvgStyleOverride* find_operation_style(const SvgContext& context, OperationKind kind);

// Any base-style member or any style, layer style or remap entry. The
// background, selection, font and flags do not count.
bool context_has_overrides(const SvgContext& context);

// Empty, or holding U+0000-U+001F or U+007F-U+009F (or invalid UTF-8).
bool contains_control_character(std::string_view text);

}  // namespace sarvel::svg
