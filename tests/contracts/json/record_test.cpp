// Record tables read in object and positional form, from parsed values,
// buffered elements and request text; untagged unions.
#include "contracts/json/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"

namespace sarvel::json {

// Enumerator order has to match the word order in EnumWords below: "dark" is the second word and
// reads back as Shade::Dark. Adding or moving one without the other would shift the pairing.
enum class Shade : std::uint8_t { Light, Dark, Other };
template <>
struct EnumWords<Shade> {
  static constexpr std::array<std::string_view, 3> words = {"light", "dark", "other"};
};

namespace {

struct EndBlock {
  std::uint32_t index = 0;
  std::string kind;
};
// Entry order is also the positional order. [0, "EndBlock"] fills index and then kind, while
// ["EndBlock", 0] fails at once because u32_reader meets a string. Reordering the entries changes
// which arrays are accepted.
constexpr auto kEndBlock = record<EndBlock>("BoardFootprintEndBlockOperation",
                                            required("index", &EndBlock::index, u32_reader),
                                            required("kind", &EndBlock::kind, kind_literal("EndBlock")));

struct Rect {
  std::uint32_t index = 0;
  std::string kind;
  std::int64_t x1 = 0;
};
// kind_literal makes kind the discriminator: any other string fails the record, which is what lets
// a union tell this one from kEndBlock.
constexpr auto kRect = record<Rect>("RectOperation", required("index", &Rect::index, u32_reader),
                                    required("kind", &Rect::kind, kind_literal("Rect")),
                                    required("x1", &Rect::x1, js_safe_integer_reader));

// Argument order sets both the order of trying and the index of the resulting variant: 0 is Rect,
// 1 is EndBlock.
constexpr auto kOperation = untagged_union("PlotterOperation", kRect, kEndBlock);

// Six optional keys between required ones, as a thick segment has them.
struct Segment {
  std::int64_t end_x = 0, end_y = 0;
  std::uint32_t index = 0;
  std::string kind;
  std::optional<std::string> layer;
  std::vector<std::string> layers;
  // An empty optional means the key was absent. A null in the input is an error and does not
  // produce an empty optional.
  std::optional<std::int64_t> mask_margin_nm, pad_size_x_nm, pad_size_y_nm;
  std::optional<PlotterDrillRole> role;
  std::int64_t start_x = 0, start_y = 0;
  std::optional<std::string> stroke_color;
  std::int64_t width_nm = 0;
};
// Positions count from zero across all fourteen entries, optional ones included: layer is 4,
// start_x is 10, stroke_color is 12, width_nm is 13. The invalid length numbers expected in
// ShortArrayCountsSkippedOptionalKeys come from these positions, so inserting an entry changes
// them.
constexpr auto kSegment = record<Segment>(
    "ThickSegmentOperation", required("end_x", &Segment::end_x, js_safe_integer_reader),
    required("end_y", &Segment::end_y, js_safe_integer_reader), required("index", &Segment::index, u32_reader),
    required("kind", &Segment::kind, kind_literal("ThickSegment")), optional("layer", &Segment::layer, string_reader),
    defaulted("layers", &Segment::layers, list_of(string_reader)),
    optional("mask_margin_nm", &Segment::mask_margin_nm, js_safe_integer_reader),
    optional("pad_size_x_nm", &Segment::pad_size_x_nm, js_safe_integer_reader),
    optional("pad_size_y_nm", &Segment::pad_size_y_nm, js_safe_integer_reader),
    optional("role", &Segment::role, drill_role_reader),
    required("start_x", &Segment::start_x, js_safe_integer_reader),
    required("start_y", &Segment::start_y, js_safe_integer_reader),
    optional("stroke_color", &Segment::stroke_color, string_reader),
    required("width_nm", &Segment::width_nm, js_safe_integer_reader));

struct Context {
  std::optional<PlotterHyperlink> hyperlink;
};
// A record can itself serve as the reader of a member, as plotter_hyperlink_record does here and
// kContext does in kText. Each nesting level then accepts object or array form independently.
constexpr auto kContext =
    record<Context>("PlotterOperationContext", optional("hyperlink", &Context::hyperlink, plotter_hyperlink_record));

struct Text {
  std::optional<Context> context;
  std::string kind;
};
constexpr auto kText = record<Text>("TextOperation", optional("context", &Text::context, kContext),
                                    required("kind", &Text::kind, kind_literal("Text")));

// Gives back "ok" or the bare message without a position, since the reader works on already parsed
// values. The "parse: " prefix keeps a syntax error from being mistaken for a reader's error. The
// result is a string of its own and outlives the local document.
template <class R>
std::string buffered_error(const R& reader, std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_buffered(reader, doc->root());
  return r ? std::string("ok") : r.error().message;
}
// Same shape as buffered_error but through read_document_value, which words some failures
// differently: an array with one element too many says "expected fewer elements in array" here and
// "expected 2 elements in sequence" when buffered.
template <class R>
std::string document_error(const R& reader, std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_document_value(reader, doc->root());
  return r ? std::string("ok") : r.error().message;
}
// Parses and reads in one pass over the text, so display() is compared and the expected strings
// end in a line and column.
template <class R>
std::string text_error(const R& reader, std::string_view text) {
  auto r = read_request_text(text, reader);
  return r ? std::string("ok") : r.error().display();
}

// result is compared with the whole returned string, so a change of wording, quoting or position
// in a message fails the case.
struct Case {
  const char* input;
  const char* result;
};

// A container counts one node, an object member two (key and value), an array element one. An
// array has to reach the last required position, so for kSegment both forms cost the same: 1 + 14
// and 1 + 2 * 7. The checks are static_asserts, so a wrong count stops the build and not the test
// run.
TEST(RecordReading, NodesAtLeastIsTheSmallerOfTheTwoForms) {
  // Two required keys: an object of two members (five nodes) against an
  // array of two elements (three).
  static_assert(record_nodes_at_least(kEndBlock) == 3);
  // Seven required keys among fourteen, the last one required: the array
  // of fourteen elements against the object of seven members.
  static_assert(record_nodes_at_least(kSegment) == 15);
  // No required key: an empty object or array.
  static_assert(record_nodes_at_least(kContext) == 1);
  // One required key before an optional one: the array stops after it.
  struct Pair {
    std::uint32_t a = 0;
    std::optional<std::uint32_t> b;
  };
  static constexpr auto kPair =
      record<Pair>("Pair", required("a", &Pair::a, u32_reader), optional("b", &Pair::b, u32_reader));
  // The object form needs 1 + 2 = 3 nodes and the array form 1 + 1 = 2, because b comes after the
  // last required key and can be left off.
  static_assert(record_nodes_at_least(kPair) == 2);
}

TEST(RecordReading, EndBlockInBothFormsFromABufferedElement) {
  // Order of checks matters in these cases. An unknown key is reported before missing ones, so
  // {"x": 1} names x and not index. When several required keys are missing, the first in table
  // order is named, so {} gives index. A wrong value in a known key ends the read as well.
  const Case cases[] = {
      {R"({"index": 3, "kind": "EndBlock"})", "ok"},
      {R"({"kind": "EndBlock", "index": 3})", "ok"},
      {R"([0, "EndBlock"])", "ok"},
      {R"(["EndBlock", 0])", "invalid type: string \"EndBlock\", expected u32"},
      {R"({"index": 0, "Kind": "EndBlock"})", "unknown field `Kind`, expected `index` or `kind`"},
      {R"({})", "missing field `index`"},
      {R"({"kind": "EndBlock"})", "missing field `index`"},
      {R"({"index": 1})", "missing field `kind`"},
      {R"({"x": 1})", "unknown field `x`, expected `index` or `kind`"},
      {R"({"kind": "Rect", "index": 1})", "expected operation kind EndBlock"},
      {R"({"kind": 5, "index": 1})", "invalid type: integer `5`, expected a string"},
      {R"({"index": 1, "kind": "EndBlock", "x": 1})", "unknown field `x`, expected `index` or `kind`"},
      {R"([])", "invalid length 0, expected struct BoardFootprintEndBlockOperation with 2 elements"},
      {R"([0])", "invalid length 1, expected struct BoardFootprintEndBlockOperation with 2 elements"},
      {R"([0, "EndBlock", 7])", "invalid length 3, expected 2 elements in sequence"},
      {R"(null)", "invalid type: null, expected struct BoardFootprintEndBlockOperation"},
      {R"("EndBlock")", "invalid type: string \"EndBlock\", expected struct BoardFootprintEndBlockOperation"},
      {R"(1e2)", "invalid type: map, expected struct BoardFootprintEndBlockOperation"},
      // A repeated name reaches the reader once, with its last value.
      {R"({"index": "no", "kind": "EndBlock", "index": 2})", "ok"},
      {R"({"ind\u0065x": 1, "kind": "EndBlock"})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(buffered_error(kEndBlock, c.input), c.result) << c.input;

  // 4294967295 is 2^32 - 1, the largest u32, and has to arrive without truncation. The members are
  // given in the reverse of table order.
  auto doc = parse_document(R"({"kind": "EndBlock", "index": 4294967295})");
  ASSERT_TRUE(doc);
  auto r = read_buffered(kEndBlock, doc->root());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->index, 4294967295u);
  EXPECT_EQ(r->kind, "EndBlock");
}

// Keys of many lengths, and keys that differ from one only where no quick
// check looks (not in length, first or last byte): word boundaries of a
// key compared word-wise, and a key too long for that.
struct Widths {
  std::uint32_t b = 0, ctrl = 0, height = 0, size = 0, poly = 0, render = 0, longest = 0;
};
// Key lengths in table order are 1, 7, 8, 16, 24, 25 and 9 bytes. The two render_cache keys share
// their first 19 bytes, so a match on a prefix alone would confuse them.
constexpr auto kWidths = record<Widths>(
    "Widths", required("b", &Widths::b, u32_reader), required("ctrl1_x", &Widths::ctrl, u32_reader),
    required("height_n", &Widths::height, u32_reader),
    required("polygon_widths_n", &Widths::poly, u32_reader),
    required("render_cache_sourceX_abc", &Widths::render, u32_reader),
    required("render_cache_source_extra", &Widths::longest, u32_reader),
    required("size_x_nm", &Widths::size, u32_reader));

TEST(RecordReading, KeysMatchOnlyByTheirWholeText) {
  // Each value is the key's place in the table, so a key matched to the wrong entry shows up as a
  // number out of sequence in the comparison below.
  const std::string all[] = {R"("b": 1)", R"("ctrl1_x": 2)", R"("height_n": 3)", R"("polygon_widths_n": 4)",
                             R"("render_cache_sourceX_abc": 5)", R"("render_cache_source_extra": 6)",
                             R"("size_x_nm": 7)"};
  // Forwards, and backwards so that each key also stands near the end of
  // the text.
  for (bool backwards : {false, true}) {
    std::string text = "{";
    for (std::size_t i = 0; i < std::size(all); ++i) {
      // Backwards, i = 0 picks all[6] and i = 6 picks all[0]. The separator depends on i and not
      // on the picked element, so both directions start without a comma.
      text += (i ? ", " : "") + all[backwards ? std::size(all) - 1 - i : i];
    }
    text += "}";
    auto doc = parse_document(text);
    ASSERT_TRUE(doc);
    auto r = read_buffered(kWidths, doc->root());
    ASSERT_TRUE(r) << text;
    EXPECT_EQ((std::vector<std::uint32_t>{r->b, r->ctrl, r->height, r->poly, r->render, r->longest, r->size}),
              (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  }
  // Some of these borrow another key's length: "render_cache_source_extr" has 24 bytes like
  // "render_cache_sourceX_abc", and "height_nm" has 9 like "size_x_nm". Others change one byte
  // beside an eight-byte boundary: "polygon-widths_n" at offset 7, "polygon_Widths_n" at 8, and
  // the soUrce and souRce spellings at 15 and 16. Keep those offsets when editing a key.
  const char* near_misses[] = {"",
                               "bb",
                               "size_x_n",
                               "size_x_nmm",
                               "height_nm",
                               "render_cache_source_extr",
                               "ctrl1Yx",
                               "heiGht_n",
                               "polygon-widths_n",
                               "polygon_Widths_n",
                               "polygon_widthsXn",
                               "render_cAche_sourceX_abc",
                               "render_cache_soUrceX_abc",
                               "render_cache_souRceX_abc",
                               "render_cache_sourcE_extra",
                               "render_cache_source_extRa",
                               "sIze_x_nm"};
  for (const char* key : near_misses) {
    const std::string unknown = "\"" + std::string(key) + "\": 0";
    const std::string expected = "unknown field `" + std::string(key) + "`";
    // The unknown key stands once first and once last, so it is tried both before and after a
    // known one. The other required keys are absent in both texts, yet the unknown key is what
    // gets reported.
    for (const std::string& text : {"{" + unknown + ", \"b\": 1}", "{\"b\": 1, " + unknown + "}"}) {
      // Only the start of the message is compared, because it goes on to list the expected keys.
      EXPECT_EQ(buffered_error(kWidths, text).substr(0, expected.size()), expected) << text;
    }
  }
}

// The same too long array gives three wordings depending on the route: this one, "expected 2
// elements in sequence" when buffered, and "trailing characters" from request text.
TEST(RecordReading, TooLongArrayReadStraightFromTheDocumentValue) {
  EXPECT_EQ(document_error(kEndBlock, R"([0, "EndBlock", 7])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(document_error(kEndBlock, "5"), "invalid type: number, expected struct BoardFootprintEndBlockOperation");
}

TEST(RecordReading, ShortArrayCountsSkippedOptionalKeys) {
  // The reported length is the position of the first required entry left without an element, not
  // the number of elements given. Four elements end before layer; entries 4 to 9 may be absent,
  // start_x at 10 may not, hence 10. Twelve elements reach start_y, stroke_color is passed over,
  // and width_nm at 13 is missing. A null in the array does not skip an entry: it goes to that
  // entry's reader and is refused.
  const Case cases[] = {
      {R"([1, 2, 0, "ThickSegment"])", "invalid length 10, expected struct ThickSegmentOperation with 14 elements"},
      {R"([])", "invalid length 0, expected struct ThickSegmentOperation with 14 elements"},
      {R"([1, 2, 0, "ThickSegment", null])", "invalid type: null, expected a string"},
      {R"([1, 2, 0, "ThickSegment", "F.Cu", [], 1, 2, 3, "via_drill", 5, 6])",
       "invalid length 13, expected struct ThickSegmentOperation with 14 elements"},
      {R"([1, 2, 0, "ThickSegment", "F.Cu", [], 1, 2, 3, "via_drill", 5, 6, "red", 9])", "ok"},
      {R"({"end_x": 1, "end_y": 2, "index": 0, "kind": "ThickSegment", "start_x": 0, "start_y": 0, "width_nm": 5})",
       "ok"},
      {R"({"end_x": 1, "end_y": 2, "index": 0, "kind": "ThickSegment", "start_x": 0, "start_y": 0})",
       "missing field `width_nm`"},
      {R"({"end_x": 1, "end_y": 2, "index": 0, "kind": "ThickSegment", "start_x": 0, "start_y": 0, "width_nm": 5,
          "role": null})",
       "invalid type: null, expected string or map"},
  };
  for (const Case& c : cases) EXPECT_EQ(buffered_error(kSegment, c.input), c.result) << c.input;

  // All fourteen positions are filled, since the last entry is required and no earlier one can be
  // left out of an array.
  auto doc = parse_document(R"([1, 2, 0, "ThickSegment", "F.Cu", ["a"], 1, 2, 3, "via_drill", 5, 6, "red", 9])");
  ASSERT_TRUE(doc);
  auto s = read_buffered(kSegment, doc->root());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->layer, "F.Cu");
  EXPECT_EQ(s->layers, std::vector<std::string>{"a"});
  EXPECT_EQ(s->role, PlotterDrillRole::ViaDrill);
  EXPECT_EQ(s->width_nm, 9);
  // width_nm comes first although it is last in the table: object members may come in any order.
  auto minimal = parse_document(
      R"({"width_nm": 5, "end_x": 1, "end_y": 2, "index": 0, "kind": "ThickSegment", "start_x": 0, "start_y": 0})");
  ASSERT_TRUE(minimal);
  auto m = read_buffered(kSegment, minimal->root());
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->layer);
  EXPECT_TRUE(m->layers.empty());
  EXPECT_FALSE(m->role);
}

TEST(RecordReading, NullIsNotAbsence) {
  // Each level may use its own form: [["x"]] is a context array whose hyperlink is itself an array
  // holding href. [[]] therefore fails inside the hyperlink with length 0, while an empty context
  // object passes because its one key is optional.
  const Case cases[] = {
      {R"({"kind": "Text"})", "ok"},
      {R"({"kind": "Text", "context": null})", "invalid type: null, expected struct PlotterOperationContext"},
      {R"({"kind": "Text", "context": {}})", "ok"},
      {R"({"kind": "Text", "context": {"hyperlink": null}})", "invalid type: null, expected struct PlotterHyperlink"},
      {R"({"kind": "Text", "context": [{"href": "x"}, 1]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"kind": "Text", "context": [["x"]]})", "ok"},
      {R"({"kind": "Text", "context": [[]]})", "invalid length 0, expected struct PlotterHyperlink with 1 element"},
  };
  for (const Case& c : cases) EXPECT_EQ(buffered_error(kText, c.input), c.result) << c.input;
}

TEST(RecordReading, UntaggedUnionTriesVariantsInOrder) {
  // Reports which variant matched by its index, so a change in the argument order of kOperation
  // shows up here.
  auto read = [](std::string_view text) -> std::string {
    auto doc = parse_document(text);
    if (!doc) return "parse";
    auto r = read_document_value(kOperation, doc->root());
    if (!r) return r.error().message;
    return r->index() == 0 ? "rect" : "end";
  };
  EXPECT_EQ(read(R"({"kind": "Rect", "index": 1, "x1": 5})"), "rect");
  EXPECT_EQ(read(R"([1, "EndBlock"])"), "end");
  // Kind words are compared with case, so "rect" matches no variant. What each variant objected to
  // is dropped and only the union's own message remains.
  EXPECT_EQ(read(R"({"kind": "rect", "index": 1, "x1": 5})"),
            "data did not match any variant of untagged enum PlotterOperation");
  // 9007199254740992 is 2^53, one above the largest integer a double-based reader can hold
  // unambiguously. Rect refuses x1 and EndBlock refuses the kind, so nothing matches.
  EXPECT_EQ(read(R"({"kind": "Rect", "index": 1, "x1": 9007199254740992})"),
            "data did not match any variant of untagged enum PlotterOperation");
  EXPECT_EQ(read(R"([0, "EndBlock", 7])"), "data did not match any variant of untagged enum PlotterOperation");
  // An integer too wide to buffer fails the element itself.
  EXPECT_EQ(read(R"({"kind": "EndBlock", "index": 1, "x": [18446744073709551616]})"),
            "invalid type: integer `18446744073709551616` as u128, expected any value");
  EXPECT_EQ(read(R"([-18446744073709551616])"),
            "invalid type: integer `-18446744073709551616` as i128, expected any value");
}

TEST(RecordReading, ListElementsOfADocumentAreBuffered) {
  // buffered() turns each element into a buffered value before the record sees it. That is why the
  // too wide integer is reported ahead of the unknown key x that holds it.
  constexpr auto records = list_of(buffered(kEndBlock));
  const Case cases[] = {
      {R"([[0, "EndBlock"], {"kind": "EndBlock", "index": 1}])", "ok"},
      {R"([[0, "EndBlock", 7]])", "invalid length 3, expected 2 elements in sequence"},
      {R"([{"kind": "EndBlock", "index": 1, "x": 18446744073709551616}])",
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
      {R"([{"kind": "EndBlock", "index": 1.0}])", "invalid type: floating point `1.0`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(document_error(records, c.input), c.result) << c.input;
  // Read without buffering, the same element is a document value.
  EXPECT_EQ(document_error(list_of(kEndBlock), R"([[0, "EndBlock", 7]])"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(document_error(list_of(kEndBlock), R"([{"kind": "EndBlock", "index": 1.0}])"), "invalid number");
}

// ---- request text ----

struct Slot {
  std::string path;
  std::uint32_t slot = 0;
};
constexpr auto kSlot =
    record<Slot>("NativeFileSlot", required("path", &Slot::path, string_reader), required("slot", &Slot::slot, u32_reader));

struct Manifest {
  std::optional<std::string> project_path;
  std::string root;
  std::vector<Shade> shades;
};
// project_path is optional but comes first, so an array has to supply it in order to reach root.
// An empty array is reported as length 1, because position 0 may be absent and root at position 1
// may not.
constexpr auto kManifest = record<Manifest>("SourceBundleManifestA0",
                                            optional("project_path", &Manifest::project_path, string_reader),
                                            required("root", &Manifest::root, string_reader),
                                            required("shades", &Manifest::shades, list_of(enum_reader<Shade>)));

struct Request {
  std::vector<Slot> file_slots;
  Manifest manifest;
  std::string version;
};
// In array form the order is file_slots, manifest, version, whatever order an object would use.
constexpr auto kRequest = record<Request>("NativeDesignFactsRequestA0",
                                          required("file_slots", &Request::file_slots, list_of(kSlot)),
                                          required("manifest", &Request::manifest, kManifest),
                                          required("version", &Request::version, string_reader));

TEST(RequestText, ObjectAndArrayFormsInAnyMixReadTheSame) {
  const char* forms[] = {
      R"({"version": "a0", "manifest": {"shades": ["dark", {"light": null}], "root": "r", "project_path": "p"},
          "file_slots": [{"slot": 7, "path": "a"}, ["b", 4294967295]]})",
      R"([[["a", 7], {"path": "b", "slot": 4294967295}], ["p", "r", ["dark", "light"]], "a0"])",
      "\t\r\n" R"({"file_slots": [["a", 7], ["b", 4294967295]], "manifest": ["p", "r", ["dark", "light"]],
          "version": "a0"})" "\n  ",
      R"({"vers\u0069on": "\u0061\u0030", "manifest": {"sh\u0061des": ["d\u0061rk", {"l\u0069ght": null}],
          "root": "\u0072", "project_path": "\u0070"}, "file_slots": [{"slot": 7, "p\u0061th": "\u0061"},
          ["\u0062", 4294967295]]})",
  };
  for (const char* text : forms) {
    auto r = read_request_text(text, kRequest);
    ASSERT_TRUE(r) << r.error().display();
    // The size is asserted before indexing, so a short list ends the test instead of reading past
    // the end.
    ASSERT_EQ(r->file_slots.size(), 2u);
    EXPECT_EQ(r->file_slots[0].path, "a");
    EXPECT_EQ(r->file_slots[1].slot, 4294967295u);
    EXPECT_EQ(r->manifest.project_path, "p");
    EXPECT_EQ(r->manifest.shades, (std::vector<Shade>{Shade::Dark, Shade::Light}));
    EXPECT_EQ(r->version, "a0");
  }
}

TEST(RequestText, FailuresNameKeysAndPositions) {
  // Columns count from 1. A repeated or unknown key is reported at its opening quote, a missing
  // key or short array at the closing bracket, and a wrong value at its first character. End of
  // input is one past the last character: 23 characters give column 24. A repeated key is an error
  // here even with an equal value, unlike in a parsed document, where the last value stands.
  const Case cases[] = {
      {R"({"path": "a", "slot": 1, "path": "a"})", "duplicate field `path` at line 1 column 26"},
      {R"({"path": "a", "comment": 1, "slot": 1})", "unknown field `comment`, expected `path` or `slot` at line 1 column 15"},
      {"{\"path\": \"a\"\n}", "missing field `slot` at line 2 column 1"},
      {R"(["a"])", "invalid length 1, expected struct NativeFileSlot with 2 elements at line 1 column 5"},
      {R"(["a", 1, 2])", "trailing characters at line 1 column 10"},
      {R"(["a", 1,])", "trailing comma at line 1 column 9"},
      {R"({"path": "a", "slot": 1} x)", "trailing characters at line 1 column 26"},
      {R"({"path": "a", "slot": 1}{})", "trailing characters at line 1 column 25"},
      {R"("a")", "invalid type: string \"a\", expected struct NativeFileSlot at line 1 column 1"},
      {R"(null)", "invalid type: null, expected struct NativeFileSlot at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {" \n ", "EOF while parsing a value at line 2 column 2"},
      {R"({"path": null, "slot": 1})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"path": "\ud800", "slot": 1})", "invalid unicode code point at line 1 column 17"},
      {R"({"path": "a", "slot": 1)", "EOF while parsing an object at line 1 column 24"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_error(kSlot, c.input), c.result) << c.input;
}

TEST(RequestText, UnsignedThirtyTwoBitMembers) {
  // The fixed text before the value is 22 characters long, so a refused value is reported at
  // column 23; "01" fails one later, at the digit after the zero. Integers that fit 64 bits are
  // quoted in the message, while 2^64 is just "number". The escaped case decodes to a quote
  // followed by 11, and the message escapes the quote again.
  const Case cases[] = {
      {"4294967295", "ok"},
      {"0", "ok"},
      {"-0", "ok"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
      {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {"18446744073709551616", "invalid type: number, expected u32 at line 1 column 23"},
      {"1.0", "invalid type: number, expected u32 at line 1 column 23"},
      {"1e0", "invalid type: number, expected u32 at line 1 column 23"},
      {"\"1\"", "invalid type: string \"1\", expected u32 at line 1 column 23"},
      {"\"\\\"1\\u0031\"", "invalid type: string \"\\\"11\", expected u32 at line 1 column 23"},
      {"true", "invalid type: boolean `true`, expected u32 at line 1 column 23"},
      {"[]", "invalid type: sequence, expected u32 at line 1 column 23"},
      {"01", "invalid number at line 1 column 24"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"path": "a", "slot": )") + c.input + "}";
    EXPECT_EQ(text_error(kSlot, text), c.result) << c.input;
  }
}

TEST(RequestText, OptionalMembersAndEnums) {
  // An enum object needs exactly one key, and both none and two are reported at its opening brace,
  // column 26. With one key, a value other than null is reported at the value itself, column 35.
  // An empty project_path is a valid string and differs from an absent one.
  const Case cases[] = {
      {R"({"root": "r", "shades": []})", "ok"},
      {R"({"project_path": "", "root": "r", "shades": []})", "ok"},
      {R"({"project_path": null, "root": "r", "shades": []})",
       "invalid type: null, expected a string at line 1 column 18"},
      {R"([])", "invalid length 1, expected struct SourceBundleManifestA0 with 3 elements at line 1 column 2"},
      {R"({"root": "r", "shades": ["Dark"]})",
       "unknown variant `Dark`, expected one of `light`, `dark`, `other` at line 1 column 26"},
      {R"({"root": "r", "shades": [{"dark": null}]})", "ok"},
      {R"({"root": "r", "shades": [{"dark": 1}]})", "invalid type: integer `1`, expected unit at line 1 column 35"},
      {R"({"root": "r", "shades": [{"dark": null, "light": null}]})",
       "invalid value: map, expected map with a single key at line 1 column 26"},
      {R"({"root": "r", "shades": [{}]})", "invalid value: map, expected map with a single key at line 1 column 26"},
      {R"({"root": "r", "shades": [1]})", "invalid type: integer `1`, expected string or map at line 1 column 26"},
      {R"({"root": "r", "shades": null})", "invalid type: null, expected a sequence at line 1 column 25"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_error(kManifest, c.input), c.result) << c.input;
}

TEST(RequestText, NestedErrorsStopTheWholeRead) {
  // The first failure wins: the second slot lacks its slot key, and column 55 is that slot's
  // closing brace. The empty manifest after it would fail too but is not reached.
  EXPECT_EQ(text_error(kRequest, R"({"file_slots": [{"path": "a", "slot": 1}, {"path": "b"}], "manifest": {}})"),
            "missing field `slot` at line 1 column 55");
  EXPECT_EQ(text_error(kRequest, R"({"file_slots": [], "manifest": {"root": "r", "shades": []}})"),
            "missing field `version` at line 1 column 59");
  // The indentation of the second line is inside the raw literal and gives column 37, so
  // reindenting this text changes the expected position.
  EXPECT_EQ(text_error(kRequest, R"({"file_slots": [], "manifest": {"root": "r", "shades": []}, "version": "a0",
                                    "resource_profile": "x"})"),
            "unknown field `resource_profile`, expected one of `file_slots`, `manifest`, `version` at line 2 column 37");
}

TEST(RequestText, NestingLimitCountsEveryLevel) {
  struct Holder {
    DocumentRef value;
  };
  constexpr auto holder = record<Holder>("Holder", required("value", &Holder::value, any_value_reader));
  auto nested = [](std::size_t depth) {
    return R"({"value": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The holder object is a level too: 126 arrays make 127 levels and pass, 127 make 128 and fail.
  // The first bracket is at column 11, so the 127th, where the limit is hit, is at column 137.
  EXPECT_EQ(text_error(holder, nested(126)), "ok");
  EXPECT_EQ(text_error(holder, nested(127)), "recursion limit exceeded at line 1 column 137");
  // Lists of lists go through typed readers here and not any_value_reader. The innermost list is
  // empty, so u32_reader gets no element to read.
  constexpr auto lists = list_of(list_of(list_of(u32_reader)));
  std::string deep = std::string(3, '[') + std::string(3, ']');
  EXPECT_EQ(text_error(lists, deep), "ok");
}

TEST(RequestText, UnionBuffersTheValueAndKeepsWholeValues) {
  struct Doc {
    std::string kind;
    DocumentRef value;
  };
  constexpr auto board = record<Doc>("NativeBoardSvgDocument", required("kind", &Doc::kind, kind_literal("board")),
                                     required("value", &Doc::value, any_value_reader));
  constexpr auto symbol = record<Doc>("NativeSymbolSvgDocument", required("kind", &Doc::kind, kind_literal("symbol")),
                                      required("value", &Doc::value, any_value_reader));
  constexpr auto document = untagged_union("NativeSvgPlotDocument", board, symbol);
  struct Outer {
    // Both variants hold the same type, so the index is what tells board from symbol, and std::get
    // has to be used with an index because std::get<Doc> would not compile.
    std::variant<Doc, Doc> document;
  };
  constexpr auto outer = record<Outer>("Outer", required("document", &Outer::document, document));

  // kind comes after value, so the variant cannot be known when value is met; buffering the whole
  // object makes the order irrelevant. The repeated key a inside the kept value is no error, and
  // its last value stands.
  auto r = read_request_text(R"({"document": {"value": {"a": 1.50, "a": 2.50}, "kind": "symbol"}})", outer);
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->document.index(), 1u);
  Value v = std::get<1>(r->document).value.value();
  EXPECT_EQ(v.size(), 1u);
  // The number keeps its source spelling, trailing zero included, which a round trip through a
  // double would lose.
  EXPECT_EQ(v.find("a")->number_text(), "2.50");
  // Column 13 is the space after the colon, one before the value's opening brace: a union failure
  // is placed where reading of the member began, not at a spot inside the value.
  EXPECT_EQ(text_error(outer, R"({"document": {"kind": "schematic", "value": 1}})"),
            "data did not match any variant of untagged enum NativeSvgPlotDocument at line 1 column 13");
}

}  // namespace
}  // namespace sarvel::json
