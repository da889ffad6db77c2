// The render context: the built-in one, the validation in its order, the
// pattern rules and the text-byte budget.
#include "svg/drawing/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace sarvel::svg {
namespace {

constexpr const char* kMalformed =
    "SVG context contains a malformed layer pattern; construct patterns with LayerPattern::parse";
constexpr const char* kNotUnique = "SVG context layer patterns must be unique";

// Runs the validator and folds its result into "ok" or the message, so the tests below can compare
// one string. The context is taken by value and moved on, which leaves a caller's copy free to be
// changed and validated again.
std::string outcome(SvgContext c, SvgContextLimits limits = {}) {
  auto r = validate_svg_context(std::move(c), limits);
  return r ? "ok" : r.error().message;
}

TEST(SvgContextTest, BuiltIn) {
  const SvgContext c = build_default_svg_context();
  EXPECT_EQ(c.background_color, "#FFFFFFFF");
  EXPECT_TRUE(c.layer_selection.selects_all());
  EXPECT_FALSE(c.strict_layer_selection);
  EXPECT_FALSE(c.font_override);
  EXPECT_TRUE(c.show_other_pin_text);
  EXPECT_TRUE(c.show_pin_value_text);
  EXPECT_FALSE(c.suppress_group_metadata);
  EXPECT_FALSE(context_has_overrides(c));
  EXPECT_EQ(outcome(c), "ok");
}

TEST(SvgContextTest, LayerPatterns) {
  // The flag says whether validation accepts the pattern. A suffix needs its leading dot and
  // something after it; an exact name may hold neither a space, a star nor a control character,
  // DEL (0x7F) included. The factories build malformed patterns without complaint, so the refusal
  // has to come from validate_layer_pattern.
  const std::pair<LayerPattern, bool> cases[] = {
      {LayerPattern::all(), true},           {LayerPattern::unlayered(), true},
      {LayerPattern::exact("F.Cu"), true},   {LayerPattern::suffix(".Cu"), true},
      {LayerPattern::suffix("Cu"), false},   {LayerPattern::suffix("."), false},
      {LayerPattern::exact("F Cu"), false},  {LayerPattern::exact("*.Cu"), false},
      {LayerPattern::exact(""), false},      {LayerPattern::exact("F\tCu"), false},
      {LayerPattern::exact("F\x7F"), false}, {LayerPattern::suffix(".C\n"), false},
  };
  for (const auto& [p, ok] : cases) {
    auto r = validate_layer_pattern(p);
    EXPECT_EQ(r ? "ok" : r.error().message, ok ? "ok" : kMalformed) << format_layer_pattern(p);
  }
  EXPECT_EQ(format_layer_pattern(LayerPattern::exact("F.Cu")), "Exact(\"F.Cu\")");
  EXPECT_EQ(format_layer_pattern(LayerPattern::suffix(".Cu")), "Suffix(\".Cu\")");
  EXPECT_EQ(format_layer_pattern(LayerPattern::all()), "All");
  EXPECT_EQ(format_layer_pattern(LayerPattern::unlayered()), "Unlayered");
  EXPECT_EQ(format_layer_pattern(LayerPattern::exact("a\"b\\")), "Exact(\"a\\\"b\\\\\")");
}

// Replaces the selection of the built-in context and leaves the rest valid, so an error can only
// come from the patterns.
SvgContext with_selection(std::vector<LayerPattern> patterns) {
  SvgContext c = build_default_svg_context();
  c.layer_selection.patterns = std::move(patterns);
  return c;
}

// Adds one empty style for each role number from 0 up. The modulo wraps at 18, so an n above 18
// would overwrite earlier entries and not raise the count; the tests here ask for 2 or 3.
SvgContext with_semantic_styles(int n) {
  SvgContext c;
  for (int i = 0; i < n; ++i) c.semantic_styles[static_cast<SemanticRole>(i % 18)] = {};
  return c;
}

TEST(SvgContextTest, Validation) {
  // 2^63, the first width that no longer fits a signed 64-bit integer. The table tries it and the
  // value one below, INT64_MAX, which must still pass.
  const std::uint64_t huge_width = static_cast<std::uint64_t>(INT64_MAX) + 1;
  struct Case {
    const char* name;
    std::function<SvgContext()> make;
    SvgContextLimits limits;
    std::string want;
  };
  auto styled_opacity = [](double v) {
    SvgContext c;
    c.base_style.opacity = v;
    return c;
  };
  auto styled_width = [](std::uint64_t v) {
    SvgContext c;
    c.base_style.stroke_width_nm = v;
    return c;
  };
  // A limit of 2 puts with_semantic_styles(2) exactly at the limit and with_semantic_styles(3) one
  // past it: reaching a limit is allowed, exceeding it is not.
  auto semantic_limited = [] {
    SvgContextLimits l;
    l.max_semantic_styles = 2;
    return l;
  };
  // Each row spoils one thing in an otherwise valid context, so its message cannot be masked by an
  // earlier check. Opacity is tried at both ends of [0,1], just outside them, and as NaN, which
  // fails every ordered comparison and so needs a check that does not let it through. The bytes C2
  // 85 are the UTF-8 form of the control character U+0085.
  const Case cases[] = {
      {"twice the same exact pattern", [] { return with_selection({LayerPattern::exact("F.Cu"), LayerPattern::exact("F.Cu")}); }, {}, kNotUnique},
      {"exact and suffix", [] { return with_selection({LayerPattern::exact("F.Cu"), LayerPattern::suffix(".Cu")}); }, {}, "ok"},
      {"empty selection", [] { return with_selection({}); }, {}, "SVG context layer selection cannot be empty"},
      {"malformed selection pattern", [] { return with_selection({LayerPattern::suffix("Cu")}); }, {}, kMalformed},
      {"semantic styles at the limit", [] { return with_semantic_styles(2); }, semantic_limited(), "ok"},
      {"semantic styles past the limit", [] { return with_semantic_styles(3); }, semantic_limited(),
       "SVG context semantic styles exceeds the configured limit"},
      {"opacity 1", [&] { return styled_opacity(1.0); }, {}, "ok"},
      {"opacity 0", [&] { return styled_opacity(0.0); }, {}, "ok"},
      {"opacity 1.5", [&] { return styled_opacity(1.5); }, {}, "SVG context style opacity must be finite and in [0,1]"},
      {"opacity -0.1", [&] { return styled_opacity(-0.1); }, {}, "SVG context style opacity must be finite and in [0,1]"},
      {"opacity NaN", [&] { return styled_opacity(std::nan("")); }, {}, "SVG context style opacity must be finite and in [0,1]"},
      {"widest stroke", [&] { return styled_width(huge_width - 1); }, {}, "ok"},
      {"stroke past the signed range", [&] { return styled_width(huge_width); }, {},
       "SVG context stroke width exceeds the renderer numeric range"},
      {"font override empty", [] { SvgContext c; c.font_override = ""; return c; }, {},
       "SVG context font override cannot be empty or contain control characters"},
      {"font override with a tab", [] { SvgContext c; c.font_override = "Sans\tSerif"; return c; }, {},
       "SVG context font override cannot be empty or contain control characters"},
      {"font override with U+0085", [] { SvgContext c; c.font_override = "Sans\xC2\x85"; return c; }, {},
       "SVG context font override cannot be empty or contain control characters"},
      {"plain font override", [] { SvgContext c; c.font_override = "Sarvel Serif"; return c; }, {}, "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.make(), c.limits), c.want) << c.name;
}

TEST(SvgContextTest, ChecksComeInTheirOrder) {
  // A malformed layer-style pattern is reported before the style counts,
  // and repeated layer styles before the operation-style count.
  SvgContext c;
  // Several faults at once: a repeated F.Cu, a star in an exact name, and below three semantic
  // styles against a limit of 2. Removing the reported fault each time brings out the next one.
  c.layer_styles = {{LayerPattern::exact("F.Cu"), {}}, {LayerPattern::exact("F.Cu"), {}}, {LayerPattern::exact("*"), {}}};
  c.semantic_styles = with_semantic_styles(3).semantic_styles;
  SvgContextLimits l;
  l.max_semantic_styles = 2;
  EXPECT_EQ(outcome(c, l), kMalformed);
  // Drops the malformed pattern, which stands last. The two equal F.Cu entries stay, yet the
  // semantic style count is reported before them.
  c.layer_styles.pop_back();
  EXPECT_EQ(outcome(c, l), "SVG context semantic styles exceeds the configured limit");
  // With the semantic styles gone, one operation style against a limit of 0 competes with the
  // repeated layer styles, and the repetition is reported.
  c.semantic_styles.clear();
  l.max_operation_styles = 0;
  c.operation_styles[OperationKind::Line] = {};
  EXPECT_EQ(outcome(c, l), kNotUnique);
  // Leaves a single F.Cu, so only the operation style count is still at fault.
  c.layer_styles.pop_back();
  EXPECT_EQ(outcome(c, l), "SVG context operation styles exceeds the configured limit");
}

TEST(SvgContextTest, TotalsAndTextBytes) {
  SvgContextLimits l;
  // Entries of different kinds share this total: two selection patterns and one colour remap make
  // 3, which just fits. The operation style added below is the fourth.
  l.max_total_entries = 3;
  SvgContext c = with_selection({LayerPattern::exact("A"), LayerPattern::exact("B")});
  c.color_remaps["#000000"] = "#FFFFFF";
  EXPECT_EQ(outcome(c, l), "ok");
  c.operation_styles[OperationKind::Text] = {};
  EXPECT_EQ(outcome(c, l), "SVG context total entries exceeds the configured limit");

  // Font 4 + background 9 + remap 7 + 7 + patterns All 1 and Unlayered 11
  // + stroke colour 7 = 46 bytes.
  SvgContext t;
  t.font_override = "Sans";
  t.background_color = "#FFFFFFFF";
  t.color_remaps["#000000"] = "#111111";
  t.layer_selection.patterns = std::vector{LayerPattern::all(), LayerPattern::unlayered()};
  t.base_style.stroke_color = "#222222";
  SvgContextLimits bytes;
  bytes.max_context_text_bytes = 46;
  EXPECT_EQ(outcome(t, bytes), "ok");
  // One byte below the sum worked out above, so leaving any of its parts out of the count would
  // let this context pass.
  bytes.max_context_text_bytes = 45;
  EXPECT_EQ(outcome(t, bytes), "SVG context text bytes exceeds the configured limit");
}

TEST(SvgContextTest, OverridesAndLookups) {
  SvgContext c = build_default_svg_context();
  c.font_override = "Sans";
  c.layer_selection.patterns = std::vector{LayerPattern::all()};
  c.suppress_group_metadata = true;
  // Font, layer selection and group metadata do not count as overrides, although all three were
  // changed from the built-in context. A change of the base style does, and so does a colour
  // remap.
  EXPECT_FALSE(context_has_overrides(c));
  c.base_style.visible = false;
  EXPECT_TRUE(context_has_overrides(c));
  SvgContext r;
  r.color_remaps["#000000"] = "#FFFFFF";
  EXPECT_TRUE(context_has_overrides(r));

  c.semantic_styles[SemanticRole::Pin].opacity = 0.5;
  c.operation_styles[OperationKind::PadRoundRect].visible = false;
  // A lookup returns a pointer to the stored style, or null for a key without one; it does not
  // fall back to the base style. The ASSERT keeps the next line from reading through null.
  ASSERT_NE(find_semantic_style(c, SemanticRole::Pin), nullptr);
  EXPECT_EQ(find_semantic_style(c, SemanticRole::Pin)->opacity, 0.5);
  EXPECT_EQ(find_semantic_style(c, SemanticRole::Copper), nullptr);
  EXPECT_NE(find_operation_style(c, OperationKind::PadRoundRect), nullptr);
  EXPECT_EQ(find_operation_style(c, OperationKind::PadRect), nullptr);

  EXPECT_TRUE(contains_control_character(""));
  EXPECT_TRUE(contains_control_character("a\x1F"));
  EXPECT_TRUE(contains_control_character("a\x7F"));
  // C2 9F encodes U+009F, the last of the C1 controls; C2 A0 below is U+00A0, the first character
  // after them, and is allowed. Testing single bytes against the ASCII range would miss the
  // former.
  EXPECT_TRUE(contains_control_character("a\xC2\x9F"));
  EXPECT_FALSE(contains_control_character("a\xC2\xA0"));
  EXPECT_FALSE(contains_control_character("Sarvel Mono"));
}

}  // namespace
}  // namespace sarvel::svg
