#include <windows.h>

#include "platform/windows/system_text.h"
#include "support/system_text.h"

namespace sarvel::testing {

// The system error codes the Windows layer meets in each case.
std::string system_text(SystemFailure failure) {
  using platform::windows::system_message;
  switch (failure) {
    case SystemFailure::NotFound: return system_message(ERROR_FILE_NOT_FOUND);
    case SystemFailure::NotADirectory: return system_message(ERROR_PATH_NOT_FOUND);
    case SystemFailure::InvalidName: return system_message(ERROR_INVALID_NAME);
    case SystemFailure::NoStream: return system_message(ERROR_INVALID_HANDLE);
  }
  return {};
}

}  // namespace sarvel::testing
