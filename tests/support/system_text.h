// What the platform says of a failure, as the engine's io envelopes quote
// it: the C library's text on POSIX, the system's message text on Windows.
#pragma once

#include <string>

namespace sarvel::testing {

enum class SystemFailure {
  NotFound,          // a name that does not exist
  PathNotFound,      // a name beneath one that is not a directory
  InvalidName,       // a name the platform cannot hold (an embedded NUL)
  LinkOnTheWay,      // a link met while resolving beneath a root (POSIX)
  AccessDenied,
  BadInput,          // standard input that cannot be read
};

std::string system_text(SystemFailure failure);

}  // namespace sarvel::testing
