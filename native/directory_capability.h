// The bundle root as a directory capability: every file is opened beneath
// the root's descriptor so that no path, link or race can leave the root.
// Failures carry the operating system's error text.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace sarvel::platform {

// An owned descriptor, closed when dropped.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// The operating system's description of errno `code`.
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
  ContainedFile(FileDescriptor path_fd, FileDescriptor read_fd, int root_fd, std::string relative)
      : path_fd_(std::move(path_fd)), read_fd_(std::move(read_fd)), root_fd_(root_fd), relative_(std::move(relative)) {}

  FileDescriptor path_fd_;
  FileDescriptor read_fd_;  // open for reading; only for a regular file
  int root_fd_;  // borrowed from the capability, which outlives the file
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

  void close() { fd_.reset(); }

 private:
  explicit DirectoryCapability(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

namespace detail {

// The two ways of opening beneath a root, exposed for their tests: the
// kernel's contained resolution, and a walk of one component at a time.
// Both return an O_PATH descriptor or an errno value.
std::expected<FileDescriptor, int> open_beneath_resolve(int root, const std::string& relative, int flags);
std::expected<FileDescriptor, int> open_beneath_walk(int root, const std::string& relative, int flags);

}  // namespace detail

}  // namespace sarvel::platform
