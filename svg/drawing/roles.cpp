// The schematic kind-to-role table, layer resolution, and visibility: the layer selection, then
// base, layer, semantic and operation overrides, then the pin-text flags.
#include "svg/drawing/roles.h"

#include <algorithm>
#include <vector>

namespace sarvel::svg {

namespace {

// Decides which semantic role a drawing operation has and whether it is shown. The operation's own
// layers are collected, completed with the record's layers, and then used for both the role and
// the layer selection. is_operation_visible combines these with the context's style overrides.
// is_block_visible applies it along a list of operations, with a stack of scopes that carries a
// block's role and pin value to the operations inside it. Metadata wrappers are looked through
// before an operation is judged.
struct KindRole {
  std::string_view kind;
  SemanticRole role;
};
// Kinds are compared as whole words and only for records with the code "SCH"; a kind without a row
// gets Other.
constexpr KindRole kSchematicRoles[] = {
    {"wire", SemanticRole::Wire},
    {"bus", SemanticRole::Bus},
    {"bus_entry", SemanticRole::Bus},
    {"junction", SemanticRole::Junction},
    {"label", SemanticRole::Label},
    {"global_label", SemanticRole::Label},
    {"hierarchical_label", SemanticRole::Label},
    {"no_connect", SemanticRole::Label},
    {"netclass_flag", SemanticRole::Label},
    {"sheet", SemanticRole::Sheet},
    {"sheet_header", SemanticRole::SheetHeader},
    {"text", SemanticRole::Text},
    {"text_box", SemanticRole::Text},
    {"image", SemanticRole::Image},
    {"symbol_instance", SemanticRole::Symbol},
    {"symbol_overplot", SemanticRole::Symbol},
};

bool any_ends_with(LayerNames layers, std::string_view suffix) {
  return std::any_of(layers.begin(), layers.end(), [&](std::string_view l) { return l.ends_with(suffix); });
}

bool contains_name(LayerNames layers, std::string_view name) {
  return std::any_of(layers.begin(), layers.end(), [&](std::string_view l) { return l == name; });
}


// The patterns are alternatives, so one match is enough. A selection that is present but has no
// patterns passes nothing, unlike an absent selection, for which the caller skips this test.
bool passes_selection(const std::vector<LayerPattern>& patterns, const ResolvedLayers& resolved) {
  auto any_pattern = [&](auto pred) { return std::any_of(patterns.begin(), patterns.end(), pred); };
  if (resolved.layer && any_pattern([&](const LayerPattern& p) { return p.matches(*resolved.layer); })) return true;
  for (std::string_view name : resolved.layers) {
    if (any_pattern([&](const LayerPattern& p) { return p.matches(name); })) return true;
  }
  // The name "*.Mask" stands for both board sides. A pad that lists it is kept when only F.Mask is
  // selected, although the two names differ.
  if (contains_name(resolved.layers, "*.Mask") &&
      any_pattern([](const LayerPattern& p) { return p.matches("F.Mask") || p.matches("B.Mask"); }))
    return true;
  // An operation with neither a layer nor a layer list has no name to compare, so only the two
  // pattern kinds that need none can let it through.
  if (!resolved.layer && resolved.layers.empty()) {
    return any_pattern([](const LayerPattern& p) {
      return p.kind == LayerPattern::Kind::All || p.kind == LayerPattern::Kind::Unlayered;
    });
  }
  return false;
}

}  // namespace

SemanticRole record_default_role(std::string_view code, std::string_view kind) {
  if (code == "SYM") return SemanticRole::Symbol;
  if (code == "SCH") {
    for (const KindRole& row : kSchematicRoles) {
      if (row.kind == kind) return row.role;
    }
  }
  if (code == "PCB" && (kind == "board_text" || kind == "board_text_box")) return SemanticRole::Text;
  return SemanticRole::Other;
}

// Sorts the variants by the members they have: stroked shapes give a layer and a list, text gives
// one layer, pads give a list. Images and block marks give neither and later take the record's
// layers.
OperationLayers collect_operation_layers(const RenderOperation& operation) {
  const RenderOperation& op = unwrap_metadata(operation);
  OperationLayers out{std::nullopt, {}, operation_kind(op)};
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (requires { v.style; }) {
          out.layer = v.style.layer;
          out.layers = v.style.layers;
        } else if constexpr (std::is_same_v<T, render::Text>) {
          out.layer = v.layer;
        } else if constexpr (requires { v.layers; }) {
          out.layers = v.layers;
        }
      },
      op.value);
  return out;
}

// Layer and list fall back separately. An operation with its own layer "F.Cu" and an empty list
// keeps F.Cu but still takes over the record's list.
ResolvedLayers resolve_operation_layers(const OperationLayers& own, const OperationScope& scope) {
  return {own.layer ? own.layer : scope.record_layer, own.layers.empty() ? scope.record_layers : own.layers};
}

// The first match wins, so the order of the tests is the rule. The role word goes before the
// layers, and copper goes before mask: a pad on {"F.Cu", "F.Mask"} is Copper. A role word that
// holds none of the three terms falls through to the layers.
SemanticRole classify_semantic_role(std::optional<std::string_view> role_text, std::optional<std::string_view> layer,
                                    LayerNames layers, std::optional<SemanticRole> default_role) {
  if (role_text) {
    if (role_text->find("mask") != std::string_view::npos) return SemanticRole::Mask;
    if (role_text->find("drill") != std::string_view::npos) return SemanticRole::Drill;
    if (role_text->find("hole") != std::string_view::npos) return SemanticRole::Drill;
  }
  auto layer_ends = [&](std::string_view s) { return layer && layer->ends_with(s); };
  if (layer_ends(".Cu") || any_ends_with(layers, ".Cu")) return SemanticRole::Copper;
  if (layer_ends(".Mask") || any_ends_with(layers, ".Mask")) return SemanticRole::Mask;
  if (layer_ends(".SilkS") || any_ends_with(layers, ".SilkS")) return SemanticRole::Silkscreen;
  // From here on only the single layer counts. A list of {"F.Fab"} without a layer ends at the
  // default role.
  if (layer_ends(".Fab")) return SemanticRole::Fab;
  if (layer && layer->find(".CrtYd") != std::string_view::npos) return SemanticRole::Courtyard;
  if (layer && *layer == "Edge.Cuts") return SemanticRole::BoardOutline;
  return default_role.value_or(SemanticRole::Other);
}

SemanticRole operation_role(const RenderOperation& operation, const OperationScope& scope) {
  const RenderOperation& op = unwrap_metadata(operation);
  const ResolvedLayers resolved = resolve_operation_layers(collect_operation_layers(op), scope);
  const SemanticRole scope_role = scope.role.value_or(SemanticRole::Other);
  return std::visit(
      [&](const auto& v) -> SemanticRole {
        using T = std::decay_t<decltype(v)>;
        if constexpr (requires { v.style; }) {
          return classify_semantic_role(v.style.role, resolved.layer, resolved.layers, scope.role);
        } else if constexpr (std::is_same_v<T, render::Text>) {
          // Text ignores its layer, so text on F.SilkS has the role Text and not Silkscreen,
          // unless the scope makes it Pin.
          return scope_role == SemanticRole::Pin ? SemanticRole::Pin : SemanticRole::Text;
        } else if constexpr (std::is_same_v<T, render::Image>) {
          return SemanticRole::Image;
        } else if constexpr (std::is_same_v<T, render::StartBlock>) {
          // Matches "pin" anywhere in data_ref. inner_block_scope uses the same test, so a block
          // and its content agree on the role; change both together.
          return v.data_ref.find("pin") != std::string::npos ? SemanticRole::Pin : scope_role;
        } else if constexpr (std::is_same_v<T, render::EndBlock> || std::is_same_v<T, render::MetadataGroup>) {
          return scope_role;
        } else {
          // The pads.
          return classify_semantic_role(std::nullopt, resolved.layer, resolved.layers, scope.role);
        }
      },
      op.value);
}

bool mask_layer_matches(const LayerPattern& pattern, LayerNames layers) {
  if (layers.empty()) return false;
  switch (pattern.kind) {
    case LayerPattern::Kind::All: return true;
    case LayerPattern::Kind::Unlayered: return false;
    case LayerPattern::Kind::Exact:
      if (contains_name(layers, pattern.text)) return true;
      break;
    case LayerPattern::Kind::Suffix:
      if (any_ends_with(layers, pattern.text)) return true;
      break;
  }
  // Reached when an exact or suffix pattern matched no listed name directly. The wildcard is then
  // tried as F.Mask and B.Mask: the suffix "F.Mask" does not fit "*.Mask" as text but matches
  // here.
  if (!contains_name(layers, "*.Mask")) return false;
  if (pattern.kind == LayerPattern::Kind::Exact) return pattern.text == "F.Mask" || pattern.text == "B.Mask";
  return std::string_view("F.Mask").ends_with(pattern.text) || std::string_view("B.Mask").ends_with(pattern.text);
}

// Tries the single layer first and then the whole list, not just its mask names. For Unlayered
// only the single layer matters: a pad with a list but no layer still takes the style.
bool layer_style_applies(const LayerPattern& pattern, std::optional<std::string_view> layer, LayerNames layers) {
  switch (pattern.kind) {
    case LayerPattern::Kind::All: return true;
    case LayerPattern::Kind::Exact:
      if (layer && *layer == pattern.text) return true;
      break;
    case LayerPattern::Kind::Suffix:
      if (layer && layer->ends_with(pattern.text)) return true;
      break;
    case LayerPattern::Kind::Unlayered:
      if (!layer) return true;
      break;
  }
  return mask_layer_matches(pattern, layers);
}

bool is_operation_visible(const RenderOperation& operation, const SvgContext& context, const OperationScope& scope) {
  const RenderOperation& op = unwrap_metadata(operation);
  const OperationLayers own = collect_operation_layers(op);
  const ResolvedLayers resolved = resolve_operation_layers(own, scope);
  // The selection is a gate of its own: an operation it drops cannot be brought back by a visible
  // override further down.
  if (const auto& patterns = context.layer_selection.patterns) {
    if (!passes_selection(*patterns, resolved)) return false;
  }
  bool visible = context.base_style.visible.value_or(true);
  // Each matching entry that sets visible overwrites the result so far, so the last one in
  // layer_styles decides. Entries that leave it unset change nothing.
  for (const auto& [pattern, style] : context.layer_styles) {
    if (style.visible && layer_style_applies(pattern, resolved.layer, resolved.layers)) visible = *style.visible;
  }
  if (const SvgStyleOverride* s = find_semantic_style(context, operation_role(op, scope)); s && s->visible)
    visible = *s->visible;
  // Applied last, so it beats the others: a line hidden by its layer style is shown again if the
  // style for kind Line sets visible to true.
  if (const SvgStyleOverride* s = find_operation_style(context, own.kind); s && s->visible) visible = *s->visible;
  if (!visible) return false;
  // The pin flags can only hide what the styles left visible. The caller has to set scope.pin_text
  // beforehand, as is_block_visible does through pin_text_flag.
  switch (scope.pin_text) {
    case PinText::Unset: return true;
    case PinText::No: return context.show_other_pin_text;
    case PinText::Yes: return context.show_pin_value_text;
  }
  return true;
}

// Layers pass through unchanged, and the role does too unless data_ref makes it Pin, so a block
// nested in a pin stays a pin. The pin value is not inherited: it comes from this block's own
// first "pin" attribute.
OperationScope inner_block_scope(const render::StartBlock& block, const OperationScope& outer) {
  OperationScope inner;
  inner.record_layer = outer.record_layer;
  inner.record_layers = outer.record_layers;
  inner.role = block.data_ref.find("pin") != std::string::npos ? std::optional(SemanticRole::Pin) : outer.role;
  for (const auto& [key, value] : block.extra_attrs) {
    if (key == "pin") {
      inner.pin_value = value;
      break;
    }
  }
  return inner;
}

// Only text in a Pin scope gets a flag. With the pin value "7", the text "7" gives Yes and "GND"
// gives No; without a pin value each text gives No.
PinText pin_text_flag(const RenderOperation& operation, const OperationScope& scope) {
  if (scope.role != SemanticRole::Pin) return PinText::Unset;
  const auto* text = std::get_if<render::Text>(&unwrap_metadata(operation).value);
  if (text == nullptr) return PinText::Unset;
  return scope.pin_value && text->text == *scope.pin_value ? PinText::Yes : PinText::No;
}

// Returns true at the first visible operation ahead of any imbalance, so an unbalanced list is an
// error only if nothing before the break is visible. Block marks themselves do not count as
// visible, and an empty list gives false.
SvgResult<bool> is_block_visible(std::span<const RenderOperation> operations, const SvgContext& context,
                                 const OperationScope& scope) {
  auto is_start = [](const RenderOperation& op) { return std::holds_alternative<render::StartBlock>(op.value); };
  auto is_end = [](const RenderOperation& op) { return std::holds_alternative<render::EndBlock>(op.value); };

  // Where the nested walk would first fail: an EndBlock at the outer level,
  // or the outermost StartBlock that is never closed.
  const std::size_t n = operations.size();
  std::size_t fail_at = n;
  const std::string_view* failure = nullptr;
  {
    std::uint64_t depth = 0;
    std::size_t outer_start = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (is_start(operations[i])) {
        // Only a start at depth 0 is remembered. In {Line, StartBlock, StartBlock, EndBlock} the
        // depth ends at 1, so fail_at becomes 1 and only the Line is examined.
        if (depth == 0) outer_start = i;
        ++depth;
      } else if (is_end(operations[i])) {
        if (depth == 0) {
          fail_at = i;
          failure = &kOrphanEndBlock;
          break;
        }
        --depth;
      }
    }
    if (failure == nullptr && depth > 0) {
      fail_at = outer_start;
      failure = &kUnclosedDocumentBlock;
    }
  }

  std::vector<OperationScope> scopes{scope};
  // The operations before fail_at are balanced, so each EndBlock here has its StartBlock and the
  // outer scope is never popped. That keeps scopes.back() valid.
  for (std::size_t i = 0; i < fail_at; ++i) {
    const RenderOperation& op = operations[i];
    if (const auto* start = std::get_if<render::StartBlock>(&op.value)) {
      scopes.push_back(inner_block_scope(*start, scopes.back()));
      continue;
    }
    if (is_end(op)) {
      scopes.pop_back();
      continue;
    }
    // Works on a copy, so that the flag of one text does not stick to the scope its siblings use.
    OperationScope flagged = scopes.back();
    flagged.pin_text = pin_text_flag(op, flagged);
    if (is_operation_visible(op, context, flagged)) return true;
  }
  if (failure != nullptr) return std::unexpected(unbalanced_block_error(*failure));
  return false;
}

}  // namespace sarvel::svg
