#include "platform/directory_capability.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sarvel::platform {
namespace {

namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path path_of(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Removes the tree at `path` (a \\?\ path): through the usual path forms a
// file "CON" would be the console, and a deep tree past their length limit.
void remove_extended(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE found = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (found != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_extended(inner);
      } else {
        ::DeleteFileW(inner.c_str());
      }
    } while (::FindNextFileW(found, &entry));
    ::FindClose(found);
  }
  ::RemoveDirectoryW(path.c_str());
}

void remove_tree(const fs::path& path) { remove_extended(L"\\\\?\\" + path.wstring()); }

// A handle of another opener, closed with the test.
struct OtherOpener {
  HANDLE handle;
  OtherOpener(const fs::path& path, DWORD access, DWORD share)
      : handle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr)) {}
  ~OtherOpener() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  OtherOpener(const OtherOpener&) = delete;
  OtherOpener& operator=(const OtherOpener&) = delete;
};

// A bundle root holding a file "a" and "sub\b", inside a parent that holds
// the file "outside": every escape would reach that one.
class WindowsDirectoryCapability : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = fs::temp_directory_path() /
              ("sarvel-wincap-" + std::to_string(::GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    remove_tree(parent_);
    root_ = parent_ / "root";
    fs::create_directories(root_ / "sub");
    write_file(parent_ / "outside", "secret");
    write_file(root_ / "a", "inside");
    write_file(root_ / "sub" / "b", "nested");
  }
  void TearDown() override {
    capability_.reset();
    remove_tree(parent_);
  }

  const DirectoryCapability& capability() {
    if (!capability_) {
      // value() throws on a failure, which fails the test that asked.
      auto canonical = canonical_path(utf8_of(root_));
      EXPECT_TRUE(canonical.has_value()) << canonical.error();
      auto opened = DirectoryCapability::open(canonical.value());
      EXPECT_TRUE(opened.has_value()) << opened.error();
      capability_.emplace(std::move(opened.value()));
    }
    return *capability_;
  }

  // The bytes of `parts` beneath the root, or the failure's text.
  std::expected<std::string, std::string> read(std::vector<std::string_view> parts, std::uint64_t budget = 1024) {
    auto file = capability().open_file(parts);
    if (!file) return std::unexpected(file.error());
    return file->read_up_to(budget);
  }

  fs::path parent_;
  fs::path root_;
  std::optional<DirectoryCapability> capability_;
};

TEST_F(WindowsDirectoryCapability, CanonicalPathFollowsTheSystemsOwnForm) {
  auto canonical = canonical_path(utf8_of(root_));
  ASSERT_TRUE(canonical.has_value()) << canonical.error();
  EXPECT_TRUE(canonical->starts_with("\\\\?\\")) << *canonical;
  EXPECT_TRUE(is_absolute_path(*canonical));
  EXPECT_TRUE(is_directory(*canonical));

  // Forward solidi, "." and ".." steps and another case name the same directory.
  std::string spelled = utf8_of(root_);
  for (char& c : spelled) c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(canonical_path(spelled + "/./SUB/.."), canonical);

  // Names beyond ASCII go through UTF-16 and back unchanged.
  const std::string name = "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80";
  fs::create_directory(root_ / path_of(name));
  auto beyond = canonical_path(utf8_of(root_) + "\\" + name);
  ASSERT_TRUE(beyond.has_value()) << beyond.error();
  EXPECT_EQ(*beyond, *canonical + "\\" + name);

  auto file = canonical_path(utf8_of(root_ / "a"));
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_FALSE(is_directory(*file));
}

TEST_F(WindowsDirectoryCapability, RootsLongerThanTheShortPathLimitAreOpened) {
  std::wstring long_root = L"\\\\?\\" + root_.wstring();
  for (int i = 0; i < 6; ++i) {
    long_root += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(::CreateDirectoryW(long_root.c_str(), nullptr)) << ::GetLastError();
  }
  ASSERT_TRUE(::CreateDirectoryW((long_root + L"\\inner").c_str(), nullptr)) << ::GetLastError();
  HANDLE file = ::CreateFileW((long_root + L"\\inner\\f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, "deep", 4, &written, nullptr));
  ::CloseHandle(file);

  // Spelled without the \\?\ prefix and with a ".." step.
  const std::string spelled = utf8_of(fs::path(long_root.substr(4))) + "\\inner\\..";
  ASSERT_GT(spelled.size(), 400u);
  EXPECT_TRUE(is_directory(spelled));
  auto opened = DirectoryCapability::open(spelled);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  auto inner = opened->open_file(std::vector<std::string_view>{"inner", "f"});
  ASSERT_TRUE(inner.has_value()) << inner.error();
  EXPECT_EQ(inner->read_up_to(10), "deep");

  // Wine answers GetFinalPathNameByHandleW for such a path with "more
  // data" whatever the buffer.
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "the canonical form of a long path is not given by wine";
  }
  auto canonical = canonical_path(spelled);
  ASSERT_TRUE(canonical.has_value()) << canonical.error();
  EXPECT_EQ(*canonical, "\\\\?\\" + utf8_of(fs::path(long_root.substr(4))));
}

TEST_F(WindowsDirectoryCapability, CanonicalPathFailuresCarryTheSystemsText) {
  EXPECT_EQ(canonical_path(utf8_of(root_ / "missing")), std::unexpected(error_description(ERROR_FILE_NOT_FOUND)));
  // Not UTF-8: the lone byte \xff names nothing.
  EXPECT_EQ(canonical_path(utf8_of(root_) + "\\\xff"),
            std::unexpected(error_description(ERROR_NO_UNICODE_TRANSLATION)));
  EXPECT_EQ(canonical_path(utf8_of(root_) + std::string("\0x", 2)),
            std::unexpected(error_description(ERROR_INVALID_NAME)));
  EXPECT_FALSE(is_directory(utf8_of(root_) + "\\\xff"));
  EXPECT_FALSE(is_directory(utf8_of(root_ / "missing")));
}

TEST_F(WindowsDirectoryCapability, RootMustBeADirectory) {
  auto file = DirectoryCapability::open(*canonical_path(utf8_of(root_ / "a")));
  EXPECT_EQ(file.error(), error_description(ERROR_DIRECTORY));
  auto missing = DirectoryCapability::open(utf8_of(root_ / "missing"));
  EXPECT_EQ(missing.error(), error_description(ERROR_FILE_NOT_FOUND));
}

// Wine shows the Unix tree as drive Z:, its devices among its files: a
// device reached through a name like a file's, as a device or a pipe could
// be on Windows through a link or a drive mapped to it.
TEST_F(WindowsDirectoryCapability, ADeviceReachedAsAFileIsNeverRead) {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    GTEST_SKIP() << "a device among the files of a disk is wine's";
  }
  // Only its name is given; no link of it is followed, nothing is read.
  EXPECT_EQ(canonical_path("Z:\\dev\\null"), "\\\\?\\Z:\\dev\\null");
  EXPECT_FALSE(is_directory("Z:\\dev\\null"));
  EXPECT_EQ(DirectoryCapability::open("Z:\\dev\\null").error(), error_description(ERROR_DIRECTORY));
  auto devices = DirectoryCapability::open("Z:\\dev");
  ASSERT_TRUE(devices.has_value()) << devices.error();
  auto null = devices->open_file(std::vector<std::string_view>{"null"});
  ASSERT_TRUE(null.has_value()) << null.error();
  EXPECT_EQ(null->attributes()->type, FileType::Other);
  EXPECT_EQ(null->read_up_to(10), std::unexpected(error_description(ERROR_INVALID_FUNCTION)));
}

TEST_F(WindowsDirectoryCapability, HeldRootCannotBeMovedAway) {
  (void)capability();
  const fs::path moved = parent_ / "moved";
  EXPECT_FALSE(::MoveFileW(root_.c_str(), moved.c_str()));
  EXPECT_EQ(::GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(read({"a"}), "inside");
}

TEST_F(WindowsDirectoryCapability, ReadsFilesBeneathTheRoot) {
  EXPECT_EQ(read({"a"}), "inside");
  EXPECT_EQ(read({"sub", "b"}), "nested");
  // Names compare without case, as elsewhere on Windows.
  EXPECT_EQ(read({"SUB", "B"}), "nested");
}

TEST_F(WindowsDirectoryCapability, NamesThatTryToLeaveTheRootAreRefused) {
  const std::string invalid = error_description(ERROR_INVALID_NAME);
  const std::string not_found = error_description(ERROR_FILE_NOT_FOUND);
  const std::string path_not_found = error_description(ERROR_PATH_NOT_FOUND);
  const std::string drive_relative = "C:" + utf8_of(parent_ / "outside");
  const std::string absolute = utf8_of(parent_ / "outside");
  struct Case {
    std::vector<std::string_view> parts;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, invalid},
      {{".."}, invalid},
      {{"..", "outside"}, invalid},
      {{"sub", "..", "..", "outside"}, invalid},
      {{"."}, invalid},
      {{"", "a"}, invalid},
      {{"..\\outside"}, invalid},
      {{"\\outside"}, invalid},
      {{"sub\\..\\..\\outside"}, invalid},
      {{"sub/../../outside"}, invalid},
      {{absolute}, invalid},
      {{drive_relative}, invalid},
      {{"C:outside"}, invalid},
      {{"\\\\?\\C:\\"}, invalid},
      {{"\\\\localhost\\C$"}, invalid},
      {{"a:s"}, invalid},
      {{"a::$DATA"}, invalid},
      {{std::string_view("a\0x", 3)}, invalid},
      // Device names are plain names here; none exists in the root.
      {{"CON"}, not_found},
      {{"NUL"}, not_found},
      {{"nul.txt"}, not_found},
      {{"COM1"}, not_found},
      {{"sub", "AUX"}, not_found},
      // Trailing dots and spaces are kept, so they do not reach "a" or "sub".
      {{"a."}, not_found},
      {{"a "}, not_found},
      {{"a. . "}, not_found},
      {{"sub.", "b"}, path_not_found},
      {{"sub ", "b"}, path_not_found},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view part : c.parts) shown.append(part).append(" | ");
    EXPECT_EQ(read(c.parts), std::unexpected(c.error)) << shown;
  }
}

TEST_F(WindowsDirectoryCapability, TrailingDotsAndDeviceNamesAreNamesAsWritten) {
  // Made through \\?\ paths, which keep a name as it is written.
  const std::wstring base = L"\\\\?\\" + fs::absolute(root_).wstring() + L"\\";
  const std::pair<const wchar_t*, std::string_view> made[] = {{L"a.", "dotted"}, {L"a ", "spaced"}, {L"CON", "console"}};
  for (const auto& [name, bytes] : made) {
    HANDLE file = ::CreateFileW((base + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
  }
  EXPECT_EQ(read({"a."}), "dotted");
  EXPECT_EQ(read({"a "}), "spaced");
  EXPECT_EQ(read({"a"}), "inside");
  EXPECT_EQ(read({"CON"}), "console");
}

TEST_F(WindowsDirectoryCapability, OnlyARegularFileIsRead) {
  auto directory = capability().open_file(std::vector<std::string_view>{"sub"});
  ASSERT_TRUE(directory.has_value()) << directory.error();
  EXPECT_EQ(directory->attributes()->type, FileType::Directory);
  EXPECT_EQ(directory->read_up_to(10), std::unexpected(error_description(ERROR_INVALID_FUNCTION)));
  // A step that is a file or missing: the path is not found, as the
  // system says of a whole path.
  EXPECT_EQ(read({"a", "b"}), std::unexpected(error_description(ERROR_PATH_NOT_FOUND)));
  EXPECT_EQ(read({"missing", "b"}), std::unexpected(error_description(ERROR_PATH_NOT_FOUND)));
  EXPECT_EQ(read({"sub", "missing"}), std::unexpected(error_description(ERROR_FILE_NOT_FOUND)));
}

TEST_F(WindowsDirectoryCapability, ReadsWithinTheBudgetFromTheStartEachTime) {
  auto file = capability().open_file(std::vector<std::string_view>{"a"});
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_EQ(file->attributes()->type, FileType::Regular);
  EXPECT_EQ(file->attributes()->size, 6u);
  EXPECT_EQ(file->read_up_to(0), "");
  EXPECT_EQ(file->read_up_to(4), "insi");
  EXPECT_EQ(file->read_up_to(6), "inside");
  EXPECT_EQ(file->read_up_to(7), "inside");

  // Larger than any first guess of the buffer.
  std::string large(300000, 'x');
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  write_file(root_ / "large", large);
  EXPECT_EQ(read({"large"}, large.size() + 1), large);
  EXPECT_EQ(read({"large"}, 70000), large.substr(0, 70000));
}

TEST_F(WindowsDirectoryCapability, FilesOpenForWritingByOthersAreStillRead) {
  const fs::path a = root_ / "a";
  {
    OtherOpener writer(a, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE);
    auto file = capability().open_file(std::vector<std::string_view>{"a"});
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->read_up_to(100), "inside");
    // What the writer adds is seen by the next read, from the start.
    DWORD written = 0;
    ASSERT_TRUE(::SetFilePointer(writer.handle, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(::WriteFile(writer.handle, "!!", 2, &written, nullptr));
    EXPECT_EQ(file->read_up_to(100), "inside!!");
  }
  {
    // An opener that may delete or rename the file (an editor saving it).
    OtherOpener writer(a, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read({"a"}), "inside!!");
  }
  {
    // A directory on the way held open by another opener.
    OtherOpener directory(root_ / "sub", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(directory.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read({"sub", "b"}), "nested");
  }
  {
    // An opener that shares nothing keeps every other opener out.
    OtherOpener exclusive(a, GENERIC_READ, 0);
    ASSERT_NE(exclusive.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read({"a"}), std::unexpected(error_description(ERROR_SHARING_VIOLATION)));
  }
}

}  // namespace
}  // namespace sarvel::platform
