// SHA-256 through OpenSSL's libcrypto.
#include "platform/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace sarvel::platform {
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

EVP_MD_CTX* context_of(void* state) { return static_cast<EVP_MD_CTX*>(state); }

}  // namespace

Sha256Context::Sha256Context() : state_((keep_configuration_unread(), EVP_MD_CTX_new())) {
  if (state_ == nullptr || EVP_DigestInit_ex(context_of(state_), EVP_sha256(), nullptr) != 1) std::abort();
}

Sha256Context::~Sha256Context() { EVP_MD_CTX_free(context_of(state_)); }

void Sha256Context::update(const void* data, std::size_t bytes) {
  if (bytes != 0) EVP_DigestUpdate(context_of(state_), data, bytes);
}

void Sha256Context::finish(std::uint8_t* out) {
  unsigned int len = 0;
  EVP_DigestFinal_ex(context_of(state_), out, &len);
}

Sha256OneShot::Sha256OneShot()
    : algorithm_((keep_configuration_unread(), EVP_MD_fetch(nullptr, "SHA256", nullptr))), state_(EVP_MD_CTX_new()) {
  if (algorithm_ == nullptr || state_ == nullptr) std::abort();
}

Sha256OneShot::~Sha256OneShot() {
  EVP_MD_CTX_free(context_of(state_));
  EVP_MD_free(static_cast<EVP_MD*>(algorithm_));
}

void Sha256OneShot::digest(const void* data, std::size_t bytes, std::uint8_t* out) {
  EVP_MD_CTX* ctx = context_of(state_);
  unsigned int len = 0;
  if (EVP_DigestInit_ex(ctx, static_cast<EVP_MD*>(algorithm_), nullptr) != 1 ||
      EVP_DigestUpdate(ctx, data, bytes) != 1 || EVP_DigestFinal_ex(ctx, out, &len) != 1) {
    std::abort();
  }
}

}  // namespace sarvel::platform
