#include "core/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace sarvel {
namespace {

// libcrypto would otherwise load its configuration file, found through
// OPENSSL_CONF, on the first fetch from its default context: the engine's
// answers must not depend on a file outside the bundle or on the
// environment, and a FIFO there would block the run. Marking the
// configuration as done before any digest keeps it unread; the digests come
// from the built-in default provider all the same. Once per process, here
// rather than in main, so that tests and benchmarks digest the same way.
void keep_configuration_unread() {
  static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  if (!initialised) std::abort();
}

}  // namespace

Sha256::Sha256() : ctx_((keep_configuration_unread(), EVP_MD_CTX_new())) {
  // Allocation or initialisation failure of the digest leaves nothing sound
  // to report; treat it like memory exhaustion.
  if (ctx_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1) {
    std::abort();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

void Sha256::update_u32_be(std::uint32_t value) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  update(std::span<const std::uint8_t>(b, 4));
}

void Sha256::update_u64_be(std::uint64_t value) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  update(std::span<const std::uint8_t>(b, 8));
}

void Sha256::update_length_prefixed(std::string_view bytes) {
  update_u64_be(bytes.size());
  update(bytes);
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len);
  return out;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

Sha256Digester::Sha256Digester()
    : md_((keep_configuration_unread(), EVP_MD_fetch(nullptr, "SHA256", nullptr))), ctx_(EVP_MD_CTX_new()) {
  if (md_ == nullptr || ctx_ == nullptr) std::abort();
}

Sha256Digester::~Sha256Digester() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
  EVP_MD_free(static_cast<EVP_MD*>(md_));
}

Sha256Digest Sha256Digester::digest(std::string_view bytes) {
  auto* ctx = static_cast<EVP_MD_CTX*>(ctx_);
  Sha256Digest out{};
  unsigned int len = 0;
  if (EVP_DigestInit_ex(ctx, static_cast<EVP_MD*>(md_), nullptr) != 1 ||
      EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx, out.data(), &len) != 1) {
    std::abort();
  }
  return out;
}

std::string encode_hex_lower(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace sarvel
