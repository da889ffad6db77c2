// The a1 source snapshot digest over the manifest and the loaded slots.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/sha256.h"
#include "native/native_error.h"

namespace sarvel {

// The digest as 64 lowercase hexadecimal characters. `slots` holds the
// content of slot i at index i. Fails (kind request) when the sources do not
// pair one to one with the slots.
std::expected<std::string, NativeError> source_snapshot_digest(const SourceBundleManifestA0& manifest,
                                                               std::span<const std::string> slots);

}  // namespace sarvel
