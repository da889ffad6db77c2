// Where the design-facts result goes, written twice by the same code: first
// counted, so that a result over its ceiling fails before anything is kept,
// then written into a text sized once from the count, or streamed to
// standard output in pieces once the whole is known to fit.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/compiled_schematic_graph/graph_storage.h"
#include "native/json_escape.h"
#include "platform/process_io.h"

namespace sarvel {

// The 38 bytes of an id held as bytes, quotes included.
inline std::string_view quoted_row_id(const RowIdBytes& bytes, char (&text)[38]) {
  text[0] = '"';
  write_row_id_text(bytes, text + 1);
  text[37] = '"';
  return {text, sizeof text};
}

// Adds up what it is given.
class CountingSink {
 public:
  void raw(std::string_view bytes) { size_ += bytes.size(); }
  void string(std::string_view text) { size_ += 2 + json_escaped_size(text); }
  void id(const RowId& id) {
    if (id.is_bytes()) {
      size_ += 38;
    } else {
      string(id.view());
    }
  }
  void u64(std::uint64_t value);
  // Bytes counted elsewhere.
  void add(std::uint64_t bytes) { size_ += bytes; }
  std::uint64_t size() const { return size_; }

 private:
  std::uint64_t size_ = 0;
};

// Appends to a text whose room the caller reserved.
class StringSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void raw(std::string_view bytes) { out_.append(bytes); }
  void string(std::string_view text) {
    out_.push_back('"');
    for_each_escaped_piece(text, [&](std::string_view piece) {
      out_.append(piece);
      return true;
    });
    out_.push_back('"');
  }
  void id(const RowId& id);
  void u64(std::uint64_t value);

 private:
  std::string& out_;
};

// Writes to a standard stream through a buffer of 1 MiB; a run longer than
// the buffer goes out from where it lies. After a failed write nothing more
// is written, and `ok()` says so.
class FdSink {
 public:
  explicit FdSink(platform::StandardStream stream);
  void raw(std::string_view bytes) {
    if (bytes.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    flush();
    if (bytes.size() >= kBufferSize) {
      write_out(bytes);
      return;
    }
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
  void string(std::string_view text) {
    raw("\"");
    for_each_escaped_piece(text, [&](std::string_view piece) {
      raw(piece);
      return true;
    });
    raw("\"");
  }
  void id(const RowId& id);
  void u64(std::uint64_t value);
  // Writes what is buffered; true when every write so far succeeded.
  bool finish();

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  void flush();
  void write_out(std::string_view bytes);

  platform::StandardStream stream_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace sarvel
