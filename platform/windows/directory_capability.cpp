// Windows form of the directory capability. The root is a directory handle,
// and every file is opened relative to it with the native NtCreateFile, one
// name at a time and never through a link: relative opens at that level know
// no drive, device name, parent step or trailing-dot stripping, so nothing
// in a name can lead outside the root.
#include "platform/directory_capability.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/read_from_start.h"
#include "platform/windows/path_rules.h"
#include "platform/windows/system_text.h"

namespace sarvel::platform {
namespace {

// A link met where none may be followed: the system's answer when it will
// not follow a link.
constexpr DWORD kLinkRefused = ERROR_CANT_ACCESS_FILE;

// Others may read and write the files while the engine reads them. The
// directories of the root and of a walk are held without delete sharing, so
// none of them can be renamed away while a name is looked up beneath it.
constexpr ULONG kShareDirectory = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareFile = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(const FileHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

FileHandle owned(HANDLE handle) { return FileHandle(reinterpret_cast<FileHandle::Value>(handle)); }

std::string failure(DWORD code) { return error_description(static_cast<int>(code)); }

// A text that is not UTF-8, or holds a NUL that would cut the name short,
// names nothing on the system.
std::expected<std::wstring, DWORD> wide_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(DWORD{ERROR_INVALID_NAME});
  auto wide = windows::utf16_from_utf8(text);
  if (!wide) return std::unexpected(DWORD{ERROR_NO_UNICODE_TRANSLATION});
  return std::move(*wide);
}

// The text that `call` (buffer, its size) writes; a call answers with the
// length written, or with the size it needs, NUL included, when the buffer
// is too small, or 0 on failure.
template <typename Call>
std::expected<std::wstring, DWORD> system_text(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return std::unexpected(::GetLastError());
    const bool fits = length < text.size();
    text.resize(length);
    if (fits) return text;
  }
}

// A path as the system forms it: its full path, and the extended-length
// form in which it is opened, so that a root of up to the longest path texts
// the engine takes is opened whatever the system's length limit for other
// forms; none for a device, which is never opened. A text in the \\?\ form
// is taken as it is written.
struct FormedPath {
  std::wstring full;
  std::optional<std::wstring> extended;
};

std::expected<FormedPath, DWORD> formed_path(std::string_view path) {
  auto wide = wide_text(path);
  if (!wide) return std::unexpected(wide.error());
  FormedPath formed;
  if (wide->starts_with(L"\\\\?\\") || wide->empty()) {
    formed.full = std::move(*wide);
  } else {
    auto full = system_text([&](wchar_t* buffer, DWORD size) {
      return ::GetFullPathNameW(wide->c_str(), size, buffer, nullptr);
    });
    if (!full) return std::unexpected(full.error());
    formed.full = std::move(*full);
  }
  formed.extended = windows::extended_path(formed.full);
  return formed;
}

// Opens a path taken from a request. Should it name a pipe after all, its
// server may only identify the engine, never act as it.
HANDLE open_path(const std::wstring& path, DWORD access, DWORD share, DWORD flags) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                       flags | FILE_FLAG_BACKUP_SEMANTICS | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// A device or a pipe reached through a name that looked like a file's is
// closed before anything is read through its handle.
bool on_disk(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

std::expected<std::string, std::string> utf8_text(std::wstring_view text) {
  // A name of the system may hold an unpaired surrogate, which UTF-8 cannot.
  auto out = windows::utf8_from_utf16(text);
  if (!out) return std::unexpected(failure(ERROR_NO_UNICODE_TRANSLATION));
  return std::move(*out);
}

std::expected<FILE_ATTRIBUTE_TAG_INFO, DWORD> tag_info(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    return std::unexpected(::GetLastError());
  }
  return info;
}

std::expected<FileType, DWORD> type_of(HANDLE handle) {
  auto info = tag_info(handle);
  if (!info) return std::unexpected(info.error());
  return windows::file_type_of(info->FileAttributes, info->ReparseTag);
}

std::expected<FILE_ID_INFO, DWORD> identity_of(HANDLE handle) {
  FILE_ID_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) return std::unexpected(::GetLastError());
  return info;
}

// Whether both handles hold the same file, and `opened` a regular one.
std::expected<bool, DWORD> same_regular_file(HANDLE inspected, HANDLE opened) {
  auto first = identity_of(inspected);
  if (!first) return std::unexpected(first.error());
  auto second = identity_of(opened);
  if (!second) return std::unexpected(second.error());
  auto type = type_of(opened);
  if (!type) return std::unexpected(type.error());
  return *type == FileType::Regular && first->VolumeSerialNumber == second->VolumeSerialNumber &&
         std::equal(std::begin(first->FileId.Identifier), std::end(first->FileId.Identifier),
                    std::begin(second->FileId.Identifier));
}

// Opens `name` relative to the directory (or, for the empty name, the very
// object) `parent` holds; with FILE_OPEN_REPARSE_POINT among `options`, as
// the object itself even when it is a reparse point. An object that is not
// on a disk volume is closed at once and given as none.
std::expected<std::optional<FileHandle>, DWORD> open_relative(HANDLE parent, std::wstring_view name,
                                                              ACCESS_MASK access, ULONG share, ULONG options) {
  if (name.size() > USHRT_MAX / sizeof(wchar_t)) return std::unexpected(DWORD{ERROR_FILENAME_EXCED_RANGE});
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  object.RootDirectory = parent;
  object.ObjectName = &text;
  // Names compare as the rest of Windows compares them.
  object.Attributes = OBJ_CASE_INSENSITIVE;
  SECURITY_QUALITY_OF_SERVICE identify_only{sizeof identify_only, SecurityIdentification, SECURITY_STATIC_TRACKING,
                                            FALSE};
  object.SecurityQualityOfService = &identify_only;
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  const NTSTATUS result =
      ::NtCreateFile(&handle, access | SYNCHRONIZE, &object, &status, nullptr, 0, share, FILE_OPEN,
                     options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                     nullptr, 0);
  if (!NT_SUCCESS(result)) return std::unexpected(static_cast<DWORD>(::RtlNtStatusToDosError(result)));
  FileHandle opened = owned(handle);
  if (!on_disk(handle)) return std::nullopt;
  return std::optional<FileHandle>(std::move(opened));
}

}  // namespace

void FileHandle::reset() {
  if (value_ != kInvalid) ::CloseHandle(reinterpret_cast<HANDLE>(value_));
  value_ = kInvalid;
}

std::string error_description(int code) { return windows::system_message(static_cast<std::uint32_t>(code)); }

bool is_absolute_path(std::string_view path) { return windows::is_absolute_windows_path(path); }

std::expected<std::string, std::string> canonical_path(std::string_view path) {
  auto formed = formed_path(path);
  if (!formed) return std::unexpected(failure(formed.error()));
  // A device is no directory: its text as given is all that is returned, so
  // that is_directory forms the same full path of it and says no without
  // looking. Its full path, formed again, can name another: wine forms
  // \\h\s\...\x as \\h\s\..\x, and that as \\h\s\x.
  if (!formed->extended) return std::string(path);
  // Without FILE_FLAG_OPEN_REPARSE_POINT: every link on the way is followed.
  HANDLE opened = open_path(*formed->extended, FILE_READ_ATTRIBUTES, kShareFile, 0);
  if (opened == INVALID_HANDLE_VALUE) return std::unexpected(failure(::GetLastError()));
  FileHandle held = owned(opened);
  if (!on_disk(opened)) {
    held.reset();
    return utf8_text(*formed->extended);
  }
  auto name = system_text([&](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(opened, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  if (!name) return std::unexpected(failure(name.error()));
  return utf8_text(*name);
}

// The attributes of the object itself, as the system's own test of a path
// gives them, read only from a handle of a file on a disk.
bool is_directory(std::string_view path) {
  auto formed = formed_path(path);
  if (!formed || !formed->extended) return false;
  HANDLE opened = open_path(*formed->extended, FILE_READ_ATTRIBUTES, kShareFile, FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const FileHandle held = owned(opened);
  if (!on_disk(opened)) return false;
  auto info = tag_info(opened);
  return info && (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::expected<DirectoryCapability, std::string> DirectoryCapability::open(std::string_view canonical) {
  auto formed = formed_path(canonical);
  if (!formed) return std::unexpected(failure(formed.error()));
  if (!formed->extended) return std::unexpected(failure(ERROR_DIRECTORY));
  HANDLE opened = open_path(*formed->extended, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            kShareDirectory, FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) return std::unexpected(failure(::GetLastError()));
  FileHandle root = owned(opened);
  if (!on_disk(opened)) return std::unexpected(failure(ERROR_DIRECTORY));
  auto type = type_of(opened);
  if (!type) return std::unexpected(failure(type.error()));
  if (*type == FileType::SymbolicLink) return std::unexpected(failure(kLinkRefused));
  if (*type != FileType::Directory) return std::unexpected(failure(ERROR_DIRECTORY));
  return DirectoryCapability(std::move(root));
}

std::expected<ContainedFile, std::string> DirectoryCapability::open_file(
    std::span<const std::string_view> parts) const {
  if (parts.empty()) return std::unexpected(failure(ERROR_INVALID_NAME));
  std::vector<std::wstring> names;
  names.reserve(parts.size());
  for (std::string_view part : parts) {
    if (!windows::is_plain_component(part)) return std::unexpected(failure(ERROR_INVALID_NAME));
    auto wide = wide_text(part);
    if (!wide) return std::unexpected(failure(wide.error()));
    names.push_back(std::move(*wide));
  }

  FileHandle walked;
  HANDLE directory = handle_of(root_);
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    // A step that is missing or no directory is answered as the system
    // answers it in a whole path: the path is not found.
    auto next = open_relative(directory, names[i], FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareDirectory,
                              FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (!next) {
      const DWORD error = next.error();
      const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY;
      return std::unexpected(failure(absent ? DWORD{ERROR_PATH_NOT_FOUND} : error));
    }
    if (!*next) return std::unexpected(failure(ERROR_PATH_NOT_FOUND));
    auto type = type_of(handle_of(**next));
    if (!type) return std::unexpected(failure(type.error()));
    if (*type == FileType::SymbolicLink) return std::unexpected(failure(kLinkRefused));
    if (*type != FileType::Directory) return std::unexpected(failure(ERROR_PATH_NOT_FOUND));
    walked = std::move(**next);
    directory = handle_of(walked);
  }

  auto entry = open_relative(directory, names.back(), FILE_READ_ATTRIBUTES, kShareFile, FILE_OPEN_REPARSE_POINT);
  if (!entry) return std::unexpected(failure(entry.error()));
  // No handle is kept of what is not on a disk: it is no regular file.
  if (!*entry) return ContainedFile(FileHandle(), FileHandle(), root_.get(), std::string());
  auto info = tag_info(handle_of(**entry));
  if (!info) return std::unexpected(failure(info.error()));
  // Only a regular file is opened for reading, and through the handle
  // already held, so it is the object inspected. A reparse point that is no
  // name surrogate (a deduplicated, compressed or cloud-held file) is opened
  // through its reparse point, so that its filter gives the file's bytes
  // rather than its stub; should its tag have become a link meanwhile, the
  // new handle holds another file, and the open is refused.
  FileHandle readable;
  if (windows::file_type_of(info->FileAttributes, info->ReparseTag) == FileType::Regular) {
    const bool through = (info->FileAttributes & windows::kAttributeReparsePoint) != 0;
    auto reopened = open_relative(handle_of(**entry), L"", FILE_READ_DATA | FILE_READ_ATTRIBUTES, kShareFile,
                                  FILE_NON_DIRECTORY_FILE | (through ? 0 : FILE_OPEN_REPARSE_POINT));
    if (!reopened) return std::unexpected(failure(reopened.error()));
    if (!*reopened) return std::unexpected(failure(ERROR_INVALID_FUNCTION));
    if (through) {
      auto same = same_regular_file(handle_of(**entry), handle_of(**reopened));
      if (!same) return std::unexpected(failure(same.error()));
      if (!*same) return std::unexpected(failure(ERROR_FILE_INVALID));
    }
    readable = std::move(**reopened);
  }
  return ContainedFile(std::move(**entry), std::move(readable), root_.get(), std::string());
}

std::expected<FileAttributes, std::string> ContainedFile::attributes() const {
  if (!handle_.valid()) return FileAttributes{FileType::Other, 0};
  auto type = type_of(handle_of(handle_));
  if (!type) return std::unexpected(failure(type.error()));
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(handle_of(handle_), FileStandardInfo, &standard, sizeof standard)) {
    return std::unexpected(failure(::GetLastError()));
  }
  const LONGLONG size = standard.EndOfFile.QuadPart;
  return FileAttributes{*type, size > 0 ? static_cast<std::uint64_t>(size) : 0};
}

std::expected<std::string, std::string> ContainedFile::read_up_to(std::uint64_t budget) const {
  auto inspected = attributes();
  if (!inspected) return std::unexpected(std::move(inspected.error()));
  if (inspected->type != FileType::Regular || !read_handle_.valid()) {
    return std::unexpected(failure(ERROR_INVALID_FUNCTION));
  }
  const HANDLE file = handle_of(read_handle_);

  return detail::read_from_start(
      budget, inspected->size,
      [file](char* into, std::size_t want, std::uint64_t offset) -> std::expected<std::size_t, std::string> {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (::ReadFile(file, into, static_cast<DWORD>(want), &got, &at)) return got;
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        return std::unexpected(failure(error));
      });
}

}  // namespace sarvel::platform
