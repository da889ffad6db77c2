// The node layout of a parsed value tree (internal to the JSON reader).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/value.h"

namespace sarvel::json::detail {

// head: bits 0-2 kind, 3-5 number class, bit 6 string text held in the
// arena, bit 7 a wide integer lies in this subtree, bit 8 the object had a
// repeated key, bit 9 a string too long for `extra` (its position and
// length are an arena record), bits 10-31 `extra`: a string's or number
// text's length, or a container's element or member count; kExtraFull
// when it does not fit (a number text is then scanned again, a count
// walked).
inline constexpr std::uint32_t kKindMask = 0x7;
inline constexpr std::uint32_t kClassShift = 3;
inline constexpr std::uint32_t kClassMask = 0x7 << kClassShift;
inline constexpr std::uint32_t kInArena = 1u << 6;
inline constexpr std::uint32_t kHoldsWide = 1u << 7;
inline constexpr std::uint32_t kRepeatedKey = 1u << 8;
inline constexpr std::uint32_t kLongString = 1u << 9;
inline constexpr std::uint32_t kExtraShift = 10;
inline constexpr std::uint32_t kExtraFull = (1u << 22) - 1;

// offset: for a container, its subtree's node count (itself included); an
// object's members are a key node followed by the value's subtree. For a
// string, where its decoded text starts (in the parsed text, or in the
// arena with kInArena), or with kLongString where its arena record {u32
// position, u32 length} starts. For a number or literal, where its text
// starts.
struct Node {
  std::uint32_t head;
  std::uint32_t offset;
};
static_assert(sizeof(Node) == 8);

// A value directly inside the top-level value of a counted parse: where
// its text starts and ends, and its node.
struct Landmark {
  std::uint32_t begin;
  std::uint32_t end;
  std::uint32_t node;
};

struct DocumentData : std::enable_shared_from_this<DocumentData> {
  std::string owned_text;
  std::string_view text;
  std::vector<Node> nodes;
  std::string arena;
  std::vector<Landmark> landmarks;  // in text order
};

inline Kind kind_of(const Node& n) { return static_cast<Kind>(n.head & kKindMask); }
inline bool is_container(const Node& n) {
  Kind k = kind_of(n);
  return k == Kind::Array || k == Kind::Object;
}
inline std::uint32_t subtree_size(const Node& n) { return is_container(n) ? n.offset : 1u; }
inline std::uint32_t extra_of(const Node& n) { return n.head >> kExtraShift; }

}  // namespace sarvel::json::detail
