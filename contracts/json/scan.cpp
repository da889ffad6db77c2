// The syntax error texts, line and column counted sixteen bytes at a time, and the string and
// number scanners; plain string text is skipped a vector or a word at a time.
#include "contracts/json/scan.h"

#include "contracts/text/unicode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sarvel::json {

std::string_view syntax_text(Syntax error) {
  switch (error) {
    case Syntax::EofWhileParsingValue: return "EOF while parsing a value";
    case Syntax::EofWhileParsingList: return "EOF while parsing a list";
    case Syntax::EofWhileParsingObject: return "EOF while parsing an object";
    case Syntax::EofWhileParsingString: return "EOF while parsing a string";
    case Syntax::ExpectedValue: return "expected value";
    case Syntax::ExpectedIdent: return "expected ident";
    case Syntax::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case Syntax::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case Syntax::ExpectedColon: return "expected `:`";
    case Syntax::KeyMustBeAString: return "key must be a string";
    case Syntax::TrailingComma: return "trailing comma";
    case Syntax::TrailingCharacters: return "trailing characters";
    case Syntax::ControlCharacterInString: return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::InvalidEscape: return "invalid escape";
    case Syntax::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case Syntax::InvalidUtf8InString: return "invalid UTF-8 in string";
    case Syntax::InvalidNumber: return "invalid number";
    case Syntax::RecursionLimitExceeded: return "recursion limit exceeded";
    case Syntax::TextTooLarge: return "JSON text too large";
  }
  return "invalid JSON";
}

namespace {

// Sixteen bytes as one vector of the compiler's; comparisons give -1 in
// each lane that holds and 0 elsewhere.
using Bytes16 = signed char __attribute__((vector_size(16)));

Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Bytes16 splat16(char c) { return Bytes16{} + static_cast<signed char>(c); }

// The lane of the first nonzero byte of `mask`, or 16 when there is none.
std::size_t first_lane(Bytes16 mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  if (halves[0] != 0) return static_cast<std::size_t>(__builtin_ctzll(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(__builtin_ctzll(halves[1])) / 8;
  return 16;
}

}  // namespace

TextPosition position_of(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  // A failure late in a large request must not cost a byte-at-a-time pass:
  // line feeds are counted sixteen bytes at a time, each lane of the sum
  // taking at most 255 blocks before it is added up.
  const Bytes16 feeds = splat16('\n');
  std::size_t line = 1;
  std::size_t i = 0;
  // The last group of blocks that holds a line feed, searched again at the
  // end for where the last line starts.
  std::size_t group_begin = 0, group_end = 0;
  while (offset - i >= 16) {
    const std::size_t begin = i;
    const std::size_t blocks = std::min<std::size_t>((offset - i) / 16, 255);
    Bytes16 counts{};
    for (std::size_t b = 0; b < blocks; ++b, i += 16) counts -= load16(text.data() + i) == feeds;
    unsigned char lanes[16];
    std::memcpy(lanes, &counts, sizeof lanes);
    std::size_t found = 0;
    for (unsigned char lane : lanes) found += lane;
    if (found == 0) continue;
    line += found;
    group_begin = begin;
    group_end = i;
  }
  std::size_t line_start = 0;
  if (group_end > group_begin) {
    const void* last = ::memrchr(text.data() + group_begin, '\n', group_end - group_begin);
    line_start = static_cast<std::size_t>(static_cast<const char*>(last) - text.data()) + 1;
  }
  for (; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, offset - line_start + 1};
}

std::string describe_failure(std::string_view text, ScanFailure failure) {
  TextPosition p = position_of(text, failure.offset);
  std::string out(syntax_text(failure.error));
  out.append(" at line ").append(std::to_string(p.line)).append(" column ").append(std::to_string(p.column));
  return out;
}

namespace {

// True when none of the eight bytes is a quotation mark, a reverse solidus,
// a control byte or a non-ASCII byte.
static_assert(std::endian::native == std::endian::little, "lane scan assumes little-endian words");

// The high bit of each lane is set for such a byte; lanes above the first
// such byte may be set falsely (borrows), the lowest set lane is exact.
inline std::uint64_t special8(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t q = v ^ (ones * '"');
  std::uint64_t b = v ^ (ones * '\\');
  std::uint64_t special = ((q - ones) & ~q) | ((b - ones) & ~b) | (v - ones * 0x20) | v;
  return special & highs;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads four hex digits at `pos`; -1 when they are not there.
long read_hex4(std::string_view text, std::size_t pos) {
  if (text.size() - pos < 4) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int h = hex_value(text[pos + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::expected<StringScan, ScanFailure> scan_string(std::string_view text, std::size_t pos,
                                                   std::string* decoded) {
  std::size_t i = pos + 1;
  std::size_t run = i;
  bool escapes = false;
  const std::size_t n = text.size();
  const Bytes16 quotes = splat16('"');
  const Bytes16 solidi = splat16('\\');
  const Bytes16 spaces = splat16(' ');
  for (;;) {
    // Plain text sixteen bytes at a time: as signed bytes, every control
    // and non-ASCII byte is below a space.
    while (n - i >= 16) {
      const Bytes16 v = load16(text.data() + i);
      const std::size_t lane = first_lane((v < spaces) | (v == quotes) | (v == solidi));
      i += lane;
      if (lane < 16) break;
    }
    while (n - i >= 8) {
      std::uint64_t v;
      std::memcpy(&v, text.data() + i, 8);
      std::uint64_t special = special8(v);
      if (special != 0) {
        i += static_cast<std::size_t>(__builtin_ctzll(special)) / 8;
        break;
      }
      i += 8;
    }
    if (i >= n) return std::unexpected(ScanFailure{Syntax::EofWhileParsingString, n});
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      if (decoded) decoded->append(text.data() + run, i - run);
      return StringScan{i + 1, escapes};
    }
    if (c < 0x20) return std::unexpected(ScanFailure{Syntax::ControlCharacterInString, i});
    if (c < 0x80 && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t len = utf8_sequence_length(text, i);
      if (len == 0) return std::unexpected(ScanFailure{Syntax::InvalidUtf8InString, i});
      i += len;
      continue;
    }
    // An escape.
    escapes = true;
    if (decoded) decoded->append(text.data() + run, i - run);
    if (i + 1 >= n) return std::unexpected(ScanFailure{Syntax::EofWhileParsingString, n});
    char e = text[i + 1];
    char simple = 0;
    switch (e) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return std::unexpected(ScanFailure{Syntax::InvalidEscape, i + 1});
    }
    if (simple != 0) {
      if (decoded) decoded->push_back(simple);
      i += 2;
      run = i;
      continue;
    }
    long cp = read_hex4(text, i + 2);
    if (cp < 0) return std::unexpected(ScanFailure{Syntax::InvalidEscape, i + 2});
    i += 6;
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::unexpected(ScanFailure{Syntax::InvalidUnicodeCodePoint, i});
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (n - i < 2 || text[i] != '\\' || text[i + 1] != 'u') {
        return std::unexpected(ScanFailure{Syntax::InvalidUnicodeCodePoint, i});
      }
      long low = read_hex4(text, i + 2);
      if (low < 0) return std::unexpected(ScanFailure{Syntax::InvalidEscape, i + 2});
      if (low < 0xDC00 || low > 0xDFFF) {
        return std::unexpected(ScanFailure{Syntax::InvalidUnicodeCodePoint, i + 6});
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    if (decoded) append_utf8(*decoded, static_cast<char32_t>(cp));
    run = i;
  }
}

std::expected<NumberScan, ScanFailure> scan_number(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  std::size_t i = pos;
  NumberScan out{};
  out.negative = text[i] == '-';
  if (out.negative) ++i;
  auto is_digit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
  if (!is_digit(i)) return std::unexpected(ScanFailure{Syntax::InvalidNumber, i});
  std::size_t int_start = i;
  if (text[i] == '0') {
    ++i;
    if (is_digit(i)) return std::unexpected(ScanFailure{Syntax::InvalidNumber, i});
  } else {
    while (is_digit(i)) ++i;
  }
  std::size_t int_end = i;
  out.is_integer_text = true;
  if (i < n && text[i] == '.') {
    out.is_integer_text = false;
    ++i;
    if (!is_digit(i)) return std::unexpected(ScanFailure{Syntax::InvalidNumber, i});
    while (is_digit(i)) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    out.is_integer_text = false;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!is_digit(i)) return std::unexpected(ScanFailure{Syntax::InvalidNumber, i});
    while (is_digit(i)) ++i;
  }
  out.end = i;
  if (out.is_integer_text) {
    std::size_t digits = int_end - int_start;
    if (digits < 19) {
      out.fits_64 = true;
    } else if (digits <= 20) {
      std::string_view d = text.substr(int_start, digits);
      std::string_view bound = out.negative ? std::string_view("9223372036854775808")
                                            : std::string_view("18446744073709551615");
      out.fits_64 = d.size() < bound.size() || (d.size() == bound.size() && d <= bound);
    }
  }
  return out;
}

}  // namespace sarvel::json
