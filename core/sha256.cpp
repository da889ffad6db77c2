/*
 * Passes all input to the platform's SHA-256 code, spelling integers and lengths out as big-endian
 * bytes first, so digests don't depend on the machine's byte order.
 */
#include "core/sha256.h"

namespace sarvel {

void Sha256::update(std::span<const std::uint8_t> bytes) { context_.update(bytes.data(), bytes.size()); }

void Sha256::update(std::string_view bytes) { context_.update(bytes.data(), bytes.size()); }

void Sha256::update_u32_be(std::uint32_t value) {
  std::uint8_t b[4];
  // Shifts by 24, 16, 8, 0: 0x01020304 is hashed as 01 02 03 04.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  update(std::span<const std::uint8_t>(b, 4));
}

void Sha256::update_u64_be(std::uint64_t value) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  update(std::span<const std::uint8_t>(b, 8));
}

void Sha256::update_length_prefixed(std::string_view bytes) {
  // The length keeps neighbouring fields apart: "ab", "c" and "a", "bc" feed different bytes. An
  // empty text still adds eight zero bytes.
  update_u64_be(bytes.size());
  update(bytes);
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  context_.finish(out.data());
  return out;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

Sha256Digest Sha256Digester::digest(std::string_view bytes) {
  Sha256Digest out{};
  digests_.digest(bytes.data(), bytes.size(), out.data());
  return out;
}

std::string encode_hex_lower(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Byte 1 being 0xA5 puts 'a' at 2 and '5' at 3.
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace sarvel
