// The command layer's error record and the error envelope.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/contract_error.h"
#include "core/core_error.h"

namespace sarvel {

enum class NativeErrorKind : std::uint8_t { Request, Path, Io, ResourceLimit, Core };

std::string_view native_error_kind_name(NativeErrorKind kind);

struct NativeError {
  std::string message;
  NativeErrorKind kind = NativeErrorKind::Core;
};

NativeError native_error_from_core(CoreError error);
NativeError native_error_from_contract(const ContractError& error);
NativeError native_error_from_text(std::string text);
// "context: description"; `description` is the platform's text of the error.
NativeError native_error_from_io(std::string_view context, std::string_view description);
NativeError source_byte_overflow_error();

// The envelope text of `error`, without the trailing line feed. Never longer
// than 65,536 bytes unless the fallback message itself is.
std::string build_error_response(const NativeError& error);

inline constexpr std::size_t kMaxEnvelopeBytes = 65536;

}  // namespace sarvel
