// Standard streams through their handles, byte for byte: no console mode
// and no newline translation of a C runtime stands between.
#include "platform/process_io.h"

#include <windows.h>
#include <shellapi.h>  // CommandLineToArgvW

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/pages.h"
#include "platform/windows/system_text.h"

namespace sarvel::platform {
namespace {

constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;
// A window is opened at most this far past the bytes read, so the buffer
// never holds much more than the request.
constexpr std::size_t kMaxWindowStep = std::size_t{8} << 20;
// One call moves at most this much: a count is 32 bits wide.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

std::size_t round_to_pages(std::size_t bytes) {
  const std::size_t page = page_size();
  return (bytes + page - 1) / page * page;
}

// The capacity after `capacity` in a reserved window: doubling while small,
// then a few megabytes at a time.
std::size_t next_window_capacity(std::size_t capacity) {
  return capacity + std::clamp(capacity, kFirstCapacity, kMaxWindowStep);
}

// Bytes left to read in the file `file`, or none when it is not a file on
// a disk whose size and position can be had.
std::optional<std::size_t> remaining_file_bytes(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER size;
  LARGE_INTEGER at;
  const LARGE_INTEGER none{};
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, none, &at, FILE_CURRENT)) return std::nullopt;
  if (size.QuadPart < 0 || at.QuadPart >= size.QuadPart) return 0;
  const auto left = static_cast<std::uint64_t>(size.QuadPart - (at.QuadPart > 0 ? at.QuadPart : 0));
  return static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX - 1));
}

HANDLE stream_handle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// First, every DLL loaded from now on comes from the system directory,
// never from the executable's or the current one. No signal ends a run on a
// closed pipe here; what remains is that a failing drive or file never
// stops the run with a dialog box.
void start_process() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The command line as the system keeps it, in UTF-16, split by the
// system's own rules.
std::optional<std::vector<std::string>> command_arguments(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> args(std::in_place);
  args->reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    auto arg = windows::utf8_from_utf16(words[i]);
    if (!arg) {
      args.reset();
      break;
    }
    args->push_back(std::move(*arg));
  }
  LocalFree(words);
  return args;
}

bool write_all(StandardStream stream, std::string_view bytes) {
  const HANDLE out = stream_handle(stream);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxTransfer));
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), want, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

InputBuffer::~InputBuffer() {
  if (data_ != nullptr) (void)VirtualFree(data_, 0, MEM_RELEASE);
}

// Only where the window's address space was refused: a new block and a
// copy, as pages cannot be moved here.
void InputBuffer::reserve(std::size_t capacity, bool) {
  const std::size_t bytes = round_to_pages(std::max<std::size_t>(capacity, 1));
  if (bytes <= mapped_) return;
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) throw std::bad_alloc();
  if (data_ != nullptr) {
    std::memcpy(p, data_, size_);
    (void)VirtualFree(data_, 0, MEM_RELEASE);
  }
  data_ = static_cast<char*>(p);
  mapped_ = bytes;
  writable_ = bytes;
}

// Address space only, uncharged until committed; the system has no large
// pages to align it to.
bool InputBuffer::reserve_window(std::size_t limit) {
  const std::size_t bytes = round_to_pages(std::max<std::size_t>(limit, 1));
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (p == nullptr) return false;
  data_ = static_cast<char*>(p);
  mapped_ = bytes;
  writable_ = 0;
  return true;
}

void InputBuffer::open_window(std::size_t capacity) {
  const std::size_t end = std::min(round_to_pages(capacity), mapped_);
  if (end <= writable_) return;
  if (VirtualAlloc(data_ + writable_, end - writable_, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
  writable_ = end;
}

// Decommits the pages past the last byte; the address space stays with
// the buffer until it is released whole.
void InputBuffer::close_window() {
  const std::size_t keep = std::max(round_to_pages(size_), round_to_pages(1));
  if (keep >= writable_) return;
  (void)VirtualFree(data_ + keep, writable_ - keep, MEM_DECOMMIT);
  writable_ = keep;
}

struct InputReader {
  static std::expected<InputBuffer, std::string> read(HANDLE in, std::size_t limit);
};

// Every stream is read into a window reserved for the whole limit; a file
// on disk opens its remaining size plus one byte at once, so its end is
// seen without growing.
std::expected<InputBuffer, std::string> InputReader::read(HANDLE in, std::size_t limit) {
  InputBuffer buffer;
  const std::optional<std::size_t> remaining = remaining_file_bytes(in);
  const bool window = buffer.reserve_window(limit);
  std::size_t capacity = remaining ? std::min(*remaining, limit - 1) + 1 : kFirstCapacity;
  capacity = std::min(capacity, limit);
  if (window) {
    buffer.open_window(capacity);
  } else {
    buffer.reserve(capacity, false);
  }
  while (buffer.size_ < limit) {
    if (buffer.size_ == capacity) {
      capacity = std::min(window ? next_window_capacity(capacity) : std::max(capacity * 2, kFirstCapacity), limit);
      if (window) {
        buffer.open_window(capacity);
      } else {
        buffer.reserve(capacity, false);
      }
    }
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity - buffer.size_, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(in, buffer.data_ + buffer.size_, want, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe closing its end is the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return std::unexpected(windows::system_message(error));
    }
    if (got == 0) break;
    buffer.size_ += got;
  }
  if (window) buffer.close_window();
  return buffer;
}

std::expected<InputBuffer, std::string> read_standard_input(std::size_t limit) {
  return InputReader::read(GetStdHandle(STD_INPUT_HANDLE), limit);
}

}  // namespace sarvel::platform
