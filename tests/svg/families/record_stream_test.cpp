// The record stream: limits before any text, one group per record with its
// placement, the per-record balance, and what the output reports.
#include "svg/families/record_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/drawing/emit.h"
#include "svg/families/plot_render.h"

namespace sarvel::svg {
namespace {

// Follows from the explicit view used here: 100 nm is 0.0001 mm, and a corner at the origin gives
// translate(0 0). Changing that view means changing this text too.
const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0.0001mm\" height=\"0.0001mm\" viewBox=\"0 0 100 100\">\n"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#FFFFFF\"/>\n"
    "<g transform=\"translate(0 0)\">\n";
const std::string kTrailer = "</g>\n</svg>\n";

// Limits large enough that no ordinary case meets them, so a test can lower a single one and know
// which check answered. The bounds budget copies the render budget, so the copy has to come after
// that one is set.
EffectiveRenderLimits roomy() {
  EffectiveRenderLimits l;
  l.max_records = 100;
  l.max_operations = 100;
  l.max_points = 1000;
  l.max_text_bytes = 1000;
  l.max_image_encoded_bytes = 1000;
  l.max_block_depth = 8;
  l.max_svg_elements = 1000;
  l.max_render_work = 1 << 20;
  l.max_svg_bytes = 1 << 20;
  l.max_result_bytes = kResultBytesCap;
  l.max_bounds_work = l.max_render_work;
  return l;
}

const ViewportMode kExplicit = ExplicitViewport{ViewBox{0, 0, 100, 100}};

// A vertical line from y = 0 to y = 10. It counts as one operation and two points, the numbers
// behind the work totals further down.
RenderOperation line(std::int64_t x) { return {render::Line{{}, {x, 0}, {x, 10}}}; }
// The name "pad" comes back as the data-ref of the block's group in the expected text.
RenderOperation start() { return {render::StartBlock{"pad", {}, "", "", ""}}; }
RenderOperation end() { return {render::EndBlock{}}; }

// The fixed kind and object id appear in each expected group as data-ref "track" and
// data-object-id "o"; only the uuid, operations and placement vary between cases.
RenderRecord record(std::string_view uuid, std::vector<RenderOperation> ops = {},
                    std::optional<RecordPlacement> placement = {}) {
  RenderRecord r;
  r.placement = placement;
  r.kind = "track";
  r.operations = std::move(ops);
  r.uuid = uuid;
  r.object_id = "o";
  return r;
}

// The comma fold pushes its arguments from left to right, so the records keep the order written in
// the test, and each one is moved where an initializer list would copy it.
template <class... R>
std::vector<RenderRecord> records(R... r) {
  std::vector<RenderRecord> out;
  (out.push_back(std::move(r)), ...);
  return out;
}

// Writes one line through the real operation writer with a sink and counter of its own. The group
// test can then check what surrounds a line without fixing the markup of the line itself.
std::string line_alone(std::int64_t x) {
  SvgSink sink = create_svg_sink(1 << 20, 100, 1 << 20);
  BlockDepthCounter counter{0, 0, 8};
  EXPECT_TRUE(write_render_operation(line(x), sink, build_default_svg_context(), OperationScope{}, counter));
  return sink.output;
}

// Returns the whole SVG, or the error kind and message as text. The records are taken by value and
// moved on into the stream, so a caller needs a new list for each call.
std::string render(std::vector<RenderRecord> rs, const SvgContext& context = build_default_svg_context(),
                   const EffectiveRenderLimits& limits = roomy()) {
  auto out = render_record_stream("PCB", "pcb-1", std::move(rs), kExplicit, context, limits);
  return out ? out->svg : "error: " + std::string(svg_error_kind_name(out.error().kind)) + " " + out.error().message;
}

TEST(RecordStream, Groups) {
  SvgContext quiet = build_default_svg_context();
  quiet.suppress_group_metadata = true;
  // Left without its closing bracket so that a case can append either a transform or the end of
  // the tag.
  const std::string g = "<g id=\"u1\" data-ref=\"track\" data-object-id=\"o\"";
  struct Case {
    const char* name;
    std::vector<RenderRecord> rs;
    const SvgContext* context;
    std::string want;  // between the header and the trailer, or an error
  };
  const SvgContext plain = build_default_svg_context();
  // A placement of 90 degrees is written as rotate(-90). Parts that do nothing are left out: no
  // translate at the origin, and no transform at all when the angle is zero too. The last case
  // repeats a uuid and still succeeds, because suppressed metadata writes no ids that could clash.
  Case cases[] = {
      {"no records", {}, &plain, ""},
      {"a record without operations", records(record("u1")), &plain, g + ">\n</g>\n"},
      {"empty uuid", records(record(""), record("")), &plain,
       "<g data-ref=\"track\" data-object-id=\"o\">\n</g>\n<g data-ref=\"track\" data-object-id=\"o\">\n</g>\n"},
      {"repeated uuid", records(record("u1"), record("u1")), &plain,
       "error: Serialization duplicate nonempty SVG id u1"},
      {"operations and a block", records(record("u1", [] {
                                           std::vector<RenderOperation> v;
                                           v.push_back(line(0));
                                           v.push_back(start());
                                           v.push_back(line(1));
                                           v.push_back(end());
                                           return v;
                                         }())),
       &plain, g + ">\n" + line_alone(0) + "<g data-ref=\"pad\">\n" + line_alone(1) + "</g>\n</g>\n"},
      {"placed", records(record("u1", {}, RecordPlacement{100, 0, 90})), &plain,
       g + " transform=\"translate(100 0) rotate(-90)\">\n</g>\n"},
      {"at the origin", records(record("u1", {}, RecordPlacement{0, 0, 0})), &plain, g + ">\n</g>\n"},
      {"suppressed metadata keeps the transform",
       records(record("u1", {}, RecordPlacement{0, 0, 90}), record("u1")), &quiet,
       "<g transform=\"rotate(-90)\">\n</g>\n<g>\n</g>\n"},
  };
  for (Case& c : cases) {
    // An expected error stands alone, while other cases get the shared header and trailer around
    // them. Comparing the full text also catches output in the wrong place between groups.
    std::string want = c.want.rfind("error", 0) == 0 ? c.want : kHeader + c.want + kTrailer;
    EXPECT_EQ(render(std::move(c.rs), *c.context), want) << c.name;
  }
}

TEST(RecordStream, UnbalancedLists) {
  // Builds a list from short codes: 1 opens a block, 2 closes one, and other numbers draw a line.
  auto list = [](std::initializer_list<int> kinds) {
    std::vector<RenderOperation> v;
    for (int k : kinds) v.push_back(k == 1 ? start() : k == 2 ? end() : line(0));
    return v;
  };
  EXPECT_EQ(render(records(record("a", list({1, 0})))),
            "error: UnbalancedBlock plot document contains an unclosed block");
  EXPECT_EQ(render(records(record("a", list({0, 2})))),
            "error: UnbalancedBlock plot document contains an orphan EndBlock");
  // A block may not open in one record and close in the next.
  EXPECT_EQ(render(records(record("a", list({1, 0})), record("b", list({0, 2})))),
            "error: UnbalancedBlock plot document contains an unclosed block");

  // The walk always balances its own list, so this check is reached only by
  // a counter that comes in open.
  SvgSink sink = create_svg_sink(1 << 20, 100, 1 << 20);
  // Starts one level deep. The list opens and closes its own block, so the depth returns to 1
  // rather than 0, and the record's final check refuses it. Its message says "plot record", which
  // tells it apart from the "plot document" errors of the walk.
  BlockDepthCounter counter{1, 1, 8};
  auto r = write_render_record("PCB", record("a", list({1, 0, 2})), sink, build_default_svg_context(), counter);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (SvgError{SvgErrorKind::UnbalancedBlock, "plot record contains an unclosed block"}));
}

TEST(RecordStream, LimitsComeBeforeAnyText) {
  // A factory and not a shared value, since each render call consumes its records.
  auto two = [] { return records(record("a", [] {
                                   std::vector<RenderOperation> v;
                                   v.push_back(line(0));
                                   return v;
                                 }()),
                                 record("b")); };
  EffectiveRenderLimits l = roomy();
  l.max_records = 2;
  // Two records against a limit of two must pass. Searching backwards from position 0 can only
  // match at the very start, so this asks just whether the output begins with the header.
  EXPECT_EQ(render(two(), build_default_svg_context(), l).rfind(kHeader, 0), 0u);
  l.max_records = 1;
  EXPECT_EQ(render(two(), build_default_svg_context(), l), "error: ResourceLimit records exceeds the configured limit");
  l = roomy();
  l.max_points = 1;
  EXPECT_EQ(render(two(), build_default_svg_context(), l), "error: ResourceLimit points exceeds the configured limit");
  // One line is 1 operation and 2 points: work 3, all of the budget, so
  // the sink has nothing left for the header.
  l = roomy();
  l.max_render_work = 3;
  l.max_bounds_work = 3;
  EXPECT_EQ(render(two(), build_default_svg_context(), l),
            "error: ResourceLimit SVG render work exceeds the configured limit");
  // Now the budget is below the counted work of 3, so the counting itself refuses it. The message
  // lacks the "SVG" of the case above, where the count fitted and the sink ran out.
  l.max_render_work = 2;
  EXPECT_EQ(render(two(), build_default_svg_context(), l),
            "error: ResourceLimit render work exceeds the configured limit");
}

TEST(RecordStream, OutputReportsTheRender) {
  std::vector<RenderOperation> ops;
  ops.push_back(start());
  ops.push_back(start());
  ops.push_back(line(0));
  ops.push_back(end());
  ops.push_back(end());
  auto out = render_record_stream("PCB", "pcb-1", records(record("a", std::move(ops)), record("b")), kExplicit,
                                  build_default_svg_context(), roomy());
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->source_kind, "PCB");
  EXPECT_EQ(out->document_id, "pcb-1");
  EXPECT_EQ(out->records, 2u);
  // Starts and ends of blocks count as operations: two starts, one line and two ends. Only the
  // line has points, so the bounds work below is 5 + 2 = 7.
  EXPECT_EQ(out->operations, 5u);
  EXPECT_EQ(out->points, 2u);
  // The deepest nesting reached, not the depth at the end, which is back to zero by then.
  EXPECT_EQ(out->block_depth, 2u);
  EXPECT_EQ(out->bounds_work, 7u);
  // svg, rect, outer group, two record groups, two blocks, one line.
  EXPECT_EQ(out->svg_elements, 8u);
  EXPECT_EQ(out->svg_bytes, out->svg.size());
  // There is no text or image here, so the counted 7 plus the bytes of the SVG is the full render
  // work.
  EXPECT_EQ(out->render_work, 7u + out->svg.size());
  EXPECT_EQ(out->result_bytes, *estimate_result_size("PCB", "pcb-1", out->svg));
  EXPECT_EQ(out->viewport.view_box, (ViewBox{0, 0, 100, 100}));
}

TEST(RecordStream, ViewportFollowsThePlacement) {
  // The group turns by the negated angle: (1000, 0) lands at (x, y - 1000).
  std::vector<RenderOperation> ops;
  ops.push_back({render::Circle{{}, {1000, 0}, 0}});
  // A filled circle has no stroke margin, and with a diameter of zero its box shrinks to a single
  // point. The expected corners therefore show the placement alone: 5000 in x and 7000 - 1000 =
  // 6000 in y.
  std::get<render::Circle>(ops[0].value).style.filled = true;
  const std::vector<RenderRecord> rs = records(record("a", std::move(ops), RecordPlacement{5000, 7000, 90}));
  auto v = compute_document_viewport(rs, "PCB", FitViewport{0, 0}, build_default_svg_context());
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(v->visible_bounds, (BoundsBox{5000, 6000, 5000, 6000}));
}

}  // namespace
}  // namespace sarvel::svg
