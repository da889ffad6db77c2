/*
 * Gives schematic objects reproducible ids by writing design scope, object identity, namespace and
 * object type as one compact JSON address, digesting it, and packing part of the digest into 16
 * bytes. An address can be built from an IdentityValue tree that is canonicalized and then
 * serialized, or written straight into the allocator's buffer by issue_source_row_id and
 * DerivedIdentity. Both routes end in issue_address and share the allocator's set of issued
 * digests, so an address used through one is a duplicate for the other. The allocator has to be
 * created from a design scope first. The JSON writers do not sort, so member order, trimming and
 * escaping all feed into the id, and changing any of them changes ids.
 */
#include "core/compiled_schematic_graph/identity.h"

#include <algorithm>     // stable_sort
#include <charconv>      // from_chars
#include <array>
#include <system_error>  // errc

#include "contracts/text/unicode.h"
#include "contracts/keyed_hash.h"
#include "core/source_bundle/text.h"
#include "core/unicode/case_tables.h"

namespace sarvel {
namespace {

constexpr std::string_view kMissingProject = "missing_project";
constexpr std::string_view kMissingDesignScope = "missing_design_scope";
constexpr std::string_view kMissingSourceIdentity = "missing_source_identity";
constexpr std::string_view kMissingDerivedIdentity = "missing_derived_identity";
constexpr std::string_view kInvalidObjectType = "invalid_object_type";
constexpr std::string_view kDuplicateAddress = "duplicate_address";
constexpr std::string_view kIdentityCollision = "identity_collision";

IdentityError identity_error(std::string_view code, std::string message) { return {code, std::move(message)}; }

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// Decimal exponent of the first significant digit of a JSON number text
// (1.5 gives 0, 0.01 gives -2), saturated far outside the double range.
long long leading_digit_exponent(std::string_view text) {
  // The sign has no effect on the magnitude, so it is skipped.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  long long before_point = 0;
  long long first_nonzero = 0;
  bool found = false;
  bool after_point = false;
  long long position = 0;  // digits seen after the point
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // Counted before the digit is examined, so the first digit after the point has exponent -1.
    // For 0.01 the 1 is the second such digit and gives -2.
    if (after_point) ++position;
    if (!found && c != '0') {
      found = true;
      first_nonzero = after_point ? -position : before_point;
    }
    // Leading zeros are not counted: 007 leaves before_point at 1, hence exponent 0.
    if (!after_point && found) ++before_point;
  }
  // Integer-part digits from the first significant one; that digit has exponent count - 1.
  long long exponent = first_nonzero < 0 ? first_nonzero : before_point - 1;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long e = 0;
    // All exponent digits are consumed, but e stops growing once it reaches seven digits, so a
    // text such as 1e-99999999999 cannot overflow the integer and still keeps its sign.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (e < 1'000'000) e = e * 10 + (text[i] - '0');
    }
    // The written exponent shifts the digit position: 0.001e5 gives -3 + 5 = 2.
    exponent += negative ? -e : e;
  }
  return exponent;
}

// A number text read as a 64-bit float is zero: all digits zero, or so small
// that it underflows to zero.
bool number_reads_as_zero(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec == std::errc()) return value == 0.0;
  // from_chars reports overflow and underflow with the same code and leaves value untouched, so
  // the size is judged from the text. 1e-400 gives -400 and counts as zero, while 1e400 gives 400
  // and does not.
  if (ec == std::errc::result_out_of_range) return leading_digit_exponent(text) < 0;
  // Text that does not parse as a number is not treated as zero, so it stays in the identity.
  return false;
}

// Linear search returning the first match, or nullptr when the key is absent. The pointer refers
// into `object` and is only good while that object is unchanged.
const IdentityValue* find_member(const IdentityObject& object, std::string_view key) {
  for (const IdentityMember& m : object) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// The member under `key` when present and truthy, appended to `out`.
void copy_truthy_identity_key(const IdentityObject& object, std::string_view key, IdentityObject& out) {
  const IdentityValue* v = find_member(object, key);
  if (v && identity_value_truthy(*v)) out.push_back({std::string(key), *v});
}

// The sort must be stable: canonicalize_identity_map relies on equal keys keeping their visiting
// order to decide which value wins.
void sort_members(IdentityObject& object) {
  std::stable_sort(object.begin(), object.end(),
                   [](const IdentityMember& a, const IdentityMember& b) { return a.key < b.key; });
}

// Canonical form of one member value, or nullopt when the member should disappear: null, blank
// text, or an object with nothing left in it. False, zero and empty arrays are kept here;
// allocate_source_row_id filters them later through the truthiness test.
std::optional<IdentityValue> canonical_value(const IdentityValue& value) {
  switch (value.kind) {
    case IdentityValue::Kind::Null: return std::nullopt;
    case IdentityValue::Kind::Boolean:
    case IdentityValue::Kind::Number: return value;
    case IdentityValue::Kind::String: {
      std::string_view t = trim_unicode_whitespace(value.text);
      if (t.empty()) return std::nullopt;
      return IdentityValue::of_string(std::string(t));
    }
    // No emptiness test, unlike objects: an array that loses all its elements remains as [], which
    // matches DerivedIdentity::ids and texts writing their key even for an empty list.
    case IdentityValue::Kind::Array: return IdentityValue::of_array(canonicalize_identity_array(value.array));
    case IdentityValue::Kind::Object: {
      IdentityObject inner = canonicalize_identity_map(value.object);
      if (inner.empty()) return std::nullopt;
      return IdentityValue::of_object(std::move(inner));
    }
  }
  return std::nullopt;
}

char hex_digit(unsigned v) { return "0123456789abcdef"[v & 0x0F]; }

void append_u_escape(std::string& out, unsigned unit) {
  out.append("\\u");
  out.push_back(hex_digit(unit >> 12));
  out.push_back(hex_digit(unit >> 8));
  out.push_back(hex_digit(unit >> 4));
  out.push_back(hex_digit(unit));
}

IdentityError missing_source_identity_error(std::string_view object_type) {
  return identity_error(kMissingSourceIdentity,
                        concat({object_type, " requires governed source identity for stable allocation"}));
}

IdentityError missing_derived_identity_error(std::string_view object_type) {
  return identity_error(kMissingDerivedIdentity, concat({object_type, " derived identity must not be empty"}));
}

IdentityError invalid_object_type_error() {
  return identity_error(kInvalidObjectType, "schematic occurrence identity object_type must use the sch. namespace");
}

// Expects text that is already trimmed. The test is case-sensitive, and the bare prefix "sch."
// passes.
bool valid_object_type(std::string_view trimmed) { return trimmed.size() >= 4 && trimmed.starts_with("sch."); }

// An id as a JSON string: 36 characters of hexadecimal and dashes, or the
// trimmed text of an id held as a view.
void append_row_id_json(std::string& out, const RowId& id) {
  if (!id.is_bytes()) {
    write_ascii_json_string(out, trim_unicode_whitespace(id.view()));
    return;
  }
  const std::size_t at = out.size();
  // Room for 36 characters plus two quotes, filled in place. Hex digits and dashes need no JSON
  // escaping, so the general string writer is bypassed.
  out.resize(at + 38);
  out[at] = '"';
  write_row_id_text(id.bytes(), out.data() + at + 1);
  out[at + 37] = '"';
}

// A canonical list of texts: each element's trimmed text, left out when
// nothing is left; `text_of` gives an element's untrimmed text.
template <class Items, class TextOf>
void append_canonical_list(std::string& out, const Items& items, TextOf text_of) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    // The view from text_of is used up before the next call, which lets DerivedIdentity::texts
    // hand out the same scratch buffer for each element.
    const std::string_view t = trim_unicode_whitespace(text_of(item));
    if (t.empty()) continue;
    // The comma depends on what has been written, not on the index, because skipped elements would
    // otherwise leave stray commas.
    if (!first) out.push_back(',');
    first = false;
    write_ascii_json_string(out, t);
  }
  out.push_back(']');
}

// The same for ids; one held as bytes is written as it is.
void append_canonical_ids(std::string& out, std::span<const RowId> ids) {
  out.push_back('[');
  bool first = true;
  for (const RowId& id : ids) {
    if (!id.is_bytes() && trim_unicode_whitespace(id.view()).empty()) continue;
    if (!first) out.push_back(',');
    first = false;
    append_row_id_json(out, id);
  }
  out.push_back(']');
}

// The digest of `address` made into an id and recorded: the last step of
// every allocation.
RowIdResult issue_address(StableIdentityAllocator& allocator, std::string_view trimmed_type, std::string_view address) {
  // The whole address is digested, so scope, identity, namespace and type all influence the id.
  // allocator.digester must point to a digester by the time this runs.
  const Sha256Digest d = allocator.digester->digest(address);
  const RowIdBytes id = row_id_bytes_of(d);
  // insert returns the digest that already holds this id, or null after recording the new one. A
  // failure therefore leaves the set as it was.
  if (const Sha256Digest* issued = allocator.issued_ids.insert(d)) {
    // Equal digests mean the same address was issued before. Different digests meeting in one id
    // are possible because the id keeps only part of the digest, and that case is reported
    // separately as a collision.
    if (*issued == d) {
      return std::unexpected(identity_error(
          kDuplicateAddress, concat({"duplicate stable schematic identity address for ", trimmed_type})));
    }
    return std::unexpected(identity_error(
        kIdentityCollision,
        concat({"stable schematic identity collision for ", trimmed_type, ": ", RowId::of_bytes(id).text()})));
  }
  return RowId::of_bytes(id);
}

// Closes the address in the allocator's buffer with the namespace and the
// object type, then issues it.
RowIdResult finish_address(StableIdentityAllocator& allocator, std::string_view object_type) {
  // The type is checked before anything is appended. The buffer must at this point end with the
  // complete identity object, as only the outer object is still open.
  const std::string_view type = trim_unicode_whitespace(object_type);
  if (!valid_object_type(type)) return std::unexpected(invalid_object_type_error());
  std::string& out = allocator.address;
  out.append(",\"namespace\":");
  write_ascii_json_string(out, kIdentityNamespace);
  out.append(",\"object_type\":");
  write_ascii_json_string(out, type);
  out.push_back('}');
  return issue_address(allocator, type, out);
}

}  // namespace

IdentityValue IdentityValue::of_bool(bool b) {
  IdentityValue v;
  v.kind = Kind::Boolean;
  v.boolean = b;
  return v;
}
// The number stays as its source text and is written back unchanged, so 1 and 1.0 as object
// members lead to different addresses.
IdentityValue IdentityValue::of_number(std::string text) {
  IdentityValue v;
  v.kind = Kind::Number;
  v.text = std::move(text);
  return v;
}
IdentityValue IdentityValue::of_string(std::string text) {
  IdentityValue v;
  v.kind = Kind::String;
  v.text = std::move(text);
  return v;
}
IdentityValue IdentityValue::of_array(std::vector<IdentityValue> elements) {
  IdentityValue v;
  v.kind = Kind::Array;
  v.array = std::move(elements);
  return v;
}
IdentityValue IdentityValue::of_object(std::vector<IdentityMember> members) {
  IdentityValue v;
  v.kind = Kind::Object;
  v.object = std::move(members);
  return v;
}

std::string IdentityError::display() const { return concat({code, ": ", message}); }

// Packs 74 digest bits behind six fixed bytes. Byte 6 carries 7 in its high half and byte 8
// carries binary 10 in its top bits, the version and variant positions of a UUID: d[0] = 0xAB
// gives 0x7B and d[2] = 0xFF gives 0xBF. Digest bytes from d[10] on never reach the id, so two
// digests can share one.
RowIdBytes row_id_bytes_of(const Sha256Digest& d) {
  return {0x01, 0x9f, 0xd9, 0x85, 0x00, 0x00, static_cast<std::uint8_t>(0x70 | (d[0] & 0x0F)), d[1],
          static_cast<std::uint8_t>(0x80 | (d[2] & 0x3F)), d[3], d[4], d[5], d[6], d[7], d[8], d[9]};
}

// Slots hold indexes into digests_ rather than ids, so the id is recomputed from the stored digest
// for each comparison.
std::size_t IssuedRowIds::slot_of(const RowIdBytes& id, std::uint64_t hash) const {
  return slots_.probe(hash, [&](std::uint32_t e) { return row_id_bytes_of(digests_[e]) == id; });
}

// Looks up by id but stores the full digest, which is what lets issue_address tell a repeated
// address from a collision. A non-null result points into digests_ and should be read before the
// next insert.
const Sha256Digest* IssuedRowIds::insert(const Sha256Digest& digest) {
  const RowIdBytes id = row_id_bytes_of(digest);
  const std::uint64_t hash = row_id_hash(id);
  const std::size_t s = slot_of(id, hash);
  if (slots_.used(s)) return &digests_[slots_.entry(s)];
  // The callback supplies the hash of an entry already stored. The entry goes into the slot
  // returned here, which need not be s.
  const std::size_t free = slots_.room_for(digests_.size(), s, hash, [&](std::uint32_t e) {
    return row_id_hash(row_id_bytes_of(digests_[e]));
  });
  // The index is taken before push_back, so it is the position the new digest is about to occupy.
  slots_.set(free, static_cast<std::uint32_t>(digests_.size()), hash);
  digests_.push_back(digest);
  return nullptr;
}

// Builds the scope that create_identity_allocator takes. The file is mandatory, while a blank CAD
// name falls back to "unknown" so that the member is present either way.
std::expected<IdentityObject, IdentityError> build_project_identity(std::string_view source_cad,
                                                                    std::string_view project_file) {
  std::string_view file = trim_unicode_whitespace(project_file);
  if (file.empty()) {
    return std::unexpected(identity_error(
        kMissingProject, "compiled schematic identity requires a source project filename or name"));
  }
  std::string slashed(file);
  // Both separator styles must give one scope: lib\a and lib/a end up as the same text and hence
  // the same ids.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string_view cad = trim_unicode_whitespace(source_cad);
  if (cad.empty()) cad = "unknown";
  IdentityObject scope;
  scope.push_back({"project_file", IdentityValue::of_string(fold_identity_case(slashed))});
  scope.push_back({"source_cad", IdentityValue::of_string(fold_identity_case(cad))});
  return scope;
}

std::expected<StableIdentityAllocator, IdentityError> create_identity_allocator(
    const IdentityObject& design_scope) {
  // The scope is the same for each address of this allocator, so its JSON is written once into
  // address_prefix. The prefix ends right after the identity key, and whoever copies it must
  // continue with the identity object.
  StableIdentityAllocator allocator;
  allocator.design_scope = canonicalize_identity_map(design_scope);
  if (allocator.design_scope.empty()) {
    return std::unexpected(identity_error(kMissingDesignScope, "schematic identity design_scope must not be empty"));
  }
  allocator.address_prefix = "{\"design_scope\":";
  write_identity_object_json(allocator.address_prefix, allocator.design_scope);
  allocator.address_prefix.append(",\"identity\":");
  return allocator;
}

// Returns members with trimmed, unique keys in ascending order, at every nested object level.
// Members with a blank key or a value that canonicalizes to nothing are dropped, so the order and
// padding of the input do not affect the address.
IdentityObject canonicalize_identity_map(const IdentityObject& object) {
  std::vector<const IdentityMember*> visit;
  visit.reserve(object.size());
  for (const IdentityMember& m : object) visit.push_back(&m);
  // Visiting in raw key order makes the winner among keys that trim alike independent of input
  // order: " a" sorts before "a", so the value under "a" wins. Keys identical even before trimming
  // keep input order, and the last one wins.
  std::stable_sort(visit.begin(), visit.end(),
                   [](const IdentityMember* a, const IdentityMember* b) { return a->key < b->key; });
  IdentityObject kept;
  for (const IdentityMember* m : visit) {
    std::string_view key = trim_unicode_whitespace(m->key);
    if (key.empty()) continue;
    std::optional<IdentityValue> value = canonical_value(m->value);
    // A dropped value takes no part in the contest between equal keys: with " a" holding "1" and
    // "a" holding only blanks, "1" survives.
    if (!value) continue;
    kept.push_back({std::string(key), std::move(*value)});
  }
  // Two keys that trim alike: the one visited later wins.
  sort_members(kept);
  IdentityObject out;
  out.reserve(kept.size());
  for (IdentityMember& m : kept) {
    // After the sort equal keys are neighbours, so comparing with the last member kept is enough.
    if (!out.empty() && out.back().key == m.key) {
      out.back().value = std::move(m.value);
    } else {
      out.push_back(std::move(m));
    }
  }
  return out;
}

// Flattens an array to trimmed strings, keeping order and duplicates. Null, false, zero, blank
// text and nested arrays or objects are dropped: [true, 0, " a ", null, 2.50] becomes ["True",
// "a", "2.50"]. The string "0" stays, because the zero test applies to numbers only.
std::vector<IdentityValue> canonicalize_identity_array(const std::vector<IdentityValue>& elements) {
  std::vector<IdentityValue> out;
  for (const IdentityValue& e : elements) {
    std::string_view text;
    switch (e.kind) {
      case IdentityValue::Kind::Boolean:
        if (!e.boolean) continue;
        text = "True";
        break;
      case IdentityValue::Kind::Number:
        if (number_reads_as_zero(e.text)) continue;
        text = e.text;
        break;
      case IdentityValue::Kind::String: text = e.text; break;
      default: continue;
    }
    text = trim_unicode_whitespace(text);
    if (text.empty()) continue;
    out.push_back(IdentityValue::of_string(std::string(text)));
  }
  return out;
}

// Text is not trimmed here, so a blank but non-empty string is truthy. Callers in this file pass
// canonical values, where such strings are already gone.
bool identity_value_truthy(const IdentityValue& value) {
  switch (value.kind) {
    case IdentityValue::Kind::Null: return false;
    case IdentityValue::Kind::Boolean: return value.boolean;
    case IdentityValue::Kind::Number: return !number_reads_as_zero(value.text);
    case IdentityValue::Kind::String: return !value.text.empty();
    case IdentityValue::Kind::Array: return !value.array.empty();
    case IdentityValue::Kind::Object: return !value.object.empty();
  }
  return false;
}

// Chooses which source members govern the id by object type, then derives it from those plus the
// owners. The choice and its order must stay in step with issue_source_row_id, or the two routes
// would give one object different ids.
IdentityResult allocate_source_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                      const IdentityObject& source_identity,
                                      std::span<const std::string_view> owner_refs) {
  IdentityObject canonical = canonicalize_identity_map(source_identity);
  IdentityObject governing;
  if (object_type == "sch.unit_occurrence") {
    copy_truthy_identity_key(canonical, kSourceKeySourcePath, governing);
  } else if (object_type == "sch.unit_definition" || object_type == "sch.page_definition") {
    copy_truthy_identity_key(canonical, kSourceKeySourcePath, governing);
    copy_truthy_identity_key(canonical, kSourceKeySourceUuid, governing);
  } else if (object_type == "sch.terminal_occurrence") {
    // The subobject governs only together with the uuid.
    const IdentityValue* uuid = find_member(canonical, kSourceKeySourceUuid);
    if (uuid && identity_value_truthy(*uuid)) {
      copy_truthy_identity_key(canonical, kSourceKeySourceSubobject, governing);
      governing.push_back({std::string(kSourceKeySourceUuid), *uuid});
    }
  } else if (object_type != "sch.local_net_occurrence") {
    // Only the first truthy member in this order is used. With both a uuid and a path present the
    // uuid alone governs, so changing the path leaves the id as it was.
    for (std::string_view key : {kSourceKeySourceUuid, kSourceKeyCompiledNet, kSourceKeySourcePath,
                                 kSourceKeyArtifactElement, kSourceKeySourceRecord}) {
      copy_truthy_identity_key(canonical, key, governing);
      if (!governing.empty()) break;
    }
  }
  // sch.local_net_occurrence matches no branch above, so it arrives here with nothing and is
  // refused whatever source members it carries.
  if (governing.empty()) return std::unexpected(missing_source_identity_error(object_type));
  std::vector<IdentityValue> owners;
  owners.reserve(owner_refs.size());
  for (std::string_view owner : owner_refs) {
    std::string_view t = trim_unicode_whitespace(owner);
    if (!t.empty()) owners.push_back(IdentityValue::of_string(std::string(t)));
  }
  // The members are added in the order they are written, since derive_stable_row_id does not
  // canonicalize again.
  IdentityObject identity;
  identity.push_back({"owner_refs", IdentityValue::of_array(std::move(owners))});
  identity.push_back({"source_identity", IdentityValue::of_object(std::move(governing))});
  return derive_stable_row_id(allocator, object_type, std::move(identity));
}

IdentityResult allocate_derived_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                       const IdentityObject& identity) {
  IdentityObject canonical = canonicalize_identity_map(identity);
  if (canonical.empty()) return std::unexpected(missing_derived_identity_error(object_type));
  return derive_stable_row_id(allocator, object_type, std::move(canonical));
}

// Expects an identity that is already canonical, because it is serialized in the order given.
// Returns the id as text, where the RowIdResult functions return it as a RowId.
IdentityResult derive_stable_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                    IdentityObject identity) {
  std::string_view type = trim_unicode_whitespace(object_type);
  if (!valid_object_type(type)) return std::unexpected(invalid_object_type_error());
  auto id = issue_address(allocator, type, identity_address(allocator.design_scope, type, identity));
  if (!id) return std::unexpected(std::move(id.error()));
  return id->text();
}

// Same selection and address layout as allocate_source_row_id, but written directly into the
// allocator's buffer without building a value tree. It overwrites that buffer, so it must not run
// while a DerivedIdentity on the same allocator is unfinished.
RowIdResult issue_source_row_id(StableIdentityAllocator& allocator, std::string_view object_type,
                                const SourceIdentity& source, std::span<const RowId> owner_refs) {
  // The canonical members: trimmed, and gone when nothing is left.
  const auto canonical = [](const OptionalText& t) { return t ? trim_unicode_whitespace(*t) : std::string_view(); };
  struct Member {
    std::string_view key, value;
  };
  // Two places suffice: the type-specific branches take at most two members, and the general loop
  // stops after its first. A branch taking a third would write past the array.
  std::array<Member, 2> governing;
  std::size_t count = 0;
  const auto take = [&](std::string_view key, const OptionalText& t) {
    const std::string_view v = canonical(t);
    if (!v.empty()) governing[count++] = {key, v};
  };
  if (object_type == "sch.unit_occurrence") {
    take(kSourceKeySourcePath, source.source_path);
  } else if (object_type == "sch.unit_definition" || object_type == "sch.page_definition") {
    take(kSourceKeySourcePath, source.source_path);
    take(kSourceKeySourceUuid, source.source_uuid);
  } else if (object_type == "sch.terminal_occurrence") {
    // The subobject governs only together with the uuid.
    if (!canonical(source.source_uuid).empty()) {
      take(kSourceKeySourceSubobject, source.source_subobject);
      take(kSourceKeySourceUuid, source.source_uuid);
    }
  } else if (object_type != "sch.local_net_occurrence") {
    const std::pair<std::string_view, const OptionalText*> order[] = {
        {kSourceKeySourceUuid, &source.source_uuid},     {kSourceKeyCompiledNet, &source.compiled_net},
        {kSourceKeySourcePath, &source.source_path},     {kSourceKeyArtifactElement, &source.artifact_element},
        {kSourceKeySourceRecord, &source.source_record},
    };
    for (const auto& [key, text] : order) {
      take(key, *text);
      if (count != 0) break;
    }
  }
  if (count == 0) return std::unexpected(missing_source_identity_error(object_type));
  std::string& out = allocator.address;
  // Starts from the prepared scope JSON and discards whatever an earlier address left in the
  // buffer.
  out.assign(allocator.address_prefix);
  out.append("{\"owner_refs\":");
  append_canonical_ids(out, owner_refs);
  out.append(",\"source_identity\":{");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(',');
    write_ascii_json_string(out, governing[i].key);
    out.push_back(':');
    write_ascii_json_string(out, governing[i].value);
  }
  // Closes source_identity and the identity object; finish_address closes the outer one.
  out.append("}}");
  return finish_address(allocator, object_type);
}

// Starts an address in the allocator's shared buffer, so only one of these may be in progress per
// allocator, from construction to issue().
DerivedIdentity::DerivedIdentity(StableIdentityAllocator& allocator) : allocator_(allocator) {
  allocator_.address.assign(allocator_.address_prefix);
  allocator_.address.push_back('{');
}

// The key is written without escaping, so it must be plain ASCII with no quote, backslash or
// control character. Keys are neither sorted nor checked for repeats: add each once, in ascending
// order, to get the address allocate_derived_row_id would build from the same members.
void DerivedIdentity::key(std::string_view key) {
  std::string& out = allocator_.address;
  if (!empty_) out.push_back(',');
  empty_ = false;
  out.push_back('"');
  out.append(key);
  out.append("\":");
}

DerivedIdentity& DerivedIdentity::text(std::string_view key, std::string_view value) {
  const std::string_view t = trim_unicode_whitespace(value);
  // A blank value leaves out the whole member, as canonical_value does, so this test has to come
  // before the key is written.
  if (t.empty()) return *this;
  this->key(key);
  write_ascii_json_string(allocator_.address, t);
  return *this;
}

DerivedIdentity& DerivedIdentity::id(std::string_view key, const RowId& value) {
  // An id held as a view may be blank, so it goes through text(), which can omit the member. An id
  // held as bytes is always written.
  if (!value.is_bytes()) return text(key, value.view());
  this->key(key);
  append_row_id_json(allocator_.address, value);
  return *this;
}

DerivedIdentity& DerivedIdentity::ids(std::string_view key, std::span<const RowId> values) {
  this->key(key);
  append_canonical_ids(allocator_.address, values);
  return *this;
}

DerivedIdentity& DerivedIdentity::texts(std::string_view key, std::string_view prefix,
                                        std::span<const std::string_view> values) {
  this->key(key);
  // The prefix is joined before trimming, so with the prefix "net:" an empty value is kept as
  // "net:" and not skipped.
  append_canonical_list(allocator_.address, values, [&](std::string_view v) -> std::string_view {
    scratch_.assign(prefix).append(v);
    return scratch_;
  });
  return *this;
}

// Must be the last call and made only once, because it closes the identity object in the shared
// buffer. An empty list added earlier counts as content, so only an identity without any key is
// refused here.
RowIdResult DerivedIdentity::issue(std::string_view object_type) {
  if (empty_) return std::unexpected(missing_derived_identity_error(object_type));
  allocator_.address.push_back('}');
  return finish_address(allocator_, object_type);
}

// Produces the same bytes as address_prefix, an identity object and finish_address put together.
// The two layouts must change together, or the routes would stop agreeing on ids.
std::string identity_address(const IdentityObject& design_scope, std::string_view trimmed_object_type,
                             const IdentityObject& identity) {
  std::string out;
  out.reserve(256);
  out.append("{\"design_scope\":");
  write_identity_object_json(out, design_scope);
  out.append(",\"identity\":");
  write_identity_object_json(out, identity);
  out.append(",\"namespace\":");
  write_ascii_json_string(out, kIdentityNamespace);
  out.append(",\"object_type\":");
  write_ascii_json_string(out, trimmed_object_type);
  out.push_back('}');
  return out;
}

void write_identity_json(std::string& out, const IdentityValue& value) {
  switch (value.kind) {
    case IdentityValue::Kind::Null: out.append("null"); return;
    case IdentityValue::Kind::Boolean: out.append(value.boolean ? "true" : "false"); return;
    // Written verbatim, so the text has to be a valid JSON number already.
    case IdentityValue::Kind::Number: out.append(value.text); return;
    case IdentityValue::Kind::String: write_ascii_json_string(out, value.text); return;
    case IdentityValue::Kind::Array:
      out.push_back('[');
      for (std::size_t i = 0; i < value.array.size(); ++i) {
        if (i > 0) out.push_back(',');
        write_identity_json(out, value.array[i]);
      }
      out.push_back(']');
      return;
    case IdentityValue::Kind::Object: write_identity_object_json(out, value.object); return;
  }
}

void write_identity_object_json(std::string& out, const IdentityObject& object) {
  out.push_back('{');
  for (std::size_t i = 0; i < object.size(); ++i) {
    if (i > 0) out.push_back(',');
    write_ascii_json_string(out, object[i].key);
    out.push_back(':');
    write_identity_json(out, object[i].value);
  }
  out.push_back('}');
}

// Produces a quoted JSON string of pure ASCII, so the digested bytes contain no raw non-ASCII
// text. Characters above U+FFFF become surrogate pairs.
void write_ascii_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Printable ASCII other than the quote and the backslash goes out in runs.
    std::size_t run = i;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F && text[run] != '"' && text[run] != '\\') ++run;
    out.append(text, i, run - i);
    i = run;
    if (i == text.size()) break;
    auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = byte;
    std::size_t length = 1;
    // A byte outside valid UTF-8 is escaped as its own value.
    if (byte >= 0x80 && utf8_sequence_length(text, i) != 0) c = decode_valid_utf8(text, i, length);
    i += length;
    switch (c) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case 0x08: out.append("\\b"); continue;
      case 0x09: out.append("\\t"); continue;
      case 0x0A: out.append("\\n"); continue;
      case 0x0C: out.append("\\f"); continue;
      case 0x0D: out.append("\\r"); continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if (c <= 0xFFFF) {
      append_u_escape(out, static_cast<unsigned>(c));
    } else {
      char32_t v = c - 0x10000;
      append_u_escape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
      append_u_escape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    }
  }
  out.push_back('"');
}

// Empty arguments become absent fields, while blank ones are kept until issue_source_row_id trims
// them. All four parameters share one type, so a swapped pair compiles without complaint; mind the
// order, which differs from that of the assignments below.
SourceIdentity make_source_identity(Text source_path, Text source_uuid, Text source_record, Text source_subobject) {
  auto field = [](Text t) { return t.empty() ? OptionalText() : OptionalText(t); };
  SourceIdentity s;
  s.source_path = field(source_path);
  s.source_record = field(source_record);
  s.source_subobject = field(source_subobject);
  s.source_uuid = field(source_uuid);
  return s;
}

// Bridges to the value-tree route. Present fields are copied untrimmed, leaving the cleanup to
// canonicalize_identity_map.
IdentityObject source_identity_to_map(const SourceIdentity& identity) {
  IdentityObject out;
  auto add = [&](std::string_view key, const OptionalText& value) {
    if (value) out.push_back({std::string(key), IdentityValue::of_string(std::string(*value))});
  };
  add(kSourceKeyArtifactElement, identity.artifact_element);
  add(kSourceKeyCompiledNet, identity.compiled_net);
  add(kSourceKeySourcePath, identity.source_path);
  add(kSourceKeySourceRecord, identity.source_record);
  add(kSourceKeySourceSubobject, identity.source_subobject);
  add(kSourceKeySourceUuid, identity.source_uuid);
  return out;
}

CoreError identity_error_to_core_error(const IdentityError& error) {
  return make_core_error(CoreErrorKind::Schematic, std::nullopt,
                         concat({"compiled graph identity: ", error.display()}));
}

std::expected<void, CoreError> check_graph_count_limit(std::uint64_t count, std::uint64_t limit,
                                                       std::string_view label) {
  // A count equal to the limit already fails: with a limit of 10, 9 passes and 10 does not.
  // Checked before adding an element, this allows exactly `limit` elements.
  if (count < limit) return {};
  return std::unexpected(
      make_core_error(CoreErrorKind::ResourceLimit, std::nullopt, concat({label, " exceeds its limit"})));
}

CoreError retained_string_overflow_error() {
  return make_core_error(CoreErrorKind::ResourceLimit, std::nullopt,
                         "compiled graph retained string bytes overflow");
}

}  // namespace sarvel
