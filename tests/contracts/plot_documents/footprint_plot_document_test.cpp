// Reading footprint plot documents: the root's two forms, the record read
// directly (digits-only counts), its attr list, and both failure forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/footprint_plot_document.h"
#include "native/render_svg/svg_fixtures.h"

namespace sarvel {
namespace {

using testing::kFootprintDocument;
using testing::kFootprintRecord;
using testing::replaced;

// The end of the unknown-key message, which names the accepted keys in alphabetical order. The
// array form in RootForms gives its ten elements in this same order, so a new key changes both
// this text and the positions after it.
const std::string kKeys =
    "one of `coordinate_space`, `document_id`, `generator`, `generator_version`, `records`, `schema`, "
    "`source_kind`, `source_path`, `total_operations`, `version`";
// The same for a record: twelve names, whose order is also the element order of the array form
// that RecordReadDirectly calls positional.
const std::string kRecordKeys =
    "one of `attr`, `descr`, `kind`, `layer`, `locked`, `name`, `object_id`, `operation_count`, `operations`, "
    "`placed`, `tags`, `uuid`";

// Reduces a text to "read" or the reader's exact message, so one table can hold successes and
// failures. A text that is not JSON fails the test here and returns "unparsed", which matches no
// expected outcome, and the loop still goes on to its next case.
std::string outcome(const std::string& text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  if (!doc) return "unparsed";
  auto r = read_footprint_plot_document(doc->root());
  return r ? "read" : r.error().message;
}

// One table row: expected is either "read" or the whole error message, compared letter for letter.
// The name is a plain pointer, so it has to outlive the table; the rows use string literals.
struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(FootprintPlotDocument, RootForms) {
  // The first seven elements, with the array left open so that each case can add its own tail and
  // closing bracket.
  const std::string head = R"([{"unit":"nm","y_axis":"down"},"fp-1","g","1",[)" + kFootprintRecord +
                           R"(],"vodur.plotter_ir.a0","MOD")";
  // Follows "invalid length N,". N is the position, counted from zero, of the first required
  // element that is absent. Seven and eight elements both give 8, because a missing source_path at
  // position 7 is passed over and total_operations at position 8 is the first one needed.
  const std::string length_ten = " expected struct FootprintPlotDocumentA0 with 10 elements";
  // Swaps one piece of a document that reads, so the outcome comes from that piece. The views may
  // point into temporaries such as the bracketed record, which live until the whole call
  // expression ends.
  auto doc_with = [](std::string_view from, std::string_view to) { return replaced(kFootprintDocument, from, to); };
  // The first fault in text order decides: an unknown key before a bad value is reported, and the
  // reverse order reports the value. Missing keys come last, named in key order, hence
  // total_operations before version. The case with empty records still reads with a total of 6, so
  // the reader does not compare the total with the records. The version limit is 2^53 - 1 =
  // 9007199254740991 on both sides of zero.
  std::vector<Case> cases = {
      {"object", kFootprintDocument, "read"},
      {"ten elements", head + ",\"p\",6,1]", "read"},
      {"seven elements", head + "]", "invalid length 8," + length_ten},
      {"eight elements", head + ",\"p\"]", "invalid length 8," + length_ten},
      {"nine elements", head + ",\"p\",6]", "invalid length 9," + length_ten},
      {"eleven elements", head + ",\"p\",6,1,0]", "invalid length 11, expected fewer elements in array"},
      {"empty array", "[]", "invalid length 0," + length_ten},
      {"null source_path at its position", head + ",null,6,1]", "invalid type: null, expected a string"},
      {"null", "null", "invalid type: null, expected struct FootprintPlotDocumentA0"},
      {"a number", "7", "invalid type: number, expected struct FootprintPlotDocumentA0"},
      {"empty object", "{}", "missing field `coordinate_space`"},
      {"no total and no version", doc_with(",\"total_operations\":6,\"version\":1", ""), "missing field `total_operations`"},
      {"a key in other letter case", doc_with("\"version\"", "\"Version\""), "unknown field `Version`, expected " + kKeys},
      {"an unknown key before a bad value", doc_with("\"document_id\":\"fp-1\"", "\"x\":1,\"document_id\":5"),
       "unknown field `x`, expected " + kKeys},
      {"a bad value before an unknown key", doc_with("\"document_id\":\"fp-1\"", "\"document_id\":5,\"x\":1"),
       "invalid type: number, expected a string"},
      {"null source_path", doc_with("\"schema\"", "\"source_path\":null,\"schema\""), "invalid type: null, expected a string"},
      {"empty source_path and document_id", doc_with("\"schema\"", "\"source_path\":\"\",\"schema\""), "read"},
      {"empty records", doc_with(kFootprintRecord, ""), "read"},
      {"null records", doc_with("[" + kFootprintRecord + "]", "null"), "invalid type: null, expected a sequence"},
      {"records as an object", doc_with("[" + kFootprintRecord + "]", "{}"), "invalid type: map, expected a sequence"},
      {"a text total", doc_with("\"total_operations\":6", "\"total_operations\":\"6\""),
       "invalid type: string \"6\", expected u32"},
      {"version at the safe ceiling", doc_with("\"version\":1", "\"version\":9007199254740991"), "read"},
      {"version at the safe floor", doc_with("\"version\":1", "\"version\":-9007199254740991"), "read"},
      {"version beyond the safe range", doc_with("\"version\":1", "\"version\":9007199254740992"),
       "9007199254740992 is outside the JavaScript safe-integer range"},
      {"a fractional version", doc_with("\"version\":1", "\"version\":1.5"), "invalid number"},
      {"a text version", doc_with("\"version\":1", "\"version\":\"1\""), "invalid type: string \"1\", expected i64"},
  };
  // 4294967296 is 2^32, one more than a u32 holds. 1.0 and 1e2 are whole in value but are not
  // written as digits alone, so they fail too. Each is a number of the wrong form, hence "invalid
  // number" and not the "invalid type" a text gets.
  for (const char* total : {"4294967296", "-1", "1.0", "1e2"}) {
    cases.push_back({total, doc_with("\"total_operations\":6", std::string("\"total_operations\":") + total),
                     "invalid number"});
  }
  // 2^32 - 1, the largest total that still fits.
  cases.push_back({"4294967295", doc_with("\"total_operations\":6", "\"total_operations\":4294967295"), "read"});
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.name;
}

TEST(FootprintPlotDocument, RecordReadDirectly) {
  // Changes the record first and then puts it into the document, so the piece to replace is looked
  // for in the record text and not in the root's own keys.
  auto record_with = [](std::string_view from, std::string_view to) {
    return replaced(kFootprintDocument, kFootprintRecord, replaced(kFootprintRecord, from, to));
  };
  // Replaces the list together with its brackets, so the argument has to bring its own.
  auto records = [](const std::string& list) {
    return replaced(kFootprintDocument, "[" + kFootprintRecord + "]", list);
  };
  // Twelve values in the order of kRecordKeys, with a count of 0 beside empty operations. Some
  // cases below edit it by its opening "[[]," or its closing "u" element, so those two ends must
  // keep their form.
  const std::string positional =
      R"([[],"","footprint","F.Cu",false,"FP","FP",0,[],false,"","u"])";
  const std::string twelve = " expected struct FootprintPlotRecord with 12 elements";
  // No record element may be left out, so here N equals the number of elements given: eight stop
  // at operations, eleven at uuid. A foreign key wins over missing ones because it is met while
  // the keys are still being read. Count, kind and name are not checked against the rest of the
  // record: a count of 4294967295 beside six operations reads.
  std::vector<Case> cases = {
      {"keys in any order", records(R"([{"uuid":"u","tags":"","placed":false,"operations":[],"operation_count":0,)"
                                    R"("object_id":"FP","name":"FP","locked":false,"layer":"F.Cu","kind":"footprint",)"
                                    R"("descr":"","attr":[]}])"),
       "read"},
      {"positional", records("[" + positional + "]"), "read"},
      {"keyed and positional side by side", records("[" + kFootprintRecord + "," + positional + "]"), "read"},
      {"empty object", records("[{}]"), "missing field `attr`"},
      {"every key but uuid", record_with(",\"uuid\":\"u\"", ""), "missing field `uuid`"},
      {"a board record's key", record_with("{\"attr\"", "{\"reference\":\"R1\",\"attr\""),
       "unknown field `reference`, expected " + kRecordKeys},
      {"a foreign key with required keys missing", records(R"([{"placement":1}])"),
       "unknown field `placement`, expected " + kRecordKeys},
      {"a bad uuid before a foreign key", record_with("\"uuid\":\"u\"", "\"uuid\":5,\"value\":1"),
       "invalid type: number, expected a string"},
      {"null descr", record_with("\"descr\":\"\"", "\"descr\":null"), "invalid type: null, expected a string"},
      {"tags as a list", record_with("\"tags\":\"\"", "\"tags\":[]"), "invalid type: sequence, expected a string"},
      {"locked as 0", record_with("\"locked\":false", "\"locked\":0"), "invalid type: number, expected a boolean"},
      {"count at the u32 ceiling", record_with("\"operation_count\":6", "\"operation_count\":4294967295"), "read"},
      {"a text count", record_with("\"operation_count\":6", "\"operation_count\":\"3\""),
       "invalid type: string \"3\", expected u32"},
      {"a count, kind and name that disagree",
       record_with("\"kind\":\"footprint\",\"layer\":\"F.Cu\",\"locked\":false,\"name\":\"FP\"",
                   "\"kind\":\"pad\",\"layer\":\"F.Cu\",\"locked\":false,\"name\":\"other\""),
       "read"},
      {"attr with a number", record_with("[\"smd\"]", "[\"smd\",1]"), "invalid type: number, expected a string"},
      {"attr as a text", record_with("[\"smd\"]", "\"smd\""), "invalid type: string \"smd\", expected a sequence"},
      {"operations as null", records(R"([[[],"","footprint","F.Cu",false,"FP","FP",0,null,false,"","u"]])"),
       "invalid type: null, expected a sequence"},
      {"eleven elements", records("[" + replaced(positional, ",\"u\"]", "]") + "]"), "invalid length 11," + twelve},
      {"eight elements", records(R"([[[],"","footprint","F.Cu",false,"FP","FP",0]])"), "invalid length 8," + twelve},
      {"no element", records("[[]]"), "invalid length 0," + twelve},
      {"thirteen elements", records("[" + replaced(positional, "\"u\"]", "\"u\",null]") + "]"),
       "invalid length 13, expected fewer elements in array"},
      {"a first element of 5", records("[" + replaced(positional, "[[],", "[5,") + "]"),
       "invalid type: number, expected a sequence"},
      {"a record as a text", records("[\"fp\"]"), "invalid type: string \"fp\", expected struct FootprintPlotRecord"},
      {"the second of two faulty records decides", records("[" + kFootprintRecord + R"(,{"x":1},{"y":2}])"),
       "unknown field `x`, expected " + kRecordKeys},
      // The request text may repeat a key: its last value stands at its first place.
      {"a repeated key", record_with("\"descr\":\"\"", "\"descr\":5,\"descr\":\"\""), "read"},
      {"an operation that reads as nothing", record_with("\"index\":0,\"kind\":\"ThickSegment\"", "\"index\":0,\"kind\":\"Segment\""),
       "data did not match any variant of untagged enum PlotterOperation"},
  };
  // The count follows the same digits-only rule as the root total. "-0" shows that the sign alone
  // is refused, though the value is zero.
  for (const char* count : {"4294967296", "-1", "-0", "1.0", "1e3"}) {
    cases.push_back({count, record_with("\"operation_count\":6", std::string("\"operation_count\":") + count),
                     "invalid number"});
  }
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.name;
}

TEST(FootprintPlotDocument, ReadValuesAndForms) {
  auto doc = json::parse_document(kFootprintDocument);
  ASSERT_TRUE(doc);
  auto r = read_footprint_plot_document(doc->root());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->generator, "g");
  EXPECT_EQ(r->version, 1);
  // An absent source_path stays distinct from an empty one, which reads, and from null, which
  // RootForms expects to be refused.
  EXPECT_EQ(r->source_path, std::nullopt);
  // Fatal on a mismatch, because the next lines index the first record.
  ASSERT_EQ(r->records.size(), 1u);
  EXPECT_EQ(r->records[0].attr.size(), 1u);
  EXPECT_EQ(r->records[0].operations.size(), 6u);

  // More than 1 MiB of records, each an array form of thirteen nodes, read
  // into one block of their length.
  std::string many = kFootprintRecord;
  // Each round adds a comma and one more record, so the list stays valid after the full record it
  // starts with. The empty kind, layer and uuid also show that the reader accepts empty texts
  // there.
  for (int i = 0; i < 8'000; ++i) many += R"(,[[],"","","",false,"","",0,[],false,"",""])";
  const std::string many_text = replaced(kFootprintDocument, kFootprintRecord, many);
  auto many_doc = json::parse_document(many_text);
  ASSERT_TRUE(many_doc);
  auto many_read = read_footprint_plot_document(many_doc->root());
  ASSERT_TRUE(many_read) << many_read.error().message;
  EXPECT_EQ(many_read->records.size(), 8'001u);
  // Shows that the space was reserved from the list's length: a vector that doubles from one
  // element would end at 8192, not at 8001.
  EXPECT_EQ(many_read->records.capacity(), 8'001u);

  // A single fault goes through both wrappers below, so that their results differ just by how each
  // one reports it.
  const std::string bad = replaced(kFootprintDocument, "\"version\":1", "\"version\":null");
  auto bad_doc = json::parse_document(bad);
  ASSERT_TRUE(bad_doc);
  auto contract = read_footprint_plot_document_for_contract(bad_doc->root());
  ASSERT_FALSE(contract);
  // The contract form gives a fixed text and the place of the embedded document; the reader's own
  // message about the null version does not appear in it.
  EXPECT_EQ(contract.error().display(),
            "invalid_document at $.document.value: embedded plot document does not match its frozen contract");
  auto render = read_footprint_plot_document_for_render(bad_doc->root());
  ASSERT_FALSE(render);
  EXPECT_EQ(render.error().kind, SvgErrorKind::InvalidDocument);
  // The render form keeps the reader's message and puts a prefix before it.
  EXPECT_EQ(render.error().message, "invalid footprint plot document: invalid type: null, expected i64");
}

}  // namespace
}  // namespace sarvel
