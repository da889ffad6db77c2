/*
 * Fills a buffer through getrandom, counting a short read as failure.
 */
#include "platform/random.h"

#include <sys/random.h>  // getrandom

namespace sarvel::platform {

bool fill_random(void* data, std::size_t bytes) {
  return getrandom(data, bytes, 0) == static_cast<ssize_t>(bytes);
}

}  // namespace sarvel::platform
