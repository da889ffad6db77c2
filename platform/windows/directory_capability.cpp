// STUB, to be replaced by the Windows directory capability: every operation
// fails with the system's "not supported" text, so that the engine links
// and every command but design-facts answers as it should.
#include "platform/directory_capability.h"

#include <windows.h>

#include "platform/windows/system_text.h"

namespace sarvel::platform {
namespace {

std::string unsupported() { return error_description(ERROR_NOT_SUPPORTED); }

}  // namespace

void FileHandle::reset() {
  if (value_ != kInvalid) (void)CloseHandle(reinterpret_cast<HANDLE>(value_));
  value_ = kInvalid;
}

std::string error_description(int code) { return windows::system_message(static_cast<std::uint32_t>(code)); }

bool is_absolute_path(std::string_view) { return false; }

std::expected<std::string, std::string> canonical_path(std::string_view) { return std::unexpected(unsupported()); }

bool is_directory(std::string_view) { return false; }

std::expected<DirectoryCapability, std::string> DirectoryCapability::open(std::string_view) {
  return std::unexpected(unsupported());
}

std::expected<ContainedFile, std::string> DirectoryCapability::open_file(std::span<const std::string_view>) const {
  return std::unexpected(unsupported());
}

std::expected<FileAttributes, std::string> ContainedFile::attributes() const { return std::unexpected(unsupported()); }

std::expected<std::string, std::string> ContainedFile::read_up_to(std::uint64_t) const {
  return std::unexpected(unsupported());
}

}  // namespace sarvel::platform
