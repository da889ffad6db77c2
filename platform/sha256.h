// SHA-256 from the system's cryptography library. A failure of the library
// leaves nothing sound to report; it ends the process like memory
// exhaustion would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sarvel::platform {

inline constexpr std::size_t kSha256Bytes = 32;

// A running SHA-256: feed it bytes, then finish once.
class Sha256Context {
 public:
  Sha256Context();
  ~Sha256Context();
  Sha256Context(const Sha256Context&) = delete;
  Sha256Context& operator=(const Sha256Context&) = delete;

  void update(const void* data, std::size_t bytes);
  // Writes the 32 bytes of the digest to `out`.
  void finish(std::uint8_t* out);

 private:
  void* state_;
};

// Digests of many short texts, one at a time, through what is made once.
class Sha256OneShot {
 public:
  Sha256OneShot();
  ~Sha256OneShot();
  Sha256OneShot(const Sha256OneShot&) = delete;
  Sha256OneShot& operator=(const Sha256OneShot&) = delete;

  // Writes the 32 bytes of the digest of `bytes` bytes at `data` to `out`.
  void digest(const void* data, std::size_t bytes, std::uint8_t* out);

 private:
  void* algorithm_;
  void* state_;
};

}  // namespace sarvel::platform
