// The design-facts request records, the source bundle manifest, their
// readers and the transport contract checks run right after reading.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/contract_error.h"

namespace sarvel {

// What one source of the bundle is. The code is the position; the name is
// the JSON text and the text the digests take in.
enum class SourceKind : std::uint8_t {
  Project = 0,
  Schematic = 1,
  SymbolLibrary = 2,
  SymbolTable = 3,
  Worksheet = 4,
  Other = 5,
};

// The JSON texts of the kinds, by code.
inline constexpr std::array<std::string_view, 6> kSourceKindNames = {"project",      "schematic", "symbol_library",
                                                                     "symbol_table", "worksheet", "other"};

// "project", "schematic", "symbol_library", "symbol_table", "worksheet", "other".
std::string_view source_kind_name(SourceKind kind);

// One source of the manifest.
struct SourceBundleSource {
  SourceKind kind = SourceKind::Other;
  std::string path;
  std::uint32_t slot = 0;
  std::string source_bytes;  // canonical decimal text, checked by the manifest check

  friend bool operator==(const SourceBundleSource&, const SourceBundleSource&) = default;
};

struct SourceBundleManifestA0 {
  std::optional<std::string> project_path;
  std::string root_schematic_path;
  std::string schema;
  std::vector<SourceBundleSource> sources;
  std::string type;
  std::string version;

  friend bool operator==(const SourceBundleManifestA0&, const SourceBundleManifestA0&) = default;
};

struct NativeFileSlot {
  std::string path;  // relative to bundle_root
  std::uint32_t slot = 0;

  friend bool operator==(const NativeFileSlot&, const NativeFileSlot&) = default;
};

// The request's limits as sent; the three byte limits travel as text.
struct NativeDesignFactsLimits {
  std::string max_output_bytes;
  std::uint32_t max_path_bytes = 0;
  std::string max_source_bytes;
  std::uint32_t max_sources = 0;
  std::string max_total_source_bytes;

  friend bool operator==(const NativeDesignFactsLimits&, const NativeDesignFactsLimits&) = default;
};

struct NativeNetlistMetadata {
  std::string date;
  std::string source_path;
  std::string tool;

  friend bool operator==(const NativeNetlistMetadata&, const NativeNetlistMetadata&) = default;
};

struct NativeDesignFactsRequestA0 {
  std::string bundle_root;
  std::vector<NativeFileSlot> file_slots;
  NativeDesignFactsLimits limits;
  SourceBundleManifestA0 manifest;
  NativeNetlistMetadata netlist;
  std::string type;
  std::string version;

  friend bool operator==(const NativeDesignFactsRequestA0&, const NativeDesignFactsRequestA0&) = default;
};

struct NativeDesignFactsRequestA1 {
  std::string bundle_root;
  std::vector<NativeFileSlot> file_slots;
  NativeDesignFactsLimits limits;
  SourceBundleManifestA0 manifest;
  NativeNetlistMetadata netlist;
  std::string resource_profile;
  std::string type;
  std::string version;

  friend bool operator==(const NativeDesignFactsRequestA1&, const NativeDesignFactsRequestA1&) = default;
};

inline constexpr std::string_view kDesignFactsRequestType = "sarvel.native.design_facts.request";
inline constexpr std::string_view kDesignFactsResourceProfileA1 = "design-facts-bounded-a1";
inline constexpr std::string_view kSourceBundleManifestSchema = "sarvel.source_bundle_manifest.a0";
inline constexpr std::string_view kSourceBundleManifestType = "sarvel.source_bundle_manifest";

// Reads the whole request text in one pass, then runs the contract check of
// its version. JSON errors always win over contract errors.
std::expected<NativeDesignFactsRequestA0, NativeTransportError> read_design_facts_request_a0(
    std::string_view text);
std::expected<NativeDesignFactsRequestA1, NativeTransportError> read_design_facts_request_a1(
    std::string_view text);

// "0", or a digit 1-9 followed by digits, at most 2^64-1. Fails with
// invalid_uint64 at `path`.
std::expected<std::uint64_t, ContractError> parse_canonical_u64(std::string_view text, std::string_view path);

// The manifest's literals and each source's byte-count form; paths are
// relative to the manifest ("$.schema", "$.sources[i].source_bytes").
std::expected<void, ContractError> validate_source_bundle_manifest(const SourceBundleManifestA0& manifest);

std::expected<void, ContractError> validate_design_facts_request_a0(const NativeDesignFactsRequestA0& request);
std::expected<void, ContractError> validate_design_facts_request_a1(const NativeDesignFactsRequestA1& request);

}  // namespace sarvel
