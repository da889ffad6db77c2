// Stable row identities of the compiled schematic graph: every row id is a
// version-7 UUID text whose bits come from the SHA-256 of the row's identity
// address, a compact ASCII JSON text joining the design scope, the identity
// namespace, the object type and an identity object naming the row's source.
// The same design and source give the same ids on every run and machine.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_schematic_graph/graph_storage.h"
#include "core/core_error.h"
#include "core/hash_slots.h"
#include "core/sha256.h"

namespace sarvel {

inline constexpr std::string_view kIdentityNamespace = "sch.compiled_schematic_graph.a0";

inline constexpr std::string_view kSourceKeyArtifactElement = "sch.source_key.artifact_element";
inline constexpr std::string_view kSourceKeyCompiledNet = "sch.source_key.compiled_net";
inline constexpr std::string_view kSourceKeySourcePath = "sch.source_key.source_path";
inline constexpr std::string_view kSourceKeySourceRecord = "sch.source_key.source_record";
inline constexpr std::string_view kSourceKeySourceSubobject = "sch.source_key.source_subobject";
inline constexpr std::string_view kSourceKeySourceUuid = "sch.source_key.source_uuid";

// What source object a row stands for; fields in key order, absent ones are
// never written. The texts are handles, like every text of a row.
struct SourceIdentity {
  OptionalText artifact_element;
  OptionalText compiled_net;
  OptionalText source_path;
  OptionalText source_record;
  OptionalText source_subobject;
  OptionalText source_uuid;

  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

struct IdentityMember;

// A JSON value of an identity object. Numbers keep their decimal text as
// written. The objects are built by the row producers with a fixed, small
// depth, so the recursive helpers below never go deep.
struct IdentityValue {
  enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // Number and String
  std::vector<IdentityValue> array;
  std::vector<IdentityMember> object;

  static IdentityValue null_value();
  static IdentityValue of_bool(bool b);
  static IdentityValue of_number(std::string text);
  static IdentityValue of_string(std::string text);
  static IdentityValue of_array(std::vector<IdentityValue> elements);
  static IdentityValue of_object(std::vector<IdentityMember> members);
};

struct IdentityMember {
  std::string key;
  IdentityValue value;
};

// Defined once IdentityMember is complete, which the vector member needs.
inline IdentityValue IdentityValue::null_value() { return {}; }

// Members in the order held; every object this module makes keeps them in
// ascending byte order of their keys.
using IdentityObject = std::vector<IdentityMember>;

struct IdentityError {
  std::string_view code;
  std::string message;

  // "code: message"
  std::string display() const;
};

// The 16 bytes of the row id made from an address's digest.
RowIdBytes row_id_bytes_of(const Sha256Digest& digest);

// The digest of every address an allocator has issued an id for (the id is
// made from it): an id met again from the same digest is a repeated
// address, from another digest a collision. A table of slots over the
// digests, grown by doubling (how many rows a graph gets is known only at
// its end); lookups only.
class IssuedRowIds {
 public:
  // Records `digest`, or returns the digest already recorded under the
  // same id (and records nothing).
  const Sha256Digest* insert(const Sha256Digest& digest);
  std::size_t size() const { return digests_.size(); }

 private:
  std::size_t slot_of(const RowIdBytes& id, std::uint64_t hash) const;

  RowTable<Sha256Digest> digests_;
  HashSlots slots_{512};
};

// One per compiled graph. Never iterated; only membership matters.
struct StableIdentityAllocator {
  IssuedRowIds issued_ids;
  IdentityObject design_scope;
  // '{"design_scope":' and the scope, then ',"identity":': how every
  // address of this allocator begins.
  std::string address_prefix;
  // The address being made, reused from row to row.
  std::string address;
  std::unique_ptr<Sha256Digester> digester = std::make_unique<Sha256Digester>();
};

using IdentityResult = std::expected<std::string, IdentityError>;
using RowIdResult = std::expected<RowId, IdentityError>;

std::expected<IdentityObject, IdentityError> build_project_identity(std::string_view source_cad,
                                                                    std::string_view project_file);
std::expected<StableIdentityAllocator, IdentityError> create_identity_allocator(
    const IdentityObject& design_scope);

// Rows that stand for a source object; `owner_refs` are the ids of the rows
// that own this one.
IdentityResult allocate_source_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                      const IdentityObject& source_identity,
                                      std::span<const std::string_view> owner_refs);
// Rows defined by other rows; the caller builds the object from row ids and texts.
IdentityResult allocate_derived_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                       const IdentityObject& identity);
// The common last step: address, digest, id, duplicate and collision checks.
IdentityResult derive_stable_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                    IdentityObject identity);

// The producer's ids, by the rules of allocate_source_row_id and
// allocate_derived_row_id but with the canonical address written straight
// from the row's texts into the allocator's buffer: no identity object is
// built. `owner_refs` are row ids, each left out when its trimmed text is
// empty.
RowIdResult issue_source_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                const SourceIdentity& source, std::span<const RowId> owner_refs);

// A derived identity whose members are texts, row ids or lists of them,
// given in ascending key order (the keys need no trimming or escapes).
// Members are canonical as written: texts trimmed, and left out when
// nothing is left; list elements likewise; a list stays even when empty.
class DerivedIdentity {
 public:
  explicit DerivedIdentity(StableIdentityAllocator& allocator);
  DerivedIdentity& text(std::string_view key, std::string_view value);
  DerivedIdentity& id(std::string_view key, const RowId& value);
  DerivedIdentity& ids(std::string_view key, std::span<const RowId> values);
  // Each element is `prefix` followed by one of `values`.
  DerivedIdentity& texts(std::string_view key, std::string_view prefix, std::span<const std::string_view> values);
  RowIdResult issue(std::string_view object_type);

 private:
  void key(std::string_view key);
  StableIdentityAllocator& allocator_;
  std::string scratch_;
  bool empty_ = true;
};

IdentityObject canonicalize_identity_map(const IdentityObject& object);
std::vector<IdentityValue> canonicalize_identity_array(const std::vector<IdentityValue>& elements);
bool identity_value_truthy(const IdentityValue& value);

// The identity address (compact JSON, pure ASCII) of a row, as derive_stable_row_id hashes it.
std::string identity_address(const IdentityObject& design_scope, std::string_view trimmed_object_type,
                             const IdentityObject& identity);
void write_identity_json(std::string& out, const IdentityValue& value);
void write_identity_object_json(std::string& out, const IdentityObject& object);
void write_ascii_json_string(std::string& out, std::string_view text);

// The texts given, each empty one left absent.
SourceIdentity make_source_identity(Text source_path, Text source_uuid, Text source_record, Text source_subobject);
IdentityObject source_identity_to_map(const SourceIdentity& identity);

CoreError identity_error_to_core_error(const IdentityError& error);

// A table holding `count` rows may take one more only while count < limit.
std::expected<void, CoreError> check_graph_count_limit(std::uint64_t count, std::uint64_t limit,
                                                       std::string_view label);
CoreError retained_string_overflow_error();

}  // namespace sarvel
