// The S-expression writer of the netlist text: one form per line, two spaces
// of indentation per level, every ")" on its own line, quoted atoms with four
// escapes. Every byte is checked against the output bound before it is
// appended, so the text never grows past it.
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kNetlistOutputLimitMessage = "VoDur netlist output exceeds max_output_bytes";
inline constexpr std::string_view kNetlistEmitterStateMessage = "VoDur netlist emitter state is invalid";

// Where a streaming emitter hands its text, in pieces.
class NetlistTextSink {
 public:
  virtual void write(std::string_view bytes) = 0;

 protected:
  ~NetlistTextSink() = default;
};

// Owned by one netlist write; a failed emitter is not used again. A
// counting emitter keeps no text, only its length and its first failure:
// a writer runs one to size the buffer of the emitter that writes. A
// streaming emitter keeps a stretch of text at a time and hands it on.
class NetlistEmitter {
 public:
  explicit NetlistEmitter(std::uint64_t max_output_bytes, bool counting = false)
      : max_output_bytes_(max_output_bytes), counting_(counting) {}
  NetlistEmitter(std::uint64_t max_output_bytes, NetlistTextSink& sink);

  // Room for the whole text, which a counting emitter measured.
  void reserve(std::uint64_t bytes);
  std::uint64_t size() const { return size_; }

  [[nodiscard]] std::expected<void, CoreError> open_form(std::string_view keyword);
  [[nodiscard]] std::expected<void, CoreError> write_quoted_atom(std::string_view text);
  [[nodiscard]] std::expected<void, CoreError> close_form();
  // The atom is written even when `value` is empty.
  [[nodiscard]] std::expected<void, CoreError> write_leaf_form(std::string_view keyword, std::string_view value);
  // The atom is left out when `value` is empty.
  [[nodiscard]] std::expected<void, CoreError> write_leaf_form_bare_if_empty(std::string_view keyword,
                                                                             std::string_view value);
  // The text with its final newline; the buffer itself, not a copy.
  [[nodiscard]] std::expected<std::string, CoreError> finish_netlist_output() &&;
  // The final newline, and what is kept handed on.
  [[nodiscard]] std::expected<void, CoreError> finish_netlist_stream() &&;

  std::uint64_t depth() const { return depth_; }

 private:
  std::expected<void, CoreError> append(std::string_view bytes);
  // A line break and the indentation of `depth`, when they and `then` more
  // bytes fit.
  std::expected<void, CoreError> write_break(std::uint64_t depth, std::uint64_t then);
  void put_spaces(std::uint64_t spaces);

  // Most pieces are a few bytes: a streaming emitter hands on stretches of
  // this size, and a piece longer than one from where it lies.
  static constexpr std::size_t kStretchBytes = std::size_t{64} << 10;

  // Appends bytes already checked against the bound.
  void put(std::string_view bytes) {
    size_ += bytes.size();
    if (sink_ == nullptr) {
      if (!counting_) output_.append(bytes);
    } else if (bytes.size() <= kStretchBytes - stretch_used_) {
      if (!bytes.empty()) std::memcpy(stretch_.get() + stretch_used_, bytes.data(), bytes.size());
      stretch_used_ += bytes.size();
    } else {
      hand_on(bytes);
    }
  }
  void hand_on(std::string_view bytes);

  std::string output_;
  std::uint64_t size_ = 0;
  std::uint64_t depth_ = 0;
  std::uint64_t max_output_bytes_ = 0;
  bool counting_ = false;
  NetlistTextSink* sink_ = nullptr;
  std::unique_ptr<char[]> stretch_;
  std::size_t stretch_used_ = 0;
};

}  // namespace sarvel
