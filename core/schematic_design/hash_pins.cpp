#include "core/schematic_design/hash_pins.h"

#include <algorithm>
#include <array>
#include <functional>  // less
#include <limits>
#include <numeric>  // iota
#include <string_view>

#include "core/same_text.h"
#include "core/schematic_connectivity/net_driver.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

bool add_to(std::uint64_t& total, std::uint64_t bytes) { return __builtin_add_overflow(total, bytes, &total); }

// The first entry of `order` whose symbol (`symbol_of(entry)`) is not
// among `replaced` (ascending), none when there is no such entry: the
// replaced ones are skipped, the rest is not read.
template <class SymbolOf>
std::optional<std::uint32_t> first_kept(const std::vector<std::uint32_t>& order,
                                        const std::vector<std::uint32_t>& replaced, SymbolOf symbol_of) {
  for (const std::uint32_t entry : order) {
    if (!std::binary_search(replaced.begin(), replaced.end(), symbol_of(entry))) return entry;
  }
  return std::nullopt;
}

// Whether two pins' automatic suffixes are made of the same texts.
bool same_suffix_texts(const PinRecord& a, const PinRecord& b) {
  return same_text(a.number, b.number) && same_text(a.pin_name, b.pin_name) &&
         same_text(a.electrical_type, b.electrical_type) && a.name_shared == b.name_shared;
}

// Adds the bytes of a pin's own texts and its record's overhead to
// `total`: whether the sum overflowed.
bool add_pin_bytes(std::uint64_t& total, const PinRecord& pin) {
  bool overflow = false;
  for (std::string_view text : {pin.number, pin.pin_name, pin.electrical_type, pin.driver_name, pin.pin_uuid,
                                pin.svg_id}) {
    overflow = add_to(total, text.size()) || overflow;
  }
  return add_to(total, kPinRecordOverhead) || overflow;
}

// Each "#" pin's automatic candidate past any limit, in pin order, to
// `visit(i, candidate)`: false, at the first, where a suffix or a candidate
// fails. Pins of the same texts as the last (one library pin's, as a
// sheet's symbols of one part give) share its suffix: escaped once.
template <class Visit>
bool for_each_candidate(const NetNamingContext& context, std::span<const PinRecord> pins, bool net_unconnected,
                        Visit visit) {
  NetNamingContext unlimited = context;
  unlimited.name_byte_limit = kUnlimited;
  std::optional<AutoNameSuffix> suffix_of_last;
  const PinRecord* last = nullptr;
  for (std::uint32_t i = 0; i < pins.size(); ++i) {
    const PinRecord& pin = pins[i];
    if (!is_hash_pin(pin)) continue;
    if (last == nullptr || !same_suffix_texts(pin, *last)) {
      auto suffix = auto_name_suffix(unlimited, pin, net_unconnected);
      if (!suffix) return false;
      suffix_of_last = std::move(*suffix);
      last = &pin;
    }
    auto candidate = auto_name_candidate(unlimited, pin, *suffix_of_last);
    if (!candidate) return false;
    visit(i, pin, std::move(*candidate));
  }
  return true;
}

// A pin's automatic candidate past any limit: its suffix is the same under
// every reference, and whether it fits is asked with the reference it is
// named by.
std::optional<AutoNameCandidate> candidate_of(const NetNamingContext& context, const PinRecord& pin,
                                              const PinSymbol& symbol, bool net_unconnected) {
  NetNamingContext unlimited = context;
  unlimited.name_byte_limit = kUnlimited;
  // A copy of the record only for another symbol's texts: met for every pin.
  std::optional<PinRecord> own;
  if (&symbol != pin.symbol) own.emplace(pin).symbol = &symbol;
  auto candidate = auto_name_candidate(unlimited, own ? *own : pin, net_unconnected);
  if (!candidate) return std::nullopt;
  return std::move(*candidate);
}

// The candidate preferred of two, the first pin's of equal ones, as when
// each is offered in turn.
bool preferred_at(const AutoNameCandidate& a, std::uint32_t a_at, const AutoNameCandidate& b, std::uint32_t b_at) {
  if (preferred_auto_candidate(a, b)) return true;
  return !preferred_auto_candidate(b, a) && a_at < b_at;
}

// `a`'s texts end to end against `b`'s, three-way, as the joined texts
// compare, without joining them.
int compare_joined(std::array<std::string_view, 3> a, std::array<std::string_view, 3> b) {
  std::size_t i = 0;
  std::size_t j = 0;
  std::string_view x = a[0];
  std::string_view y = b[0];
  for (;;) {
    while (x.empty() && i + 1 < a.size()) x = a[++i];
    while (y.empty() && j + 1 < b.size()) y = b[++j];
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : x.empty() ? -1 : 1;
    const std::size_t n = std::min(x.size(), y.size());
    if (const int c = x.substr(0, n).compare(y.substr(0, n)); c != 0) return c;
    x.remove_prefix(n);
    y.remove_prefix(n);
  }
}

// Whether the offered name `reference` "-" `number` comes before the other.
bool offered_before(std::string_view reference, std::string_view number, std::string_view other,
                    std::string_view other_number) {
  return compare_joined({reference, "-", number}, {other, "-", other_number}) < 0;
}

}  // namespace

bool same_reference_kind(const PinSymbol& viewed, const PinSymbol& own) {
  return reference_kind(viewed.reference) == reference_kind(own.reference);
}

std::optional<HashPinSummary> HashPinSummary::of(std::span<const PinRecord> pins) {
  HashPinSummary summary;
  HashPinOffer& pooled = summary.pooled_;
  // The pool's own offer in one pass over the pins, with no table by
  // symbol: a symbol's first offered pin, of the smallest number, is also
  // its least name, so the least name of all, then its position, is the
  // pool's; and the sums by symbol are sums by pin.
  const PinRecord* best = nullptr;
  for (std::uint32_t i = 0; i < pins.size(); ++i) {
    const PinRecord& pin = pins[i];
    if (!is_hash_pin(pin)) {
      summary.others_.push_back(i);
      continue;
    }
    // A plain pin of the plain rank, as every pin of no power symbol is:
    // the offer compares such pins by name and position alone.
    if (pin.kind != kPlainPinDriver || pin.rank != driver_rank(kPlainPinDriver) || pin.implicit_power) {
      return std::nullopt;
    }
    ++summary.hash_pins_;
    const PinSymbol& symbol = *pin.symbol;
    if (best == nullptr || offered_before(symbol.reference, pin.number, best->reference(), best->number)) {
      best = &pin;
      pooled.first_offered = i;
    }
    pooled.longest_name = std::max<std::uint64_t>(pooled.longest_name, symbol.reference.size() + 1 + pin.number.size());
    bool overflow = false;
    for (std::string_view text : {symbol.symbol_uuid, symbol.reference, symbol.unit_reference}) {
      overflow = add_to(pooled.bytes, text.size()) || overflow;
    }
    overflow = add_pin_bytes(pooled.bytes, pin) || overflow;
    pooled.bytes_overflow = pooled.bytes_overflow || overflow;
  }
  if (summary.hash_pins_ == 0) return std::nullopt;
  return summary;
}

void HashPinSummary::table(std::span<const PinRecord> pins) const {
  if (tabled_) return;
  tabled_ = true;
  // The "#" pins by symbol, then position.
  std::vector<std::pair<const PinSymbol*, std::uint32_t>> hash_pins;
  hash_pins.reserve(hash_pins_);
  for (std::uint32_t i = 0; i < pins.size(); ++i) {
    if (is_hash_pin(pins[i])) hash_pins.emplace_back(pins[i].symbol, i);
  }
  const auto by_symbol = [](const auto& a, const auto& b) {
    return a.first != b.first ? std::less<>()(a.first, b.first) : a.second < b.second;
  };
  // A sheet's pins come by symbol, and its symbols in their table's order:
  // mostly nothing to sort.
  if (!std::is_sorted(hash_pins.begin(), hash_pins.end(), by_symbol)) {
    std::sort(hash_pins.begin(), hash_pins.end(), by_symbol);
  }
  for (const auto& [owner, i] : hash_pins) {
    if (symbols_.empty() || symbols_.back().symbol != owner) {
      symbols_.push_back(Symbol{owner, 0, i, 0, 0, false});
    }
    Symbol& symbol = symbols_.back();
    const PinRecord& pin = pins[i];
    ++symbol.pins;
    // A symbol's first pin is its first offered: nothing to compare.
    if (i != symbol.first_offered && pin.number < pins[symbol.first_offered].number) symbol.first_offered = i;
    symbol.longest_number = std::max(symbol.longest_number, static_cast<std::uint32_t>(pin.number.size()));
    symbol.pin_bytes_overflow = add_pin_bytes(symbol.pin_bytes, pin) || symbol.pin_bytes_overflow;
  }
}

void HashPinSummary::order_offers(std::span<const PinRecord> pins) const {
  if (ordered_) return;
  ordered_ = true;
  const std::size_t count = symbols_.size();
  const auto pooled = [this](std::size_t k) -> const PinSymbol& { return *symbols_[k].symbol; };
  std::vector<std::string> names(count);
  for (std::size_t k = 0; k < count; ++k) offered_name(names[k], pins, k, pooled(k));
  by_name_.resize(count);
  std::iota(by_name_.begin(), by_name_.end(), 0);
  std::sort(by_name_.begin(), by_name_.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (names[a] != names[b]) return names[a] < names[b];
    return symbols_[a].first_offered < symbols_[b].first_offered;
  });
  by_length_ = by_name_;
  std::sort(by_length_.begin(), by_length_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return name_length(a, pooled(a)) > name_length(b, pooled(b));
  });
}

std::size_t HashPinSummary::lower_bound(const PinSymbol* symbol) const {
  const auto at = std::lower_bound(symbols_.begin(), symbols_.end(), symbol,
                                   [](const Symbol& s, const PinSymbol* p) { return std::less<>()(s.symbol, p); });
  return static_cast<std::size_t>(at - symbols_.begin());
}

std::vector<std::uint32_t> HashPinSummary::replaced(const PinSymbolOverrides& symbols) const {
  std::vector<std::uint32_t> out;
  if (symbols.empty()) return out;
  // Both lists are ordered by the replaced symbol's address: the shorter
  // one is walked and looked up in the other.
  if (symbols.size() < symbols_.size()) {
    symbols.all_given([&](const PinSymbol& viewed, const PinSymbol&) {
      const std::size_t k = lower_bound(&viewed);
      if (k < symbols_.size() && symbols_[k].symbol == &viewed) out.push_back(static_cast<std::uint32_t>(k));
      return true;
    });
    return out;
  }
  for (std::size_t k = 0; k < symbols_.size(); ++k) {
    if (&symbols.of_symbol(symbols_[k].symbol) != symbols_[k].symbol) out.push_back(static_cast<std::uint32_t>(k));
  }
  return out;
}

std::pair<std::uint64_t, bool> HashPinSummary::bytes_of(std::size_t k, const PinSymbol& symbol) const {
  const Symbol& s = symbols_[k];
  std::uint64_t texts = 0;
  bool overflow = s.pin_bytes_overflow;
  for (std::string_view text : {symbol.symbol_uuid, symbol.reference, symbol.unit_reference}) {
    overflow = add_to(texts, text.size()) || overflow;
  }
  std::uint64_t bytes = 0;
  overflow = __builtin_mul_overflow(texts, std::uint64_t{s.pins}, &bytes) || overflow;
  overflow = add_to(bytes, s.pin_bytes) || overflow;
  return {bytes, overflow};
}

std::uint64_t HashPinSummary::name_length(std::size_t k, const PinSymbol& symbol) const {
  return symbol.reference.size() + 1 + symbols_[k].longest_number;
}

// The naming offer's name of the symbol's first offered pin, reference "-" number.
void HashPinSummary::offered_name(std::string& out, std::span<const PinRecord> pins, std::size_t k,
                                  const PinSymbol& symbol) const {
  out.assign(symbol.reference).append("-").append(pins[symbols_[k].first_offered].number);
}

template <class SymbolOf>
HashPinOffer HashPinSummary::offer_as(std::span<const PinRecord> pins, SymbolOf symbol_of) const {
  HashPinOffer offer;
  std::string best;
  std::string name;
  for (std::size_t k = 0; k < symbols_.size(); ++k) {
    const PinSymbol& symbol = symbol_of(k);
    const std::uint32_t at = symbols_[k].first_offered;
    offered_name(name, pins, k, symbol);
    // By name, then by position.
    if (k == 0 || name < best || (name == best && at < offer.first_offered)) {
      std::swap(best, name);
      offer.first_offered = at;
    }
    offer.longest_name = std::max(offer.longest_name, name_length(k, symbol));
    const auto [bytes, overflow] = bytes_of(k, symbol);
    offer.bytes_overflow = add_to(offer.bytes, bytes) || overflow || offer.bytes_overflow;
  }
  return offer;
}

HashPinOffer HashPinSummary::offer(std::span<const PinRecord> pins, const PinSymbolOverrides& symbols) const {
  if (symbols.empty()) return pooled_;
  table(pins);
  const std::vector<std::uint32_t> replaced_symbols = replaced(symbols);
  if (replaced_symbols.empty()) return pooled_;
  const auto own = [&](std::size_t k) -> const PinSymbol& { return symbols.of_symbol(symbols_[k].symbol); };
  // Past 64 bits the sums are made again, symbol by symbol.
  if (pooled_.bytes_overflow) return offer_as(pins, own);
  order_offers(pins);
  HashPinOffer offer;
  offer.bytes = pooled_.bytes;
  for (const std::uint32_t k : replaced_symbols) offer.bytes -= bytes_of(k, *symbols_[k].symbol).first;
  const auto self = [](std::uint32_t k) { return k; };
  if (const auto kept = first_kept(by_length_, replaced_symbols, self)) {
    offer.longest_name = name_length(*kept, *symbols_[*kept].symbol);
  }
  std::string best;
  std::string name;
  const auto kept = first_kept(by_name_, replaced_symbols, self);
  if (kept) {
    offered_name(best, pins, *kept, *symbols_[*kept].symbol);
    offer.first_offered = symbols_[*kept].first_offered;
  }
  bool first = !kept;
  for (const std::uint32_t k : replaced_symbols) {
    const PinSymbol& symbol = own(k);
    const auto [bytes, overflow] = bytes_of(k, symbol);
    offer.bytes_overflow = add_to(offer.bytes, bytes) || overflow || offer.bytes_overflow;
    offer.longest_name = std::max(offer.longest_name, name_length(k, symbol));
    offered_name(name, pins, k, symbol);
    const std::uint32_t at = symbols_[k].first_offered;
    if (first || name < best || (name == best && at < offer.first_offered)) {
      std::swap(best, name);
      offer.first_offered = at;
      first = false;
    }
  }
  return offer;
}

HashPinAutoFacts& HashPinSummary::auto_facts(const NetNamingContext& context, std::span<const PinRecord> pins,
                                             bool net_unconnected) {
  std::optional<HashPinAutoFacts>& kept = auto_facts_[net_unconnected ? 1 : 0];
  if (kept) return *kept;
  HashPinAutoFacts& facts = kept.emplace();
  // The pool's answer in one pass over the pins, with no table by symbol:
  // the preferred candidate of all, the first of equal ones, and the
  // longest. A class's longest candidate is its reference, "-" and its
  // longest suffix, as each of its candidates is its reference, "-" and
  // its own suffix.
  std::optional<AutoNameCandidate> best;
  std::uint64_t longest = 0;
  facts.suffixes_fit = for_each_candidate(context, pins, net_unconnected,
                                          [&](std::uint32_t i, const PinRecord&, AutoNameCandidate candidate) {
                                            longest = std::max<std::uint64_t>(longest, candidate.text.size());
                                            // Pins come in order: of equal candidates the first stays.
                                            if (!best || preferred_auto_candidate(candidate, *best)) {
                                              best = std::move(candidate);
                                              facts.pooled.preferred = i;
                                            }
                                          });
  if (!facts.suffixes_fit) return facts;
  facts.pooled.fits = longest <= context.name_byte_limit;
  return facts;
}

void HashPinSummary::class_pins(const NetNamingContext& context, std::span<const PinRecord> pins,
                                bool net_unconnected, HashPinAutoFacts& facts) const {
  if (facts.classed) return;
  facts.classed = true;
  table(pins);
  struct Preferred {
    AutoNameCandidate candidate;
    std::uint32_t at = 0;
    std::uint64_t longest_suffix = 0;
  };
  // By symbol, then kind (the pins that take the pin name, then the
  // others): the position in `preferred` of its candidate, made at its first
  // pin. Most symbols hold one kind: a candidate for each would be room
  // left empty.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::array<std::uint32_t, 2>> slots(symbols_.size(), {kNone, kNone});
  std::vector<Preferred> preferred;
  preferred.reserve(symbols_.size());  // every symbol holds a "#" pin
  std::size_t at = 0;                  // the last pin's symbol in `symbols_`
  // Every suffix and candidate was made once already: none fails.
  for_each_candidate(context, pins, net_unconnected, [&](std::uint32_t i, const PinRecord& pin,
                                                         AutoNameCandidate candidate) {
    // A symbol's pins mostly come together, and the symbols in the order of
    // their pins: the last symbol, or the one after it, saves a search.
    if (!(at < symbols_.size() && symbols_[at].symbol == pin.symbol) &&
        !(++at < symbols_.size() && symbols_[at].symbol == pin.symbol)) {
      at = lower_bound(pin.symbol);
    }
    std::uint32_t& slot = slots[at][names_by_pin_name(pin) ? 0 : 1];
    const std::uint64_t suffix = candidate.text.size() - candidate.reference.size() - 1;
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(preferred.size());
      preferred.push_back({std::move(candidate), i, suffix});
      return;
    }
    Preferred& p = preferred[slot];
    p.longest_suffix = std::max(p.longest_suffix, suffix);
    if (preferred_auto_candidate(candidate, p.candidate)) {
      p.candidate = std::move(candidate);
      p.at = i;
    }
  });
  facts.classes.reserve(preferred.size());
  facts.class_starts.reserve(symbols_.size() + 1);
  for (std::size_t k = 0; k < symbols_.size(); ++k) {
    facts.class_starts.push_back(static_cast<std::uint32_t>(facts.classes.size()));
    for (const std::uint32_t slot : slots[k]) {
      if (slot == kNone) continue;
      const Preferred& p = preferred[slot];
      facts.classes.push_back({static_cast<std::uint32_t>(k), p.at, p.longest_suffix,
                               p.candidate.reference.size() + 1 + p.longest_suffix});
    }
  }
  facts.class_starts.push_back(static_cast<std::uint32_t>(facts.classes.size()));
}

void HashPinSummary::order_classes(const NetNamingContext& context, std::span<const PinRecord> pins,
                                   bool net_unconnected, HashPinAutoFacts& facts) const {
  if (facts.ordered) return;
  facts.ordered = true;
  class_pins(context, pins, net_unconnected, facts);
  // Each class's candidate again, made by the pass that found it.
  std::vector<AutoNameCandidate> candidates;
  candidates.reserve(facts.classes.size());
  for (const HashPinAutoClass& c : facts.classes) {
    candidates.push_back(*candidate_of(context, pins[c.preferred], *symbols_[c.symbol].symbol, net_unconnected));
  }
  facts.by_candidate.resize(facts.classes.size());
  std::iota(facts.by_candidate.begin(), facts.by_candidate.end(), 0);
  std::sort(facts.by_candidate.begin(), facts.by_candidate.end(), [&](std::uint32_t a, std::uint32_t b) {
    return preferred_at(candidates[a], facts.classes[a].preferred, candidates[b], facts.classes[b].preferred);
  });
  facts.by_size = facts.by_candidate;
  std::sort(facts.by_size.begin(), facts.by_size.end(), [&](std::uint32_t a, std::uint32_t b) {
    return facts.classes[a].pooled_size > facts.classes[b].pooled_size;
  });
}

HashPinAutoName HashPinSummary::auto_name(const NetNamingContext& context, std::span<const PinRecord> pins,
                                          const PinSymbolOverrides& symbols, bool net_unconnected) {
  HashPinAutoFacts& facts = auto_facts(context, pins, net_unconnected);
  if (!facts.suffixes_fit) return {};
  if (symbols.empty()) return facts.pooled;
  table(pins);
  const std::vector<std::uint32_t> replaced_symbols = replaced(symbols);
  if (replaced_symbols.empty()) return facts.pooled;
  order_classes(context, pins, net_unconnected, facts);
  const auto symbol_of_class = [&](std::uint32_t c) { return facts.classes[c].symbol; };
  HashPinAutoName out;
  if (const auto kept = first_kept(facts.by_size, replaced_symbols, symbol_of_class);
      kept && facts.classes[*kept].pooled_size > context.name_byte_limit) {
    return out;
  }
  std::optional<AutoNameCandidate> best;
  const auto consider = [&](AutoNameCandidate candidate, std::uint32_t at) {
    if (!best || preferred_at(candidate, at, *best, out.preferred)) {
      best = std::move(candidate);
      out.preferred = at;
    }
  };
  if (const auto kept = first_kept(facts.by_candidate, replaced_symbols, symbol_of_class)) {
    const HashPinAutoClass& c = facts.classes[*kept];
    consider(*candidate_of(context, pins[c.preferred], *symbols_[c.symbol].symbol, net_unconnected), c.preferred);
  }
  for (const std::uint32_t k : replaced_symbols) {
    const PinSymbol& symbol = symbols.of_symbol(symbols_[k].symbol);
    for (std::uint32_t c = facts.class_starts[k]; c < facts.class_starts[k + 1]; ++c) {
      const HashPinAutoClass& kind = facts.classes[c];
      auto candidate = candidate_of(context, pins[kind.preferred], symbol, net_unconnected);
      if (!candidate || candidate->reference.size() + 1 + kind.longest_suffix > context.name_byte_limit) return out;
      consider(std::move(*candidate), kind.preferred);
    }
  }
  out.fits = true;
  return out;
}

}  // namespace sarvel
