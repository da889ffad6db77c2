// Records of the per-project instance data of a placed symbol.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sarvel {

struct VariantField {
  std::string name;
  std::string value;
};

// Flags are unset unless the variant states them.
struct SymbolVariant {
  std::string name;
  std::optional<bool> dnp;
  std::optional<bool> exclude_from_sim;
  std::optional<bool> in_bom;
  std::optional<bool> on_board;
  std::optional<bool> in_pos_files;
  std::vector<VariantField> fields;
};

struct SymbolInstance {
  std::string project;  // shared by every path of one project form
  std::string path;     // as written
  std::string reference;
  std::int64_t unit = 1;
  std::vector<SymbolVariant> variants;
  // Variant name to position in `variants`; the first variant of a name wins.
  std::map<std::string, std::uint64_t, std::less<>> variant_index;
};

}  // namespace sarvel
