/*
 * Computes SipHash-1-3 and a cheaper two-word mix, both under one 16-byte key that is made on
 * first use and kept until the process ends. The hashes start from a state derived from that key,
 * compress 64-bit words into it and close with a word carrying the byte count; the stream spreads
 * the same steps over several calls. Values hold only within one process, so they must not be
 * stored or sent elsewhere.
 */
#include "contracts/keyed_hash.h"

#include <array>
#include <chrono>
#include <cstring>  // memcpy

#include "platform/random.h"

namespace sarvel {
namespace {

std::array<std::uint64_t, 2> make_process_key() {
  std::array<std::uint64_t, 2> key{};
  if (!platform::fill_random(key.data(), sizeof key)) {
    // Without the system's bytes, the clock and an address still differ per run.
    key[0] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key[1] = reinterpret_cast<std::uintptr_t>(&key) ^ 0x736f6d6570736575ull;
  }
  return key;
}

const std::array<std::uint64_t, 2>& process_key() {
  // A function-local static is initialised once even when threads race to the first call, and it
  // is ready for hashes taken during static initialisation.
  static const std::array<std::uint64_t, 2> key = make_process_key();
  return key;
}

using keyed_hash_detail::rotl;
using keyed_hash_detail::SipState;

SipState initial_state() {
  const auto& k = process_key();
  return {k[0] ^ 0x736f6d6570736575ull, k[1] ^ 0x646f72616e646f6dull, k[0] ^ 0x6c7967656e657261ull,
          k[1] ^ 0x7465646279746573ull};
}

std::uint64_t finalize(SipState& s, std::uint64_t last) {
  s.compress(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t keyed_hash(std::string_view bytes) {
  SipState s = initial_state();
  const std::size_t whole = bytes.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m;
    std::memcpy(&m, bytes.data() + i, 8);  // host byte order: it changes hash values, never a result
    s.compress(m);
  }
  // The count takes the top byte, modulo 256, and the tail of at most 7 bytes fills those below:
  // 13 bytes give one whole word, then five bytes in bits 0-39 and 13 in bits 56-63.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size()) << 56;
  for (std::size_t i = whole; i < bytes.size(); ++i) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i - whole));
  }
  return finalize(s, last);
}

// The same as keyed_hash of the words' 8 or 16 bytes in host order.
std::uint64_t keyed_hash_word(std::uint64_t word) {
  SipState s = initial_state();
  s.compress(word);
  return finalize(s, std::uint64_t{8} << 56);
}

std::uint64_t keyed_hash_words(std::uint64_t a, std::uint64_t b) {
  SipState s = initial_state();
  s.compress(a);
  s.compress(b);
  return finalize(s, std::uint64_t{16} << 56);
}

KeyedHashStream::KeyedHashStream() : state_(initial_state()) {}

void KeyedHashStream::add_text(std::string_view text) {
  add(text.size());
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t m;
    std::memcpy(&m, text.data() + i, 8);  // host byte order: it changes hash values, never a result
    add(m);
  }
  if (i == text.size()) return;
  // Zeroed first so the unused bytes are fixed; "ab" and "ab\0" give the same word here and differ
  // by the size added before.
  std::uint64_t last = 0;
  std::memcpy(&last, text.data() + i, text.size() - i);
  add(last);
}

std::uint64_t KeyedHashStream::finish() const {
  // Finishing a copy leaves the stream open for more words.
  SipState s = state_;
  return finalize(s, words_ << 3 << 56);
}

std::uint64_t keyed_mix(std::uint64_t a, std::uint64_t b) {
  const auto& k = process_key();
  std::uint64_t x = (a ^ k[0]) * 0x9E3779B97F4A7C15ull;
  x ^= rotl(b ^ k[1], 29) * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 29);
}

}  // namespace sarvel
