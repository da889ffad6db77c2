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

// Its raw name views the text it is (a label's or an override's, which
// outlive the naming), or a name made for it: a net of one long label
// placed many times offers that text once per occurrence, and a copy each
// time cost its bytes per occurrence. Its full name, by which candidates
// are compared, is the raw name, or the prefix then the raw name: never
// put together.
struct DriverCandidate {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> sheet_pin_ref;  // (record index, driver sequence)
  std::string prefix;
  std::string_view raw_name;
  // What a made name views; shared, so that a moved or copied candidate keeps the view.
  std::shared_ptr<const std::string> made_raw;
  bool prefixed = false;  // the full name starts with the prefix
  std::uint64_t depth = 0;
  std::uint64_t output_rank = 1;  // 0 for a sheet pin of shape "output"
  std::uint64_t sequence = 0;
  std::uint8_t implicit_power = 0;
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;
};

// The bytes of its full name.
std::uint64_t full_name_size(const DriverCandidate& candidate);

// Higher rank, smaller depth, output first, explicit power first, smaller
// full name, smaller prefix, smaller sequence; on a full tie `best` stays.
// Raw names not made for a candidate are compared through `long_texts` when given.
void choose_better_driver(std::optional<DriverCandidate>& best, DriverCandidate candidate,
                          LongTextMemo* long_texts = nullptr);

// `net_count`: the census's count of the nets to come, for the list's room;
// `escaped`, when given, the escaped texts the sheet-pin suffixes kept.
std::expected<EmittedNets, CoreError> name_and_emit_design_nets(DesignInputs& inputs, NetGroups groups,
                                                                const SheetPinSuffixOrders& suffixes,
                                                                const DesignIndex& index, std::uint64_t net_count = 0,
                                                                EscapedTexts* escaped = nullptr);

}  // namespace sarvel
