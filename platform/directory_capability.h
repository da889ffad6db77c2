// The bundle root as a directory capability: every file is opened beneath
// the root's handle so that no path, link or race can leave the root.
// Failures carry the operating system's error text.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace sarvel::platform {

// An owned handle of the operating system (a descriptor, or the value of a
// handle), closed when dropped. Holds kInvalid when it owns nothing.
class FileHandle {
 public:
  using Value = std::intptr_t;
  static constexpr Value kInvalid = -1;

  FileHandle() = default;
  explicit FileHandle(Value value) : value_(value) {}
  FileHandle(FileHandle&& other) noexcept : value_(other.value_) { other.value_ = kInvalid; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  Value get() const { return value_; }
  bool valid() const { return value_ != kInvalid; }
  void reset();

 private:
  Value value_ = kInvalid;
};

// The operating system's description of its error `code` (an errno value,
// or a system error code where the system has its own).
std::string error_description(int code);

bool is_absolute_path(std::string_view path);

// The canonical form of `path` with every link followed.
std::expected<std::string, std::string> canonical_path(std::string_view path);

// False also when the attributes cannot be read.
bool is_directory(std::string_view path);

enum class FileType : std::uint8_t { Regular, Directory, SymbolicLink, Other };

struct FileAttributes {
  FileType type = FileType::Other;
  std::uint64_t size = 0;
};

// A file opened beneath the root. Anything but a regular file is held
// only as a path, so it is inspected before anything can block on it or be
// triggered by opening it; a regular file is also opened for reading.
class ContainedFile {
 public:
  std::expected<FileAttributes, std::string> attributes() const;

  // Reads at most `budget` bytes. Refuses anything but a regular file and
  // an object that was swapped since it was opened.
  std::expected<std::string, std::string> read_up_to(std::uint64_t budget) const;

 private:
  friend class DirectoryCapability;
  ContainedFile(FileHandle handle, FileHandle read_handle, FileHandle::Value root, std::string relative)
      : handle_(std::move(handle)), read_handle_(std::move(read_handle)), root_(root), relative_(std::move(relative)) {}

  FileHandle handle_;
  FileHandle read_handle_;  // open for reading; only for a regular file
  FileHandle::Value root_;  // borrowed from the capability, which outlives the file
  std::string relative_;
};

class DirectoryCapability {
 public:
  // Opens `canonical` as a directory; refuses a link or anything else.
  static std::expected<DirectoryCapability, std::string> open(std::string_view canonical);

  // Opens `parts` (plain names, joined beneath the root) without following
  // any link and without leaving the root; a link as the last part is
  // opened as the link itself. A regular file that cannot be opened for
  // reading fails here.
  std::expected<ContainedFile, std::string> open_file(std::span<const std::string_view> parts) const;

  void close() { root_.reset(); }

 private:
  explicit DirectoryCapability(FileHandle root) : root_(std::move(root)) {}
  FileHandle root_;
};

}  // namespace sarvel::platform
