// Instance resolution of a placed symbol in one hierarchy occurrence.
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"

#include <string>

namespace sarvel {
namespace {

std::string ambiguous_path_message(std::string_view path, std::uint64_t count) {
  return "symbol instance path " + std::string(path) + " is ambiguous across " + std::to_string(count) + " records";
}

std::string ambiguous_suffix_message(std::uint64_t count) {
  return "symbol instance suffix match is ambiguous across " + std::to_string(count) + " records";
}

// The exact lookups, in order; the first that decides ends the search.
std::expected<std::optional<std::uint64_t>, CoreError> resolve_instance_position(
    const PlacedSymbol& symbol, const OccurrencePaths& paths, std::string_view definition_path,
    std::string_view project_name) {
  const SymbolInstanceIndex& index = symbol.instance_index;
  struct Step {
    bool per_project;
    std::string_view path;
  };
  const Step steps[] = {
      {true, paths.instance_path},
      {false, paths.instance_path},
      {true, paths.uuid_path},
      {false, paths.uuid_path},
  };
  for (const Step& step : steps) {
    const InstanceLookup lookup = step.per_project ? find_project_instance(index, project_name, step.path)
                                                   : find_path_instance(index, step.path);
    if (lookup.kind == InstanceLookup::Kind::Found) return lookup.position;
    if (lookup.kind == InstanceLookup::Kind::Ambiguous) {
      return std::unexpected(
          make_core_error(CoreErrorKind::Schematic, std::nullopt, ambiguous_path_message(step.path, lookup.count)));
    }
  }

  const std::string_view uuid_key = trim_trailing_slashes(paths.uuid_path);
  if (!uuid_key.empty()) {
    const InstanceLookup lookup = match_instance_suffix(index, project_name, uuid_key);
    if (lookup.kind == InstanceLookup::Kind::Found) return lookup.position;
    if (lookup.kind == InstanceLookup::Kind::Ambiguous) {
      return std::unexpected(make_core_error(CoreErrorKind::Schematic, definition_path,
                                             ambiguous_suffix_message(lookup.count)));
    }
  }

  if (auto first = index.project_first.find(project_name); first != index.project_first.end()) {
    return first->second;
  }
  if (!symbol.instances.empty()) return std::uint64_t{0};
  return std::nullopt;
}

const LegacySymbolInstance* find_legacy_record(const PlacedSymbol& symbol, const OccurrencePaths& paths,
                                               const LegacyInstanceIndex& legacy_instances,
                                               const std::vector<SchematicSource>& schematics) {
  const std::string_view trimmed = trim_trailing_slashes(paths.uuid_path);
  std::string key;
  if (trimmed.empty()) {
    key = "/" + symbol.uuid;
  } else if (symbol.uuid.empty()) {
    key = std::string(trimmed);
  } else {
    key.reserve(trimmed.size() + 1 + symbol.uuid.size());
    key.append(trimmed).append("/").append(symbol.uuid);
  }
  key.resize(trim_trailing_slashes(key).size());
  auto it = legacy_instances.find(key);
  if (it == legacy_instances.end()) return nullptr;
  const auto [schematic, position] = it->second;
  if (schematic >= schematics.size() || position >= schematics[schematic].legacy_instances.size()) return nullptr;
  return &schematics[schematic].legacy_instances[position];
}

}  // namespace

InstanceLookup find_project_instance(const PlacedSymbol& symbol, std::string_view project, std::string_view path) {
  return find_project_instance(symbol.instance_index, project, path);
}

InstanceLookup find_path_instance(const PlacedSymbol& symbol, std::string_view path) {
  return find_path_instance(symbol.instance_index, path);
}

const SymbolVariant* find_symbol_instance_entry(const SymbolInstance& instance, std::string_view variant_name) {
  const std::uint64_t* position = instance.variant_index.find(variant_name);
  if (position == nullptr || *position >= instance.variants.size()) return nullptr;
  return &instance.variants[*position];
}

std::expected<SymbolOccurrence, CoreError> resolve_symbol_instance(const PlacedSymbol& symbol,
                                                                   std::uint64_t symbol_index,
                                                                   const HierarchyOccurrence& occurrence,
                                                                   const OccurrencePaths& paths,
                                                                   std::string_view definition_path,
                                                                   std::string_view project_name,
                                                                   std::optional<std::string_view> variant_name,
                                                                   const LegacyInstanceIndex& legacy_instances,
                                                                   const std::vector<SchematicSource>& schematics) {
  auto position = resolve_instance_position(symbol, paths, definition_path, project_name);
  if (!position) return std::unexpected(std::move(position.error()));
  const SymbolInstance* instance = nullptr;
  if (*position && **position < symbol.instances.size()) instance = &symbol.instances[**position];

  const LegacySymbolInstance* legacy = nullptr;
  if (instance == nullptr) legacy = find_legacy_record(symbol, paths, legacy_instances, schematics);

  const SymbolVariant* variant = nullptr;
  if (variant_name && instance != nullptr) variant = find_symbol_instance_entry(*instance, *variant_name);

  SymbolOccurrence out;
  out.uuid = symbol.uuid;
  out.lib_id = symbol.lib_id;
  out.symbol_index = symbol_index;
  out.convert = symbol.convert;
  for (const SymbolProperty& property : symbol.properties) out.fields.insert_or_assign(property.name, property.value);
  if (variant != nullptr) {
    for (const VariantField& field : variant->fields) out.fields.insert_or_assign(field.name, field.value);
  }
  if (auto value = out.fields.find("Value"); value != out.fields.end()) out.value = value->second;

  if (instance != nullptr && !instance->reference.empty()) {
    out.reference = std::string(instance->reference);
  } else if (instance == nullptr && legacy != nullptr && !legacy->reference.empty()) {
    out.reference = legacy->reference;
  } else if (auto reference = out.fields.find("Reference"); reference != out.fields.end()) {
    out.reference = reference->second;
  }

  if (instance != nullptr) {
    out.unit = instance->unit;
    out.project = std::string(instance->project);
    out.instance_path = std::string(instance->path);
  } else if (legacy != nullptr) {
    out.unit = legacy->unit;
  } else {
    out.unit = symbol.unit;
  }

  auto base = [variant](std::optional<bool> SymbolVariant::*flag, bool own) {
    if (variant != nullptr && (variant->*flag).has_value()) return *(variant->*flag);
    return own;
  };
  out.dnp = occurrence.dnp || base(&SymbolVariant::dnp, symbol.dnp);
  out.exclude_from_sim = occurrence.exclude_from_sim || base(&SymbolVariant::exclude_from_sim, symbol.exclude_from_sim);
  out.in_bom = occurrence.in_bom && base(&SymbolVariant::in_bom, symbol.in_bom);
  out.on_board = occurrence.on_board && base(&SymbolVariant::on_board, symbol.on_board);
  out.in_pos_files = base(&SymbolVariant::in_pos_files, symbol.in_pos_files);
  return out;
}

}  // namespace sarvel
