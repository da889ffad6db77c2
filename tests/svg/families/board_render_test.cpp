// The board driver on typed documents: the conversion of its records, and
// the selector check before the contract under a context the command never
// builds.
#include "svg/families/board_render.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contracts/json/value.h"
#include "svg/typed_document.h"

namespace sarvel::svg {
namespace {

using testing_support::roomy_limits;

const ViewportMode kView = ExplicitViewport{ViewBox{0, 0, 100, 100}};

// i sets both the index and the x of the first point, so poly(2) starts at (2, 0) and the polygons
// of one zone can be told apart.
std::string poly(int i) {
  return R"({"fill":"FILLED_SHAPE","index":)" + std::to_string(i) + R"(,"kind":"PlotPoly","points":[[)" +
         std::to_string(i) + R"(,0],[9,0],[9,9]],"width_nm":0})";
}

// total is written as given and not added up from the records. The caller has to pass the real
// number of operations for the document to meet the contract.
std::string board(const std::string& records, int total) {
  return R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"pcb-1","generator":"g",)"
         R"("generator_version":"1","paper":"A4","records":[)" +
         records + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":)" +
         std::to_string(total) + R"(,"version":1})";
}

// There is one fill layer for each of the three polygons, and the polygons name no layer of their
// own.
const std::string kZone = board(
    R"({"fill_island":[false,false,false],"fill_layers":["F.Cu","In1.Cu","B.Cu"],"kind":"zone",)"
    R"("layers":["F.Cu","In1.Cu","B.Cu"],"object_id":"z1","operation_count":3,"operations":[)" +
        poly(0) + "," + poly(1) + "," + poly(2) + R"(],"uuid":"u7"})",
    3);

// The zone with a total the contract refuses.
std::string replaced_total(std::string text) {
  // Only the document's total becomes 4; the record's operation_count stays 3. If kZone stopped
  // containing this exact text, replace would throw std::out_of_range.
  const std::string from = R"("total_operations":3)";
  return text.replace(text.find(from), from.size(), R"("total_operations":4)");
}

using Parsed = testing_support::ParsedDocument<BoardPlotDocumentA0>;
// Reading must accept the miscounted document too. Its total is refused later, in
// render_board_document, which is what lets CheckOrder test the order of the checks.
Parsed parsed(const std::string& source) {
  return testing_support::parse_typed<BoardPlotDocumentA0>(source, read_board_plot_document);
}

std::string render(const BoardPlotDocumentA0& d, const SvgContext& c,
                   const EffectiveRenderLimits& limits = roomy_limits()) {
  auto out = render_board_document(d, kView, c, limits);
  return out ? out->svg : "error: " + std::string(svg_error_kind_name(out.error().kind)) + " " + out.error().message;
}

TEST(BoardDriver, RecordConversion) {
  // The parsed document stays in a named variable, so whatever the converted record borrows from
  // it remains valid during the checks.
  const Parsed zone = parsed(kZone);
  const RenderRecord z = convert_board_record(zone.document.records[0]);
  ASSERT_EQ(z.operations.size(), 3u);
  const char* fill_layers[] = {"F.Cu", "In1.Cu", "B.Cu"};
  // Polygons and fill layers are paired by position: the second polygon gets "In1.Cu".
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::get<render::Poly>(z.operations[i].value).style.layer, fill_layers[i]);
  EXPECT_EQ(z.record_layers.size(), 3u);
  EXPECT_FALSE(z.record_layer);
  EXPECT_FALSE(z.placement);

  const Parsed graphic = parsed(board(
      R"({"kind":"gr_poly","layer":null,"object_id":"g","operation_count":1,"operations":[)" + poly(0) + R"(],"uuid":"g1"})",
      1));
  const RenderRecord g = convert_board_record(graphic.document.records[0]);
  EXPECT_EQ(g.kind, "gr_poly");
  // A layer given as null in the JSON counts as absent, both for the record and for its polygon.
  EXPECT_FALSE(g.record_layer);
  EXPECT_FALSE(std::get<render::Poly>(g.operations[0].value).style.layer);

  const Parsed placed = parsed(board(
      R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","library_link":"L","locked":false,"object_id":"L",)"
      R"("operation_count":2,"operations":[{"index":0,"kind":"EndBlock"},)"
      R"({"end_x":1,"end_y":1,"index":1,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1}],)"
      R"("placement":{"angle_deg":12.5,"x_nm":-3,"y_nm":4},"reference":"R","tags":"","uuid":"f","value":""})",
      2));
  // The operations start with an EndBlock that has no partner. The conversion carries it over as
  // it is, since pairing is not checked at this step.
  const RenderRecord f = convert_board_record(placed.document.records[0]);
  ASSERT_TRUE(f.placement);
  EXPECT_EQ(f.placement->x_nm, -3);
  EXPECT_EQ(f.placement->y_nm, 4);
  // 12.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(f.placement->angle_deg, 12.5);
  EXPECT_FALSE(f.record_layer);  // the footprint's own layer is not lent
  EXPECT_TRUE(f.record_layers.empty());
  EXPECT_TRUE(std::holds_alternative<render::EndBlock>(f.operations[0].value));
  EXPECT_TRUE(std::holds_alternative<render::Line>(f.operations[1].value));
}

TEST(BoardDriver, CheckOrder) {
  const Parsed zone = parsed(kZone);
  const Parsed miscounted = parsed(replaced_total(kZone));
  SvgContext selecting = build_default_svg_context();
  // Even the pattern all() counts as a selection and is refused.
  selecting.layer_selection.patterns = std::vector<LayerPattern>{LayerPattern::all()};
  const std::string selector =
      "error: UnsupportedSelector typed board documents require all-layer visibility; use "
      "ProjectedBoardPlotArtifact for filtering";
  EXPECT_EQ(render(zone.document, selecting), selector);
  // This document breaks both rules, so the message shows which check runs first.
  EXPECT_EQ(render(miscounted.document, selecting), selector);
  // rfind with position 0 tests for a prefix and leaves the detail after it open.
  EXPECT_EQ(render(miscounted.document, build_default_svg_context()).rfind("error: InvalidDocument invalid board plot "
                                                                          "document: ",
                                                                          0),
            0u);
  EffectiveRenderLimits few = roomy_limits();
  // The zone has three operations, one more than this limit.
  few.max_operations = 2;
  EXPECT_EQ(render(zone.document, build_default_svg_context(), few),
            "error: ResourceLimit operations exceeds the configured limit");

  const Parsed empty = parsed(board("", 0));
  auto out = render_board_document(empty.document, kView, build_default_svg_context(), roomy_limits());
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->records, 0u);
  EXPECT_EQ(out->source_kind, "PCB");
  // The outer group is written even with no records in it.
  EXPECT_TRUE(out->svg.ends_with("<g transform=\"translate(0 0)\">\n</g>\n</svg>\n"));
}

}  // namespace
}  // namespace sarvel::svg
