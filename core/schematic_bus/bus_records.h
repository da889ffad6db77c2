// The records of the bus stage of one hierarchy occurrence: the labels and
// sheet pins it sees, the buses it builds, and the context that carries the
// occurrence's bus inputs, limits and running counters through one run.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/schematic_source/coordinates.h"
#include "core/stage_limits.h"

namespace sarvel {

// Alias name to its member texts, for the whole design. Lookups only.
using DesignBusAliases = std::unordered_map<std::string, std::vector<std::string>, KeyedTextHash, std::equal_to<>>;

// The limits of the bus name grammar and of one bus label expansion, handed
// over as one block.
struct BusExpansionLimits {
  std::uint64_t max_bus_expression_bytes = 0;
  std::uint64_t max_bus_group_members = 0;
  std::uint64_t max_bus_members = 0;  // members produced by one bus label
  std::uint64_t max_bus_group_member_bytes = 0;
  std::uint64_t max_bus_expansion_work_items = 0;
  std::uint64_t max_bus_expansion_work_bytes = 0;
  std::uint64_t max_bus_member_bytes = 0;  // member bytes produced by one bus label
  std::uint64_t max_bus_expansion_nesting = 0;
};

// Everything bus connectivity is held to.
struct BusLimits {
  BusExpansionLimits expansion;
  std::uint64_t max_bus_query_work = 0;
  std::uint64_t max_bus_subgraphs = 0;
  std::uint64_t max_bus_drivers = 0;
  std::uint64_t max_bus_taps = 0;
  std::uint64_t max_bus_graph_points = 0;
  std::uint64_t max_bus_retained_points = 0;
  std::uint64_t max_bus_retained_string_bytes = 0;
  std::uint64_t max_bus_member_total = 0;        // members of all labels of one run
  std::uint64_t max_bus_member_bytes_total = 0;  // member bytes of all labels of one run
};

// The blocks cut from the design limits record, field for field.
BusExpansionLimits bus_expansion_limits(const DesignLimits& limits);
BusLimits bus_limits(const DesignLimits& limits);

enum class BusDriverKind : std::uint8_t {
  LocalLabel = 0,
  GlobalLabel = 1,
  HierarchicalLabel = 2,
  SheetPin = 3,
};

// Ranks on the one driver scale; higher wins.
inline constexpr std::uint8_t kBusLocalLabelRank = 4;
inline constexpr std::uint8_t kBusGlobalLabelRank = 7;
inline constexpr std::uint8_t kBusHierarchicalLabelRank = 3;
inline constexpr std::uint8_t kBusSheetPinRank = 2;

inline constexpr std::uint8_t kNoBusDriverKind = 255;

struct BusDriver {
  std::string name;  // the label text or sheet pin name
  std::string uuid;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t sequence = 0;  // position in the run's driver list
  std::uint8_t kind = 0;       // BusDriverKind
  std::uint8_t rank = 0;

  friend bool operator==(const BusDriver&, const BusDriver&) = default;
};

// The choice of a bus's label among the drivers whose text names a bus: the
// highest rank, then the smaller name (bytes, a proper prefix first), then
// the smaller sequence.
inline bool prefer_bus_label(const BusDriver& candidate, const BusDriver& best) {
  if (candidate.rank != best.rank) return candidate.rank > best.rank;
  if (candidate.name != best.name) return candidate.name < best.name;
  return candidate.sequence < best.sequence;
}

// The index of the chosen label among `drivers`, none when no driver's text
// names a bus. `names_bus` (driver -> expected<bool, CoreError>) tests each
// driver in order; its first failure ends the choice.
template <class NamesBus>
std::expected<std::optional<std::size_t>, CoreError> choose_bus_label(const std::vector<BusDriver>& drivers,
                                                                      NamesBus&& names_bus) {
  std::optional<std::size_t> chosen;
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    auto is_bus = names_bus(drivers[d]);
    if (!is_bus) return std::unexpected(std::move(is_bus.error()));
    if (*is_bus && (!chosen || prefer_bus_label(drivers[d], drivers[*chosen]))) chosen = d;
  }
  return chosen;
}

inline constexpr std::uint32_t kNoBusId = 0xFFFFFFFF;
// The number of a member that is a plain name (vector numbers stay below 2^31).
inline constexpr std::uint32_t kPlainBusMember = 0xFFFFFFFF;

// One bus member: [qualifier "."] text, the text being a plain name or,
// for a vector member, the vector's prefix, `number` and suffix. Ids into
// the design's BusMemberTable (bus_members.h), which gives its text.
struct BusMember {
  std::uint32_t qualifier = 0;             // 0: none
  std::uint32_t text = 0;                  // the expression it came from
  std::uint32_t number = kPlainBusMember;  // of a vector member
  std::uint32_t name = 0;                  // equal exactly when the unescaped texts are

  friend bool operator==(const BusMember&, const BusMember&) = default;
};

class BusMemberTable;

struct BusSubgraph {
  std::vector<SchematicPoint> points;  // sorted by (x, y)
  std::vector<BusDriver> drivers;      // in driver order
  std::vector<SchematicPoint> taps;    // far ends of the bus entries on this bus, in entry order
  std::string name;                    // the chosen bus label's text; empty when none names the bus
  std::vector<BusMember> members;      // member net names in expansion order
  std::uint8_t driver_kind = kNoBusDriverKind;
  std::uint8_t driver_rank = 0;

  friend bool operator==(const BusSubgraph&, const BusSubgraph&) = default;
};

// One run of bus connectivity over one occurrence. Borrows the schematic's
// path and the design's member table (with its aliases) for the length of
// the run; its counters start at zero each run, so they bound one
// occurrence, not the whole design.
struct BusContext {
  std::string_view source_path;  // attached to every error
  BusMemberTable& members;
  BusLimits limits;
  std::uint64_t query_work = 0;
  std::uint64_t retained_points = 0;
  std::uint64_t retained_string_bytes = 0;
  std::uint64_t member_total = 0;
  std::uint64_t member_bytes_total = 0;
};

}  // namespace sarvel
