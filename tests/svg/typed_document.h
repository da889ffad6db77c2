// What the driver tests share: a typed document with the text it borrows
// from, and limits roomy enough that only the case under test meets one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contracts/json/value.h"
#include "svg/direct.h"
#include "svg/output/limits.h"

namespace sarvel::svg::testing_support {

// The text is held out of line so that a move keeps its address: the tree
// and the document borrow from it.
template <class Document>
struct ParsedDocument {
  std::unique_ptr<std::string> text;
  json::Document tree;
  Document document;
};

template <class Document, class Read>
ParsedDocument<Document> parse_typed(const std::string& source, Read read) {
  auto text = std::make_unique<std::string>(source);
  auto tree = json::parse_document(*text);
  EXPECT_TRUE(tree) << *text;
  auto doc = read(tree->root());
  EXPECT_TRUE(doc) << *text;
  return {std::move(text), std::move(*tree), std::move(*doc)};
}

inline EffectiveRenderLimits roomy_limits() {
  EffectiveRenderLimits l;
  l.max_records = l.max_operations = 1000;
  l.max_points = l.max_text_bytes = l.max_image_encoded_bytes = 1000;
  l.max_block_depth = 8;
  l.max_svg_elements = 1000;
  l.max_render_work = l.max_bounds_work = 100000;
  l.max_svg_bytes = 100000;
  l.max_result_bytes = kResultBytesCap;
  return l;
}

}  // namespace sarvel::svg::testing_support
