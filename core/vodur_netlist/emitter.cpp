#include "core/vodur_netlist/emitter.h"

#include <limits>

#include "core/vodur_netlist/limits.h"

namespace sarvel {
namespace {

std::unexpected<CoreError> output_limit() { return std::unexpected(netlist_limit_error(kNetlistOutputLimitMessage)); }
std::unexpected<CoreError> state_error() { return std::unexpected(netlist_schematic_error(kNetlistEmitterStateMessage)); }

}  // namespace

std::expected<void, CoreError> NetlistEmitter::append(std::string_view bytes) {
  if (bytes.size() > max_output_bytes_ || output_.size() > max_output_bytes_ - bytes.size()) return output_limit();
  output_.append(bytes);
  return {};
}

std::expected<void, CoreError> NetlistEmitter::write_indent(std::uint64_t depth) {
  if (depth >= (std::uint64_t{1} << 63)) return state_error();
  const std::uint64_t spaces = 2 * depth;
  // Each space is tested alone; appending as many as fit gives the same
  // bytes and the same failure.
  const std::uint64_t room = max_output_bytes_ - output_.size();
  if (spaces > room) {
    output_.append(room, ' ');
    return output_limit();
  }
  output_.append(spaces, ' ');
  return {};
}

std::expected<void, CoreError> NetlistEmitter::open_form(std::string_view keyword) {
  if (!output_.empty()) {
    SARVEL_TRY(append("\n"));
    SARVEL_TRY(write_indent(depth_));
  }
  SARVEL_TRY(append("("));
  SARVEL_TRY(append(keyword));
  if (depth_ != std::numeric_limits<std::uint64_t>::max()) ++depth_;
  return {};
}

std::expected<void, CoreError> NetlistEmitter::write_quoted_atom(std::string_view text) {
  SARVEL_TRY(append(" \""));
  std::size_t i = 0;
  std::size_t plain = 0;  // start of the run of bytes written unchanged
  auto flush = [&](std::size_t end) -> std::expected<void, CoreError> {
    // A run of unchanged characters; each is tested whole, so on failure
    // the characters that still fit are appended.
    const std::string_view run = text.substr(plain, end - plain);
    const std::uint64_t room = max_output_bytes_ - output_.size();
    if (run.size() <= room) {
      output_.append(run);
      return {};
    }
    std::size_t fit = static_cast<std::size_t>(room);
    while (fit > 0 && fit < run.size() && (static_cast<unsigned char>(run[fit]) & 0xC0) == 0x80) --fit;
    output_.append(run.substr(0, fit));
    return output_limit();
  };
  for (; i < text.size(); ++i) {
    std::string_view escape;
    switch (text[i]) {
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      default: continue;
    }
    SARVEL_TRY(flush(i));
    SARVEL_TRY(append(escape));
    plain = i + 1;
  }
  SARVEL_TRY(flush(text.size()));
  return append("\"");
}

std::expected<void, CoreError> NetlistEmitter::close_form() {
  if (depth_ == 0) return state_error();
  --depth_;
  SARVEL_TRY(append("\n"));
  SARVEL_TRY(write_indent(depth_));
  return append(")");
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

std::expected<std::string, CoreError> NetlistEmitter::finish_netlist_output() && {
  if (depth_ != 0) return state_error();
  SARVEL_TRY(append("\n"));
  return std::move(output_);
}

}  // namespace sarvel
