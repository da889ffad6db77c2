#include "support/system_text.h"

namespace sarvel::testing {

// glibc's texts, written out so that a change of them shows.
std::string system_text(SystemFailure failure) {
  switch (failure) {
    case SystemFailure::NotFound: return "No such file or directory";
    case SystemFailure::NotADirectory: return "Not a directory";
    case SystemFailure::InvalidName: return "Invalid argument";
    case SystemFailure::NoStream: return "Bad file descriptor";
  }
  return {};
}

}  // namespace sarvel::testing
