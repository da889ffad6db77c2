// End-to-end runs of render-svg requests: every reading and validation
// check in its order, each a passing request with one piece changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/std_hash_collisions.h"
#include "native/render_svg/contract_cases.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// " at line 1 column N" for the first `token` of `text` (searched from `after` on).
std::string at(const std::string& text, std::string_view token, std::string_view after = {}) {
  // A missing `after` makes start npos, and a search from npos finds nothing, so a lost anchor
  // fails the same expectation as a lost token. `after` is itself searched from the beginning of
  // the text, so its first occurrence has to stand before the wanted token with no equal token in
  // between.
  std::size_t start = after.empty() ? 0 : text.find(after);
  std::size_t pos = text.find(token, start);
  // An EXPECT and not an ASSERT, because the ASSERT macros return void and cannot stand in a
  // function that returns a string.
  EXPECT_NE(pos, std::string::npos) << token;
  // Columns count bytes from 1 and point at the token's first byte: in `{"extra":1,...` the key's
  // quotation mark is at offset 1, so column 2. The line is fixed at 1, which holds only while no
  // line feed comes before the token.
  return " at line 1 column " + std::to_string(pos + 1);
}

// The same for the last `token` of `text`.
std::string at_last(const std::string& text, std::string_view token) {
  // Searching from the end finds the bracket that closes the whole request, where the same
  // character also closes many inner values.
  std::size_t pos = text.rfind(token);
  EXPECT_NE(pos, std::string::npos) << token;
  return " at line 1 column " + std::to_string(pos + 1);
}

// Carries the whole expected message, since the three refusal forms built below differ in more
// than a code and a path.
struct Case {
  const char* name;
  std::string input;
  std::string message;  // the envelope's message; empty when accepted
};

// Runs the engine once for each case. A refusal must leave stdout empty, write exactly one
// envelope to stderr and exit with 1. The checks are EXPECTs, so one failing case does not hide
// those after it, and the name tells which case it was.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EngineRun run = run_engine({"render-svg"}, c.input);
    if (c.message.empty()) {
      expect_accepted(run, c.input, c.name);
    } else {
      EXPECT_EQ(run.stdout_text, "") << c.name;
      EXPECT_EQ(run.stderr_text, envelope_line("request", c.message)) << c.name;
      EXPECT_EQ(run.status, 1) << c.name;
    }
  }
}

// For input that is well-formed JSON but does not fit the typed record: an unknown or repeated
// key, a wrong type, a wrong length. The message has to carry its own position, which the callers
// append with at() or at_last().
std::string json(std::string message) { return "invalid native SVG request: native transport JSON: " + message; }
// For a request that was read in full and then failed validation. It is located by a path instead
// of a column, as in `invalid_viewport at $.viewport: ...`.
std::string contract(std::string code, std::string path, std::string message) {
  return "invalid native SVG request: native transport contract: " + code + " at " + path + ": " + message;
}
// What is not JSON at all is refused by the structural pre-scan, before
// any reading.
std::string prescan(std::string message) { return "invalid native svg request: " + message; }

// The names stand in alphabetical order, which is also the order of the elements in the positional
// form of the request.
const std::string kKeys = "one of `document`, `limits`, `profile`, `type`, `version`, `viewport`";

TEST(RenderRequest, ReadingTheRequestRecord) {
  const std::string base = symbol_request();
  const std::string doc = R"({"kind":"symbol","value":)" + kSymbolDocument + "}";
  // The elements follow the key order of kKeys: document, limits, profile, type, version,
  // viewport. No names are left to tell them apart, so the order alone gives each its meaning.
  const std::string array_form = "[" + doc + "," + kLimits +
                                 R"(,"plotter-base-a0","sarvel.native.svg.request","a0",)" + kViewport + "]";
  // Seven elements are still well-formed JSON, so the pre-scan lets them through and the typed
  // reader refuses at the seventh. Including the bracket in the searched text ties the edit to the
  // end of the record.
  const std::string seventh = replaced(array_form, kViewport + "]", kViewport + ",1]");
  const std::string five = replaced(array_form, "," + kViewport, "");
  // A comma before the closing bracket is not JSON, so here the pre-scan answers and the column is
  // that of the bracket.
  const std::string comma = replaced(array_form, kViewport + "]", kViewport + ",]");
  // Dropping the base's opening brace with substr(1) lets the new member go first, so the unknown
  // key is met before the other members.
  const std::string extra = "{\"extra\":1," + base.substr(1);
  // An empty value right after the long document: the pre-scan tree must
  // hand the document over without stepping past it.
  const std::string empty_object = replaced(base, ",\"limits\":", ",\"extra\":{},\"limits\":");
  const std::string empty_list = replaced(base, ",\"limits\":", ",\"extra\":[],\"limits\":");
  // The added `type` comes after the real one. Its value "x" makes the second occurrence findable,
  // and the expected column is that of this second key.
  const std::string twice = replaced(base, R"("version":"a0")", R"("type":"x","version":"a0")");
  // Two keys are missing, limits and viewport, and only the first of them is reported. The
  // position is the closing brace, since a key can be known to be missing only once the object
  // ends.
  const std::string missing = replaced(replaced(base, R"("limits":)" + kLimits + ",", ""), R"(,"viewport":)" + kViewport, "");
  const std::string trailing = base + " \n x";
  run_cases({
      {"object form", base, ""},
      {"array form in key order", array_form, ""},
      {"white space around it", " \r\n\t" + base + " \r\n\t", ""},
      {"not a record", R"("x")", json(R"(invalid type: string "x", expected struct NativeSvgRenderRequestA0 at line 1 column 1)")},
      {"unknown key", extra, json("unknown field `extra`, expected " + kKeys + at(extra, "\"extra\""))},
      {"unknown empty object after the document", empty_object,
       json("unknown field `extra`, expected " + kKeys + at(empty_object, "\"extra\""))},
      {"unknown empty list after the document", empty_list,
       json("unknown field `extra`, expected " + kKeys + at(empty_list, "\"extra\""))},
      {"repeated key", twice, json("duplicate field `type`" + at(twice, R"("type":"x")"))},
      {"first missing key in declaration order", missing, json("missing field `limits`" + at_last(missing, "}"))},
      {"five elements", five,
       json("invalid length 5, expected struct NativeSvgRenderRequestA0 with 6 elements" + at_last(five, "]"))},
      {"a seventh element", seventh, json("trailing characters" + at_last(seventh, "1]"))},
      {"a trailing comma", comma, prescan("trailing comma" + at_last(comma, "]"))},
      {"trailing characters", trailing, prescan("trailing characters at line 2 column 2")},
  });
}

TEST(RenderRequest, ReadingTheViewportAndTheLimits) {
  const std::string base = symbol_request();
  // Both helpers start their search at the name of the member, so that an equal key earlier in the
  // request is left as it is.
  auto viewport = [&](std::string_view from, std::string_view to) { return replaced(base, from, to, "\"viewport\""); };
  auto limits = [&](std::string_view from, std::string_view to) { return replaced(base, from, to, "\"limits\""); };
  // Zero is a well-formed integer, so it is refused as an invalid value. The fraction and the
  // exponent below are refused as an invalid type.
  const std::string zero_height = viewport("\"height_nm\":100", "\"height_nm\":0");
  const std::string negative_width = viewport("\"width_nm\":100", "\"width_nm\":-1");
  const std::string fraction = viewport("\"width_nm\":100", "\"width_nm\":1.5");
  // 1e2 equals the accepted 100, but the spelling decides: a number written with an exponent does
  // not count as an integer.
  const std::string exponent = viewport("\"height_nm\":100", "\"height_nm\":1e2");
  // 9007199254740992 is 2^53, one past the largest safe integer. For the origin this is caught
  // while reading and gives a column. The same number as a width passes the reading and is refused
  // later by validation, with a path.
  const std::string unsafe_x = viewport("\"min_x_nm\":0", "\"min_x_nm\":9007199254740992");
  const std::string unsafe_y = viewport("\"min_y_nm\":-5", "\"min_y_nm\":-9007199254740992");
  const std::string float_x = viewport("\"min_x_nm\":0", "\"min_x_nm\":0.5");
  // The positional order is height, min_x, min_y, width, so the element left out is the width.
  const std::string short_viewport = replaced(base, kViewport, "[100,0,0]");
  // Renaming min_x_nm leaves one key unknown and one missing. The unknown key is the one reported,
  // as it is met before the object ends.
  const std::string unknown_viewport = viewport("\"min_x_nm\"", "\"min_z_nm\"");
  // The value is the accepted one, only without its quotation marks: the 64-bit limits are texts,
  // and a number is not converted.
  const std::string number_limit = limits("\"max_points\":\"100\"", "\"max_points\":100");
  // 4294967296 is 2^32, one more than a u32 holds. The case with 4294967295 in max_block_depth
  // shows the largest accepted value.
  const std::string wide_records = limits("\"max_records\":10", "\"max_records\":4294967296");
  const std::string negative_depth = limits("\"max_block_depth\":8", "\"max_block_depth\":-1");
  // In key order the three plain integers are elements 1, 3 and 5 (block depth, operations,
  // records) and the rest are texts. The tenth, max_text_bytes, is the one left out.
  const std::string short_limits = replaced(base, kLimits, R"([8,"100",10,"100",10,"1000","100000","100000","100"])");
  run_cases({
      {"safe extremes of the origin",
       viewport("\"min_x_nm\":0,\"min_y_nm\":-5", "\"min_x_nm\":-9007199254740991,\"min_y_nm\":9007199254740991"), ""},
      {"positional viewport and limits",
       replaced(replaced(base, kViewport, "[100,0,-5,100]"), kLimits,
                R"([8,"100",10,"100",10,"1000","100000","100000","100","100"])"),
       ""},
      {"limits at their integer ceilings",
       limits("\"max_block_depth\":8", "\"max_block_depth\":4294967295"), ""},
      {"zero height", zero_height,
       json("invalid value: integer `0`, expected a nonzero u64" + at(zero_height, "0", "\"height_nm\""))},
      {"negative width", negative_width,
       json("invalid value: integer `-1`, expected a nonzero u64" + at(negative_width, "-1", "\"viewport\""))},
      {"fraction", fraction, json("invalid type: number, expected a nonzero u64" + at(fraction, "1.5"))},
      {"exponent", exponent, json("invalid type: number, expected a nonzero u64" + at(exponent, "1e2"))},
      {"origin beyond the safe range", unsafe_x,
       json("9007199254740992 is outside the JavaScript safe-integer range" + at(unsafe_x, "9007199254740992"))},
      {"origin below the safe range", unsafe_y,
       json("-9007199254740992 is outside the JavaScript safe-integer range" + at(unsafe_y, "-9007199254740992"))},
      {"fractional origin", float_x, json("invalid type: number, expected i64" + at(float_x, "0.5"))},
      {"short viewport", short_viewport,
       json("invalid length 3, expected struct NativeSvgViewport with 4 elements" + at(short_viewport, "]", "[100,0,0"))},
      {"unknown viewport key", unknown_viewport,
       json("unknown field `min_z_nm`, expected one of `height_nm`, `min_x_nm`, `min_y_nm`, `width_nm`" +
            at(unknown_viewport, "\"min_z_nm\""))},
      {"a number for a text limit", number_limit,
       json("invalid type: integer `100`, expected a string" + at(number_limit, "100,", "\"max_points\""))},
      {"an integer limit above u32", wide_records,
       json("invalid value: integer `4294967296`, expected u32" + at(wide_records, "4294967296"))},
      {"a negative integer limit", negative_depth,
       json("invalid value: integer `-1`, expected u32" + at(negative_depth, "-1", "\"limits\""))},
      {"nine limits", short_limits,
       json("invalid length 9, expected struct NativeSvgRenderLimits with 10 elements" +
            at(short_limits, "]", "[8,\"100\""))},
  });
}

TEST(RenderRequest, ReadingTheDocumentMemberAndChoosingItsFamily) {
  const std::string base = symbol_request();
  const std::string doc = R"({"kind":"symbol","value":)" + kSymbolDocument + "}";
  auto with_document = [](const std::string& member) { return svg_request(member); };
  // From here to the three-element form the envelope around the document is malformed. The reader
  // tries the document as a whole, so the expected column is that of its opening brace or bracket,
  // not of the key or element at fault.
  const std::string third_key = with_document(R"({"kind":"symbol","other":1,"value":)" + kSymbolDocument + "}");
  const std::string repeated_kind = with_document(R"({"kind":"symbol","kind":"symbol","value":)" + kSymbolDocument + "}");
  const std::string repeated_value = with_document(R"({"kind":"symbol","value":1,"value":)" + kSymbolDocument + "}");
  const std::string no_value = with_document(R"({"kind":"symbol"})");
  const std::string number_kind = with_document(R"({"kind":5,"value":)" + kSymbolDocument + "}");
  const std::string three = with_document(R"(["symbol",)" + kSymbolDocument + ",1]");
  // A kind that is text passes the reading whatever its spelling, and validation then refuses it
  // with a path. The unknown kind `library` gets the same answer even though its value is null.
  const std::string capital = with_document(R"({"kind":"Symbol","value":)" + kSymbolDocument + "}");
  // Carries two faults at once, an unsupported kind and a stray x. The pre-scan answer is
  // expected, which fixes that the whole text is scanned before the kind is looked at.
  const std::string capital_trailing = capital + "x";
  const std::string unsupported_kind = contract("unsupported_contract", "$.document.kind",
                                                "native SVG document kind is unsupported");
  const std::string no_variant = "data did not match any variant of untagged enum NativeSvgPlotDocument";
  run_cases({
      {"document as [kind, value]", with_document(R"(["symbol",)" + kSymbolDocument + "]"), ""},
      {"value before kind", with_document(R"({"value":)" + kSymbolDocument + R"(,"kind":"symbol"})"), ""},
      {"a third key", third_key, json(no_variant + at(third_key, "{\"kind\""))},
      {"a repeated kind", repeated_kind, json(no_variant + at(repeated_kind, "{\"kind\""))},
      {"a repeated value", repeated_value, json(no_variant + at(repeated_value, "{\"kind\""))},
      {"no value", no_value, json(no_variant + at(no_value, "{\"kind\""))},
      {"a kind that is no text", number_kind, json(no_variant + at(number_kind, "{\"kind\""))},
      {"three elements", three, json(no_variant + at(three, "[\"symbol\""))},
      {"a kind in capitals", capital, unsupported_kind},
      {"an unknown kind", with_document(R"({"kind":"library","value":null})"), unsupported_kind},
      {"the kind is chosen after the trailing characters", capital_trailing,
       prescan("trailing characters" + at_last(capital_trailing, "x"))},
  });
}

TEST(RenderRequest, ValidationInItsFixedOrder) {
  const std::string base = symbol_request();
  // Takes the text by value so that calls can be nested: set(set(base, ...), ...) puts two faults
  // into one request.
  auto set = [&](std::string text, std::string_view from, std::string_view to, std::string_view after = {}) {
    return replaced(std::move(text), from, to, after);
  };
  const std::string literal = "native transport literal does not match the a0 contract";
  const std::string unsafe = "native SVG viewport dimensions must remain JavaScript-safe";
  const std::string decimal = "native limit must be canonical unsigned 64-bit decimal";
  // 2^53 fits a u64 and is not zero, so reading accepts it and the JavaScript bound is left to
  // validation.
  const std::string wide_width = set(base, "\"width_nm\":100", "\"width_nm\":9007199254740992");
  const std::string bad_points = set(base, "\"max_points\":\"100\"", "\"max_points\":\"x\"");
  // The order is type, version, profile, viewport, limits, document. The cases named "before" hold
  // two faults and expect the earlier one, so moving a check changes their answer.
  std::vector<Case> cases = {
      {"type with a trailing blank", set(base, "svg.request\"", "svg.request \""),
       contract("unsupported_contract", "$.type", literal)},
      {"the result type", set(base, "svg.request\"", "svg.result\""), contract("unsupported_contract", "$.type", literal)},
      {"version in capitals", set(base, "\"version\":\"a0\"", "\"version\":\"A0\""),
       contract("unsupported_contract", "$.version", literal)},
      {"version before profile",
       set(set(base, "\"version\":\"a0\"", "\"version\":\"a1\""), "plotter-base-a0", "plotter-base-a1"),
       contract("unsupported_contract", "$.version", literal)},
      {"profile", set(base, "plotter-base-a0", "plotter-base"), contract("unsupported_contract", "$.profile", literal)},
      {"profile before the viewport", set(set(base, "plotter-base-a0", "p"), "\"width_nm\":100", "\"width_nm\":9007199254740992"),
       contract("unsupported_contract", "$.profile", literal)},
      {"width at 2^53", wide_width, contract("invalid_viewport", "$.viewport", unsafe)},
      {"height at 2^53", set(base, "\"height_nm\":100", "\"height_nm\":18446744073709551615"),
       contract("invalid_viewport", "$.viewport", unsafe)},
      {"largest safe dimensions",
       set(set(base, "\"height_nm\":100", "\"height_nm\":9007199254740991"), "\"width_nm\":100",
           "\"width_nm\":9007199254740991"),
       ""},
      {"the viewport before the limits", set(wide_width, "\"max_points\":\"100\"", "\"max_points\":\"x\""),
       contract("invalid_viewport", "$.viewport", unsafe)},
      {"the limits before the document", set(bad_points, "\"kind\":\"lib_symbol\"", "\"kind\":5"),
       contract("invalid_uint64", "$.limits.max_points", decimal)},
  };
  // Limit texts: accepted forms, and each refused form at max_points.
  for (const char* good : {"0", "18446744073709551615"}) {
    // Zero and 2^64 - 1 are the two ends of the accepted range. The text serves as the case name
    // too.
    cases.push_back({good, set(base, "\"max_points\":\"100\"", std::string("\"max_points\":\"") + good + "\""), ""});
  }
  // Every entry is a JSON string and so passes the reading. Refused are a leading zero, a sign, a
  // fraction, blanks, the empty text, a hexadecimal prefix and 2^64, which is one too many.
  for (const char* bad : {"00", "+1", "-1", "1.0", " 1", "", "18446744073709551616", "1 ", "0x1"}) {
    cases.push_back({bad, set(base, "\"max_points\":\"100\"", std::string("\"max_points\":\"") + bad + "\""),
                     contract("invalid_uint64", "$.limits.max_points", decimal)});
  }
  // The seven texts in their order: with this limit and every later one
  // bad, this one is reported.
  const char* order[] = {"max_points",    "max_text_bytes", "max_image_encoded_bytes", "max_svg_elements",
                         "max_render_work", "max_svg_bytes", "max_result_bytes"};
  // With i = 5 both max_svg_bytes and max_result_bytes become "abc" and max_svg_bytes is expected.
  // This is the order of the checks, not the key order of the record, where max_result_bytes comes
  // before max_svg_bytes.
  for (std::size_t i = 0; i < 7; ++i) {
    std::string text = base;
    for (std::size_t k = i; k < 7; ++k) {
      // The key is taken together with the opening quotation mark of its value, so at_key +
      // key.size() is the first digit. Each name in `order` must occur in the base request as a
      // text limit.
      std::string key = std::string("\"") + order[k] + "\":\"";
      std::size_t at_key = text.find(key);
      std::size_t end = text.find('"', at_key + key.size());
      text.replace(at_key + key.size(), end - at_key - key.size(), "abc");
    }
    cases.push_back({order[i], text, contract("invalid_uint64", std::string("$.limits.") + order[i], decimal)});
  }
  run_cases(cases);
}

TEST(RenderRequest, AnExtraObjectOfCollidingKeysAnswersAsOneOfRandomKeys) {
  // 20,000 keys that share one std::hash, the middle one given twice, so
  // that the pre-scan tree merges the object, against random keys of the
  // same shape: the member is refused only after the whole tree is built,
  // and both answers are that refusal.
  constexpr std::size_t kCount = 20000;
  // The keys are pasted in unescaped, so they must be plain JSON string content, and there must be
  // more than kCount / 2 of them. The loop ends each member with a comma, and the repeated key,
  // keys[10000] with value -1, closes the object.
  auto with_extra = [&](const std::vector<std::string>& keys) {
    std::string object = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) object += "\"" + keys[i] + "\":" + std::to_string(i) + ",";
    object += "\"" + keys[kCount / 2] + "\":-1}";
    return "{\"extra\":" + object + "," + symbol_request().substr(1);
  };
  const EngineRun flood = run_engine({"render-svg"}, with_extra(bench::std_hash_colliding_keys(kCount)));
  const EngineRun control = run_engine({"render-svg"}, with_extra(bench::random_keys_like_collisions(kCount)));
  // Only the control run is held to the written-out message. The flood run is then compared with
  // the control, so the two must agree in both streams and in status. Nothing here measures time.
  EXPECT_EQ(control.stderr_text, envelope_line("request", json("unknown field `extra`, expected " + kKeys +
                                                              " at line 1 column 2")));
  EXPECT_EQ(flood.stdout_text, control.stdout_text);
  EXPECT_EQ(flood.stderr_text, control.stderr_text);
  EXPECT_EQ(flood.status, control.status);
}

}  // namespace
}  // namespace sarvel::testing
