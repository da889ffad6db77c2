// The older top-level symbol_instances block.
#include <algorithm>
#include <utility>

#include "core/schematic_source/readers.h"

namespace sarvel {

// Collects the texts of all records in one string, with their lengths and units in parallel
// vectors, and makes the records only at the end, because the string may move while it grows. The
// first failing record ends the whole read.
std::expected<LegacyInstances, CoreError> parse_legacy_symbol_instances(const TokenText& text,
                                                                        std::string_view source_path,
                                                                        SelectedForms forms,
                                                                        const SchematicSourceLimits& limits) {
  const TokenForm* block = find_first_form(forms, 1, "symbol_instances");
  // A file without the block is not an error: it gives no records and a null `texts`.
  if (block == nullptr) return LegacyInstances{};
  const TokenText block_text = cut_form_text(text, *block);
  // The 2 extra forms leave room for the block's own form and for one path over the limit, so that
  // the loop below can report the excess with its own message. Saturating keeps a huge limit from
  // wrapping to a tiny one.
  auto paths = select_child_forms(block_text, {"symbol_instances", "path"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, saturating_add_u64(limits.max_legacy_symbol_instances, 2));
  if (!paths) return std::unexpected(paths.error());

  const std::uint64_t max_string_bytes = limits.max_string_bytes;
  // Each record's path and reference end to end in one block, viewed once
  // all are read.
  std::string texts;
  std::vector<std::pair<std::size_t, std::size_t>> sizes;
  std::vector<std::int64_t> units;
  // Capped by the limit, so that the reservation stays bounded even when one path too many was
  // selected.
  const std::uint64_t count = std::min(count_forms(*paths, 1, "path"), limits.max_legacy_symbol_instances);
  sizes.reserve(count);
  units.reserve(count);
  for (const TokenForm& form : *paths) {
    if (form.depth != 1 || !form.head || *form.head != "path") continue;
    if (sizes.size() >= limits.max_legacy_symbol_instances) {
      return std::unexpected(resource_limit_error(source_path, "legacy symbol instance count exceeds its limit"));
    }
    if (form.end - form.open <= 4) {
      // No child form: the record is its path alone, read as below.
      auto path = read_form_scalars(block_text, form, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
      if (!path) return std::unexpected(path.error());
      if (!path->empty()) texts += path->front();
      sizes.emplace_back(path->empty() ? 0 : path->front().size(), 0);
      // `sizes` and `units` must grow together in both branches, since the final step looks up a
      // record's unit by its position. The entry equals what the longer route gives for a record
      // without children: no reference and unit 1.
      units.push_back(1);
      continue;
    }
    const TokenText path_text = cut_form_text(block_text, form);
    auto children = select_child_forms(path_text, {"path", "reference", "unit", "value", "footprint"}, source_path,
                                       limits.max_source_bytes, limits.max_depth, 5);
    if (!children) return std::unexpected(children.error());
    const TokenForm* root = find_root_form(*children);
    if (root == nullptr) {
      return std::unexpected(schematic_error(source_path, "legacy symbol instance path root is missing"));
    }

    auto path = read_form_scalars(path_text, *root, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
    if (!path) return std::unexpected(path.error());

    auto reference = read_named_child_scalars(path_text, *children, "reference", source_path, max_string_bytes);
    if (!reference) return std::unexpected(reference.error());
    // An absent reference and an empty one both become length 0 and can't be told apart
    // afterwards.
    const std::size_t reference_size = *reference ? (*reference)->size() : 0;
    std::int64_t unit = 1;
    auto unit_text = read_named_child_scalars(path_text, *children, "unit", source_path, max_string_bytes);
    if (!unit_text) return std::unexpected(unit_text.error());
    // Without a unit text the unit stays 1; a text that is not an integer rejects the file.
    if (unit_text->has_value()) {
      const auto value = parse_decimal_i64(**unit_text);
      if (!value) return std::unexpected(schematic_error(source_path, "invalid unit integer"));
      unit = *value;
    }
    // Read for their errors only.
    for (std::string_view head : {"value", "footprint"}) {
      auto read = read_named_child_scalars(path_text, *children, head, source_path, max_string_bytes);
      if (!read) return std::unexpected(read.error());
    }
    // A unit other than 1 was written as a form of at least 8 bytes, which
    // pays for its 8 bytes in the block.
    const bool with_unit = unit != 1;
    // The bytes go in the order unit, path, reference. Unit 2 with path "/a/b" and reference "R1"
    // adds 8 + 4 + 2 = 14 bytes and is noted below as sizes (12, 2), the unit counted as part of
    // the path.
    if (with_unit) texts.append(reinterpret_cast<const char*>(&unit), LegacySymbolInstance::kUnitBytes);
    const std::size_t path_size = path->empty() ? 0 : path->front().size();
    if (path_size != 0) texts += path->front();
    if (reference_size != 0) texts += **reference;
    sizes.emplace_back(path_size + (with_unit ? LegacySymbolInstance::kUnitBytes : 0), reference_size);
    units.push_back(unit);
  }
  LegacyInstances out;
  keep_text_pairs(texts, sizes, out.texts, out.records,
                  [&](std::string_view path, std::string_view reference, std::size_t k) {
                    // The two views are adjacent in the block.
                    const bool with_unit = units[k] != 1;
                    // Takes the unit bytes back out of the path length: for sizes (12, 2) and unit
                    // 2 the record views all 14 bytes, with path length 12 - 8 = 4 and the flag
                    // set. The test on `units` must match the one used when the bytes were
                    // written, or the path would be cut in the wrong place.
                    return LegacySymbolInstance{std::string_view(path.data(), path.size() + reference.size()),
                                                path.size() - (with_unit ? LegacySymbolInstance::kUnitBytes : 0),
                                                with_unit};
                  });
  return out;
}

}  // namespace sarvel
