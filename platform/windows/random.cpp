/*
 * Fills a buffer with the system's random bytes in one call; a count past 32 bits is refused, not
 * split.
 */
#include "platform/random.h"

#include "platform/windows/cng.h"

namespace sarvel::platform {

bool fill_random(void* data, std::size_t bytes) {
  if (bytes > ULONG_MAX) return false;
  return windows::cng().gen_random(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(bytes),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace sarvel::platform
