/*
 * Looks through metadata groups to the operation they wrap, so kind and style come from the
 * innermost one.
 */
#include "svg/render_operation.h"

namespace sarvel::svg {

const RenderOperation& unwrap_metadata(const RenderOperation& operation) {
  const RenderOperation* op = &operation;
  while (const auto* group = std::get_if<render::MetadataGroup>(&op->value)) op = group->inner.get();
  return *op;
}

OperationKind operation_kind(const RenderOperation& operation) {
  const RenderOperation& op = unwrap_metadata(operation);
  // The variant index can't tell the two pad shapes apart, so the corner radius has to decide
  // before the index is used.
  if (const auto* pad = std::get_if<render::PadRect>(&op.value); pad && pad->corner_radius_nm)
    return OperationKind::PadRoundRect;
  return kind_at_position(op.value.index());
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
