#include "platform/process_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/posix/input.h"

namespace sarvel::platform {
namespace {

constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;
constexpr int kPipeBytes = 1 << 20;
constexpr std::size_t kLargePagesFrom = std::size_t{4} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// A window is opened at most this far past the bytes read, so the buffer
// never holds much more than the request.
constexpr std::size_t kMaxWindowStep = std::size_t{8} << 20;
// One read asks for at most this much, so a single call never has to be
// split by the kernel's own limit.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

std::size_t round_to_pages(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

std::size_t round_to_large_pages(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

// The capacity after `capacity` in a reserved window: doubling while small,
// then whole large pages at a time.
std::size_t next_window_capacity(std::size_t capacity) {
  return capacity + std::clamp(capacity, kFirstCapacity, kMaxWindowStep);
}

// Bytes left to read in the regular file `fd` of size `size`.
std::size_t remaining_file_bytes(int fd, off_t size) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at <= 0) return static_cast<std::size_t>(size);
  return at >= size ? 0 : static_cast<std::size_t>(size - at);
}

// A wider pipe lets the writer hand over more per read, so a large request
// costs fewer wake-ups. Only a hint: the pipe's own size stands if refused.
void widen_pipe(int fd) {
  const int current = ::fcntl(fd, F_GETPIPE_SZ);
  if (current >= 0 && current < kPipeBytes) (void)::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

bool write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void start_process() { std::signal(SIGPIPE, SIG_IGN); }

// Arguments are bytes here; they are handed on as they came.
std::optional<std::vector<std::string>> command_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

bool write_all(StandardStream stream, std::string_view bytes) {
  return write_fd(stream == StandardStream::Output ? 1 : 2, bytes);
}

InputBuffer::~InputBuffer() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

void InputBuffer::reserve(std::size_t capacity, bool populate) {
  const std::size_t bytes = round_to_pages(std::max<std::size_t>(capacity, 1));
  if (bytes <= mapped_) return;
  // Pages of an anonymous mapping are touched only when written, and
  // mremap moves the pages already read instead of copying them.
  const std::size_t old_bytes = mapped_;
  void* p = data_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, mapped_, bytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  mapped_ = bytes;
  writable_ = bytes;
  // When the new pages are all about to be written, faulting them in with
  // one call is cheaper than one fault each; a kernel without it faults
  // them one at a time as before.
  if (populate) {
    // Large pages, where the kernel gives them, make a large request a few
    // dozen faults instead of thousands.
    if (bytes - old_bytes >= kLargePagesFrom) (void)::madvise(data_ + old_bytes, bytes - old_bytes, MADV_HUGEPAGE);
    (void)::madvise(data_ + old_bytes, bytes - old_bytes, MADV_POPULATE_WRITE);
  }
}

bool InputBuffer::reserve_window(std::size_t limit) {
  const std::size_t bytes = round_to_large_pages(std::max<std::size_t>(limit, 1));
  // Address space only, inaccessible and uncharged until opened; one large
  // page more than needed, so that the window can start on a large page.
  void* p = ::mmap(nullptr, bytes + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  char* raw = static_cast<char*>(p);
  const std::size_t head = (kLargePage - reinterpret_cast<std::uintptr_t>(raw) % kLargePage) % kLargePage;
  if (head != 0) (void)::munmap(raw, head);
  (void)::munmap(raw + head + bytes, kLargePage - head);
  data_ = raw + head;
  mapped_ = bytes;
  writable_ = 0;
  // Every large page of the window may then be one fault instead of 512;
  // where the kernel gives none, the advice is ignored.
  (void)::madvise(data_, mapped_, MADV_HUGEPAGE);
  return true;
}

void InputBuffer::open_window(std::size_t capacity) {
  const std::size_t end = std::min(round_to_pages(capacity), mapped_);
  if (end <= writable_) return;
  if (::mprotect(data_ + writable_, end - writable_, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  // The reads are about to write all of it: one call faults it in.
  (void)::madvise(data_ + writable_, end - writable_, MADV_POPULATE_WRITE);
  writable_ = end;
}

void InputBuffer::close_window() {
  // Keeps the large page that holds the last byte whole, and hands back
  // the pages opened past it and the window never opened.
  const std::size_t keep = std::max(std::min(writable_, round_to_large_pages(size_)), round_to_pages(1));
  if (keep >= mapped_) return;
  (void)::munmap(data_ + keep, mapped_ - keep);
  mapped_ = keep;
  writable_ = std::min(writable_, keep);
}

struct InputReader {
  static std::expected<InputBuffer, std::string> read(int fd, std::size_t limit);
};

std::expected<InputBuffer, std::string> InputReader::read(int fd, std::size_t limit) {
  InputBuffer buffer;
  struct stat st {};
  const bool inspected = ::fstat(fd, &st) == 0;
  const bool regular = inspected && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (inspected && S_ISFIFO(st.st_mode) && limit > kFirstCapacity) widen_pipe(fd);
  // Anything but a regular file grows as it is read, within a window
  // reserved up front for the whole limit; where even the address space
  // cannot be had, the mapping grows by remapping instead.
  const bool window = !regular && buffer.reserve_window(limit);
  std::size_t capacity = regular ? remaining_file_bytes(fd, st.st_size) + 1 : kFirstCapacity;
  capacity = std::min(capacity, limit);
  if (window) {
    buffer.open_window(capacity);
  } else {
    buffer.reserve(capacity, regular);
  }
  while (buffer.size_ < limit) {
    if (buffer.size_ == capacity) {
      if (window) {
        capacity = std::min(next_window_capacity(capacity), limit);
        buffer.open_window(capacity);
      } else {
        capacity = capacity > limit / 2 ? limit : std::max(capacity * 2, kFirstCapacity);
        capacity = std::min(capacity, limit);
        buffer.reserve(capacity, false);
      }
    }
    const std::size_t want = std::min(capacity - buffer.size_, kMaxReadBytes);
    const ssize_t n = ::read(fd, buffer.data_ + buffer.size_, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    buffer.size_ += static_cast<std::size_t>(n);
  }
  if (window) buffer.close_window();
  return buffer;
}

std::expected<InputBuffer, std::string> read_all_input(int fd, std::size_t limit) {
  return InputReader::read(fd, limit);
}

std::expected<InputBuffer, std::string> read_standard_input(std::size_t limit) { return read_all_input(0, limit); }

}  // namespace sarvel::platform
