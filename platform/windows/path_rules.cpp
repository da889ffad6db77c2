#include "platform/windows/path_rules.h"

namespace sarvel::platform::windows {
namespace {

template <typename Char>
bool is_separator(Char c) {
  return c == '\\' || c == '/';
}

template <typename Char>
bool is_drive_letter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_hex_digit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// A word of a path's prefix, compared as the system compares it: ASCII
// letters without case.
bool starts_with_word(std::wstring_view text, std::wstring_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
    if (fold(text[i]) != fold(word[i])) return false;
  }
  return true;
}

// C:\ and what follows.
bool is_drive_path(std::wstring_view path) {
  return path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\ and what follows.
bool is_volume_path(std::wstring_view path) {
  constexpr std::wstring_view kWord = L"Volume{";
  constexpr std::size_t kGuid = 36;
  if (!starts_with_word(path, kWord) || path.size() < kWord.size() + kGuid + 2) return false;
  const std::wstring_view guid = path.substr(kWord.size(), kGuid);
  for (std::size_t i = 0; i < kGuid; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? guid[i] != L'-' : !is_hex_digit(guid[i])) return false;
  }
  return path.substr(kWord.size() + kGuid, 2) == L"}\\";
}

// The same word in full.
bool is_word(std::wstring_view text, std::wstring_view word) {
  return text.size() == word.size() && starts_with_word(text, word);
}

// A name that dropping trailing dots and spaces can leave as "." or "..".
// The \\?\UNC\ form a root is opened in is passed on as written, so such a
// name reaches the redirector unresolved; and normalisation can make one
// (wine's turns "..." into "..").
bool is_dot_name(std::wstring_view name) {
  return name.starts_with(L'.') && name.find_first_not_of(L". ") == std::wstring_view::npos;
}

// Whether `unc`, what follows \\ or \\?\UNC\, names a share of files when
// split into server, share and folders at the separators `separates` takes.
// A server of no name or a wildcard's, a network provider's name (";name")
// before the host's, the host's pipes, mailslots and their IPC$ share, and a
// "." or ".." anywhere, which can climb out of the share, are reached
// through the redirector as devices are.
bool names_file_share(std::wstring_view unc, bool (*separates)(wchar_t)) {
  const auto first_name = [separates](std::wstring_view text) {
    std::size_t end = 0;
    while (end < text.size() && !separates(text[end])) ++end;
    return text.substr(0, end);
  };
  for (std::wstring_view rest = unc;;) {
    const std::wstring_view name = first_name(rest);
    if (is_dot_name(name)) return false;
    if (name.size() == rest.size()) break;
    rest.remove_prefix(name.size() + 1);
  }
  const std::wstring_view server = first_name(unc);
  if (server.empty() || server.starts_with(L';') || server == L"?" || server == L"*") return false;
  if (server.size() == unc.size()) return false;
  std::wstring_view share = first_name(unc.substr(server.size() + 1));
  // A colon starts a stream's name: no share of files is named so.
  if (share.find(L':') != std::wstring_view::npos) return false;
  // Windows' path normalisation drops a name's trailing dots and spaces, so
  // "pipe." and "pipe " can reach the pipe share too, and ". " no share.
  while (!share.empty() && (share.back() == L'.' || share.back() == L' ')) share.remove_suffix(1);
  if (share.empty()) return false;
  return !is_word(share, L"pipe") && !is_word(share, L"mailslot") && !is_word(share, L"IPC$");
}

// Split at either separator and at backslashes alone: a text is opened only
// when it names a share of files both ways, so that no reading of a forward
// slash reaches a pipe.
bool names_file_share(std::wstring_view unc) {
  return names_file_share(unc, is_separator<wchar_t>) &&
         names_file_share(unc, [](wchar_t c) { return c == L'\\'; });
}

}  // namespace

bool is_absolute_windows_path(std::string_view path) {
  if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

std::optional<std::wstring> extended_path(std::wstring_view full) {
  if (is_drive_path(full)) return L"\\\\?\\" + std::wstring(full);
  const bool two_separators = full.size() >= 2 && is_separator(full[0]) && is_separator(full[1]);
  if (!two_separators) return std::nullopt;
  // \\?\ and \\.\, however their separators are written, and the bare \\? and \\.
  const bool namespaced =
      full.size() >= 3 && (full[2] == L'?' || full[2] == L'.') && (full.size() == 3 || is_separator(full[3]));
  if (!namespaced) {
    if (!names_file_share(full.substr(2))) return std::nullopt;
    return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  }
  if (full.size() < 4 || full[3] != L'\\' || full[0] != L'\\' || full[1] != L'\\') return std::nullopt;
  const std::wstring_view rest = full.substr(4);
  if (is_drive_path(rest)) return L"\\\\?\\" + std::wstring(rest);
  if (full[2] != L'?') return std::nullopt;
  // \\?\UNC\ alone is the redirector itself.
  const bool unc = starts_with_word(rest, L"UNC\\") && names_file_share(rest.substr(4));
  if (unc || is_volume_path(rest)) return std::wstring(full);
  return std::nullopt;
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
