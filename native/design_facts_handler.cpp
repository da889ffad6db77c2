// The "design-facts" and "design-facts-a1" handlers: size, structure, typed
// reading, identity, then the pipeline.
#include <memory>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "native/command.h"
#include "native/design_facts_pipeline.h"
#include "native/design_facts_result.h"
#include "native/json_prescan.h"

namespace sarvel {
namespace {

std::unexpected<NativeError> fail(NativeErrorKind kind, std::string message) {
  return std::unexpected(NativeError{std::move(message), kind});
}

// The size is tested first so that the structure check never sees an oversized request. Exactly
// 1048576 bytes pass and 1048577 are refused; the command asks for up to one byte past the
// ceiling, so a longer input still arrives here as too long.
std::expected<void, NativeError> check_size_and_structure(std::string_view request) {
  if (request.size() > kDesignFactsRequestCeiling) {
    return fail(NativeErrorKind::ResourceLimit, "request exceeds the fixed 1 MiB limit");
  }
  return check_json_structure(request, kDesignFactsNodeLimit, "design-facts");
}

// The result over the pipeline's output, counted against max_output_bytes;
// it streams out when called, and keeps the output it views alive.
StreamHandlerResult result_stream(DesignFactsOutput&& output, bool a1) {
  // The output moves to the heap before anything refers to it, so its address stays fixed while
  // the returned function is moved or copied. Shared ownership is needed because std::function
  // requires a copyable callable.
  auto held = std::make_shared<const DesignFactsOutput>(std::move(output));
  DesignFactsResultParts parts{held->graph, {}, held->max_output_bytes, std::nullopt, held->graph_json_bytes,
                               &held->netlist};
  // The pipeline sets the digest for a1 runs alone.
  if (held->source_snapshot_sha256) parts.source_snapshot_sha256 = *held->source_snapshot_sha256;
  auto result = design_facts_result(parts, a1);
  if (!result) return std::unexpected(std::move(result.error()));
  return [held, result = std::move(*result)](platform::StandardStream stream) { return result.write_to(stream); };
}

}  // namespace

std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA0& request) {
  if (request.type != kDesignFactsRequestType || request.version != "a0") {
    return fail(NativeErrorKind::Request, "unsupported request identity or protocol version");
  }
  return {};
}

std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA1& request) {
  // The profile is compared here too, which the a0 check does not do; one message covers all three
  // mismatches.
  if (request.type != kDesignFactsRequestType || request.version != "a1" ||
      request.resource_profile != kDesignFactsResourceProfileA1) {
    return fail(NativeErrorKind::Request, "unsupported a1 request identity, protocol version, or resource profile");
  }
  return {};
}

// Each step runs only after the one before it passed, which fixes the error reported when several
// things are wrong: a request with bad structure and a wrong version fails on its structure.
// Identity is checked before the pipeline opens any source file.
StreamHandlerResult handle_design_facts(std::string_view request) {
  if (auto r = check_size_and_structure(request); !r) return std::unexpected(std::move(r.error()));
  auto typed = read_design_facts_request_a0(request);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native request: " + typed.error().display());
  if (auto identity = check_request_identity(*typed); !identity) return std::unexpected(identity.error());
  auto output = run_design_facts(design_facts_input(std::move(*typed)), false);
  if (!output) return std::unexpected(std::move(output.error()));
  return result_stream(std::move(*output), false);
}

StreamHandlerResult handle_design_facts_a1(std::string_view request) {
  if (auto r = check_size_and_structure(request); !r) return std::unexpected(std::move(r.error()));
  auto typed = read_design_facts_request_a1(request);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native a1 request: " + typed.error().display());
  if (auto identity = check_request_identity(*typed); !identity) return std::unexpected(identity.error());
  // The flag given here and to result_stream must agree: in the pipeline it adds the source
  // snapshot digest, and result_stream passes it on to design_facts_result.
  auto output = run_design_facts(design_facts_input(std::move(*typed)), true);
  if (!output) return std::unexpected(std::move(output.error()));
  return result_stream(std::move(*output), true);
}

}  // namespace sarvel
