// Instance resolution of a placed symbol in one hierarchy occurrence.
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"

#include <algorithm>
#include <string>

namespace sarvel {
namespace {

// Works out which instance record a placed symbol uses in one hierarchy occurrence, then derives
// its reference, unit, fields and flags. Both public resolvers go through find_instance_records,
// which searches the symbol's own instances first and turns to the legacy records only when that
// yields no instance. SymbolFields then supplies the fields, either as a view of the symbol's
// sorted name order or as a merged list when a variant applies. An ambiguous match is passed up as
// an error instead of a guess. The results are views, so the symbol and the schematics must
// outlive them.
std::string ambiguous_path_message(std::string_view path, std::uint64_t count) {
  return "symbol instance path " + std::string(path) + " is ambiguous across " + std::to_string(count) + " records";
}

std::string ambiguous_suffix_message(std::uint64_t count) {
  return "symbol instance suffix match is ambiguous across " + std::to_string(count) + " records";
}

// The instance `symbol` takes in the occurrence: the exact lookups, by
// project and then across projects, of the instance path and then of the
// uuid path; the suffix match of the uuid path; then the project's first
// instance, else the symbol's. The first that decides ends the search. The
// project is looked up once for all of them.
std::expected<std::optional<std::uint64_t>, CoreError> resolve_instance_position(
    const PlacedSymbol& symbol, const OccurrenceLookup& lookup, std::string_view definition_path,
    std::string_view project_name) {
  // With no instance every lookup misses.
  if (symbol.instances.empty()) return std::nullopt;
  const SymbolInstanceIndex& index = symbol.instance_index();
  const InstanceScope project = find_instance_scope(index, project_name);
  // The key does the matching; the path beside it is the untrimmed text and serves only the
  // ambiguity message.
  const struct {
    InstanceKey key;
    std::string_view path;
  } paths[] = {{lookup.instance_key, lookup.paths.instance_path}, {lookup.uuid_key, lookup.paths.uuid_path}};
  for (const auto& [key, path] : paths) {
    for (const bool per_project : {true, false}) {
      const InstanceLookup found =
          per_project ? find_project_instance(index, project, key) : find_path_instance(index, key);
      if (found.kind == InstanceLookup::Kind::Found) return found.position;
      // Ambiguity stops the search at once. Treating it as a miss would let a weaker rule further
      // down quietly pick one of the clashing records.
      if (found.kind == InstanceLookup::Kind::Ambiguous) {
        return std::unexpected(
            make_core_error(CoreErrorKind::Schematic, std::nullopt, ambiguous_path_message(path, found.count)));
      }
    }
  }

  // An empty text is a suffix of every path, so it could not tell one instance from another.
  if (!lookup.uuid_key.text.empty()) {
    const InstanceLookup found = match_instance_suffix(index, project, lookup.uuid_key.text);
    if (found.kind == InstanceLookup::Kind::Found) return found.position;
    if (found.kind == InstanceLookup::Kind::Ambiguous) {
      // This message names no path, so the error carries the definition path instead; the exact
      // lookups do the reverse.
      return std::unexpected(make_core_error(CoreErrorKind::Schematic, definition_path,
                                             ambiguous_suffix_message(found.count)));
    }
  }
  // Position 0 exists because an empty instance list returned at the top. A symbol with instances
  // therefore ends with a position or an error, and nullopt means only that it has none.
  return first_project_instance(index, project).value_or(0);
}

// The legacy record of the uuid path key joined to the symbol's uuid, both
// without trailing "/".
const LegacySymbolInstance* find_legacy_record(const PlacedSymbol& symbol, const OccurrenceLookup& lookup,
                                               const LegacyInstanceIndex& legacy_instances,
                                               const std::vector<SchematicSource>& schematics) {
  if (legacy_instances.empty()) return nullptr;
  const std::string_view uuid = trim_trailing_slashes(symbol.uuid());
  // A symbol without a uuid is looked up by the occurrence's uuid path alone. Otherwise the stored
  // fingerprint of that path is extended by the uuid, so the joined path need not be built here.
  const std::optional<LegacyInstanceIndex::Record> record =
      uuid.empty() ? legacy_instances.find(lookup.uuid_key.text, schematics)
                   : legacy_instances.find_joined(lookup.uuid_key.text, lookup.uuid_fingerprint, uuid, schematics);
  if (!record) return nullptr;
  const auto [schematic, position] = *record;
  // The record is a pair of positions into `schematics`, which arrives separately from the index,
  // so both are checked before use. The returned pointer is good only while those lists stay
  // unchanged.
  if (schematic >= schematics.size() || position >= schematics[schematic].legacy_instances.size()) return nullptr;
  return &schematics[schematic].legacy_instances[position];
}

}  // namespace

InstanceLookup find_project_instance(const PlacedSymbol& symbol, std::string_view project, std::string_view path) {
  return find_project_instance(symbol.instance_index(), project, path);
}

InstanceLookup find_path_instance(const PlacedSymbol& symbol, std::string_view path) {
  return find_path_instance(symbol.instance_index(), path);
}

// The variant index yields a position, not a variant. An unknown name and a position outside the
// list both give null, and a non-null result points into the instance's own variants.
const SymbolVariant* find_symbol_instance_entry(const SymbolInstance& instance, std::string_view variant_name) {
  const std::uint64_t* position = instance.variant_index().find(variant_name);
  if (position == nullptr || *position >= instance.variants().size()) return nullptr;
  return &instance.variants()[*position];
}

// A non-null `properties_` puts the object in viewing mode: the accessors go through `order_` and
// `own_` stays empty. The symbol must outlive the view.
SymbolFields::SymbolFields(const PlacedSymbol& symbol) : properties_(&symbol.properties), order_(symbol.field_order()) {}

// Leaves `properties_` null so that the accessors read `own_`. With fields Reference and Value, a
// variant's Value replaces the entry at 1, while its Footprint lands at 0 and is inserted, giving
// Footprint, Reference, Value. If the variant repeats a name, its last value stays. Only views are
// stored, so symbol and variant must both outlive this object.
SymbolFields::SymbolFields(const PlacedSymbol& symbol, const SymbolVariant& variant) {
  // Each variant field adds at most one entry, so this room is enough for the whole merge.
  own_.reserve(symbol.field_order().size() + variant.fields.size());
  for (const std::uint32_t k : symbol.field_order()) own_.emplace_back(symbol.properties[k].name, symbol.properties[k].value);
  const auto by_name = [](const Field& a, const Field& b) { return a.first < b.first; };
  for (const VariantField& field : variant.fields) {
    // The probe's value is empty because by_name compares names only.
    auto at = std::lower_bound(own_.begin(), own_.end(), Field{field.name, {}}, by_name);
    if (at != own_.end() && at->first == field.name) {
      at->second = field.value;
    } else {
      // Inserting at the lower bound keeps the names sorted and unique, which the next search here
      // and the binary search in find() rely on.
      own_.emplace(at, field.name, field.value);
    }
  }
}

std::optional<std::string_view> SymbolFields::find(std::string_view name) const {
  // Names are sorted and each once: a few are searched by their lengths
  // first, far cheaper than ordering texts.
  constexpr std::size_t kScannedFields = 8;
  if (size() <= kScannedFields) {
    for (std::size_t k = 0; k < size(); ++k) {
      const std::string_view field = name_at(k);
      if (field.size() == name.size() && field == name) return value_at(k);
    }
    return std::nullopt;
  }
  // Names before `low` sort below `name` and names from `high` on do not, so the loop closes in on
  // the first name that is not smaller.
  std::size_t low = 0;
  std::size_t high = size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (name_at(middle) < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The size test must come first: when all names are smaller, `low` is one past the end and
  // name_at would read out of range.
  if (low == size() || name_at(low) != name) return std::nullopt;
  return value_at(low);
}

// Compares the resolved pairs, so a viewing object equals an owning one with the same content.
// Comparing members would set them apart by pointer.
bool operator==(const SymbolFields& a, const SymbolFields& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a.at(k) != b.at(k)) return false;
  }
  return true;
}

// The comparison goes position by position, so `b` must list its fields in name order to match.
bool operator==(const SymbolFields& a, const std::vector<SymbolFields::Field>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a.at(k) != b[k]) return false;
  }
  return true;
}

// `paths` is kept by reference, so the caller's OccurrencePaths must outlive this object. Key
// texts come from `occurrence_paths` and hashes from `occurrence`; both must describe the same
// occurrence, or a hash would not belong to its text.
OccurrenceLookup::OccurrenceLookup(const OccurrencePaths& occurrence_paths, const HierarchyOccurrence& occurrence)
    : paths(occurrence_paths),
      instance_key{trim_trailing_slashes(occurrence_paths.instance_path),
                   fingerprint_hash(occurrence_instance_key(occurrence))},
      uuid_key{trim_trailing_slashes(occurrence_paths.uuid_path), fingerprint_hash(occurrence_uuid_key(occurrence))},
      uuid_fingerprint(occurrence_uuid_key(occurrence)) {}

namespace {

// The records a symbol resolves to in an occurrence: its instance, else a
// legacy record, else neither.
struct InstanceRecords {
  // At most one of the two pointers is set, as the legacy lookup runs only when no instance was
  // found.
  const SymbolInstance* instance = nullptr;
  const LegacySymbolInstance* legacy = nullptr;

  // An instance with an empty reference goes on to the Reference field, not to a legacy record.
  // Without that field the result is empty.
  std::string_view reference(const SymbolFields& fields) const {
    if (instance != nullptr && !instance->reference().empty()) return instance->reference();
    if (instance == nullptr && legacy != nullptr && !legacy->reference().empty()) return legacy->reference();
    if (auto found = fields.find("Reference")) return *found;
    return {};
  }
  // Unlike the reference, the unit has no fallback on content: the first record present decides.
  std::int64_t unit(const PlacedSymbol& symbol) const {
    if (instance != nullptr) return instance->unit();
    if (legacy != nullptr) return legacy->unit();
    return symbol.unit;
  }
};

std::expected<InstanceRecords, CoreError> find_instance_records(const PlacedSymbol& symbol,
                                                                const OccurrenceLookup& lookup,
                                                                std::string_view definition_path,
                                                                std::string_view project_name,
                                                                const LegacyInstanceIndex& legacy_instances,
                                                                const std::vector<SchematicSource>& schematics) {
  auto position = resolve_instance_position(symbol, lookup, definition_path, project_name);
  if (!position) return std::unexpected(std::move(position.error()));
  InstanceRecords records;
  // An absent position and one out of range both leave the instance null, which opens the way to
  // the legacy lookup.
  if (*position && **position < symbol.instances.size()) records.instance = &symbol.instances[**position];
  if (records.instance == nullptr) records.legacy = find_legacy_record(symbol, lookup, legacy_instances, schematics);
  return records;
}

}  // namespace

std::expected<SymbolOccurrenceTexts, CoreError> resolve_symbol_texts(const PlacedSymbol& symbol,
                                                                     std::uint64_t symbol_index,
                                                                     const OccurrenceLookup& lookup,
                                                                     std::string_view definition_path,
                                                                     std::string_view project_name,
                                                                     const LegacyInstanceIndex& legacy_instances,
                                                                     const std::vector<SchematicSource>& schematics) {
  auto records = find_instance_records(symbol, lookup, definition_path, project_name, legacy_instances, schematics);
  if (!records) return std::unexpected(std::move(records.error()));
  const SymbolFields fields(symbol);
  SymbolOccurrenceTexts out;
  if (auto value = fields.find("Value")) out.value = *value;
  // The text views the record or the symbol's properties, not the local `fields`, so it stays
  // valid after the return.
  out.reference = records->reference(fields);
  out.symbol_index = symbol_index;
  out.unit = records->unit(symbol);
  return out;
}

std::expected<SymbolOccurrence, CoreError> resolve_symbol_instance(const PlacedSymbol& symbol,
                                                                   std::uint64_t symbol_index,
                                                                   const HierarchyOccurrence& occurrence,
                                                                   const OccurrenceLookup& lookup,
                                                                   std::string_view definition_path,
                                                                   std::string_view project_name,
                                                                   std::optional<std::string_view> variant_name,
                                                                   const LegacyInstanceIndex& legacy_instances,
                                                                   const std::vector<SchematicSource>& schematics) {
  auto records = find_instance_records(symbol, lookup, definition_path, project_name, legacy_instances, schematics);
  if (!records) return std::unexpected(std::move(records.error()));
  const SymbolInstance* instance = records->instance;

  const SymbolVariant* variant = nullptr;
  // Variants belong to an instance, so a symbol resolved through a legacy record, or through none,
  // gets no variant. An unknown variant name likewise leaves the plain fields.
  if (variant_name && instance != nullptr) variant = find_symbol_instance_entry(*instance, *variant_name);

  SymbolOccurrence out;
  out.uuid = symbol.uuid();
  out.lib_id = symbol.lib_id();
  out.symbol_index = symbol_index;
  out.convert = symbol.convert;
  // The fields must be settled before the value and reference are read from them, so that a
  // variant's override of either field is seen.
  out.fields = variant != nullptr ? SymbolFields(symbol, *variant) : SymbolFields(symbol);
  if (auto value = out.fields.find("Value")) out.value = *value;
  out.reference = records->reference(out.fields);
  out.unit = records->unit(symbol);
  if (instance != nullptr) {
    out.project = instance->project();
    out.instance_path = instance->path();
  }

  // A variant flag counts only when it is set; an unset one leaves the symbol's own setting.
  auto base = [variant](std::optional<bool> SymbolVariant::*flag, bool own) {
    if (variant != nullptr && (variant->*flag).has_value()) return *(variant->*flag);
    return own;
  };
  // The occurrence can only tighten these four flags, never loosen them. With occurrence.in_bom
  // false, a variant that sets in_bom true still ends up out of the BOM; with occurrence.dnp true,
  // a variant's false does not bring the symbol back.
  out.dnp = occurrence.dnp || base(&SymbolVariant::dnp, symbol.dnp);
  out.exclude_from_sim = occurrence.exclude_from_sim || base(&SymbolVariant::exclude_from_sim, symbol.exclude_from_sim);
  out.in_bom = occurrence.in_bom && base(&SymbolVariant::in_bom, symbol.in_bom);
  out.on_board = occurrence.on_board && base(&SymbolVariant::on_board, symbol.on_board);
  // The occurrence has no say in this flag; only the variant and the symbol decide it.
  out.in_pos_files = base(&SymbolVariant::in_pos_files, symbol.in_pos_files);
  return out;
}

}  // namespace sarvel
