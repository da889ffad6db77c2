// The process's side of the engine: its arguments, its standard streams
// and the set-up a run needs before it reads or writes anything.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel::platform {

// Prepares the process for one run: a closed output pipe must end the run
// with status 1, not kill it.
void start_process();

// The command-line arguments (the program name first) as UTF-8, or none
// when one of them is not Unicode text.
std::optional<std::vector<std::string>> command_arguments(int argc, char** argv);

enum class StandardStream { Output, Error };

// Writes all of `bytes`, unchanged, to `stream`; false when a write fails.
bool write_all(StandardStream stream, std::string_view bytes);

// A request read once into one buffer: never zero-filled, never copied when
// it grows, never larger than the caller's limit. Move-only, so the request
// is never copied by accident.
class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  ~InputBuffer();

  std::string_view view() const { return {data_, size_}; }

 private:
  friend struct InputReader;  // the platform's reader, which fills it
  // Grows the buffer to hold `capacity` bytes, faulting the new pages in
  // at once with `populate`; throws std::bad_alloc when it cannot grow.
  void reserve(std::size_t capacity, bool populate);
  // Reserves address space for `limit` bytes, aligned to a large page where
  // the system has them, with nothing yet readable or writable; false when
  // it cannot be had.
  bool reserve_window(std::size_t limit);
  // Makes the reserved window readable and writable up to `capacity` bytes
  // and faults the new pages in; throws std::bad_alloc when refused.
  void open_window(std::size_t capacity);
  // Once read, hands back what the request does not need.
  void close_window();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;    // bytes mapped, a whole number of pages
  std::size_t writable_ = 0;  // of those, the bytes open to reading and writing
};

// Reads standard input to its end, but never more than `limit` bytes. A
// regular file is read into room for its remaining size plus one byte, so
// its end is seen without growing; anything else is read into address
// space reserved for the whole limit (on large-page boundaries where the
// system has them), opened a step at a time just ahead of the reads (or,
// where that space cannot be had, grown geometrically, moving the pages
// already read rather than copying them where the system can). A read failure gives the platform's description; a buffer
// that cannot be mapped raises std::bad_alloc like any other allocation.
std::expected<InputBuffer, std::string> read_standard_input(std::size_t limit);

}  // namespace sarvel::platform
