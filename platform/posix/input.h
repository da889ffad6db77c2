// Reading a descriptor other than standard input, for the reader's tests.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "platform/process_io.h"

namespace sarvel::platform {

// read_standard_input of descriptor `fd`.
std::expected<InputBuffer, std::string> read_all_input(int fd, std::size_t limit);

}  // namespace sarvel::platform
