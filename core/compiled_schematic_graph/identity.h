// Stable row identities of the compiled schematic graph: every row id is a
// version-7 UUID text whose bits come from the SHA-256 of the row's identity
// address, a compact ASCII JSON text joining the design scope, the identity
// namespace, the object type and an identity object naming the row's source.
// The same design and source give the same ids on every run and machine.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core_error.h"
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
// never written.
struct SourceIdentity {
  std::optional<std::string> artifact_element;
  std::optional<std::string> compiled_net;
  std::optional<std::string> source_path;
  std::optional<std::string> source_record;
  std::optional<std::string> source_subobject;
  std::optional<std::string> source_uuid;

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

// Row id bytes, the key of the allocator's map.
using RowIdBytes = std::array<std::uint8_t, 16>;
struct RowIdBytesHash {
  std::size_t operator()(const RowIdBytes& id) const;
};

// One per compiled graph. An issued address is kept as its SHA-256 digest
// (the id is derived from it), so a repeated address is a repeated digest
// under the same id and a collision is a different digest under one id.
// Never iterated; only membership matters.
struct StableIdentityAllocator {
  std::unordered_map<RowIdBytes, Sha256Digest, RowIdBytesHash> issued_ids;
  IdentityObject design_scope;
};

using IdentityResult = std::expected<std::string, IdentityError>;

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

IdentityObject canonicalize_identity_map(const IdentityObject& object);
std::vector<IdentityValue> canonicalize_identity_array(const std::vector<IdentityValue>& elements);
bool identity_value_truthy(const IdentityValue& value);

// The identity address (compact JSON, pure ASCII) of a row, as derive_stable_row_id hashes it.
std::string identity_address(const IdentityObject& design_scope, std::string_view trimmed_object_type,
                             const IdentityObject& identity);
void write_identity_json(std::string& out, const IdentityValue& value);
void write_identity_object_json(std::string& out, const IdentityObject& object);
void write_ascii_json_string(std::string& out, std::string_view text);

SourceIdentity make_source_identity(std::string_view source_path, std::string_view source_uuid,
                                    std::string_view source_record, std::string_view source_subobject);
IdentityObject source_identity_to_map(const SourceIdentity& identity);

CoreError identity_error_to_core_error(const IdentityError& error);

// A table holding `count` rows may take one more only while count < limit.
std::expected<void, CoreError> check_graph_count_limit(std::uint64_t count, std::uint64_t limit,
                                                       std::string_view label);
CoreError retained_string_overflow_error();

}  // namespace sarvel
