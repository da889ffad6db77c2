// What the platform says of a failure, as the engine's io envelopes quote
// it: the C library's text on POSIX, the system's message text on Windows.
#pragma once

#include <string>

namespace sarvel::testing {

// The failures both platforms meet alike; what one platform alone has is
// tested with its own texts.
enum class SystemFailure {
  NotFound,       // a name that does not exist
  NotADirectory,  // a name beneath a file
  InvalidName,    // a name the platform cannot hold (an embedded NUL)
  NoStream,       // a standard stream the process was not given
};

std::string system_text(SystemFailure failure);

}  // namespace sarvel::testing
