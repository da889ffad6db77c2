// Record of one entry of the older top-level symbol_instances block.
#pragma once

#include <cstdint>
#include <string_view>

namespace sarvel {

// Its texts view the source's block of legacy texts
// (SchematicSource::legacy_texts). Its value and footprint are read and
// checked but not kept: nothing after the reader reads them, and a record
// can be as short as "(path \"\")". A string limit is below 4 GiB.
struct LegacySymbolInstance {
  std::string_view path;  // as written; its reference follows it in the block
  std::int64_t unit = 1;
  std::uint32_t reference_size = 0;

  std::string_view reference() const { return {path.data() + path.size(), reference_size}; }
};

}  // namespace sarvel
