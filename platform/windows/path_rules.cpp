#include "platform/windows/path_rules.h"

namespace sarvel::platform::windows {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool is_absolute_windows_path(std::string_view path) {
  if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

bool is_plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

FileType file_type_of(std::uint32_t attributes, std::uint32_t reparse_tag) {
  if ((attributes & kAttributeReparsePoint) != 0 && (reparse_tag & kTagNameSurrogate) != 0) {
    return FileType::SymbolicLink;
  }
  if ((attributes & kAttributeDirectory) != 0) return FileType::Directory;
  return FileType::Regular;
}

}  // namespace sarvel::platform::windows
