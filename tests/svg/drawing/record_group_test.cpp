// The record group opening, with and without a placement, byte for byte.
#include "svg/drawing/record_group.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvel::svg {
namespace {

// Opens groups on a sink and compares the exact text added, so attribute order, spacing, escaping
// and the closing newline all count. The helper uses a fresh sink for each group and turns a
// failure into an "error: " string, which lets one string comparison cover both outcomes. The
// later tests keep one sink across several calls, because the element count and the ids already
// used carry over from one call to the next.
std::string open(const RecordGroup& group, bool suppress, std::uint64_t max_elements = 10) {
  SvgSink sink = create_svg_sink(1 << 16, max_elements, 1 << 16);
  auto r = open_record_group(sink, group, suppress);
  return r ? sink.output : "error: " + r.error().message;
}

TEST(RecordGroup, Forms) {
  struct Case {
    RecordGroup group;
    bool suppress;
    std::string want;
  };
  // The rotation is written with its sign turned: a placement of 12.5 gives rotate(-12.5) and -45
  // gives rotate(45). The translate part is written whole as soon as one coordinate is not zero,
  // so 0 and -7 give translate(0 -7).
  const Case cases[] = {
      {{"u1", "symbol", "S1", {}}, false, "<g id=\"u1\" data-ref=\"symbol\" data-object-id=\"S1\">\n"},
      // No id for an empty uuid; data-ref and data-object-id even when empty.
      {{"", "", "", {}}, false, "<g data-ref=\"\" data-object-id=\"\">\n"},
      {{"u\"1", "a&b", "<x>", {}}, false, "<g id=\"u&quot;1\" data-ref=\"a&amp;b\" data-object-id=\"&lt;x&gt;\">\n"},
      {{"u1", "symbol", "S1", {}}, true, "<g>\n"},
      // Placements: each part only when it is not zero, translate first.
      {{"u1", "footprint", "F1", RecordPlacement{0, 0, 0}}, false,
       "<g id=\"u1\" data-ref=\"footprint\" data-object-id=\"F1\">\n"},
      {{"u1", "footprint", "F1", RecordPlacement{0, 0, 90}}, false,
       "<g id=\"u1\" data-ref=\"footprint\" data-object-id=\"F1\" transform=\"rotate(-90)\">\n"},
      {{"u1", "footprint", "F1", RecordPlacement{100, 0, 0}}, false,
       "<g id=\"u1\" data-ref=\"footprint\" data-object-id=\"F1\" transform=\"translate(100 0)\">\n"},
      {{"u1", "footprint", "F1", RecordPlacement{100, 0, 90}}, false,
       "<g id=\"u1\" data-ref=\"footprint\" data-object-id=\"F1\" transform=\"translate(100 0) rotate(-90)\">\n"},
      {{"", "footprint", "F1", RecordPlacement{1000000, -250000, 12.5}}, false,
       "<g data-ref=\"footprint\" data-object-id=\"F1\" transform=\"translate(1000000 -250000) rotate(-12.5)\">\n"},
      {{"u1", "footprint", "F1", RecordPlacement{0, -7, -45}}, false,
       "<g id=\"u1\" data-ref=\"footprint\" data-object-id=\"F1\" transform=\"translate(0 -7) rotate(45)\">\n"},
      // Suppressed metadata keeps the transform.
      {{"u1", "footprint", "F1", RecordPlacement{0, 5, 180}}, true, "<g transform=\"translate(0 5) rotate(-180)\">\n"},
      {{"u1", "footprint", "F1", RecordPlacement{0, 0, 0}}, true, "<g>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.group, c.suppress), c.want) << c.want;
}

TEST(RecordGroup, CountsOneElementBeforeWriting) {
  // The second argument is the element limit, so this sink has room for a single group.
  SvgSink sink = create_svg_sink(1 << 16, 1, 1 << 16);
  ASSERT_TRUE(open_record_group(sink, {"a", "k", "o", {}}, false));
  EXPECT_EQ(sink.element_count, 1u);
  auto second = open_record_group(sink, {"b", "k", "o", {}}, false);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), (SvgError{SvgErrorKind::ResourceLimit, "SVG elements exceed the configured limit"}));
  // The refused group left no text behind: the limit is checked before the first byte is written,
  // so the output still ends with the first group.
  EXPECT_EQ(sink.output, "<g id=\"a\" data-ref=\"k\" data-object-id=\"o\">\n");
}

TEST(RecordGroup, RepeatedUuidFailsUnlessSuppressed) {
  SvgSink sink = create_svg_sink(1 << 16, 10, 1 << 16);
  ASSERT_TRUE(open_record_group(sink, {"same", "k", "o", {}}, false));
  // An empty uuid writes no id, so two of them in one sink cannot collide.
  ASSERT_TRUE(open_record_group(sink, {"", "k", "o", {}}, false));
  ASSERT_TRUE(open_record_group(sink, {"", "k", "o", {}}, false));
  auto again = open_record_group(sink, {"same", "k", "o", {}}, false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (SvgError{SvgErrorKind::Serialization, "duplicate nonempty SVG id same"}));

  SvgSink quiet = create_svg_sink(1 << 16, 10, 1 << 16);
  // Suppression leaves the id out of the output, so using one uuid twice is no duplicate here.
  EXPECT_TRUE(open_record_group(quiet, {"same", "k", "o", {}}, true));
  EXPECT_TRUE(open_record_group(quiet, {"same", "k", "o", {}}, true));
}

}  // namespace
}  // namespace sarvel::svg
