// SHA-256 through the system's CNG (bcrypt.dll).
#include "platform/sha256.h"

#include "platform/windows/cng.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace sarvel::platform {
namespace {

using windows::cng;

// One call takes at most this many bytes: its count is 32 bits wide.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// The algorithm provider, opened once for the process.
BCRYPT_ALG_HANDLE sha256_algorithm() {
  // A static local is initialised once even when several threads arrive together, and the handle
  // is not closed here, so later hashes can share it.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (cng().open_algorithm_provider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) std::abort();
    return opened;
  }();
  return algorithm;
}

// The caller owns the handle and must pass it to destroy_hash. With no object buffer given, CNG
// allocates the object's memory itself.
BCRYPT_HASH_HANDLE new_hash() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (cng().create_hash(sha256_algorithm(), &hash, nullptr, 0, nullptr, 0, 0) != 0) std::abort();
  return hash;
}

void hash_data(BCRYPT_HASH_HANDLE hash, const void* data, std::size_t bytes) {
  auto* at = static_cast<UCHAR*>(const_cast<void*>(data));
  // Empty input makes no call and leaves the hash as it was; 2.5 GiB goes in as 1, 1 and 0.5 GiB.
  while (bytes != 0) {
    const std::size_t chunk = std::min(bytes, kMaxChunk);
    if (cng().hash_data(hash, at, static_cast<ULONG>(chunk), 0) != 0) std::abort();
    at += chunk;
    bytes -= chunk;
  }
}

void finish_hash(BCRYPT_HASH_HANDLE hash, std::uint8_t* out) {
  if (cng().finish_hash(hash, out, kSha256Bytes, 0) != 0) std::abort();
}

}  // namespace

Sha256Context::Sha256Context() : state_(new_hash()) {}

Sha256Context::~Sha256Context() { (void)cng().destroy_hash(state_); }

void Sha256Context::update(const void* data, std::size_t bytes) { hash_data(state_, data, bytes); }

// The hash is not created as reusable, so this ends it: call it once, after the last update.
void Sha256Context::finish(std::uint8_t* out) { finish_hash(state_, out); }

// One call per digest; the provider is all that is kept.
Sha256OneShot::Sha256OneShot() : algorithm_(sha256_algorithm()), state_(nullptr) {}

Sha256OneShot::~Sha256OneShot() = default;

void Sha256OneShot::digest(const void* data, std::size_t bytes, std::uint8_t* out) {
  // Input whose length fits 32 bits takes the single call; anything longer goes through a
  // temporary hash object in chunks, which gives the same digest.
  if (bytes <= ULONG_MAX) {
    if (cng().hash(algorithm_, nullptr, 0, static_cast<UCHAR*>(const_cast<void*>(data)), static_cast<ULONG>(bytes),
                   out, kSha256Bytes) != 0) {
      std::abort();
    }
    return;
  }
  const BCRYPT_HASH_HANDLE hash = new_hash();
  hash_data(hash, data, bytes);
  finish_hash(hash, out);
  (void)cng().destroy_hash(hash);
}

}  // namespace sarvel::platform
