// Linux form of the directory capability: openat2 with contained resolution,
// or a component walk with O_NOFOLLOW where the kernel lacks openat2.
#include "platform/directory_capability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/open_beneath.h"
#include "platform/read_from_start.h"

namespace sarvel::platform {
namespace {

// Our own copy of the kernel's argument record for openat2; its layout and
// flag values are the system call's ABI.
struct OpenHow {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
// Together these two make the kernel refuse any link on the way and any step that leaves the
// starting directory.
constexpr std::uint64_t kResolveNoSymlinks = 0x04;
constexpr std::uint64_t kResolveBeneath = 0x08;

// O_PATH gives a descriptor that can be inspected but not read, and with O_NOFOLLOW a link as the
// last part is opened as the link itself.
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place, and O_NOCTTY keeps
// a terminal from becoming the controlling one.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Once openat2 has said ENOSYS there is no point in asking again.
bool g_openat2_missing = false;

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISLNK(mode)) return FileType::SymbolicLink;
  return FileType::Other;
}

// Whether `fd` is a regular file and the same object as `inspected`.
bool same_regular_file(int fd, const struct stat& inspected) {
  // Device and inode together identify an object. The comparison holds because the inspected
  // object is still open in the caller, so its inode number cannot be reused meanwhile.
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == inspected.st_dev &&
         st.st_ino == inspected.st_ino;
}

// Tries the system call first and falls back to the walk on ENOSYS alone. Other errors, such as
// ELOOP for a link, are real answers and go back to the caller.
std::expected<FileHandle, int> open_beneath(int root, const std::string& relative, int flags) {
  if (!g_openat2_missing) {
    auto fd = detail::open_beneath_resolve(root, relative, flags);
    if (fd || fd.error() != ENOSYS) return fd;
    g_openat2_missing = true;
  }
  return detail::open_beneath_walk(root, relative, flags);
}

// The descriptor a handle holds: descriptors are small non-negative ints.
int fd_of(const FileHandle& handle) { return static_cast<int>(handle.get()); }

}  // namespace

// Marking the handle invalid makes a second reset, or the destructor after it, do nothing, so a
// descriptor number reused elsewhere is not closed by mistake.
void FileHandle::reset() {
  if (value_ >= 0) ::close(static_cast<int>(value_));
  value_ = kInvalid;
}

std::string error_description(int code) { return std::strerror(code); }

bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::expected<std::string, std::string> canonical_path(std::string_view path) {
  // A NUL would silently cut the path short.
  if (has_nul(path)) return std::unexpected(error_description(EINVAL));
  std::string owned(path);
  // Given a null buffer, realpath allocates the result itself, which is why it is freed after the
  // copy.
  char* resolved = ::realpath(owned.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(error_description(errno));
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Uses stat, so a link to a directory counts as a directory, unlike in DirectoryCapability::open.
bool is_directory(std::string_view path) {
  if (has_nul(path)) return false;
  struct stat st {};
  std::string owned(path);
  return ::stat(owned.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace detail {

std::expected<FileHandle, int> open_beneath_resolve(int root, const std::string& relative, int flags) {
#ifdef SYS_openat2
  // The mode must be zero when no file is created, or the kernel rejects the call with EINVAL.
  OpenHow how{static_cast<std::uint64_t>(flags), 0, kResolveBeneath | kResolveNoSymlinks};
  for (;;) {
    long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof(how));
    if (fd >= 0) return FileHandle(fd);
    // EAGAIN: a concurrent rename raced the contained lookup; it is safe to retry.
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(errno);
  }
#else
  (void)root;
  (void)relative;
  (void)flags;
  return std::unexpected(ENOSYS);
#endif
}

// Opens one component at a time, each relative to the directory just opened, so replacing a parent
// during the walk cannot redirect it. Any ".." is refused, even in "a/../b", which would stay
// beneath the root.
std::expected<FileHandle, int> open_beneath_walk(int root, const std::string& relative, int flags) {
  if (relative.empty()) return std::unexpected(ENOENT);
  if (relative.front() == '/') return std::unexpected(EXDEV);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    if (part == "..") return std::unexpected(EXDEV);
    // Empty and "." parts are dropped: "a//b/./c" becomes a, b, c.
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  if (parts.empty()) return std::unexpected(ENOENT);

  FileHandle current;
  // A plain int, since the root is borrowed and must not be closed here; `current` owns the
  // directories opened on the way.
  int dir = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int fd = ::openat(dir, parts[i].c_str(), kPathFlags);
    if (fd < 0) return std::unexpected(errno);
    FileHandle next(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(errno);
    // O_PATH with O_NOFOLLOW succeeds on a link, so the open alone does not stop one; the type has
    // to be checked before going through it.
    if (S_ISLNK(st.st_mode)) return std::unexpected(ELOOP);
    if (!S_ISDIR(st.st_mode)) return std::unexpected(ENOTDIR);
    // The move closes the previous directory, which is no longer needed once its child is open.
    current = std::move(next);
    dir = fd_of(current);
  }
  for (;;) {
    int fd = ::openat(dir, parts.back().c_str(), flags | O_NOFOLLOW);
    if (fd >= 0) return FileHandle(fd);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

}  // namespace detail

// O_NOFOLLOW refuses a link just as the last component; links earlier in the path are still
// followed, so callers pass a canonical path.
std::expected<DirectoryCapability, std::string> DirectoryCapability::open(std::string_view canonical) {
  if (has_nul(canonical)) return std::unexpected(error_description(EINVAL));
  std::string owned(canonical);
  int fd = ::open(owned.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(error_description(errno));
  FileHandle root(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(error_description(errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(error_description(ENOTDIR));
  return DirectoryCapability(std::move(root));
}

std::expected<ContainedFile, std::string> DirectoryCapability::open_file(
    std::span<const std::string_view> parts) const {
  // Parts {"sub", "a.txt"} become "sub/a.txt"; no parts at all give an empty path, which fails
  // with ENOENT.
  std::string relative;
  for (std::string_view part : parts) {
    if (has_nul(part)) return std::unexpected(error_description(EINVAL));
    if (!relative.empty()) relative.push_back('/');
    relative.append(part);
  }
  const int root = fd_of(root_);
  auto fd = open_beneath(root, relative, kPathFlags);
  if (!fd) return std::unexpected(error_description(fd.error()));
  // An O_PATH descriptor opens without read permission; a regular file is
  // opened for reading now, so a file that cannot be read fails as unopenable.
  FileHandle readable;
  struct stat inspected {};
  if (::fstat(fd_of(*fd), &inspected) == 0 && S_ISREG(inspected.st_mode)) {
    auto opened = open_beneath(root, relative, kReadFlags);
    if (!opened) return std::unexpected(error_description(opened.error()));
    // The path was resolved twice, and another file may have been put there in between; ESTALE
    // reports that.
    if (!same_regular_file(fd_of(*opened), inspected)) return std::unexpected(error_description(ESTALE));
    readable = std::move(*opened);
  }
  // The file keeps the root's descriptor number without owning it, so the capability must not be
  // closed before the last read_up_to.
  return ContainedFile(std::move(*fd), std::move(readable), root_.get(), std::move(relative));
}

// Describes the object held since the open, not whatever the name leads to now; for a link, that
// is the link itself.
std::expected<FileAttributes, std::string> ContainedFile::attributes() const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return std::unexpected(error_description(errno));
  return FileAttributes{type_of(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

// Checks the type, resolves the name again and compares identities, then reads through the
// descriptor from open_file. The one opened for the comparison is O_PATH and cannot be read.
std::expected<std::string, std::string> ContainedFile::read_up_to(std::uint64_t budget) const {
  struct stat inspected {};
  if (::fstat(fd_of(handle_), &inspected) != 0) return std::unexpected(error_description(errno));
  if (!S_ISREG(inspected.st_mode)) return std::unexpected(error_description(EINVAL));

  if (!read_handle_.valid()) return std::unexpected(error_description(EINVAL));
  // The name must still lead to the object that was opened.
  auto current = open_beneath(static_cast<int>(root_), relative_, kPathFlags);
  if (!current) return std::unexpected(error_description(current.error()));
  if (!same_regular_file(fd_of(*current), inspected)) return std::unexpected(error_description(ESTALE));
  const int fd = fd_of(read_handle_);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(error_description(errno));

  // A size that is not positive becomes 0, so a negative value cannot turn into a huge unsigned
  // one.
  const std::uint64_t announced = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return detail::read_from_start(
      budget, announced,
      [fd](char* into, std::size_t want, std::uint64_t offset) -> std::expected<std::size_t, std::string> {
        for (;;) {
          // pread takes an explicit offset and leaves the descriptor's own position alone, so
          // repeated calls on the same file each start afresh. A short count is passed on as it
          // is, and 0 means end of file.
          ssize_t got = ::pread(fd, into, want, static_cast<off_t>(offset));
          if (got >= 0) return static_cast<std::size_t>(got);
          if (errno != EINTR) return std::unexpected(error_description(errno));
        }
      });
}

}  // namespace sarvel::platform
