// Declarative record types: a record is a table of its keys in ascending
// byte order, each with a presence rule and a value reader. The object
// form and the positional array form are both read from that one table, by
// one generic reader per input face (request text, parsed value, buffered
// element). Untagged unions try their variants in order.
//
// Example: a two-key record read straight from a request text.
//
//   struct NativeFileSlot { std::string path; std::uint32_t slot = 0; };
//
//   inline constexpr auto kNativeFileSlot = json::record<NativeFileSlot>(
//       "NativeFileSlot",
//       json::required("path", &NativeFileSlot::path, json::string_reader),
//       json::required("slot", &NativeFileSlot::slot, json::u32_reader));
//
//   std::expected<NativeFileSlot, JsonError> r = json::read_request_text(text, kNativeFileSlot);
//
// Lists and nested records are readers too: json::list_of(kNativeFileSlot),
// or kNativeFileSlot itself as a member's reader. An optional member is a
// std::optional (json::optional) or keeps its default (json::defaulted);
// null is refused unless the reader is wrapped in json::nullable.
//
// A value reader is any object with `using value_type = T;` and
//   Read<T> read(Value v, Origin origin) const;   // from a parsed value
//   Read<T> read(TextReader& in) const;           // from request text
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "contracts/json/messages.h"
#include "contracts/json/node_access.h"
#include "contracts/json/text_reader.h"
#include "contracts/json/value.h"

namespace sarvel::json {

enum class Presence : std::uint8_t {
  Required,
  Optional,  // may be left out; the member keeps its initial value
};

template <class T, class M, class R>
struct Field {
  std::string_view key;
  M T::*member;
  R reader;
  Presence presence;
};

// A required member.
template <class T, class M, class R>
constexpr Field<T, M, R> required(std::string_view key, M T::*member, R reader) {
  return {key, member, reader, Presence::Required};
}
// An optional member, usually a std::optional: absent leaves it empty.
template <class T, class M, class R>
constexpr Field<T, M, R> optional(std::string_view key, M T::*member, R reader) {
  return {key, member, reader, Presence::Optional};
}
// An optional member with a default (such as an empty list): absent leaves
// the member as the record type initialises it.
template <class T, class M, class R>
constexpr Field<T, M, R> defaulted(std::string_view key, M T::*member, R reader) {
  return {key, member, reader, Presence::Optional};
}

namespace detail {

// Reached only when a record table lists its keys out of order; in a
// constant expression it stops the build.
[[noreturn]] void record_keys_out_of_order(std::string_view type_name);

// Position of `key` in the sorted `keys`, or -1.
constexpr int find_key(std::span<const std::string_view> keys, std::string_view key) {
  std::size_t lo = 0, hi = keys.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = keys[mid].compare(key);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

// A key's length, first and last byte, and its third and fourth bytes from
// the end folded together: the keys of a record differ in these (size_x_nm
// and size_y_nm, ctrl1_x and ctrl2_x), so matching compares them first and
// the text only on a hit.
[[gnu::always_inline]] constexpr std::uint32_t key_signature(std::string_view key) {
  if (key.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])); };
  std::size_t n = key.size();
  return static_cast<std::uint32_t>(n & 0xFF) | byte(0) << 8 | byte(n - 1) << 16 |
         (n >= 4 ? byte(n - 3) ^ byte(n - 4) : 0u) << 24;
}

// Keys are short: word compares beat a call to memcmp. Words overlap at
// the end, so no byte past either text is read.
[[gnu::always_inline]] inline bool same_key(std::string_view declared, std::string_view key) {
  const std::size_t n = key.size();
  if (declared.size() != n) return false;
  const char* a = declared.data();
  const char* b = key.data();
  auto same = [](const char* x, const char* y, auto word) {
    decltype(word) p, q;
    std::memcpy(&p, x, sizeof p);
    std::memcpy(&q, y, sizeof q);
    return p == q;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(a + i, b + i, std::uint64_t{})) return false;
    }
    return same(a + n - 8, b + n - 8, std::uint64_t{});
  }
  if (n >= 4) return same(a, b, std::uint32_t{}) && same(a + n - 4, b + n - 4, std::uint32_t{});
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// A declared key of at most kKeyWords words, padded with zero bytes, and
// its length (~0 for a longer key, which no text key of kKeyWords words
// matches). A key read from a text that has kKeyWords words from its start
// on is masked to its length by kKeyMasks, then hashed and compared
// word-wise, with no branch on its length.
inline constexpr std::size_t kKeyWords = 3;
struct KeyWords {
  std::array<std::uint64_t, kKeyWords> text{};
  std::uint64_t length = ~std::uint64_t{0};
};
constexpr KeyWords key_words(std::string_view key) {
  KeyWords w;
  if (key.size() > 8 * kKeyWords) return w;
  for (std::size_t i = 0; i < kKeyWords; ++i) {
    std::array<unsigned char, 8> text{};
    for (std::size_t j = 0; j < 8 && 8 * i + j < key.size(); ++j) text[j] = static_cast<unsigned char>(key[8 * i + j]);
    w.text[i] = std::bit_cast<std::uint64_t>(text);
  }
  w.length = key.size();
  return w;
}
// kKeyMasks[n][i]: the bytes of word i that lie within a key of n bytes.
inline constexpr auto kKeyMasks = [] {
  std::array<std::array<std::uint64_t, kKeyWords>, 8 * kKeyWords + 1> m{};
  for (std::size_t n = 0; n < m.size(); ++n) {
    for (std::size_t i = 0; i < kKeyWords; ++i) {
      std::array<unsigned char, 8> bytes{};
      for (std::size_t j = 0; j < 8 && 8 * i + j < n; ++j) bytes[j] = 0xFF;
      m[n][i] = std::bit_cast<std::uint64_t>(bytes);
    }
  }
  return m;
}();
using MaskedKey = std::array<std::uint64_t, kKeyWords>;
// The kKeyWords words at `key` masked to `len` (at most 8 * kKeyWords) bytes.
[[gnu::always_inline]] inline MaskedKey masked_key(const char* key, std::size_t len) {
  MaskedKey w;
  for (std::size_t i = 0; i < kKeyWords; ++i) {
    std::memcpy(&w[i], key + 8 * i, 8);
    w[i] &= kKeyMasks[len][i];
  }
  return w;
}
[[gnu::always_inline]] inline bool same_key_words(const KeyWords& declared, const MaskedKey& key, std::size_t len) {
  std::uint64_t diff = declared.length ^ len;
  for (std::size_t i = 0; i < kKeyWords; ++i) diff |= key[i] ^ declared.text[i];
  return diff == 0;
}
// The slot of masked key words: the top bits of a sum of products.
using WordMultipliers = std::array<std::uint64_t, kKeyWords>;
template <std::uint32_t Bits>
[[gnu::always_inline]] constexpr std::uint32_t word_slot(const MaskedKey& w, const WordMultipliers& m) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < kKeyWords; ++i) h += w[i] * m[i];
  return static_cast<std::uint32_t>(h >> (64 - Bits));
}
// Fills `slots` (a key's position + 1 in its slot) for the first
// multipliers that give the `count` keys of kKeyWords words distinct slots
// and returns true; false when none of the tried ones do. `words[i + 1]`
// is key i.
template <std::uint32_t Bits, class Words>
constexpr bool find_word_slots(const Words& words, std::size_t count, WordMultipliers& multipliers,
                               std::array<std::uint8_t, std::size_t{1} << Bits>& slots) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  auto next = [&seed] {
    // splitmix64: well-spread odd multipliers.
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) | 1u;
  };
  // Only which slots are taken is kept while trying (a bit each), and the
  // slots are filled once for the multipliers found: the search runs at
  // compile time in every file that builds the table, where each store
  // into a slot array costs.
  using Taken = std::array<std::uint64_t, ((std::size_t{1} << Bits) + 63) / 64>;
  for (int tries = 0; tries < 4096; ++tries) {
    WordMultipliers m{};
    for (auto& x : m) x = next();
    Taken taken{};
    bool distinct = true;
    for (std::size_t i = 0; i < count && distinct; ++i) {
      if (words[i + 1].length > 8 * kKeyWords) continue;
      std::uint32_t h = word_slot<Bits>(words[i + 1].text, m);
      std::uint64_t bit = std::uint64_t{1} << (h % 64);
      if (taken[h / 64] & bit) distinct = false;
      taken[h / 64] |= bit;
    }
    if (distinct) {
      multipliers = m;
      slots = {};
      for (std::size_t i = 0; i < count; ++i) {
        if (words[i + 1].length > 8 * kKeyWords) continue;
        slots[word_slot<Bits>(words[i + 1].text, m)] = static_cast<std::uint8_t>(i + 1);
      }
      return true;
    }
  }
  return false;
}

// Position of `key` among `keys` (with their signatures), or -1.
inline int match_signed_key(std::span<const std::string_view> keys, std::span<const std::uint32_t> signatures,
                            std::string_view key) {
  std::uint32_t sig = key_signature(key);
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    if (signatures[i] == sig && same_key(keys[i], key)) return static_cast<int>(i);
  }
  return -1;
}

// A table from a key's signature straight to its position: the signature
// times a multiplier chosen (when the record is built) so that no two keys
// share a slot. Multiplier 0: none was found, match by scanning.
inline constexpr std::uint32_t kKeySlotBits = 7;
template <std::uint32_t Bits = kKeySlotBits>
constexpr std::uint32_t key_slot(std::uint32_t signature, std::uint32_t multiplier) {
  return (signature * multiplier) >> (32 - Bits);
}

// Fills `slots` (a key's position + 1 in its slot) for the first multiplier
// that gives the `count` signatures distinct slots, and returns it; 0 when
// none of the tried ones does.
template <std::uint32_t Bits, class Signatures>
constexpr std::uint32_t find_key_slots(const Signatures& signatures, std::size_t count,
                                       std::array<std::uint8_t, std::size_t{1} << Bits>& slots) {
  // Two keys of one signature share a slot under every multiplier.
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (signatures[i] == signatures[j]) return 0;
    }
  }
  // As in find_word_slots: a bit per slot while trying, the slots filled once.
  using Taken = std::array<std::uint64_t, ((std::size_t{1} << Bits) + 63) / 64>;
  for (std::uint32_t m = 0x9E3779B1u, tries = 0; tries < 4096; ++tries, m += 0x6A09E666u) {
    Taken taken{};
    bool distinct = true;
    for (std::size_t i = 0; i < count && distinct; ++i) {
      std::uint32_t h = key_slot<Bits>(signatures[i], m | 1u);
      std::uint64_t bit = std::uint64_t{1} << (h % 64);
      if (taken[h / 64] & bit) distinct = false;
      taken[h / 64] |= bit;
    }
    if (distinct) {
      slots = {};
      for (std::size_t i = 0; i < count; ++i) {
        slots[key_slot<Bits>(signatures[i], m | 1u)] = static_cast<std::uint8_t>(i + 1);
      }
      return m | 1u;
    }
  }
  return 0;
}

ReadError record_shape_error(Value v, Origin origin, std::string_view type_name);
ReadError too_long(Value v, Origin origin, std::size_t key_count);

// Wide integers anywhere in `v` fail its buffering.
Read<void> check_bufferable(Value v);

// A member's value read and stored, for the array form, the member by
// member read and the rare values a fast read leaves: one body for every
// field of its member and reader type in a file, instead of one per field
// of every table.
template <class M, class R>
[[gnu::noinline]] Read<void> read_member(const R& reader, M& member, Value v, Origin origin) {
  auto r = reader.read(v, origin);
  if (!r) return std::unexpected(std::move(r.error()));
  member = std::move(*r);
  return {};
}

// A tuple stored flat, one base per element: a table of dozens of fields
// then costs the compiler one class, not the nested classes and
// constrained constructors of a std::tuple (seconds for each large table).
template <std::size_t I, class E>
struct FlatSlot {
  E element;
};
template <class Seq, class... E>
struct FlatTuple;
template <std::size_t... I, class... E>
struct FlatTuple<std::index_sequence<I...>, E...> : FlatSlot<I, E>... {
  constexpr explicit FlatTuple(E... elements) : FlatSlot<I, E>{elements}... {}
};
template <class... E>
using Flat = FlatTuple<std::index_sequence_for<E...>, E...>;
template <std::size_t I, class E>
constexpr const E& flat_get(const FlatSlot<I, E>& slot) {
  return slot.element;
}

}  // namespace detail

// The fields of a table, or a group of fields that several tables share,
// in no particular order (see merged_record.h). Kept flat, like a record's
// own fields: a std::tuple of a few dozen fields, and std::apply or
// std::tuple_cat over it, cost seconds of compile time per table.
template <class... F>
struct FieldList {
  static constexpr std::size_t kCount = sizeof...(F);
  constexpr explicit FieldList(F... fields) : flat(fields...), keys{fields.key...} {}
  detail::Flat<F...> flat;
  std::array<std::string_view, kCount> keys;
};
template <class... F>
constexpr FieldList<F...> field_list(F... fields) {
  return FieldList<F...>(fields...);
}

template <class T, class... F>
class RecordReader {
 public:
  using value_type = T;
  static constexpr std::size_t kKeyCount = sizeof...(F);
  static_assert(kKeyCount > 0 && kKeyCount <= 64, "a record has 1 to 64 keys");

  constexpr RecordReader(std::string_view type_name, F... fields)
      : name_(type_name),
        fields_(fields...),
        keys_{fields.key...},
        signatures_{detail::key_signature(fields.key)...},
        words_{detail::KeyWords{}, detail::key_words(fields.key)...},
        required_{(fields.presence == Presence::Required)...} {
    for (std::size_t i = 0; i < kKeyCount; ++i) required_mask_ |= std::uint64_t{required_[i]} << i;
    for (std::size_t i = 1; i < kKeyCount; ++i) {
      if (!(keys_[i - 1] < keys_[i])) detail::record_keys_out_of_order(type_name);
    }
    multiplier_ = detail::find_key_slots<detail::kKeySlotBits>(signatures_, kKeyCount, slots_);
    by_words_ = detail::find_word_slots<detail::kKeySlotBits>(words_, kKeyCount, word_multipliers_, word_slots_);
  }

  constexpr std::string_view name() const { return name_; }
  // Whether keys are matched through the signature table (else by a scan).
  constexpr bool matches_by_table() const { return multiplier_ != 0; }
  constexpr std::span<const std::string_view> keys() const { return keys_; }
  // The fields in key order, for tables built from this one.
  constexpr FieldList<F...> fields() const { return field_list(std::index_sequence_for<F...>{}); }
  constexpr std::span<const bool> required_keys() const { return required_; }

  // The position of `key` in declaration order, or -1.
  [[gnu::always_inline]] int find(std::string_view key) const {
    if (multiplier_ == 0) return detail::match_signed_key(keys_, signatures_, key);
    std::uint32_t sig = detail::key_signature(key);
    std::uint8_t e = slots_[detail::key_slot(sig, multiplier_)];
    if (e == 0) return -1;
    std::size_t i = e - 1u;
    return signatures_[i] == sig && detail::same_key(keys_[i], key) ? static_cast<int>(i) : -1;
  }

  // find() for key node `k` of `doc`. A key whose text has kKeyWords
  // words readable from its start (every key but those near the end of
  // the text) and whose length the words cover is matched word-wise.
  [[gnu::always_inline]] int find_node(const detail::DocumentData* doc, std::uint32_t k) const {
    return find_node(doc, doc->nodes[k], k, doc->text);
  }

  // The key matcher: the field's position in declaration order.
  Read<std::size_t> match_key(std::string_view key) const {
    int i = find(key);
    if (i < 0) return std::unexpected(ReadError{msg::unknown_field(key, keys_)});
    return static_cast<std::size_t>(i);
  }

  Read<T> read(Value v, Origin origin) const {
    T out{};
    if (auto r = read_into(out, v, origin); !r) return std::unexpected(std::move(r.error()));
    return out;
  }

  // The same into `out`, which starts as T{} (so that a caller can read in
  // place); after a failure `out` holds a partial record, to be dropped.
  Read<void> read_into(T& out, Value v, Origin origin) const {
    if (v.is_object()) {
      // First the members are matched to their keys, then the values are
      // read in declaration order by direct calls: shuffled member orders
      // then cost no mispredicted indirect jumps. Any failure reads the
      // object again member by member, which reports the failure that the
      // member order makes first.
      const detail::DocumentData* doc = v.document_data();
      const detail::Node* nodes = doc->nodes.data();
      const std::string_view text = doc->text;
      const std::uint32_t end = v.node_index() + nodes[v.node_index()].offset;
      std::array<std::uint32_t, kKeyCount> slots;  // set where `present` says
      std::uint64_t present = 0;
      bool matched = true;
      for (std::uint32_t k = v.node_index() + 1; k < end; k += 1 + detail::subtree_size(nodes[k + 1])) {
        int i = find_node(doc, nodes[k], k, text);
        std::uint64_t bit = std::uint64_t{1} << (i < 0 ? 0 : i);
        if (i < 0 || (present & bit)) {
          matched = false;
          break;
        }
        present |= bit;
        slots[static_cast<std::size_t>(i)] = k + 1;
      }
      if (matched && read_matched<kOwnIds>(out, doc, slots, present, origin)) {
        // The first required key in declaration order that is missing.
        if (std::uint64_t missing = required_mask_ & ~present) [[unlikely]] {
          return std::unexpected(ReadError{msg::missing_field(keys_[std::countr_zero(missing)])});
        }
        return {};
      }
      out = T{};
      return read_members_in_order(out, v, origin);
    }
    if (v.is_array()) return read_elements(out, v, origin);
    return std::unexpected(detail::record_shape_error(v, origin, name_));
  }

  // read_into without the matching pass for objects: the same results and
  // failures (the pass only reads faster), for reads off the hot path, so
  // that a file which has only those does not build the pass.
  Read<void> read_into_plain(T& out, Value v, Origin origin) const {
    if (v.is_object()) return read_members_in_order(out, v, origin);
    if (v.is_array()) return read_elements(out, v, origin);
    return std::unexpected(detail::record_shape_error(v, origin, name_));
  }

  // Reads an object whose keys a caller has already matched in its own
  // key table: member I's value node is slots[Ids[I]] when `present` holds
  // bit Ids[I]. Only whether it reads is told (no message is made); the
  // caller checks required keys. After false `out` is partial.
  template <const auto& Ids, class Slots, class Mask>
  bool read_matched(T& out, const detail::DocumentData* doc, const Slots& slots, Mask present, Origin origin) const {
    return read_matched_members<Ids>(out, doc, slots, present, origin, std::index_sequence_for<F...>{});
  }

  Read<T> read(TextReader& in) const {
    T out{};
    char c = in.peek();
    if (c == '{') {
      if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
      if (auto b = in.begin_object(); !b) return std::unexpected(std::move(b.error()));
      std::uint64_t seen = 0;
      for (;;) {
        auto key = in.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        int i = detail::find_key(keys_, **key);
        if (i < 0) return std::unexpected(in.error_at(in.key_offset(), msg::unknown_field(**key, keys_)));
        std::uint64_t bit = std::uint64_t{1} << i;
        if (seen & bit) return std::unexpected(in.error_at(in.key_offset(), msg::duplicate_field(**key)));
        seen |= bit;
        if (auto r = text_table()[i](fields_, out, in); !r) return std::unexpected(std::move(r.error()));
      }
      in.leave();
      for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (required_[i] && !(seen & (std::uint64_t{1} << i))) {
          return std::unexpected(in.error_at(in.close_offset(), msg::missing_field(keys_[i])));
        }
      }
      return out;
    }
    if (c == '[') {
      if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
      if (auto b = in.begin_array(); !b) return std::unexpected(std::move(b.error()));
      std::size_t i = 0;
      bool closed = false;
      for (; i < kKeyCount; ++i) {
        auto more = in.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
          closed = true;
          break;
        }
        if (auto r = text_table()[i](fields_, out, in); !r) return std::unexpected(std::move(r.error()));
      }
      if (closed) {
        for (; i < kKeyCount; ++i) {
          if (required_[i]) {
            return std::unexpected(in.error_at(
                in.close_offset(), msg::invalid_length(i, msg::record_length_description(name_, kKeyCount))));
          }
        }
      } else if (auto e = in.end_array_exact(); !e) {
        return std::unexpected(std::move(e.error()));
      }
      in.leave();
      return out;
    }
    if (c == 0) return std::unexpected(in.syntax(Syntax::EofWhileParsingValue, in.offset()));
    return std::unexpected(in.invalid_type(msg::record_description(name_)));
  }

 private:
  using Fields = detail::Flat<F...>;

  template <std::size_t... I>
  constexpr FieldList<F...> field_list(std::index_sequence<I...>) const {
    return FieldList<F...>(static_cast<const detail::FlatSlot<I, F>&>(fields_).element...);
  }

  // find_node() with the node and the parsed text at hand.
  [[gnu::always_inline]] int find_node(const detail::DocumentData* doc, const detail::Node& n, std::uint32_t k,
                                       std::string_view text) const {
    const std::size_t len = detail::extra_of(n);
    if (!by_words_ || (n.head & (detail::kInArena | detail::kLongString)) ||
        std::size_t{n.offset} + 8 * detail::kKeyWords > text.size() || len > 8 * detail::kKeyWords) [[unlikely]] {
      return find(detail::string_at(doc, k));
    }
    const detail::MaskedKey w = detail::masked_key(text.data() + n.offset, len);
    const std::size_t e = word_slots_[detail::word_slot<detail::kKeySlotBits>(w, word_multipliers_)];
    // Entry 0 matches no key: its length is ~0.
    return detail::same_key_words(words_[e], w, len) ? static_cast<int>(e) - 1 : -1;
  }
  using TreeStep = Read<void> (*)(const Fields&, T&, Value, Origin);
  using TextStep = Read<void> (*)(const Fields&, T&, TextReader&);

  Read<void> read_members_in_order(T& out, Value v, Origin origin) const {
    std::uint64_t seen = 0;
    for (Member m : v.members()) {
      int i = find(m.key);
      if (i < 0) return std::unexpected(ReadError{msg::unknown_field(m.key, keys_)});
      std::uint64_t bit = std::uint64_t{1} << i;
      if (seen & bit) return std::unexpected(ReadError{msg::duplicate_field(m.key)});
      seen |= bit;
      if (auto r = tree_table()[i](fields_, out, m.value, origin); !r) return std::unexpected(std::move(r.error()));
    }
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (required_[i] && !(seen & (std::uint64_t{1} << i))) {
        return std::unexpected(ReadError{msg::missing_field(keys_[i])});
      }
    }
    return {};
  }

  // The array form: the values in key order; a shorter array may leave
  // out trailing optional keys.
  Read<void> read_elements(T& out, Value v, Origin origin) const {
    std::size_t i = 0;
    for (Value e : v.elements()) {
      if (i == kKeyCount) return std::unexpected(detail::too_long(v, origin, kKeyCount));
      if (auto r = tree_table()[i](fields_, out, e, origin); !r) return std::unexpected(std::move(r.error()));
      ++i;
    }
    for (; i < kKeyCount; ++i) {
      if (required_[i]) {
        return std::unexpected(ReadError{msg::invalid_length(i, msg::record_length_description(name_, kKeyCount))});
      }
    }
    return {};
  }

  // Each member's own position: the ids of read_into's own slots.
  static constexpr auto kOwnIds = [] {
    std::array<std::size_t, kKeyCount> ids{};
    for (std::size_t i = 0; i < kKeyCount; ++i) ids[i] = i;
    return ids;
  }();
  // Reads the members that `present` marks, in declaration order; false at
  // the first failure (its text is not kept).
  template <const auto& Ids, class Slots, class Mask, std::size_t... I>
  bool read_matched_members(T& out, const detail::DocumentData* doc, const Slots& slots, Mask present, Origin origin,
                            std::index_sequence<I...>) const {
    return ((!(present & (Mask{1} << Ids[I])) || read_slot<I>(out, Value(doc, slots[Ids[I]]), origin)) && ...);
  }
  template <std::size_t I>
  bool read_slot(T& out, Value v, Origin origin) const {
    const auto& f = detail::flat_get<I>(fields_);
    using Reader = std::remove_cvref_t<decltype(f.reader)>;
    if constexpr (has_try_read<Reader>) {
      typename Reader::value_type x;
      if (f.reader.try_read(v, origin, x)) [[likely]] {
        out.*(f.member) = x;
        return true;
      }
      // The rare forms the fast read leaves: the shared body.
      return static_cast<bool>(detail::read_member(f.reader, out.*(f.member), v, origin));
    } else {
      auto r = f.reader.read(v, origin);
      if (!r) return false;
      out.*(f.member) = std::move(*r);
      return true;
    }
  }

  template <std::size_t I>
  static Read<void> tree_step(const Fields& fields, T& out, Value v, Origin origin) {
    const auto& f = detail::flat_get<I>(fields);
    return detail::read_member(f.reader, out.*(f.member), v, origin);
  }
  template <std::size_t I>
  static Read<void> text_step(const Fields& fields, T& out, TextReader& in) {
    const auto& f = detail::flat_get<I>(fields);
    auto r = f.reader.read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    out.*(f.member) = std::move(*r);
    return {};
  }
  template <std::size_t... I>
  static constexpr std::array<TreeStep, kKeyCount> make_tree_table(std::index_sequence<I...>) {
    return {&tree_step<I>...};
  }
  template <std::size_t... I>
  static constexpr std::array<TextStep, kKeyCount> make_text_table(std::index_sequence<I...>) {
    return {&text_step<I>...};
  }
  static const std::array<TreeStep, kKeyCount>& tree_table() {
    static constexpr auto table = make_tree_table(std::index_sequence_for<F...>{});
    return table;
  }
  static const std::array<TextStep, kKeyCount>& text_table() {
    static constexpr auto table = make_text_table(std::index_sequence_for<F...>{});
    return table;
  }

  std::string_view name_;
  Fields fields_;
  std::array<std::string_view, kKeyCount> keys_;
  std::array<std::uint32_t, kKeyCount> signatures_;
  // words_[i + 1] for key i; words_[0] matches no key.
  std::array<detail::KeyWords, kKeyCount + 1> words_;
  std::array<bool, kKeyCount> required_;
  std::uint64_t required_mask_ = 0;
  std::uint32_t multiplier_ = 0;
  std::array<std::uint8_t, std::size_t{1} << detail::kKeySlotBits> slots_{};
  bool by_words_ = false;
  detail::WordMultipliers word_multipliers_{};
  std::array<std::uint8_t, std::size_t{1} << detail::kKeySlotBits> word_slots_{};
};

// A record type named `type_name` (the name its failures show) with its
// fields in ascending key order.
template <class T, class... F>
constexpr RecordReader<T, F...> record(std::string_view type_name, F... fields) {
  return RecordReader<T, F...>(type_name, fields...);
}

// An untagged union: buffers the element, then tries each variant in
// order; the first that reads gives the result (its index is the
// variant's index). When none reads: "data did not match any variant of
// untagged enum <name>". A failure of the buffering itself (an integer of
// more than 64 bits) is reported unchanged.
template <class... R>
class UnionReader {
 public:
  using value_type = std::variant<typename R::value_type...>;

  constexpr UnionReader(std::string_view union_name, R... variants) : name_(union_name), variants_(variants...) {}

  std::string_view name() const { return name_; }

  Read<value_type> read(Value v, Origin) const {
    if (auto b = detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    return try_variants<0>(v);
  }

  Read<value_type> read(TextReader& in) const {
    std::size_t at = in.offset();
    auto doc = in.parse_value();
    if (!doc) return std::unexpected(std::move(doc.error()));
    auto r = read(doc->root(), Origin::Buffered);
    if (!r) r.error().offset = at;
    return r;
  }

 private:
  template <std::size_t I>
  Read<value_type> try_variants(Value v) const {
    if constexpr (I == sizeof...(R)) {
      return std::unexpected(ReadError{msg::no_variant(name_)});
    } else {
      auto r = detail::flat_get<I>(variants_).read(v, Origin::Buffered);
      if (r) return value_type(std::in_place_index<I>, std::move(*r));
      return try_variants<I + 1>(v);
    }
  }

  std::string_view name_;
  detail::Flat<R...> variants_;
};

template <class... R>
constexpr UnionReader<R...> untagged_union(std::string_view union_name, R... variants) {
  return UnionReader<R...>(union_name, variants...);
}

// `inner` read as a buffered element: the reader of every element of a
// document's record and operation lists that is not a union.
template <class R>
struct BufferedReader {
  using value_type = typename R::value_type;
  R inner;

  Read<value_type> read(Value v, Origin) const {
    if (auto b = detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    return inner.read(v, Origin::Buffered);
  }
  Read<value_type> read(TextReader& in) const {
    std::size_t at = in.offset();
    auto doc = in.parse_value();
    if (!doc) return std::unexpected(std::move(doc.error()));
    auto r = read(doc->root(), Origin::Buffered);
    if (!r) r.error().offset = at;
    return r;
  }
};
template <class R>
constexpr BufferedReader<R> buffered(R inner) {
  return BufferedReader<R>{inner};
}

// `reader`'s read without the matching pass (see read_into_plain): the
// same result, for reads off the hot path.
template <class R>
Read<typename R::value_type> read_plain(const R& reader, Value v, Origin origin) {
  typename R::value_type out{};
  if (auto r = reader.read_into_plain(out, v, origin); !r) return std::unexpected(std::move(r.error()));
  return out;
}

// Reads `v` with `reader` as a buffered element: wide integers anywhere in
// it fail first, then the reader sees it with Origin::Buffered.
template <class R>
Read<typename R::value_type> read_buffered(const R& reader, Value v) {
  if (auto b = detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  return reader.read(v, Origin::Buffered);
}
// The same without the matching pass (see read_into_plain).
template <class R>
Read<typename R::value_type> read_buffered_plain(const R& reader, Value v) {
  if (auto b = detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  return read_plain(reader, v, Origin::Buffered);
}

// The sequence cursor of a record read in its array form: the elements not
// yet taken and the count of those taken.
struct ElementCursor {
  ElementIterator next;
  ElementIterator end;
  std::size_t count = 0;

  static ElementCursor over(Value array) {
    auto r = array.elements();
    return ElementCursor{r.begin(), r.end(), 0};
  }
};

// The element step: nothing when no element is left (the cursor stays as it
// is); otherwise takes the next element, counts it, and reads it with
// `reader`. A failing element stays counted.
template <class R>
Read<std::optional<typename R::value_type>> next_element(ElementCursor& cursor, const R& reader,
                                                         Origin origin = Origin::Buffered) {
  if (cursor.next == cursor.end) return std::optional<typename R::value_type>{};
  Value e = *cursor.next;
  ++cursor.next;
  ++cursor.count;
  auto r = reader.read(e, origin);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<typename R::value_type>(std::move(*r));
}

// The fewest tree nodes a value that record table `r` reads spans: its
// array form holds every key up to the last required one, its object form
// a key and a value for each required key. A list of such values is sized
// from its nodes by record_list_room.
template <class R>
constexpr std::size_t record_nodes_at_least(const R& r) {
  std::size_t required = 0, through_last = 0;
  for (std::size_t i = 0; i < r.required_keys().size(); ++i) {
    if (r.required_keys()[i]) {
      ++required;
      through_last = i + 1;
    }
  }
  return 1 + (through_last < 2 * required ? through_last : 2 * required);
}

// Reads `v`, a value that stands directly in a parsed document.
template <class R>
Read<typename R::value_type> read_document_value(const R& reader, Value v) {
  return reader.read(v, Origin::Document);
}

}  // namespace sarvel::json
