// The VoDur netlist text, export format "E", written from the netlist model
// in one pass. Components whose on_board flag is clear are left out, and so
// are the net nodes that refer to them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/vodur_netlist/emitter.h"
#include "core/vodur_netlist/model.h"

namespace sarvel {

std::expected<std::string, CoreError> write_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                          std::string_view date, std::string_view tool,
                                                          std::uint64_t max_output_bytes);

// The length of the text the writers give for `model`, every failure they
// can meet reported at its place: once it is counted, writing cannot fail.
std::expected<std::uint64_t, CoreError> count_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                           std::string_view date, std::string_view tool,
                                                           std::uint64_t max_output_bytes);
// The same text handed to `sink` in pieces as it is written, none of it
// kept; on a failure the sink has had what came before it.
std::expected<void, CoreError> stream_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                    std::string_view date, std::string_view tool,
                                                    std::uint64_t max_output_bytes, NetlistTextSink& sink);

std::expected<void, CoreError> write_netlist_libparts(NetlistEmitter& emitter,
                                                      const std::vector<NetlistLibpart>& libparts);

// Nodes are written only for references in `written_references`.
std::expected<void, CoreError> write_netlist_nets(NetlistEmitter& emitter, const std::vector<NetlistNet>& nets,
                                                  const std::unordered_set<std::string_view, KeyedTextHash>& written_references);

}  // namespace sarvel
