// The compact lists of operation records and their readers: each list
// keeps its items across the inline/heap boundary with value semantics
// (a shallow copy or a lost block shows under ASan), and each reader
// accepts and fails exactly as json::list_of does on the same input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/value.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/operations.h"
#include "contracts/plot/polygon_list.h"
#include "contracts/plot/short_text_list.h"
#include "contracts/plot/small_list.h"
#include "contracts/plot/text_block.h"
#include "contracts/plot/text_operation_records.h"

namespace sarvel::plot {
namespace {

using Texts = std::vector<std::string_view>;
using json::Point;
using json::PolylineList;
using PadWidthList = SmallList<std::int64_t, 1>;

// Copies are deep and equal, moves leave the source empty, and
// self-assignment keeps the items.
template <class List>
void expect_value_semantics(const List& l) {
  List copy = l;
  EXPECT_EQ(copy, l);
  if constexpr (requires { l.data(); }) {
    if (!l.empty()) {
      EXPECT_NE(copy.data(), l.data());
    }
  }
  List moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
  EXPECT_EQ(moved, l);
  const List& same = moved;
  moved = same;
  EXPECT_EQ(moved, l);
}

TEST(ShortTextList, KeepsEveryLengthAcrossTheInlineRoom) {
  static_assert(sizeof(ShortTextList) == 2 * sizeof(std::string_view));
  const Texts all = {"F.Cu", "", "B.Cu", "*.Mask", "Edge.Cuts"};
  for (std::size_t n = 0; n <= all.size(); ++n) {
    const Texts texts(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    ShortTextList l(texts);
    EXPECT_EQ(l.size(), n);
    EXPECT_EQ(l.empty(), n == 0);
    EXPECT_EQ(l, texts) << n;
    EXPECT_EQ(Texts(l.begin(), l.end()), texts);
    TextSpan s = l;
    EXPECT_EQ(s.size(), n);
    EXPECT_EQ(Texts(s.begin(), s.end()), texts);

    expect_value_semantics(l);
    ShortTextList other = l;
    other = ShortTextList{"other"};
    EXPECT_EQ(other, (Texts{"other"}));
    EXPECT_EQ(l, texts);
  }
}

// A list of texts keeps eight bytes a text, resolved in the document's
// text or its store of decoded escapes; a list built from views keeps
// their characters, so it outlives them.
TEST(TextLists, KeepTheirTextsBeyondTheViewsTheyWereMadeFrom) {
  static_assert(sizeof(json::TextRef) == 8 && sizeof(ThinTextList) == sizeof(void*));
  // As written in the document, escapes included, and as decoded.
  const std::vector<std::string> all = {"F.Cu", "", R"(a\nb)", "*.Mask", R"(\u00e9)", "Edge.Cuts"};
  const std::vector<std::string> decoded = {"F.Cu", "", "a\nb", "*.Mask", "\xc3\xa9", "Edge.Cuts"};
  for (std::size_t n = 0; n <= all.size(); ++n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += (i ? ",\"" : "\"") + all[i] + "\"";
    text += "]";
    const std::vector<std::string> expected(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(n));
    auto strings = [](const auto& l) { return std::vector<std::string>(l.begin(), l.end()); };
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    for (json::Origin origin : {json::Origin::Buffered, json::Origin::Document}) {
      auto s = short_text_list_reader.read(doc->root(), origin);
      auto t = thin_text_list_reader.read(doc->root(), origin);
      ASSERT_TRUE(s && t) << text;
      EXPECT_EQ(strings(*s), expected) << text;
      EXPECT_EQ(strings(*t), expected) << text;
      expect_value_semantics(*s);
      expect_value_semantics(*t);
      ShortTextList s_copy = *s;
      ThinTextList t_copy = *t;
      *s = {};
      *t = {};
      EXPECT_EQ(strings(s_copy), expected) << text;
      EXPECT_EQ(strings(t_copy), expected) << text;
    }
    // Built from views of strings that then go.
    ShortTextList s;
    ThinTextList t;
    {
      std::vector<std::string> owned = expected;
      const Texts views(owned.begin(), owned.end());
      s = ShortTextList(views);
      t = ThinTextList(views);
    }
    const ShortTextList s_copy = s;
    const ThinTextList t_copy = t;
    s = {};
    t = {};
    EXPECT_EQ(strings(t_copy), expected);
    // Up to two texts stay in the record as views, borrowed as a document's are.
    if (n > 2) {
      EXPECT_EQ(strings(s_copy), expected);
    }
  }
}

TEST(ShortTextList, TextsWithoutDataCountAndCompareAsEmptyTexts) {
  for (const Texts& texts : {Texts{std::string_view{}}, Texts{"a", std::string_view{}},
                             Texts{std::string_view{}, std::string_view{}, "c"}}) {
    ShortTextList l(texts);
    EXPECT_EQ(l.size(), texts.size());
    EXPECT_EQ(l, texts);
  }
  EXPECT_NE(ShortTextList{"a"}, (ShortTextList{"a", ""}));
}

TEST(SmallList, KeepsEveryLengthAcrossTheInlineRoom) {
  using List = SmallList<std::int64_t, 1>;
  static_assert(sizeof(List) == 2 * sizeof(std::int64_t));
  const std::vector<std::int64_t> all = {7, -1, 0, 9007199254740991};
  for (std::size_t n = 0; n <= all.size(); ++n) {
    const std::vector<std::int64_t> items(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    List l(items);
    EXPECT_EQ(l.size(), n);
    EXPECT_EQ(l, items) << n;
    expect_value_semantics(l);
    List other = l;
    other = List{5, 6};
    EXPECT_EQ(other, (std::vector<std::int64_t>{5, 6}));
    other.clear();
    EXPECT_TRUE(other.empty());
  }
}

PolylineList polylines(const PolygonList& l) {
  PolylineList out;
  for (std::span<const Point> p : l) out.emplace_back(p.begin(), p.end());
  return out;
}

TEST(PolygonList, KeepsEachPolygonWithItsOwnPoints) {
  const PolylineList cases[] = {
      {},
      {{}},
      {{{1, 2}}},
      {{{0, 0}, {4, 0}, {4, 4}}, {}},
      {{}, {{1, 1}, {2, 2}}, {}, {{3, 3}}},
  };
  for (const PolylineList& c : cases) {
    PolygonList l(c);
    EXPECT_EQ(l.size(), c.size());
    EXPECT_EQ(polylines(l), c);
    expect_value_semantics(l);
  }
  // The same points split otherwise are other polygons.
  EXPECT_NE((PolygonList{{{1, 1}, {2, 2}}, {{3, 3}}}), (PolygonList{{{1, 1}}, {{2, 2}, {3, 3}}}));
  EXPECT_NE((PolygonList{{}}), PolygonList{});
}

// "ok <items>" or the failure of `reader` on `text`.
template <class R, class Show>
std::string outcome(const R& reader, std::string_view text, json::Origin origin, Show show) {
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = reader.read(doc->root(), origin);
  if (!r) return r.error().message;
  return "ok " + show(*r);
}

std::string show_texts(const auto& l) {
  std::string out;
  for (std::string_view t : l) out += "<" + std::string(t) + ">";
  return out;
}
std::string show_widths(const auto& l) {
  std::string out;
  for (std::int64_t w : l) out += std::to_string(w) + ";";
  return out;
}
std::string show_count(const auto& l) { return std::to_string(l.size()); }
std::string show_polygons(const auto& l) {
  std::string out;
  for (const auto& p : l) {
    out += "[";
    for (const Point& q : p) out += std::to_string(q.x) + "," + std::to_string(q.y) + ";";
    out += "]";
  }
  return out;
}

std::string show_cache_polygons(const auto& l) {
  std::string out;
  for (const auto& p : l) out += "{" + show_polygons(p) + "}";
  return out;
}

// A render cache's polygon as a record of its own, each contour a vector:
// what a cache's polygons read as, one record an element.
struct PolygonOfVectors {
  PolylineList contours;
};
constexpr auto kPolygonOfVectors = json::record<PolygonOfVectors>(
    "TextRenderCachePolygon", json::required("contours", &PolygonOfVectors::contours, json::polyline_list_reader));
std::string show_polygons_of_vectors(const std::vector<PolygonOfVectors>& l) {
  std::string out;
  for (const PolygonOfVectors& p : l) out += "{" + show_polygons(p.contours) + "}";
  return out;
}

TEST(CompactListReaders, AcceptAndFailAsListsOfTheSameElements) {
  const char* texts[] = {"[]", R"(["F.Cu"])", R"(["F.Cu","F.Mask"])", R"(["a","b","c","d"])", R"(["a\u0062"])",
                         R"(["a",1])", R"([null,"a"])", R"("F.Cu")", "null", "{}", "5", R"([["a"]])"};
  const char* widths[] = {"[]", "[0]", "[1,2]", "[1,2,3]", "[-9007199254740991]", "[9007199254740992]",
                          "[1.5]", "[1,\"a\"]", "[\"a\",1.5]", "1", "{\"a\":1}", "[18446744073709551616]"};
  const char* polygons[] = {"[]", "[[]]", "[[[0,0]]]", "[[[0,0],[1,2]],[],[[3,4]]]", "[5]", "[[[0,0]],5]",
                            "[[[0]],5]", "[[[0,0,0]]]", "[[[0,9007199254740992]]]", "[[[0,1.5]],[[\"a\",0]]]",
                            "[[{}]]", "{}", "[[[0,0]],[[1,1]],[null]]"};
  const char* cache_polygons[] = {
      "[]", R"([{"contours":[]}])", R"([{"contours":[[[0,0],[1,1],[2,2]]]},[[[3,3]]],{"contours":[[],[[4,4]]]}])",
      R"([[[[1,2],[3,4]]],[[]]])", "[[]]", "[[[],[]]]", R"([{"contours":[],"x":1}])", R"([{"x":1,"contours":[]}])",
      "[{}]", "[null]", "[5]", "{}", R"("a")", "null", R"([{"contours":[[[0,0]]]},{"contours":[[[0,1.5]]]}])",
      R"([{"contours":[[[0,9007199254740992]]]}])", R"([{"contours":[[0]]}])", R"([{"contours":[[[0,0]]],"contours":[[[1,1]]]}])",
      R"([{"cont\u006furs":[[[1,2]]]}])", R"([{"contours":[[[0,18446744073709551616]]]}])", R"([{"contours":null}])",
      R"([[[[0,0]]],{"contours":[5]}])",
      // A bad point before a polygon or a contour of the wrong shape fails first.
      R"([{"contours":[[[0,1.5]]]},{"x":1}])", R"([{"contours":[[[0,1.5]],5]}])", R"([{"contours":[[[0,1.5]]],"x":1}])",
      R"([[[[0,"a"]]],[5]])"};
  for (json::Origin origin : {json::Origin::Buffered, json::Origin::Document}) {
    for (const char* t : texts) {
      EXPECT_EQ(outcome(short_text_list_reader, t, origin, show_texts<ShortTextList>),
                outcome(json::list_of(json::text_view_reader), t, origin, show_texts<Texts>))
          << t;
      EXPECT_EQ(outcome(thin_text_list_reader, t, origin, show_texts<ThinTextList>),
                outcome(json::list_of(json::text_view_reader), t, origin, show_texts<Texts>))
          << t;
    }
    for (const char* w : widths) {
      EXPECT_EQ(outcome(list_into<PadWidthList>(json::js_safe_integer_reader), w, origin, show_widths<PadWidthList>),
                outcome(json::width_list_reader, w, origin, show_widths<json::WidthList>))
          << w;
      // The widths a custom pad keeps only the count of fail as the list does.
      EXPECT_EQ(outcome(counted_list(json::js_safe_integer_reader), w, origin, show_count<ElementCount>),
                outcome(json::width_list_reader, w, origin, show_count<json::WidthList>))
          << w;
    }
    for (const char* p : polygons) {
      EXPECT_EQ(outcome(polygon_list_reader, p, origin, show_polygons<PolygonList>),
                outcome(json::polyline_list_reader, p, origin, show_polygons<PolylineList>))
          << p;
    }
    for (const char* p : cache_polygons) {
      EXPECT_EQ(outcome(contour_polygon_list_reader, p, origin, show_cache_polygons<ContourPolygonList>),
                outcome(json::list_of(kPolygonOfVectors), p, origin, show_polygons_of_vectors))
          << p;
    }
  }
}

}  // namespace
}  // namespace sarvel::plot
