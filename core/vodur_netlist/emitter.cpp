/*
 * Writes nested parenthesised forms as indented text, and fails before a piece would take the text
 * past the output bound. A caller opens a form, writes its atoms and inner forms, and closes it;
 * depth_ follows the nesting and must be back at zero before either finish call. Text goes through
 * put, which advances size_ and then keeps the bytes, copies them to the stretch buffer or passes
 * them to hand_on. The finish calls add the last newline, and the streaming one also flushes the
 * stretch, so its sink lacks the tail until then.
 */
#include "core/vodur_netlist/emitter.h"

#include <algorithm>
#include <limits>

#include "core/vodur_netlist/limits.h"

namespace sarvel {
namespace {

std::unexpected<CoreError> output_limit() { return std::unexpected(netlist_limit_error(kNetlistOutputLimitMessage)); }
std::unexpected<CoreError> state_error() { return std::unexpected(netlist_schematic_error(kNetlistEmitterStateMessage)); }

constexpr std::string_view kSpaces = "                                                                ";

// Nothing reads the text of a failed emitter, so a piece that does not fit
// whole fails without writing the part of it that would: the first piece
// past the bound fails, whatever its size.
bool fits(std::uint64_t used, std::uint64_t max, std::uint64_t bytes) { return bytes <= max - used; }

}  // namespace

NetlistEmitter::NetlistEmitter(std::uint64_t max_output_bytes, NetlistTextSink& sink)
    : max_output_bytes_(max_output_bytes),
      sink_(&sink),
      stretch_(std::make_unique_for_overwrite<char[]>(kStretchBytes)) {}

// Called by put for a piece larger than the room left in the stretch. Kept text is written first
// so that the sink receives bytes in order: with 65,000 bytes kept and 1,000 more arriving, the
// 65,000 go out and the 1,000 start the stretch again.
void NetlistEmitter::hand_on(std::string_view bytes) {
  if (stretch_used_ != 0) sink_->write(std::string_view(stretch_.get(), stretch_used_));
  stretch_used_ = 0;
  if (bytes.size() >= kStretchBytes) {
    sink_->write(bytes);
    return;
  }
  std::memcpy(stretch_.get(), bytes.data(), bytes.size());
  stretch_used_ = bytes.size();
}

void NetlistEmitter::reserve(std::uint64_t bytes) { output_.reserve(static_cast<std::size_t>(bytes)); }

std::expected<void, CoreError> NetlistEmitter::append(std::string_view bytes) {
  if (!fits(size_, max_output_bytes_, bytes.size())) return output_limit();
  put(bytes);
  return {};
}

void NetlistEmitter::put_spaces(std::uint64_t spaces) {
  for (std::uint64_t left = spaces; left > 0;) {
    const std::uint64_t n = std::min<std::uint64_t>(left, kSpaces.size());
    put(kSpaces.substr(0, n));
    left -= n;
  }
}

// A line break and the indentation of `depth`, checked as one piece.
std::expected<void, CoreError> NetlistEmitter::write_break(std::uint64_t depth, std::uint64_t then) {
  // Keeps the doubling below from wrapping.
  if (depth >= (std::uint64_t{1} << 63)) return state_error();
  const std::uint64_t spaces = 2 * depth;
  // Each sum is formed only after the previous check has shown that it stays within the bound, so
  // none can wrap.
  if (!fits(size_, max_output_bytes_, 1) || !fits(size_ + 1, max_output_bytes_, spaces) ||
      !fits(size_ + 1 + spaces, max_output_bytes_, then)) {
    return output_limit();
  }
  put("\n");
  put_spaces(spaces);
  return {};
}

std::expected<void, CoreError> NetlistEmitter::open_form(std::string_view keyword) {
  const std::uint64_t head = 1 + keyword.size();
  // The very first form starts the text without a line break. The keyword is counted in `head` and
  // written as it stands, with no escaping.
  if (size_ != 0) {
    SARVEL_TRY(write_break(depth_, head));
  } else if (!fits(size_, max_output_bytes_, head)) {
    return output_limit();
  }
  put("(");
  put(keyword);
  if (depth_ != std::numeric_limits<std::uint64_t>::max()) ++depth_;
  return {};
}

std::expected<void, CoreError> NetlistEmitter::write_quoted_atom(std::string_view text) {
  SARVEL_TRY(append(" \""));
  std::size_t plain = 0;  // start of the run of bytes written unchanged
  // Unchanged bytes are appended as whole runs between escapes: for a"b the pieces are a, then \"
  // and then b. Bytes of multi-byte UTF-8 characters are all 0x80 or above, so none is taken for
  // an escape.
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view escape;
    switch (text[i]) {
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      default: continue;
    }
    SARVEL_TRY(append(text.substr(plain, i - plain)));
    SARVEL_TRY(append(escape));
    plain = i + 1;
  }
  SARVEL_TRY(append(text.substr(plain)));
  return append("\"");
}

std::expected<void, CoreError> NetlistEmitter::close_form() {
  if (depth_ == 0) return state_error();
  // Lowered first so that the ")" lines up with the "(" of its form; the 1 reserves room for the
  // ")" itself.
  --depth_;
  SARVEL_TRY(write_break(depth_, 1));
  put(")");
  return {};
}

std::expected<void, CoreError> NetlistEmitter::write_leaf_form(std::string_view keyword, std::string_view value) {
  SARVEL_TRY(open_form(keyword));
  SARVEL_TRY(write_quoted_atom(value));
  return close_form();
}

std::expected<void, CoreError> NetlistEmitter::write_leaf_form_bare_if_empty(std::string_view keyword,
                                                                             std::string_view value) {
  SARVEL_TRY(open_form(keyword));
  if (!value.empty()) SARVEL_TRY(write_quoted_atom(value));
  return close_form();
}

std::expected<void, CoreError> NetlistEmitter::finish_netlist_stream() && {
  if (depth_ != 0) return state_error();
  SARVEL_TRY(append("\n"));
  if (stretch_used_ != 0) sink_->write(std::string_view(stretch_.get(), stretch_used_));
  stretch_used_ = 0;
  return {};
}

std::expected<std::string, CoreError> NetlistEmitter::finish_netlist_output() && {
  if (depth_ != 0) return state_error();
  SARVEL_TRY(append("\n"));
  return std::move(output_);
}

}  // namespace sarvel
