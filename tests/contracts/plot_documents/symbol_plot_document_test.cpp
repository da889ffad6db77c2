// Reading symbol plot documents: the root's two forms, the record union
// told apart by key set and length, and both failure forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/symbol_plot_document.h"
#include "native/render_svg/svg_fixtures.h"

namespace sarvel {
namespace {

using testing::kSymbolDocument;
using testing::kSymbolHeader;
using testing::kSymbolRect;
using testing::kSymbolUnit;
using testing::replaced;

// The seven root keys in declaration order, as the unknown field message lists them. Several cases
// share it, so a new root key is added here once.
const std::string kKeys =
    "one of `coordinate_space`, `document_id`, `records`, `schema`, `source_kind`, `source_path`, `total_operations`";

// The bare reading message, or "read".
std::string outcome(const std::string& text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  // Without a parsed document there is no root to read, so the case ends with a text that matches
  // no expected outcome.
  if (!doc) return "unparsed";
  auto r = read_symbol_plot_document(doc->root());
  return r ? "read" : r.error().message;
}

std::string with_records(const std::string& records) {
  // Swaps the two records between the brackets for other text; an empty argument gives
  // "records":[]. The total stays at 3 whatever is put in, which works because the reader does not
  // compare it with the records.
  return replaced(kSymbolDocument, kSymbolHeader + "," + kSymbolUnit, records);
}

struct Case {
  // A plain pointer, so it has to refer to text that outlives the list, such as a string literal.
  const char* name;
  std::string text;
  std::string expected;
};

TEST(SymbolPlotDocument, RootForms) {
  const std::string coordinate = R"({"unit":"nm","y_axis":"down"})";
  const std::string records = "[" + kSymbolHeader + "," + kSymbolUnit + "]";
  // The first five members in declaration order with the bracket left open, so that a case adds
  // the rest and closes it.
  const std::string head = "[" + coordinate + ",\"sym-1\"," + records + ",\"vodur.plotter_ir.a0\",\"SYM\"";
  // Five elements report 6 as well. The missing source_path at index 5 reads as none, and reading
  // stops at index 6, where the required total is missing. The number is where reading stopped,
  // not the array's length.
  const std::string length_six = "invalid length 6, expected struct SymbolPlotDocumentA0 with 7 elements";
  // Members are read in the order they are written, and the first failure is the one reported: a
  // bad record before an unknown key gives the record's message, and the reverse order gives the
  // unknown key's. An absent source_path is fine, but null fails in both forms. Schema and
  // source_kind are not compared with fixed texts, as the case with an empty schema and "x" shows.
  std::vector<Case> cases = {
      {"object", kSymbolDocument, "read"},
      {"seven elements", head + ",\"p\",3]", "read"},
      {"five elements", head + "]", length_six},
      {"six elements", head + ",\"p\"]", length_six},
      {"eight elements", head + ",\"p\",3,null]", "invalid length 8, expected fewer elements in array"},
      {"empty array", "[]", "invalid length 0, expected struct SymbolPlotDocumentA0 with 7 elements"},
      {"null source_path at its position", head + ",null,3]", "invalid type: null, expected a string"},
      {"null", "null", "invalid type: null, expected struct SymbolPlotDocumentA0"},
      {"a number", "7", "invalid type: number, expected struct SymbolPlotDocumentA0"},
      {"a text", "\"x\"", "invalid type: string \"x\", expected struct SymbolPlotDocumentA0"},
      {"empty object", "{}", "missing field `coordinate_space`"},
      {"no total", replaced(kSymbolDocument, ",\"total_operations\":3", ""), "missing field `total_operations`"},
      {"an unknown key among valid ones", replaced(kSymbolDocument, "{", "{\"extra\":1,"),
       "unknown field `extra`, expected " + kKeys},
      {"records failure before a later unknown key",
       replaced(replaced(kSymbolDocument, "\"schema\"", "\"extra\":1,\"schema\""), "\"records\":[", "\"records\":[5,"),
       "data did not match any variant of untagged enum SymbolPlotRecord"},
      {"unknown key before a records failure",
       replaced(replaced(kSymbolDocument, "{\"coordinate_space\"", "{\"extra\":1,\"coordinate_space\""), "\"records\":[",
                "\"records\":[5,"),
       "unknown field `extra`, expected " + kKeys},
      {"keys in another order",
       R"({"total_operations":0,"source_kind":"x","schema":"","records":[],"document_id":"","coordinate_space":["a","b"]})",
       "read"},
      {"null source_path", replaced(kSymbolDocument, "\"schema\"", "\"source_path\":null,\"schema\""),
       "invalid type: null, expected a string"},
      {"a number for document_id", replaced(kSymbolDocument, "\"sym-1\"", "1"), "invalid type: number, expected a string"},
      {"records as an object",
       replaced(kSymbolDocument, "\"records\":[" + kSymbolHeader + "," + kSymbolUnit + "]", "\"records\":{}"),
       "invalid type: map, expected a sequence"},
      {"empty records", with_records(""), "read"},
      {"a bad coordinate space", replaced(kSymbolDocument, "\"y_axis\":\"down\"", "\"z\":1"),
       "unknown field `z`, expected `unit` or `y_axis`"},
      {"a text total", replaced(kSymbolDocument, "\"total_operations\":3", "\"total_operations\":\"12\""),
       "invalid type: string \"12\", expected u32"},
      {"a total that differs from the counts", replaced(kSymbolDocument, "\"total_operations\":3", "\"total_operations\":0"),
       "read"},
  };
  // Both ends of the unsigned 32-bit range. The total itself serves as the case's name.
  for (const char* total : {"0", "4294967295"}) {
    cases.push_back({total, replaced(kSymbolDocument, "\"total_operations\":3", std::string("\"total_operations\":") + total),
                     "read"});
  }
  // One above the range, a sign, and spellings that are not plain whole numbers. Here -0 fails,
  // while a record's operation_count takes it as 0.
  for (const char* total : {"4294967296", "-1", "-0", "1.0", "1e3"}) {
    cases.push_back({total, replaced(kSymbolDocument, "\"total_operations\":3", std::string("\"total_operations\":") + total),
                     "invalid number"});
  }
  // The expectation does not stop the loop, so one run shows every case that differs.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.name;
}

TEST(SymbolPlotDocument, RecordUnionByKeySetAndLength) {
  const std::string no_variant = "data did not match any variant of untagged enum SymbolPlotRecord";
  // The subsymbol's seven values in declaration order: kind, object_id, operation_count,
  // operations, style, unit, uuid.
  const std::string unit_array = R"(["lib_subsymbol","R_1_1",0,[],1,1,"u1"])";
  // The header's twelve values, with extends first and unit next to last. An array has no way to
  // leave these two out, although an object may.
  const std::string header_array = R"(["base",true,"lib_symbol","R","R",true,0,[],false,0,1,"u0"])";
  const std::string header_minimal = kSymbolHeader;  // without extends and unit
  // 0: header, 1: subsymbol, -1: fails with `expected`.
  struct UnionCase {
    const char* name;
    // The raw JSON of the record under test. It is placed after a valid header, so it is the
    // second record of the document.
    std::string record;
    // The kind's text plays no part in the choice: a header whose kind says lib_subsymbol is still
    // a header. Key set and length decide. Seven elements mean a subsymbol and twelve a header,
    // while eleven or thirteen fit neither. Adding extends to the subsymbol's keys also fits
    // neither type.
    int variant;
    // Used just by the cases with variant -1. The others leave it empty.
    std::string expected = "";
  } cases[] = {
      {"the seven subsymbol keys", kSymbolUnit, 1},
      {"subsymbol keys and extends", replaced(kSymbolUnit, "{", "{\"extends\":\"x\","), -1, no_variant},
      {"a header without extends and unit", header_minimal, 0},
      {"a header with extends and unit", replaced(header_minimal, "{", "{\"extends\":\"b\",\"unit\":2,"), 0},
      {"a null extends", replaced(header_minimal, "{", "{\"extends\":null,"), -1, no_variant},
      {"a null unit", replaced(header_minimal, "{", "{\"unit\":null,"), -1, no_variant},
      {"a subsymbol without unit", replaced(kSymbolUnit, "\"unit\":1,", ""), -1, no_variant},
      {"a header whose kind names a subsymbol", replaced(header_minimal, "lib_symbol", "lib_subsymbol"), 0},
      {"a header whose count differs", replaced(header_minimal, "\"operation_count\":0", "\"operation_count\":7"), 0},
      {"twelve elements", header_array, 0},
      {"twelve elements with null extends", replaced(header_array, "\"base\"", "null"), -1, no_variant},
      {"eleven elements", replaced(header_array, ",\"u0\"", ""), -1, no_variant},
      {"thirteen elements", replaced(header_array, "\"u0\"", "\"u0\",1"), -1, no_variant},
      {"seven elements", unit_array, 1},
      {"a text", "\"r\"", -1, no_variant},
      {"a number", "1", -1, no_variant},
      {"null", "null", -1, no_variant},
      {"operations as an object",
       R"({"kind":"lib_subsymbol","object_id":"R_1_1","operation_count":0,"operations":{},"style":1,"unit":1,"uuid":"u1"})",
       -1, no_variant},
      {"an operation of no type", replaced(kSymbolUnit, kSymbolRect, "{\"kind\":\"Rect\"}"), -1, no_variant},
      {"count at the u32 ceiling", replaced(unit_array, ",0,", ",4294967295,"), 1},
      {"count beyond u32", replaced(unit_array, ",0,", ",4294967296,"), -1, no_variant},
      {"a negative count", replaced(unit_array, ",0,", ",-1,"), -1, no_variant},
      {"a fractional style", replaced(unit_array, "[],1,", "[],1.5,"), -1, no_variant},
      {"-0 reads as 0", replaced(unit_array, ",0,", ",-0,"), 1},
      // A wide integer fails the buffering, whose message passes through.
      {"an integer beyond 64 bits", replaced(kSymbolUnit, "\"x1\":0", "\"x1\":18446744073709551616"), -1,
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
      {"a negative one", replaced(kSymbolUnit, "\"x1\":0", "\"x1\":-9223372036854775809"), -1,
       "invalid type: integer `-9223372036854775809` as i128, expected any value"},
  };
  for (const auto& c : cases) {
    std::string text = with_records(kSymbolHeader + "," + c.record);
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << c.name;
    auto r = read_symbol_plot_document(doc->root());
    // A refused record fails the whole document, so the message is read from the document's result
    // and there are no records to look at.
    if (c.variant < 0) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().message, c.expected) << c.name;
      continue;
    }
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    // Makes sure the second record exists before it is indexed.
    ASSERT_EQ(r->records.size(), 2u) << c.name;
    EXPECT_EQ(static_cast<int>(r->records[1].index()), c.variant) << c.name;
  }
}

// The record reader decides by shape; trying the header and then the
// subsymbol must accept, refuse and choose alike. Objects with every subset
// of the twelve header keys (values fit for both types), and arrays of
// every length cut from either type's values.
TEST(SymbolPlotDocument, RecordChoiceAgreesWithOrderedTrials) {
  // The twelve header keys include the subsymbol's seven, and each value suits both types. The
  // outcome of an object therefore depends on which keys it has and not on a bad value.
  const std::pair<const char*, const char*> members[] = {
      {"extends", "\"b\""}, {"in_bom", "true"},       {"kind", "\"k\""}, {"name", "\"n\""},
      {"object_id", "\"o\""}, {"on_board", "false"},    {"operation_count", "1"},
      {"operations", R"([{"cx":0,"cy":0,"diameter_nm":1,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1}])"},
      {"power", "false"},       {"style", "2"},          {"unit", "3"},        {"uuid", "\"u\""},
  };
  std::vector<std::string> texts;
  // Bit k of the mask stands for members[k], giving 4096 objects from {} to the full set. Mask
  // 3796 has bits 2, 4, 6, 7, 9, 10 and 11 set, which are the subsymbol's seven keys. Mask 3070 is
  // the header without extends and unit.
  for (unsigned mask = 0; mask < (1u << 12); ++mask) {
    std::string t = "{";
    for (unsigned k = 0; k < 12; ++k) {
      if (!(mask & (1u << k))) continue;
      // The text is longer than the brace alone once a member is written, so the comma depends on
      // what was kept and not on k.
      if (t.size() > 1) t += ",";
      t += std::string("\"") + members[k].first + "\":" + members[k].second;
    }
    texts.push_back(t + "}");
  }
  // In declaration order, since the arrays below have no keys to tell the values apart.
  const std::vector<std::string> header_values = {"\"b\"", "true", "\"k\"", "\"n\"", "\"o\"", "false",
                                                  "0", "[]", "false", "2", "3", "\"u\""};
  const std::vector<std::string> unit_values = {"\"k\"", "\"o\"", "0", "[]", "1", "2", "\"u\""};
  for (const auto* values : {&header_values, &unit_values}) {
    // Runs from the empty array to one element more than the longer type has.
    for (std::size_t n = 0; n <= 13; ++n) {
      std::string t = "[";
      // The remainder starts the list again when n exceeds it: the eighth element of a subsymbol
      // array is "k" once more. Such arrays have a wrong length for the subsymbol, and at twelve
      // elements they reach the header's length with values in the wrong places.
      for (std::size_t k = 0; k < n; ++k) t += (k ? "," : "") + (*values)[k % values->size()];
      texts.push_back(t + "]");
    }
  }
  // A header key together with an unknown one, which the subsets above cannot produce.
  texts.push_back(R"({"in_bom":true,"extra":1})");
  texts.push_back("null");
  for (const std::string& text : texts) {
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    auto chosen = read_symbol_plot_record(doc->root());
    auto ordered = read_symbol_plot_record_in_order(doc->root());
    // Success is compared before anything else, because the branches below read the value or the
    // error of both.
    ASSERT_EQ(chosen.has_value(), ordered.has_value()) << text;
    if (chosen) {
      // Compares which type was chosen, not the values in it.
      EXPECT_EQ(chosen->index(), ordered->index()) << text;
    } else {
      EXPECT_EQ(chosen.error().message, ordered.error().message) << text;
    }
  }
}

TEST(SymbolPlotDocument, ReadValues) {
  // Adds the optional members to the base document: source_path at the root, and extends and unit
  // in the header, which is found by its leading in_bom key.
  const std::string text = replaced(replaced(kSymbolDocument, "\"schema\"", "\"source_path\":\"lib/R\",\"schema\""),
                                    "{\"in_bom\"", "{\"extends\":\"base\",\"unit\":4,\"in_bom\"");
  // Has to stay alive to the end of the test, because the texts checked below are views.
  auto doc = json::parse_document(text);
  ASSERT_TRUE(doc);
  auto r = read_symbol_plot_document(doc->root());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->document_id, "sym-1");
  EXPECT_EQ(r->source_path, std::optional<std::string_view>("lib/R"));
  EXPECT_EQ(r->total_operations, 3u);
  EXPECT_EQ(r->coordinate_space, (json::PlotterCoordinateSpace{"nm", "down"}));
  // Records keep their order in the document: the header first, then the subsymbol.
  const auto& header = std::get<SymbolHeaderPlotRecord>(r->records[0]);
  EXPECT_EQ(header.extends, std::optional<std::string_view>("base"));
  EXPECT_EQ(header.unit, std::optional<std::uint32_t>(4));
  const auto& unit = std::get<LibSubsymbolPlotRecord>(r->records[1]);
  EXPECT_EQ(unit.object_id, "R_1_1");
  // Asserted so that the three operations can be indexed. Their types below also show that the
  // order in the text is kept.
  ASSERT_EQ(unit.operations.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<plot::RectOperation>(unit.operations[0]));
  EXPECT_TRUE(std::holds_alternative<plot::TextOperation>(unit.operations[1]));
  EXPECT_TRUE(std::holds_alternative<plot::CircleOperation>(unit.operations[2]));

  auto bare = json::parse_document(kSymbolDocument);
  ASSERT_TRUE(bare);
  // Without the added key the source path is none, not an empty text.
  EXPECT_EQ(read_symbol_plot_document(bare->root())->source_path, std::nullopt);
}

TEST(SymbolPlotDocument, ManyRecordsReadIntoOneBlockOfTheirLength) {
  // More than 1 MiB of records, each an array-form subsymbol of eight nodes.
  std::string records = kSymbolHeader;
  // The leading comma continues the list after the header, so the text needs no special first
  // step.
  for (int i = 0; i < 10'000; ++i) records += R"(,["","",0,[],0,0,""])";
  const std::string text = with_records(records);
  auto doc = json::parse_document(text);
  ASSERT_TRUE(doc);
  auto r = read_symbol_plot_document(doc->root());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->records.size(), 10'001u);
  // Capacity equal to size shows that the space was set aside once for the known length. A vector
  // grown by doubling from one would stand at 16384 here.
  EXPECT_EQ(r->records.capacity(), 10'001u);
}

TEST(SymbolPlotDocument, ContractAndRenderForms) {
  // The unknown key is put first, so it is met before the valid members and its name becomes the
  // reason.
  const std::string text = replaced(kSymbolDocument, "{", "{\"extra\":1,");
  auto doc = json::parse_document(text);
  ASSERT_TRUE(doc);
  auto contract = read_symbol_plot_document_for_contract(doc->root());
  ASSERT_FALSE(contract);
  // The fixed contract text does not mention the field `extra`.
  EXPECT_EQ(contract.error().display(),
            "invalid_document at $.document.value: embedded plot document does not match its frozen contract");
  auto render = read_symbol_plot_document_for_render(doc->root());
  ASSERT_FALSE(render);
  EXPECT_EQ(render.error().kind, SvgErrorKind::InvalidDocument);
  // The render form puts its prefix before the same reading message the bare reader gives, key
  // list included.
  EXPECT_EQ(render.error().message, "invalid symbol plot document: unknown field `extra`, expected " + kKeys);

  // Shows that the refusals above come from the added key: the unchanged document passes both
  // forms.
  auto good = json::parse_document(kSymbolDocument);
  ASSERT_TRUE(good);
  EXPECT_TRUE(read_symbol_plot_document_for_contract(good->root()));
  EXPECT_TRUE(read_symbol_plot_document_for_render(good->root()));
}

}  // namespace
}  // namespace sarvel
