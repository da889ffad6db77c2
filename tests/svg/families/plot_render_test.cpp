// The symbol and footprint drivers on typed documents, the strict footprint
// selector and the estimated result size.
#include "svg/families/plot_render.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contracts/json/value.h"
#include "native/render_svg/svg_fixtures.h"
#include "native/render_svg_handler.h"
#include "svg/families/bounds.h"
#include "svg/typed_document.h"

namespace sarvel::svg {
namespace {

using testing::kFootprintDocument;
using testing::kSymbolDocument;
using testing::replaced;

// A fixed view keeps the render tests independent of what is drawn. The symbol document holds a
// text without cached outlines, which a fit viewport refuses.
const ViewportMode kView = ExplicitViewport{ViewBox{0, 0, 100, 100}};

using testing_support::roomy_limits;
template <class Document>
using Parsed = testing_support::ParsedDocument<Document>;
// Document has to be named by the caller because it appears in no parameter; Read is deduced from
// the reader function that is passed in.
template <class Document, class Read>
Parsed<Document> parsed(const std::string& source, Read read) {
  return testing_support::parse_typed<Document>(source, read);
}
Parsed<SymbolPlotDocumentA0> symbol(const std::string& text) {
  return parsed<SymbolPlotDocumentA0>(text, read_symbol_plot_document);
}
Parsed<FootprintPlotDocumentA0> footprint(const std::string& text) {
  return parsed<FootprintPlotDocumentA0>(text, read_footprint_plot_document);
}

// Reduces a result of whatever value type to "ok" or its error message, so tables can list
// successes and refusals in one column.
std::string message(const auto& result) { return result ? std::string("ok") : result.error().message; }

TEST(ResultSize, JsonStringLengthMatchesTheCommandWriter) {
  // The writer is the oracle: the estimate must be the length of what it
  // writes, whatever the texts hold.
  const char* texts[] = {"",        "a",          "\"\\/",          "\b\t\n\f\r", "\x01\x1f\x7f",
                         "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "<svg a=\"1\">\n</svg>\n"};
  // Each text is used both as the id and as the body, 81 pairs in all, so a miscount in either
  // member shows up, whatever the other one holds.
  for (const char* id : texts) {
    for (const char* svg : texts) {
      SvgRenderOutput out;
      out.document_id = id;
      out.svg = svg;
      out.source_kind = "MOD";
      out.max_result_bytes = kResultBytesCap;
      auto written = write_svg_result(out);
      ASSERT_TRUE(written);
      auto estimate = estimate_result_size("MOD", id, svg);
      ASSERT_TRUE(estimate);
      EXPECT_EQ(*estimate, written->size()) << id << " / " << svg;
    }
  }
  // Longer than the sixteen-byte blocks, with specials on both sides of
  // and across their edges.
  const std::string long_text = std::string(15, 'a') + "\"" + std::string(16, 'b') + "\x01\\" + std::string(14, 'c') +
                                "\n\xC3\xA9" + std::string(3, 'd');
  // Two enclosing quotes, the 54 bytes themselves, then what escaping adds: 1 for the quote, 5 for
  // the control byte that becomes six characters, 1 for the backslash and 1 for the newline, 64 in
  // total. The quote is the last byte of the first block, the control byte and backslash open the
  // third, and the newline opens the short tail. The two-byte letter passes through and adds
  // nothing.
  EXPECT_EQ(json_string_length(long_text), 2 + long_text.size() + 1 + 5 + 1 + 1);
  SvgRenderOutput out;
  out.svg = long_text;
  out.source_kind = "SYM";
  out.max_result_bytes = kResultBytesCap;
  auto written = write_svg_result(out);
  ASSERT_TRUE(written);
  // Spelled out by hand rather than computed, so the writer's escaping is checked against a fixed
  // text and not merely against its own length.
  const std::string escaped = std::string(15, 'a') + "\\\"" + std::string(16, 'b') + "\\u0001\\\\" +
                              std::string(14, 'c') + "\\n\xC3\xA9" + std::string(3, 'd');
  // The member name in front and the closing quote and comma behind pin both ends of the value, so
  // a stray or missing byte at either edge fails too.
  EXPECT_NE(written->find("\"svg_utf8\":\"" + escaped + "\","), std::string::npos);
  EXPECT_EQ(estimate_result_size("SYM", "", long_text), written->size());
  EXPECT_EQ(json_string_length(""), 2u);
  // Quotes 2, the escaped newline 2, then two and three raw UTF-8 bytes: 9. Only the newline costs
  // more than its own size.
  EXPECT_EQ(json_string_length("\n\xC3\xA9\xE2\x82\xAC"), 2u + 2 + 2 + 3);
  EXPECT_EQ(json_string_length("\x01"), 8u);
}

TEST(ResultSize, NineMembersCountedAsWritten) {
  // Only the length matters here. A SHA-256 in hex takes 64 characters whatever its digits, so
  // zeros will do. The byte count is written as a quoted decimal, so its digits add to the size:
  // "<svg/>" has 6 bytes and needs one. A constant member whose text changes length needs a
  // matching change in this literal.
  const std::string json =
      R"({"document_id":"d","engine_version":"2026.9.1","profile":"plotter-base-a0","source_kind":"SYM",)"
      R"("svg_bytes":"6","svg_sha256":"0000000000000000000000000000000000000000000000000000000000000000",)"
      R"("svg_utf8":"<svg/>","type":"sarvel.native.svg.result","version":"a0"})";
  EXPECT_EQ(estimate_result_size("SYM", "d", "<svg/>"), json.size());
}

TEST(SymbolDriver, OutputDescribesTheRender) {
  auto p = symbol(kSymbolDocument);
  auto out = render_symbol_document(p.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->source_kind, "SYM");
  EXPECT_EQ(out->document_id, "sym-1");
  EXPECT_EQ(out->records, 2u);
  EXPECT_EQ(out->operations, 3u);
  EXPECT_EQ(out->block_depth, 0u);
  EXPECT_EQ(out->svg_bytes, out->svg.size());
  EXPECT_EQ(out->max_result_bytes, kResultBytesCap);
  // Bounds work is reported even though the view is explicit, and it counts operations and points
  // only. The render work checked below adds the text, image and SVG bytes to the same sum.
  EXPECT_EQ(out->bounds_work, out->operations + out->points);
  // svg, background, outer group, two record groups, rect, circle and the
  // text's elements.
  EXPECT_GE(out->svg_elements, 7u);
  EXPECT_EQ(out->render_work, out->operations + out->points + out->text_bytes + out->image_bytes + out->svg_bytes);
  auto written = write_svg_result(*out);
  ASSERT_TRUE(written);
  // The size reported by the driver has to equal what the writer produces, since the ceiling
  // checks that follow use it as the exact limit.
  EXPECT_EQ(out->result_bytes, written->size());
  // The first symbol record has no operations but still gets its group, so its identity is not
  // lost from the SVG.
  EXPECT_NE(out->svg.find("<g id=\"u0\" data-ref=\"lib_symbol\" data-object-id=\"R\">\n</g>\n"), std::string::npos);

  // The result ceiling of the renderer, at the exact size and one byte short.
  EffectiveRenderLimits l = roomy_limits();
  l.max_result_bytes = out->result_bytes;
  EXPECT_EQ(message(render_symbol_document(p.document, kView, build_default_svg_context(), l)), "ok");
  // The ceiling is inclusive: the exact size passed just above, and one byte less must turn the
  // whole render into an error, not a shortened result.
  l.max_result_bytes = out->result_bytes - 1;
  auto refused = render_symbol_document(p.document, kView, build_default_svg_context(), l);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (SvgError{SvgErrorKind::ResourceLimit, "result bytes exceeds the configured limit"}));
}

TEST(SymbolDriver, RecordIdentities) {
  // Gives both records the id u0. The other variant empties both ids, to show that the duplicate
  // rule applies to nonempty ids only.
  const std::string same = replaced(kSymbolDocument, "\"uuid\":\"u1\"", "\"uuid\":\"u0\"");
  const std::string empty =
      replaced(replaced(kSymbolDocument, "\"uuid\":\"u1\"", "\"uuid\":\"\""), "\"uuid\":\"u0\"", "\"uuid\":\"\"");
  SvgContext quiet = build_default_svg_context();
  quiet.suppress_group_metadata = true;

  auto p = symbol(same);
  auto dup = render_symbol_document(p.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error(), (SvgError{SvgErrorKind::Serialization, "duplicate nonempty SVG id u0"}));
  // Without group metadata no id is written, so the same repeated uuid that was refused above
  // cannot clash and the render succeeds.
  auto bare = render_symbol_document(p.document, kView, quiet, roomy_limits());
  ASSERT_TRUE(bare);
  EXPECT_NE(bare->svg.find("<g>\n</g>\n<g>\n<rect"), std::string::npos);

  auto e = symbol(empty);
  auto both = render_symbol_document(e.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_NE(both->svg.find("<g data-ref=\"lib_symbol\" data-object-id=\"R\">\n</g>\n<g data-ref=\"lib_subsymbol\""),
            std::string::npos);
  // The leading space matters: data-object-id= also ends in "id=" and is still present, but it has
  // a hyphen in front and so does not match.
  EXPECT_EQ(both->svg.find(" id="), std::string::npos);
}

TEST(SymbolDriver, RefusesLayerSelectorsAndBadDocuments) {
  auto p = symbol(kSymbolDocument);
  SvgContext selecting = build_default_svg_context();
  // Even the pattern that takes all layers is refused; for a symbol it is the presence of a
  // selector that counts, not what it would pick.
  selecting.layer_selection.patterns = std::vector{LayerPattern::all()};
  auto r = render_symbol_document(p.document, kView, selecting, roomy_limits());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (SvgError{SvgErrorKind::UnsupportedSelector, "symbol rendering does not accept PCB layer selectors"}));

  // The text still reads into a typed document. The wrong total, 4 against the 3 operations
  // present, is reported only when the driver checks the document.
  auto bad = symbol(replaced(kSymbolDocument, "\"total_operations\":3", "\"total_operations\":4"));
  auto c = render_symbol_document(bad.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, SvgErrorKind::InvalidDocument);
  EXPECT_TRUE(c.error().message.starts_with("invalid symbol plot document: ")) << c.error().message;
  // The message must also carry a path into the document, starting at the root "$", so the reader
  // can find the offending member.
  EXPECT_NE(c.error().message.find(" at $."), std::string::npos) << c.error().message;

  // The selector check comes before the counting passes.
  EffectiveRenderLimits tight = roomy_limits();
  // Both faults are present in the first call, the selector and a limit of zero operations, and
  // the selector's message must win. The second call drops the selector to prove that the limit
  // would have fired.
  tight.max_operations = 0;
  EXPECT_EQ(message(render_symbol_document(p.document, kView, selecting, tight)),
            "symbol rendering does not accept PCB layer selectors");
  EXPECT_EQ(message(render_symbol_document(p.document, kView, build_default_svg_context(), tight)),
            "operations exceeds the configured limit");
}

// A footprint record holding the given operations.
std::string footprint_with(const std::string& operations, int count) {
  // The count goes into the record and into the document total, and must equal the number of
  // operations passed in: the drivers refuse a document whose total disagrees. The record's own
  // layer is F.Cu, which the selector cases rely on.
  const std::string record =
      R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","locked":false,"name":"FP","object_id":"FP",)"
      R"("operation_count":)" + std::to_string(count) + R"(,"operations":[)" + operations +
      R"(],"placed":false,"tags":"","uuid":"u"})";
  return R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"fp","generator":"g",)"
         R"("generator_version":"1","records":[)" + record + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"MOD",)"
         R"("total_operations":)" + std::to_string(count) + R"(,"version":1})";
}

// Carries index 0, so it has to come first when it is joined with the copper pad.
const std::string kMaskSegment =
    R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","layer":"F.Mask","start_x":0,"start_y":0,"width_nm":1})";
// The same segment with no layer member at all, which is what the unlayered pattern looks for.
const std::string kUnlayeredSegment =
    R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
// Carries index 1, so it is only used after another operation. It names its layers in a list,
// unlike the single layer of the segment, and the selector has to look at both forms.
const std::string kCopperPad =
    R"({"diameter_nm":10,"index":1,"kind":"FlashPadCircle","layers":["B.Cu"],"mask_margin_nm":0,"x":0,"y":0})";

TEST(FootprintDriver, StrictSelectorNeedsSomethingDrawnForEveryPattern) {
  const std::string masked = footprint_with(kMaskSegment + "," + kCopperPad, 2);
  const std::string unlayered = footprint_with(kUnlayeredSegment, 1);
  const std::string nothing = footprint_with("", 0);
  const std::string fail_mask = "strict footprint layer selector Exact(\"F.Mask\") matches no represented layer";
  struct Case {
    const std::string* document;
    LayerPattern pattern;
    std::string want;
  };
  // The masked document draws on F.Mask and B.Cu. The suffix .Cu is met by the pad, but exact F.Cu
  // fails although the record itself names that layer: only operations count. An operation without
  // a layer satisfies the unlayered pattern alone, so even the all pattern fails on it, just as it
  // does on an empty footprint.
  const Case cases[] = {
      {&masked, LayerPattern::exact("F.Mask"), "ok"},
      {&unlayered, LayerPattern::exact("F.Mask"), fail_mask},
      {&masked, LayerPattern::suffix(".Cu"), "ok"},
      {&masked, LayerPattern::exact("F.Cu"), "strict footprint layer selector Exact(\"F.Cu\") matches no represented layer"},
      {&unlayered, LayerPattern::all(), "strict footprint layer selector All matches no represented layer"},
      {&nothing, LayerPattern::all(), "strict footprint layer selector All matches no represented layer"},
      {&masked, LayerPattern::all(), "ok"},
      {&unlayered, LayerPattern::unlayered(), "ok"},
      {&masked, LayerPattern::unlayered(), "strict footprint layer selector Unlayered matches no represented layer"},
  };
  for (const Case& c : cases) {
    auto p = footprint(*c.document);
    SvgContext strict = build_default_svg_context();
    strict.layer_selection.patterns = std::vector{c.pattern};
    strict.strict_layer_selection = true;
    EXPECT_EQ(message(check_strict_footprint_selector(p.document, strict)), c.want) << format_layer_pattern(c.pattern);
    // Not strict, or all layers: nothing to check.
    strict.strict_layer_selection = false;
    EXPECT_EQ(message(check_strict_footprint_selector(p.document, strict)), "ok");
    EXPECT_EQ(message(check_strict_footprint_selector(p.document, build_default_svg_context())), "ok");
  }

  // The first pattern that fails is reported; the check runs after the
  // first counting pass's limits and before the second's.
  auto p = footprint(masked);
  SvgContext strict = build_default_svg_context();
  // The first pattern is met by the mask segment and the second by nothing, so one satisfied
  // pattern does not excuse another, and the message has to name F.Cu.
  strict.layer_selection.patterns = std::vector{LayerPattern::exact("F.Mask"), LayerPattern::exact("F.Cu")};
  strict.strict_layer_selection = true;
  EXPECT_EQ(message(render_footprint_document(p.document, kView, strict, roomy_limits())),
            "strict footprint layer selector Exact(\"F.Cu\") matches no represented layer");
  EffectiveRenderLimits few = roomy_limits();
  // The strict selector above is still in place and would fail too, so the records message shows
  // which check runs first.
  few.max_records = 0;
  EXPECT_EQ(message(render_footprint_document(p.document, kView, strict, few)), "records exceeds the configured limit");
}

TEST(FootprintDriver, EmptyRecordAndOutput) {
  auto p = footprint(footprint_with("", 0));
  auto out = render_footprint_document(p.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_TRUE(out) << out.error().message;
  // Matching the end of the output pins the order of the closings: the empty record group, then
  // the outer group, then the svg element.
  EXPECT_TRUE(out->svg.ends_with(">\n<g id=\"u\" data-ref=\"footprint\" data-object-id=\"FP\">\n</g>\n</g>\n</svg>\n"))
      << out->svg;
  EXPECT_EQ(out->source_kind, "MOD");
  EXPECT_EQ(out->records, 1u);
  EXPECT_EQ(out->operations, 0u);
  // The svg element, the background, the outer group and the one record group; an empty record
  // adds nothing more.
  EXPECT_EQ(out->svg_elements, 4u);

  auto full = footprint(kFootprintDocument);
  auto drawn = render_footprint_document(full.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_TRUE(drawn) << drawn.error().message;
  EXPECT_EQ(drawn->operations, 6u);
  EXPECT_EQ(drawn->block_depth, 0u);

  auto bad = footprint(replaced(kFootprintDocument, "\"total_operations\":6", "\"total_operations\":7"));
  auto c = render_footprint_document(bad.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, SvgErrorKind::InvalidDocument);
  EXPECT_TRUE(c.error().message.starts_with("invalid footprint plot document: ")) << c.error().message;
}

TEST(DocumentViewport, WalksOverEveryRecord) {
  // Flattens a viewport to text. The view box prints as corner, width and height, while the bounds
  // print as two corners, so the last two numbers of each differ in meaning. Bounds appear only
  // when the result has them, and a nonempty list of warnings adds a fixed word, whatever the
  // warnings say.
  auto view_of = [](const SvgResult<ResolvedViewport>& r) -> std::string {
    if (!r) return "error: " + r.error().message;
    std::string out = std::to_string(r->view_box.min_x_nm) + " " + std::to_string(r->view_box.min_y_nm) + " " +
                      std::to_string(r->view_box.width_nm) + " " + std::to_string(r->view_box.height_nm);
    if (r->visible_bounds) {
      const BoundsBox& b = *r->visible_bounds;
      out += " bounds " + std::to_string(b.min_x_nm) + " " + std::to_string(b.min_y_nm) + " " +
             std::to_string(b.max_x_nm) + " " + std::to_string(b.max_y_nm);
    }
    return out + (r->warnings.empty() ? "" : " text-warning");
  };
  const SvgContext context = build_default_svg_context();
  // The rectangle 0..100 x 0..50 with half its width of 10 around it, and
  // the circle of radius 5 with half its width of 1: the union, rounded out.
  const std::string untexted = replaced(replaced(kSymbolDocument, testing::kSymbolText + ",", ""),
                                        "\"operation_count\":3", "\"operation_count\":2");
  auto shapes = symbol(untexted);
  // The rectangle reaches -5 to 105 and -5 to 55. The circle reaches 5.5 from its centre, and -5.5
  // rounds outward to -6. The width is then 105 + 6 = 111 and the height 55 + 6 = 61.
  EXPECT_EQ(view_of(compute_symbol_viewport(shapes.document, FitViewport{0, 0}, context)), "-6 -6 111 61 bounds -6 -6 105 55");
  // A margin of 4 is added on all sides: the corner moves from -6 to -10 and each size grows by 8.
  // The reported bounds stay those of the shapes, without the margin.
  EXPECT_EQ(view_of(compute_symbol_viewport(shapes.document, FitViewport{4, 0}, context)), "-10 -10 119 69 bounds -6 -6 105 55");
  // A text without cached outlines has no known extent.
  auto texted = symbol(kSymbolDocument);
  EXPECT_EQ(view_of(compute_symbol_viewport(texted.document, FitViewport{0, 0}, context)),
            "error: fit viewport requires deterministic cached text bounds");
  // The same unknown text extent that refuses a pure fit makes this mode fall back to the given
  // box. The result then has a warning and no bounds, because a partial box would mislead.
  EXPECT_EQ(view_of(compute_symbol_viewport(texted.document, FitOrExplicitViewport{{1, 2, 3, 4}, 0, 0}, context)),
            "1 2 3 4 text-warning");
  // The segment 0..1 with half a unit around it, inside the pad of radius 5.
  auto pads = footprint(footprint_with(kMaskSegment + "," + kCopperPad, 2));
  // The segment spans -0.5 to 1.5 and the pad -5 to 5, so the pad alone decides the box.
  EXPECT_EQ(view_of(compute_footprint_viewport(pads.document, FitViewport{0, 0}, context)), "-5 -5 10 10 bounds -5 -5 5 5");
  auto empty = footprint(footprint_with("", 0));
  // With nothing drawn there is no box to fit, and the call fails instead of returning an empty
  // view.
  EXPECT_EQ(view_of(compute_footprint_viewport(empty.document, FitViewport{0, 0}, context)),
            "error: fit viewport has no visible geometry");

  // The driver writes its header with the fitted view box.
  auto out = render_footprint_document(pads.document, FitViewport{0, 0}, context, roomy_limits());
  ASSERT_TRUE(out) << out.error().message;
  // The fitted box starts at -5 -5, yet the written viewBox starts at zero: the outer group's
  // translate(5 5) moves the drawing there instead. The two must change together, or the shapes
  // would leave the visible area.
  EXPECT_NE(out->svg.find("viewBox=\"0 0 10 10\">\n"), std::string::npos);
  EXPECT_NE(out->svg.find("<g transform=\"translate(5 5)\">\n"), std::string::npos);
}

}  // namespace
}  // namespace sarvel::svg
