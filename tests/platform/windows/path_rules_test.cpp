#include "platform/windows/path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace sarvel::platform::windows {
namespace {

using namespace std::string_view_literals;

TEST(WindowsPathRules, AbsolutePathForms) {
  struct Case {
    std::string_view path;
    bool absolute;
  };
  const Case cases[] = {
      {"C:\\", true},
      {"C:/", true},
      {"z:\\tmp\\bundle", true},
      {"Z:/tmp/bundle", true},
      {"\\\\server\\share", true},
      {"//server/share/x", true},
      {"\\\\?\\C:\\x", true},
      {"\\\\?\\UNC\\server\\share", true},
      {"\\\\.\\C:\\x", true},
      // Drive-relative: the current directory of drive C.
      {"C:", false},
      {"C:x", false},
      {"C:..\\x", false},
      // Rooted on the current drive.
      {"\\x", false},
      {"/x", false},
      {"x\\y", false},
      {"", false},
      {"\\\\", false},
      {"\\\\\\x", false},
      {"1:\\x", false},
      {"\xc3\xa9:\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute) << c.path;
}

TEST(WindowsPathRules, ExtendedFormsOfFullPaths) {
  struct Case {
    std::wstring_view full;
    std::optional<std::wstring_view> extended;  // none: a device, never opened
  };
  constexpr std::wstring_view kVolume = L"\\\\?\\Volume{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}\\x";
  const Case cases[] = {
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"z:\\tmp\\bundle", L"\\\\?\\z:\\tmp\\bundle"},
      {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      // Taken as written, whatever the case of its words.
      {L"\\\\?\\Z:\\x", L"\\\\?\\Z:\\x"},
      {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\?\\unc\\server\\share", L"\\\\?\\unc\\server\\share"},
      {kVolume, kVolume},
      {L"\\\\?\\volume{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}\\",
       L"\\\\?\\volume{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}\\"},
      // A drive in the device form is the drive path.
      {L"\\\\.\\C:\\x", L"\\\\?\\C:\\x"},
      // Devices: the drive or volume itself, and everything else of the two
      // namespaces.
      {L"\\\\?\\C:", std::nullopt},
      {L"\\\\.\\C:", std::nullopt},
      {L"\\\\?\\C:x", std::nullopt},
      {L"\\\\?\\C:/x", std::nullopt},
      {L"\\\\?\\Volume{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", std::nullopt},
      {L"\\\\?\\Volume{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5}\\x", std::nullopt},
      {L"\\\\?\\Volume{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5g}\\x", std::nullopt},
      {L"\\\\?\\Volume{0a1b2c3d04e5f-6a7b-8c9d-0e1f2a3b4c5d}\\x", std::nullopt},
      {L"\\\\.\\Volume{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}\\x", std::nullopt},
      {L"\\\\?\\UNC", std::nullopt},
      {L"\\\\?\\UNC\\", std::nullopt},
      {L"\\\\?\\UNC\\\\pipe\\x", std::nullopt},
      {L"\\\\.\\UNC\\server\\share", std::nullopt},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", std::nullopt},
      {L"\\\\?\\pipe\\x", std::nullopt},
      {L"\\\\.\\pipe\\x", std::nullopt},
      {L"\\\\.\\mailslot\\x", std::nullopt},
      {L"\\\\.\\CON", std::nullopt},
      {L"\\\\.\\NUL", std::nullopt},
      {L"\\\\.\\COM1", std::nullopt},
      {L"\\\\.\\CONIN$", std::nullopt},
      {L"\\\\.\\PhysicalDrive0", std::nullopt},
      {L"\\\\?\\", std::nullopt},
      {L"\\\\.\\", std::nullopt},
      {L"\\\\?", std::nullopt},
      {L"\\\\.", std::nullopt},
      // The namespaces with other separators, which only a text taken as
      // written could still hold.
      {L"//?/C:/x", std::nullopt},
      {L"\\\\?/C:\\x", std::nullopt},
      {L"//./C:/x", std::nullopt},
      // A server named like a namespace is a server.
      {L"\\\\?x\\share", L"\\\\?\\UNC\\?x\\share"},
      {L"\\\\.x\\share", L"\\\\?\\UNC\\.x\\share"},
      // A share of files, whatever its server, and a pipe beneath it.
      {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"},
      {L"\\\\localhost\\c$\\x", L"\\\\?\\UNC\\localhost\\c$\\x"},
      {L"\\\\localhost\\pipes\\x", L"\\\\?\\UNC\\localhost\\pipes\\x"},
      {L"\\\\localhost\\ipc\\x", L"\\\\?\\UNC\\localhost\\ipc\\x"},
      {L"\\\\pipe\\mailslot2", L"\\\\?\\UNC\\pipe\\mailslot2"},
      {L"\\\\server\\share\\pipe\\x", L"\\\\?\\UNC\\server\\share\\pipe\\x"},
      {L"\\\\?\\UNC\\server\\share\\IPC$", L"\\\\?\\UNC\\server\\share\\IPC$"},
      // Names that only start or end like the refused ones below: a ";" after
      // a server's first character, a share with a dot and a name, dots
      // before or after a folder's name or after a space, and a folder's
      // stream.
      {L"\\\\server;x\\share", L"\\\\?\\UNC\\server;x\\share"},
      {L"\\\\server\\;share\\x", L"\\\\?\\UNC\\server\\;share\\x"},
      {L"\\\\server\\.share\\x", L"\\\\?\\UNC\\server\\.share\\x"},
      {L"\\\\server\\...x\\y", L"\\\\?\\UNC\\server\\...x\\y"},
      {L"\\\\?\\UNC\\server\\share\\.x\\y", L"\\\\?\\UNC\\server\\share\\.x\\y"},
      {L"\\\\?\\UNC\\server\\share\\x..\\y", L"\\\\?\\UNC\\server\\share\\x..\\y"},
      {L"\\\\?\\UNC\\server\\share\\ .\\y", L"\\\\?\\UNC\\server\\share\\ .\\y"},
      {L"\\\\server\\share\\x:y", L"\\\\?\\UNC\\server\\share\\x:y"},
      {L"\\\\?\\UNC\\server\\share\\x::$DATA", L"\\\\?\\UNC\\server\\share\\x::$DATA"},
      // A host's pipes and mailslots and their share, in either form, any
      // case and any separators.
      {L"\\\\localhost\\pipe\\x", std::nullopt},
      {L"\\\\127.0.0.1\\pipe\\x", std::nullopt},
      {L"\\\\localhost\\PIPE\\x", std::nullopt},
      {L"\\\\localhost\\Pipe", std::nullopt},
      {L"\\\\localhost\\pipe\\", std::nullopt},
      {L"\\\\localhost\\mailslot\\x", std::nullopt},
      {L"\\\\localhost\\MailSlot", std::nullopt},
      {L"\\\\localhost\\IPC$\\x", std::nullopt},
      {L"\\\\localhost\\Ipc$", std::nullopt},
      {L"\\\\localhost\\ipc$\\", std::nullopt},
      {L"\\\\localhost\\pipe.\\x", std::nullopt},
      {L"\\\\localhost\\pipe \\x", std::nullopt},
      {L"\\\\localhost\\IPC$. .", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\mailslot.\\x", std::nullopt},
      {L"\\\\localhost\\pipe.x\\y", L"\\\\?\\UNC\\localhost\\pipe.x\\y"},
      {L"//localhost/PIPE/x", std::nullopt},
      {L"\\\\localhost/pipe\\x", std::nullopt},
      {L"\\\\a/b\\pipe\\x", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\pipe\\x", std::nullopt},
      {L"\\\\?\\unc\\LOCALHOST\\PIPE\\x", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\pipe", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\pipe\\", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\MAILSLOT\\x", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\iPc$", std::nullopt},
      {L"\\\\?\\UNC\\localhost/pipe/x", std::nullopt},
      {L"\\\\?\\UNC\\a/b\\pipe\\x", std::nullopt},
      {L"\\\\.\\UNC\\localhost\\pipe\\x", std::nullopt},
      // A server of no name or a wildcard's, and no share.
      {L"\\\\*\\mailslot\\x", std::nullopt},
      {L"\\\\*\\share", std::nullopt},
      {L"\\\\..\\com1", std::nullopt},
      {L"\\\\..\\share\\x", std::nullopt},
      {L"\\\\?\\UNC\\.\\pipe\\x", std::nullopt},
      {L"\\\\?\\UNC\\.\\share", std::nullopt},
      {L"\\\\?\\UNC\\..\\share", std::nullopt},
      {L"\\\\?\\UNC\\?\\share\\x", std::nullopt},
      {L"\\\\?\\UNC\\*\\mailslot\\x", std::nullopt},
      {L"\\\\?\\UNC\\/share", std::nullopt},
      {L"\\\\localhost", std::nullopt},
      {L"\\\\localhost\\", std::nullopt},
      {L"\\\\localhost\\\\share", std::nullopt},
      {L"\\\\?\\UNC\\localhost", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\\\share", std::nullopt},
      // A network provider's name before the host's: the share read would be
      // the host's name.
      {L"\\\\;LanmanRedirector\\localhost\\IPC$", std::nullopt},
      {L"\\\\?\\UNC\\;LanmanRedirector\\localhost\\pipe\\x", std::nullopt},
      {L"\\\\?\\UNC\\;LanmanRedirector/localhost\\share", std::nullopt},
      {L"\\\\?\\UNC\\;\\share", std::nullopt},
      // A share of dots and spaces only, none when they are dropped.
      {L"\\\\localhost\\.\\pipe", std::nullopt},
      {L"\\\\localhost\\..\\pipe", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\...\\pipe", std::nullopt},
      {L"\\\\localhost\\. \\pipe", std::nullopt},
      {L"\\\\localhost\\ .\\pipe", std::nullopt},
      {L"\\\\server\\ \\x", std::nullopt},
      // A "." or ".." anywhere, or a name that dropping trailing dots and
      // spaces makes one, at either separator: what is opened is passed on
      // unresolved. A full path holds one where normalisation made it: wine
      // makes share\...\x share\..\x, and share\. .\x share\. \x.
      {L"\\\\?\\UNC\\localhost\\x\\..\\pipe", std::nullopt},
      {L"\\\\?\\UNC\\server\\share\\.\\x", std::nullopt},
      {L"\\\\?\\UNC\\server\\share\\x\\..", std::nullopt},
      {L"\\\\?\\UNC\\server\\share/../x", std::nullopt},
      {L"\\\\?\\UNC\\server\\share\\.. \\x", std::nullopt},
      {L"\\\\?\\UNC\\server\\share\\. .\\x", std::nullopt},
      {L"\\\\?\\UNC\\server\\share\\...\\x", std::nullopt},
      {L"\\\\server\\share\\..\\x", std::nullopt},
      {L"\\\\server\\share\\. \\x", std::nullopt},
      {L"\\\\. \\share", std::nullopt},
      {L"\\\\?\\UNC\\.. \\share", std::nullopt},
      // A share holding a colon: a stream's name.
      {L"\\\\localhost\\pipe::$DATA", std::nullopt},
      {L"\\\\localhost\\pipe:stream", std::nullopt},
      {L"\\\\localhost\\IPC$::$DATA", std::nullopt},
      {L"\\\\?\\UNC\\localhost\\pipe:x\\y", std::nullopt},
      {L"\\\\server\\share:x", std::nullopt},
      // No full path at all.
      {L"", std::nullopt},
      {L"\\\\\\x", std::nullopt},
      {L"\\x", std::nullopt},
      {L"x", std::nullopt},
      {L"C:x", std::nullopt},
  };
  const std::wstring device = L"(a device)";
  for (const Case& c : cases) {
    EXPECT_EQ(extended_path(c.full).value_or(device), c.extended ? std::wstring(*c.extended) : device)
        << std::wstring(c.full);
  }
}

TEST(WindowsPathRules, PlainComponents) {
  struct Case {
    std::string_view name;
    bool plain;
  };
  // Device names and trailing dots or spaces pass: opened relative to a
  // directory at the native level they are names like any other.
  const Case cases[] = {
      {"a", true},        {"a.vodur_sch", true}, {"...", true},     {"a.", true},    {"a ", true},
      {"CON", true},      {"NUL", true},         {"\xc3\xbc", true}, {"", false},     {".", false},
      {"..", false},      {"a\\b", false},       {"\\", false},     {"a/b", false},  {"f:s", false},
      {"C:", false},      {"a::$DATA", false},   {"a\0b"sv, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_component(c.name), c.plain) << c.name;
}

TEST(WindowsPathRules, ReparseTagDecision) {
  constexpr std::uint32_t kArchive = 0x20;
  struct Case {
    std::uint32_t attributes;
    std::uint32_t tag;
    FileType type;
  };
  const Case cases[] = {
      {kArchive, 0, FileType::Regular},
      {kAttributeDirectory, 0, FileType::Directory},
      // Name surrogates: symbolic links to a file or a directory, junctions
      // (mount points), and the links of the Linux subsystem.
      {kAttributeReparsePoint, 0xA000000C, FileType::SymbolicLink},
      {kAttributeReparsePoint | kAttributeDirectory, 0xA000000C, FileType::SymbolicLink},
      {kAttributeReparsePoint | kAttributeDirectory, 0xA0000003, FileType::SymbolicLink},
      {kAttributeReparsePoint | kArchive, 0xA000001D, FileType::SymbolicLink},
      // Other tags keep the object what it is: deduplicated, compressed and
      // cloud-held files are read, a cloud-held directory is a directory.
      {kAttributeReparsePoint | kArchive, 0x80000013, FileType::Regular},
      {kAttributeReparsePoint, 0x80000017, FileType::Regular},
      {kAttributeReparsePoint, 0x9000001A, FileType::Regular},
      {kAttributeReparsePoint | kAttributeDirectory, 0x9000001A, FileType::Directory},
      // The tag means nothing without the reparse-point attribute.
      {kArchive, 0xA000000C, FileType::Regular},
      {kAttributeDirectory, 0xA0000003, FileType::Directory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_type_of(c.attributes, c.tag), c.type) << std::hex << c.attributes << " " << c.tag;
  }
}

}  // namespace
}  // namespace sarvel::platform::windows
