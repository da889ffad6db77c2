// Semantic roles of drawn operations and whether an operation or a block is
// drawn under the context's layer selection and visibility overrides.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "svg/drawing/context.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/role_codes.h"
#include "svg/drawing/scope.h"
#include "svg/output/errors.h"

namespace sarvel::svg {

// code: "SYM", "MOD", "PCB" or "SCH"; kind: the record's kind text.
SemanticRole record_default_role(std::string_view code, std::string_view kind);

struct OperationLayers {
  std::optional<std::string_view> layer;
  LayerNames layers;
  OperationKind kind;
};
// The operation's own layer and layer list (a MetadataGroup looked through).
OperationLayers collect_operation_layers(const RenderOperation& operation);

// The own layer and list, with the scope's record layer and list standing
// in for missing ones.
struct ResolvedLayers {
  std::optional<std::string_view> layer;
  LayerNames layers;
};
ResolvedLayers resolve_operation_layers(const OperationLayers& own, const OperationScope& scope);

// The drill role decides first, then the layer suffixes, then the default.
SemanticRole classify_semantic_role(std::optional<std::string_view> role_text, std::optional<std::string_view> layer,
                                    LayerNames layers, std::optional<SemanticRole> default_role);

// The role of an operation written under `scope`.
SemanticRole operation_role(const RenderOperation& operation, const OperationScope& scope);

// The layer-list half of matching one pattern, "*.Mask" standing for both
// mask layers.
bool mask_layer_matches(const LayerPattern& pattern, LayerNames layers);

// Whether a layer style's pattern applies to an operation with these layers.
bool layer_style_applies(const LayerPattern& pattern, std::optional<std::string_view> layer, LayerNames layers);

bool is_operation_visible(const RenderOperation& operation, const SvgContext& context, const OperationScope& scope);

// `operations` is the list between a StartBlock and its matching EndBlock:
// true when some non-block operation at any depth is visible. Walks the list
// once without recursion; an unclosed block or an orphan EndBlock met before
// a visible operation fails.
SvgResult<bool> is_block_visible(std::span<const RenderOperation> operations, const SvgContext& context,
                                 const OperationScope& scope);

// The scope of the operations inside a StartBlock: role Pin for a pin
// block, the block's "pin" attribute as pin value, pin-text flag unset.
OperationScope inner_block_scope(const render::StartBlock& block, const OperationScope& outer);

// The pin-text flag of a non-block operation inside `scope`.
PinText pin_text_flag(const RenderOperation& operation, const OperationScope& scope);

}  // namespace sarvel::svg
