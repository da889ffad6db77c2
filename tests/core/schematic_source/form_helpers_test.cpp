// Reading the contents of selected forms: scalars, limits, families, children.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/schematic_source/form_helpers.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::kFixturePath;

constexpr std::uint64_t kBig = 1'000'000;

// Returned forms carry spans into the text and not the text itself, so the same text must be
// passed again to the functions that read them. A failed selection is recorded with EXPECT and
// yields an empty list, because the fatal ASSERT macros cannot be used in a function that returns
// a value.
std::vector<sexpr::ProjectedForm> select(std::string_view text, std::initializer_list<std::string_view> heads,
                                         std::uint64_t max_forms = 100) {
  auto forms = select_child_forms(text, heads, kFixturePath, kBig, 64, max_forms);
  EXPECT_TRUE(forms.has_value()) << forms.error().display();
  return forms.value_or(std::vector<sexpr::ProjectedForm>{});
}

// Runs selection and reading together and hands back the raw result, so tests can check failures
// as well as values. The text must contain a form headed f; the first one selected is read.
std::expected<std::vector<std::string>, CoreError> scalars_of(std::string_view text, std::uint64_t max_scalars,
                                                              std::uint64_t max_bytes,
                                                              FormFamily family = FormFamily::SchematicObject) {
  auto forms = select(text, {"f"});
  EXPECT_FALSE(forms.empty());
  return read_form_scalars(text, forms.front(), max_scalars, kFixturePath, max_bytes, family);
}

// The head f is not part of the result, and neither are atoms inside child lists: x, y and the
// empty (i) leave no trace. Order follows the text, and quoted and bare atoms come back alike as
// strings.
TEST(ReadFormScalars, ReturnsDirectAtomsOnlyAndDecodesStrings) {
  auto result = scalars_of(R"((f a "b\nc" 12 (g x (h y)) 1.5 (i)))", 10, 100);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ(*result, (std::vector<std::string>{"a", "b\nc", "12", "1.5"}));

  // A string's line ends are read as LF without a backslash in the text: a
  // CR alone makes a string one to decode. Outside one it ends an atom.
  auto line_ends = scalars_of("(f \"a\r\nb\rc\" d\re)", 10, 100);
  ASSERT_TRUE(line_ends.has_value()) << line_ends.error().display();
  EXPECT_EQ(*line_ends, (std::vector<std::string>{"a\nb\nc", "d", "e"}));

  // A limit of zero scalars still succeeds here, which shows that the atoms of child forms are not
  // counted.
  auto children_only = scalars_of("(f (g 1) (h (i 2)))", 0, 100);
  ASSERT_TRUE(children_only.has_value());
  EXPECT_TRUE(children_only->empty());
}

// Both limits are inclusive: one scalar passes a limit of 1, and three bytes pass a limit of 3.
// Bytes are counted in UTF-8, so é takes two. The written length counts too: four octal escapes
// decode to four bytes, yet their sixteen written bytes fail a limit of 4.
TEST(ReadFormScalars, CountAndByteLimits) {
  const struct {
    std::string_view text;
    std::uint64_t max_scalars;
    std::uint64_t max_bytes;
    // No value means that the read must succeed.
    std::optional<std::string_view> error;
  } cases[] = {
      {"(f a b)", 1, 10, kDirectScalarLimitMessage},
      {"(f a)", 1, 10, std::nullopt},
      {R"((f "abc"))", 5, 3, std::nullopt},
      // Six bytes as written although it decodes to one byte.
      {R"((f "\x41"))", 5, 3, kDecodedStringLimitMessage},
      {"(f abcd)", 5, 3, kDecodedStringLimitMessage},
      {"(f abc)", 5, 3, std::nullopt},
      {R"((f "\101\101\101\101"))", 5, 4, kDecodedStringLimitMessage},
      {R"((f "é"))", 5, 1, kDecodedStringLimitMessage},
      {R"((f ""))", 5, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = scalars_of(c.text, c.max_scalars, c.max_bytes);
    if (!c.error) {
      EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error().display();
      continue;
    }
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, *c.error) << c.text;
    EXPECT_EQ(result.error().kind, CoreErrorKind::ResourceLimit);
  }
  // The raw-length allowance of two quote bytes holds at the largest limit.
  auto unlimited = scalars_of(R"((f "abc"))", 5, std::numeric_limits<std::uint64_t>::max());
  // Adding 2 to the largest 64-bit limit would wrap it to 1, and this five-byte quoted string
  // would then be refused.
  EXPECT_TRUE(unlimited.has_value());
}

// The family changes only the wording of header errors, not their kind. A quoted head or a list in
// the head's place is invalid, while a lone parenthesis ends before any header.
TEST(ReadFormScalars, HeaderAndSpanErrorsPerFamily) {
  const struct {
    std::string_view text;
    FormFamily family;
    std::string_view message;
  } cases[] = {
      {"(\"f\" a)", FormFamily::SheetLevel, "selected form has an invalid header"},
      {"(\"f\" a)", FormFamily::SchematicObject, "selected schematic form has an invalid header"},
      {"((f) a)", FormFamily::SchematicObject, "selected schematic form has an invalid header"},
      {"(", FormFamily::SheetLevel, "selected form ended before its header"},
      {"(", FormFamily::SchematicObject, "selected schematic form ended before its header"},
      {"(f \"ab", FormFamily::SchematicObject, "Unterminated delimited string at line 1, column 4 (byte 3)"},
  };
  for (const auto& c : cases) {
    // The form is built by hand because these texts are malformed, and the reader must be reached
    // without passing through selection.
    sexpr::ProjectedForm form;
    form.span = {0, c.text.size()};
    auto result = read_form_scalars(c.text, form, 5, kFixturePath, 100, c.family);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
  }

  // Spans outside the text or inside a character.
  const std::string text = "(f \xC3\xA9)";  // (f é)
  // Offset 9 lies past the end, {4, 2} starts on the second byte of é, and {0, 4} stops between
  // its two bytes. All must be refused before the text is cut there.
  for (sexpr::SourceSpan span : {sexpr::SourceSpan{0, 9}, sexpr::SourceSpan{4, 2}, sexpr::SourceSpan{0, 4}}) {
    sexpr::ProjectedForm bad;
    bad.span = span;
    // Byte offset, line and column, in that order. They are set by hand to agree with the position
    // expected in the message.
    bad.start = {span.start, 1, span.start + 1};
    auto result = read_form_scalars(text, bad, 5, kFixturePath, 100, FormFamily::SchematicObject);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Form span is not a valid range for this source at line 1, column " +
                                          std::to_string(span.start + 1) + " (byte " + std::to_string(span.start) +
                                          ")");
    EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
  }
}

TEST(SelectChildForms, SelectionOverflowIsASchematicError) {
  // The outer f counts against the cap along with its three children, making four forms against 3.
  // Byte 14 is the closing parenthesis of f, so the overflow is reported where the outer form ends
  // and not at the third child.
  auto result = select_child_forms("(f (a) (a) (a))", {"f", "a"}, kFixturePath, kBig, 64, 3);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
  // Unlike the scalar and byte limits, which give ResourceLimit, passing the selection cap is a
  // Schematic error.
  EXPECT_EQ(result.error().message, "Projection selection exceeds max_selected_forms at line 1, column 15 (byte 14)");
}

// Repeated children are settled by position, not by content. The first uuid is empty and still
// hides the later one that holds x, and (at bad) would fail as a coordinate if it were read.
TEST(NamedChildren, FirstChildWinsAndLaterOnesAreNotRead) {
  const std::string text = "(pin (uuid) (uuid x) (at 1 2) (at bad) (name a b))";
  auto forms = select(text, {"pin", "uuid", "at", "name"});

  auto uuid = read_named_child_scalars(text, forms, "uuid", kFixturePath, 100);
  ASSERT_TRUE(uuid.has_value());
  // The result has two layers: the outer one tells whether reading failed, the inner one whether
  // there was a scalar. An empty child is therefore no error.
  EXPECT_FALSE(uuid->has_value());

  auto at = read_at_child(text, forms, kFixturePath, 100);
  ASSERT_TRUE(at.has_value()) << at.error().display();
  EXPECT_EQ(*at, (SchematicPoint{10'000, 20'000}));

  // A child that is not in the list gives the same empty answer as a child without a scalar.
  auto missing = read_named_child_scalars(text, forms, "number", kFixturePath, 100);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  // A named child may hold one direct scalar. A second one is refused instead of being dropped.
  auto two = read_named_child_scalars(text, forms, "name", kFixturePath, 100);
  ASSERT_FALSE(two.has_value());
  EXPECT_EQ(two.error().message, kDirectScalarLimitMessage);

  // A missing position reads as the origin, so callers cannot tell it from an explicit (at 0 0).
  const std::string no_at = "(pin (uuid u))";
  auto origin = read_at_child(no_at, select(no_at, {"pin", "at"}), kFixturePath, 100);
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(*origin, (SchematicPoint{0, 0}));
}

// Up to three scalars are allowed and the third is not part of the point. X is converted before Y,
// so (at x y) names x in its error. A fourth scalar fails on the count.
TEST(SchematicPoint, ReadsTwoCoordinatesAndAllowsAnAngle) {
  const struct {
    std::string_view text;
    std::optional<SchematicPoint> point;
    std::string_view error;
  } cases[] = {
      {"(at 1 2 90)", SchematicPoint{10'000, 20'000}, ""},
      {"(xy -1.27 2.54)", SchematicPoint{-12'700, 25'400}, ""},
      {"(at 1)", std::nullopt, "schematic point requires X and Y coordinates"},
      {"(at 1 2 90 5)", std::nullopt, "direct scalar count exceeds its limit"},
      {"(at 1 y)", std::nullopt, "invalid schematic coordinate \"y\""},
      {"(at x y)", std::nullopt, "invalid schematic coordinate \"x\""},
  };
  for (const auto& c : cases) {
    // Both heads are selected so that the same rows can cover positions and outline points, which
    // follow the same rules.
    auto forms = select(c.text, {"at", "xy"});
    ASSERT_EQ(forms.size(), 1U);
    auto point = read_schematic_point(c.text, forms.front(), kFixturePath, 100);
    if (c.point) {
      ASSERT_TRUE(point.has_value()) << c.text << ": " << point.error().display();
      EXPECT_EQ(*point, *c.point);
    } else {
      ASSERT_FALSE(point.has_value()) << c.text;
      EXPECT_EQ(point.error().message, c.error);
    }
  }
}

// The special words ignore case. Here infinity is a valid result, whereas the coordinate parser
// refuses both the word inf and values out of range, so the two parsers are not interchangeable.
TEST(DecimalDouble, AcceptsTheDecimalGrammarAndSpecialWords) {
  // An empty result never equals a number, so this one comparison also checks that the text was
  // accepted.
  EXPECT_EQ(parse_decimal_double("90"), 90.0);
  EXPECT_EQ(parse_decimal_double("-.5"), -0.5);
  EXPECT_EQ(parse_decimal_double("5."), 5.0);
  EXPECT_EQ(parse_decimal_double("+1e2"), 100.0);
  EXPECT_EQ(parse_decimal_double("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal_double("1e-999"), 0.0);
  EXPECT_EQ(parse_decimal_double("-INF"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal_double("Infinity"), std::numeric_limits<double>::infinity());
  ASSERT_TRUE(parse_decimal_double("NaN").has_value());
  // NaN is unequal even to itself, so an equality check could not confirm it.
  EXPECT_TRUE(std::isnan(*parse_decimal_double("NaN")));
  // The whole text has to match: blanks on either side, hexadecimal, a doubled sign and a
  // shortened special word are refused.
  for (std::string_view bad : {"", "abc", "0x10", "1e", ".", "1.2.3", " 1", "1 ", "infinit", "--1"}) {
    EXPECT_FALSE(parse_decimal_double(bad).has_value()) << bad;
  }
}

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
// 9007199254740992. Twenty nines exceed an unsigned 64-bit word, so an integer shortcut must give
// way there instead of wrapping.
TEST(DecimalDouble, IntegersOfEveryLengthReadAsTheirDecimals) {
  // Short integers are read apart from the decimal grammar: the same value,
  // the sign of a zero kept, and a long one past what a word holds.
  const struct {
    std::string_view text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"007", 7.0},
      {"+7", 7.0},
      {"-12", -12.0},
      {"999999999999999", 999999999999999.0},
      {"9007199254740993", 9007199254740992.0},
      {"99999999999999999999", 1e20},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) {
    const auto value = parse_decimal_double(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // Minus zero compares equal to plus zero, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(*parse_decimal_double("-0")));
  EXPECT_FALSE(std::signbit(*parse_decimal_double("+0")));
}

// The decision needs digits and exponent together. 0.001e400 is 1e397 and becomes infinity, while
// 0.0000e999 is still zero. 0.0005e-321 is 5e-325, less than half the smallest positive double,
// and becomes zero, but 4e-320 is representable as a subnormal and must not be flushed.
TEST(DecimalDouble, OutOfRangeGoesToInfinityOrZeroByMagnitude) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view text;
    double value;
  } cases[] = {
      {"0.001e400", kInf},  {"25e307", kInf},      {"-9e308", -kInf}, {"100e-400", 0.0},
      {"0.0005e-321", 0.0}, {"0.0000e999", 0.0},   {"4e-320", 4e-320},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& c : cases) {
    const auto value = parse_decimal_double(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // Underflow keeps the sign, giving minus zero.
  EXPECT_TRUE(std::signbit(*parse_decimal_double("-1e-999")));
}

}  // namespace
}  // namespace sarvel
