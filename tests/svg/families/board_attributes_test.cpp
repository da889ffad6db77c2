// Footprint operations of a board as render operations with their data
// attributes, and the board records' normalisation.
#include "svg/families/board_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "svg/drawing/counting.h"
#include "svg/families/board_normalize.h"

namespace sarvel::svg {
namespace {

using Pairs = AttributeList;

// Fields not assigned here stay unset and must be missing from the list: these attributes give
// seven pairs, and fourteen once the tests fill in the others.
plot::BoardFootprintChildAttrs parent_attrs() {
  plot::BoardFootprintChildAttrs a;
  a.component = "R1";
  a.component_uid = "";  // empty values stay in the list
  a.component_uuid = "c-uuid";
  a.footprint = "Lib:R";
  // Zero is a real index and has to appear as "0"; it must not be taken for a missing value.
  a.footprint_object_index = 0;
  a.footprint_primitive = json::BoardFootprintDataRef::FpLine;
  a.primitive = plot::BoardFootprintChildPrimitive::FootprintGraphic;
  return a;
}

// Only the names are compared, byte by byte, and equal neighbours pass. A name sorts before a
// longer one that starts with it, so "component" comes before "component-uid".
bool names_ascending(const Pairs& pairs) {
  return std::is_sorted(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

TEST(BoardDataAttributes, ChildAttributes) {
  // A null pointer means the operation has no attributes, and the result is an empty list.
  EXPECT_TRUE(build_child_data_attributes(nullptr).empty());

  const plot::BoardFootprintChildAttrs fixed = parent_attrs();
  // Field names appear with hyphens for their underscores, but values follow their own spelling:
  // FpLine is written "fp_line" and FootprintGraphic "footprint-graphic". Unset fields produce no
  // pair, while the empty component_uid does.
  EXPECT_EQ(build_child_data_attributes(&fixed),
            (Pairs{{"component", "R1"},
                   {"component-uid", ""},
                   {"component-uuid", "c-uuid"},
                   {"footprint", "Lib:R"},
                   {"footprint-object-index", "0"},
                   {"footprint-primitive", "fp_line"},
                   {"primitive", "footprint-graphic"}}));

  plot::BoardFootprintChildAttrs all = parent_attrs();
  // This is the largest 32-bit unsigned value. Passing it through a signed 32-bit type would turn
  // it into -1 in the output.
  all.footprint_object_index = 4294967295u;
  all.footprint_graphic_kind = plot::BoardFootprintGraphicKind::TextBoxBorder;
  all.footprint_subop_index = 12;
  all.footprint_text_role = plot::BoardFootprintTextRole::Designator;
  all.fp_text_type = "reference";
  all.layer_name = "F.SilkS";
  all.layer_role = json::BoardFootprintLayerRole::BoardOutline;
  all.property_name = "Value";
  all.footprint_primitive = json::BoardFootprintDataRef::FpTextBox;
  all.primitive = plot::BoardFootprintChildPrimitive::FootprintText;
  // The fields above are not assigned in name order, for example property_name before
  // footprint_primitive, so the order of the pairs has to come from the conversion.
  const Pairs got = build_child_data_attributes(&all);
  EXPECT_EQ(got, (Pairs{{"component", "R1"},
                        {"component-uid", ""},
                        {"component-uuid", "c-uuid"},
                        {"footprint", "Lib:R"},
                        {"footprint-graphic-kind", "text-box-border"},
                        {"footprint-object-index", "4294967295"},
                        {"footprint-primitive", "fp_text_box"},
                        {"footprint-subop-index", "12"},
                        {"footprint-text-role", "designator"},
                        {"fp-text-type", "reference"},
                        {"layer-name", "F.SilkS"},
                        {"layer-role", "board-outline"},
                        {"primitive", "footprint-text"},
                        {"property-name", "Value"}}));
  // The equality above already fixes the order; this shows that the fixed order is itself
  // ascending. A new attribute has to be inserted by its name, not appended.
  EXPECT_TRUE(names_ascending(got));
}

TEST(BoardDataAttributes, DrawingOperations) {
  plot::BoardFootprintThickSegmentOperation bare;
  // No label, uuid, object id, data_ref or attributes are set. With nothing to attach, the result
  // is the Line itself and not a group around it. start_y is not set either and is expected as 0.
  bare.start_x = 1, bare.end_x = 2, bare.layer = "F.Fab", bare.width_nm = 7;
  const RenderOperation plain = build_board_data_attributes(bare);
  const auto* line = std::get_if<render::Line>(&plain.value);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->start, (Point{1, 0}));
  EXPECT_EQ(line->style.layer, "F.Fab");
  EXPECT_EQ(line->style.width_nm, 7);

  plot::BoardFootprintThickSegmentOperation labelled = bare;
  // A single piece of metadata is enough to wrap the drawing in a MetadataGroup, with the Line
  // moved to its inner operation.
  labelled.label = "l1";
  const RenderOperation grouped = build_board_data_attributes(labelled);
  const auto* group = std::get_if<render::MetadataGroup>(&grouped.value);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->attributes.empty());
  EXPECT_EQ(group->label, "l1");
  // Keys that the typed operation does not carry stay absent in the group, which is different from
  // being present with an empty string.
  EXPECT_FALSE(group->data_ref || group->data_uuid || group->object_id);
  ASSERT_TRUE(std::holds_alternative<render::Line>(group->inner->value));

  // Every key carried; the text keeps its cache polygons.
  plot::BoardFootprintTextOperation text;
  text.text = "R1";
  // One polygon of three points, the numbers checked on glyph_polygons once the text has been
  // taken out of its group.
  text.extras.edit().render_cache_polygons = {{{0, 0}, {4, 0}, {4, 4}}};
  text.data_ref = json::BoardFootprintDataRef::Property;
  text.data_uuid = "d0";
  text.object_id = "o0";
  text.extra_attrs = parent_attrs();
  // Lists are lent by the typed operation, which must outlive the render one.
  const plot::BoardFootprintOperation typed_text = text;
  const RenderOperation full = build_board_data_attributes(typed_text);
  const auto* g = std::get_if<render::MetadataGroup>(&full.value);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->data_ref, "property");
  EXPECT_EQ(g->data_uuid, "d0");
  EXPECT_EQ(g->object_id, "o0");
  EXPECT_FALSE(g->label);
  // The seven pairs of parent_attrs. The data_ref, uuid and object id have fields of their own in
  // the group and are not repeated as attributes.
  EXPECT_EQ(g->attributes.size(), 7u);
  const auto* t = std::get_if<render::Text>(&g->inner->value);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text, "R1");
  ASSERT_EQ(t->glyph_polygons.size(), 1u);
  EXPECT_EQ(t->glyph_polygons[0].size(), 3u);

  // A footprint circle keeps its layer list.
  plot::BoardFootprintCircleOperation circle;
  circle.layers = plot::TextList{"F.Cu", "B.Cu"};
  // The role and the layers belong to the drawing's style and are not metadata, so the circle
  // comes back bare, without a MetadataGroup.
  circle.role = json::PlotterDrillRole::PadDrill;
  const plot::BoardFootprintOperation typed_circle = circle;
  const RenderOperation drill = build_board_data_attributes(typed_circle);
  const auto* c = std::get_if<render::Circle>(&drill.value);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->style.layers.size(), 2u);
  EXPECT_EQ(c->style.role, "pad_drill");
}

TEST(BoardDataAttributes, PadBlocks) {
  plot::BoardFootprintStartBlockOperation hole;
  hole.data_ref = plot::BoardFootprintPadBlockDataRef::PadHole;
  hole.label = "h:hole";
  hole.data_uuid = "u";
  hole.object_id = "pad";
  hole.layers = {"F.Cu"};
  // A block may carry just one attribute; the unset fields must not appear as empty pairs.
  plot::BoardFootprintPadBlockAttrs only;
  only.primitive = plot::BoardFootprintPadBlockPrimitive::PadHole;
  hole.extra_attrs = only;
  // A StartBlock has its own fields for data_ref, label, uuid, object id and attributes, so unlike
  // a drawing it is never expected inside a MetadataGroup here.
  const RenderOperation block = build_board_data_attributes(hole);
  const auto* s = std::get_if<render::StartBlock>(&block.value);
  ASSERT_NE(s, nullptr);
  // The same enumerator name has two spellings: PadHole is "pad_hole" as a data_ref but "pad-hole"
  // as the primitive attribute.
  EXPECT_EQ(s->data_ref, "pad_hole");
  EXPECT_EQ(s->extra_attrs, (Pairs{{"primitive", "pad-hole"}}));
  EXPECT_EQ(s->label, "h:hole");
  EXPECT_EQ(s->data_uuid, "u");
  EXPECT_EQ(s->object_id, "pad");

  plot::BoardFootprintPadBlockAttrs all;
  // The first four fields get the values a to d, so two of them exchanged in the conversion would
  // show up in the comparison.
  all.component = "a", all.component_uid = "b", all.component_uuid = "c", all.footprint = "d";
  all.hole_diameter_mm = "0.30", all.hole_height_mm = "1", all.hole_kind = plot::BoardFootprintHoleKind::Slot;
  all.hole_owner = "o", all.hole_plating = plot::BoardFootprintHolePlating::NonPlated, all.hole_render = "r";
  all.hole_width_mm = "2", all.layer_names = "F.Cu,B.Cu", all.net = "GND", all.net_class = "Default";
  all.net_classes = "Default,Power", all.net_id = "3", all.net_index = "4", all.pad_designator = "R1-1";
  // The empty pad_type stays in the list as a pair. Dropping empty values happens when the group
  // tag is written, not in this conversion.
  all.pad_number = "1", all.pad_shape = "circle", all.pad_type = "";
  all.primitive = plot::BoardFootprintPadBlockPrimitive::Pad;
  plot::BoardFootprintStartBlockOperation pad;
  pad.data_ref = plot::BoardFootprintPadBlockDataRef::Pad;
  pad.extra_attrs = all;
  const RenderOperation full = build_board_data_attributes(pad);
  const auto& attrs = std::get<render::StartBlock>(full.value).extra_attrs;
  EXPECT_EQ(std::get<render::StartBlock>(full.value).data_ref, "pad");
  // All 22 fields are set, so each one must give a pair. The value "non_plated" keeps its
  // underscore although the attribute names use hyphens.
  EXPECT_EQ(attrs, (Pairs{{"component", "a"},        {"component-uid", "b"},   {"component-uuid", "c"},
                          {"footprint", "d"},        {"hole-diameter-mm", "0.30"}, {"hole-height-mm", "1"},
                          {"hole-kind", "slot"},     {"hole-owner", "o"},      {"hole-plating", "non_plated"},
                          {"hole-render", "r"},      {"hole-width-mm", "2"},   {"layer-names", "F.Cu,B.Cu"},
                          {"net", "GND"},            {"net-class", "Default"}, {"net-classes", "Default,Power"},
                          {"net-id", "3"},           {"net-index", "4"},       {"pad-designator", "R1-1"},
                          {"pad-number", "1"},       {"pad-shape", "circle"},  {"pad-type", ""},
                          {"primitive", "pad"}}));
  EXPECT_TRUE(names_ascending(attrs));

  const RenderOperation closing = build_board_data_attributes(plot::BoardFootprintEndBlockOperation{});
  EXPECT_TRUE(std::holds_alternative<render::EndBlock>(closing.value));
}

TEST(BoardNormalize, RecordValuesAreCarried) {
  // The record borrows from these locals, so they are declared before it and have to outlive it.
  const std::vector<std::string_view> layers = {"F.Cu", "B.Cu"};
  plot::CircleOperation drill;
  drill.role = json::PlotterDrillRole::ViaDrill;
  drill.diameter_nm = 5;
  plot::TextOperation text;
  text.text = "T";
  // The polygons have three and four points, so taking them in the wrong order would fail the
  // checks on the second one, which starts at (5, 5).
  text.extras.edit().render_cache_polygons = {{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}};
  const plot::PlotterOperationList ops = {drill, text};
  const std::string_view uuid = "u4", object_id = "v1";

  // The via passes a list of layers and no single layer; the gr_line below does the opposite. Each
  // must reach its own field, record_layers or record_layer.
  const RenderRecord via = normalize_board_operation(uuid, "via", object_id, std::nullopt, layers, ops);
  EXPECT_FALSE(via.placement);
  EXPECT_EQ(via.kind, "via");
  EXPECT_EQ(via.uuid.data(), uuid.data());  // borrowed, not copied
  EXPECT_EQ(via.object_id, "v1");
  // Comparing the begin iterators shows that the record refers to the same storage, not just to
  // equal names.
  EXPECT_EQ(via.record_layers.begin(), LayerNames(layers).begin());
  EXPECT_FALSE(via.record_layer);
  ASSERT_EQ(via.operations.size(), 2u);
  const auto& c = std::get<render::Circle>(via.operations[0].value);
  EXPECT_EQ(c.style.role, "via_drill");
  EXPECT_TRUE(c.style.layers.empty());  // the record's layers are not lent here
  const auto& t = std::get<render::Text>(via.operations[1].value);
  ASSERT_EQ(t.glyph_polygons.size(), 2u);
  EXPECT_EQ(t.glyph_polygons[1].size(), 4u);
  EXPECT_EQ(t.glyph_polygons[1][0], (Point{5, 5}));

  // A record without operations is accepted and keeps its kind and layer.
  const RenderRecord empty = normalize_board_operation("", "gr_line", "", "Edge.Cuts", {}, {});
  EXPECT_TRUE(empty.operations.empty());
  EXPECT_EQ(empty.record_layer, "Edge.Cuts");
  EXPECT_EQ(empty.kind, "gr_line");
}

// Footprint operations count as their base kinds; a block is one
// operation and nothing else.
TEST(BoardCounting, FootprintOperationsCountAsTheirBaseKinds) {
  plot::BoardFootprintPlotPolyOperation poly;
  // A polygon counts the points it really has, here 5, whereas a segment always expects 2 and an
  // arc 3.
  poly.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}};
  plot::BoardFootprintTextOperation text;
  text.text = "R12";
  text.extras.edit().render_cache = plot::TextRenderCache{};
  // The two caches add up instead of one replacing the other: 1 for the text's position, 3 + 4
  // from render_cache and 2 from render_cache_polygons make 10 points. The 3 in the third place is
  // the length of "R12".
  text.extras.edit().render_cache->polygons = {plot::PolygonList{{{0, 0}, {1, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}}};
  text.extras.edit().render_cache_polygons = {{{0, 0}, {1, 0}}};
  plot::BoardFootprintFlashPadCustomOperation custom;
  // The pad's own position counts along with its polygons: 1 + 3 + 2 makes 6 points.
  custom.polygons = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {2, 0}}};
  struct Case {
    const char* name;
    plot::BoardFootprintOperation op;
    // The first number is the operation itself, the second its points and the third the length of
    // its text. The fourth is 0 in every case here.
    OperationCounts want;
  };
  const Case cases[] = {
      {"segment", plot::BoardFootprintThickSegmentOperation{}, {1, 2, 0, 0}},
      {"arc", plot::BoardFootprintArcThreePointOperation{}, {1, 3, 0, 0}},
      {"circle", plot::BoardFootprintCircleOperation{}, {1, 1, 0, 0}},
      {"rect", plot::BoardFootprintRectOperation{}, {1, 2, 0, 0}},
      {"poly", poly, {1, 5, 0, 0}},
      {"bezier", plot::BoardFootprintBezierCurveOperation{}, {1, 4, 0, 0}},
      {"text", text, {1, 1 + 3 + 4 + 2, 3, 0}},
      {"oval pad", plot::BoardFootprintFlashPadOvalOperation{}, {1, 1, 0, 0}},
      {"custom pad", custom, {1, 1 + 3 + 2, 0, 0}},
      {"trapezoid pad", plot::BoardFootprintFlashPadTrapezOperation{}, {1, 4, 0, 0}},
      {"start block", plot::BoardFootprintStartBlockOperation{}, {1, 0, 0, 0}},
      {"end block", plot::BoardFootprintEndBlockOperation{}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto got = count_board_footprint_operation_work(c.op);
    // A failed count ends the test here, because the next line dereferences the result.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace sarvel::svg
