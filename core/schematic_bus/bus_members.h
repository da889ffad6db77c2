// What the bus members of one design are made of, each kept once: every
// text the expansion meets (label texts, alias members, group members),
// classified once as an alias, a vector, a group or a plain name; the
// qualifiers that groups put before their members; and the member names,
// one per unescaped text. A member is four ids into this table, not a text
// of its own, so an alias used many times costs its member texts once.
//
// Lookups go through the process-keyed hasher; nothing is iterated in hash
// order. Ids are handed out in the order things are first met.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash_slots.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus/bus_records.h"
#include "core/text_arena.h"

namespace sarvel {

// The member texts of an alias or a group, with what the batch check of an
// expansion needs, summed once.
struct BusMemberTexts {
  std::vector<std::uint32_t> texts;  // expression ids, in order
  std::uint64_t bytes = 0;           // of all texts (in memory, so no overflow)
  std::uint64_t longest = 0;
};

struct BusVectorParts {
  std::string_view prefix;
  std::string_view suffix;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

struct BusGroupParts {
  std::uint32_t prefix = 0;  // expression id of the prefix text
  BusMemberTexts members;
};

// Name ids to numbers for one scope at a time, without hashing: a slot per
// name, stamped with the scope that set it, so opening a scope forgets the
// last one in one step and the slots are made once for the whole design.
class BusNameMarks {
 public:
  // A new scope over names below `names`.
  void open(std::uint32_t names) {
    ++scope_;
    if (slots_.size() < names) slots_.resize(names);
  }
  std::uint64_t* find(std::uint32_t name) {
    Slot& slot = slots_[name];
    return slot.scope == scope_ ? &slot.value : nullptr;
  }
  // Keeps the first value of a name; whether this was it.
  bool insert(std::uint32_t name, std::uint64_t value) {
    Slot& slot = slots_[name];
    if (slot.scope == scope_) return false;
    slot = Slot{scope_, value};
    return true;
  }

 private:
  struct Slot {
    std::uint64_t scope = 0;
    std::uint64_t value = 0;
  };
  std::vector<Slot> slots_;
  std::uint64_t scope_ = 0;
};

class BusMemberTable {
 public:
  explicit BusMemberTable(DesignBusAliases aliases = {});
  BusMemberTable(const BusMemberTable&) = delete;
  BusMemberTable& operator=(const BusMemberTable&) = delete;

  const DesignBusAliases& aliases() const { return aliases_; }

  // The id of `text`, the same for equal texts.
  std::uint32_t expression(std::string_view text);
  std::string_view text(std::uint32_t expression) const { return expressions_[expression].text; }

  // The alias the expression names (kNoBusId when none), and its member
  // texts, read the first time they are asked for.
  std::uint32_t alias_of(std::uint32_t expression);
  const BusMemberTexts& alias_members(std::uint32_t alias);
  // The alias path of the expansion numbered `serial`: entered, left, and
  // whether the alias is on it.
  std::uint64_t next_expansion_serial() { return ++serial_; }
  void enter_alias(std::uint32_t alias, std::uint64_t serial) { aliases_used_[alias].on_path = serial; }
  void leave_alias(std::uint32_t alias) { aliases_used_[alias].on_path = 0; }
  bool on_alias_path(std::uint32_t alias, std::uint64_t serial) const {
    return aliases_used_[alias].on_path == serial;
  }

  // The vector parts of the expression, none when it is no vector.
  const BusVectorParts* vector_of(std::uint32_t expression);
  // The group parse with its members kept (none when no group), under the
  // given limits; its failure is kept as well.
  std::expected<const BusGroupParts*, BusError> group_of(std::uint32_t expression, std::uint64_t member_limit,
                                                         std::uint64_t byte_limit);
  // Whether the text is an alias, a vector or a group (members only
  // counted): the grammar's test, each text parsed once.
  std::expected<bool, BusError> names_bus(std::string_view text, const BusExpansionLimits& limits);

  // The qualifier "q.prefix" (or the one of them that is not empty).
  std::uint32_t join_qualifier(std::uint32_t qualifier, std::uint32_t prefix_expression);
  std::uint64_t qualifier_bytes(std::uint32_t qualifier) const { return qualifiers_[qualifier].bytes; }

  // The member's text and its byte length.
  std::uint64_t member_bytes(const BusMember& member) const;
  void append_member_text(std::string& out, const BusMember& member) const;
  std::string member_text(const BusMember& member) const;

  // The id of the member's unescaped name; the name's byte length; the name
  // of an unescaped text, when some member has it.
  std::uint32_t name_of(const BusMember& member);
  std::uint64_t name_bytes(std::uint32_t name) const { return names_[name].bytes; }
  std::optional<std::uint32_t> find_name(std::string_view unescaped) const;
  std::uint32_t name_count() const { return static_cast<std::uint32_t>(names_.size()); }

  // A member that is the plain name `text`, with its name.
  BusMember plain_member(std::string_view text);

  // One map from names to numbers at a time, for the stages that key by name.
  BusNameMarks& open_name_marks() {
    marks_.open(name_count());
    return marks_;
  }

 private:
  struct Expression {
    std::string_view text;
    std::uint64_t hash = 0;
    std::uint32_t alias = kNoBusId;
    std::uint32_t vector = kNoBusId;  // into vectors_
    std::uint32_t group = kNoBusId;   // into groups_
    std::uint32_t counted = kNoBusId; // into counted_
    bool classified = false;          // alias and vector known
  };
  struct AliasUse {
    const std::vector<std::string>* members = nullptr;  // in aliases_
    BusMemberTexts texts;
    bool read = false;
    std::uint64_t on_path = 0;
  };
  struct GroupParse {
    std::uint64_t member_limit = 0;
    std::uint64_t byte_limit = 0;
    std::optional<BusError> error;
    bool is_group = false;
    BusGroupParts parts;
  };
  struct CountedParse {
    std::uint64_t member_limit = 0;
    std::optional<BusError> error;
    bool is_group = false;
  };
  struct Qualifier {
    std::uint32_t parent = kNoBusId;
    std::uint32_t prefix = kNoBusId;
    std::uint64_t bytes = 0;
    std::uint64_t hash = 0;
  };
  struct MemberKey {
    BusMember member;  // its name is the answer
    std::uint64_t hash = 0;
  };
  struct Name {
    BusMember member;  // the first member of this name
    std::uint64_t hash = 0;
    std::uint64_t bytes = 0;
  };

  std::uint32_t intern(std::string_view text, bool stable);
  std::uint32_t name_of_text(const BusMember& member);
  void classify(std::uint32_t expression);
  BusMemberTexts member_texts(std::span<const std::string> texts, bool stable);
  void append_qualifier(std::string& out, std::uint32_t qualifier) const;
  // The member's name, unescaped, in `buffer`.
  std::string_view unescaped_name(const BusMember& member, std::string& buffer) const;

  DesignBusAliases aliases_;
  TextArena texts_;
  std::vector<Expression> expressions_;
  HashSlots expression_slots_;
  std::vector<AliasUse> aliases_used_;
  std::vector<BusVectorParts> vectors_;
  std::vector<GroupParse> groups_;
  std::vector<CountedParse> counted_;
  std::vector<Qualifier> qualifiers_;
  HashSlots qualifier_slots_;
  std::vector<MemberKey> member_keys_;
  HashSlots member_slots_;
  std::vector<Name> names_;
  HashSlots name_slots_;
  std::uint64_t serial_ = 0;
  BusNameMarks marks_;
  std::string name_buffer_;  // the name being looked up, kept for its room
};

}  // namespace sarvel
