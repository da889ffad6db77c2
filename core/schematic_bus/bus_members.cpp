/*
 * Keeps each distinct text, qualifier and member name of a design once and hands out small ids for
 * them, so that expansion can copy and compare numbers instead of strings. Texts are interned
 * first; what an expression means (alias, vector or group) is worked out when first asked for and
 * then kept, errors included. Qualifiers form chains of prefixes that lead back to id 0, and a
 * member's text is put together from its qualifier, its expression and its number only when
 * needed. Names are compared in unescaped form, so members that are spelled or built differently
 * can share one name id.
 */
#include "core/schematic_bus/bus_members.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "contracts/keyed_hash.h"
#include "contracts/text/unicode.h"

namespace sarvel {
namespace {

// Gives the printed length without printing; zero has one digit.
std::uint64_t decimal_digits(std::uint32_t n) {
  std::uint64_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Puts a new entry, the `count`-th, into `slots` at the free slot that a
// probe found.
template <class HashOf>
void place_entry(HashSlots& slots, std::size_t count, std::size_t slot, std::uint64_t hash, HashOf hash_of) {
  // Use the slot that comes back, not the probed one. `count` is also the id stored, so callers
  // place the entry before they append it to their own list.
  slot = slots.room_for(count, slot, hash, hash_of);
  slots.set(slot, static_cast<std::uint32_t>(count), hash);
}

// Keeps a parse of one expression at its place in `parses` (`slot`, a new
// place when it has none yet), replacing one made under other limits.
template <class Parse>
std::uint32_t keep_parse(std::vector<Parse>& parses, std::uint32_t& slot, Parse parse) {
  // `slot` refers to the field in the expression's entry, so setting it here is what links the
  // expression to its parse.
  if (slot == kNoBusId) {
    slot = static_cast<std::uint32_t>(parses.size());
    parses.push_back(std::move(parse));
  } else {
    parses[slot] = std::move(parse);
  }
  return slot;
}

}  // namespace

// Alias uses keep pointers to the member lists inside `aliases_`, so the map must not change once
// the table is in use.
BusMemberTable::BusMemberTable(DesignBusAliases aliases) : aliases_(std::move(aliases)) {
  qualifiers_.push_back(Qualifier{});  // 0: no qualifier
}

// Equal texts always get the same id, which lets the other lookups compare ids in place of texts.
// Pass `stable` only for text that outlives the table: its view is kept as it is, while other text
// is copied into `texts_` first.
std::uint32_t BusMemberTable::intern(std::string_view text, bool stable) {
  const std::uint64_t hash = keyed_hash(text);
  const std::size_t slot =
      expression_slots_.probe(hash, [&](std::uint32_t e) { return expressions_[e].text == text; });
  if (expression_slots_.used(slot)) return expression_slots_.entry(slot);
  const std::size_t id = expressions_.size();
  place_entry(expression_slots_, id, slot, hash, [&](std::uint32_t e) { return expressions_[e].hash; });
  expressions_.push_back(Expression{stable ? text : texts_.add(text), hash});
  return static_cast<std::uint32_t>(id);
}

std::uint32_t BusMemberTable::expression(std::string_view text) { return intern(text, false); }

void BusMemberTable::classify(std::uint32_t expression) {
  if (expressions_[expression].classified) return;
  // Set before the lookups, so a text that is neither alias nor vector is not examined again.
  expressions_[expression].classified = true;
  const std::string_view text = expressions_[expression].text;
  if (!aliases_.empty()) {
    // An alias takes precedence: one named "D[0..3]" is recorded as an alias, and its text is
    // never parsed as a vector.
    if (const auto alias = aliases_.find(text); alias != aliases_.end()) {
      expressions_[expression].alias = static_cast<std::uint32_t>(aliases_used_.size());
      AliasUse use;
      use.members = &alias->second;
      aliases_used_.push_back(std::move(use));
      return;
    }
  }
  if (std::optional<VectorBus> vector = parse_vector_bus(text)) {
    expressions_[expression].vector = static_cast<std::uint32_t>(vectors_.size());
    // The parsed vector ends with this block, so its prefix and suffix are copied into the table's
    // own storage.
    vectors_.push_back(BusVectorParts{texts_.add(vector->prefix), texts_.add(vector->suffix), vector->low,
                                      vector->high});
  }
}

std::uint32_t BusMemberTable::alias_of(std::uint32_t expression) {
  classify(expression);
  return expressions_[expression].alias;
}

// Keeps order and duplicates: a text listed twice appears twice under the same id and counts twice
// in `bytes`. The total and the longest size let a caller check a whole batch without going back
// to the texts.
BusMemberTexts BusMemberTable::member_texts(std::span<const std::string> texts, bool stable) {
  BusMemberTexts out;
  out.texts.reserve(texts.size());
  for (const std::string& text : texts) {
    out.texts.push_back(intern(text, stable));
    out.bytes += text.size();
    out.longest = std::max<std::uint64_t>(out.longest, text.size());
  }
  return out;
}

const BusMemberTexts& BusMemberTable::alias_members(std::uint32_t alias) {
  // Members are interned on first use, so an alias that is only looked up by name adds none of
  // them to the table.
  if (!aliases_used_[alias].read) {
    // The alias's texts stay where they are for the table's life.
    BusMemberTexts texts = member_texts(*aliases_used_[alias].members, true);
    aliases_used_[alias].texts = std::move(texts);
    aliases_used_[alias].read = true;
  }
  return aliases_used_[alias].texts;
}

const BusVectorParts* BusMemberTable::vector_of(std::uint32_t expression) {
  // Without this, a missing vector id could also mean that the text had not been examined yet.
  classify(expression);
  const std::uint32_t vector = expressions_[expression].vector;
  return vector == kNoBusId ? nullptr : &vectors_[vector];
}

std::expected<const BusGroupParts*, BusError> BusMemberTable::group_of(std::uint32_t expression,
                                                                       std::uint64_t member_limit,
                                                                       std::uint64_t byte_limit) {
  std::uint32_t group = expressions_[expression].group;
  // The limits are part of the answer: "{A B C}" is an error under a member limit of 2 and a group
  // under 3. A parse made under other limits is therefore done again and replaces the old one.
  if (group == kNoBusId || groups_[group].member_limit != member_limit || groups_[group].byte_limit != byte_limit) {
    GroupParse parse;
    parse.member_limit = member_limit;
    parse.byte_limit = byte_limit;
    auto parsed = parse_group_bus(expressions_[expression].text, member_limit, byte_limit, true);
    if (!parsed) {
      // The failure is kept like a result, so asking again under the same limits returns the same
      // error without another parse.
      parse.error = std::move(parsed.error());
    } else if (*parsed) {
      parse.is_group = true;
      // Interning can add expressions, so it is finished before the call below takes a reference
      // into this expression's entry.
      parse.parts.prefix = intern((*parsed)->prefix, false);
      parse.parts.members = member_texts((*parsed)->members, false);
    }
    group = keep_parse(groups_, expressions_[expression].group, std::move(parse));
  }
  const GroupParse& parse = groups_[group];
  if (parse.error) return std::unexpected(*parse.error);
  // The pointer leads into `groups_`, which a later call may grow or overwrite, so use it before
  // asking for another group. A null pointer means the text is no group; aliases and vectors are
  // not considered here.
  return parse.is_group ? &parse.parts : nullptr;
}

std::expected<bool, BusError> BusMemberTable::names_bus(std::string_view text, const BusExpansionLimits& limits) {
  if (text.size() > limits.max_bus_expression_bytes) {
    // Too long to be parsed, so not kept either: only an alias passes.
    if (!aliases_.empty() && aliases_.contains(text)) return true;
    return std::unexpected(new_bus_error(kBusExpressionBytesMessage));
  }
  // A vector needs a '[' and a group a '{': a plain name is answered without
  // a place in the table, so a sheet of distinct label names keeps none.
  if (text.find_first_of("[{") == std::string_view::npos) return !aliases_.empty() && aliases_.contains(text);
  const std::uint32_t expression = intern(text, false);
  // Alias and vector answers do not depend on the limits, so they are settled before any group
  // parse.
  if (alias_of(expression) != kNoBusId || vector_of(expression) != nullptr) return true;
  std::uint32_t counted = expressions_[expression].counted;
  // Only the member limit is compared, because a parse that just counts members never consults the
  // byte limit.
  if (counted == kNoBusId || counted_[counted].member_limit != limits.max_bus_group_members) {
    CountedParse parse;
    parse.member_limit = limits.max_bus_group_members;
    auto parsed = parse_group_bus(text, limits.max_bus_group_members, limits.max_bus_group_member_bytes, false);
    if (!parsed) {
      parse.error = std::move(parsed.error());
    } else {
      parse.is_group = parsed->has_value();
    }
    counted = keep_parse(counted_, expressions_[expression].counted, std::move(parse));
  }
  const CountedParse& parse = counted_[counted];
  if (parse.error) return std::unexpected(*parse.error);
  return parse.is_group;
}

std::uint32_t BusMemberTable::join_qualifier(std::uint32_t qualifier, std::uint32_t prefix_expression) {
  const std::uint64_t prefix_bytes = expressions_[prefix_expression].text.size();
  // A group without a prefix adds no level: its members keep the qualifier they already had.
  if (prefix_bytes == 0) return qualifier;
  const std::uint64_t hash = keyed_hash_words(qualifier, prefix_expression);
  const std::size_t slot = qualifier_slots_.probe(hash, [&](std::uint32_t e) {
    return qualifiers_[e + 1].parent == qualifier && qualifiers_[e + 1].prefix == prefix_expression;
  });
  if (qualifier_slots_.used(slot)) return qualifier_slots_.entry(slot) + 1;
  // Entry e of the slots is qualifier e + 1: qualifier 0 is none and never looked up.
  const std::size_t entries = qualifiers_.size() - 1;
  place_entry(qualifier_slots_, entries, slot, hash, [&](std::uint32_t e) { return qualifiers_[e + 1].hash; });
  const std::uint64_t parent_bytes = qualifiers_[qualifier].bytes;
  // The length includes the joining dot: under "USB" with 3 bytes, the prefix "D" gives 3 + 1 + 1
  // = 5 for "USB.D". At the top there is no dot, so the prefix length stands alone.
  qualifiers_.push_back(
      Qualifier{qualifier, prefix_expression, parent_bytes == 0 ? prefix_bytes : parent_bytes + 1 + prefix_bytes, hash});
  return static_cast<std::uint32_t>(qualifiers_.size() - 1);
}

void BusMemberTable::append_qualifier(std::string& out, std::uint32_t qualifier) const {
  std::vector<std::uint32_t> prefixes;
  // The chain runs from the innermost prefix outwards, so the prefixes are collected first and
  // then written in reverse.
  for (std::uint32_t q = qualifier; q != 0; q = qualifiers_[q].parent) prefixes.push_back(qualifiers_[q].prefix);
  for (std::size_t i = prefixes.size(); i-- > 0;) {
    if (i + 1 != prefixes.size()) out.push_back('.');
    out.append(expressions_[prefixes[i]].text);
  }
}

// Must agree with append_member_text to the byte. For number 7 of "D[0..7]" under "USB" it gives 3
// + 1 + 2 = 6, the length of "USB.D7". An empty plain text adds no dot, so only the qualifier
// counts.
std::uint64_t BusMemberTable::member_bytes(const BusMember& member) const {
  const std::uint64_t qualifier = qualifiers_[member.qualifier].bytes;
  std::uint64_t base = 0;
  if (member.number == kPlainBusMember) {
    base = expressions_[member.text].text.size();
  } else {
    const BusVectorParts& vector = vectors_[expressions_[member.text].vector];
    base = vector.prefix.size() + decimal_digits(member.number) + vector.suffix.size();
  }
  if (qualifier == 0) return base;
  if (base == 0) return qualifier;
  return qualifier + 1 + base;
}

void BusMemberTable::append_member_text(std::string& out, const BusMember& member) const {
  append_qualifier(out, member.qualifier);
  const bool qualified = qualifiers_[member.qualifier].bytes != 0;
  if (member.number == kPlainBusMember) {
    const std::string_view text = expressions_[member.text].text;
    if (qualified && !text.empty()) out.push_back('.');
    out.append(text);
    return;
  }
  const BusVectorParts& vector = vectors_[expressions_[member.text].vector];
  // No test for an empty text is needed as above, since a vector's prefix is never empty.
  if (qualified) out.push_back('.');
  out.append(vector.prefix);
  // Ten digits hold the largest 32-bit number, so the conversion cannot run out of room.
  char digits[10];
  const auto written = std::to_chars(digits, digits + sizeof digits, member.number);
  out.append(digits, written.ptr);
  out.append(vector.suffix);
}

std::string BusMemberTable::member_text(const BusMember& member) const {
  std::string text;
  text.reserve(member_bytes(member));
  append_member_text(text, member);
  return text;
}

// The returned view points into `buffer` and is valid only until that buffer changes; two names
// that are to be compared need two buffers.
std::string_view BusMemberTable::unescaped_name(const BusMember& member, std::string& buffer) const {
  buffer.clear();
  append_member_text(buffer, member);
  if (buffer.find("{slash}") != std::string::npos) buffer = unescape_slash(buffer);
  return buffer;
}

std::uint32_t BusMemberTable::name_of(const BusMember& member) {
  // A vector member is made once per use of its vector, so the name of its
  // text is looked up directly. Plain members made alike (same qualifier
  // and text) share their name without their text being built again.
  if (member.number != kPlainBusMember) return name_of_text(member);
  const std::uint64_t hash = keyed_hash_words(member.qualifier, member.text);
  const std::size_t slot = member_slots_.probe(hash, [&](std::uint32_t e) {
    const BusMember& m = member_keys_[e].member;
    return m.qualifier == member.qualifier && m.text == member.text;
  });
  if (member_slots_.used(slot)) return member_keys_[member_slots_.entry(slot)].member.name;
  BusMember keyed = member;
  // This may add to the names but not to the member keys, so the free slot found above is still
  // good for the entry placed next.
  keyed.name = name_of_text(member);
  place_entry(member_slots_, member_keys_.size(), slot, hash, [&](std::uint32_t e) { return member_keys_[e].hash; });
  member_keys_.push_back(MemberKey{keyed, hash});
  return keyed.name;
}

std::uint32_t BusMemberTable::name_of_text(const BusMember& member) {
  const std::string_view unescaped = unescaped_name(member, name_buffer_);
  const std::uint64_t hash = keyed_hash(unescaped);
  // `unescaped` is a view of `name_buffer_`, so the candidates are built in a second string;
  // reusing the first would overwrite the text being looked for.
  std::string other;
  const std::size_t slot = name_slots_.probe(hash, [&](std::uint32_t n) {
    // The stored length is compared first, which avoids building the text of a candidate that
    // cannot match.
    return names_[n].bytes == unescaped.size() && unescaped_name(names_[n].member, other) == unescaped;
  });
  if (name_slots_.used(slot)) return name_slots_.entry(slot);
  const auto name = static_cast<std::uint32_t>(names_.size());
  place_entry(name_slots_, names_.size(), slot, hash, [&](std::uint32_t n) { return names_[n].hash; });
  BusMember first = member;
  first.name = name;
  // Stores the first member that had this name rather than its text; later comparisons build the
  // text from it again. Number 3 of "D[0..7]" and a plain "D3" thus end up with one id.
  names_.push_back(Name{first, hash, unescaped.size()});
  return name;
}

// Expects a name that is already unescaped and adds nothing to the table, so an unknown name gives
// an empty result. It uses its own buffer because the method is const.
std::optional<std::uint32_t> BusMemberTable::find_name(std::string_view unescaped) const {
  std::string buffer;
  const std::size_t slot = name_slots_.probe(keyed_hash(unescaped), [&](std::uint32_t n) {
    return names_[n].bytes == unescaped.size() && unescaped_name(names_[n].member, buffer) == unescaped;
  });
  if (!name_slots_.used(slot)) return std::nullopt;
  return name_slots_.entry(slot);
}

BusMember BusMemberTable::plain_member(std::string_view text) {
  // Qualifier 0 makes this a top-level member. The name id is a placeholder until the next line
  // fills it in, and the name lookup does not read it.
  BusMember member{0, intern(text, false), kPlainBusMember, 0};
  member.name = name_of(member);
  return member;
}

}  // namespace sarvel
