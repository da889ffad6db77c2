// One lexing pass over a whole text into a compact token array.
#include "core/sexpr/token_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "contracts/unicode.h"

namespace sarvel::sexpr {
namespace {

enum StartClass : std::uint8_t { kAtomStart, kBlank, kLineBreak, kOpen, kClose, kQuote, kHash, kNonAscii };

constexpr std::array<std::uint8_t, 256> kStartClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {' ', '\t', '\v', '\f'}) table[c] = kBlank;
  table['\n'] = kLineBreak;
  table['\r'] = kLineBreak;
  table['('] = kOpen;
  table[')'] = kClose;
  table['"'] = kQuote;
  table['#'] = kHash;
  for (unsigned c = 0x80; c < 0x100; ++c) table[c] = kNonAscii;
  return table;
}();

// 1: ends an atom (every non-ASCII byte too, which is then decoded);
// 2: interrupts a plain run inside a string.
constexpr std::array<std::uint8_t, 256> kRunClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r', '(', ')'}) table[c] |= 1;
  for (unsigned c = 0x80; c < 0x100; ++c) table[c] |= 1;
  table['"'] |= 2;
  table['\\'] |= 2;
  return table;
}();

[[noreturn]] void broken_utf8_invariant() {
  std::fputs("offset is in bounds and source is valid UTF-8\n", stderr);
  std::abort();
}

// Length of the non-ASCII character at `offset` when it is white space, else 0.
std::size_t white_space_length(std::string_view text, std::size_t offset) {
  if (utf8_sequence_length(text, offset) == 0) broken_utf8_invariant();
  std::size_t length = 0;
  const char32_t value = decode_valid_utf8(text, offset, length);
  return is_unicode_white_space(value) ? length : 0;
}

}  // namespace

SexprTokenKind TokenArray::kind_of(const Token& token) const {
  switch (token.tag()) {
    case TokenTag::Open:
      return SexprTokenKind::LParen;
    case TokenTag::Close:
      return SexprTokenKind::RParen;
    case TokenTag::String:
      return SexprTokenKind::String;
    default:
      return classify_atom(text_of(token));
  }
}

TokenArray tokenize(std::string_view text) {
  TokenArray out;
  TokenLexer lexer(out, text);
  while (lexer.lex_more(std::numeric_limits<std::size_t>::max())) {
  }
  return out;
}

TokenLexer::TokenLexer(TokenArray& out, std::string_view text) : out_(out) {
  out.text = text;
  // Room for a token every second byte: pages stay untouched until used.
  out.tokens.reserve(text.size() / 2 + 16);
  advise_huge_pages(out.tokens.data(), out.tokens.capacity() * sizeof(Token));
}

bool TokenLexer::lex_more(std::size_t count) {
  TokenArray& out = out_;
  const std::string_view text = out.text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = offset_;
  // Nothing but white space since the last line break: "#" opens a comment.
  bool blank_line = blank_line_;
  const std::size_t stop = out.tokens.size() + std::min(count, n);
  auto push = [&](std::size_t start, std::size_t end, TokenTag tag) {
    out.tokens.push_back({static_cast<std::uint32_t>(start),
                          static_cast<std::uint32_t>(end - start) | static_cast<std::uint32_t>(tag) << 30});
    blank_line = false;
  };
  while (i < n && out.tokens.size() < stop) {
    const std::size_t start = i;
    switch (kStartClass[bytes[i]]) {
      case kBlank:
        do ++i;
        while (i < n && kStartClass[bytes[i]] == kBlank);
        continue;
      case kLineBreak:
        do ++i;
        while (i < n && kStartClass[bytes[i]] <= kLineBreak && kStartClass[bytes[i]] != kAtomStart);
        blank_line = true;
        continue;
      case kOpen:
        push(start, ++i, TokenTag::Open);
        ++out.open_count;
        continue;
      case kClose:
        push(start, ++i, TokenTag::Close);
        continue;
      case kQuote: {
        ++i;
        bool closed = false;
        while (i < n) {
          while (i < n && (kRunClass[bytes[i]] & 2) == 0) ++i;
          if (i >= n) break;
          if (bytes[i] == '"') {
            ++i;
            closed = true;
            break;
          }
          // A backslash: the next byte never closes the string (a CR LF
          // after it is one break, and its LF cannot close it either).
          i += 2;
        }
        if (!closed) {
          out.unterminated_at = start;
          offset_ = n;
          return false;
        }
        push(start, i, TokenTag::String);
        continue;
      }
      case kHash:
        if (blank_line) {
          while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
          continue;
        }
        break;
      case kNonAscii:
        if (const std::size_t skip = white_space_length(text, i); skip != 0) {
          i += skip;
          continue;
        }
        break;
      default:
        break;
    }
    // An atom: ASCII runs, decoding only non-ASCII characters.
    while (i < n) {
      while (i < n && (kRunClass[bytes[i]] & 1) == 0) ++i;
      if (i >= n || bytes[i] < 0x80) break;
      if (white_space_length(text, i) != 0) break;
      std::size_t length = utf8_sequence_length(text, i);
      i += length;
    }
    push(start, i, TokenTag::Atom);
  }
  offset_ = i;
  blank_line_ = blank_line;
  return i < n;
}

void advise_huge_pages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  // Only advice: where it is refused the buffer works the same.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

SourcePosition PositionCursor::at(std::uint64_t offset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  std::uint64_t i = position_.offset;
  std::uint64_t line = position_.line;
  std::uint64_t column = position_.column;
  while (i < offset) {
    const unsigned char c = bytes[i++];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i < text_.size() && bytes[i] == '\n') ++i;
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  position_ = {offset, line, column};
  return position_;
}

SourcePosition position_in(std::string_view text, std::uint64_t offset) { return PositionCursor(text).at(offset); }

}  // namespace sarvel::sexpr
