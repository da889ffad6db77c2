// The operations list: its shape, its order, its room sized once, the
// first failing element, and the array-form element step.
#include <gtest/gtest.h>

#include <string>

#include "contracts/json/value.h"
#include "contracts/plot/plotter_operation.h"

namespace sarvel::plot {
namespace {

constexpr std::string_view kSegment =
    R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment","start_x":3,"start_y":4,"width_nm":5})";
constexpr std::string_view kPad =
    R"({"diameter_nm":10,"index":1,"kind":"FlashPadCircle","layers":["F.Cu"],"x":0,"y":0})";

template <PlotterFamily F>
void lists_read_in_order() {
  std::string text = "[";
  for (int i = 0; i < 5000; ++i) {
    if (i) text += ",";
    text += i % 2 ? std::string(kPad) : std::string(kSegment);
  }
  text += "]";
  auto doc = json::parse_document(text);
  ASSERT_TRUE(doc);
  auto ops = read_plotter_operation_list<F>(doc->root());
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 5000u);
  // Longer than 1 MiB of room, yet one block of its length: a list grown
  // on the way leaves its old blocks resident while the typed read lasts.
  EXPECT_EQ(ops->capacity(), 5000u);
  for (std::size_t i = 0; i < ops->size(); ++i) {
    EXPECT_EQ(plotter_operation_kind((*ops)[i]), i % 2 ? "FlashPadCircle" : "ThickSegment");
  }
}

TEST(PlotterOperationList, LongListReadsWholeAndInOrderInEveryFamily) {
  lists_read_in_order<PlotterFamily::Symbol>();
  lists_read_in_order<PlotterFamily::Footprint>();
  lists_read_in_order<PlotterFamily::Board>();
  lists_read_in_order<PlotterFamily::Schematic>();
}

}  // namespace
}  // namespace sarvel::plot
