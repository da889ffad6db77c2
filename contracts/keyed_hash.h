// Hashing for lookup tables whose keys come from outside (texts, numbers
// and coordinates of a request, a source or a document): SipHash keyed once
// per process with random bytes, so that no input can be built to make one
// table's lookups collide. No output order may depend on it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvel {

// SipHash-1-3 of `bytes` under the process key.
std::uint64_t keyed_hash(std::string_view bytes);

// SipHash-1-3 of one or two 64-bit words under the process key, for
// integer keys and pairs of them that an input may choose.
std::uint64_t keyed_hash_word(std::uint64_t word);
std::uint64_t keyed_hash_words(std::uint64_t a, std::uint64_t b);

namespace keyed_hash_detail {

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash's state and its round, for the keyed hashes here.
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace keyed_hash_detail

// SipHash-1-3 under the process key of a run of words and texts, for keys
// of many parts (a placement's pins): one compression a word, where a keyed
// hash per part, combined, finished a hash for every part.
class KeyedHashStream {
 public:
  KeyedHashStream();
  // Inline: a placement adds some words for each of its pins.
  void add(std::uint64_t word) {
    state_.compress(word);
    ++words_;
  }
  // Its size, then its bytes: texts of other sizes never run together.
  void add_text(std::string_view text);
  std::uint64_t finish() const;

 private:
  keyed_hash_detail::SipState state_;
  std::uint64_t words_ = 0;
};

// A fast keyed mix of two words, only for keys whose bits are already
// uniform and that no input chooses (row ids are SHA-256 bits): the process
// key keeps an input from aiming many keys at one slot.
std::uint64_t keyed_mix(std::uint64_t a, std::uint64_t b);

// Folds one more keyed hash into a running one, for keys of several parts,
// each hashed through one of the keyed hashes above.
inline std::uint64_t keyed_hash_combine(std::uint64_t seed, std::uint64_t value) {
  seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
  return seed;
}

// A transparent text hash: tables keyed by std::string take string_view lookups.
struct KeyedTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return static_cast<std::size_t>(keyed_hash(text)); }
  std::size_t operator()(const std::string& text) const { return static_cast<std::size_t>(keyed_hash(text)); }
  std::size_t operator()(const char* text) const { return static_cast<std::size_t>(keyed_hash(text)); }
};

// An integer key hash (numbers and coordinates read from an input).
struct KeyedWordHash {
  template <std::integral T>
  std::size_t operator()(T word) const {
    return static_cast<std::size_t>(keyed_hash_word(static_cast<std::uint64_t>(word)));
  }
};

}  // namespace sarvel
