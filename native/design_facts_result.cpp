#include "native/design_facts_result.h"

#include <string>

#include "contracts/native_transport_contract.h"
#include "core/sha256.h"
#include "native/compiled_graph_json.h"

namespace sarvel {
namespace {

constexpr std::string_view kResultType = "sarvel.native.design_facts.result";
constexpr std::string_view kNetlistVersion = "E";

// Keys in ascending byte order; the a1 members are written only for a1.
struct ResultMembers {
  std::string_view version;
  std::optional<std::string_view> resource_profile;
  std::optional<std::string_view> source_snapshot_sha256;
  std::optional<std::string> netlist_bytes;
  std::optional<std::string> netlist_sha256;
};

WriteResult write_members(BoundedWriter& w, const DesignFactsResultParts& parts, const ResultMembers& m) {
  auto o = w.begin_object();
  if (!o) return std::unexpected(o.error());
  if (auto r = write_compiled_graph_json(w, *o, parts.graph); !r) return r;
  if (auto r = w.write_string_member(*o, "engine_version", kEngineVersion); !r) return r;
  if (m.resource_profile) {
    if (auto r = w.write_string_member(*o, "resource_profile", *m.resource_profile); !r) return r;
  }
  if (m.source_snapshot_sha256) {
    if (auto r = w.write_string_member(*o, "source_snapshot_sha256", *m.source_snapshot_sha256); !r) return r;
  }
  if (auto r = w.write_string_member(*o, "type", kResultType); !r) return r;
  if (auto r = w.write_string_member(*o, "version", m.version); !r) return r;
  if (auto r = w.write_string_member(*o, "vodur_netlist", parts.netlist_text); !r) return r;
  if (m.netlist_bytes) {
    if (auto r = w.write_string_member(*o, "vodur_netlist_bytes", *m.netlist_bytes); !r) return r;
  }
  if (m.netlist_sha256) {
    if (auto r = w.write_string_member(*o, "vodur_netlist_sha256", *m.netlist_sha256); !r) return r;
  }
  if (auto r = w.write_string_member(*o, "vodur_netlist_version", kNetlistVersion); !r) return r;
  return w.end_object(*o);
}

std::unexpected<NativeError> write_failure(const BoundedWriter& w, const WriteError& error) {
  if (w.exceeded()) return std::unexpected(NativeError{"result exceeds max_output_bytes", NativeErrorKind::ResourceLimit});
  return std::unexpected(NativeError{"could not serialize result: " + std::string(error.text), NativeErrorKind::Core});
}

// Sized by a counting pass first: a buffer left to double would, near the
// ceiling, copy a result of a quarter gigabyte and hold it twice on the way.
// A result over the ceiling fails in that pass, before any byte is kept.
HandlerResult write_result(const DesignFactsResultParts& parts, const ResultMembers& m) {
  BoundedWriter sizing = BoundedWriter::counting(parts.max_output_bytes);
  if (auto r = write_members(sizing, parts, m); !r) return write_failure(sizing, r.error());
  BoundedWriter w(parts.max_output_bytes);
  w.reserve(sizing.size());
  if (auto r = write_members(w, parts, m); !r) return write_failure(w, r.error());
  return std::move(w).into_bytes();
}

}  // namespace

HandlerResult write_design_facts_result_a0(const DesignFactsResultParts& parts) {
  return write_result(parts, ResultMembers{"a0", {}, {}, {}, {}});
}

HandlerResult write_design_facts_result_a1(const DesignFactsResultParts& parts) {
  std::string netlist_sha256 = encode_hex_lower(sha256(parts.netlist_text));
  if (!parts.source_snapshot_sha256) {
    return std::unexpected(NativeError{"source snapshot was not built", NativeErrorKind::Core});
  }
  return write_result(parts, ResultMembers{"a1", kDesignFactsResourceProfileA1, parts.source_snapshot_sha256,
                                           std::to_string(parts.netlist_text.size()), std::move(netlist_sha256)});
}

}  // namespace sarvel
