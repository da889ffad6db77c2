// One lexing pass over a whole text into a compact token array.
#include "core/sexpr/token_array.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "contracts/large_pages.h"
#include "contracts/text/unicode.h"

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
  table['\r'] |= 2;
  return table;
}();

[[noreturn]] void broken_utf8_invariant() {
  std::fputs("offset is in bounds and source is valid UTF-8\n", stderr);
  std::abort();
}

// Eight bytes at a time: a run of plain atom or string bytes is skipped a
// word at a time, and only the word that ends it is read byte by byte.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// The eight bytes at `p`, the first in the lowest.
std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of the bytes of `word` below `n` (at most 0x80): exact for
// the lowest of them, which is all a scan reads.
constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint64_t n) {
  return (word - kOnes * n) & ~word & kHighs;
}

// Past the bytes from `i` that cannot end an atom, a word at a time: all
// but the blanks, line breaks, parentheses, other control bytes and
// non-ASCII ones (of which the byte loop then tells the ones that do).
std::size_t skip_atom_words(const unsigned char* bytes, std::size_t i, std::size_t n) {
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t word = load_word(bytes + i);
    const std::uint64_t stops = (word & kHighs) | bytes_below(word, 0x21) | bytes_below(word ^ (kOnes * '('), 2);
    if (stops != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
  }
  return i;
}

// Past the bytes from `i` that are neither a quote, a backslash nor a CR.
std::size_t skip_string_words(const unsigned char* bytes, std::size_t i, std::size_t n) {
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t word = load_word(bytes + i);
    const std::uint64_t stops = bytes_below(word ^ (kOnes * '"'), 1) | bytes_below(word ^ (kOnes * '\\'), 1) |
                                bytes_below(word ^ (kOnes * '\r'), 1);
    if (stops != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
  }
  return i;
}

// Length of the non-ASCII character at `offset` when it is white space,
// else 0. Out of line: the lexer's loop keeps its registers without it.
[[gnu::noinline]] std::size_t white_space_length(std::string_view text, std::size_t offset) {
  if (utf8_sequence_length(text, offset) == 0) broken_utf8_invariant();
  std::size_t length = 0;
  const char32_t value = decode_valid_utf8(text, offset, length);
  return is_unicode_white_space(value) ? length : 0;
}

// The end of an atom met at a non-ASCII byte `i`. Out of line: the lexer's
// loop then keeps its registers through the ASCII atoms that are most.
[[gnu::noinline]] std::size_t atom_end_from(std::string_view text, std::size_t i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
    if (bytes[i] >= 0x80) {
      if (white_space_length(text, i) != 0) break;
      i += utf8_sequence_length(text, i);
      continue;
    }
    i = skip_atom_words(bytes, i, n);
    while (i < n && (kRunClass[bytes[i]] & 1) == 0) ++i;
    if (i >= n || bytes[i] < 0x80) break;
  }
  return i;
}

// The bytes of a 64-byte window, one bit each, the first in the lowest.
struct WindowMasks {
  std::uint64_t blank = 0;  // ' ', '\t', '\n' and '\r', which end atoms
  std::uint64_t open = 0;
  std::uint64_t paren = 0;  // '(' and ')'
  std::uint64_t quote = 0;
  std::uint64_t hash = 0;
  // What only the byte loop reads: every control byte but '\t' and '\n',
  // every non-ASCII byte, and the backslash.
  std::uint64_t special = 0;
};

inline WindowMasks window_masks(const unsigned char* p) {
  WindowMasks m;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const auto bits = [&](__m128i x) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(x))} << (16 * k);
    };
    const __m128i plain_blank = _mm_or_si128(_mm_or_si128(eq('\n'), eq('\t')), eq(' '));
    // Signed: the non-ASCII bytes are below the space too.
    const __m128i below_space = _mm_cmplt_epi8(v, _mm_set1_epi8(' '));
    const __m128i open = eq('(');
    m.blank |= bits(_mm_or_si128(plain_blank, eq('\r')));
    m.open |= bits(open);
    m.paren |= bits(_mm_or_si128(open, eq(')')));
    m.quote |= bits(eq('"'));
    m.hash |= bits(eq('#'));
    m.special |= bits(_mm_or_si128(_mm_andnot_si128(plain_blank, below_space), eq('\\')));
  }
  return m;
}

// What a token's first byte tells of how it is kept: its tag in its packed
// form and in its stored word, and whether its word keeps its length.
struct TokenBits {
  std::uint32_t packed = 0;
  std::uint16_t word = 0;
  std::uint16_t keeps = 0;
};

constexpr std::array<TokenBits, 256> kTokenBits = [] {
  std::array<TokenBits, 256> table{};
  // The longest length a word keeps, below 16 KiB.
  constexpr std::uint32_t kLongest = (1u << 14) - 1;
  for (unsigned c = 0; c < 256; ++c) {
    const TokenTag tag = c == '('   ? TokenTag::Open
                         : c == ')' ? TokenTag::Close
                         : c == '"' ? TokenTag::String
                                    : TokenTag::Atom;
    const std::uint32_t packed = static_cast<std::uint32_t>(tag) << 30;
    // A parenthesis's word holds no length.
    const bool keeps = tag == TokenTag::Atom || tag == TokenTag::String;
    table[c] = {packed, TokenArray::short_word(packed), static_cast<std::uint16_t>(keeps ? kLongest : 0)};
  }
  return table;
}();

// Bit k: whether an odd number of the bits up to k are set.
constexpr std::uint64_t prefix_parity(std::uint64_t x) {
  for (unsigned shift = 1; shift < 64; shift *= 2) x ^= x << shift;
  return x;
}

// The highest set bit of a word that has one.
inline unsigned highest_bit(std::uint64_t x) { return 63 - static_cast<unsigned>(__builtin_clzll(x)); }

// The tokens of the 64-byte window at `bytes + i`, which starts between two
// tokens, into `chunk` from `pushed`, as the byte loop lexes them: every
// token that ends before the window's first special byte and before its
// last token, which may go on past it. A string runs from a quote at a
// token's start to the next quote: where a quote inside an atom would be
// taken for one, or an atom starts with "#" (a comment at the start of a
// line), the tokens stop before that atom. Returns the offset it stopped
// at, `i` where it took no token and no blank.
inline std::size_t lex_window(const unsigned char* bytes, std::size_t i, Token* chunk, std::size_t& pushed,
                              std::uint64_t& opens, bool& blank_line, const TokenArray::StoreRoom& room) {
  const WindowMasks m = window_masks(bytes + i);
  const std::uint64_t in_string = prefix_parity(m.quote);  // a string's bytes, its last quote not
  const std::uint64_t opening = m.quote & in_string;
  const std::uint64_t closing = m.quote & ~in_string;
  const std::uint64_t atom = ~(m.blank | m.paren | in_string | m.quote);
  const std::uint64_t atom_starts = atom & ~(atom << 1);
  const std::uint64_t atom_ends = atom & ~(atom >> 1);
  unsigned limit = m.special == 0 ? 64 : static_cast<unsigned>(__builtin_ctzll(m.special));
  // The last atom may go on past the window (a string there that does not
  // close has no last byte to take).
  if (atom >> 63) limit = std::min(limit, highest_bit(atom_starts));
  // A quote after an atom's byte is the atom's own.
  if (const std::uint64_t inside = opening & ~((m.blank | m.paren | closing) << 1 | 1); inside != 0) {
    // After a special byte, the limit is already before it.
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(inside));
    const std::uint64_t before = atom_starts & ((std::uint64_t{2} << at) - 1);
    limit = std::min(limit, before != 0 ? highest_bit(before) : at);
  }
  // An atom that starts with "#" may be a comment.
  if (const std::uint64_t hashes = atom_starts & m.hash; hashes != 0) {
    limit = std::min(limit, static_cast<unsigned>(__builtin_ctzll(hashes)));
  }
  // Tokens do not nest: the k-th start and the k-th last byte are one
  // token's.
  const std::uint64_t below_limit = limit < 64 ? (std::uint64_t{1} << limit) - 1 : ~std::uint64_t{0};
  std::uint64_t starts = ((m.paren & ~in_string) | opening | atom_starts) & below_limit;
  std::uint64_t lasts = ((m.paren & ~in_string) | closing | atom_ends) & below_limit;
  const std::uint64_t token_starts = starts;
  unsigned stop = limit;
  unsigned last_end = 0;  // past the last token taken
  // Each token goes to the step's list and, stored, to the array at once.
  Token* out = chunk + pushed;
  std::uint16_t* word = room.words + pushed;
  std::uint64_t index = room.index + pushed;
  while (starts != 0) {
    const auto at = static_cast<unsigned>(__builtin_ctzll(starts));
    if (lasts == 0) {
      // It ends at or past the limit.
      stop = at;
      break;
    }
    last_end = static_cast<unsigned>(__builtin_ctzll(lasts)) + 1;
    starts &= starts - 1;
    lasts &= lasts - 1;
    const auto offset = static_cast<std::uint32_t>(i + at);
    const TokenBits& bits = kTokenBits[bytes[i + at]];
    const std::uint32_t length = last_end - at;
    *out++ = {offset, length | bits.packed};
    *word++ = static_cast<std::uint16_t>(bits.word | (length & bits.keeps));
    if ((index++ & ((1u << TokenArray::kGroupBits) - 1)) == 0) room.group_offsets->push_back(offset);
  }
  const bool any = out != chunk + pushed;
  pushed = static_cast<std::size_t>(out - chunk);
  // Every token before the stop is taken.
  const std::uint64_t taken = stop < 64 ? (std::uint64_t{1} << stop) - 1 : ~std::uint64_t{0};
  // Their starts into the start map, whose words the window spans one or two of.
  if (const std::uint64_t taken_starts = token_starts & taken; taken_starts != 0) {
    const unsigned shift = i & 63;
    room.starts[i >> 6] |= taken_starts << shift;
    if (shift != 0) room.starts[(i >> 6) + 1] |= taken_starts >> (64 - shift);
  }
  opens += static_cast<std::uint64_t>(__builtin_popcountll(m.open & ~in_string & taken));
  // A line feed among the blanks since the last token starts a line; the
  // blanks after the last token are few.
  if (any) blank_line = false;
  for (unsigned k = any ? last_end : 0; k < stop; ++k) {
    if (bytes[i + k] == '\n') blank_line = true;
  }
  return i + stop;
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
  constexpr std::size_t kStepTokens = 16384;
  while (lexer.lex_more(kStepTokens)) {
  }
  return out;
}

void TokenArray::reserve_for(std::string_view source) {
  // Every token takes at least one byte.
  words_.reserve(source.size());
  advise_large_pages(words_.data(), words_.capacity() * sizeof(std::uint16_t));
  group_offsets_.reserve((source.size() >> kGroupBits) + 1);
  starts_.assign(source.size() / 64 + 1, 0);
}

TokenArray::StoreRoom TokenArray::room_for(std::uint64_t tokens) {
  const std::uint64_t index = words_.size();
  // Room was reserved for every token of the text.
  words_.resize(index + tokens);
  return {words_.data() + index, index, starts_.data(), &group_offsets_};
}

void TokenArray::store(std::span<const Token> tokens, std::uint64_t index) {
  std::uint16_t* word = words_.data() + index;
  std::uint64_t* starts = starts_.data();
  // The start bits of a run of tokens in one bitmap word are gathered and
  // stored once: or-ing each into memory waited on the store before it.
  std::uint64_t bits_at = tokens.empty() ? 0 : tokens.front().offset >> 6;
  std::uint64_t bits = 0;
  for (const Token& token : tokens) {
    if ((index & ((1u << kGroupBits) - 1)) == 0) group_offsets_.push_back(token.offset);
    if ((token.offset >> 6) != bits_at) {
      starts[bits_at] |= bits;
      bits_at = token.offset >> 6;
      bits = 0;
    }
    bits |= std::uint64_t{1} << (token.offset & 63);
    const std::uint32_t tag = token.packed >> 30;
    // Atoms and strings keep their lengths; "(" and ")" start with none.
    // Told without a branch: the tags of a text come in no pattern.
    static_assert(static_cast<int>(TokenTag::Atom) == 0 && static_cast<int>(TokenTag::String) == 3);
    const std::uint32_t keeps = ((tag + 1) & 2) == 0 ? Token::kLowBits : 0;
    std::uint32_t payload = token.packed & keeps;
    if (payload >= kFar) [[unlikely]] {
      far_lengths_.emplace_back(static_cast<std::uint32_t>(index), payload);
      payload = kFar;
    }
    *word++ = static_cast<std::uint16_t>(tag << kPayloadBits | payload);
    ++index;
  }
  if (!tokens.empty()) starts[bits_at] |= bits;
}

void TokenArray::link_far(std::uint64_t open, std::uint64_t close) {
  words_[open] = static_cast<std::uint16_t>(words_[open] | kFar);
  far_closes_.emplace_back(static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(close));
}

void TokenArray::unlink() {
  linked = false;
  bare_closes = false;
  far_closes_.clear();
}

void TokenArray::finish_links() { std::sort(far_closes_.begin(), far_closes_.end()); }

std::uint32_t TokenArray::far_value(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& far,
                                    std::uint64_t index) {
  const auto it = std::lower_bound(far.begin(), far.end(), index,
                                   [](const auto& entry, std::uint64_t key) { return entry.first < key; });
  return it != far.end() && it->first == index ? it->second : 0;
}

std::uint64_t TokenArray::close_index(std::uint64_t index) const {
  const std::uint32_t payload = words_[index] & kPayloadMask;
  return payload == kFar ? far_value(far_closes_, index) : index + payload;
}

Token TokenArray::token_at(std::uint64_t index, std::uint64_t offset) const {
  return TokenReader(*this, index, offset).peek();
}

std::uint64_t TokenArray::offset(std::uint64_t index) const {
  // The token is the (index mod 16)-th start after its group's first.
  std::uint64_t skip = index & ((1u << kGroupBits) - 1);
  const std::uint64_t first = group_offsets_[index >> kGroupBits];
  std::uint64_t word = first >> 6;
  std::uint64_t bits = starts_[word] & (~std::uint64_t{0} << (first & 63));
  for (;;) {
    const auto count = static_cast<std::uint64_t>(__builtin_popcountll(bits));
    if (count > skip) break;
    skip -= count;
    bits = starts_[++word];
  }
  for (; skip > 0; --skip) bits &= bits - 1;
  return word * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits));
}

void TokenArray::prefetch(std::uint64_t index) const {
  __builtin_prefetch(words_.data() + index);
  __builtin_prefetch(group_offsets_.data() + (index >> kGroupBits));
}

TokenReader::TokenReader(const TokenArray& array, std::uint64_t index)
    : TokenReader(array, index, index < array.size() ? array.offset(index) : 0) {}

std::uint32_t TokenReader::far(const TokenArray* array, std::uint64_t index, std::uint32_t tag) {
  return static_cast<TokenTag>(tag) == TokenTag::Open ? TokenArray::far_value(array->far_closes_, index)
                                                       : TokenArray::far_value(array->far_lengths_, index);
}

TokenLexer::TokenLexer(TokenArray& out, std::string_view text) : out_(out) {
  out.text = text;
  out.reserve_for(text);
}

bool TokenLexer::lex_more(std::size_t count) {
  TokenArray& out = out_;
  const std::string_view text = out.text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = offset_;
  // Nothing but white space since the last line break: "#" opens a comment.
  bool blank_line = blank_line_;
  // Every token takes a byte at least.
  const std::size_t stop = std::min(count, n - i);
  if (chunk_.size() < stop) chunk_.resize(stop);
  Token* const chunk = chunk_.data();
  const TokenArray::StoreRoom room = out.room_for(stop);
  std::size_t stored = 0;  // of the step's tokens, those in the array
  std::size_t pushed = 0;
  std::uint64_t opens = 0;
  auto push = [&](std::size_t start, std::size_t end, TokenTag tag) {
    chunk[pushed++] = {static_cast<std::uint32_t>(start),
                       static_cast<std::uint32_t>(end - start) | static_cast<std::uint32_t>(tag) << 30};
    blank_line = false;
  };
  bool more = true;
  // Where the windows give way to the byte loop for a while: one that
  // could not go on from its first byte.
  std::size_t bytes_until = 0;
  while (i < n && pushed < stop) {
    if (i >= bytes_until && n - i >= 64 && stop - pushed >= 64) {
      if (stored < pushed) out.store(std::span<const Token>(chunk + stored, pushed - stored), room.index + stored);
      const std::size_t from = i;
      i = lex_window(bytes, i, chunk, pushed, opens, blank_line, room);
      stored = pushed;
      if (i != from) continue;
      bytes_until = i + 64;
    }
    // The one space between two tokens, and the parentheses, are most of a
    // text's starts: tested before the table's jump.
    if (bytes[i] == ' ' && i + 1 < n && bytes[i + 1] != ' ' && bytes[i + 1] != '\t') ++i;
    const std::size_t start = i;
    if (bytes[i] == '(') {
      push(start, ++i, TokenTag::Open);
      ++opens;
      continue;
    }
    if (bytes[i] == ')') {
      push(start, ++i, TokenTag::Close);
      continue;
    }
    // Strings and atoms are most of the rest: told apart before the
    // table's jump, which the other starts take.
    const std::uint8_t start_class = kStartClass[bytes[i]];
    if (start_class == kQuote) {
      ++i;
      bool closed = false;
      while (i < n) {
        i = skip_string_words(bytes, i, n);
        while (i < n && (kRunClass[bytes[i]] & 2) == 0) ++i;
        if (i >= n) break;
        if (bytes[i] == '"') {
          ++i;
          closed = true;
          break;
        }
        out.strings_decode = true;
        if (bytes[i] == '\r') {
          ++i;
          continue;
        }
        // A backslash: the next byte never closes the string (a CR LF
        // after it is one break, and its LF cannot close it either).
        i += 2;
      }
      if (!closed) {
        out.unterminated_at = start;
        i = n;
        more = false;
        continue;
      }
      push(start, i, TokenTag::String);
      continue;
    }
    if (start_class != kAtomStart) {
      switch (start_class) {
        case kBlank:
          do ++i;
          while (i < n && kStartClass[bytes[i]] == kBlank);
          continue;
        case kLineBreak:
          do ++i;
          while (i < n && kStartClass[bytes[i]] <= kLineBreak && kStartClass[bytes[i]] != kAtomStart);
          blank_line = true;
          continue;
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
    }
    // An atom: ASCII runs, decoding only non-ASCII characters, apart.
    i = skip_atom_words(bytes, i, n);
    while (i < n && (kRunClass[bytes[i]] & 1) == 0) ++i;
    if (i < n && bytes[i] >= 0x80) [[unlikely]] i = atom_end_from(text, i);
    push(start, i, TokenTag::Atom);
  }
  offset_ = i;
  blank_line_ = blank_line;
  out.open_count += opens;
  chunk_size_ = pushed;
  out.store(std::span<const Token>(chunk + stored, pushed - stored), room.index + stored);
  out.keep(room, pushed);
  return more && i < n;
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
