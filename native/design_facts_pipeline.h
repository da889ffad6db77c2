// The design-facts pipeline between the request reader and the result
// writer: fixed ceilings, netlist header checks, the bundle root capability,
// the file slots, the a1 snapshot digest and every stage in order.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/compiled_schematic_graph/model.h"
#include "native/design_facts_result.h"
#include "platform/directory_capability.h"
#include "native/native_error.h"
#include "native/stage_limits.h"

namespace sarvel {

inline constexpr std::uint64_t kMaxSourcesCeiling = 4096;
inline constexpr std::uint64_t kMaxSourceBytesCeiling = 67108864;
inline constexpr std::uint64_t kMaxTotalSourceBytesCeiling = 268435456;
inline constexpr std::uint64_t kMaxPathBytesCeiling = 4096;
inline constexpr std::uint64_t kMaxOutputBytesCeiling = 268435456;
inline constexpr std::uint64_t kMaxNetlistMetadataBytes = 65536;

// The request members that the pipeline uses; both versions give the same.
struct DesignFactsInput {
  std::string bundle_root;
  std::vector<NativeFileSlot> file_slots;
  NativeDesignFactsLimits limits;
  SourceBundleManifestA0 manifest;
  NativeNetlistMetadata netlist;
};

DesignFactsInput design_facts_input(NativeDesignFactsRequestA0&& request);
DesignFactsInput design_facts_input(NativeDesignFactsRequestA1&& request);

// What the pipeline hands to the handlers.
struct DesignFactsOutput {
  CompiledSchematicGraph graph;
  // The bytes of the graph's JSON, counted once the graph was made; it is
  // only read from then on.
  std::uint64_t graph_json_bytes = 0;
  // Written from its model when the result goes out.
  StreamedNetlist netlist;
  std::optional<std::string> source_snapshot_sha256;  // a1 only
  std::uint64_t max_output_bytes = 0;
};

std::expected<DesignFactsOutput, NativeError> run_design_facts(DesignFactsInput input, bool a1);

// A canonical decimal limit held to `ceiling` (inclusive).
std::expected<std::uint64_t, NativeError> parse_limit_with_ceiling(std::string_view key, std::string_view text,
                                                                   std::uint64_t ceiling);

// The five limits after their ceilings, checked in the pipeline's order.
std::expected<EffectiveRequestLimits, NativeError> effective_request_limits(const NativeDesignFactsLimits& limits);

std::expected<void, NativeError> check_netlist_metadata(const NativeNetlistMetadata& netlist,
                                                        std::uint64_t max_path_bytes);

// Resolves `bundle_root` to its canonical directory.
std::expected<std::string, NativeError> resolve_bundle_root(std::string_view bundle_root,
                                                            std::uint64_t max_path_bytes);

// The plain names of a slot path, or its refusal.
std::expected<std::vector<std::string_view>, NativeError> split_slot_path(std::string_view path,
                                                                          std::uint64_t max_path_bytes);

// Reads every slot beneath `root` within the byte limits; entry i holds the
// bytes of slot i.
std::expected<std::vector<std::string>, NativeError> load_file_slots(const platform::DirectoryCapability& root,
                                                                     const std::vector<NativeFileSlot>& slots,
                                                                     const EffectiveRequestLimits& limits);

// Every entry of the loaded slot table holds bytes.
std::expected<void, NativeError> check_slot_table_complete(const std::vector<bool>& loaded);

// The handlers test the identity once more after the reader's own check, in
// case the two ever disagree.
std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA0& request);
std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA1& request);

}  // namespace sarvel
