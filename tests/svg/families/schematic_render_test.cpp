// The schematic driver's own steps: how contract failures are reported,
// the order of the contract and the selector check, the first counting
// pass over the three lists and the conversion of records.
#include "svg/families/schematic_render.h"

#include <gtest/gtest.h>

#include <string>

#include "contracts/json/value.h"
#include "native/render_svg/schematic_fixture.h"

namespace sarvel::svg {
namespace {

namespace fx = testing::schematic;

// Keeps the text and its parsed value alive with the typed document.
struct TypedSchematic {
  // Members are destroyed in reverse order, so the typed document goes first, then the parsed
  // value, and last the text beneath them. Keep this order when adding a member.
  std::string text;
  json::Document json;
  SchematicPlotDocumentA0 document;
};
// Each stage is moved into the struct before the next one is built from it, so later stages refer
// to what the caller receives and not to locals of this function. If the typed read fails, the
// test is marked as failed and the document stays default-built.
TypedSchematic read(std::string text) {
  TypedSchematic t{std::move(text), {}, {}};
  // Parses the struct's own string; the parameter has been moved from by now.
  auto doc = json::parse_document(t.text);
  EXPECT_TRUE(doc);
  t.json = std::move(*doc);
  auto typed = read_schematic_plot_document(t.json.root());
  EXPECT_TRUE(typed) << typed.error().message;
  if (typed) t.document = std::move(*typed);
  return t;
}

// Changes the first match alone, so a test can damage one record and leave later ones with the
// same field intact. A missing pattern fails the test, as the fixture would otherwise go on
// unbroken and the case would prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // std::string::replace throws when its position is npos, so the text is returned unchanged
  // instead.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

SvgContext selecting_context() {
  SvgContext c = build_default_svg_context();
  // One exact pattern is enough to make the context select layers, which is what the schematic
  // check refuses.
  c.layer_selection.patterns = std::vector<LayerPattern>{LayerPattern::exact("F.Cu")};
  return c;
}

TEST(SchematicRender, PinBlockBreachesAreUnbalancedBlocks) {
  struct Case {
    std::string_view code;
    SvgErrorKind kind;
  };
  // The last three codes are there to catch a loose match: invalid_symbol_pin_blocks differs from
  // a listed code by one letter at its end, so a prefix test would wrongly report an unbalanced
  // block.
  const Case cases[] = {
      {"invalid_sheet_pin_block", SvgErrorKind::UnbalancedBlock},
      {"invalid_symbol_pin_block", SvgErrorKind::UnbalancedBlock},
      {"invalid_sheet_pin_attrs", SvgErrorKind::InvalidDocument},
      {"invalid_symbol_pin_blocks", SvgErrorKind::InvalidDocument},
      {"invalid_schematic_operation", SvgErrorKind::InvalidDocument},
  };
  for (const Case& c : cases) {
    const SvgError e = schematic_contract_failure(ContractError{c.code, "$.records[3]", "m"});
    EXPECT_EQ(e.kind, c.kind) << c.code;
    // The message joins prefix, code, path and text, for example "invalid schematic plot document:
    // invalid_sheet_pin_block at $.records[3]: m".
    EXPECT_EQ(e.message, "invalid schematic plot document: " + std::string(c.code) + " at $.records[3]: m");
  }
}

TEST(SchematicRender, TheContractComesBeforeTheSelectorCheck) {
  const TypedSchematic valid = read(fx::kDocument);
  // The valid document passes with the default context, so the refusal that follows is due to the
  // selector alone.
  EXPECT_TRUE(check_schematic_render_inputs(valid.document, build_default_svg_context()));
  EXPECT_EQ(check_schematic_render_inputs(valid.document, selecting_context()).error(),
            (SvgError{SvgErrorKind::UnsupportedSelector, "schematic rendering does not accept PCB layer selectors"}));

  // A pin block of a foreign data_ref breaks pin ownership: the contract's
  // code makes it an unbalanced block, even with a selector in the context.
  const TypedSchematic broken_pin =
      read(replaced(fx::kDocument, R"("data_ref":"symbol_pin")", R"("data_ref":"pin")"));
  // Both the document and the context are wrong here. The contract's error comes back, which
  // proves the order of the two checks; operations[1] is the first pin block of the symbol record.
  EXPECT_EQ(check_schematic_render_inputs(broken_pin.document, selecting_context()).error(),
            (SvgError{SvgErrorKind::UnbalancedBlock,
                      "invalid schematic plot document: invalid_symbol_pin_block at $.records[6].operations[1]: "
                      "pin blocks must be nonnested and retain exact ownership"}));

  // The junction carries j as both uuid and object_id, and the change leaves the two unequal. This
  // breach has no pin block code, so it must come out as InvalidDocument.
  const TypedSchematic foreign_id = read(replaced(fx::kDocument, R"("object_id":"j")", R"("object_id":"k")"));
  const auto failure = check_schematic_render_inputs(foreign_id.document, selecting_context());
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().kind, SvgErrorKind::InvalidDocument);
  EXPECT_TRUE(failure.error().message.starts_with("invalid schematic plot document: ")) << failure.error().message;
}

TEST(SchematicRender, FirstPassCountsBlocksAsOneOperation) {
  const TypedSchematic t = read(fx::kDocument);
  // std::get throws if the fixture's record 6 is no longer a symbol instance, and likewise for the
  // sheet in record 7, so a reordered fixture cannot be counted as the wrong kind.
  const auto& symbol = std::get<SchematicSymbolInstancePlotRecord>(t.document.records[6]);
  const auto& sheet = std::get<SchematicSheetPlotRecord>(t.document.records[7]);
  struct Case {
    const char* name;
    SvgResult<OperationCounts> got;
    OperationCounts want;
  };
  // The counts are operations, points and text bytes, then a fourth that stays 0 here. Text R1
  // gives {1, 1, 2, 0}: one operation, one anchor point, two bytes. A rectangle counts its two
  // corners, a segment its two ends, and block starts and ends count as operations without points.
  const Case cases[] = {
      {"symbol text R1", count_schematic_symbol_operation_work(symbol.operations[0]), {1, 1, 2, 0}},
      {"symbol start", count_schematic_symbol_operation_work(symbol.operations[1]), {1, 0, 0, 0}},
      {"symbol segment", count_schematic_symbol_operation_work(symbol.operations[2]), {1, 2, 0, 0}},
      {"symbol end", count_schematic_symbol_operation_work(symbol.operations[4]), {1, 0, 0, 0}},
      {"sheet rect", count_schematic_sheet_operation_work(sheet.operations[0]), {1, 2, 0, 0}},
      {"sheet start", count_schematic_sheet_operation_work(sheet.operations[2]), {1, 0, 0, 0}},
      {"sheet text I/O", count_schematic_sheet_operation_work(sheet.operations[3]), {1, 1, 3, 0}},
      {"sheet pin outline", count_schematic_sheet_operation_work(sheet.operations[4]), {1, 6, 0, 0}},
      {"sheet end", count_schematic_sheet_operation_work(sheet.operations[5]), {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.got) << c.name;
    EXPECT_EQ(*c.got, c.want) << c.name;
  }
}

TEST(SchematicRender, FirstPassTotalsMeetTheDocumentLimits) {
  const TypedSchematic t = read(fx::kDocument);
  // Far above what the fixture needs, so the first count succeeds and each case below can fail
  // only through the one limit it lowers.
  EffectiveRenderLimits roomy{1000, 1000, 1000, 1000, 1000, 8, 1000, 1000, 1000, 1000, 1000};
  // Points: header 2, wires 2 + 2, junction 1, label 1, global label 1 + 7,
  // symbol 1 + 2 + 1 + 2, sheet 2 + 2 + 1 + 6 + 1. Text: A/B G R1 1 I/O Sub.
  auto totals = count_schematic_document_work(t.document, roomy);
  ASSERT_TRUE(totals) << totals.error().message;
  EXPECT_EQ(*totals, (OperationCounts{fx::kTotalOperations, 34, 13, 0}));

  struct Case {
    // A pointer to member lets a table row name the limit that the loop overwrites.
    std::uint64_t EffectiveRenderLimits::*limit;
    std::uint64_t value;
    const char* message;  // empty: passes
  };
  // A limit equal to the total passes and one less fails: 8 records fit in 8 but not in 7. Render
  // work is the sum of operations, points and text bytes, so its limit sits 34 + 13 = 47 above the
  // operation total.
  const Case cases[] = {
      {&EffectiveRenderLimits::max_records, 8, ""},
      {&EffectiveRenderLimits::max_records, 7, "records exceeds the configured limit"},
      {&EffectiveRenderLimits::max_operations, fx::kTotalOperations, ""},
      {&EffectiveRenderLimits::max_operations, fx::kTotalOperations - 1, "operations exceeds the configured limit"},
      {&EffectiveRenderLimits::max_points, 33, "points exceeds the configured limit"},
      {&EffectiveRenderLimits::max_text_bytes, 13, ""},
      {&EffectiveRenderLimits::max_text_bytes, 12, "text bytes exceeds the configured limit"},
      {&EffectiveRenderLimits::max_render_work, fx::kTotalOperations + 34 + 13, ""},
      {&EffectiveRenderLimits::max_render_work, fx::kTotalOperations + 34 + 13 - 1,
       "render work exceeds the configured limit"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one lowered limit from leaking into the next.
    EffectiveRenderLimits limits = roomy;
    limits.*c.limit = c.value;
    auto r = count_schematic_document_work(t.document, limits);
    if (*c.message == '\0') {
      EXPECT_TRUE(r) << c.value;
    } else {
      ASSERT_FALSE(r) << c.message;
      EXPECT_EQ(r.error(), (SvgError{SvgErrorKind::ResourceLimit, c.message}));
    }
  }
}

TEST(SchematicRender, RecordsKeepTheirIdentityAndListOrder) {
  const TypedSchematic t = read(fx::kDocument);
  struct Case {
    std::size_t record;
    const char* kind;
    const char* uuid;
    const char* object_id;
    std::vector<std::size_t> variants;  // RenderOperation alternatives
  };
  // Positions in the RenderOperation variant, written out by hand; inserting or moving an
  // alternative there means changing these numbers as well.
  constexpr std::size_t kLine = 1, kCircle = 3, kRect = 4, kPoly = 5, kText = 7, kStart = 14, kEnd = 15;
  // Block starts and ends stay in the flat list beside the drawings. The symbol has two start and
  // end pairs, one after the other, with a text and lines inside them.
  const Case cases[] = {
      {0, "sheet_header", "s", "s", {kRect}},
      {3, "junction", "j", "j", {kCircle}},
      {5, "global_label", "g", "G", {kText, kPoly}},
      {6, "symbol_instance", "U1", "Device:R", {kText, kStart, kLine, kText, kEnd, kStart, kLine, kEnd}},
      {7, "sheet", "S1", "Sub", {kRect, kRect, kStart, kText, kPoly, kEnd, kText}},
  };
  const std::vector<RenderRecord> records = schematic_render_records(t.document);
  // Records are matched by position below, so the conversion must neither drop nor add one.
  ASSERT_EQ(records.size(), t.document.records.size());
  for (const RenderRecord& r : records) {
    EXPECT_FALSE(r.placement) << r.kind;
    EXPECT_FALSE(r.record_layer) << r.kind;
    EXPECT_TRUE(r.record_layers.empty()) << r.kind;
  }
  for (const Case& c : cases) {
    const RenderRecord& r = records[c.record];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.uuid, c.uuid);
    EXPECT_EQ(r.object_id, c.object_id);
    std::vector<std::size_t> variants;
    // Reduces each operation to its alternative's index, so a failure prints two short lists of
    // numbers.
    for (const RenderOperation& op : r.operations) variants.push_back(op.value.index());
    EXPECT_EQ(variants, c.variants) << c.kind;
  }
}

}  // namespace
}  // namespace sarvel::svg
