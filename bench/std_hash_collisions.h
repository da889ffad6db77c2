// Printable texts that all hash alike under libstdc++'s std::hash for
// std::string and std::string_view (std::_Hash_bytes), and random texts of
// the same shape as their control.
//
// Why: a hash table whose keys come from a request, a source or a document
// must not walk one long chain when someone picks the keys. Under the
// standard hash anyone can pick them: it has no secret, so these floods are
// cheap to make and turn every insertion into a walk of all earlier keys.
// The benchmarks and the end-to-end tests feed them to the engine, whose
// tables must answer a flood as fast as a control of random keys.
//
// The hash (64-bit size_t), with mul = 0xc6a4a7935bd1e995, seed 0xc70f6907:
//   h = seed ^ (len * mul)
//   for each whole 8-byte block b (a native-endian load):
//     h = (h ^ (shift_mix(b * mul) * mul)) * mul
//   the 1 to 7 bytes left, as a little-endian number t: h = (h ^ t) * mul
//   h = shift_mix(shift_mix(h) * mul), where shift_mix(v) = v ^ (v >> 47)
// (tests/bench holds it to std::hash itself).
//
// What is inverted: mul is odd, so multiplying by it is a bijection mod 2^64
// with an inverse, and shift_mix is its own inverse (47 + 47 > 64); so the
// block mix, mix(b) = shift_mix(b * mul) * mul, is inverted by
// inv(y) = shift_mix(y * mul^-1) * mul^-1. For any state s before a 16-byte
// segment, any first block b1 and any wanted state s' after it, the one
// second block that gets there is
//   b2 = inv(s' * mul^-1 ^ (s ^ mix(b1)) * mul)
// and the last step depends on the state alone: any first 8 bytes of a
// 16-byte key complete into a key of any chosen hash.
// Such a b2 is an arbitrary 64-bit word, printable in our alphabet with
// probability (50/256)^8, about one in 470,000: the search walks first
// blocks over the alphabet until the second one is printable too.
//
// A key is `parts` such segments (16 * parts bytes, all keys one length, so
// one starting state): every segment of part i leads from state i to state
// i + 1, so any choice of one segment per part gives the same final state,
// and m segments per part give m^parts keys for parts * m searches. Four
// parts make a million keys from 128 searches, about 60 million tries.
//
// The alphabet (lower-case letters, digits and "_-.+~!@%^*=|,?/") needs no
// escape in a JSON string or an S-expression quoted text, none of it is
// markup in XML, it keeps a text variable's name whole (no '$', braces,
// ':' or white space), and it is its own case fold, so the keys collide
// under tables keyed by folded names too.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel::bench {

inline constexpr std::string_view kCollisionAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789_-.+~!@%^*=|,?/";

namespace std_hash_detail {

inline constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ULL;
inline constexpr std::uint64_t kSeed = 0xc70f6907ULL;

// The inverse of an odd number mod 2^64 by Newton's iteration: each step
// doubles the correct low bits (x = mul is right to 3 bits).
constexpr std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}
inline constexpr std::uint64_t kMulInverse = inverse(kMul);
static_assert(kMul * kMulInverse == 1);

constexpr std::uint64_t shift_mix(std::uint64_t v) { return v ^ (v >> 47); }
constexpr std::uint64_t mix(std::uint64_t block) { return shift_mix(block * kMul) * kMul; }
constexpr std::uint64_t unmix(std::uint64_t mixed) { return shift_mix(mixed * kMulInverse) * kMulInverse; }

constexpr std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct Alphabet {
  std::array<bool, 256> in{};
  Alphabet() {
    for (char c : kCollisionAlphabet) in[static_cast<unsigned char>(c)] = true;
  }
  bool holds(std::uint64_t word) const {
    unsigned char bytes[8];
    std::memcpy(bytes, &word, 8);
    for (unsigned char b : bytes) {
      if (!in[b]) return false;
    }
    return true;
  }
};

// The segments of one part of a key. Each holds two blocks as they would
// be loaded from memory.
using Segment = std::array<std::uint64_t, 2>;

inline void append_segment(std::string& out, const Segment& s) {
  char bytes[16];
  std::memcpy(bytes, s.data(), 16);
  out.append(bytes, 16);
}

// `count` keys, key k being segment (k / m^(parts-1-i)) % m of part i.
inline std::vector<std::string> assemble(const std::vector<std::vector<Segment>>& parts, std::size_t count) {
  const std::size_t m = parts.empty() ? 0 : parts[0].size();
  std::vector<std::string> keys;
  keys.reserve(count);
  std::vector<std::size_t> digit(parts.size(), 0);
  for (std::size_t k = 0; k < count; ++k) {
    std::string key;
    key.reserve(16 * parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) append_segment(key, parts[i][digit[i]]);
    keys.push_back(std::move(key));
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (++digit[i] < m) break;
      digit[i] = 0;
    }
  }
  return keys;
}

// The least m with m^parts >= count.
inline std::size_t segments_per_part(std::size_t count, std::size_t parts) {
  std::size_t m = 1;
  for (;;) {
    unsigned __int128 total = 1;
    for (std::size_t i = 0; i < parts && total < count; ++i) total *= m;
    if (total >= count) return m;
    ++m;
  }
}

}  // namespace std_hash_detail

// libstdc++'s std::_Hash_bytes(data, size, 0xc70f6907), as derived above.
inline std::uint64_t std_hash_bytes(std::string_view text) {
  using namespace std_hash_detail;
  std::uint64_t h = kSeed ^ (text.size() * kMul);
  const std::size_t whole = text.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + i, 8);
    h = (h ^ mix(block)) * kMul;
  }
  if (text.size() & 7) {
    std::uint64_t tail = 0;
    for (std::size_t i = text.size(); i-- > whole;) tail = (tail << 8) | static_cast<unsigned char>(text[i]);
    h = (h ^ tail) * kMul;
  }
  return shift_mix(shift_mix(h) * kMul);
}

// `count` distinct keys of 16 * `parts` bytes from kCollisionAlphabet, all
// with one std::hash. Different `salt`s give different sets of keys.
inline std::vector<std::string> std_hash_colliding_keys(std::size_t count, std::size_t parts = 4,
                                                        std::uint64_t salt = 0) {
  using namespace std_hash_detail;
  if (count == 0 || parts == 0) return {};
  const Alphabet alphabet;
  const std::size_t m = segments_per_part(count, parts);
  const std::size_t letters = kCollisionAlphabet.size();
  std::uint64_t seed = salt;
  std::uint64_t state = kSeed ^ (16 * parts * kMul);
  std::vector<std::vector<Segment>> segments(parts);
  for (std::size_t i = 0; i < parts; ++i) {
    const std::uint64_t next = splitmix(seed);
    const std::uint64_t wanted = next * kMulInverse;
    // First blocks counted over the alphabet from a random start, the
    // lowest byte fastest; distinct first blocks make distinct segments.
    std::array<std::size_t, 8> digit{};
    std::uint64_t start = splitmix(seed);
    for (std::size_t& d : digit) {
      d = start % letters;
      start /= letters;
    }
    unsigned char bytes[8];
    for (std::size_t j = 0; j < 8; ++j) bytes[j] = static_cast<unsigned char>(kCollisionAlphabet[digit[j]]);
    std::uint64_t first;
    std::memcpy(&first, bytes, 8);
    while (segments[i].size() < m) {
      const std::uint64_t second = unmix(wanted ^ ((state ^ mix(first)) * kMul));
      if (alphabet.holds(second)) segments[i].push_back({first, second});
      for (std::size_t j = 0; j < 8; ++j) {
        const bool carry = ++digit[j] == letters;
        if (carry) digit[j] = 0;
        bytes[j] = static_cast<unsigned char>(kCollisionAlphabet[digit[j]]);
        if (!carry) break;
      }
      std::memcpy(&first, bytes, 8);
    }
    state = next;
  }
  return assemble(segments, count);
}

// `count` distinct keys of the same length, alphabet and shared-prefix
// layout as std_hash_colliding_keys, with random segments: the control.
inline std::vector<std::string> random_keys_like_collisions(std::size_t count, std::size_t parts = 4,
                                                            std::uint64_t salt = 0) {
  using namespace std_hash_detail;
  if (count == 0 || parts == 0) return {};
  const std::size_t m = segments_per_part(count, parts);
  std::uint64_t seed = salt ^ 0x5eed;
  std::vector<std::vector<Segment>> segments(parts);
  auto letter = [&] { return static_cast<unsigned char>(kCollisionAlphabet[splitmix(seed) % kCollisionAlphabet.size()]); };
  for (auto& part : segments) {
    while (part.size() < m) {
      unsigned char bytes[16];
      for (unsigned char& b : bytes) b = letter();
      Segment s;
      std::memcpy(s.data(), bytes, 16);
      if (std::find(part.begin(), part.end(), s) == part.end()) part.push_back(s);
    }
  }
  return assemble(segments, count);
}

}  // namespace sarvel::bench
