// The ids an SVG document has written, for the one question the sink asks:
// was this id written before? A flat table of keyed hashes over one block
// of the id texts, so an id costs a copy and a probe, not two heap blocks.
// Never iterated; its order is not defined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel::svg {

class SvgIdSet {
 public:
  // Adds `id`, which must not be empty; false when it was there already.
  bool insert(std::string_view id);
  std::size_t size() const { return count_; }

 private:
  // Ids are written into the SVG, which stays below 4 GiB, so their texts
  // do too.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;  // into texts_
    std::uint32_t length = 0;  // 0 marks a free slot: empty ids are never kept
  };
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::string texts_;
  std::size_t count_ = 0;
};

}  // namespace sarvel::svg
