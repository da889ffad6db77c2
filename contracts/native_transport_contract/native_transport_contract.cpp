// The transport contract checks of design-facts requests and manifests.
#include "contracts/native_transport_contract/native_transport_contract.h"

#include <optional>

#include "contracts/json/number.h"

namespace sarvel {
namespace {

// The codes tell a wrong literal from a malformed number; the messages also tell whether the
// request or its manifest was at fault, which matters because both can report the path "$.type".
constexpr std::string_view kUnsupportedContract = "unsupported_contract";
constexpr std::string_view kInvalidUint64 = "invalid_uint64";
constexpr std::string_view kRequestLiteralMessage = "native transport literal does not match the a0 contract";
constexpr std::string_view kManifestLiteralMessage = "source bundle manifest literal does not match the a0 contract";
constexpr std::string_view kLimitMessage = "native limit must be canonical unsigned 64-bit decimal";
constexpr std::string_view kSourceBytesMessage = "source_bytes must be canonical unsigned 64-bit decimal";

std::expected<void, ContractError> fail(std::string_view code, std::string path, std::string_view message) {
  return std::unexpected(ContractError{code, std::move(path), message});
}

// No sign and no leading zero, within u64.
std::optional<std::uint64_t> canonical_value(std::string_view text) {
  // The size test lets a lone "0" through while "007" is refused, so each number has one accepted
  // spelling. The digits and the range are left to parse_digits_u64.
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  return parse_digits_u64(text);
}

// The checks that both request versions share after their own literals.
template <typename Request>
std::expected<void, ContractError> validate_manifest_and_limits(const Request& request) {
  // Manifest errors are passed on with their paths unchanged, so a wrong manifest schema is
  // reported at "$.schema", not below "$.manifest".
  if (auto r = validate_source_bundle_manifest(request.manifest); !r) return r;
  // Only the form of the three limits is checked: the parsed numbers are dropped and the request
  // keeps its texts, so code that needs a number must parse it again. The first bad limit in this
  // order is the one reported.
  if (auto r = parse_canonical_u64(request.limits.max_source_bytes, "$.limits.max_source_bytes"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = parse_canonical_u64(request.limits.max_total_source_bytes, "$.limits.max_total_source_bytes"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = parse_canonical_u64(request.limits.max_output_bytes, "$.limits.max_output_bytes"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return {};
}

}  // namespace

std::string_view source_kind_name(SourceKind kind) {
  auto code = static_cast<std::size_t>(kind);
  // A code past the table, possible through a cast, gets the name "other" instead of reading out
  // of bounds.
  return code < kSourceKindNames.size() ? kSourceKindNames[code] : "other";
}

std::expected<std::uint64_t, ContractError> parse_canonical_u64(std::string_view text, std::string_view path) {
  if (auto value = canonical_value(text)) return *value;
  // The message speaks of a limit whatever the path names, which is why the manifest check calls
  // canonical_value itself and reports source_bytes with its own message.
  return std::unexpected(ContractError{kInvalidUint64, std::string(path), kLimitMessage});
}

std::expected<void, ContractError> validate_source_bundle_manifest(const SourceBundleManifestA0& manifest) {
  if (manifest.schema != kSourceBundleManifestSchema) {
    return fail(kUnsupportedContract, "$.schema", kManifestLiteralMessage);
  }
  if (manifest.type != kSourceBundleManifestType) return fail(kUnsupportedContract, "$.type", kManifestLiteralMessage);
  if (manifest.version != "a0") return fail(kUnsupportedContract, "$.version", kManifestLiteralMessage);
  // Stops at the first bad source, counted from zero: if the third and fifth are malformed, the
  // path is "$.sources[2].source_bytes". An empty list passes.
  for (std::size_t i = 0; i < manifest.sources.size(); ++i) {
    if (!canonical_value(manifest.sources[i].source_bytes)) {
      return fail(kInvalidUint64, "$.sources[" + std::to_string(i) + "].source_bytes", kSourceBytesMessage);
    }
  }
  return {};
}

std::expected<void, ContractError> validate_design_facts_request_a0(const NativeDesignFactsRequestA0& request) {
  // The literals come before the manifest and limits, so a request of the wrong type or version is
  // reported as such even when its numbers are malformed too.
  if (request.type != kDesignFactsRequestType) return fail(kUnsupportedContract, "$.type", kRequestLiteralMessage);
  if (request.version != "a0") return fail(kUnsupportedContract, "$.version", kRequestLiteralMessage);
  return validate_manifest_and_limits(request);
}

std::expected<void, ContractError> validate_design_facts_request_a1(const NativeDesignFactsRequestA1& request) {
  if (request.type != kDesignFactsRequestType) return fail(kUnsupportedContract, "$.type", kRequestLiteralMessage);
  if (request.version != "a1") return fail(kUnsupportedContract, "$.version", kRequestLiteralMessage);
  // Only a1 has this literal; it is checked after the version and before the shared checks.
  if (request.resource_profile != kDesignFactsResourceProfileA1) {
    return fail(kUnsupportedContract, "$.resource_profile", kRequestLiteralMessage);
  }
  return validate_manifest_and_limits(request);
}

}  // namespace sarvel
