// Process entry: the one command, the handshakes, reading the request and
// writing exactly one response or one error envelope.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "native/native_error.h"
#include "platform/process_io.h"

namespace sarvel {

// The result of a handler: the whole response, or the failure.
using HandlerResult = std::expected<std::string, NativeError>;

// A response complete but not yet written: it writes itself to a stream in
// pieces (a design-facts result, which can be large) and returns false when
// a write fails.
using ResponseStream = std::function<bool(platform::StandardStream stream)>;
using StreamHandlerResult = std::expected<ResponseStream, NativeError>;

inline constexpr std::size_t kDesignFactsRequestCeiling = 1048576;
inline constexpr std::size_t kSvgRequestCeiling = 268435456;
inline constexpr std::string_view kEngineVersion = "2026.9.1";

// The envelope and line feed of a run that ran out of memory, kept whole so
// that reporting it needs no allocation.
inline constexpr std::string_view kMemoryExhaustedLine =
    "{\"kind\":\"resource_limit\",\"message\":\"engine memory is exhausted\","
    "\"type\":\"sarvel.native.error\",\"version\":\"a0\"}\n";

// The handshake body of version "a0", "a1" or "a2".
std::string handshake_response(std::string_view version);

// Runs one command with the process's arguments (program name first);
// returns the exit status. An allocation failure anywhere ends the run with
// the memory-exhausted envelope and status 1.
int run_command(std::span<const std::string_view> args);

// Writes all of `bytes` to standard output; 0 on success, 1 on failure.
int write_response(std::string_view bytes);

// Writes the envelope of `error` and one line feed to standard error.
void write_error_line(const NativeError& error);

StreamHandlerResult handle_design_facts(std::string_view request);
StreamHandlerResult handle_design_facts_a1(std::string_view request);
HandlerResult handle_render_svg(std::string_view request);

}  // namespace sarvel
