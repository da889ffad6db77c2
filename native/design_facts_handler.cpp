// The "design-facts" and "design-facts-a1" handlers: size, structure, typed
// reading, identity, then the pipeline.
#include "contracts/native_transport_contract.h"
#include "native/command.h"
#include "native/design_facts_pipeline.h"
#include "native/design_facts_result.h"
#include "native/json_prescan.h"

namespace sarvel {
namespace {

std::unexpected<NativeError> fail(NativeErrorKind kind, std::string message) {
  return std::unexpected(NativeError{std::move(message), kind});
}

std::expected<void, NativeError> check_size_and_structure(std::string_view request) {
  if (request.size() > kDesignFactsRequestCeiling) {
    return fail(NativeErrorKind::ResourceLimit, "request exceeds the fixed 1 MiB limit");
  }
  return check_json_structure(request, kDesignFactsNodeLimit, "design-facts");
}

HandlerResult write_result(const DesignFactsOutput& output, bool a1) {
  DesignFactsResultParts parts{output.graph, output.netlist_text, output.max_output_bytes, std::nullopt};
  if (output.source_snapshot_sha256) parts.source_snapshot_sha256 = *output.source_snapshot_sha256;
  return a1 ? write_design_facts_result_a1(parts) : write_design_facts_result_a0(parts);
}

}  // namespace

std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA0& request) {
  if (request.type != kDesignFactsRequestType || request.version != "a0") {
    return fail(NativeErrorKind::Request, "unsupported request identity or protocol version");
  }
  return {};
}

std::expected<void, NativeError> check_request_identity(const NativeDesignFactsRequestA1& request) {
  if (request.type != kDesignFactsRequestType || request.version != "a1" ||
      request.resource_profile != kDesignFactsResourceProfileA1) {
    return fail(NativeErrorKind::Request, "unsupported a1 request identity, protocol version, or resource profile");
  }
  return {};
}

HandlerResult handle_design_facts(std::string_view request) {
  if (auto r = check_size_and_structure(request); !r) return std::unexpected(std::move(r.error()));
  auto typed = read_design_facts_request_a0(request);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native request: " + typed.error().display());
  if (auto identity = check_request_identity(*typed); !identity) return std::unexpected(identity.error());
  auto output = run_design_facts(design_facts_input(std::move(*typed)), false);
  if (!output) return std::unexpected(std::move(output.error()));
  return write_result(*output, false);
}

HandlerResult handle_design_facts_a1(std::string_view request) {
  if (auto r = check_size_and_structure(request); !r) return std::unexpected(std::move(r.error()));
  auto typed = read_design_facts_request_a1(request);
  if (!typed) return fail(NativeErrorKind::Request, "invalid native a1 request: " + typed.error().display());
  if (auto identity = check_request_identity(*typed); !identity) return std::unexpected(identity.error());
  auto output = run_design_facts(design_facts_input(std::move(*typed)), true);
  if (!output) return std::unexpected(std::move(output.error()));
  return write_result(*output, true);
}

}  // namespace sarvel
