// Final net names: of every label, sheet pin, pin and bus override of a net
// group one name giver wins, its name becomes the net's through the local
// and automatic naming rules, and sheet pins sharing a name get "_n".
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_design/design_records.h"
#include "core/schematic_design/net_emission.h"
#include "core/schematic_design/sheet_pin_suffixes.h"

namespace sarvel {

// Its names view the texts they are (a label's or an override's, which
// outlive the naming), or names made for it: a net of one long global label
// placed many times offers that text once per occurrence, and a copy each
// time cost its bytes per occurrence.
struct DriverCandidate {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> sheet_pin_ref;  // (record index, driver sequence)
  std::string_view full_name;
  std::string prefix;
  std::string_view raw_name;
  // What a made name views; shared, so that a moved or copied candidate keeps the views.
  std::shared_ptr<const std::string> made_full;
  std::shared_ptr<const std::string> made_raw;
  std::uint64_t depth = 0;
  std::uint64_t output_rank = 1;  // 0 for a sheet pin of shape "output"
  std::uint64_t sequence = 0;
  std::uint8_t implicit_power = 0;
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;
};

// Higher rank, smaller depth, output first, explicit power first, smaller
// full name, smaller prefix, smaller sequence; on a full tie `best` stays.
void choose_better_driver(std::optional<DriverCandidate>& best, DriverCandidate candidate);

// `net_count`: the census's count of the nets to come, for the list's room.
std::expected<EmittedNets, CoreError> name_and_emit_design_nets(DesignInputs& inputs, NetGroups groups,
                                                                const SheetPinSuffixOrders& suffixes,
                                                                const DesignIndex& index, std::uint64_t net_count = 0);

}  // namespace sarvel
