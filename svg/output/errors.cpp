// The kind names and the fixed message table, the debug quoting of texts, and the constructors
// of the shared errors.
#include "svg/output/errors.h"

#include <array>
#include <utility>

namespace sarvel::svg {

namespace {

// Indexed by the numeric value of SvgErrorKind, so the order must follow the enum. A kind added
// there needs its name at the same position and a larger array size.
constexpr std::array<std::string_view, 11> kKindNames = {
    "InvalidContext", "InvalidDocument",    "InvalidViewport", "UnsupportedSelector",
    "ResourceLimit",  "UnsupportedFitText", "EmptyBounds",     "ArithmeticOverflow",
    "UnbalancedBlock", "Serialization",     "Other"};

// The kind is stored beside the text because the table is not all overflows: the oval pad entry is
// InvalidDocument and the context entry count is InvalidContext.
struct FixedMessage {
  std::string_view message;
  SvgErrorKind kind;
};

// Indexed by FixedSvgError.
constexpr std::array<FixedMessage, 16> kFixedMessages = {{
    {"SVG dash length overflowed", SvgErrorKind::ArithmeticOverflow},
    {"SVG render work overflowed", SvgErrorKind::ArithmeticOverflow},
    {"SVG byte count overflowed", SvgErrorKind::ArithmeticOverflow},
    {"SVG element count overflowed", SvgErrorKind::ArithmeticOverflow},
    {"fitted viewport height exceeds u64", SvgErrorKind::ArithmeticOverflow},
    {"block depth overflowed", SvgErrorKind::ArithmeticOverflow},
    {"text line offset overflowed", SvgErrorKind::ArithmeticOverflow},
    {"text line position overflowed", SvgErrorKind::ArithmeticOverflow},
    {"non-circular oval pad has no centerline", SvgErrorKind::InvalidDocument},
    {"text line step overflowed", SvgErrorKind::ArithmeticOverflow},
    {"text block height overflowed", SvgErrorKind::ArithmeticOverflow},
    {"text centered offset overflowed", SvgErrorKind::ArithmeticOverflow},
    {"text bottom offset overflowed", SvgErrorKind::ArithmeticOverflow},
    {"viewport X offset overflowed", SvgErrorKind::ArithmeticOverflow},
    {"viewport Y offset overflowed", SvgErrorKind::ArithmeticOverflow},
    {"SVG context entry count overflowed", SvgErrorKind::InvalidContext},
}};

}  // namespace

// The array access is unchecked, so the kind must be one of the 11 declared values.
std::string_view svg_error_kind_name(SvgErrorKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// Works byte by byte and copies whatever it does not escape, so printable multi-byte UTF-8 comes
// through unchanged. An empty text gives just the two quotes.
std::string debug_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto hex_escape = [](std::string& out, unsigned v) {
    out += "\\u{";
    if (v >= 0x10) out += kHex[(v >> 4) & 0xF];
    out += kHex[v & 0xF];
    out += '}';
  };
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative, pass the c
    // < 0x20 test and be escaped as controls.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          hex_escape(out, c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // U+0080 to U+009F, the C1 controls.
          hex_escape(out, static_cast<unsigned char>(text[++i]));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// The kind is written bare and only the message is quoted, as in SvgError { kind: ResourceLimit,
// message: "points exceeds the configured limit" }.
std::string svg_error_debug_text(const SvgError& error) {
  std::string out = "SvgError { kind: ";
  out += svg_error_kind_name(error.kind);
  out += ", message: ";
  out += debug_quoted(error.message);
  out += " }";
  return out;
}

SvgError limit_exceeded_error(std::string_view quantity) {
  std::string m(quantity);
  m += " exceeds the configured limit";
  return SvgError{SvgErrorKind::ResourceLimit, std::move(m)};
}

SvgError overflow_error(std::string_view quantity) {
  std::string m(quantity);
  m += " overflowed";
  return SvgError{SvgErrorKind::ArithmeticOverflow, std::move(m)};
}

// Indexes the table by the enum's value, so both must keep the same order. The text is copied, so
// the error owns its message.
SvgError make_fixed_svg_error(FixedSvgError which) {
  const FixedMessage& f = kFixedMessages[static_cast<std::size_t>(which)];
  return SvgError{f.kind, std::string(f.message)};
}

// The builtin returns true when the sum does not fit in 64 bits: 2^64 - 1 plus 0 passes, plus 1
// fails. The name becomes the subject of the message, so it should read well before "overflowed".
SvgResult<std::uint64_t> checked_add_counter(std::uint64_t a, std::uint64_t b, std::string_view name) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::unexpected(overflow_error(name));
  return sum;
}

// Zero passes. The sign is tested before the cast, since -1 would otherwise turn into 2^64 - 1 and
// look like a huge valid value.
SvgResult<std::uint64_t> require_nonnegative_field(std::int64_t value, std::string_view name) {
  if (value < 0) {
    std::string m = "field ";
    m += name;
    m += " must be nonnegative";
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument, std::move(m)});
  }
  return static_cast<std::uint64_t>(value);
}

SvgError unbalanced_block_error(std::string_view text) {
  return SvgError{SvgErrorKind::UnbalancedBlock, std::string(text)};
}

}  // namespace sarvel::svg
