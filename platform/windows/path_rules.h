// The decisions of the Windows directory capability that need no system
// call, kept apart so that they can be tested without the objects they
// judge (wine, for one, cannot show a symbolic link or a junction).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory_capability.h"

namespace sarvel::platform::windows {

// File attribute bits and the reparse tag bit, as the system defines them.
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kTagNameSurrogate = 0x20000000;

// A drive letter with a separator (C:\, C:/), or two leading separators
// and a name (\\server\share, \\?\ and \\.\ forms). C:x and \x are not:
// they depend on the current directory of a drive or on the current drive.
bool is_absolute_windows_path(std::string_view path);

// The extended-length form (\\?\C:\..., \\?\UNC\server\..., \\?\Volume{...}\...)
// of a full path as the system forms it, in which a path of any length is
// opened as written; none for a path in the device namespace. Of the forms
// that start \\?\ or \\.\ only a path on a drive (\\.\C:\x is taken as
// \\?\C:\x), a UNC path and a path on a volume name files; every other one
// (a pipe, a mailslot, a console, a serial port, a DOS device name,
// GLOBALROOT, the device of a drive or volume itself) names a device, which
// is not opened at all: opening one can connect to a pipe's server or
// start a device. So does a UNC path that names no share of files: one
// without a server's name or a share, one whose server is "?" or "*" or a
// network provider's name (";name", before the host's), one whose share is
// only dots and spaces or holds a colon, one with a "." or ".." (or a name
// that trailing dots and spaces make one) anywhere, and one on a host's
// pipe, mailslot or IPC$ share, which connects to that host's pipes and
// mailslots.
std::optional<std::wstring> extended_path(std::wstring_view full);

// Whether `name`, opened relative to a directory, can only name an entry
// of that directory: not empty, not "." or "..", and without a separator,
// a colon (a drive or an alternate data stream) or a NUL.
bool is_plain_component(std::string_view name);

// What an object of these attributes is taken for. A name surrogate (a
// symbolic link or a junction) is a link, never followed, whatever it
// points at; a reparse point of any other tag is what its attributes say,
// so a file that the system stores its own way is still read.
FileType file_type_of(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace sarvel::platform::windows
