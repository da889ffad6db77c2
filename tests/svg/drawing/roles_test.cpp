// Roles, visibility under selections and overrides, block visibility, and
// the block depth counter.
#include "svg/drawing/roles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel::svg {
namespace {

using Names = std::vector<std::string_view>;

// Builds small drawing operations by hand and checks which semantic role they get, whether they
// are visible, and how a list with nested blocks is judged as a whole. An operation brings its own
// role, layer and layer list, while an OperationScope supplies what comes from its surroundings: a
// default role, a record layer and the pin state. Roles feed into visibility, because a context
// can hide or show by role as well as by layer or operation kind. The tests start from a plain or
// built-in context and add just the entries they check. The last test covers the counter that
// limits block nesting.
RenderOperation line(std::optional<std::string_view> layer, const Names* layers = nullptr,
                     std::optional<std::string_view> role = std::nullopt) {
  render::Line l;
  l.style.layer = layer;
  if (layers) l.style.layers = *layers;
  l.style.role = role;
  return {std::move(l)};
}
RenderOperation pad(const Names& layers) { return {render::PadCircle{layers, {}, 1}}; }
RenderOperation text(std::string_view body, std::optional<std::string_view> layer = std::nullopt) {
  render::Text t;
  t.text = body;
  t.layer = layer;
  return {std::move(t)};
}
// The data_ref decides the role of what is inside the block, and the attributes can carry a pin
// number, which inner_block_scope reads.
RenderOperation start(std::string data_ref, AttributeList attrs = {}) {
  render::StartBlock b;
  b.data_ref = std::move(data_ref);
  b.extra_attrs = std::move(attrs);
  return {std::move(b)};
}
RenderOperation end() { return {render::EndBlock{}}; }
// Sets nothing but the visible flag, so an entry made from it cannot disturb other style values.
SvgStyleOverride visibility(bool visible) {
  SvgStyleOverride s;
  s.visible = visible;
  return s;
}

TEST(Roles, RecordDefaultRole) {
  struct Case {
    const char* code;
    const char* kind;
    SemanticRole want;
  };
  // Code and kind are judged together, and case matters. The kind text is Text under SCH but Other
  // under PCB and MOD, and Wire with a capital letter is Other although wire is known. Under SYM
  // even an unfamiliar kind gives Symbol.
  const Case cases[] = {
      {"SYM", "lib_symbol", SemanticRole::Symbol},   {"SYM", "anything", SemanticRole::Symbol},
      {"SCH", "wire", SemanticRole::Wire},           {"SCH", "bus", SemanticRole::Bus},
      {"SCH", "bus_entry", SemanticRole::Bus},       {"SCH", "junction", SemanticRole::Junction},
      {"SCH", "label", SemanticRole::Label},         {"SCH", "global_label", SemanticRole::Label},
      {"SCH", "hierarchical_label", SemanticRole::Label}, {"SCH", "no_connect", SemanticRole::Label},
      {"SCH", "netclass_flag", SemanticRole::Label}, {"SCH", "sheet", SemanticRole::Sheet},
      {"SCH", "sheet_header", SemanticRole::SheetHeader}, {"SCH", "text", SemanticRole::Text},
      {"SCH", "text_box", SemanticRole::Text},       {"SCH", "image", SemanticRole::Image},
      {"SCH", "symbol_instance", SemanticRole::Symbol}, {"SCH", "symbol_overplot", SemanticRole::Symbol},
      {"SCH", "Wire", SemanticRole::Other},          {"SCH", "table", SemanticRole::Other},
      {"PCB", "board_text", SemanticRole::Text},     {"PCB", "board_text_box", SemanticRole::Text},
      {"PCB", "text", SemanticRole::Other},          {"MOD", "footprint", SemanticRole::Other},
      {"MOD", "text", SemanticRole::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(record_default_role(c.code, c.kind), c.want) << c.code << " " << c.kind;
}

TEST(Roles, Classification) {
  struct Case {
    std::optional<std::string_view> role;
    std::optional<std::string_view> layer;
    Names layers;
    std::optional<SemanticRole> fallback;
    SemanticRole want;
  };
  // The operation's role name is tried before its layer: pad_drill on F.Cu is Drill, while the
  // unknown name other falls through to the layer and gives Copper. The copper check looks at the
  // whole list before silkscreen gets a turn, so F.SilkS followed by B.Cu is Copper. CrtYd may
  // stand in the middle of a layer name, but Edge.Cuts must match in full. The fallback counts
  // when nothing else matched, and without one the result is Other.
  const Case cases[] = {
      {"via_mask_drill", "F.Cu", {}, {}, SemanticRole::Mask},
      {"pad_drill", "F.Cu", {}, {}, SemanticRole::Drill},
      {"via_drill", std::nullopt, {}, {}, SemanticRole::Drill},
      {"npth_hole", std::nullopt, {}, {}, SemanticRole::Drill},
      {"other", "F.Cu", {}, {}, SemanticRole::Copper},
      {std::nullopt, "F.Cu", {}, {}, SemanticRole::Copper},
      {std::nullopt, std::nullopt, {"F.SilkS", "B.Cu"}, {}, SemanticRole::Copper},
      {std::nullopt, "F.Mask", {}, {}, SemanticRole::Mask},
      {std::nullopt, std::nullopt, {"*.Mask"}, {}, SemanticRole::Mask},
      {std::nullopt, "B.SilkS", {}, {}, SemanticRole::Silkscreen},
      {std::nullopt, "F.Fab", {}, {}, SemanticRole::Fab},
      // The list is not consulted from Fab on.
      {std::nullopt, std::nullopt, {"F.Fab"}, SemanticRole::Symbol, SemanticRole::Symbol},
      {std::nullopt, "F.CrtYd", {}, {}, SemanticRole::Courtyard},
      {std::nullopt, "User.CrtYd.x", {}, {}, SemanticRole::Courtyard},
      {std::nullopt, "Edge.Cuts", {}, {}, SemanticRole::BoardOutline},
      {std::nullopt, "F.Edge.Cuts", {}, {}, SemanticRole::Other},
      {std::nullopt, "Dwgs.User", {}, SemanticRole::Wire, SemanticRole::Wire},
      {std::nullopt, std::nullopt, {}, std::nullopt, SemanticRole::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_semantic_role(c.role, c.layer, c.layers, c.fallback), c.want)
        << c.role.value_or("-") << " " << c.layer.value_or("-");
  }
}

TEST(Roles, OperationRolesUnderAScope) {
  const Names fab{"F.Fab"};
  OperationScope scope;
  scope.role = SemanticRole::Symbol;
  // F.Fab as the single layer gives Fab. The pad in the next check has the same name in its list
  // only, and so keeps the scope's Symbol role.
  EXPECT_EQ(operation_role(line("F.Fab"), scope), SemanticRole::Fab);
  EXPECT_EQ(operation_role(pad(fab), scope), SemanticRole::Symbol);
  // Text and images have a role of their own that wins over the scope's Symbol role.
  EXPECT_EQ(operation_role(text("x"), scope), SemanticRole::Text);
  EXPECT_EQ(operation_role(RenderOperation{render::Image{}}, scope), SemanticRole::Image);
  // A block start is classed by its data_ref: pin_block switches to Pin, while pad changes nothing
  // and inherits Symbol.
  EXPECT_EQ(operation_role(start("pin_block"), scope), SemanticRole::Pin);
  EXPECT_EQ(operation_role(start("pad"), scope), SemanticRole::Symbol);
  EXPECT_EQ(operation_role(end(), OperationScope{}), SemanticRole::Other);
  // Pin is the exception for text: inside a pin the text stays Pin instead of becoming Text, so
  // pin styles reach its labels.
  scope.role = SemanticRole::Pin;
  EXPECT_EQ(operation_role(text("x"), scope), SemanticRole::Pin);
  // A record layer stands in for an operation without one.
  OperationScope record;
  record.record_layer = "B.Cu";
  EXPECT_EQ(operation_role(line(std::nullopt), record), SemanticRole::Copper);
}

std::vector<LayerPattern> patterns(std::initializer_list<LayerPattern> p) { return p; }

TEST(Roles, LayerSelection) {
  // Both names are wildcards, but just the mask one is expanded. *.Mask is found by Exact(F.Mask),
  // whereas *.Cu is not found by Exact(B.Cu), so that case expects false.
  const Names cu_mask{"*.Cu", "*.Mask"};
  const Names listed{"F.Cu"};
  struct Case {
    const char* name;
    std::vector<LayerPattern> selection;
    RenderOperation op;
    std::optional<std::string_view> record_layer;
    bool want;
  };
  std::vector<Case> cases;
  cases.push_back({"pad on *.Mask under Exact(F.Mask)", patterns({LayerPattern::exact("F.Mask")}), pad(cu_mask), {}, true});
  cases.push_back({"pad on *.Mask under Suffix(.Mask)", patterns({LayerPattern::suffix(".Mask")}), pad(cu_mask), {}, true});
  cases.push_back({"pad on *.Mask under Exact(B.Cu)", patterns({LayerPattern::exact("B.Cu")}), pad(cu_mask), {}, false});
  cases.push_back({"unlayered text under Unlayered", patterns({LayerPattern::unlayered()}), text("x"), {}, true});
  cases.push_back({"layered pad under Unlayered", patterns({LayerPattern::unlayered()}), pad(listed), {}, false});
  cases.push_back({"unlayered line under All", patterns({LayerPattern::all()}), line(std::nullopt), {}, true});
  cases.push_back({"line on F.Cu under Exact(B.Cu)", patterns({LayerPattern::exact("B.Cu")}), line("F.Cu"), {}, false});
  cases.push_back({"line on F.Cu under Suffix(.Cu)", patterns({LayerPattern::suffix(".Cu")}), line("F.Cu"), {}, true});
  // The line has no layer of its own, so the record layer B.Cu is what the selection sees.
  cases.push_back({"line taking the record layer", patterns({LayerPattern::exact("B.Cu")}), line(std::nullopt), "B.Cu", true});
  // A record layer also makes the text count as layered, so Unlayered no longer selects it.
  cases.push_back({"text with a record layer under Unlayered", patterns({LayerPattern::unlayered()}), text("x"), "F.Cu", false});
  for (const Case& c : cases) {
    // A new context for each case keeps the selection as the one thing that varies. Assigning the
    // patterns replaces whatever selection the context started with.
    SvgContext context;
    context.layer_selection.patterns = c.selection;
    OperationScope scope;
    scope.record_layer = c.record_layer;
    EXPECT_EQ(is_operation_visible(c.op, context, scope), c.want) << c.name;
  }
  // The built-in context needs no added pattern to show a pad on a listed layer.
  EXPECT_TRUE(is_operation_visible(pad(listed), build_default_svg_context(), OperationScope{}));
}

TEST(Roles, VisibilityOverrides) {
  const Names listed{"F.Cu"};
  SvgContext hide_unlayered;
  hide_unlayered.layer_styles.push_back({LayerPattern::unlayered(), visibility(false)});
  // The layer style Unlayered applies to a pad with a list (it has no
  // single layer), unlike the same pattern as a selection.
  EXPECT_FALSE(is_operation_visible(pad(listed), hide_unlayered, OperationScope{}));
  // The line has a single layer, so the Unlayered style does not apply and the line stays visible.
  EXPECT_TRUE(is_operation_visible(line("F.Cu"), hide_unlayered, OperationScope{}));

  // Later entries replace earlier ones: base, layer styles, role, kind.
  SvgContext c;
  // From here one context is built up step by step, and each check depends on the entries before
  // it. The result for the same line goes hidden, visible, hidden, visible as base, layer, role
  // and kind entries are added in turn, so moving a step changes what the later checks prove.
  c.base_style.visible = false;
  EXPECT_FALSE(is_operation_visible(line("F.Cu"), c, OperationScope{}));
  c.layer_styles.push_back({LayerPattern::suffix(".Cu"), visibility(true)});
  EXPECT_TRUE(is_operation_visible(line("F.Cu"), c, OperationScope{}));
  // The line has no role of its own. Its layer F.Cu makes it Copper, which is how this entry
  // reaches it.
  c.semantic_styles[SemanticRole::Copper].visible = false;
  EXPECT_FALSE(is_operation_visible(line("F.Cu"), c, OperationScope{}));
  c.operation_styles[OperationKind::Line].visible = true;
  EXPECT_TRUE(is_operation_visible(line("F.Cu"), c, OperationScope{}));
  // An entry without `visible` changes nothing.
  c.operation_styles[OperationKind::Line].visible.reset();
  // The Line entry still exists but no longer says anything about visibility, so the Copper
  // entry's false is the last word again.
  EXPECT_FALSE(is_operation_visible(line("F.Cu"), c, OperationScope{}));

  SvgContext mask;
  // A layer style sees through the mask wildcard too: B.Mask hides a pad listed on *.Mask although
  // that name is not in its list. A pad listed on F.Cu is left alone.
  mask.layer_styles.push_back({LayerPattern::exact("B.Mask"), visibility(false)});
  EXPECT_FALSE(is_operation_visible(pad(Names{"*.Mask"}), mask, OperationScope{}));
  EXPECT_TRUE(is_operation_visible(pad(Names{"F.Cu"}), mask, OperationScope{}));
}

TEST(Roles, MaskLayerMatching) {
  const Names masks{"*.Mask"};
  const Names cu{"F.Cu"};
  // An empty list matches nothing, not even All, because there is no layer to match. With one name
  // in the list All succeeds.
  EXPECT_FALSE(mask_layer_matches(LayerPattern::all(), {}));
  EXPECT_TRUE(mask_layer_matches(LayerPattern::all(), cu));
  EXPECT_TRUE(mask_layer_matches(LayerPattern::exact("F.Cu"), cu));
  EXPECT_TRUE(mask_layer_matches(LayerPattern::suffix(".Cu"), cu));
  EXPECT_FALSE(mask_layer_matches(LayerPattern::unlayered(), cu));
  // The one entry *.Mask stands for the front and the back mask, so both exact names match it.
  EXPECT_TRUE(mask_layer_matches(LayerPattern::exact("F.Mask"), masks));
  EXPECT_TRUE(mask_layer_matches(LayerPattern::exact("B.Mask"), masks));
  EXPECT_FALSE(mask_layer_matches(LayerPattern::exact("F.Cu"), masks));
  // A suffix need not begin at the dot: k is enough, since the mask names end in it.
  EXPECT_TRUE(mask_layer_matches(LayerPattern::suffix("k"), masks));
  EXPECT_FALSE(mask_layer_matches(LayerPattern::suffix(".Cu"), masks));
  EXPECT_FALSE(mask_layer_matches(LayerPattern::unlayered(), masks));
}

TEST(Roles, PinTexts) {
  std::vector<RenderOperation> ops;
  ops.push_back(text("1"));
  ops.push_back(text("VCC"));
  // The name comes first and the pin number second, so taking the first attribute as the pin value
  // would give VCC and fail the check below.
  const AttributeList pin{{"name", "VCC"}, {"pin", "1"}};
  OperationScope outer;
  // The scope keeps views into the block, so the block must outlive it.
  const auto block = start("pin", pin);
  // Entering the block yields a new scope: the data_ref pin sets the role, and the attribute
  // called pin sets the value that texts are compared with.
  const OperationScope inner = inner_block_scope(std::get<render::StartBlock>(block.value), outer);
  EXPECT_EQ(inner.role, SemanticRole::Pin);
  EXPECT_EQ(inner.pin_value, "1");
  EXPECT_EQ(pin_text_flag(ops[0], inner), PinText::Yes);
  // VCC equals the pin's name but not its number, so it counts as other text. Only the number is
  // the pin value.
  EXPECT_EQ(pin_text_flag(ops[1], inner), PinText::No);
  // The flag stays Unset for an operation that is not text, and in the next check for a text
  // outside a pin, where there is no value to compare with.
  EXPECT_EQ(pin_text_flag(line("F.Cu"), inner), PinText::Unset);
  EXPECT_EQ(pin_text_flag(ops[0], outer), PinText::Unset);

  // The tuple holds the two switches, then the expected visibility of the number text and of the
  // name text. Each switch governs its own kind of text: with other on and value off, the number
  // is hidden and the name stays.
  for (auto [other, value, want0, want1] : {std::tuple{true, true, true, true}, std::tuple{true, false, false, true},
                                            std::tuple{false, true, true, false}}) {
    SvgContext c;
    c.show_other_pin_text = other;
    c.show_pin_value_text = value;
    OperationScope flagged = inner;
    // Visibility takes the flag from the scope, so the test sets it by hand to what pin_text_flag
    // returned above. A caller has to set it for each text, since two texts in one pin can differ.
    flagged.pin_text = PinText::Yes;
    EXPECT_EQ(is_operation_visible(ops[0], c, flagged), want0);
    flagged.pin_text = PinText::No;
    EXPECT_EQ(is_operation_visible(ops[1], c, flagged), want1);
  }
}

// Folds three outcomes into one string, so that an error message, visible and hidden can be
// compared in the same way. The walk starts from an empty scope, as if the list were not inside a
// block.
std::string block_outcome(const std::vector<RenderOperation>& ops, const SvgContext& c) {
  auto r = is_block_visible(ops, c, OperationScope{});
  if (!r) return r.error().message;
  return *r ? "visible" : "hidden";
}

// Takes the operations by value and moves them into the vector, whereas a braced initialiser list
// would copy them. The comma fold runs from left to right, which keeps starts and ends in the
// order given.
template <class... Ops>
std::vector<RenderOperation> list(Ops... ops) {
  std::vector<RenderOperation> v;
  (v.push_back(std::move(ops)), ...);
  return v;
}

TEST(Roles, BlockVisibility) {
  const SvgContext built_in = build_default_svg_context();
  // Nothing to draw means hidden. Block starts and ends do not count as content, so the empty
  // nested blocks below are hidden too, until a line is put inside.
  EXPECT_EQ(block_outcome({}, built_in), "hidden");
  EXPECT_EQ(block_outcome(list(start("a"), end()), built_in), "hidden");
  EXPECT_EQ(block_outcome(list(start("a"), start("b"), end(), end()), built_in), "hidden");
  EXPECT_EQ(block_outcome(list(start("a"), start("b"), line("F.Cu"), end(), end()), built_in), "visible");
  EXPECT_EQ(block_outcome(list(line("F.Cu")), built_in), "visible");
  // Failures met before a visible operation end the walk; after one they
  // are not reached.
  EXPECT_EQ(block_outcome(list(end(), line("F.Cu")), built_in), "plot document contains an orphan EndBlock");
  // The line would be visible, yet the missing end is what gets reported: a block without an end
  // fails before its contents count. Compare the case further down where the line stands ahead of
  // the open block and the answer is visible.
  EXPECT_EQ(block_outcome(list(start("a"), line("F.Cu")), built_in), "plot document contains an unclosed block");
  // The single end after c closes c, so b stays open. The finished block a, which draws nothing,
  // does not stop the walk from reaching that failure.
  EXPECT_EQ(block_outcome(list(start("a"), end(), start("b"), start("c"), end(), line("F.Cu")), built_in),
            "plot document contains an unclosed block");
  EXPECT_EQ(block_outcome(list(line("F.Cu"), end()), built_in), "visible");
  EXPECT_EQ(block_outcome(list(line("F.Cu"), start("a")), built_in), "visible");
  EXPECT_EQ(is_block_visible(list(end()), built_in, {}).error().kind, SvgErrorKind::UnbalancedBlock);

  // Inside a pin block the texts take their pin flag from the block.
  SvgContext no_value = built_in;
  // With the value text switched off, a pin block holding just its own number has nothing left to
  // show. Adding the text A, which differs from the number, makes the block visible again.
  no_value.show_pin_value_text = false;
  const AttributeList pin{{"pin", "1"}};
  EXPECT_EQ(block_outcome(list(start("pin", pin), text("1"), end()), no_value), "hidden");
  EXPECT_EQ(block_outcome(list(start("pin", pin), text("1"), text("A"), end()), no_value), "visible");
  // A nested block's pin value is its own.
  EXPECT_EQ(block_outcome(list(start("pin", pin), start("pin"), text("1"), end(), end()), no_value), "visible");

  // Deep nesting is walked without recursion.
  std::vector<RenderOperation> deep;
  // The only visible operation sits under 200000 open blocks, so the walk must go all the way down
  // to find it. One call per level could exhaust the stack, and a separate scan for the end of
  // every block would take about 200000 times 200000 steps.
  for (int i = 0; i < 200000; ++i) deep.push_back(start("a"));
  deep.push_back(line("F.Cu"));
  for (int i = 0; i < 200000; ++i) deep.push_back(end());
  EXPECT_EQ(block_outcome(deep, built_in), "visible");
}

TEST(Scope, BlockDepthCounter) {
  // The counter starts with no open block and a limit of 2. Reaching the limit is allowed, and the
  // third open is the one that fails.
  BlockDepthCounter counter{0, 0, 2};
  ASSERT_TRUE(counter.open());
  ASSERT_TRUE(counter.open());
  EXPECT_EQ(counter.open().error(), (SvgError{SvgErrorKind::ResourceLimit, "block depth exceeds the configured limit"}));
  // A refused open leaves the depth at 2, so the two closes that follow still balance.
  EXPECT_EQ(counter.open_depth, 2u);
  ASSERT_TRUE(counter.close());
  ASSERT_TRUE(counter.close());
  // Closing lowers the open depth but not the deepest depth, which remembers the peak.
  EXPECT_EQ(counter.deepest_depth, 2u);
  EXPECT_EQ(counter.open_depth, 0u);
  // At depth 0 a close is an error. The unsigned depth would otherwise wrap round to a huge value.
  EXPECT_EQ(counter.close().error(), (SvgError{SvgErrorKind::UnbalancedBlock, "plot document contains an orphan EndBlock"}));
  // Adding one to UINT64_MAX would wrap to 0. The depth is also at the limit here, yet the
  // overflow message comes back, so overflow is tested ahead of the limit.
  BlockDepthCounter full{UINT64_MAX, UINT64_MAX, UINT64_MAX};
  EXPECT_EQ(full.open().error().message, "block depth overflowed");
}

}  // namespace
}  // namespace sarvel::svg
