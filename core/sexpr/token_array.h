// One lexing pass over a whole text into a compact token array, which the
// projection and every nested reader then walk without lexing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sexpr/diagnostic.h"
#include "core/sexpr/lexer.h"

namespace sarvel::sexpr {

enum class TokenTag : std::uint8_t { Atom = 0, Open = 1, Close = 2, String = 3 };

// One token as the readers see it; the array stores it more tightly.
struct Token {
  static constexpr std::uint32_t kLowBits = (1u << 30) - 1;

  std::uint32_t offset = 0;
  // The tag in the top two bits; below it the length as written, or for "("
  // (always one byte), once the array is linked, the index of the token
  // that closes its form.
  std::uint32_t packed = 0;

  TokenTag tag() const { return static_cast<TokenTag>(packed >> 30); }
  bool is_open() const { return tag() == TokenTag::Open; }
  bool is_close() const { return tag() == TokenTag::Close; }
  bool is_string() const { return tag() == TokenTag::String; }
  std::uint32_t length() const { return is_open() ? 1 : packed & kLowBits; }
  std::uint32_t close_index() const { return packed & kLowBits; }
};

// Texts this long or longer are not tokenized.
inline constexpr std::uint64_t kMaxTokenizedBytes = Token::kLowBits + 1;

// The tokens of one text in at most about 2.4 bytes per text byte, even for
// a text of nothing but "()": two bytes per token for its tag and its length
// (or the distance from "(" to its ")"), one bit per text byte marking where
// tokens start, and the offset of every 16th token. The rare lengths and
// distances too long for their 14 bits are kept aside.
class TokenArray {
 public:
  std::string_view text;
  // Offset of an unterminated string met after the last token; lexing stops
  // there, and a reader that walks past the last token reports it.
  std::optional<std::uint64_t> unterminated_at;
  std::uint64_t open_count = 0;  // of "(" tokens
  // Set by a projection of the whole text that passed: every "(" knows its
  // closing token, and no form is deeper or has a longer head than these.
  bool linked = false;
  std::uint64_t linked_max_depth = 0;
  std::uint64_t linked_max_head_bytes = 0;
  // Set with the links: some ")" closes no form, the bare parameter of a
  // teardrops form.
  bool bare_closes = false;
  // Set by the lexer: some string holds a backslash or a CR, and may stand
  // for other bytes than its own. Where none does, no string is decoded.
  bool strings_decode = false;
  // Its links hold for a projection within these limits: none of its forms
  // is deeper or has a longer head, so no walk over them can fail on either.
  bool links_hold(std::uint64_t max_depth, std::uint64_t max_head_bytes) const {
    return linked && max_depth >= linked_max_depth && max_head_bytes >= linked_max_head_bytes;
  }

  std::uint64_t size() const { return words_.size(); }
  // Where the lexer stores a step's tokens as it lexes them: the words of
  // the step, and the maps their starts go into.
  struct StoreRoom {
    std::uint16_t* words;  // of the step's first token
    std::uint64_t index;   // its index
    std::uint64_t* starts;
    std::vector<std::uint32_t>* group_offsets;
  };
  // The word stored for a token of these packed bits whose length fits its
  // payload: a "(" not yet linked, a ")", or an atom or a string below
  // 16 KiB.
  static constexpr std::uint16_t short_word(std::uint32_t packed) {
    const std::uint32_t tag = packed >> 30;
    const std::uint32_t keeps = ((tag + 1) & 2) == 0 ? Token::kLowBits : 0;
    return static_cast<std::uint16_t>(tag << kPayloadBits | (packed & keeps));
  }
  static constexpr unsigned kGroupBits = 4;
  // Token `index`, its offset found from its group's. Walks in order use
  // TokenReader, which steps from one offset to the next.
  Token operator[](std::uint64_t index) const { return token_at(index, offset(index)); }
  // The token closing the form that the "(" at `index` opens (linked arrays only).
  std::uint64_t close_index(std::uint64_t index) const;
  std::uint64_t offset(std::uint64_t index) const;

  std::string_view text_of(const Token& token) const {
    return std::string_view(text.data() + token.offset, token.length());
  }
  // Symbol, Integer or Float for an atom (the classification is made here,
  // on demand); LParen, RParen or String otherwise.
  SexprTokenKind kind_of(const Token& token) const;

  // Room for every token `text` can hold, so nothing is copied to grow;
  // pages are taken only as tokens fill them.
  void reserve_for(std::string_view source);
  // Records that the "(" at `open` is closed by the token at `close`.
  void link(std::uint64_t open, std::uint64_t close) {
    const std::uint64_t distance = close - open;
    std::uint16_t& word = words_[open];
    if (distance < kFar) {
      word = static_cast<std::uint16_t>((word & ~kPayloadMask) | distance);
    } else {
      link_far(open, close);
    }
  }
  // Drops every link, before the text is linked again.
  void unlink();
  // Orders the links kept aside; after the last link() of a linking pass.
  void finish_links();
  void prefetch(std::uint64_t index) const;

 private:
  friend class TokenReader;
  static constexpr unsigned kPayloadBits = 14;
  static constexpr std::uint16_t kPayloadMask = (1u << kPayloadBits) - 1;
  static constexpr std::uint16_t kFar = kPayloadMask;  // the payload is kept aside

  Token token_at(std::uint64_t index, std::uint64_t offset) const;
  // For the lexer: room for `tokens` more words; stores `tokens` as tokens
  // `index` on, in words already there; cuts the room to the `tokens` it
  // holds.
  friend class TokenLexer;
  StoreRoom room_for(std::uint64_t tokens);
  void store(std::span<const Token> tokens, std::uint64_t index);
  void keep(const StoreRoom& room, std::uint64_t tokens) { words_.resize(room.index + tokens); }
  void link_far(std::uint64_t open, std::uint64_t close);
  static std::uint32_t far_value(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& far,
                                 std::uint64_t index);

  std::vector<std::uint16_t> words_;          // tag, then length or distance to ")" (0: not linked)
  std::vector<std::uint64_t> starts_;         // bit per text byte: a token starts there
  std::vector<std::uint32_t> group_offsets_;  // of tokens 0, 16, 32 ...
  std::vector<std::pair<std::uint32_t, std::uint32_t>> far_lengths_;  // (token, length), by token
  std::vector<std::pair<std::uint32_t, std::uint32_t>> far_closes_;   // (open, close), by open once finished
};

// Reads the tokens of an array in order from a given one, taking each next
// offset from the bits of the start bitmap left after the current one. It
// keeps the array's storage at hand: walks read tokens between stores that
// the compiler cannot tell apart from it.
class TokenReader {
 public:
  // Starts at `index`; its offset is looked up.
  TokenReader(const TokenArray& array, std::uint64_t index);
  // Starts at `index`, whose token starts at `offset`.
  TokenReader(const TokenArray& array, std::uint64_t index, std::uint64_t offset)
      : array_(&array), words_(array.words_.data()), starts_(array.starts_.data()), size_(array.size()) {
    go_to(index, offset);
  }

  std::uint64_t index() const { return index_; }
  // The token at index(), which must be below the array's size. Both are
  // kept inline: walks step through every token.
  [[gnu::always_inline]] Token peek() const {
    const std::uint32_t word = words_[index_];
    const std::uint32_t tag = word >> TokenArray::kPayloadBits;
    std::uint32_t low = word & TokenArray::kPayloadMask;
    if (static_cast<TokenTag>(tag) == TokenTag::Close) {
      low = 1;
    } else if (static_cast<TokenTag>(tag) == TokenTag::Open) {
      // Before linking "(" carries its length, as ")" always does.
      low = low == 0 ? 1 : low == TokenArray::kFar ? far(array_, index_, tag) : static_cast<std::uint32_t>(index_ + low);
    } else if (low == TokenArray::kFar) {
      low = far(array_, index_, tag);
    }
    return Token{static_cast<std::uint32_t>(offset_), tag << 30 | low};
  }
  // peek(), then steps past it.
  [[gnu::always_inline]] Token next() {
    const Token token = peek();
    if (++index_ < size_) {
      while (bits_ == 0) bits_ = starts_[++word_];
      offset_ = word_ * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits_));
      bits_ &= bits_ - 1;
    }
    return token;
  }
  // Goes on at `index`, after the current one: close by it steps there,
  // else it looks the offset up.
  void seek(std::uint64_t index) {
    if (index - index_ <= 4) {
      while (index_ < index) next();
    } else if (index < size_) {
      go_to(index, array_->offset(index));
    } else {
      index_ = index;
    }
  }

 private:
  // Static, so that walks keep the reader in registers.
  [[gnu::noinline]] static std::uint32_t far(const TokenArray* array, std::uint64_t index, std::uint32_t tag);
  void go_to(std::uint64_t index, std::uint64_t offset) {
    index_ = index;
    offset_ = offset;
    word_ = offset >> 6;
    // The starts after this one's: a shift by 64 would keep them all.
    const unsigned bit = offset & 63;
    bits_ = bit == 63 || index >= size_ ? 0 : starts_[word_] & (~std::uint64_t{0} << (bit + 1));
  }

  const TokenArray* array_;
  const std::uint16_t* words_;
  const std::uint64_t* starts_;
  std::uint64_t size_;
  std::uint64_t index_ = 0;
  std::uint64_t offset_ = 0;  // of the token at index_, while there is one
  std::uint64_t word_ = 0;    // the start bitmap's word holding offset_
  std::uint64_t bits_ = 0;    // that word's starts after offset_
};

// The tokens of a UTF-8 text (checked by the caller) shorter than
// kMaxTokenizedBytes, as lex_sexpr would return them.
TokenArray tokenize(std::string_view text);

// tokenize in steps: each step's tokens are at hand in full, still in cache,
// for a walk over them, and then stored in the array.
class TokenLexer {
 public:
  TokenLexer(TokenArray& out, std::string_view text);
  // Adds about `count` more tokens (fewer at the end of the text) to the
  // array, also as chunk(); false once the text is used up or lexing
  // stopped at an unterminated string.
  bool lex_more(std::size_t count);
  // The tokens the last lex_more added; the first is token
  // `out.size() - chunk().size()`.
  std::span<const Token> chunk() const { return std::span<const Token>(chunk_).first(chunk_size_); }

 private:
  TokenArray& out_;
  // Room kept between steps, written through a pointer: tokens pushed one
  // by one paid a room check each.
  std::vector<Token> chunk_;
  std::size_t chunk_size_ = 0;
  std::size_t offset_ = 0;
  bool blank_line_ = true;
};

// Line and column of byte offsets met in ascending order, counted from the
// start of `text`; each call scans only the bytes since the previous one.
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}
  // `offset` must not be below the previous call's, nor between a CR and its LF.
  SourcePosition at(std::uint64_t offset);

 private:
  std::string_view text_;
  SourcePosition position_;
};

// The position of one offset of `text`.
SourcePosition position_in(std::string_view text, std::uint64_t offset);

}  // namespace sarvel::sexpr
