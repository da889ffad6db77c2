// The counting passes: per-operation counts in both passes, overflow names,
// and the limit checks in their order with a row at each limit and one past.
#include "svg/drawing/counting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json/value.h"

namespace sarvel::svg {
namespace {

// Prints the counts as operations/points/text bytes/image bytes, the form of the expected strings
// below: "1/25/6/0" is one operation with 25 points and six bytes of text.
std::string show(const OperationCounts& c) {
  return std::to_string(c.operations) + "/" + std::to_string(c.points) + "/" + std::to_string(c.text_bytes) + "/" +
         std::to_string(c.image_bytes);
}

// A JSON list of n points along the x axis; contour(3) gives [[0,0],[1,0],[2,0]]. The count alone
// matters here, not the shape.
std::string contour(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + "[" + std::to_string(i) + ",0]";
  return out + "]";
}

// The members of a text operation without the enclosing braces, so that a row can put a render
// cache in front of them.
const std::string kText =
    R"("bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,)"
    R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":1,"size_x_nm":1,"size_y_nm":1,)"
    R"("text":"héllo","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0)";

// Ends in a comma because kText follows it directly. The cache has a text of its own, "t", which
// must not be added to the text bytes: rows with a cache still expect 6.
std::string cache_with(const std::string& polygons) {
  return R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[)" + polygons +
         R"(],"schema":"s","source":"existing_file_cache","text":"t","unit":"nm"},)";
}

TEST(Counting, BothPassesCountEveryKindAlike) {
  // One cache polygon with 3 contours of 4 points, 12 points in all.
  const std::string three_contours = R"({"contours":[)" + contour(4) + "," + contour(4) + "," + contour(4) + "]}";
  struct Case {
    std::string json;
    const char* want;
    // Set for the row with render_cache_polygons, which is then read as a Board operation and
    // skipped for the other families.
    bool board_only = false;
  };
  // A text counts its position as one point and adds its cached contours: two polygons of 12 give
  // 1 + 24 = 25, and one cache polygon beside contours of 2 and 3 points gives 1 + 12 + 5 = 18. A
  // custom pad does the same, 1 + 3 + 5 = 9. Image bytes are the length of the base64 text, 1000,
  // not of the decoded picture.
  const Case cases[] = {
      {R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})", "1/2/0/0"},
      {R"({"end_x":0,"end_y":0,"fill":"NO_FILL","index":0,"kind":"ArcThreePoint","mid_x":0,"mid_y":0,"start_x":0,"start_y":0,"width_nm":0})", "1/3/0/0"},
      {R"({"cx":0,"cy":0,"diameter_nm":1,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1})", "1/1/0/0"},
      {R"({"corner_radius_nm":0,"fill":"NO_FILL","index":0,"kind":"Rect","width_nm":1,"x1":0,"x2":1,"y1":0,"y2":1})", "1/2/0/0"},
      {R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":)" + contour(7) + R"(,"width_nm":1})", "1/7/0/0"},
      {R"({"ctrl1_x":0,"ctrl1_y":0,"ctrl2_x":0,"ctrl2_y":0,"end_x":0,"end_y":0,"index":0,"kind":"BezierCurve","start_x":0,"start_y":0,"tolerance_nm":1,"width_nm":1})", "1/4/0/0"},
      // "héllo" is six bytes.
      {"{" + kText + "}", "1/1/6/0"},
      {"{" + cache_with("") + kText + "}", "1/1/6/0"},
      {"{" + cache_with(three_contours + "," + three_contours) + kText + "}", "1/25/6/0"},
      {"{" + cache_with(three_contours) + R"("render_cache_polygons":[)" + contour(2) + "," + contour(3) + "]," + kText + "}",
       "1/18/6/0", true},
      {R"({"height_nm":1,"image_data_b64":")" + std::string(1000, 'A') + R"(","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"width_nm":1,"x":0,"y":0})", "1/1/0/1000"},
      {R"({"diameter_nm":1,"index":0,"kind":"FlashPadCircle","layers":[],"x":0,"y":0})", "1/1/0/0"},
      {R"({"index":0,"kind":"FlashPadOval","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})", "1/1/0/0"},
      {R"({"index":0,"kind":"FlashPadRect","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})", "1/1/0/0"},
      {R"({"corner_radius_nm":1,"index":0,"kind":"FlashPadRoundRect","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})", "1/1/0/0"},
      {R"({"index":0,"kind":"FlashPadCustom","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"polygons":[)" + contour(3) + "," + contour(5) + R"(],"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})", "1/9/0/0"},
      {R"({"corners":[[0,0],[1,0],[1,1],[0,1]],"index":0,"kind":"FlashPadTrapez","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"x":0,"y":0})", "1/4/0/0"},
  };
  for (const Case& c : cases) {
    auto doc = json::parse_document(c.json);
    ASSERT_TRUE(doc) << c.json;
    // The same JSON is read once for each plotter family, since the counts must not depend on the
    // family.
    for (plot::PlotterFamily family : plot::kPlotterFamilies) {
      if (c.board_only && family != plot::PlotterFamily::Board) continue;
      auto op = plot::read_plotter_operation(family, doc->root());
      ASSERT_TRUE(op) << op.error().message << "\n" << c.json;
      // The first pass counts the operation as it was read, the second its normalized form. Both
      // are held to the same string, so a normalization that lost or added points would show here.
      auto first = count_operation_work(*op);
      ASSERT_TRUE(first);
      EXPECT_EQ(show(*first), c.want) << c.json;
      // accumulate_render_work adds to what it is given, so each row needs fresh totals.
      OperationCounts second;
      ASSERT_TRUE(accumulate_render_work(normalize_plotter_operation(*op), second));
      EXPECT_EQ(show(second), c.want) << c.json;
    }
  }
}

TEST(Counting, WrappedAndBlockOperations) {
  OperationCounts totals;
  // A group within a group around a trapezoid pad. The groups themselves add nothing: the pad
  // gives 1 operation and 4 points, and the start and end blocks one operation each, hence 3/4.
  RenderOperation group{render::MetadataGroup{}};
  auto& outer = std::get<render::MetadataGroup>(group.value);
  outer.inner = std::make_unique<RenderOperation>(RenderOperation{render::MetadataGroup{}});
  std::get<render::MetadataGroup>(outer.inner->value).inner =
      std::make_unique<RenderOperation>(RenderOperation{render::PadTrapezoid{}});
  ASSERT_TRUE(accumulate_render_work(group, totals));
  ASSERT_TRUE(accumulate_render_work(RenderOperation{render::StartBlock{}}, totals));
  ASSERT_TRUE(accumulate_render_work(RenderOperation{render::EndBlock{}}, totals));
  EXPECT_EQ(show(totals), "3/4/0/0");
}

TEST(Counting, AdditionsNameTheirCounter) {
  const std::pair<OperationCounts, const char*> cases[] = {
      {{1, 0, 0, 0}, "operations overflowed"},
      {{0, 1, 0, 0}, "points overflowed"},
      {{0, 0, 1, 0}, "text bytes overflowed"},
      {{0, 0, 0, 1}, "image bytes overflowed"},
  };
  for (auto [add, want] : cases) {
    // With every counter at its maximum, the one that is given a 1 overflows, while adding 0 to
    // the others is still fine. The message must therefore name the counter that was raised.
    OperationCounts totals{UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};
    auto r = add_operation_counts(totals, add);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (SvgError{SvgErrorKind::ArithmeticOverflow, want}));
  }
  // An end block has no points or text, but it is an operation, which is enough to push a full
  // counter over.
  OperationCounts totals{UINT64_MAX, 0, 0, 0};
  EXPECT_EQ(accumulate_render_work(RenderOperation{render::EndBlock{}}, totals).error().message,
            "operations overflowed");
}

// The values fit together: 10 + 20 + 30 + 40 is the render work of 100, and operations plus
// points, 10 + 20, is the bounds work of 30. Totals equal to these limits thus meet both sums
// exactly. Changing one value means changing the sums and the rows that use them.
EffectiveRenderLimits roomy() {
  EffectiveRenderLimits l;
  l.max_records = 2;
  l.max_operations = 10;
  l.max_points = 20;
  l.max_text_bytes = 30;
  l.max_image_encoded_bytes = 40;
  l.max_render_work = 100;
  l.max_bounds_work = 30;
  return l;
}

TEST(Counting, LimitChecksInTheirOrder) {
  struct Case {
    std::uint64_t records;
    OperationCounts totals;
    const char* want;
  };
  // Each failing row brings the counter named in the row before back to its limit and leaves the
  // later ones one past theirs. The message therefore shows which check comes first, not merely
  // that one fails.
  const Case cases[] = {
      {2, {10, 20, 30, 40}, "ok"},
      {3, {11, 21, 31, 41}, "records exceeds the configured limit"},
      {2, {11, 21, 31, 41}, "operations exceeds the configured limit"},
      {2, {10, 21, 31, 41}, "points exceeds the configured limit"},
      {2, {10, 20, 31, 41}, "text bytes exceeds the configured limit"},
      {2, {10, 20, 30, 41}, "image bytes exceeds the configured limit"},
  };
  EffectiveRenderLimits l = roomy();
  for (const Case& c : cases) {
    // The first pass makes all its checks in one call. The second takes the record count apart
    // from the totals, and the two calls in this order must give the same answer.
    auto first = check_document_limits(c.records, c.totals, l);
    EXPECT_EQ(first ? "ok" : first.error().message, c.want);
    std::string second = "ok";
    if (auto r = check_record_limit(c.records, l); !r) {
      second = r.error().message;
    } else if (auto w = check_render_limits(c.totals, l); !w) {
      second = w.error().message;
    }
    EXPECT_EQ(second, c.want);
  }
  // Render work 100 at its limit, then one past; bounds work likewise.
  l.max_render_work = 99;
  EXPECT_EQ(check_document_limits(2, {10, 20, 30, 40}, l).error().message, "render work exceeds the configured limit");
  EXPECT_EQ(check_render_limits({10, 20, 30, 40}, l).error().message, "render work exceeds the configured limit");
  // Render work is put back to its exact sum; otherwise its message would come before that of the
  // bounds work.
  l.max_render_work = 100;
  l.max_bounds_work = 29;
  EXPECT_EQ(check_document_limits(2, {10, 20, 30, 40}, l).error().message, "bounds work exceeds the configured limit");
  EXPECT_EQ(check_render_limits({10, 20, 30, 40}, l).error().message, "bounds work exceeds the configured limit");

  l = roomy();
  auto work = check_render_limits({10, 20, 30, 40}, l);
  ASSERT_TRUE(work);
  EXPECT_EQ(work->render_work, 100u);
  EXPECT_EQ(work->bounds_work, 30u);

  // Limits this wide keep the single counts from failing, so what fails is the sum: UINT64_MAX
  // operations + 1 point. That overflows the bounds work as well, but render work is the one
  // named. The second call reaches the overflow through text and image bytes, which the bounds
  // work leaves out.
  EffectiveRenderLimits open{UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, 0, 0, UINT64_MAX, 0, 0, UINT64_MAX};
  EXPECT_EQ(check_render_limits({UINT64_MAX, 1, 0, 0}, open).error(),
            (SvgError{SvgErrorKind::ArithmeticOverflow, "render work overflowed"}));
  EXPECT_EQ(check_document_limits(0, {0, 0, UINT64_MAX, 1}, open).error().message, "render work overflowed");
}

// A record list as the drivers see it.
struct Record {
  plot::PlotterOperationList operations;
};
// The accessor the counting passes use to reach a record's operations. It returns a reference, so
// the lists are not copied.
const plot::PlotterOperationList& ops_of(const Record& r) { return r.operations; }

// Reads each JSON list as the operations of one Symbol record; "[]" makes a record without
// operations, which still counts as a record.
std::vector<Record> records_of(std::initializer_list<const char*> lists) {
  std::vector<Record> out;
  for (const char* list : lists) {
    auto doc = json::parse_document(list);
    auto ops = plot::read_plotter_operation_list(plot::PlotterFamily::Symbol, doc->root());
    EXPECT_TRUE(ops) << list;
    out.push_back({std::move(*ops)});
  }
  return out;
}

// Runs both passes over the records and returns either the error message or the totals with the
// two derived sums. Each call has its own scratch arena, so nothing carries over between runs.
std::string passes(const std::vector<Record>& records, const EffectiveRenderLimits& l) {
  ScratchArena arena;
  auto r = run_counting_passes(records, ops_of, l, arena);
  if (!r) return r.error().message;
  return show(r->totals) + " work " + std::to_string(r->render_work) + " bounds " + std::to_string(r->bounds_work);
}

TEST(Counting, PassesOverRecords) {
  // Three records: a polyline of 3 points, a segment of 2, and an empty one. That makes 2
  // operations and 5 points, so render work and bounds work are both 2 + 5 = 7.
  const auto records = records_of(
      {R"([{"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[[0,0],[1,1],[2,2]],"width_nm":1}])",
       R"([{"end_x":1,"end_y":1,"index":1,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1}])", "[]"});
  EffectiveRenderLimits l = roomy();
  l.max_records = 3;
  l.max_points = 5;
  EXPECT_EQ(passes(records, l), "2/5/0/0 work 7 bounds 7");
  l.max_points = 4;
  EXPECT_EQ(passes(records, l), "points exceeds the configured limit");
  // The records check comes first even when every other count fits.
  l = roomy();
  l.max_records = 2;
  EXPECT_EQ(passes(records, l), "records exceeds the configured limit");
  l = roomy();
  l.max_records = 3;
  // One below the 7 computed above, while the single counts all fit.
  l.max_render_work = 6;
  EXPECT_EQ(passes(records, l), "render work exceeds the configured limit");
}

TEST(Counting, TheFirstPassWinsOverTheSecond) {
  // The text of the second record has more bytes than the limit; both
  // passes see it. Its first pass check comes first.
  const std::string big = std::string(40, 'x');
  // The 40 bytes of text exceed the 30 that roomy allows. The string is a named variable because
  // records_of takes plain character pointers, which must stay valid during the call.
  const std::string text_op =
      R"([{"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,)"
      R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":1,"size_x_nm":1,"size_y_nm":1,"text":")" +
      big + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0}])";
  const auto records = records_of({"[]", text_op.c_str()});
  EXPECT_EQ(passes(records, roomy()), "text bytes exceeds the configured limit");
  EffectiveRenderLimits few = roomy();
  // Two records against a limit of 1, with the text still too long: the record count is reported
  // first.
  few.max_records = 1;
  EXPECT_EQ(passes(records, few), "records exceeds the configured limit");
}

}  // namespace
}  // namespace sarvel::svg
