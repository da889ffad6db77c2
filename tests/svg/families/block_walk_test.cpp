// The block walk over one record's operations: pairing, visibility, pin
// scopes and the depth counter, over normalised lists and typed ones.
// Elements are compared against what the emitter writes for the same
// operation alone, so the cases pin structure.
#include "svg/families/block_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "svg/drawing/emit.h"
#include "svg/drawing/roles.h"
#include "svg/families/board_attributes.h"
#include "svg/families/schematic_normalize.h"

namespace sarvel::svg {
namespace {

// Operations on this layer are hidden by the test context.
constexpr std::string_view kHidden = "Hidden.Layer";

// The one layer override added here is for kHidden, so an operation that names no layer keeps
// whatever visibility the default context gives it. Both kinds of pin text are shown unless a test
// turns one off.
SvgContext test_context(bool show_pin_value = true, bool show_other_pin = true) {
  SvgContext c = build_default_svg_context();
  SvgStyleOverride hide;
  hide.visible = false;
  c.layer_styles.push_back({LayerPattern::exact(std::string(kHidden)), hide});
  c.show_pin_value_text = show_pin_value;
  c.show_other_pin_text = show_other_pin;
  return c;
}

// The x value gives every line its own coordinates, so the strings for line(0), line(1) and
// line(2) differ and a swapped or lost line shows in a comparison. A line that is not hidden names
// no layer.
RenderOperation line(std::int64_t x, bool hidden = false) {
  render::Line l{{}, {x, 0}, {x, 10}};
  if (hidden) l.style.layer = kHidden;
  return {std::move(l)};
}
// The content matters as well as the drawing: inside a block whose "pin" attribute is "7", the
// text "7" is value text and "8" is other text.
RenderOperation text(std::string_view t) {
  render::Text out;
  out.text = t;
  out.h_align = "GR_TEXT_H_ALIGN_LEFT";
  out.v_align = "GR_TEXT_V_ALIGN_BOTTOM";
  out.color = "#000000FF";
  out.size_y_nm = 1000;
  return {std::move(out)};
}
RenderOperation start(std::string data_ref, AttributeList attrs = {}) {
  // The last three strings stay empty. The groups expected in the tests show only the data_ref and
  // the attributes, so empty strings must leave no trace in the tag.
  return {render::StartBlock{std::move(data_ref), std::move(attrs), "", "", ""}};
}
RenderOperation end() { return {render::EndBlock{}}; }

// The fold moves each argument into the vector in the order given. A braced initializer list would
// copy them, because its elements are const.
template <class... Ops>
std::vector<RenderOperation> list(Ops... ops) {
  std::vector<RenderOperation> out;
  (out.push_back(std::move(ops)), ...);
  return out;
}

// The emitter's bytes for one operation written alone under `scope`.
std::string alone(const RenderOperation& op, const SvgContext& context, OperationScope scope = {}) {
  SvgSink sink = create_svg_sink(1 << 20, 1000, 1 << 20);
  // Both depths start at zero and 8 is the limit. A fresh sink and counter per call keep earlier
  // operations out of the returned bytes.
  BlockDepthCounter counter{0, 0, 8};
  EXPECT_TRUE(write_render_operation(op, sink, context, scope, counter));
  return sink.output;
}

// The counter is kept next to the output so that a test can see how deep a walk got even when it
// failed and gave back only an error text.
struct Walked {
  std::string output;  // or "error: ..." with the kind
  BlockDepthCounter counter;
};

// The default limits leave room for the small cases. Tests about limits lower one of them, and the
// deep nest raises both.
Walked walk(const std::vector<RenderOperation>& ops, const SvgContext& context, std::uint64_t depth_limit = 8,
            std::uint64_t max_elements = 1000) {
  SvgSink sink = create_svg_sink(1 << 24, max_elements, 1 << 24);
  Walked w{{}, BlockDepthCounter{0, 0, depth_limit}};
  auto r = write_block_operations(ops, sink, context, OperationScope{}, w.counter);
  // On failure the bytes already in the sink are dropped, so a test compares the error text alone;
  // how far the walk came shows only in the counter.
  w.output = r ? sink.output
               : "error: " + std::string(svg_error_kind_name(r.error().kind)) + " " + r.error().message;
  return w;
}

// Expected outputs join the lines' own bytes with group tags written out by hand, so a case fails
// on order or nesting and not on how a line is drawn.
TEST(BlockWalk, PairingAndBalance) {
  const SvgContext c = test_context();
  const std::string l0 = alone(line(0), c), l1 = alone(line(1), c), l2 = alone(line(2), c);
  const std::string orphan = "error: UnbalancedBlock plot document contains an orphan EndBlock";
  const std::string unclosed = "error: UnbalancedBlock plot document contains an unclosed block";
  struct Case {
    const char* name;
    std::vector<RenderOperation> ops;
    std::string want;
    // Counts groups really opened, on failure too. In "start start end" the only EndBlock belongs
    // to b, so a is refused before anything opens and the depth is 0. In "start end end" block a
    // is opened, written and closed before the second EndBlock is met, so it is 1.
    std::uint64_t deepest;
  };
  // An empty attribute value is left out of the tag: in "one block" net gives data-net, while the
  // empty pad-number gives nothing. A block without contents has nothing visible in it, so it
  // writes no group and leaves the depth at 0.
  Case cases[] = {
      {"empty", {}, "", 0},
      {"no blocks", list(line(0), line(1)), l0 + l1, 0},
      {"EndBlock first", list(end(), line(0)), orphan, 0},
      {"StartBlock last", list(line(0), start("pad")), unclosed, 0},
      {"start start end", list(start("a"), start("b"), line(0), end()), unclosed, 0},
      {"start end end", list(start("a"), line(0), end(), end()), orphan, 1},
      {"end then a balanced pair", list(end(), start("a"), line(0), end()), orphan, 0},
      {"empty block writes nothing", list(line(0), start("a"), end(), line(1)), l0 + l1, 0},
      {"one block",
       list(line(0), start("pad", {{"net", "GND"}, {"pad-number", ""}}), line(1), end(), line(2)),
       l0 + "<g data-ref=\"pad\" data-net=\"GND\">\n" + l1 + "</g>\n" + l2, 1},
      {"two nested visible blocks",
       list(start("a"), line(0), start("b"), line(1), end(), line(2), end()),
       "<g data-ref=\"a\">\n" + l0 + "<g data-ref=\"b\">\n" + l1 + "</g>\n" + l2 + "</g>\n", 2},
      {"siblings",
       list(start("a"), line(0), end(), start("b"), line(1), end()),
       "<g data-ref=\"a\">\n" + l0 + "</g>\n<g data-ref=\"b\">\n" + l1 + "</g>\n", 1},
  };
  for (const Case& k : cases) {
    const Walked w = walk(k.ops, c);
    EXPECT_EQ(w.output, k.want) << k.name;
    EXPECT_EQ(w.counter.deepest_depth, k.deepest) << k.name;
    // The open depth has to return to zero only when the walk succeeded. After an error the walk
    // has stopped midway, so it is left unchecked.
    if (w.output.rfind("error", 0) != 0) {
      EXPECT_EQ(w.counter.open_depth, 0u) << k.name;
    }
  }
}

TEST(BlockWalk, HiddenBlocksWriteNothing) {
  const SvgContext c = test_context();
  const std::string l0 = alone(line(0), c), l1 = alone(line(1), c);
  struct Case {
    const char* name;
    std::vector<RenderOperation> ops;
    std::string want;
    // Only written groups count. "hidden nest" has two levels in the list and expects 0, while
    // "hidden inner" expects 1 because just the outer group is written.
    std::uint64_t deepest;
  };
  // In "hidden inner" the lines l0 and l1 come out next to each other: after the skipped block the
  // walk must resume behind that block's EndBlock, with group a still open.
  Case cases[] = {
      {"only hidden content", list(line(0), start("a"), line(5, true), end(), line(1)), l0 + l1, 0},
      // A hidden outer block takes its nested blocks with it.
      {"hidden nest", list(start("a"), line(5, true), start("b"), line(6, true), end(), end(), line(1)), l1, 0},
      // One visible line deep inside makes every enclosing block visible.
      {"visible deep inside",
       list(start("a"), line(5, true), start("b"), start("c"), line(0), end(), end(), end()),
       "<g data-ref=\"a\">\n<g data-ref=\"b\">\n<g data-ref=\"c\">\n" + l0 + "</g>\n</g>\n</g>\n", 3},
      // A hidden block inside a visible one is skipped alone.
      {"hidden inner",
       list(start("a"), line(0), start("b"), line(5, true), end(), line(1), end()),
       "<g data-ref=\"a\">\n" + l0 + l1 + "</g>\n", 1},
  };
  for (const Case& k : cases) {
    const Walked w = walk(k.ops, c);
    EXPECT_EQ(w.output, k.want) << k.name;
    EXPECT_EQ(w.counter.deepest_depth, k.deepest) << k.name;
    EXPECT_EQ(w.counter.open_depth, 0u) << k.name;
  }
}

TEST(BlockWalk, PinScopesAndThePinTextFlag) {
  // Hiding one kind of pin text at a time shows which flag each text got.
  const SvgContext no_value = test_context(false, true);
  const SvgContext no_other = test_context(true, false);
  const SvgContext all = test_context();
  // The reference texts carry the pin role but no pin_text flag, and are written under the context
  // that shows both kinds. The flag may decide whether a text appears, but must not change its
  // bytes.
  OperationScope pin;
  pin.role = SemanticRole::Pin;
  const std::string t7 = alone(text("7"), all, pin), t8 = alone(text("8"), all, pin);
  // This is the same text without the pin role, which is what the block named "PIN" has to
  // produce.
  const std::string plain7 = alone(text("7"), all), l0 = alone(line(0), all);
  const AttributeList pin7 = {{"name", "A"}, {"pin", "7"}};
  const std::string g = "<g data-ref=\"pin\" data-name=\"A\" data-pin=\"7\">\n";
  struct Case {
    const char* name;
    std::vector<RenderOperation> ops;
    const SvgContext* context;
    std::string want;
  };
  // The flag counts when a block's visibility is judged, not just when a text is written. In
  // "sheet_pin" the only text is the value and values are hidden, so the whole group vanishes
  // instead of being written empty. In "nested block without a value" the same happens through two
  // levels.
  Case cases[] = {
      // The "pin" attribute is the pin value: 7 is flagged yes, 8 no, and a
      // line is not a pin text at all.
      {"value text hidden", list(start("pin", pin7), text("7"), text("8"), line(0), end()), &no_value,
       g + t8 + l0 + "</g>\n"},
      {"other text hidden", list(start("pin", pin7), text("7"), text("8"), line(0), end()), &no_other,
       g + t7 + l0 + "</g>\n"},
      // "pin" anywhere in the data_ref; upper case does not count.
      {"sheet_pin", list(start("sheet_pin", {{"pin", "7"}}), text("7"), end()), &no_value, ""},
      {"PIN is no pin block", list(start("PIN", {{"pin", "7"}}), text("7"), end()), &no_value,
       "<g data-ref=\"PIN\" data-pin=\"7\">\n" + plain7 + "</g>\n"},
      // A nested block without its own "pin" attribute has no pin value, so
      // 7 is an other text in it, while the role stays pin.
      {"nested block without a value", list(start("pin", pin7), start("group"), text("7"), end(), end()),
       &no_other, ""},
      {"nested block keeps the pin role", list(start("pin", pin7), start("group"), text("7"), end(), end()),
       &no_value, g + "<g data-ref=\"group\">\n" + t7 + "</g>\n</g>\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(walk(k.ops, *k.context).output, k.want) << k.name;
}

TEST(BlockWalk, FailuresOfTheWritersPassThrough) {
  const SvgContext c = test_context();
  // Once drawn, this list needs two levels and three elements: both groups and the line.
  const auto nested = list(start("a"), start("b"), line(0), end(), end());
  // The depth limit is inclusive: two nested groups fail with a limit of 1 and pass with a limit
  // of 2.
  EXPECT_EQ(walk(nested, c, 1).output, "error: ResourceLimit block depth exceeds the configured limit");
  EXPECT_EQ(walk(nested, c, 2).counter.deepest_depth, 2u);
  // Two group elements fit, the line does not.
  EXPECT_EQ(walk(nested, c, 8, 2).output, "error: ResourceLimit SVG elements exceed the configured limit");
}

// A nest far deeper than any call stack, with the one visible line at its
// heart: no recursion, and no rescanning of the contents per level.
TEST(BlockWalk, DeepNestInLinearTime) {
  // Rescanning the contents at each level would visit 1 + 3 + 5 + ... operations, which is 200,000
  // squared or 40 billion, so a quadratic walk could not finish in reasonable time.
  constexpr std::size_t kDepth = 200'000;
  std::vector<RenderOperation> ops;
  ops.reserve(2 * kDepth + 1);
  for (std::size_t i = 0; i < kDepth; ++i) ops.push_back(start("a"));
  ops.push_back(line(0));
  for (std::size_t i = 0; i < kDepth; ++i) ops.push_back(end());
  // The depth limit equals the depth exactly. The elements needed are 200,000 groups and one line,
  // well below the 400,000 allowed.
  const Walked w = walk(ops, test_context(), kDepth, 2 * kDepth);
  EXPECT_EQ(w.counter.deepest_depth, kDepth);
  EXPECT_EQ(w.counter.open_depth, 0u);
  // Each level adds 22 bytes, 17 for the opening tag with its newline and 5 for the closing one.
  // That makes 4,400,000 bytes plus the line, which fits in the 1 << 24 given to the sink.
  EXPECT_EQ(w.output.size(), kDepth * (std::string("<g data-ref=\"a\">\n</g>\n").size()) +
                                 alone(line(0), test_context()).size());
}

// The walk as its rules read, recursing per block and asking
// is_block_visible of each: the oracle for random lists.
SvgStatus reference_walk(std::span<const RenderOperation> ops, SvgSink& sink, const SvgContext& context,
                         const OperationScope& scope, BlockDepthCounter& counter) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // An EndBlock met here was not claimed by a StartBlock of this list. The contents of a matched
    // pair are balanced, so this error and the unclosed one can arise only in the outermost call.
    if (std::holds_alternative<render::EndBlock>(ops[i].value))
      return std::unexpected(unbalanced_block_error(kOrphanEndBlock));
    if (const auto* s = std::get_if<render::StartBlock>(&ops[i].value)) {
      // depth counts the inner blocks still open. For a, b, line, end, end with i = 0, it is 1
      // after b, falls back to 0 at index 3, and the loop breaks at j = 4.
      std::size_t depth = 0, j = i + 1;
      for (; j < ops.size(); ++j) {
        if (std::holds_alternative<render::StartBlock>(ops[j].value)) ++depth;
        if (std::holds_alternative<render::EndBlock>(ops[j].value)) {
          if (depth == 0) break;
          --depth;
        }
      }
      // This comes before the visibility check and before the group is opened, so an unclosed
      // block adds nothing to the sink or the counter.
      if (j == ops.size()) return std::unexpected(unbalanced_block_error(kUnclosedDocumentBlock));
      // Both delimiters are left out: with i = 0 and j = 4 this is operations 1 to 3. If the
      // EndBlock were included, the recursive call would report it as an orphan.
      const auto inner = ops.subspan(i + 1, j - i - 1);
      // The same child scope judges the contents and then writes them. With two different scopes a
      // pin text could count as visible and then be left out, or the reverse.
      const OperationScope child = inner_block_scope(*s, scope);
      auto visible = is_block_visible(inner, context, child);
      if (!visible) return std::unexpected(visible.error());
      if (*visible) {
        SVG_TRY(open_block_group(ops[i], sink, context.suppress_group_metadata, counter));
        SVG_TRY(reference_walk(inner, sink, context, child, counter));
        SVG_TRY(counter.close());
        SVG_TRY(write_svg_text(sink, "</g>\n"));
      }
      // The loop's increment then steps past the matching EndBlock. Without this jump the contents
      // would be walked again in the outer scope and the EndBlock taken for an orphan.
      i = j;
      continue;
    }
    // The flag depends on this one operation, so it is set on a copy and does not carry over to
    // its siblings.
    OperationScope flagged = scope;
    flagged.pin_text = pin_text_flag(ops[i], scope);
    SVG_TRY(write_render_operation(ops[i], sink, context, flagged, counter));
  }
  return {};
}

TEST(BlockWalk, AgreesWithTheRecursiveReadingOnRandomLists) {
  // The fixed seed repeats the same lists on each run. The standard defines the output of mt19937,
  // and taking remainders avoids the library distributions, whose results may differ between
  // implementations.
  std::mt19937 rng(20);
  const SvgContext contexts[] = {test_context(), test_context(false, true), test_context(true, false)};
  for (int round = 0; round < 3000; ++round) {
    std::vector<RenderOperation> ops;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      // Two of the seven outcomes open a block and two close one, which yields balanced, orphaned
      // and unclosed lists in one run.
      switch (rng() % 7) {
        case 0: ops.push_back(start("pin", {{"pin", "7"}})); break;
        case 1: ops.push_back(start("pad")); break;
        case 2: ops.push_back(end()); break;
        case 3: ops.push_back(end()); break;
        case 4: ops.push_back(line(k, rng() % 2 == 0)); break;
        case 5: ops.push_back(text("7")); break;
        default: ops.push_back(text("8")); break;
      }
    }
    const SvgContext& c = contexts[round % 3];
    SvgSink sink = create_svg_sink(1 << 20, 1000, 1 << 20);
    // With a limit of 3, a fourth visible level fails. It takes nine operations, four starts, one
    // drawing and four ends, and a list can have up to 11.
    BlockDepthCounter counter{0, 0, 3};
    auto r = reference_walk(ops, sink, c, OperationScope{}, counter);
    const std::string want =
        r ? sink.output : "error: " + std::string(svg_error_kind_name(r.error().kind)) + " " + r.error().message;
    const Walked got = walk(ops, c, 3);
    ASSERT_EQ(got.output, want) << "round " << round;
    // Compared after failures as well, so both walks must have opened equally deep before they
    // stopped.
    ASSERT_EQ(got.counter.deepest_depth, counter.deepest_depth) << "round " << round;
  }
}

// A record's typed operations made one at a time survey and write exactly
// what the same operations normalised up front do: work, bounds, blocks,
// pin scopes (whose pin value lives in a StartBlock made for the walk) and
// failures.
struct Surveyed {
  std::string output;  // or "error: ..."
  std::uint64_t deepest = 0;
  OperationCounts totals;
  std::string bounds;  // or "error: ..."
};

Surveyed survey_and_write(const RecordOperations& ops, const SvgContext& context) {
  // One arena serves both passes. It is declared before the survey, so it is destroyed after it.
  ScratchArena arena;
  Surveyed w;
  VisibleBounds bounds;
  BlockSurvey survey;
  // The survey reports through these pointers: the totals go straight into the result, and the
  // bounds are read once the survey is done.
  survey.totals = &w.totals;
  survey.bounds = &bounds;
  OperationScope scope;
  scope.role = SemanticRole::Symbol;
  // This must succeed for unbalanced lists too, since a problem with the bounds is kept apart in
  // survey.bounds_status. The placement is not the identity, so comparing bounds covers the
  // transform as well.
  EXPECT_TRUE(survey_block_operations(ops, scope, context, PlacementTransform{10, 20, 90}, survey, arena));
  w.bounds = survey.bounds_status ? std::to_string(bounds.min_x) + " " + std::to_string(bounds.min_y) + " " +
                                        std::to_string(bounds.max_x) + " " + std::to_string(bounds.max_y)
                                  : "error: " + survey.bounds_status.error().message;
  SvgSink sink = create_svg_sink(1 << 20, 1000, 1 << 20);
  BlockDepthCounter counter{0, 0, 3};
  // The states come from the survey over the same operations, scope and context, so the survey has
  // to run first and its inputs must not change in between.
  auto r = write_block_operations(ops, survey.states, sink, context, scope, counter, arena);
  w.output = r ? sink.output : "error: " + r.error().message;
  w.deepest = counter.deepest_depth;
  return w;
}

// what holds the JSON text of the list, so a mismatch in a random round can be reproduced. EXPECT
// instead of ASSERT lets one call report all four differences.
void expect_same(const Surveyed& made, const Surveyed& listed, const std::string& what) {
  EXPECT_EQ(made.output, listed.output) << what;
  EXPECT_EQ(made.deepest, listed.deepest) << what;
  EXPECT_EQ(made.totals, listed.totals) << what;
  EXPECT_EQ(made.bounds, listed.bounds) << what;
}

// The index doubles as the x coordinate, so texts at different positions differ. The text is
// pasted in unescaped; a quote or a backslash in it would break the JSON.
std::string text_json(int index, std::string_view text) {
  return R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(index) +
         R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
         R"("size_y_nm":100,"text":")" +
         std::string(text) + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":)" + std::to_string(index) + R"(,"y":0})";
}

// Random symbol lists, balanced or not: pin blocks with a pin value, other
// blocks, pin-number and other texts, and segments on a hidden layer.
TEST(BlockWalk, SymbolListsMadeOneAtATimeAgreeWithTheNormalisedList) {
  std::mt19937 rng(31);
  const SvgContext contexts[] = {test_context(true, true), test_context(false, true), test_context(true, false)};
  for (int round = 0; round < 2000; ++round) {
    std::string text = "[";
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      if (k) text += ",";
      const std::string index = std::to_string(k);
      switch (rng() % 7) {
        case 0:
          text += R"({"data_ref":"symbol_pin","data_uuid":"u)" + index +
                  R"(","extra_attrs":{"object-type":"pin","pin":"7","primitive":"pin"},"index":)" + index +
                  R"(,"kind":"StartBlock","label":"u)" + index + R"(","object_id":"p"})";
          break;
        case 1:
          text += R"({"data_ref":"group","data_uuid":"","extra_attrs":{},"index":)" + index +
                  R"(,"kind":"StartBlock","label":"","object_id":"g"})";
          break;
        case 2:
        case 3:
          text += R"({"index":)" + index + R"(,"kind":"EndBlock"})";
          break;
        case 4:
          // About half of the segments lie on the hidden layer, and the others name no layer.
          text += R"({"end_x":)" + index + R"(,"end_y":4,"index":)" + index + R"(,"kind":"ThickSegment",)" +
                  (rng() % 2 ? R"("layer":"Hidden.Layer",)" : "") + R"("start_x":1,"start_y":2,"width_nm":9})";
          break;
        case 5:
          text += text_json(k, "7");
          break;
        default:
          text += text_json(k, "8");
          break;
      }
    }
    text += "]";
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    auto typed = plot::read_schematic_symbol_operations(doc->root());
    ASSERT_TRUE(typed) << text;
    // This side is normalised in full beforehand, while the other hands over the typed operations
    // as they are. A list that fails is fine as long as both sides fail with the same message.
    const RenderOperationList listed = normalize_schematic_symbol_operation(*typed);
    const SvgContext& c = contexts[round % 3];
    expect_same(survey_and_write(RecordOperations(std::span(*typed)), c), survey_and_write(RecordOperations(listed), c), text);
  }
}

// Footprint pad blocks and children with their data attributes, as the
// board driver makes them.
TEST(BlockWalk, FootprintListsMadeOneAtATimeAgreeWithTheNormalisedList) {
  const std::string pad =
      R"({"data_ref":"pad","data_uuid":"p1","extra_attrs":{"component":"R1","pad_number":"1","primitive":"pad"},)"
      R"("index":1,"kind":"StartBlock","label":"p1","layers":["F.Cu"],"object_id":"1"},)"
      R"({"diameter_nm":400,"index":2,"kind":"FlashPadCircle","layers":["@"],"mask_margin_nm":0,"x":300,"y":0},)"
      R"({"index":3,"kind":"EndBlock"})";
  const std::string child =
      R"({"data_ref":"fp_line","data_uuid":"d1","end_x":1,"end_y":1,"extra_attrs":{"component":"R1",)"
      R"("component_uid":"c","component_uuid":"c","footprint":"Lib:R","footprint_graphic_kind":"line",)"
      R"("footprint_object_index":0,"footprint_primitive":"fp_line","footprint_subop_index":0,"layer_name":"F.Fab",)"
      R"("layer_role":"fab","primitive":"footprint-graphic"},"index":0,"kind":"ThickSegment","label":"l",)"
      R"("layer":"@","object_id":"o1","start_x":0,"start_y":0,"width_nm":1})";
  for (const std::string_view layer : {std::string_view("F.Cu"), kHidden}) {
    std::string text = "[" + child + "," + pad + "]";
    // Each '@' becomes the layer under test. Searching from the front again ends because neither
    // layer name contains '@'. The StartBlock's own layers stay "F.Cu", so only the drawings move.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) text.replace(at, 1, layer);
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    auto typed = plot::read_board_footprint_operation_list(doc->root());
    ASSERT_TRUE(typed) << text;
    std::vector<RenderOperation> listed;
    // The built operations borrow lists from typed, which is declared first and therefore outlives
    // them.
    for (const plot::BoardFootprintOperation& op : *typed) listed.push_back(build_board_data_attributes(op));
    // The second context has no override for kHidden, so that layer is tried once hidden and once
    // with its default style.
    for (const SvgContext& c : {test_context(true, true), build_default_svg_context()}) {
      const Surveyed made = survey_and_write(RecordOperations(std::span(*typed)), c);
      expect_same(made, survey_and_write(RecordOperations(listed), c), text);
      // Two equal errors would satisfy expect_same, so this asks separately that the walk
      // succeeded.
      EXPECT_EQ(made.output.find("error"), std::string::npos) << made.output;
    }
  }
}

}  // namespace
}  // namespace sarvel::svg
