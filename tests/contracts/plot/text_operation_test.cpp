// Text operations, their render cache and their operation context: the
// cases of each reader, for the board family (which reads cache polygons)
// and the cache-free families (symbol, footprint, schematic).
#include "contracts/plot/text_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contracts/json/record.h"
#include "contracts/json/value.h"
#include "contracts/plot/plotter_operation.h"

namespace sarvel::plot {
namespace {

// The message of the cache-free families when `render_cache_polygons` is present at all. Its value
// makes no difference: null, [] and 5 all give it.
constexpr std::string_view kForbids = "cache-free producer text forbids render_cache_polygons";

// A text that doesn't parse comes back with a "parse: " prefix, so a broken input can't be
// mistaken for a message of the reader under test.
template <class Fn>
std::string outcome(Fn read, std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read(doc->root());
  return r ? std::string("ok") : r.error().message;
}

// The sixteen required keys, in an order of their own.
const std::vector<std::pair<std::string, std::string>> kRequired = {
    {"y", "2"},           {"x", "1"},          {"v_align", R"("GR_TEXT_V_ALIGN_TOP")"},
    {"text", R"("R1")"},  {"size_y_nm", "10"}, {"size_x_nm", "10"},
    {"pen_width_nm", "1"}, {"orient_deg", "0"}, {"multiline", "false"},
    {"kind", R"("Text")"}, {"italic", "false"}, {"index", "0"},
    {"h_align", R"("GR_TEXT_H_ALIGN_LEFT")"}, {"font_face", R"("")"}, {"color", R"("#000000")"},
    {"bold", "false"}};

// `before` members first, then the required keys without `drop`, then
// `after`.
std::string text_object(std::vector<std::pair<std::string, std::string>> before,
                        std::vector<std::string> drop = {},
                        std::vector<std::pair<std::string, std::string>> after = {}) {
  // Members are written in the order given, because a read stops at the first one that fails and
  // several cases depend on which comes first.
  std::string out = "{";
  auto add = [&](const std::string& k, const std::string& v) {
    // The text is longer than its opening brace once a member has been written, so the first
    // member gets no comma.
    if (out.size() > 1) out += ",";
    out += "\"" + k + "\":" + v;
  };
  for (auto& [k, v] : before) add(k, v);
  // A required key that also appears in `before` or `after` is left out here, so an override never
  // makes a duplicate key. For example, {"kind","1"} in `before` gives an object that starts with
  // that kind and goes on with the other fifteen keys.
  for (auto& [k, v] : kRequired) {
    bool dropped = false;
    for (auto& d : drop) dropped |= d == k;
    bool replaced = false;
    for (auto& [bk, bv] : before) replaced |= bk == k;
    for (auto& [ak, av] : after) replaced |= ak == k;
    if (!dropped && !replaced) add(k, v);
  }
  for (auto& [k, v] : after) add(k, v);
  return out + "}";
}

// The 26 values in key order; `length` of them, position `at` replaced.
std::string text_array(std::size_t length, std::size_t at = SIZE_MAX, std::string value = {}) {
  // Position decides the meaning here: 2 is `context`, 5 is `index`, 15 is `render_cache`, 17 is
  // `render_cache_polygons` and 25 is `y`. A 27th value follows the 26 real ones so that an
  // overlong array can be built, which makes 27 the largest `length` allowed.
  const std::vector<std::string> values = {
      "false", R"("#000000")", R"({"hyperlink":{"href":"h"}})", R"("")", R"("GR_TEXT_H_ALIGN_LEFT")", "0",
      "false", R"("Text")", "false", R"("F.SilkS")", "false", "false", "0", "1", "false",
      R"([0,"board",true,false,[],"s","native_generated_cache","R1","nm"])", "true", "[]",
      R"("python_generated_cache")", "10", "10", R"("R1")", "false", R"("GR_TEXT_V_ALIGN_TOP")", "1", "2", "0"};
  std::string out = "[";
  // The default `at` is SIZE_MAX, which no index reaches, so without an explicit position nothing
  // is replaced.
  for (std::size_t i = 0; i < length; ++i) out += (i ? "," : "") + (i == at ? value : values[i]);
  return out + "]";
}

// One input with two expected results: `board` for the family that reads cache polygons, and
// `cache_free` for the symbol, footprint and schematic families, which must agree with one
// another.
struct TextCase {
  std::string input;
  std::string board;
  std::string cache_free;
};

// The family is a template argument of the reader, so it is fixed in a lambda that `outcome` can
// call like any other reader.
template <PlotterFamily F>
std::string read_text(std::string_view text) {
  return outcome([](json::Value v) { return read_text_operation<F>(v); }, text);
}

// The field list is in byte order, the same order the positional form uses. The braces hold the
// place of the offending key.
const std::string kTypeMessage = "unknown field `{}`, expected one of `bold`, `color`, `context`, `font_face`, "
                                 "`h_align`, `index`, `italic`, `kind`, `knockout`, `layer`, `mirror`, "
                                 "`multiline`, `orient_deg`, `pen_width_nm`, `polyline_per_segment`, "
                                 "`render_cache`, `render_cache_exact`, `render_cache_polygons`, "
                                 "`render_cache_source`, `size_x_nm`, `size_y_nm`, `text`, `text_as_polygons`, "
                                 "`v_align`, `x`, `y`";
// Works on a copy of the template and swaps its two brace characters for the key, so the shared
// message stays unchanged for the next call.
std::string unknown(std::string key) {
  std::string m = kTypeMessage;
  return m.replace(m.find("{}"), 2, key);
}
// `position` is the zero-based place of the first required value that is missing, which can be
// larger than the number of elements in the array.
std::string short_by(std::size_t position) {
  return "invalid length " + std::to_string(position) + ", expected struct TextOperation with 26 elements";
}

TEST(TextOperation, CasesInBoardAndCacheFreeFamilies) {
  // Two triangles of three points each, a list with real content to set against the empty one.
  const std::string polygons = "[[[0,0],[1,0],[1,1]],[[2,2],[3,2],[3,3]]]";
  // Members are read in the order they stand, and the first failure decides the message. The two
  // columns therefore differ only once `render_cache_polygons` is reached, or when the board
  // family would go on past it. In short arrays, optional positions are passed over: with 2
  // elements, position 2 (`context`) may be absent and the error names 3. With 9, positions 8 to
  // 10 aren't all needed and it names 11. With 17, it names 19, and the cache-free families say
  // the same because position 17 was never given. With 18 elements it was, so they refuse it.
  const TextCase cases[] = {
      {text_object({}), "ok", "ok"},
      {text_object({{"layer", "null"}}), "invalid type: null, expected a string", "invalid type: null, expected a string"},
      {text_object({{"knockout", "null"}}), "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean"},
      {text_object({{"context", "null"}}), "invalid type: null, expected struct PlotterOperationContext",
       "invalid type: null, expected struct PlotterOperationContext"},
      {text_object({{"render_cache", "null"}}), "invalid type: null, expected struct TextRenderCache",
       "invalid type: null, expected struct TextRenderCache"},
      {text_object({{"render_cache_source", "null"}}), "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {text_object({{"render_cache_polygons", "null"}}), "invalid type: null, expected a sequence",
       std::string(kForbids)},
      {text_object({{"render_cache_polygons", "[]"}}), "ok", std::string(kForbids)},
      {text_object({{"render_cache_polygons", polygons}}), "ok", std::string(kForbids)},
      {text_object({{"render_cache_polygons", "5"}}), "invalid type: integer `5`, expected a sequence",
       std::string(kForbids)},
      {"{}", "missing field `bold`", "missing field `bold`"},
      {text_object({}, {"italic", "y"}), "missing field `italic`", "missing field `italic`"},
      {text_object({}, {"kind"}), "missing field `kind`", "missing field `kind`"},
      {text_object({{"Bold", "true"}}), unknown("Bold"), unknown("Bold")},
      {text_object({{"tex", "\"\""}}), unknown("tex"), unknown("tex")},
      {text_object({{"kind", R"("text")"}}), "expected operation kind Text", "expected operation kind Text"},
      {text_object({{"kind", "1"}}), "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string"},
      // A failing member before the refused key wins; the refused key wins
      // over later members and over missing keys.
      {text_object({{"color", "5"}, {"render_cache_polygons", "[]"}}),
       "invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string"},
      {text_object({{"render_cache_polygons", "[]"}, {"color", "5"}}),
       "invalid type: integer `5`, expected a string", std::string(kForbids)},
      {text_object({{"render_cache_polygons", "[]"}}, {"bold"}), "missing field `bold`", std::string(kForbids)},
      {text_object({{"render_cache", R"({"angle":1,"coordinate_space":"footprint_local","exact":false,"polygons":[],"schema":"","source":"existing_file_cache","text":"x","unit":"mm"})"},
                    {"render_cache_exact", "false"},
                    {"render_cache_source", R"({"native_generated_cache":null})"},
                    {"text_as_polygons", "true"}}),
       "ok", "ok"},
      {text_object({{"orient_deg", R"("90")"}}), R"(invalid type: string "90", expected f64)",
       R"(invalid type: string "90", expected f64)"},
      {text_object({{"orient_deg", "null"}}), "invalid type: null, expected f64", "invalid type: null, expected f64"},
      {text_object({{"index", "-1"}}), "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32"},
      {text_object({{"index", "4294967296"}}), "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32"},
      {text_object({{"index", "1.5"}}), "invalid type: floating point `1.5`, expected u32",
       "invalid type: floating point `1.5`, expected u32"},
      {text_object({{"text", R"("")"}, {"color", R"("anything")"}, {"size_x_nm", "-5"}}), "ok", "ok"},
      // Positional form.
      {text_array(26), "ok", std::string(kForbids)},
      {text_array(27), "invalid length 27, expected 26 elements in sequence", std::string(kForbids)},
      {text_array(25), short_by(25), std::string(kForbids)},
      {text_array(2), short_by(3), short_by(3)},
      {text_array(9), short_by(11), short_by(11)},
      {text_array(17), short_by(19), short_by(19)},
      {text_array(18), short_by(19), std::string(kForbids)},
      {text_array(26, 2, "null"), "invalid type: null, expected struct PlotterOperationContext",
       "invalid type: null, expected struct PlotterOperationContext"},
      {text_array(26, 5, R"("0")"), R"(invalid type: string "0", expected u32)",
       R"(invalid type: string "0", expected u32)"},
      {text_array(26, 15, "null"), "invalid type: null, expected struct TextRenderCache",
       "invalid type: null, expected struct TextRenderCache"},
      {text_array(26, 17, "null"), "invalid type: null, expected a sequence", std::string(kForbids)},
      {text_array(26, 25, "null"), "invalid type: null, expected i64", std::string(kForbids)},
  };
  // All four families run on each input, and the trace names the input when one of them departs
  // from the table.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_text<PlotterFamily::Board>(c.input), c.board);
    EXPECT_EQ(read_text<PlotterFamily::Symbol>(c.input), c.cache_free);
    EXPECT_EQ(read_text<PlotterFamily::Footprint>(c.input), c.cache_free);
    EXPECT_EQ(read_text<PlotterFamily::Schematic>(c.input), c.cache_free);
  }
  // Through the union only its own message is left.
  for (PlotterFamily f : kPlotterFamilies) {
    // An empty polygon list is enough to tell the families apart: the board union accepts it. In
    // the others the text reader's specific refusal is replaced by the union's general message.
    std::string t = text_object({{"render_cache_polygons", "[]"}});
    // Here the family is an ordinary run-time argument, so the lambda captures it instead of
    // naming it as a template argument.
    EXPECT_EQ(outcome([f](json::Value v) { return read_plotter_operation(f, v); }, t),
              f == PlotterFamily::Board ? "ok" : "data did not match any variant of untagged enum PlotterOperation");
  }
}

TEST(TextOperation, AbsentKeysAreUnstatedAndDifferFromFalse) {
  std::string bare = text_object({});
  std::string with_false = text_object({{"knockout", "false"}});
  std::string with_polygons = text_object({{"render_cache_polygons", "[[[0,0],[1,1]]]"}});
  std::string with_empty = text_object({{"render_cache_polygons", "[]"}});
  // The documents are held in named variables, so they stay alive for as long as the operations
  // read from them are used.
  auto d1 = json::parse_document(bare), d2 = json::parse_document(with_false),
       d3 = json::parse_document(with_polygons), d4 = json::parse_document(with_empty);
  auto a = read_text_operation<PlotterFamily::Symbol>(d1->root());
  auto b = read_text_operation<PlotterFamily::Symbol>(d2->root());
  ASSERT_TRUE(a && b);
  // None of the optional members may be set after reading an object with just the required keys.
  // One chain covers them all, so a failure here doesn't say which member was set.
  EXPECT_FALSE(a->context() || a->render_cache() || a->knockout || a->layer || a->mirror || a->polyline_per_segment ||
               a->render_cache_exact || a->render_cache_source || a->text_as_polygons);
  // The polygon accessor has no unstated form of its own: an absent key shows up as an empty list.
  EXPECT_TRUE(a->render_cache_polygons().empty());
  EXPECT_EQ(b->knockout, false);
  // The two operations differ only in `knockout`, absent in one and false in the other. Equality
  // must see that difference, or an operation that states false would pass for one that says
  // nothing.
  EXPECT_NE(*a, *b);
  auto p = read_text_operation<PlotterFamily::Board>(d3->root());
  auto e = read_text_operation<PlotterFamily::Board>(d4->root());
  auto none = read_text_operation<PlotterFamily::Board>(d1->root());
  ASSERT_TRUE(p && e && none);
  // One polygon of two points, read in full, which shows that the board reader keeps the
  // coordinates and doesn't merely accept the key.
  EXPECT_EQ(p->render_cache_polygons(), (PolylineList{{{0, 0}, {1, 1}}}));
  EXPECT_EQ(*e, *none);  // [] reads like an absent key
}

// ---- the render cache ----

constexpr std::string_view kCacheKeys =
    "one of `angle`, `coordinate_space`, `exact`, `knockout`, `polygons`, `schema`, `source`, `text`, `unit`";

// The nine values follow the sorted key names, from `angle` at 0 through `knockout` at 3 to `unit`
// at 8. A tenth value is there only to build an array that is too long.
std::string cache_array(std::size_t length, std::size_t at = SIZE_MAX, std::string value = {}) {
  const std::vector<std::string> values = {"0", R"("board")", "true", "false", "[]", R"("s")",
                                           R"("existing_file_cache")", R"("t")", R"("nm")", "0"};
  std::string out = "[";
  for (std::size_t i = 0; i < length; ++i) out += (i ? "," : "") + (i == at ? value : values[i]);
  return out + "]";
}
// `extra` is raw JSON member text placed at the front, so its members are read before the
// defaults. `drop` names one default key to leave out, and an empty `drop` matches none.
std::string cache_object(std::string extra, std::string drop = {}) {
  const std::vector<std::pair<std::string, std::string>> base = {
      {"unit", R"("nm")"}, {"text", R"("t")"}, {"source", R"("existing_file_cache")"}, {"schema", R"("s")"},
      {"polygons", "[]"},  {"exact", "true"},  {"coordinate_space", R"("board")"},     {"angle", "0"}};
  std::string out = "{" + extra;
  for (auto& [k, v] : base) {
    // A default is skipped when its quoted name occurs anywhere in `extra`, so an override never
    // doubles a key. The search is plain text and also sees nested keys and string values, so
    // `extra` shouldn't contain a default's name there. With `"angle":12.5` the object gets that
    // angle and the seven other defaults.
    if (k == drop || extra.find("\"" + k + "\"") != std::string::npos) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + k + "\":" + v;
  }
  return out + "}";
}

TEST(TextRenderCache, Cases) {
  auto cache = [](std::string_view t) { return outcome(read_text_render_cache, t); };
  // The spelling of an exponent matters to `angle`: 1e+16 reads, while 1e16 and 1e2 are refused
  // and reported as a map. A polygon is an object with `contours` or an array of one element, so
  // `[[[[1,1]]]]` is a polygon, its contour list, one contour and one point. `source` is a name or
  // a map with exactly one such name set to null. An array of 3 elements reports length 4, since
  // position 3 (`knockout`) may be absent but `polygons` may not, while 2 elements stop at `exact`
  // and report 2.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `angle`"},
      {cache_object("", "unit"), "missing field `unit`"},
      {cache_object(""), "ok"},
      {cache_object(R"("knockout":null)"), "invalid type: null, expected a boolean"},
      {cache_object(R"("exact":null)"), "invalid type: null, expected a boolean"},
      {cache_object(R"("angle":12.5)"), "ok"},
      {cache_object(R"("angle":1e2)"), "invalid type: map, expected f64"},
      {cache_object(R"("angle":1e+16)"), "ok"},
      {cache_object(R"("angle":1e16)"), "invalid type: map, expected f64"},
      {cache_object(R"("angle":null)"), "invalid type: null, expected f64"},
      {cache_object(R"("schema":"","unit":"furlong","text":"other")"), "ok"},
      {cache_object(R"("polygons":[{"contours":[]},[[[[1,1]]]]])"), "ok"},
      {cache_object(R"("polygons":[[[],[]]])"), "invalid length 2, expected 1 element in sequence"},
      {cache_object(R"("polygons":[{"contours":[],"holes":[]}])"), "unknown field `holes`, expected `contours`"},
      {cache_object(R"("polygons":[[]])"), "invalid length 0, expected struct TextRenderCachePolygon with 1 element"},
      {cache_object(R"("polygons":[null])"), "invalid type: null, expected struct TextRenderCachePolygon"},
      {cache_object(R"("polygons":[{}])"), "missing field `contours`"},
      {cache_object(R"("polygons":{})"), "invalid type: map, expected a sequence"},
      {cache_object(R"("angel":0)"), "unknown field `angel`, expected " + std::string(kCacheKeys)},
      {cache_array(9), "ok"},
      {cache_array(10), "invalid length 10, expected 9 elements in sequence"},
      {cache_array(8), "invalid length 8, expected struct TextRenderCache with 9 elements"},
      {cache_array(3), "invalid length 4, expected struct TextRenderCache with 9 elements"},
      {cache_array(2), "invalid length 2, expected struct TextRenderCache with 9 elements"},
      {cache_array(9, 3, "null"), "invalid type: null, expected a boolean"},
      {cache_object(R"("source":"native_generated_cache")"), "ok"},
      {cache_object(R"("source":{"native_generated_cache":null})"), "ok"},
      {cache_object(R"("source":{"native_generated_cache":1})"), "invalid type: integer `1`, expected unit"},
      {cache_object(R"("source":{})"), "invalid value: map, expected map with a single key"},
      {cache_object(R"("source":{"existing_file_cache":null,"native_generated_cache":null})"),
       "invalid value: map, expected map with a single key"},
      {cache_object(R"("source":"Native_generated_cache")"),
       "unknown variant `Native_generated_cache`, expected one of `existing_file_cache`, `python_generated_cache`, "
       "`native_generated_cache`"},
      {cache_object(R"("source":2)"), "invalid type: integer `2`, expected string or map"},
      {"null", "invalid type: null, expected struct TextRenderCache"},
  };
  // The input is printed with a mismatch, as several rows share the same expected message.
  for (const auto& [input, expected] : cases) EXPECT_EQ(cache(input), expected) << input;

  // Unstated, false and true are three states; a positional cache always
  // states its knockout.
  std::string absent = cache_object(""), no = cache_object(R"("knockout":false)"), nine = cache_array(9);
  // The three documents hold the same kind of cache and vary in how `knockout` is given: not at
  // all, as a false member, and as the false at position 3 of the array.
  auto a = json::parse_document(absent), b = json::parse_document(no), c = json::parse_document(nine);
  auto ra = read_text_render_cache(a->root()), rb = read_text_render_cache(b->root()),
       rc = read_text_render_cache(c->root());
  ASSERT_TRUE(ra && rb && rc);
  EXPECT_EQ(ra->knockout, std::nullopt);
  EXPECT_EQ(rb->knockout, false);
  EXPECT_EQ(rc->knockout, false);
  EXPECT_NE(*ra, *rb);
}

TEST(PlotterOperationContext, Cases) {
  auto context = [](std::string_view t) { return outcome(read_plotter_operation_context, t); };
  // Both levels accept an object or a one-element array, so `[["a"]]` is a context around a
  // hyperlink around its target. With two elements the first is read before the surplus is
  // noticed: a good first one gives "invalid length 2", but an empty `href` fails on its own
  // length rule and that message wins.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"hyperlink":{"href":"a"}})", "ok"},
      {R"([{"href":"a"}])", "ok"},
      {R"([["a"]])", "ok"},
      {"{}", "missing field `hyperlink`"},
      {"[]", "invalid length 0, expected struct PlotterOperationContext with 1 element"},
      {R"([{"href":"a"},{"href":"b"}])", "invalid length 2, expected 1 element in sequence"},
      {R"([{"href":""},{"href":"b"}])", "shorter than 1 characters"},
      {R"({"hyperlink":null})", "invalid type: null, expected struct PlotterHyperlink"},
      {R"({"hyperlink":[]})", "invalid length 0, expected struct PlotterHyperlink with 1 element"},
      {"null", "invalid type: null, expected struct PlotterOperationContext"},
      {R"({"hyperlink":{"href":"a"},"target":1})", "unknown field `target`, expected `hyperlink`"},
      {R"({"Hyperlink":{"href":"a"}})", "unknown field `Hyperlink`, expected `hyperlink`"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(context(input), expected) << input;
}

TEST(PlotterOperationContext, TheTargetIsTheDecodedText) {
  for (auto [input, href] : {std::pair{R"({"hyperlink":{"href":"https://x/a\u0062"}})", "https://x/ab"},
                             std::pair{R"([["\u00e9"]])", "\xC3\xA9"}, std::pair{R"([["x"]])", "x"}}) {
    auto doc = json::parse_document(input);
    ASSERT_TRUE(doc);
    auto c = read_plotter_operation_context(doc->root());
    ASSERT_TRUE(c) << input;
    EXPECT_EQ(c->hyperlink.href, href);
  }
}

TEST(ElementSteps, TakeCountAndReportTheEnd) {
  // One readable cache followed by a null takes the cursor through all three results: a value, an
  // error and the end.
  std::string text = "[" + cache_array(9) + ",null]";
  auto doc = json::parse_document(text);
  json::ElementCursor cursor = json::ElementCursor::over(doc->root());
  auto first = next_text_render_cache_element(cursor);
  // Both checks are needed: the first says that the step didn't fail, the second that it delivered
  // an element and not the end.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(cursor.count, 1u);
  auto second = next_text_render_cache_element(cursor);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "invalid type: null, expected struct TextRenderCache");
  EXPECT_EQ(cursor.count, 2u);  // a failing element stays counted
  // The failed step had already moved past the null, so this call finds the end and doesn't report
  // the same error again. A caller that wants to stop at the first error has to do so itself.
  auto end = next_text_render_cache_element(cursor);
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
  EXPECT_EQ(cursor.count, 2u);
}

}  // namespace
}  // namespace sarvel::plot
