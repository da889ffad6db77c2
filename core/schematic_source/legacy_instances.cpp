// The older top-level symbol_instances block.
#include <utility>

#include "core/schematic_source/readers.h"

namespace sarvel {

std::expected<std::vector<LegacySymbolInstance>, CoreError> parse_legacy_symbol_instances(
    const TokenText& text, std::string_view source_path, SelectedForms forms, const SchematicSourceLimits& limits) {
  const TokenForm* block = find_first_form(forms, 1, "symbol_instances");
  if (block == nullptr) return std::vector<LegacySymbolInstance>{};
  const TokenText block_text = cut_form_text(text, *block);
  auto paths = select_child_forms(block_text, {"symbol_instances", "path"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, saturating_add_u64(limits.max_legacy_symbol_instances, 2));
  if (!paths) return std::unexpected(paths.error());

  const std::uint64_t max_string_bytes = limits.max_string_bytes;
  std::vector<LegacySymbolInstance> instances;
  for (const TokenForm& form : *paths) {
    if (form.depth != 1 || !form.head || *form.head != "path") continue;
    if (instances.size() >= limits.max_legacy_symbol_instances) {
      return std::unexpected(resource_limit_error(source_path, "legacy symbol instance count exceeds its limit"));
    }
    const TokenText path_text = cut_form_text(block_text, form);
    auto children = select_child_forms(path_text, {"path", "reference", "unit", "value", "footprint"}, source_path,
                                       limits.max_source_bytes, limits.max_depth, 5);
    if (!children) return std::unexpected(children.error());
    const TokenForm* root = find_root_form(*children);
    if (root == nullptr) {
      return std::unexpected(schematic_error(source_path, "legacy symbol instance path root is missing"));
    }

    LegacySymbolInstance instance;
    auto path = read_form_scalars(path_text, *root, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!path) return std::unexpected(path.error());
    if (!path->empty()) instance.path = std::move(path->front());

    auto reference = read_named_child_scalars(path_text, *children, "reference", source_path, max_string_bytes);
    if (!reference) return std::unexpected(reference.error());
    instance.reference = reference->value_or(std::string{});
    auto unit = read_named_child_scalars(path_text, *children, "unit", source_path, max_string_bytes);
    if (!unit) return std::unexpected(unit.error());
    if (unit->has_value()) {
      const auto value = parse_decimal_i64(**unit);
      if (!value) return std::unexpected(schematic_error(source_path, "invalid unit integer"));
      instance.unit = *value;
    }
    auto value = read_named_child_scalars(path_text, *children, "value", source_path, max_string_bytes);
    if (!value) return std::unexpected(value.error());
    instance.value = value->value_or(std::string{});
    auto footprint = read_named_child_scalars(path_text, *children, "footprint", source_path, max_string_bytes);
    if (!footprint) return std::unexpected(footprint.error());
    instance.footprint = footprint->value_or(std::string{});
    instances.push_back(std::move(instance));
  }
  return instances;
}

}  // namespace sarvel
