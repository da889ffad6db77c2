// What the schematic contract decides that no request can show: kinds the
// readers never produce, and an image decoded once for all the checks of
// one document.
#include <gtest/gtest.h>

#include <string>

#include "contracts/schematic_image_header.h"
#include "contracts/schematic_plot_contract.h"

namespace sarvel {
namespace {

// A PNG of 300 x 150 pixels without pHYs: 25400000 x 12700000 nm at scale 1.
constexpr std::string_view kPng = "iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAAAAAAAAAAAElFTkQAAAAA";

// A sheet header with its page background, then one image record.
SchematicPlotDocumentA0 document_with_image(std::string_view data) {
  SchematicPlotDocumentA0 d;
  d.schema = "vodur.plotter_ir.a0";
  d.source_kind = "SCH";
  d.coordinate_space = {"nm", "down"};
  d.canvas = {500, 1000};
  SchematicSheetHeaderPlotRecord header;
  header.kind = "sheet_header";
  header.object_id = header.uuid = "s";
  header.sheet_width_nm = 1000;
  header.sheet_height_nm = 500;
  plot::RectOperation background;
  background.kind = "Rect";
  background.x2 = 1000;
  background.y2 = 500;
  background.fill = json::PlotterFillType::FilledShape;
  background.width_nm = 100;
  background.stroke_color = background.fill_color = "#F5F4EFFF";
  header.operations.push_back(background);
  header.operation_count = 1;
  SchematicImagePlotRecord image;
  image.kind = "image";
  image.object_id = image.uuid = "i";
  image.image_format = SchematicImageFormat::Png;
  image.scale = 1.0;
  image.width_nm = 25400000;
  image.height_nm = 12700000;
  plot::PlotImageOperation op;
  op.kind = "PlotImage";
  op.image_data_b64 = data;
  op.image_format = "png";
  op.scale = 1.0;
  op.stroke_color = "#0000C2FF";
  op.width_nm = image.width_nm;
  op.height_nm = image.height_nm;
  image.operations.push_back(op);
  image.operation_count = 1;
  d.records.push_back(std::move(header));
  d.records.push_back(std::move(image));
  d.total_operations = 2;
  return d;
}

plot::PlotImageOperation& image_operation(SchematicPlotDocumentA0& d) {
  return std::get<plot::PlotImageOperation>(std::get<SchematicImagePlotRecord>(d.records[1]).operations[0]);
}

TEST(SchematicPlotContract, AnImageIsDecodedOncePerDocument) {
  SchematicPlotDocumentA0 d = document_with_image(kPng);
  ASSERT_TRUE(validate_schematic_plot_document(d).has_value());
  const auto* kept = d.image_headers.find(kPng);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, (SchematicImageHeader{SchematicImageFormat::Png, 300, 150, 0, 0}));

  // A later run answers from what the first one read: a header kept with
  // another width now disagrees with the record.
  d.image_headers.keep(kPng, SchematicImageHeader{SchematicImageFormat::Png, 301, 150, 0, 0});
  auto r = validate_schematic_plot_document(d);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "invalid_schematic_image_metadata");
  EXPECT_EQ(r.error().path, "$.records[1]");

  // Data elsewhere, though equal, is read afresh.
  const std::string copy(kPng);
  image_operation(d).image_data_b64 = copy;
  EXPECT_TRUE(validate_schematic_plot_document(d).has_value());

  // So is data of another length at the same place.
  image_operation(d).image_data_b64 = std::string_view(copy).substr(0, 40);
  r = validate_schematic_plot_document(d);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "invalid_schematic_image");
  EXPECT_EQ(r.error().path, "$.records[1].operations[0].image_data_b64");

  // Data that failed is kept as failed.
  EXPECT_EQ(schematic_image_header(d, std::string_view(copy).substr(0, 40)), std::nullopt);
}

TEST(SchematicPlotContract, KindsTheReadersNeverProduce) {
  struct Case {
    const char* name;
    void (*change)(SchematicPlotDocumentA0&);
    std::string code, path, message;
  };
  const std::vector<Case> cases = {
      {"an operation kind of another variant",
       [](SchematicPlotDocumentA0& d) { image_operation(d).kind = "Rect"; }, "invalid_schematic_operation",
       "$.records[1].operations[0].kind", "operation kind must match its structural variant"},
      // The family checks' own kind tests (junction, no-connect, sheet header)
      // always meet this identity check first.
      {"a record kind of another family",
       [](SchematicPlotDocumentA0& d) { std::get<SchematicImagePlotRecord>(d.records[1]).kind = "junction"; },
       "invalid_schematic_record_identity", "$.records[1]", "foundation record object_id must equal uuid"},
  };
  for (const auto& c : cases) {
    SchematicPlotDocumentA0 d = document_with_image(kPng);
    c.change(d);
    auto r = validate_schematic_plot_document(d);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().path, c.path) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
}

TEST(SchematicContractPredicates, CanonicalColors) {
  EXPECT_TRUE(is_canonical_rgba_color("#0A1B2CFF"));
  for (const char* bad : {"#0a1b2cff", "#0A1B2C", "#0A1B2CFF0", "00A1B2CFF", "#0A1B2CFG"}) {
    EXPECT_FALSE(is_canonical_rgba_color(bad)) << bad;
  }
}

}  // namespace
}  // namespace sarvel
