// The union of each family: the family rows (circle and segment layers),
// elements that only one type may read, and a differential check that
// reading kind first accepts, refuses and chooses as trying the fourteen
// types in order does.
#include "contracts/plot/plotter_operation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot/plotter_operation_records.h"

namespace sarvel::plot {
namespace {

// The union gives this one message for most refusals, so a single type's own complaint does not
// show through it.
constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum PlotterOperation";
// This is the segment reader's own message. Through the union, the same schematic element yields
// kNoVariant instead, so the tests compare against one or the other depending on which reader they
// call.
constexpr std::string_view kForbidsLayers = "schematic producer segments forbid layers";

// The variant index the union reads, or its message.
std::string union_outcome(PlotterFamily f, std::string_view text) {
  // The "parse: " prefix keeps malformed test input apart from both a variant index and a reader's
  // message, so a typo in a row shows up as a plain mismatch.
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_plotter_operation(f, doc->root());
  return r ? std::to_string(r->index()) : r.error().message;
}

// The closing brace is left off on purpose: each user appends either "}" or further members and
// then the brace.
constexpr std::string_view kCircle =
    R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1)";

// On boards a circle without `layers` stays distinct from one with an empty list. In the other
// families the absent key must read as equal to the empty list.
TEST(PlotterOperationFamilies, CircleLayersLeftOutAreNoneOnlyOnBoards) {
  std::string absent = std::string(kCircle) + "}";
  std::string empty = std::string(kCircle) + R"(,"layers":[]})";
  auto a = json::parse_document(absent), e = json::parse_document(empty);
  for (PlotterFamily f : kPlotterFamilies) {
    SCOPED_TRACE(plotter_family_name(f));
    auto ra = read_plotter_operation(f, a->root());
    auto re = read_plotter_operation(f, e->root());
    // Both results are checked before they are dereferenced, and std::get would throw if another
    // variant had been chosen.
    ASSERT_TRUE(ra && re);
    const auto& ca = std::get<CircleOperation>(*ra);
    const auto& ce = std::get<CircleOperation>(*re);
    ASSERT_TRUE(ce.layers.has_value());
    EXPECT_TRUE(ce.layers->empty());
    if (f == PlotterFamily::Board) {
      EXPECT_FALSE(ca.layers.has_value());
      EXPECT_NE(ca, ce);
    } else {
      EXPECT_EQ(ca, ce);
    }
  }
}

TEST(PlotterOperationFamilies, SchematicSegmentsRefuseLayersWhereTheyStand) {
  // Reads straight as variant 0, the thick segment, without the union, so that the segment's own
  // message and the order of its checks can be seen.
  auto segment = [](std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read_plotter_operation_as<PlotterFamily::Schematic>(0, doc->root());
    return r ? std::string("ok") : r.error().message;
  };
  // These are the members a segment cannot do without, apart from `kind`. The row that adds only
  // `kind` must read, which shows that the other keys may be left out.
  const std::string base = R"("end_x":1,"end_y":2,"index":0,"start_x":3,"start_y":4,"width_nm":5)";
  // For arrays that are too short, the message names the position of the first required member
  // that is missing, not the array's length. `[1,2,0,"ThickSegment"]` has 4 elements, but
  // positions 4 to 9 may be absent, so it reports 10, where `start_x` belongs. `[1,2,0]` stops at
  // `kind`, which is required, and reports 3. A bad `kind` or `layer` standing before `layers` is
  // reported first.
  const std::pair<std::string, std::string> cases[] = {
      {"{" + base + R"(,"kind":"ThickSegment","layers":null})", std::string(kForbidsLayers)},
      {"{" + base + R"(,"kind":"ThickSegment","layers":[]})", std::string(kForbidsLayers)},
      {"{" + base + R"(,"kind":"ThickSegment","layers":["F.Cu"]})", std::string(kForbidsLayers)},
      {"{" + base + R"(,"kind":"ThickSegment"})", "ok"},
      // Refused before later members are looked at, after earlier ones.
      {R"({"kind":"ThickSegment","layers":[],"end_x":9007199254740992})", std::string(kForbidsLayers)},
      {R"({"kind":"Thick","layers":[]})", "expected operation kind ThickSegment"},
      {R"({"layers":[]})", std::string(kForbidsLayers)},
      {"{" + base + R"(,"kind":"ThickSegment","layer":null})", "invalid type: null, expected a string"},
      {R"([1,2,0,"ThickSegment"])", "invalid length 10, expected struct ThickSegmentOperation with 14 elements"},
      {R"([1,2,0])", "invalid length 3, expected struct ThickSegmentOperation with 14 elements"},
      {R"([1,2,0,"ThickSegment","F.Cu"])",
       "invalid length 10, expected struct ThickSegmentOperation with 14 elements"},
      {R"([1,2,0,"ThickSegment","F.Cu",[],null])", std::string(kForbidsLayers)},
      {R"([1,2,0,"ThickSegment",null,[]])", "invalid type: null, expected a string"},
      {R"([1,2,0,"Arc",null,[],0,0,0,"pad_drill",3,4,"",5])", "expected operation kind ThickSegment"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(segment(input), expected) << input;

  // Circles and pad flashes of a schematic keep their layers.
  std::string circle = std::string(kCircle) + R"(,"layers":["F.Cu","F.Cu"]})";
  // Variant 2 is the circle. The layer name given twice is no ground for refusal either.
  EXPECT_EQ(union_outcome(PlotterFamily::Schematic, circle), "2");
  std::string with_layers = "{" + base + R"(,"kind":"ThickSegment","layers":["F.Cu"]})";
  for (PlotterFamily f : kPlotterFamilies) {
    // In a schematic no other type accepts the kind ThickSegment, so refusing the layers leaves
    // the element without a reader.
    EXPECT_EQ(union_outcome(f, with_layers), f == PlotterFamily::Schematic ? std::string(kNoVariant) : "0");
  }
}

TEST(PlotterOperationUnion, OnlyTheTypeThatTheElementNamesReadsIt) {
  // FlashPadOval and FlashPadRect have the same keys in the same positions, so `kind` alone
  // decides between variants 9 and 10.
  const std::string oval_keys =
      R"("index":0,"layers":[],"mask_margin_nm":0,"orient_deg":0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0)";
  const std::string arc_keys =
      R"("end_x":1,"end_y":2,"fill":"NO_FILL","index":0,"mid_x":0,"mid_y":0,"start_x":3,"start_y":4,"width_nm":1)";
  // Segment and arc both have 14 positions, with `kind` at 3 and 5 counted from 0. The array
  // holding both literals has "NO_FILL" at position 2, where the segment needs its index, so only
  // the arc can read it. The last two rows hold 2^64 and -2^127: such integers give their own
  // message instead of kNoVariant, even where the element would be refused anyway or the number
  // lies nested inside it.
  const std::pair<std::string, std::string> cases[] = {
      {"{" + oval_keys + R"(,"kind":"FlashPadRect"})", "10"},
      {"{" + oval_keys + R"(,"kind":"FlashPadOval"})", "9"},
      {R"([0,"FlashPadRect",[],0,0,1,1,0,0])", "10"},
      {R"([0,"FlashPadOval",[],0,0,1,1,0,0])", "9"},
      {"{" + arc_keys + R"(,"kind":"ArcThreePoint"})", "1"},
      {"{" + arc_keys + R"(,"kind":"ThickSegment"})", std::string(kNoVariant)},
      {R"({"kind":"ThickSegment","end_x":1,"end_y":2,"index":0,"start_y":4,"width_nm":1})", std::string(kNoVariant)},
      {R"({"kind":"thickSegment"})", std::string(kNoVariant)},
      {R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment ","start_x":3,"start_y":4,"width_nm":1})",
       std::string(kNoVariant)},
      {std::string(kCircle) + R"(,"extra":1})", std::string(kNoVariant)},
      {R"({"kind":"StartBlock","index":0})", std::string(kNoVariant)},
      {R"({"kind":"EndBlock","index":0})", std::string(kNoVariant)},
      {"null", std::string(kNoVariant)},
      {"5", std::string(kNoVariant)},
      {R"("ThickSegment")", std::string(kNoVariant)},
      {"true", std::string(kNoVariant)},
      {"{}", std::string(kNoVariant)},
      {"[]", std::string(kNoVariant)},
      {R"([1,2,0,"ArcThreePoint","L",[],0,0,0,"pad_drill",3,4,"",5])", std::string(kNoVariant)},
      // The arc's kind position holds its literal, but the segment's is a
      // text where the arc wants its fill colour: still one reader only.
      {R"([1,2,"NO_FILL","ThickSegment",0,"ArcThreePoint","L","DASH",0,0,3,4,"",5])", "1"},
      {R"({"kind":"ThickSegment","index":18446744073709551616})",
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
      {R"([{"kind":-170141183460469231731687303715884105728}])",
       "invalid type: integer `-170141183460469231731687303715884105728` as i128, expected any value"},
  };
  // The outcomes in `cases` are the same for each family. The positional segment depends on the
  // family and is therefore checked apart from them.
  for (PlotterFamily f : kPlotterFamilies) {
    for (const auto& [input, expected] : cases) {
      EXPECT_EQ(union_outcome(f, input), expected) << plotter_family_name(f) << " " << input;
    }
    // A positional segment holds its layers, which a schematic refuses.
    EXPECT_EQ(union_outcome(f, R"([1,2,0,"ThickSegment","L",[],0,0,0,"pad_drill",3,4,"",5])"),
              f == PlotterFamily::Schematic ? std::string(kNoVariant) : "0");
  }
}

// ---- kind first against ordered trials ----

// Candidate values per key: the first reads, the others mostly do not.
std::vector<std::string> candidates(std::string_view key, std::mt19937& rng) {
  // The kinds are shuffled because callers take the first entry. It may name another type, or be
  // the unknown "Kind" or a number, which gives the readers mismatched kinds to refuse.
  if (key == "kind") {
    std::vector<std::string> out;
    for (auto k : kPlotterOperationKinds) out.push_back("\"" + std::string(k) + "\"");
    out.push_back("\"Kind\"");
    out.push_back("7");
    std::shuffle(out.begin(), out.end(), rng);
    return out;
  }
  // 4294967296 is 2^32, one past the largest unsigned 32-bit value.
  if (key == "index") return {"3", "-0", "4294967296", "1.5", "null"};
  // An enum value may also be written as an object with one key and a null value, so the second
  // candidate is a different spelling rather than a bad value.
  if (key == "fill") return {"\"NO_FILL\"", "{\"HATCH\":null}", "\"no_fill\"", "1"};
  if (key == "line_style") return {"\"DASH\"", "\"dash\"", "null"};
  // The drill role and the aperture role share this key but no names. "pad_drill" is refused where
  // an aperture role is wanted, and the next two are refused where a drill role is wanted.
  if (key == "role") return {"\"pad_drill\"", "\"via_aperture\"", "\"via_mask_opening\"", "{}"};
  if (key == "h_align") return {"\"GR_TEXT_H_ALIGN_LEFT\"", "\"left\""};
  if (key == "v_align") return {"\"GR_TEXT_V_ALIGN_TOP\"", "0"};
  if (key == "render_cache_source") return {"\"python_generated_cache\"", "null"};
  if (key == "layers") return {"[\"F.Cu\"]", "[]", "null", "\"F.Cu\"", "[1]"};
  if (key == "points") return {"[[0,0],[1,1]]", "[]", "[[0]]", "null"};
  if (key == "polygons" || key == "render_cache_polygons") return {"[[[0,0]]]", "[]", "[[0]]", "null"};
  if (key == "polygon_widths_nm") return {"[1,2]", "[1.5]"};
  if (key == "corners") return {"[[0,0],[1,0],[1,1],[0,1]]", "[[0,0]]"};
  if (key == "context") return {R"({"hyperlink":{"href":"h"}})", R"({"hyperlink":{"href":""}})", "null"};
  // The same record is given once by position and once by key. The array has nine elements and the
  // object eight keys, so the two are not member for member the same.
  if (key == "render_cache") {
    return {R"([0,"board",true,true,[],"s","existing_file_cache","t","nm"])",
            R"({"angle":1e2,"coordinate_space":"board","exact":true,"polygons":[],"schema":"s","source":"existing_file_cache","text":"t","unit":"nm"})",
            "null"};
  }
  // 1e+16 and 1e16 are one number in two spellings, which puts number text other than plain digits
  // before both readers.
  if (key == "orient_deg" || key == "scale") return {"90", "1e+16", "1e16", "0.10", "\"1\""};
  static const char* const bools[] = {"bold", "italic", "multiline", "knockout", "mirror", "polyline_per_segment",
                                      "render_cache_exact", "text_as_polygons"};
  for (const char* b : bools) {
    if (key == b) return {"true", "false", "null", "0"};
  }
  // A text key that is missing from this list falls through to the numbers at the end, and most
  // elements carrying it would then be refused. Extend the list when a type gains a text member.
  static const char* const texts[] = {"color", "font_face", "text", "layer", "stroke_color", "fill_color",
                                      "anchor_shape", "image_data_b64", "image_format"};
  for (const char* t : texts) {
    if (key == t) return {"\"a\"", "\"\"", "null", "5"};
  }
  // Coordinates and lengths.
  return {"7", "-9007199254740991", "9007199254740992", "1.0", "null", "18446744073709551616"};
}

template <std::size_t... I>
std::vector<std::span<const std::string_view>> all_keys(std::index_sequence<I...>) {
  // Expands to one key list per variant, in variant order, so an index into the result is also a
  // variant index. The board's lists serve to generate elements for all the families.
  return {std::get<I>(plotter_operation_variants<PlotterFamily::Board>).keys()...};
}

// One generated element: mostly the keys of one type with mostly valid
// values, as an object (shuffled, sometimes a key dropped or one of another
// type added) or an array (its length near the type's key count).
std::string generate(std::mt19937& rng) {
  // Built on the first call and kept for later ones. `keys[t]` and `kPlotterOperationKinds[t]`
  // must describe the same type, or the literal chosen below would not fit its keys.
  static const auto keys = all_keys(std::make_index_sequence<kPlotterOperationTypes>{});
  std::uniform_int_distribution<std::size_t> type(0, kPlotterOperationTypes - 1);
  std::uniform_int_distribution<int> pct(0, 99);
  auto pick = [&](std::string_view key) {
    auto c = candidates(key, rng);
    if (key == "kind") {
      return c[0];
    }
    // The first candidate is also among those drawn in the other 15 percent. With the five values
    // of `index` it comes up in 85 + 15/5 = 88 percent of draws.
    return pct(rng) < 85 ? c[0] : c[std::uniform_int_distribution<std::size_t>(0, c.size() - 1)(rng)];
  };
  std::size_t t = type(rng);
  std::vector<std::string_view> ks(keys[t].begin(), keys[t].end());
  auto literal = "\"" + std::string(kPlotterOperationKinds[t]) + "\"";
  auto value = [&](std::string_view key) {
    // In the remaining 30 percent the kind is drawn from the shuffled candidates, which may still
    // hit the right literal.
    if (key == "kind" && pct(rng) < 70) return literal;
    return pick(key);
  };
  std::string out;
  if (pct(rng) < 50) {
    std::vector<std::string_view> members = ks;
    // `size() - 1` needs at least one key, as it would wrap around on an empty list. The dropped
    // key may be one the type can do without, so the element may still read.
    if (pct(rng) < 20) members.erase(members.begin() + std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(rng));
    if (pct(rng) < 10) {
      // The other type may be the same one, or may share the key, so the added member can be a
      // duplicate.
      const auto& other = keys[type(rng)];
      members.push_back(other[std::uniform_int_distribution<std::size_t>(0, other.size() - 1)(rng)]);
    }
    std::shuffle(members.begin(), members.end(), rng);
    out = "{";
    // Drops keys already written, so generated objects never repeat one. Repeated keys have their
    // own rows in KeysLeftToTheKindSearchReadAsOrderedTrials.
    std::vector<std::string_view> seen;
    for (std::string_view k : members) {
      if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
      seen.push_back(k);
      if (out.size() > 1) out += ",";
      out += "\"" + std::string(k) + "\":" + value(k);
    }
    return out + "}";
  }
  std::size_t length = ks.size();
  // 10 percent of arrays are one short, 5 percent one too long, 5 percent have a length from 0 to
  // 27, and the other 80 percent fit exactly. For a type with 14 keys that means mostly 14,
  // sometimes 13 or 15.
  int r = pct(rng);
  if (r < 10) length = length > 0 ? length - 1 : 0;
  else if (r < 15) length += 1;
  else if (r < 20) length = std::uniform_int_distribution<std::size_t>(0, 27)(rng);
  out = "[";
  for (std::size_t i = 0; i < length; ++i) {
    if (i) out += ",";
    // Values follow the order of the type's key list, since that is how positions map to members.
    // Positions past its end get a plain 0.
    out += i < ks.size() ? value(ks[i]) : std::string("0");
  }
  return out + "]";
}

// `element` as the first element of a list that goes on past it: no key of
// the element then lies near the end of the text.
std::string followed(std::string_view element) { return "[" + std::string(element) + R"(,"                        "])"; }
// Needs a root that is a non-empty array, because the first element is taken without a check. The
// callers pass only text built by `followed`.
json::Value first_element(const json::Document& doc) { return *doc.root().elements().begin(); }

// Feeds the same generated element to both readers and requires the same acceptance, variant,
// value and message. The seed fixes the generator's sequence, and the text is printed on failure.
// A failed ASSERT leaves only this function, so the caller goes on to the next family.
template <PlotterFamily F>
void compare_with_ordered_trials(std::uint32_t seed, int rounds, bool element_followed = false) {
  std::mt19937 rng(seed);
  int read = 0, refused = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string text = element_followed ? followed(generate(rng)) : generate(rng);
    auto doc = json::parse_document(text);
    // Text that does not parse would be a mistake in the generator, not a difference between the
    // readers.
    ASSERT_TRUE(doc) << text;
    json::Value element = element_followed ? first_element(*doc) : doc->root();
    auto fast = read_plotter_operation<F>(element);
    auto ordered = read_plotter_operation_in_order<F>(element);
    // This must come first: the branches below dereference both results, or take both errors, on
    // the strength of `fast` alone.
    ASSERT_EQ(fast.has_value(), ordered.has_value()) << plotter_family_name(F) << " " << text;
    if (fast) {
      ++read;
      ASSERT_EQ(fast->index(), ordered->index()) << text;
      ASSERT_EQ(*fast, *ordered) << text;
    } else {
      ++refused;
      ASSERT_EQ(fast.error().message, ordered.error().message) << text;
    }
  }
  // The generator must reach both outcomes often for the comparison to mean much.
  EXPECT_GT(read, rounds / 10) << plotter_family_name(F);
  EXPECT_GT(refused, rounds / 10) << plotter_family_name(F);
}

TEST(PlotterOperationUnion, KindFirstAgreesWithOrderedTrials) {
  // Each family has its own seed, so the four runs cover different elements.
  compare_with_ordered_trials<PlotterFamily::Symbol>(1, 6000);
  compare_with_ordered_trials<PlotterFamily::Footprint>(2, 6000);
  compare_with_ordered_trials<PlotterFamily::Board>(3, 6000);
  compare_with_ordered_trials<PlotterFamily::Schematic>(4, 6000);
}

// The same where the text goes on after the element, so that objects are
// read in one walk over their keys instead of leaving it for the end of
// the text.
TEST(PlotterOperationUnion, OneWalkAgreesWithOrderedTrials) {
  // Seeds 5 to 8 do not repeat those of the test above, so these runs add new elements as well as
  // the trailing text.
  compare_with_ordered_trials<PlotterFamily::Symbol>(5, 6000, true);
  compare_with_ordered_trials<PlotterFamily::Footprint>(6, 6000, true);
  compare_with_ordered_trials<PlotterFamily::Board>(7, 6000, true);
  compare_with_ordered_trials<PlotterFamily::Schematic>(8, 6000, true);
}

// Objects whose keys the one walk does not take plainly: each reads as the
// ordered trials read it, followed by more text or not. `expected` is the
// variant index or the message; "0 or refused" is the segment with layers.
template <PlotterFamily F>
void read_as_ordered_trials(std::string_view input, std::string_view expected) {
  for (const std::string& text : {std::string(input), followed(input)}) {
    SCOPED_TRACE(std::string(plotter_family_name(F)) + " " + text);
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc);
    // Comparing with `input` tells the bare element from the wrapped copy, whose element has to be
    // taken out of the list first.
    json::Value element = text == input ? doc->root() : first_element(*doc);
    auto fast = read_plotter_operation<F>(element);
    auto ordered = read_plotter_operation_in_order<F>(element);
    std::string outcome = fast ? std::to_string(fast->index()) : fast.error().message;
    // This overwrites the parameter in the first pass. The second pass then finds the resolved
    // outcome, which is the same for both texts.
    if (expected == "0 or refused") expected = F == PlotterFamily::Schematic ? kNoVariant : "0";
    EXPECT_EQ(outcome, expected);
    ASSERT_EQ(fast.has_value(), ordered.has_value());
    if (fast) EXPECT_EQ(*fast, *ordered);
    else EXPECT_EQ(fast.error().message, ordered.error().message);
  }
}

TEST(PlotterOperationUnion, KeysLeftToTheKindSearchReadAsOrderedTrials) {
  const std::string seg = R"("end_x":1,"end_y":2,"index":0,"start_x":3,"start_y":4,"width_nm":5)";
  const std::string rect = R"("corner_radius_nm":0,"fill":"NO_FILL","index":0,"width_nm":1,"x1":0,"x2":1,"y1":0,"y2":1)";
  const std::string no = std::string(kNoVariant);
  const std::pair<std::string, std::string> cases[] = {
      {"{" + seg + R"(,"kind":"ThickSegment"})", "0"},
      // A repeated key keeps its last value.
      {"{" + seg + R"(,"kind":"ThickSegment","end_x":1})", "0"},
      {"{" + seg + R"(,"kind":"ThickSegment","end_x":null})", no},
      {"{" + seg + R"(,"kind":"ThickSegment","kind":"ThickSegment"})", "0"},
      {"{" + seg + R"(,"kind":"Rect","kind":"ThickSegment"})", "0"},
      {"{" + seg + R"(,"kind":"ThickSegment","kind":"Rect"})", no},
      {"{" + seg + R"(,"kind":"ThickSegment","unknown":1})", no},
      {"{" + seg + R"(,"kind":"ThickSegment","a_key_longer_than_any_word_compare":1})", no},
      {R"({"\u006bind":"ThickSegment",)" + seg + "}", "0"},
      {R"({"end\u005fx":1,"kind":"ThickSegment","end_y":2,"index":0,"start_x":3,"start_y":4,"width_nm":5})", "0"},
      {"{" + seg + R"(,"kind":"Thick\u0053egment"})", "0"},
      {"{" + seg + R"(,"kind":5})", no},
      {"{" + seg + R"(,"kind":null})", no},
      {"{" + seg + "}", no},
      {"{" + rect + R"(,"kind":"Rect"})", "3"},
      {"{" + rect + R"(,"kind":"Circle"})", no},
      {"{" + rect + R"(,"kind":"Rect","end_x":1})", no},
      {"{" + rect + R"(,"kind":"Rect","fill":"NO_FILL"})", "3"},
      {R"({"index":0,"kind":"Rect"})", no},
      {"{" + seg + R"(,"kind":"ThickSegment","layers":["F.Cu"]})", "0 or refused"},
      {"{" + seg + R"(,"kind":"ThickSegment","role":18446744073709551616})",
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
  };
  for (const auto& [input, expected] : cases) {
    read_as_ordered_trials<PlotterFamily::Symbol>(input, expected);
    read_as_ordered_trials<PlotterFamily::Footprint>(input, expected);
    read_as_ordered_trials<PlotterFamily::Board>(input, expected);
    read_as_ordered_trials<PlotterFamily::Schematic>(input, expected);
  }
}

TEST(PlotterOperationNames, MatchersKindChecksAndSharedEnums) {
  // A matcher returns the key's position in the type's list, counted from 0. `kind` comes right
  // after `index` here, which is also its place in the array form.
  EXPECT_EQ(match_flash_pad_oval_rect_field("kind").value(), 1u);
  EXPECT_EQ(match_text_field("render_cache_polygons").value(), 17u);
  // `fill` belongs to the arc and not to the segment, and `layers` the other way round, so each
  // matcher is tried with a key that the other type knows. The message lists the names in
  // positional order.
  EXPECT_EQ(match_thick_segment_field("fill").error().message,
            "unknown field `fill`, expected one of `end_x`, `end_y`, `index`, `kind`, `layer`, `layers`, "
            "`mask_margin_nm`, `pad_size_x_nm`, `pad_size_y_nm`, `role`, `start_x`, `start_y`, `stroke_color`, "
            "`width_nm`");
  EXPECT_EQ(match_arc_three_point_field("layers").error().message,
            "unknown field `layers`, expected one of `end_x`, `end_y`, `fill`, `fill_color`, `index`, `kind`, "
            "`layer`, `line_style`, `mid_x`, `mid_y`, `start_x`, `start_y`, `stroke_color`, `width_nm`");

  // Turns the reader's result into a string while the parsed document is still alive.
  auto read = [](auto reader, std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = reader(doc->root());
    return r ? std::string("ok") : r.error().message;
  };
  // The near misses below differ in the last letter only, or are one letter short, so a check of
  // the length or of a prefix alone would not pass.
  auto kind = [](json::Value v) { return expect_operation_kind_flash_pad_round_rect.read(v, json::Origin::Buffered); };
  EXPECT_EQ(read(kind, R"("FlashPadRoundRect")"), "ok");
  EXPECT_EQ(read(kind, R"("FlashPadRoundRecT")"), "expected operation kind FlashPadRoundRect");
  EXPECT_EQ(read(kind, R"("FlashPadRoundRec")"), "expected operation kind FlashPadRoundRect");
  EXPECT_EQ(read(kind, "null"), "invalid type: null, expected a string");

  // The object form needs exactly one key with a null value. No key and two keys give the same
  // message, while a value other than null is reported as a wrong type.
  const std::pair<std::string_view, std::string_view> styles[] = {
      {R"("DASH")", "ok"},
      {R"({"DASH":null})", "ok"},
      {R"("dash")", "unknown variant `dash`, expected one of `DEFAULT`, `SOLID`, `DASH`, `DOT`, `DASH_DOT`, "
                    "`DASH_DOT_DOT`"},
      {R"({"DASH":0})", "invalid type: integer `0`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"DASH":null,"DOT":null})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
  };
  for (const auto& [input, expected] : styles) EXPECT_EQ(read(read_plotter_line_style, input), expected) << input;
  EXPECT_EQ(read(read_plotter_drill_role, R"("via_mask_drill")"), "ok");
  EXPECT_EQ(read(read_plotter_drill_role, R"("via_aperture")"),
            "unknown variant `via_aperture`, expected one of `pad_drill`, `npth_hole`, `via_drill`, `via_mask_drill`");
  // With two allowed names the message joins them with "or". Longer lists are introduced by "one
  // of".
  EXPECT_EQ(read(read_plotter_aperture_role, R"("slot")"),
            "unknown variant `slot`, expected `via_aperture` or `via_mask_opening`");
  EXPECT_EQ(read(read_fill_type, R"({"NO_FILL":null})"), "ok");
  EXPECT_EQ(read(read_fill_type, R"("no_fill")"),
            "unknown variant `no_fill`, expected one of `NO_FILL`, `FILLED_SHAPE`, `FILLED_WITH_BG_BODYCOLOR`, "
            "`FILLED_WITH_COLOR`, `HATCH`, `REVERSE_HATCH`, `CROSS_HATCH`");
}

// ---- the list ----

TEST(PlotterOperationList, ShapeFirstFailureAndElementStep) {
  // `origin` changes only the wording here: the number 0 is reported as "integer `0`" when
  // buffered and as "number" when read from the document.
  auto list = [](std::string_view text, json::Origin origin = json::Origin::Buffered) {
    auto doc = json::parse_document(text);
    auto r = read_plotter_operation_list(PlotterFamily::Symbol, doc->root(), origin);
    return r ? "ok " + std::to_string(r->size()) : r.error().message;
  };
  const std::string seg = R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment","start_x":3,"start_y":4,"width_nm":5})";
  EXPECT_EQ(list("[]"), "ok 0");
  EXPECT_EQ(list("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(list("{}"), "invalid type: map, expected a sequence");
  EXPECT_EQ(list(R"("x")"), "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(list("0"), "invalid type: integer `0`, expected a sequence");
  EXPECT_EQ(list("0", json::Origin::Document), "invalid type: number, expected a sequence");
  // The third element fails the whole list. The two good ones before it are not returned, and the
  // good one after it does not help.
  EXPECT_EQ(list("[" + seg + "," + seg + R"(,{"kind":"Nothing"},)" + seg + "]"), kNoVariant);
  // An element's own message passes through the list unchanged.
  EXPECT_EQ(list("[" + seg + R"(,[18446744073709551616])" + "]"),
            "invalid type: integer `18446744073709551616` as u128, expected any value");

  // The record is a list of operation lists: the first element holds one segment, and the second
  // is the number 5, which is no list.
  std::string record = "[" + std::string("[") + seg + "]" + ",5]";
  auto doc = json::parse_document(record);
  json::ElementCursor cursor = json::ElementCursor::over(doc->root());
  auto first = next_plotter_operation_list_element<PlotterFamily::Board>(cursor);
  // The outer result tells failure from success, and the inner optional tells an element from the
  // end of the list. Both must hold before the size is read.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->size(), 1u);
  auto second = next_plotter_operation_list_element<PlotterFamily::Board>(cursor);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "invalid type: integer `5`, expected a sequence");
  // The refused element is counted too, so after a failure the count includes the element that
  // caused it.
  EXPECT_EQ(cursor.count, 2u);
  // The cursor has already moved past the 5, so this call finds the end: a success without a
  // value, which leaves the count at 2.
  auto end = next_plotter_operation_list_element<PlotterFamily::Board>(cursor);
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
  EXPECT_EQ(cursor.count, 2u);
}

}  // namespace
}  // namespace sarvel::plot
