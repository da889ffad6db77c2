#include "svg/render_operation.h"

namespace sarvel::svg {

const RenderOperation& unwrap_metadata(const RenderOperation& operation) {
  const RenderOperation* op = &operation;
  while (const auto* group = std::get_if<render::MetadataGroup>(&op->value)) op = group->inner.get();
  return *op;
}

OperationKind operation_kind(const RenderOperation& operation) {
  const RenderOperation& op = unwrap_metadata(operation);
  if (const auto* pad = std::get_if<render::PadRect>(&op.value); pad && pad->corner_radius_nm)
    return OperationKind::PadRoundRect;
  // Variant positions 1..10 are codes 0..9; from PadCustom on the codes are
  // one higher, the round-rectangle pad taking 11.
  const std::size_t index = op.value.index();
  if (index <= 11) return static_cast<OperationKind>(index - 1);
  return static_cast<OperationKind>(index);
}

const OperationStyle* operation_style(const RenderOperation& operation) {
  return std::visit(
      [](const auto& v) -> const OperationStyle* {
        if constexpr (requires { v.style; }) {
          return &v.style;
        } else {
          return nullptr;
        }
      },
      unwrap_metadata(operation).value);
}

}  // namespace sarvel::svg
