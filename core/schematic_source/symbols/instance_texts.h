// The texts of one instance record, viewed in a block its reader keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sarvel {

// A path with its reference after it, a unit other than 1 in the 8 bytes
// before them, and before those a word of the owner's when it keeps one: a
// record that gives no unit keeps none. A text is shorter than 2^30 bytes
// (longer ones are not tokenized), which leaves the top bit of each size
// for the presence of the unit and of the word.
class InstanceTexts {
 public:
  static constexpr std::size_t kUnitBytes = sizeof(std::int64_t);
  static constexpr std::size_t kWordBytes = sizeof(std::uint64_t);

  InstanceTexts() = default;
  // `texts` the path and the reference, after the unit's kUnitBytes when
  // `with_unit`, after the word's kWordBytes when `with_word`.
  InstanceTexts(std::string_view texts, std::size_t path_size, bool with_unit, bool with_word = false) {
    if (with_word) texts.remove_prefix(kWordBytes);
    if (with_unit) texts.remove_prefix(kUnitBytes);
    texts_ = texts.data();
    path_size_ = static_cast<std::uint32_t>(path_size) | (with_unit ? kFlagBit : 0);
    reference_size_ = static_cast<std::uint32_t>(texts.size() - path_size) | (with_word ? kFlagBit : 0);
  }

  std::string_view path() const { return {texts_, path_size_ & ~kFlagBit}; }  // as written
  std::string_view reference() const { return {texts_ + (path_size_ & ~kFlagBit), reference_size_ & ~kFlagBit}; }
  std::int64_t unit() const {
    if ((path_size_ & kFlagBit) == 0) return 1;
    std::int64_t unit = 0;
    std::memcpy(&unit, texts_ - kUnitBytes, kUnitBytes);
    return unit;
  }
  // The owner's word, or 0 when it keeps none.
  std::uint64_t word() const {
    if ((reference_size_ & kFlagBit) == 0) return 0;
    std::uint64_t word = 0;
    std::memcpy(&word, texts_ - ((path_size_ & kFlagBit) != 0 ? kUnitBytes : 0) - kWordBytes, kWordBytes);
    return word;
  }

 private:
  static constexpr std::uint32_t kFlagBit = std::uint32_t{1} << 31;
  const char* texts_ = nullptr;
  std::uint32_t path_size_ = 0;
  std::uint32_t reference_size_ = 0;
};

}  // namespace sarvel
