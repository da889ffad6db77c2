// The value readers by origin: integers at every range boundary, doubles,
// kind literals, points and lists, enums, hyperlinks, the coordinate space
// and the found-value names.
#include "contracts/json/readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/number.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/record.h"

namespace sarvel::json {
namespace {

// Reads `text` with `reader` as a buffered element ("buffered") or a value
// standing in a document ("document"); "ok <value>" or the message.
template <class R, class Show>
std::string run(const R& reader, std::string_view text, Origin origin, Show show) {
  auto doc = parse_document(text);
  // The prefix keeps a text that fails to parse apart from a reader's refusal, so a mistyped input
  // can't pass for an expected message.
  if (!doc) return "parse: " + doc.error().display();
  // Buffered values go through the free function read_buffered, while another origin is handed to
  // the reader's own read, so the two columns of a case exercise two entry points.
  auto r = origin == Origin::Buffered ? read_buffered(reader, doc->root()) : reader.read(doc->root(), origin);
  if (!r) return r.error().message;
  // When show returns an empty string the result is "ok " with its trailing blank, and the
  // expected texts have to include that blank.
  return "ok " + show(*r);
}
// Takes the number in its own type, so the safe-integer and the u32 cases can share it.
auto show_int = [](auto v) { return std::to_string(v); };
// For readers where only acceptance matters: the value is dropped, so a passing case doesn't show
// which value was read.
auto show_none = [](const auto&) { return std::string(); };

// One input with the text that run must give for it at each origin.
struct Case {
  const char* input;
  const char* buffered;
  // Null in the tables whose test reads the buffered origin only. Such a row mustn't be compared
  // in this column, because comparing a std::string with a null pointer is undefined.
  const char* document;
};

// The safe range ends at 2^53 - 1 on both sides, so 9007199254740991 passes and the next integer
// fails. Integers outside it that still fit i64 get the range message at both origins. Beyond i64
// the origins part: the buffered one describes the number, the document one says only "invalid
// number".
TEST(Readers, JavaScriptSafeIntegers) {
  // The buffered messages change with the width of the integer: 18446744073709551615 is still a
  // plain integer of the wrong value, one more is named as u128, and one below the i64 minimum as
  // i128. An exponent as in 1e2 is reported as a map, while 1.5 is a floating point.
  const Case cases[] = {
      {"9007199254740991", "ok 9007199254740991", "ok 9007199254740991"},
      {"-9007199254740991", "ok -9007199254740991", "ok -9007199254740991"},
      {"0", "ok 0", "ok 0"},
      {"-0", "ok 0", "ok 0"},
      {"9007199254740992", "9007199254740992 is outside the JavaScript safe-integer range",
       "9007199254740992 is outside the JavaScript safe-integer range"},
      {"-9007199254740992", "-9007199254740992 is outside the JavaScript safe-integer range",
       "-9007199254740992 is outside the JavaScript safe-integer range"},
      {"9223372036854775807", "9223372036854775807 is outside the JavaScript safe-integer range",
       "9223372036854775807 is outside the JavaScript safe-integer range"},
      {"-9223372036854775808", "-9223372036854775808 is outside the JavaScript safe-integer range",
       "-9223372036854775808 is outside the JavaScript safe-integer range"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64", "invalid number"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected i64", "invalid number"},
      {"18446744073709551616", "invalid type: integer `18446744073709551616` as u128, expected any value",
       "invalid number"},
      {"-9223372036854775809", "invalid type: integer `-9223372036854775809` as i128, expected any value",
       "invalid number"},
      {"1.0", "invalid type: floating point `1.0`, expected i64", "invalid number"},
      {"1.5", "invalid type: floating point `1.5`, expected i64", "invalid number"},
      {"1e2", "invalid type: map, expected i64", "invalid number"},
      {"\"12\"", "invalid type: string \"12\", expected i64", "invalid type: string \"12\", expected i64"},
      {"true", "invalid type: boolean `true`, expected i64", "invalid type: boolean `true`, expected i64"},
      {"null", "invalid type: null, expected i64", "invalid type: null, expected i64"},
      {"[1]", "invalid type: sequence, expected i64", "invalid type: sequence, expected i64"},
      {"{}", "invalid type: map, expected i64", "invalid type: map, expected i64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(js_safe_integer_reader, c.input, Origin::Buffered, show_int), c.buffered) << c.input;
    EXPECT_EQ(run(js_safe_integer_reader, c.input, Origin::Document, show_int), c.document) << c.input;
  }
}

// Integers are folded from the words that end at their last digit once 16
// bytes of text lie before that: every digit count, both signs, at the
// start of a text and deep in one.
TEST(Readers, IntegersOfEveryDigitCountReadAtAnyPlace) {
  std::vector<std::int64_t> values;
  // The comma expressions run left to right, so d has already grown when it supplies the next
  // digit: 1, 12, 123, then 1234567890 at d = 10 and 1234567890123456 at d = 16, which is still
  // inside the safe range.
  for (std::int64_t v = 1, d = 1; d <= 16; ++d, v = v * 10 + d % 10) {
    values.push_back(v);
    values.push_back(-v);
  }
  // Adds both sides of the step from eight to nine digits and the exact ends of the safe range,
  // none of which the loop produces.
  values.insert(values.end(), {0, 9, 10, 99999999, 100000000, -100000000, 9007199254740991, -9007199254740991});
  for (std::int64_t v : values) {
    // Without the pad only two brackets stand before the number, so a short one ends within the
    // first 16 bytes. With it 25 bytes come first, so even a single digit has more than 16 in
    // front of it.
    for (std::string pad : {"", "[0,0,0,0,0,0,0,0,0,0], "}) {
      // The 7 is there because point_reader wants a pair; the number under test is the first
      // coordinate.
      std::string text = "[" + pad + "[" + std::to_string(v) + ", 7]]";
      auto doc = parse_document(text);
      ASSERT_TRUE(doc) << text;
      Value list;
      // Keeps the last element of the outer list, which is the tested pair whether or not the
      // pad's list stands before it.
      for (Value e : doc->root().elements()) list = e;
      auto r = read_buffered(point_reader, list);
      ASSERT_TRUE(r) << text;
      EXPECT_EQ(r->x, v) << text;
      // Puts the same digits through the unsigned reader, which must refuse a negative or too
      // large number instead of wrapping it.
      auto u = read_buffered(u32_reader, *list.elements().begin());
      // A failed read counts as 0 here, so for a nonzero v it shows up as a mismatch and not as an
      // access to a missing value.
      if (v >= 0 && v <= 4294967295) EXPECT_EQ(u.value_or(0), static_cast<std::uint32_t>(v)) << text;
      else EXPECT_FALSE(u) << text;
    }
  }
}

// The range is 0 to 2^32 - 1. A refused number is described in full when buffered, but is "invalid
// number" at the document origin whatever the reason; values of another type get the same message
// at both.
TEST(Readers, UnsignedThirtyTwoBit) {
  // Minus zero is the one row where the origins disagree on acceptance: buffered it reads as 0, in
  // a document it is refused. The signed reader above takes it at both.
  const Case cases[] = {
      {"4294967295", "ok 4294967295", "ok 4294967295"},
      {"0", "ok 0", "ok 0"},
      {"-0", "ok 0", "invalid number"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32", "invalid number"},
      {"-1", "invalid value: integer `-1`, expected u32", "invalid number"},
      {"2.5", "invalid type: floating point `2.5`, expected u32", "invalid number"},
      {"1e3", "invalid type: map, expected u32", "invalid number"},
      {"\"7\"", "invalid type: string \"7\", expected u32", "invalid type: string \"7\", expected u32"},
      {"null", "invalid type: null, expected u32", "invalid type: null, expected u32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(u32_reader, c.input, Origin::Buffered, show_int), c.buffered) << c.input;
    EXPECT_EQ(run(u32_reader, c.input, Origin::Document, show_int), c.document) << c.input;
  }
}

// A buffered number with a fraction or an exponent is accepted only in its canonical text: 1e+21
// passes while 1e21 and 1E+21 are reported as maps, and 0.10 fails for its extra zero. The
// document origin reads all these spellings.
TEST(Readers, DoublesTakeIntegersAndCanonicalTextsWhenBuffered) {
  auto show = [](double v) { return shortest_form(v); };
  // The canonical text is not what shortest_form prints: 0.000001 is accepted and shown as 1e-6,
  // whereas 1e-5 is refused when buffered although its value prints as 0.00001.
  const Case cases[] = {
      {"2", "ok 2.0", "ok 2.0"},
      {"-3", "ok -3.0", "ok -3.0"},
      {"100.0", "ok 100.0", "ok 100.0"},
      {"1e+21", "ok 1e+21", "ok 1e+21"},
      {"0.000001", "ok 1e-6", "ok 1e-6"},
      {"2.5e-7", "ok 2.5e-7", "ok 2.5e-7"},
      {"123.456", "ok 123.456", "ok 123.456"},
      {"1e21", "invalid type: map, expected f64", "ok 1e+21"},
      {"1E+21", "invalid type: map, expected f64", "ok 1e+21"},
      {"0.10", "invalid type: map, expected f64", "ok 0.1"},
      {"1e-5", "invalid type: map, expected f64", "ok 0.00001"},
      {"1e16", "invalid type: map, expected f64", "ok 1e+16"},
      {"\"1\"", "invalid type: string \"1\", expected f64", "invalid type: string \"1\", expected f64"},
      {"null", "invalid type: null, expected f64", "invalid type: null, expected f64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(f64_reader, c.input, Origin::Buffered, show), c.buffered) << c.input;
    EXPECT_EQ(run(f64_reader, c.input, Origin::Document, show), c.document) << c.input;
  }
  // A number past the double range is no failure at the document origin. The read succeeds with an
  // infinity of the text's sign, so code that needs a finite value has to check for that itself.
  auto doc = parse_document("-1e400");
  ASSERT_TRUE(doc);
  auto inf = f64_reader.read(doc->root(), Origin::Document);
  ASSERT_TRUE(inf);
  // Both conditions are needed, since isinf holds for either sign.
  EXPECT_TRUE(std::isinf(*inf) && *inf < 0);
}

// Whole numbers keep a ".0", and the exponent form begins at 1e16 and below 0.00001: 1e15 is
// written out, 1e16 becomes 1e+16, 0.00001 stays plain and 0.000001 becomes 1e-6. A positive
// exponent carries its plus sign.
TEST(Readers, ShortestFormOfDoubles) {
  // Minus zero keeps its sign. The sum 0.1 + 0.2 is not the double nearest to 0.3, so it takes 17
  // digits to tell them apart.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},      {-0.0, "-0.0"},         {1.0, "1.0"},         {100.0, "100.0"},
      {123.456, "123.456"}, {0.5, "0.5"},        {0.00001, "0.00001"}, {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {1.5e300, "1.5e+300"}, {-2.5e-7, "-2.5e-7"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (auto [x, text] : cases) EXPECT_EQ(shortest_form(x), text);
  // plain_form has no exponent at either end of the scale and, unlike shortest_form, adds no ".0"
  // to a whole number.
  EXPECT_EQ(plain_form(1e21), "1000000000000000000000");
  EXPECT_EQ(plain_form(1e-7), "0.0000001");
}

// A kind must match exactly. A wrong string is answered with the expected kind alone, while a
// value that isn't a string gets the usual type message.
TEST(Readers, KindLiterals) {
  // The near misses change the case of the last letter, drop it, add a leading blank or lower the
  // whole word, so a comparison that stops early or folds case would let one of them through.
  const Case cases[] = {
      {"\"FlashPadRoundRect\"", "ok ", nullptr},
      {"\"FlashPadRoundRecT\"", "expected operation kind FlashPadRoundRect", nullptr},
      {"\"FlashPadRoundRec\"", "expected operation kind FlashPadRoundRect", nullptr},
      {"\" FlashPadRoundRect\"", "expected operation kind FlashPadRoundRect", nullptr},
      {"\"flashpadroundrect\"", "expected operation kind FlashPadRoundRect", nullptr},
      {"1", "invalid type: integer `1`, expected a string", nullptr},
      {"null", "invalid type: null, expected a string", nullptr},
      {"{}", "invalid type: map, expected a string", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(kind_literal("FlashPadRoundRect"), c.input, Origin::Buffered, show_none), c.buffered) << c.input;
  }
  // A second literal shows that the message takes its kind from the reader and doesn't name the
  // string that was found.
  EXPECT_EQ(run(kind_literal("wire"), "\"bus\"", Origin::Buffered, show_none), "expected operation kind wire");
}

// A point is an array of exactly two safe integers, and the list readers pass on its errors
// unchanged, without saying where in the list the bad point stands.
TEST(Readers, PointsAndLists) {
  auto show_point = [](Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
  // Elements are read before the length is judged, so ["a"] reports the string and not the length
  // 1. In [1, 2, "x"] the third element is counted but not read, and too long an array is worded
  // differently from one that is too short.
  const Case points[] = {
      {"[0, 0]", "ok 0,0", nullptr},
      {"[9007199254740991, -9007199254740991]", "ok 9007199254740991,-9007199254740991", nullptr},
      {"[9007199254740992, 0]", "9007199254740992 is outside the JavaScript safe-integer range", nullptr},
      {"[]", "invalid length 0, expected an array of length 2", nullptr},
      {"[5]", "invalid length 1, expected an array of length 2", nullptr},
      {"[\"a\"]", "invalid type: string \"a\", expected i64", nullptr},
      {"[1, 2, \"x\"]", "invalid length 3, expected 2 elements in sequence", nullptr},
      {"{\"x\": 1, \"y\": 2}", "invalid type: map, expected an array of length 2", nullptr},
      {"null", "invalid type: null, expected an array of length 2", nullptr},
  };
  for (const Case& c : points) EXPECT_EQ(run(point_reader, c.input, Origin::Buffered, show_point), c.buffered) << c.input;

  // Shows the size alone, so these cases check how many elements were read and not what they hold.
  // Being generic, it serves points, polylines, widths and corners.
  auto show_size = [](const auto& v) { return std::to_string(v.size()); };
  // An empty list is valid, and equal points next to each other are kept, so the second list has
  // size 2.
  EXPECT_EQ(run(point_list_reader, "[]", Origin::Buffered, show_size), "ok 0");
  EXPECT_EQ(run(point_list_reader, "[[1,2],[1,2]]", Origin::Buffered, show_size), "ok 2");
  EXPECT_EQ(run(point_list_reader, "null", Origin::Buffered, show_size), "invalid type: null, expected a sequence");
  EXPECT_EQ(run(point_list_reader, "[[1,2],[3]]", Origin::Buffered, show_size),
            "invalid length 1, expected an array of length 2");
  // A list longer than the 1 MiB of room other lists reserve is read into
  // one block of its length: a vector grown on the way leaves its old
  // blocks resident while the typed read lasts.
  std::string many = "[";
  // With two 64-bit coordinates a point, 100,000 points take 1,600,000 bytes, past the 1,048,576
  // of the usual reserve.
  for (int i = 0; i < 100'000; ++i) many += i ? ",[1,2]" : "[1,2]";
  many += "]";
  // Size and capacity agree only if the block was made for the exact length. A vector that doubles
  // from one element would end at a capacity of 131072.
  EXPECT_EQ(run(point_list_reader, many, Origin::Buffered,
                [](const PointList& v) { return std::to_string(v.size()) + " in " + std::to_string(v.capacity()); }),
            "ok 100000 in 100000");
  // Neither the outer list nor a polyline in it has a minimum length at this level.
  EXPECT_EQ(run(polyline_list_reader, "[]", Origin::Buffered, show_size), "ok 0");
  EXPECT_EQ(run(polyline_list_reader, "[[]]", Origin::Buffered, show_size), "ok 1");
  // Widths are integers, so a fraction fails the whole list even after a good first element.
  EXPECT_EQ(run(width_list_reader, "[]", Origin::Buffered, show_size), "ok 0");
  EXPECT_EQ(run(width_list_reader, "[1, 2.5]", Origin::Buffered, show_size),
            "invalid type: floating point `2.5`, expected i64");

  // The list must hold exactly four points. As with a single point, too few and too many have
  // different wordings, and a short point inside a list of the right length is reported by its own
  // length.
  const Case corners[] = {
      {"[[0,0],[1,0],[1,1],[0,1]]", "ok 4", nullptr},
      {"[[0,0],[1,0],[1,1]]", "invalid length 3, expected an array of length 4", nullptr},
      {"[[0,0],[1,0],[1,1],[0,1],[2,2]]", "invalid length 5, expected 4 elements in sequence", nullptr},
      {"[[0,0],[1],[1,1],[0,1]]", "invalid length 1, expected an array of length 2", nullptr},
      {"{}", "invalid type: map, expected an array of length 4", nullptr},
  };
  for (const Case& c : corners) {
    EXPECT_EQ(run(trapez_corners_reader, c.input, Origin::Buffered, show_size), c.buffered) << c.input;
  }
}

// A variant is given either by its word or by an object with that word as its single key and null
// as the value. Words match exactly, so another case or a trailing blank makes an unknown variant.
TEST(Readers, EnumsByNameOrSingleKeyObject) {
  auto show = [](PlotterFillType v) { return std::string(enum_word(v)); };
  // An unknown word is answered with all the variants in this order, so adding or moving a fill
  // type changes the expected texts.
  const char* fill_words =
      "one of `NO_FILL`, `FILLED_SHAPE`, `FILLED_WITH_BG_BODYCOLOR`, `FILLED_WITH_COLOR`, `HATCH`, "
      "`REVERSE_HATCH`, `CROSS_HATCH`";
  // The key is checked before its value: {"hatch": 1} complains about the name, and only {"HATCH":
  // 1} gets as far as the integer.
  const std::pair<const char*, std::string> cases[] = {
      {"\"HATCH\"", "ok HATCH"},
      {"{\"HATCH\": null}", "ok HATCH"},
      {"\"hatch\"", std::string("unknown variant `hatch`, expected ") + fill_words},
      {"\"HATCH \"", std::string("unknown variant `HATCH `, expected ") + fill_words},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{\"HATCH\": null, \"NO_FILL\": null}", "invalid value: map, expected map with a single key"},
      {"{\"HATCH\": 1}", "invalid type: integer `1`, expected unit"},
      {"{\"hatch\": 1}", std::string("unknown variant `hatch`, expected ") + fill_words},
      {"4", "invalid type: integer `4`, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
  };
  for (const auto& [input, result] : cases) {
    EXPECT_EQ(run(fill_type_reader, input, Origin::Buffered, show), result) << input;
  }
  // This enum's variant is the word "true" in quotes; a JSON boolean is the wrong type for it.
  EXPECT_EQ(run(board_string_bool_reader, "\"true\"", Origin::Buffered, show_none), "ok ");
  EXPECT_EQ(run(board_string_bool_reader, "true", Origin::Buffered, show_none),
            "invalid type: boolean `true`, expected string or map");
  // With just two variants the message joins them with "or" and leaves out "one of".
  EXPECT_EQ(run(text_render_cache_coordinate_space_reader, "\"board_local\"", Origin::Buffered, show_none),
            "unknown variant `board_local`, expected `board` or `footprint_local`");
  // The accepted word has a hyphen, and the underscore form is unknown.
  EXPECT_EQ(run(board_footprint_layer_role_reader, "\"board-outline\"", Origin::Buffered, show_none), "ok ");
  // The first 33 characters reach through the comma and blank after the word, so the list of roles
  // that follows isn't fixed by this test.
  EXPECT_EQ(run(board_footprint_layer_role_reader, "\"board_outline\"", Origin::Buffered, show_none).substr(0, 33),
            "unknown variant `board_outline`, ");

  // The writers append to the string they are given, which is why separators can go in between and
  // one comparison covers all three.
  std::string out;
  // The casts pin the order of the enumerators: value 2 must be the third word of fill_words.
  // Reordering an enum without its words, or the reverse, fails here.
  write_fill_type(static_cast<PlotterFillType>(2), out);
  out += '|';
  write_board_footprint_layer_role(static_cast<BoardFootprintLayerRole>(6), out);
  out += '|';
  write_text_v_align(static_cast<TextVAlign>(0), out);
  EXPECT_EQ(out, "FILLED_WITH_BG_BODYCOLOR|board-outline|GR_TEXT_V_ALIGN_TOP");
  // Matches the bare word and not a JSON value, so no quotes are involved.
  auto m = match_text_render_cache_source_name("native_generated_cache");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, TextRenderCacheSource::NativeGeneratedCache);
}

// A hyperlink is an object with href alone or an array of one string. The string needs at least
// one character, for which a blank is enough.
TEST(Readers, Hyperlink) {
  // An unknown field is refused whether it stands before or after a good href. In ["", "y"] the
  // empty text is reported first, so the element is checked before the surplus is counted.
  const Case cases[] = {
      {"{\"href\": \"x\"}", "ok x", nullptr},
      {"[\"x\"]", "ok x", nullptr},
      {"{\"href\": \" \"}", "ok  ", nullptr},
      {"{\"href\": \"\xF0\x9F\x98\x80\"}", "ok \xF0\x9F\x98\x80", nullptr},
      {"{\"href\": \"\"}", "shorter than 1 characters", nullptr},
      {"[\"\"]", "shorter than 1 characters", nullptr},
      {"{\"href\": null}", "invalid type: null, expected a string", nullptr},
      {"[null]", "invalid type: null, expected a string", nullptr},
      {"{\"href\": 5}", "invalid type: integer `5`, expected a string", nullptr},
      {"{}", "missing field `href`", nullptr},
      {"{\"href\": \"x\", \"rel\": 1}", "unknown field `rel`, expected `href`", nullptr},
      {"{\"rel\": 1, \"href\": \"x\"}", "unknown field `rel`, expected `href`", nullptr},
      {"[]", "invalid length 0, expected struct PlotterHyperlink with 1 element", nullptr},
      {"[\"x\", \"y\"]", "invalid length 2, expected 1 element in sequence", nullptr},
      {"[\"\", \"y\"]", "shorter than 1 characters", nullptr},
      {"true", "invalid type: boolean `true`, expected struct PlotterHyperlink", nullptr},
      {"\"x\"", "invalid type: string \"x\", expected struct PlotterHyperlink", nullptr},
  };
  auto show = [](const PlotterHyperlink& h) { return h.href; };
  for (const Case& c : cases) {
    EXPECT_EQ(run(plotter_hyperlink_record, c.input, Origin::Buffered, show), c.buffered) << c.input;
  }
}

// Numbers appear in these messages as "number" without their value, as the document origin names
// them. Both the object and the array form are accepted, and empty strings are allowed here,
// unlike in a hyperlink.
TEST(Readers, CoordinateSpaceReadStraightFromTheDocument) {
  // The first fault in document order decides: {"z": 1, "unit": 5} names the field, the reverse
  // order names the type. A repeated key is no fault and its last value counts, so "mm" followed
  // by "nm" gives nm. With both fields absent, unit is the one reported.
  const Case cases[] = {
      {"{\"y_axis\": \"down\", \"unit\": \"nm\"}", "ok nm/down", nullptr},
      {"[\"nm\", \"down\"]", "ok nm/down", nullptr},
      {"{\"unit\": \"\", \"y_axis\": \"\"}", "ok /", nullptr},
      {"{}", "missing field `unit`", nullptr},
      {"{\"unit\": \"nm\"}", "missing field `y_axis`", nullptr},
      {"{\"unit\": \"nm\", \"y_axis\": \"down\", \"z\": 1}", "unknown field `z`, expected `unit` or `y_axis`", nullptr},
      {"{\"z\": 1, \"unit\": 5}", "unknown field `z`, expected `unit` or `y_axis`", nullptr},
      {"{\"unit\": 5, \"z\": 1}", "invalid type: number, expected a string", nullptr},
      {"{\"unit\": null, \"y_axis\": \"down\"}", "invalid type: null, expected a string", nullptr},
      {"[]", "invalid length 0, expected struct PlotterCoordinateSpace with 2 elements", nullptr},
      {"[\"nm\"]", "invalid length 1, expected struct PlotterCoordinateSpace with 2 elements", nullptr},
      {"[\"nm\", \"down\", 7]", "invalid length 3, expected fewer elements in array", nullptr},
      {"[5, \"down\"]", "invalid type: number, expected a string", nullptr},
      {"null", "invalid type: null, expected struct PlotterCoordinateSpace", nullptr},
      {"\"nm\"", "invalid type: string \"nm\", expected struct PlotterCoordinateSpace", nullptr},
      {"5", "invalid type: number, expected struct PlotterCoordinateSpace", nullptr},
      {"{\"unit\": \"mm\", \"unit\": \"nm\", \"y_axis\": \"down\"}", "ok nm/down", nullptr},
  };
  for (const Case& c : cases) {
    auto doc = parse_document(c.input);
    ASSERT_TRUE(doc) << c.input;
    auto r = read_plotter_coordinate_space(doc->root());
    // This reader is a plain function and not a reader object that run could take, so success and
    // failure are folded into one text here.
    EXPECT_EQ(r ? "ok " + r->unit + "/" + r->y_axis : r.error().message, c.buffered) << c.input;
  }
}

TEST(Readers, FoundNamesOfTexts) {
  // The accent U+0301 after a plain e is escaped, while the single character é in the last row is
  // kept, so the text isn't normalised first.
  const std::pair<const char*, const char*> cases[] = {
      {"a\"b", "string \"a\\\"b\""},
      {"back\\slash", "string \"back\\\\slash\""},
      {"t\tr\rn\n", "string \"t\\tr\\rn\\n\""},
      {"e\xCC\x81", "string \"e\\u{301}\""},
      {"\xC2\xA0", "string \"\\u{a0}\""},
      {"\x7F", "string \"\\u{7f}\""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "string \"caf\xC3\xA9 \xE2\x82\xAC\""},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(msg::found_string(text), name);
  // The length is given because a view made from the literal alone would end at the NUL, after
  // three characters.
  EXPECT_EQ(msg::found_string(std::string_view("nul\0!", 5)), "string \"nul\\0!\"");
  auto doc = parse_document(R"(["a\u0000", -0.0, 1.0])");
  ASSERT_TRUE(doc);
  auto it = doc->root().elements().begin();
  EXPECT_EQ(found_name(*it, Origin::Buffered), "string \"a\\0\"");
  // Moves on to -0.0, and the next check names the same element again for the other origin. The
  // iterator advances inside the checks, so their order matters.
  EXPECT_EQ(found_name(*++it, Origin::Buffered), "floating point `-0.0`");
  EXPECT_EQ(found_name(*it, Origin::Document), "number");
  EXPECT_EQ(found_name(*++it, Origin::Buffered), "floating point `1.0`");
}

// Keys come out in byte order whatever their order in the text, so a precedes ab and ab precedes
// b. A repeated key is accepted and overwrites the earlier value.
TEST(Readers, TextMapsKeepTheLastValueInKeyOrder) {
  // Walks the map in its own order without sorting, so the joined text also proves the order of
  // the keys.
  auto show = [](const std::map<std::string, std::string>& m) {
    std::string out;
    for (const auto& [k, v] : m) out += k + "=" + v + ";";
    return out;
  };
  EXPECT_EQ(run(text_map_reader, R"({"b": "2", "ab": "1", "a": "0"})", Origin::Buffered, show), "ok a=0;ab=1;b=2;");
  EXPECT_EQ(run(text_map_reader, R"({"a": "1", "a": "2"})", Origin::Buffered, show), "ok a=2;");
  // The message describes the bad value but doesn't name the key it belongs to.
  EXPECT_EQ(run(text_map_reader, R"({"a": 1})", Origin::Buffered, show), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(run(text_map_reader, "null", Origin::Buffered, show), "invalid type: null, expected a map");
  // Repeats the duplicate key through read_request_text, which takes the text itself and not a
  // parsed value, so both ways in must agree on the last value.
  auto r = read_request_text(R"({"a": "1", "a": "2"})", text_map_reader);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("a"), "2");
}

}  // namespace
}  // namespace sarvel::json
