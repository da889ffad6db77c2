// The generated case tables behind core/unicode/case_tables.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sarvel::unicode_data {

// One code point and the one to three code points it maps to; tables are
// sorted by `from` and list only code points that change.
struct CaseMappingEntry {
  char32_t from;
  std::uint8_t size;
  char32_t to[3];
};

extern const CaseMappingEntry kIdentityFolding[];
extern const std::size_t kIdentityFolding_size;
extern const CaseMappingEntry kLowerCase[];
extern const std::size_t kLowerCase_size;

}  // namespace sarvel::unicode_data
