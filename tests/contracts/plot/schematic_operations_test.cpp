// The start and end blocks of schematic sheets and symbols, the two
// operation unions with their lists, and a differential check that reading
// kind first gives what trying the variants in order gives.
#include "contracts/plot/schematic_operations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot/schematic_operation_records.h"
#include "contracts/plot_documents/schematic_fixtures.h"

namespace sarvel::plot {
namespace {

// Each union replaces whatever its variants report with one fixed message. A test that needs the
// precise reason for a refusal has to call the reader of the single operation instead.
constexpr std::string_view kNoSheetOp = "data did not match any variant of untagged enum SchematicSheetOperation";
constexpr std::string_view kNoSymbolOp = "data did not match any variant of untagged enum SchematicSymbolOperation";

// Folds a read into one string, so a table row can state success and failure alike: "read" for a
// value, otherwise the error's message. The text has to be parseable JSON, because the root is
// taken right after the parse. The message is copied into the returned string, so nothing refers
// to the document once it goes out of scope.
template <class Reader>
std::string outcome(Reader reader, std::string_view text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  auto r = reader(doc->root());
  return r ? "read" : r.error().message;
}

// A block reads from an object with its keys in any order, or from an array whose positions follow
// the sorted key names. For a start block that puts `index` at position 3, `kind` at 4 and
// `object_id` at 6.
TEST(SchematicBlocks, StartAndEndBlocks) {
  const std::string start =
      R"({"data_ref":"pin","data_uuid":"u","extra_attrs":{},"index":0,"kind":"StartBlock","label":"L","object_id":"o"})";
  // Most rows use the array form and spoil one position, so the message shows which check caught
  // it. Too many elements and too few have different wordings: eight gives "expected 7 elements in
  // sequence", four gives "expected struct ... with 7 elements". The index 4294967295 is the
  // largest u32 and still reads. The kind must match exactly, so a lower-case first letter or a
  // trailing blank is refused.
  const std::pair<std::string, std::string> cases[] = {
      {start, "read"},
      {R"({"object_id":"o","label":"L","kind":"StartBlock","index":0,"extra_attrs":{},"data_uuid":"u","data_ref":"pin"})",
       "read"},
      {R"(["pin","u",{},4294967295,"StartBlock","","o"])", "read"},
      {R"(["pin","u",{},0,"StartBlock","","o",0])", "invalid length 8, expected 7 elements in sequence"},
      {R"(["pin","u",{},0,"EndBlock","","o"])", "expected operation kind StartBlock"},
      {R"(["pin","u",{},0])", "invalid length 4, expected struct SchematicSymbolStartBlockOperation with 7 elements"},
      {"[]", "invalid length 0, expected struct SchematicSymbolStartBlockOperation with 7 elements"},
      {R"({"data_ref":"pin","data_uuid":"u","extra_attrs":{},"index":0,"kind":"StartBlock","object_id":"o"})",
       "missing field `label`"},
      {R"({"data_ref":"pin","data_uuid":"u","extra_attrs":{},"index":0,"kind":"StartBlock","label":"","layers":[],"object_id":"o"})",
       "unknown field `layers`, expected one of `data_ref`, `data_uuid`, `extra_attrs`, `index`, `kind`, `label`, "
       "`object_id`"},
      {R"(["pin","u",{"a":1},0,"StartBlock","","o"])", "invalid type: integer `1`, expected a string"},
      {R"(["pin","u",{"a":null},0,"StartBlock","","o"])", "invalid type: null, expected a string"},
      {R"(["pin","u",{"a":{}},0,"StartBlock","","o"])", "invalid type: map, expected a string"},
      {R"(["pin","u",null,0,"StartBlock","","o"])", "invalid type: null, expected a map"},
      {R"(["pin","u",[],0,"StartBlock","","o"])", "invalid type: sequence, expected a map"},
      {R"(["pin","u",{},-1,"StartBlock","","o"])", "invalid value: integer `-1`, expected u32"},
      {R"(["pin","u",{},2.5,"StartBlock","","o"])", "invalid type: floating point `2.5`, expected u32"},
      {R"(["pin","u",{},0,"startBlock","","o"])", "expected operation kind StartBlock"},
      {R"(["pin","u",{},0,"StartBlock ","","o"])", "expected operation kind StartBlock"},
      {R"("StartBlock")", "invalid type: string \"StartBlock\", expected struct SchematicSymbolStartBlockOperation"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(outcome(read_schematic_symbol_start_block, text), expected) << text;
  }
  // The sheet's start block reads the same value alike.
  EXPECT_EQ(outcome(read_schematic_sheet_start_block, start), "read");

  // An end block has only `index` and `kind`, in that order in the array form. 4294967296 is one
  // above the largest u32, so it is refused as a value, while the string "3" is refused as a type.
  // With two known fields the unknown-field message joins them with "or" and drops the "one of"
  // used for longer lists.
  const std::pair<std::string_view, std::string_view> ends[] = {
      {R"([3,"EndBlock"])", "read"},
      {R"({"kind":"EndBlock","index":0})", "read"},
      {"[3]", "invalid length 1, expected struct SchematicSheetEndBlockOperation with 2 elements"},
      {R"([3,"EndBlock",0])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"index":3,"kind":"EndBlock","label":""})", "unknown field `label`, expected `index` or `kind`"},
      {R"([4294967296,"EndBlock"])", "invalid value: integer `4294967296`, expected u32"},
      {R"([0,"StartBlock"])", "expected operation kind EndBlock"},
      {R"({"index":"3","kind":"EndBlock"})", "invalid type: string \"3\", expected u32"},
  };
  for (const auto& [text, expected] : ends) {
    EXPECT_EQ(outcome(read_schematic_sheet_end_block, text), expected) << text;
  }
  // The matcher turns a key into its position in the array form, 0 for `index` and 1 for `kind`.
  // It compares case, so `Kind` is unknown.
  EXPECT_EQ(match_end_block_field("index").value(), 0u);
  EXPECT_EQ(match_end_block_field("kind").value(), 1u);
  EXPECT_EQ(match_end_block_field("Kind").error().message, "unknown field `Kind`, expected `index` or `kind`");
}

TEST(SchematicBlocks, ExtraAttributesKeepByteOrderOneEntryPerKey) {
  // Through the text, a repeated key keeps one entry with the last value.
  auto doc = json::parse_document(
      R"(["pin","u",{"pin-name":"A","object-type":"pin","pin":"1","pin":"2","":"e","pin-name10":"x","pin-name2":"y"},0,"StartBlock","","o"])");
  auto r = read_schematic_sheet_start_block(doc->root());
  ASSERT_TRUE(r);
  // The sorted copy gets a name of its own because `got` holds only views, which must not outlive
  // what they were taken from.
  const json::OrderedTextMap ordered = r->extra_attrs.sorted();
  std::vector<std::pair<std::string_view, std::string_view>> got(ordered.begin(), ordered.end());
  // Byte order compares characters, not numbers: "pin-name10" comes before "pin-name2" because '1'
  // is below '2'. The empty key sorts first, and "pin" comes before "pin-name" because it is a
  // prefix of it. The two "pin" entries collapse to the later value "2".
  EXPECT_EQ(got, (std::vector<std::pair<std::string_view, std::string_view>>{
                     {"", "e"}, {"object-type", "pin"}, {"pin", "2"}, {"pin-name", "A"}, {"pin-name10", "x"},
                     {"pin-name2", "y"}}));
  // Keys in ascending order but for one given twice in a row: still one
  // entry, the last value.
  json::OrderedTextMap in_order({{"a", "1"}, {"a", "2"}, {"ab", "3"}});
  EXPECT_EQ(in_order.entries(), (std::vector<json::OrderedTextMap::Entry>{{"a", "2"}, {"ab", "3"}}));
  // Built directly, a key given again replaces the earlier value in place.
  json::OrderedTextMap m({{"b", "1"}, {"a", "2"}, {"b", "3"}});
  // Three entries go in and two remain, because the second "b" takes over the slot of the first
  // and changes its value from "1" to "3".
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.find("b"), "3");
  EXPECT_EQ(m.find("c"), std::nullopt);
}

// The map holds the document's order and reads only the text and the
// decoded strings, so it outlives the tree's nodes; two maps of the same
// entries are equal whatever their order.
TEST(SchematicBlocks, ExtraAttributesOutliveTheTreeNodes) {
  auto doc = json::parse_document(R"(["pin","u",{"b":"x\u0041","a":"1"},0,"StartBlock","","o"])");
  auto other = json::parse_document(R"(["pin","u",{"a":"1","b":"xA"},0,"StartBlock","","o"])");
  auto r = read_schematic_sheet_start_block(doc->root());
  auto s = read_schematic_sheet_start_block(other->root());
  ASSERT_TRUE(r && s);
  // Iteration, lookup and comparison all run after the nodes are released, so a map that still
  // went through a node would be exposed here. The document itself stays in scope, since the map
  // still reads its text.
  json::release_nodes(doc->root());
  std::vector<std::pair<std::string_view, std::string_view>> got(r->extra_attrs.begin(), r->extra_attrs.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string_view, std::string_view>>{{"b", "xA"}, {"a", "1"}}));
  EXPECT_EQ(r->extra_attrs.find("b"), "xA");
  EXPECT_EQ(r->extra_attrs.find("c"), std::nullopt);
  EXPECT_EQ(r->extra_attrs, s->extra_attrs);
}

TEST(SchematicOperationUnions, WhichVariantsEachUnionHolds) {
  for (const auto& sample : testing::schematic_operation_samples()) {
    SCOPED_TRACE(sample.text);
    auto doc = json::parse_document(sample.text);
    auto sym = read_schematic_symbol_operation(doc->root());
    ASSERT_TRUE(sym) << sym.error().message;
    // The alternative's index in the variant is used as an index into kinds(), so the two lists
    // must keep the same order. Reordering one without the other makes this line fail.
    EXPECT_EQ(schematic_symbol_operation_union.kinds()[sym->index()], sample.kind);
    auto sheet = read_schematic_sheet_operation(doc->root());
    // These six kinds are the ones a sheet accepts. Samples of every other kind must read as
    // symbol operations and be refused by the sheet union.
    bool on_sheets = sample.kind == "ThickSegment" || sample.kind == "Rect" || sample.kind == "PlotPoly" ||
                     sample.kind == "Text" || sample.kind == "StartBlock" || sample.kind == "EndBlock";
    ASSERT_EQ(sheet.has_value(), on_sheets);
    if (sheet) EXPECT_EQ(schematic_sheet_operation_union.kinds()[sheet->index()], sample.kind);
    else EXPECT_EQ(sheet.error().message, kNoSheetOp);
  }
  // Schematic segments refuse layers, and segment and text arrays never read.
  for (std::string_view text :
       {R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment","layers":null,"start_x":3,"start_y":4,"width_nm":5})",
        R"([1,2,0,"ThickSegment",null,[],null,null,null,null,3,4,null,5])", R"({"kind":"Unknown"})", "null"}) {
    // An unknown kind and a bare null also end in the union's own message, not in the type or kind
    // error that a single operation's reader would give.
    EXPECT_EQ(outcome(read_schematic_symbol_operation, text), kNoSymbolOp) << text;
    EXPECT_EQ(outcome(read_schematic_sheet_operation, text), kNoSheetOp) << text;
  }
}

TEST(SchematicOperationLists, ListsReadWholeOrFailAtTheFirstElement) {
  // Returns the element count as decimal text or the error message, so both outcomes compare as
  // strings.
  auto sheet_list = [](std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read_schematic_sheet_operations(doc->root());
    return r ? std::to_string(r->size()) : r.error().message;
  };
  const std::string circle = R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1})";
  const std::string end = R"([3,"EndBlock"])";
  EXPECT_EQ(sheet_list("[]"), "0");
  EXPECT_EQ(sheet_list("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(sheet_list("{}"), "invalid type: map, expected a sequence");
  // Two good elements don't rescue the list: the circle in third place is no sheet operation, so
  // the result is the error and not a list of two.
  EXPECT_EQ(sheet_list("[" + end + "," + end + "," + circle + "]"), kNoSheetOp);
  // The second element fails; a later wide integer is never met.
  EXPECT_EQ(sheet_list("[" + end + ",{\"kind\":1},[18446744073709551616]]"), kNoSheetOp);
  // 3048 is a reservation, no limit.
  std::string many = "[";
  for (int i = 0; i < 5000; ++i) many += (i ? "," : "") + end;
  EXPECT_EQ(sheet_list(many + "]"), "5000");

  // The outer array holds two operation lists, one with a single end block and one with a single
  // circle. Symbols accept both lists, sheets only the first.
  const std::string lists = R"([[[3,"EndBlock"]],[)" + circle + "]]";
  auto doc = json::parse_document(lists);
  auto cursor = json::ElementCursor::over(doc->root());
  auto first = next_schematic_symbol_operations_element(cursor);
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(*first);
  EXPECT_EQ((*first)->size(), 1u);
  auto second = next_schematic_symbol_operations_element(cursor);
  ASSERT_TRUE(second && *second);
  EXPECT_TRUE(std::holds_alternative<CircleOperation>((**second)[0]));
  // Reaching the end is a success that holds no value, which keeps it apart from a failed read.
  // The count stays at 2 because nothing was taken.
  auto none = next_schematic_symbol_operations_element(cursor);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(cursor.count, 2u);
  // The first cursor is used up, so the sheet reader needs a fresh one over the same array. Its
  // first step consumes the end block list, and the second meets the circle and fails.
  auto sheet_cursor = json::ElementCursor::over(doc->root());
  next_schematic_sheet_operations_element(sheet_cursor);
  auto refused = next_schematic_sheet_operations_element(sheet_cursor);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kNoSheetOp);
}

// A sample with its kind often replaced by another literal, sometimes a
// key or an element dropped or added.
std::string mutate(std::mt19937& rng) {
  const auto& samples = testing::schematic_operation_samples();
  const auto& kinds = schematic_symbol_operation_union.kinds();
  std::uniform_int_distribution<int> pct(0, 99);
  std::string text = samples[std::uniform_int_distribution<std::size_t>(0, samples.size() - 1)(rng)].text;
  // In about 40 of 100 draws the kind is replaced. The new kind is drawn from the full list, so it
  // can be the one already there, which leaves the text as it was.
  if (pct(rng) < 40) {
    std::size_t at = text.find("\"" + std::string("kind") + "\":");
    std::string other = "\"" + std::string(kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(rng)]) + "\"";
    if (at != std::string::npos) {
      // `"kind":` is 7 characters long, so `v` lands on the value's opening quote and `e` on its
      // closing one. For "Rect" with the key at 0, v is 7, e is 12 and 6 characters are replaced,
      // quotes included. This relies on samples having no blank after the colon.
      std::size_t v = at + 7, e = text.find('"', v + 1);
      text.replace(v, e - v + 1, other);
    } else {
      // The array form has no key to look for, so each quoted literal is tried in turn. The quotes
      // keep a short kind from matching inside a longer one, and the break stops the loop from
      // replacing the literal just written.
      for (std::string_view k : kinds) {
        std::size_t p = text.find("\"" + std::string(k) + "\"");
        if (p != std::string::npos) {
          text.replace(p, k.size() + 2, other);
          break;
        }
      }
    }
  }
  // A second, separate draw, so one text can have both its kind and its shape changed. A draw of
  // 10 to 19 on an object changes nothing, because only arrays lose an element.
  int r = pct(rng);
  if (r < 10) text.insert(text.size() - 1, text.front() == '{' ? R"(,"layers":[])" : ",0");
  else if (r < 20 && text.front() == '[') {
    // Cutting at the last comma drops the final element, so an array sample must end in an element
    // that has no comma within it.
    std::size_t comma = text.rfind(',');
    text = text.substr(0, comma) + "]";
  }
  return text;
}

// The readers that try variants in order serve as the reference for the faster ones. The fixed
// seed makes a run repeatable, and each assertion prints the text that made the two disagree.
// Whether they accept is compared before value or message, since only one of those exists.
TEST(SchematicOperationUnions, KindFirstAgreesWithOrderedTrials) {
  std::mt19937 rng(19);
  int read = 0, refused = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string text = mutate(rng);
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    auto fast_sheet = read_schematic_sheet_operation(doc->root());
    auto slow_sheet = read_schematic_sheet_operation_in_order(doc->root());
    ASSERT_EQ(fast_sheet.has_value(), slow_sheet.has_value()) << text;
    if (fast_sheet) ASSERT_EQ(*fast_sheet, *slow_sheet) << text;
    else ASSERT_EQ(fast_sheet.error().message, slow_sheet.error().message) << text;
    auto fast = read_schematic_symbol_operation(doc->root());
    auto slow = read_schematic_symbol_operation_in_order(doc->root());
    ASSERT_EQ(fast.has_value(), slow.has_value()) << text;
    if (fast) {
      ++read;
      ASSERT_EQ(*fast, *slow) << text;
    } else {
      ++refused;
      ASSERT_EQ(fast.error().message, slow.error().message) << text;
    }
  }
  // Agreement means little if nearly every text goes the same way, so at least a tenth of the 6000
  // must land on each side. The counts come from the symbol union alone.
  EXPECT_GT(read, 600);
  EXPECT_GT(refused, 600);
}

}  // namespace
}  // namespace sarvel::plot
