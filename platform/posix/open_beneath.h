// The two ways of opening beneath a root, exposed for their tests: the
// kernel's contained resolution, and a walk of one component at a time.
// Both return an O_PATH descriptor or an errno value.
#pragma once

#include <expected>
#include <string>

#include "platform/directory_capability.h"

namespace sarvel::platform::detail {

std::expected<FileHandle, int> open_beneath_resolve(int root, const std::string& relative, int flags);
std::expected<FileHandle, int> open_beneath_walk(int root, const std::string& relative, int flags);

}  // namespace sarvel::platform::detail
