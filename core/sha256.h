// SHA-256 digests, the one hash every response and digest rule uses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/sha256.h"

namespace sarvel {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A running SHA-256. Not copyable; feed it bytes, then finish once.
class Sha256 {
 public:
  Sha256() = default;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  void update_u32_be(std::uint32_t value);
  void update_u64_be(std::uint64_t value);
  // The length as an unsigned 64-bit big-endian integer, then the bytes.
  void update_length_prefixed(std::string_view bytes);
  Sha256Digest finish();

 private:
  platform::Sha256Context context_;
};

Sha256Digest sha256(std::string_view bytes);

// Digests of many short texts, one at a time, through one context made once:
// making a context per digest costs more than hashing a few hundred bytes.
class Sha256Digester {
 public:
  Sha256Digester() = default;
  Sha256Digester(const Sha256Digester&) = delete;
  Sha256Digester& operator=(const Sha256Digester&) = delete;

  Sha256Digest digest(std::string_view bytes);

 private:
  platform::Sha256OneShot digests_;
};

// 64 lowercase hexadecimal characters, high nibble first.
std::string encode_hex_lower(const Sha256Digest& digest);

}  // namespace sarvel
