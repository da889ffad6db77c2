// Per-occurrence view of a placed symbol: which instance record applies in
// one hierarchy occurrence, and the reference, unit, fields and flags that
// follow from it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/hierarchy_occurrence.h"
#include "core/schematic_source/legacy_instance_index.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

// The fields of a placed symbol in one occurrence, by name: its properties,
// the last of each name, with a variant's fields over them when one
// applies. Without a variant it only views the symbol's own name order,
// made once when the symbol was read, so an occurrence copies nothing.
class SymbolFields {
 public:
  using Field = std::pair<std::string_view, std::string_view>;  // name, value

  class Iterator {
   public:
    Iterator(const SymbolFields* fields, std::size_t at) : fields_(fields), at_(at) {}
    Field operator*() const { return fields_->at(at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const SymbolFields* fields_;
    std::size_t at_;
  };

  SymbolFields() = default;
  explicit SymbolFields(const PlacedSymbol& symbol);
  // `symbol`'s fields with `variant`'s over them.
  SymbolFields(const PlacedSymbol& symbol, const SymbolVariant& variant);

  std::size_t size() const { return properties_ != nullptr ? order_.size() : own_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view name_at(std::size_t k) const {
    return properties_ != nullptr ? properties_->name(order_[k]) : own_[k].first;
  }
  std::string_view value_at(std::size_t k) const {
    return properties_ != nullptr ? properties_->value(order_[k]) : own_[k].second;
  }
  Field at(std::size_t k) const {
    if (properties_ == nullptr) return own_[k];
    const SymbolProperty p = (*properties_)[order_[k]];
    return {p.name, p.value};
  }
  std::optional<std::string_view> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  friend bool operator==(const SymbolFields& a, const SymbolFields& b);
  friend bool operator==(const SymbolFields& a, const std::vector<Field>& b);

 private:
  const SymbolProperties* properties_ = nullptr;  // null: own_ holds the fields
  std::span<const std::uint32_t> order_;
  std::vector<Field> own_;
};

// The texts view the placed symbol, its instance records and the bundle's
// legacy records, which outlive every use of it.
struct SymbolOccurrence {
  std::string_view uuid;
  std::string_view lib_id;
  std::string_view reference;
  std::string_view value;                         // the "Value" field, empty when there is none
  std::optional<std::string_view> project;        // of the resolved instance
  std::optional<std::string_view> instance_path;  // of the resolved instance, as written
  std::uint64_t symbol_index = 0;                 // position in the schematic's placed symbols
  std::int64_t unit = 1;
  std::int64_t convert = 1;
  SymbolFields fields;
  bool dnp = false;
  bool exclude_from_sim = false;
  bool in_bom = true;
  bool on_board = true;
  bool in_pos_files = true;

  friend bool operator==(const SymbolOccurrence&, const SymbolOccurrence&) = default;
};

// Exact lookups of the placed symbol's instance index.
InstanceLookup find_project_instance(const PlacedSymbol& symbol, std::string_view project, std::string_view path);
InstanceLookup find_path_instance(const PlacedSymbol& symbol, std::string_view path);

// The first variant of `instance` named exactly `variant_name`, or none.
const SymbolVariant* find_symbol_instance_entry(const SymbolInstance& instance, std::string_view variant_name);

// What every placed symbol of one occurrence looks its instance up with,
// made once for the occurrence: the path texts (for the lookups' messages
// and to confirm a hit) and their keys' hashes, which the hierarchy walk
// carried down. A lookup then costs the symbol's own uuid and the keys its
// index holds, not the occurrence path.
struct OccurrenceLookup {
  OccurrenceLookup(const OccurrencePaths& paths, const HierarchyOccurrence& occurrence);

  const OccurrencePaths& paths;
  InstanceKey instance_key;
  InstanceKey uuid_key;
  KeyFingerprint uuid_fingerprint;
};

// What the pin stage reads of a symbol's occurrence, resolved as
// resolve_symbol_instance resolves it without a variant: a fourth of the
// whole record, for every symbol of every occurrence.
struct SymbolOccurrenceTexts {
  std::string_view reference;
  std::string_view value;  // the "Value" field, empty when there is none
  std::uint64_t symbol_index = 0;
  std::int64_t unit = 1;
};
std::expected<SymbolOccurrenceTexts, CoreError> resolve_symbol_texts(const PlacedSymbol& symbol,
                                                                     std::uint64_t symbol_index,
                                                                     const OccurrenceLookup& lookup,
                                                                     std::string_view definition_path,
                                                                     std::string_view project_name,
                                                                     const LegacyInstanceIndex& legacy_instances,
                                                                     const std::vector<SchematicSource>& schematics);

// Resolves `symbol` (at `symbol_index` in its schematic) in `occurrence`,
// whose keys are `lookup` and whose schematic is at `definition_path`.
// Fails only on an ambiguous path or suffix match.
std::expected<SymbolOccurrence, CoreError> resolve_symbol_instance(const PlacedSymbol& symbol,
                                                                   std::uint64_t symbol_index,
                                                                   const HierarchyOccurrence& occurrence,
                                                                   const OccurrenceLookup& lookup,
                                                                   std::string_view definition_path,
                                                                   std::string_view project_name,
                                                                   std::optional<std::string_view> variant_name,
                                                                   const LegacyInstanceIndex& legacy_instances,
                                                                   const std::vector<SchematicSource>& schematics);

}  // namespace sarvel
