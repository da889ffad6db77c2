// The ids an SVG document has written, for the one question the sink asks:
// was this id written before? A flat table of keyed hashes over one block
// of the id texts, so an id costs a copy and a probe, not two heap blocks.
// Never iterated; its order is not defined.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace sarvel::svg {

class SvgIdSet {
 public:
  // Adds `id`, which must not be empty; false when it was there already.
  bool insert(std::string_view id);
  std::size_t size() const { return count_; }

 private:
  struct Free {
    void operator()(std::uint64_t* p) const { std::free(p); }
  };
  void grow();
  std::string_view text_at(std::uint32_t at) const;

  // A slot holds the low half of an id's hash, which also places it (the
  // table stays below 2^32 slots), and where its text starts in texts_,
  // plus one (0 marks a free slot). Ids are written into the SVG, which
  // stays below 4 GiB, so their texts do too.
  std::unique_ptr<std::uint64_t[], Free> slots_;
  std::size_t capacity_ = 0;  // a power of two, at most half full
  std::size_t count_ = 0;
  // Each id as its length (four bytes) and its bytes.
  std::string texts_;
};

}  // namespace sarvel::svg
