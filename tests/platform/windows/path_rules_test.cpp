#include "platform/windows/path_rules.h"

#include <gtest/gtest.h>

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
