// The syntax error texts, line and column counted sixteen bytes at a time, and the string and
// number scanners; plain string text is skipped a vector or a word at a time.
#include "contracts/json/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "contracts/large_pages.h"
#include "contracts/text/unicode.h"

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
    // The group holds a line feed, so the search finds one within it.
    line_start = text.substr(0, group_end).rfind('\n') + 1;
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

// The byte each two-character escape stands for, by its second character;
// 0 for `u` and for every character that escapes nothing.
constexpr std::array<char, 256> kShortEscape = [] {
  std::array<char, 256> table{};
  constexpr std::string_view pairs = "\"\"\\\\//b\bf\fn\nr\rt\t";
  for (std::size_t k = 0; k < pairs.size(); k += 2) table[static_cast<unsigned char>(pairs[k])] = pairs[k + 1];
  return table;
}();

// Before each step the window holds at least this many more source bytes,
// or the rest of the text: the longest step, a surrogate pair, reads
// twelve.
constexpr std::size_t kStepBytes = 32;
// A decoded text this long is given DecodeRoom::RestOfText's whole room.
constexpr std::size_t kLongText = std::size_t{1} << 20;

// The rest of a string from its first escape at `i`; `run` is where its
// text starts. With kDecode the decoded text is written at the end of
// `out` as it is read: plain runs a vector at a time, runs of two-character
// escapes in a loop of their own. A decoded text is never longer than its
// source, so room for the source bytes of the current window is all the
// checking the writes need: a vector store, which writes sixteen bytes
// whatever it keeps, is only made with sixteen source bytes left in the
// window. A window never runs past the end of the text; growing, each is
// four times the text decoded so far, so what was decoded moves a few
// times at most, and not at all once a long text has the rest of the text.
template <bool kDecode>
std::expected<StringScan, ScanFailure> scan_escaped(std::string_view text, std::size_t run, std::size_t i,
                                                    std::string* out, DecodeRoom room) {
  const std::size_t n = text.size();
  const char* src = text.data();
  const std::size_t keep = kDecode ? out->size() : 0;  // restored on failure
  std::size_t w = keep;                                // where the next decoded byte goes
  std::size_t limit = n;                               // the source bytes before it fit the room
  char* to = nullptr;
  auto grow = [&] {
    const std::size_t decoded = w - keep;
    std::size_t window = std::max(4 * decoded, 2 * kStepBytes);
    if (room == DecodeRoom::RestOfText && decoded >= kLongText) window = n - i;
    // Room already allocated costs nothing to use.
    if (out->capacity() > w) window = std::max(window, out->capacity() - w);
    limit = n - i > window ? i + window : n;
    const std::size_t size = w + (limit - i);
    if (size > out->size()) {
      const std::size_t had = out->capacity();
      out->resize_and_overwrite(size, [](char*, std::size_t k) { return k; });
      if (out->capacity() != had) advise_large_pages(out->data() + w, out->capacity() - w);
    }
    to = out->data();
  };
  auto fail = [&](Syntax error, std::size_t at) {
    if constexpr (kDecode) out->resize(keep);
    return std::unexpected(ScanFailure{error, at});
  };
  if constexpr (kDecode) {
    // The plain text before the first escape, at once.
    limit = i;
    w = keep + (i - run);
    grow();
    std::memcpy(to + keep, src + run, i - run);
  }
  const Bytes16 quotes = splat16('"');
  const Bytes16 solidi = splat16('\\');
  const Bytes16 spaces = splat16(' ');
  for (;;) {
    if constexpr (kDecode) {
      if (limit - i < kStepBytes && limit < n) grow();
    }
    if (i >= n) return fail(Syntax::EofWhileParsingString, n);
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (c == '\\') {
      if (i + 1 >= n) return fail(Syntax::EofWhileParsingString, n);
      char simple = kShortEscape[static_cast<unsigned char>(src[i + 1])];
      if (simple != 0) {
        // A run of two-character escapes, as a text of quotation marks or
        // reverse solidi is written.
        do {
          if constexpr (kDecode) to[w++] = simple;
          i += 2;
        } while (limit - i >= 2 && src[i] == '\\' &&
                 (simple = kShortEscape[static_cast<unsigned char>(src[i + 1])]) != 0);
        continue;
      }
      if (src[i + 1] != 'u') return fail(Syntax::InvalidEscape, i + 1);
      long cp = read_hex4(text, i + 2);
      if (cp < 0) return fail(Syntax::InvalidEscape, i + 2);
      i += 6;
      if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(Syntax::InvalidUnicodeCodePoint, i);
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (n - i < 2 || src[i] != '\\' || src[i + 1] != 'u') return fail(Syntax::InvalidUnicodeCodePoint, i);
        long low = read_hex4(text, i + 2);
        if (low < 0) return fail(Syntax::InvalidEscape, i + 2);
        if (low < 0xDC00 || low > 0xDFFF) return fail(Syntax::InvalidUnicodeCodePoint, i + 6);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      if constexpr (kDecode) w += write_utf8(to + w, static_cast<char32_t>(cp));
      continue;
    }
    if (c == '"') {
      if constexpr (kDecode) out->resize(w);
      return StringScan{i + 1, true};
    }
    if (c < 0x20) return fail(Syntax::ControlCharacterInString, i);
    if (c >= 0x80) {
      const std::size_t len = utf8_sequence_length(text, i);
      if (len == 0) return fail(Syntax::InvalidUtf8InString, i);
      if constexpr (kDecode) {
        std::memcpy(to + w, src + i, len);
        w += len;
      }
      i += len;
      continue;
    }
    // Plain text, stored a vector at a time as it is scanned.
    while (limit - i >= 16) {
      const Bytes16 v = load16(src + i);
      if constexpr (kDecode) std::memcpy(to + w, &v, sizeof v);
      const std::size_t lane = first_lane((v < spaces) | (v == quotes) | (v == solidi));
      i += lane;
      if constexpr (kDecode) w += lane;
      if (lane < 16) break;
    }
    if (limit - i < 16) {
      for (; i < limit; ++i) {
        const char b = src[i];
        if (static_cast<signed char>(b) < ' ' || b == '"' || b == '\\') break;
        if constexpr (kDecode) to[w++] = b;
      }
    }
  }
}

}  // namespace

std::expected<StringScan, ScanFailure> scan_string(std::string_view text, std::size_t pos,
                                                   std::string* decoded, DecodeRoom room) {
  std::size_t i = pos + 1;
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
    if (c == '"') return StringScan{i + 1, false};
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
    if (decoded) return scan_escaped<true>(text, pos + 1, i, decoded, room);
    return scan_escaped<false>(text, pos + 1, i, nullptr, room);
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
