// An untagged union of record types that each demand their own kind
// literal, read kind first: an object tries only the types whose literal
// its `kind` holds, an array only the types whose key count is its length
// and whose kind position holds their literal. Every type refuses keys not
// its own, checks its literal in both forms and ends its key list with a
// required key, so no other type could read the element: this accepts,
// refuses and chooses exactly as trying every type in order does
// (`KindFirst<U>::read_in_order` is that order, kept for tests). Each
// element is read once.
//
// A variant reader R has `value_type`, a constexpr `keys()` and
//   Read<void> read_into(value_type& out, json::Value v, json::Origin origin) const;
//   Read<void> read_into_plain(value_type& out, json::Value v, json::Origin origin) const;
// (the same read without its matching pass for objects, see json::RecordReader).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "contracts/json/messages.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/json/value.h"

namespace sarvel::plot {

template <class... R>
class KindFirstUnion {
 public:
  static constexpr std::size_t kVariants = sizeof...(R);
  using value_type = std::variant<typename R::value_type...>;
  using List = std::vector<value_type>;
  using Kinds = std::array<std::string_view, kVariants>;

  constexpr KindFirstUnion(std::string_view union_name, Kinds kinds, std::tuple<R...> readers)
      : KindFirstUnion(union_name, kinds, readers, std::index_sequence_for<R...>{}) {}
  // The same from the readers themselves: no std::tuple of a dozen large
  // tables to build first.
  constexpr KindFirstUnion(std::string_view union_name, Kinds kinds, R... readers)
      : name_(union_name), kinds_(kinds), readers_(readers...) {
    set_shapes(std::index_sequence_for<R...>{});
  }

  constexpr std::string_view name() const { return name_; }
  constexpr const Kinds& kinds() const { return kinds_; }
  // Variant I's reader.
  template <std::size_t I>
  constexpr const auto& reader() const {
    return json::detail::flat_get<I>(readers_);
  }

  // Where each variant can be told apart before it is tried: its key count
  // (the one length its array form reads at) and its kind position.
  constexpr std::size_t key_count(std::size_t i) const { return key_counts_[i]; }
  constexpr std::size_t kind_position(std::size_t i) const { return kind_positions_[i]; }
  // The array elements that hold some variant's kind.
  constexpr std::size_t head() const { return head_; }
  // A kind position lies within its type's keys.
  static constexpr std::size_t kHeadMax = std::max({R::kKeyCount...});

  // Every key of the variants once, in ascending order.
  constexpr std::span<const std::string_view> all_keys() const { return {all_keys_.data(), all_key_count_}; }
  // The fewest tree nodes an element that reads spans.
  constexpr std::size_t nodes_at_least() const { return nodes_at_least_; }

 private:
  template <std::size_t... I>
  constexpr KindFirstUnion(std::string_view union_name, Kinds kinds, const std::tuple<R...>& readers,
                           std::index_sequence<I...>)
      : name_(union_name), kinds_(kinds), readers_(std::get<I>(readers)...) {
    set_shapes(std::index_sequence_for<R...>{});
  }
  // A reader that shows no required keys still demands its kind.
  template <class Rd>
  static constexpr std::size_t variant_nodes_at_least(const Rd& r) {
    if constexpr (requires { r.required_keys(); }) {
      return json::record_nodes_at_least(r);
    } else {
      return 3;
    }
  }
  template <std::size_t... I>
  constexpr void set_shapes(std::index_sequence<I...>) {
    nodes_at_least_ = std::min({variant_nodes_at_least(reader<I>())...});
    ((key_counts_[I] = reader<I>().keys().size(),
      kind_positions_[I] = static_cast<std::size_t>(json::detail::find_key(reader<I>().keys(), "kind"))),
     ...);
    for (std::size_t i = 0; i < kVariants; ++i) {
      if (kind_positions_[i] + 1 > head_) head_ = kind_positions_[i] + 1;
    }
    auto add = [this](std::span<const std::string_view> keys) {
      for (std::string_view k : keys) all_keys_[all_key_count_++] = k;
    };
    (add(reader<I>().keys()), ...);
    std::sort(all_keys_.begin(), all_keys_.begin() + all_key_count_);
    all_key_count_ = static_cast<std::size_t>(std::unique(all_keys_.begin(), all_keys_.begin() + all_key_count_) -
                                              all_keys_.begin());
  }

  std::string_view name_;
  Kinds kinds_;
  json::detail::Flat<R...> readers_;
  std::array<std::size_t, kVariants> key_counts_{};
  std::array<std::size_t, kVariants> kind_positions_{};
  std::size_t head_ = 0;
  std::size_t nodes_at_least_ = 0;
  std::array<std::string_view, (R::kKeyCount + ...)> all_keys_{};
  std::size_t all_key_count_ = 0;
};

// The readers of the union `U`, a KindFirstUnion of static storage: its
// variant readers are then constants of every step.
template <const auto& U>
struct KindFirst {
  using Union = std::remove_cvref_t<decltype(U)>;
  using value_type = typename Union::value_type;
  using List = typename Union::List;

  // Reads one element and appends it to `out`: the buffering failure of a
  // wide integer anywhere in it, unchanged, or "data did not match any
  // variant of untagged enum <name>" (and `out` as it was).
  static json::Read<void> append(json::Value v, List& out) {
    if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    if (v.is_object()) {
      if constexpr (kOneWalk) {
        Walk w = walk_object(v, out);
        if (w == Walk::Read) return {};
        if (w == Walk::Refused) return std::unexpected(json::ReadError{json::msg::no_variant(U.name())});
      }
      std::optional<std::string_view> kind = kind_text(v);
      if (kind) {
        std::uint32_t sig = json::detail::key_signature(*kind);
        for (std::size_t i = 0; i < Union::kVariants; ++i) {
          if (kKindSignatures[i] == sig && json::detail::same_key(U.kinds()[i], *kind) && kSteps[i](v, out)) return {};
        }
      }
    } else if (v.is_array()) {
      std::size_t length = v.size();
      std::array<json::Value, Union::kHeadMax> head{};
      std::size_t taken = 0;
      for (json::Value e : v.elements()) {
        if (taken == U.head()) break;
        head[taken++] = e;
      }
      for (std::size_t i = 0; i < Union::kVariants; ++i) {
        if (U.key_count(i) != length) continue;
        json::Value k = head[U.kind_position(i)];
        if (!k.is_string()) continue;
        std::string_view text = json::detail::string_at(k.document_data(), k.node_index());
        if (kKindSignatures[i] != json::detail::key_signature(text) || !json::detail::same_key(U.kinds()[i], text)) {
          continue;
        }
        if (kSteps[i](v, out)) return {};
      }
    }
    return std::unexpected(json::ReadError{json::msg::no_variant(U.name())});
  }

  // Trying every variant in order, as json::untagged_union does (the
  // reference the tests hold the kind-first read against). Off the hot
  // path: each variant is tried by its plain step, so the in-order read
  // builds no record read of its own.
  static json::Read<value_type> read_in_order(json::Value v) {
    if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    List one;
    for (std::size_t i = 0; i < Union::kVariants; ++i) {
      if (kSteps[i](v, one)) return std::move(one.front());
    }
    return std::unexpected(json::ReadError{json::msg::no_variant(U.name())});
  }

  // One element.
  static json::Read<value_type> read(json::Value v) {
    List one;
    if (auto r = append(v, one); !r) return std::unexpected(std::move(r.error()));
    return std::move(one.front());
  }

  // A JSON array ("a sequence") read element by element, into room sized
  // once from its nodes (a list that reads never grows); the first failing
  // element ends the list with its failure. `origin` names the list value
  // in a type failure; its elements are always buffered.
  static json::Read<List> read_list(json::Value v, json::Origin origin) {
    if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
    List out;
    out.reserve(json::record_list_room(v, U.nodes_at_least()));
    for (json::Value e : v.elements()) {
      if (auto r = append(e, out); !r) return std::unexpected(std::move(r.error()));
    }
    return out;
  }

 private:
  // ---- one walk over an object's keys ----
  // The keys of all variants get one table: a key's id is its position
  // among all_keys(), found by a perfect hash of its signature and checked
  // by masked word compares. One walk then files every value node under its
  // key's id; the kind names the variant, whose key sets in ids say whether
  // the object can be it, and whose members are read straight from the
  // filed nodes. Any key the table does not take plainly (unknown, repeated,
  // escaped, long, near the end of the text) leaves the object to the kind
  // search and read_into below, so results stay those of that path.
  static constexpr std::size_t kKeys = U.all_keys().size();
  using KeySet = std::conditional_t<(kKeys <= 64), std::uint64_t, unsigned __int128>;
  static constexpr std::size_t kSetBits = 8 * sizeof(KeySet);
  using Slots = std::array<std::uint32_t, kKeys>;

  static constexpr std::array<std::uint32_t, kKeys> key_signatures() {
    std::array<std::uint32_t, kKeys> signatures{};
    for (std::size_t i = 0; i < kKeys; ++i) signatures[i] = json::detail::key_signature(U.all_keys()[i]);
    return signatures;
  }
  // Two keys of one signature share a slot under every multiplier.
  static constexpr bool distinct_signatures() {
    std::array<std::uint32_t, kKeys> s = key_signatures();
    std::sort(s.begin(), s.end());
    return std::adjacent_find(s.begin(), s.end()) == s.end();
  }
  template <std::uint32_t Bits>
  static constexpr std::uint32_t key_multiplier() {
    std::array<std::uint8_t, std::size_t{1} << Bits> slots{};
    return json::detail::find_key_slots<Bits>(key_signatures(), kKeys, slots);
  }
  template <std::size_t I>
  using Reader = std::remove_cvref_t<decltype(U.template reader<I>())>;
  template <class Rd>
  static constexpr bool kReadsMatched = requires(const Rd& r) { r.required_keys(); };
  template <std::size_t... I>
  static constexpr bool all_read_matched(std::index_sequence<I...>) {
    return (kReadsMatched<Reader<I>> && ...);
  }
  // Whether one table can serve: few enough keys of distinct signatures,
  // every variant read from filed nodes, and a kind key.
  static constexpr bool kShapeFits = kKeys <= 128 && distinct_signatures() &&
                                     all_read_matched(std::make_index_sequence<Union::kVariants>{}) &&
                                     json::detail::find_key(U.all_keys(), "kind") >= 0;
  // The fewest slot bits (at most 10: the table stays in L1) with a perfect
  // hash; 0 when there is none. Searched only where the shape fits, as the
  // search is long.
  template <bool Fits = kShapeFits>
  static constexpr std::uint32_t slot_bits() {
    if constexpr (Fits) {
      return key_multiplier<8>() ? 8 : key_multiplier<9>() ? 9 : key_multiplier<10>() ? 10 : 0;
    } else {
      return 0;
    }
  }
  static constexpr std::uint32_t kSlotBits = slot_bits();
  static constexpr bool kTableFits = kSlotBits != 0;

  struct KeyTable {
    std::uint32_t multiplier = 0;
    // A key's id by its hashed signature; kKeys (a key of no length) where none.
    std::array<std::uint8_t, std::size_t{1} << kSlotBits> ids{};
    std::array<json::detail::KeyWords, kKeys + 1> words{};
    std::size_t kind = 0;
    std::array<KeySet, Union::kVariants> keys{};
    std::array<KeySet, Union::kVariants> required{};
  };

  // Variant I's member positions as key ids.
  template <std::size_t I>
  static constexpr auto kIds = [] {
    std::array<std::size_t, Reader<I>::kKeyCount> ids{};
    for (std::size_t j = 0; j < ids.size(); ++j) {
      ids[j] = static_cast<std::size_t>(json::detail::find_key(U.all_keys(), U.template reader<I>().keys()[j]));
    }
    return ids;
  }();

  template <std::size_t... I>
  static constexpr KeyTable make_key_table(std::index_sequence<I...>) {
    KeyTable t;
    for (std::size_t i = 0; i < kKeys; ++i) t.words[i] = json::detail::key_words(U.all_keys()[i]);
    std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots{};
    t.multiplier = json::detail::find_key_slots<kSlotBits>(key_signatures(), kKeys, slots);
    for (std::size_t h = 0; h < slots.size(); ++h) {
      t.ids[h] = static_cast<std::uint8_t>(slots[h] ? slots[h] - 1u : kKeys);
    }
    t.kind = static_cast<std::size_t>(json::detail::find_key(U.all_keys(), "kind"));
    auto sets = [&t](std::size_t i, const auto& ids, std::span<const bool> required) {
      for (std::size_t j = 0; j < ids.size(); ++j) {
        t.keys[i] |= KeySet{1} << ids[j];
        if (required[j]) t.required[i] |= KeySet{1} << ids[j];
      }
    };
    (sets(I, kIds<I>, U.template reader<I>().required_keys()), ...);
    return t;
  }

 public:
  // Whether objects are read in one walk over their keys.
  static constexpr bool kOneWalk = kTableFits;

 private:
  // Built only where the table fits (a template, so that the other branch
  // is never instantiated).
  template <bool Fits = kTableFits>
  static constexpr KeyTable key_table() {
    if constexpr (Fits) return make_key_table(std::make_index_sequence<Union::kVariants>{});
    else return KeyTable{};
  }
  static constexpr KeyTable kKeyTable = key_table();

  enum class Walk : std::uint8_t { Read, Refused, Unsure };

  static Walk walk_object(json::Value v, List& out) {
    namespace d = json::detail;
    const d::DocumentData* doc = v.document_data();
    const d::Node* nodes = doc->nodes.data();
    const char* text = doc->text.data();
    const std::size_t text_size = doc->text.size();
    const std::uint32_t end = v.node_index() + nodes[v.node_index()].offset;
    Slots slots;  // set where `present` says
    KeySet present = 0;
    for (std::uint32_t k = v.node_index() + 1; k < end; k += 1 + d::subtree_size(nodes[k + 1])) {
      const d::Node& n = nodes[k];
      const std::uint32_t len = d::extra_of(n);
      if ((n.head & (d::kInArena | d::kLongString)) || std::size_t{n.offset} + 8 * d::kKeyWords > text_size ||
          len > 8 * d::kKeyWords) [[unlikely]] {
        return Walk::Unsure;
      }
      const char* p = text + n.offset;
      const std::size_t id =
          kKeyTable.ids[d::key_slot<kSlotBits>(d::key_signature({p, len}), kKeyTable.multiplier)];
      // The id of no key lies past the set: its bit is one of a known key,
      // and its words, of no length, refuse it.
      const KeySet bit = KeySet{1} << (id % kSetBits);
      if (!d::same_key_words(kKeyTable.words[id], d::masked_key(p, len), len) || (present & bit))
          [[unlikely]] {
        return Walk::Unsure;
      }
      present |= bit;
      slots[id] = k + 1;
    }
    constexpr KeySet kind_bit = KeySet{1} << kKeyTable.kind;
    if (!(present & kind_bit)) return Walk::Refused;
    const std::uint32_t kind_node = slots[kKeyTable.kind];
    if (d::kind_of(nodes[kind_node]) != json::Kind::String) return Walk::Refused;
    const std::string_view kind = d::string_at(doc, kind_node);
    const std::uint32_t sig = d::key_signature(kind);
    for (std::size_t i = 0; i < Union::kVariants; ++i) {
      if (kKindSignatures[i] != sig || !d::same_key(U.kinds()[i], kind)) continue;
      if ((present & ~kKeyTable.keys[i]) || (kKeyTable.required[i] & ~present)) continue;
      if (kMatchedSteps[i](out, doc, slots, present)) return Walk::Read;
    }
    return Walk::Refused;
  }

  template <std::size_t I>
  static bool append_matched(List& out, const json::detail::DocumentData* doc, const Slots& slots, KeySet present) {
    auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
    if (U.template reader<I>().template read_matched<kIds<I>>(slot, doc, slots, present, json::Origin::Buffered)) {
      return true;
    }
    out.pop_back();
    return false;
  }
  using MatchedStep = bool (*)(List&, const json::detail::DocumentData*, const Slots&, KeySet);
  template <std::size_t... I>
  static constexpr std::array<MatchedStep, Union::kVariants> make_matched_steps(std::index_sequence<I...>) {
    return {&append_matched<I>...};
  }
  template <bool Fits = kTableFits>
  static constexpr auto matched_steps() {
    if constexpr (Fits) return make_matched_steps(std::make_index_sequence<Union::kVariants>{});
    else return 0;
  }
  static constexpr auto kMatchedSteps = matched_steps();

  // The text of object `v`'s `kind` member, when it is a string: the key
  // nodes are walked in place, a key's length read from its node.
  static std::optional<std::string_view> kind_text(json::Value v) {
    const json::detail::DocumentData* doc = v.document_data();
    const json::detail::Node* nodes = doc->nodes.data();
    const std::uint32_t end = v.node_index() + nodes[v.node_index()].offset;
    for (std::uint32_t k = v.node_index() + 1; k < end; k += 1 + json::detail::subtree_size(nodes[k + 1])) {
      const json::detail::Node& key = nodes[k];
      if (json::detail::extra_of(key) != 4 && !(key.head & json::detail::kLongString)) continue;
      if (!json::detail::same_key("kind", json::detail::string_at(doc, k))) continue;
      if (json::detail::kind_of(nodes[k + 1]) != json::Kind::String) return std::nullopt;
      return json::detail::string_at(doc, k + 1);
    }
    return std::nullopt;
  }

  static constexpr auto kKindSignatures = [] {
    std::array<std::uint32_t, Union::kVariants> s{};
    for (std::size_t i = 0; i < Union::kVariants; ++i) s[i] = json::detail::key_signature(U.kinds()[i]);
    return s;
  }();

  // Reads `v` as variant I in place and keeps it; false (and `out` as it
  // was) when it does not read: its own failure is of no use to the union.
  // Where objects are read in one walk, only arrays and the rare objects
  // the walk leaves come here, read without the matching pass. Called
  // through kSteps only and never inlined, so that a file can leave the
  // steps to another (see SARVEL_KIND_FIRST_STEP).
  template <std::size_t I>
  [[gnu::noinline]] static bool append_variant(json::Value v, List& out) {
    auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
    bool read;
    if constexpr (kOneWalk) read = bool(U.template reader<I>().read_into_plain(slot, v, json::Origin::Buffered));
    else read = bool(U.template reader<I>().read_into(slot, v, json::Origin::Buffered));
    if (read) return true;
    out.pop_back();
    return false;
  }

  using Step = bool (*)(json::Value, List&);
  template <std::size_t... I>
  static constexpr std::array<Step, Union::kVariants> make_steps(std::index_sequence<I...>) {
    return {&append_variant<I>...};
  }
  static constexpr auto kSteps = make_steps(std::make_index_sequence<Union::kVariants>{});
};

// Variant I's step of KindFirst<U> (arrays, and objects the one walk
// leaves), instantiated here (`EXTERN` empty) or declared instantiated in
// another file (`EXTERN` extern), so that a large union's main reads and
// its plain reads compile in separate files. A file that declares a step
// so does not build it.
#define SARVEL_KIND_FIRST_STEP(EXTERN, U, I)                                                  \
  EXTERN template bool ::sarvel::plot::KindFirst<U>::append_variant<I>(::sarvel::json::Value, \
                                                                       ::sarvel::plot::KindFirst<U>::List&);

template <class... R>
constexpr KindFirstUnion<R...> kind_first_union(std::string_view union_name,
                                                typename KindFirstUnion<R...>::Kinds kinds,
                                                std::tuple<R...> readers) {
  return KindFirstUnion<R...>(union_name, kinds, readers);
}
template <class... R>
constexpr KindFirstUnion<R...> kind_first_union_of(std::string_view union_name,
                                                   typename KindFirstUnion<R...>::Kinds kinds, R... readers) {
  return KindFirstUnion<R...>(union_name, kinds, readers...);
}

}  // namespace sarvel::plot
