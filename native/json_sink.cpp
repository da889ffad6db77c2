/*
 * Puts numbers and ids into text for the counting, string and stream sinks, which must agree byte
 * for byte because the count sizes or admits the later output.
 */
#include "native/json_sink.h"

namespace sarvel {
namespace {

std::string_view decimal(std::uint64_t value, char (&digits)[20]) {
  // The largest value, 18446744073709551615, has exactly 20 digits, so the conversion cannot run
  // out of room; the view points into the caller's array.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

void CountingSink::u64(std::uint64_t value) {
  char digits[20];
  size_ += decimal(value, digits).size();
}

void StringSink::id(const RowId& id) {
  if (!id.is_bytes()) return string(id.view());
  char text[38];
  out_.append(quoted_row_id(id.bytes(), text));
}

void StringSink::u64(std::uint64_t value) {
  char digits[20];
  out_.append(decimal(value, digits));
}

FdSink::FdSink(platform::StandardStream stream)
    : stream_(stream), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

void FdSink::id(const RowId& id) {
  if (!id.is_bytes()) return string(id.view());
  char text[38];
  raw(quoted_row_id(id.bytes(), text));
}

void FdSink::u64(std::uint64_t value) {
  char digits[20];
  raw(decimal(value, digits));
}

void FdSink::write_out(std::string_view bytes) {
  // One failed write leaves ok_ false, so later bytes are dropped.
  if (ok_ && !bytes.empty()) ok_ = platform::write_all(stream_, bytes);
}

void FdSink::flush() {
  write_out(std::string_view(buffer_.get(), used_));
  // Reset even after a failure, so raw() still finds room.
  used_ = 0;
}

bool FdSink::finish() {
  flush();
  return ok_;
}

}  // namespace sarvel
