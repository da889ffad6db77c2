// The one driver scale of the system: kind codes and their ranks, and the
// record of a label or sheet-pin driver. A higher rank is the stronger driver.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/same_text.h"

namespace sarvel {

inline constexpr std::uint8_t kPlainPinDriver = 0;
inline constexpr std::uint8_t kLocalPowerPinDriver = 1;
inline constexpr std::uint8_t kGlobalPowerPinDriver = 2;
inline constexpr std::uint8_t kLocalLabelDriver = 3;
inline constexpr std::uint8_t kGlobalLabelDriver = 4;
inline constexpr std::uint8_t kHierarchicalLabelDriver = 5;
inline constexpr std::uint8_t kSheetPinDriver = 6;

// Kind code and rank of a subgraph without any candidate.
inline constexpr std::uint8_t kNoDriverKind = 255;
inline constexpr std::uint8_t kNoDriverRank = 0;

inline constexpr std::array<std::uint8_t, 7> kDriverRanks{1, 5, 6, 4, 7, 3, 2};

// The rank of a kind code 0 to 6.
constexpr std::uint8_t driver_rank(std::uint8_t kind) { return kDriverRanks[kind]; }

// Its texts view the bundle's sources, or the design's texts for a key the
// driver makes.
struct NetDriver {
  std::string_view name;        // label text, or sheet-pin name
  std::string_view shape;       // hierarchical label: as read; sheet pin: its shape name; else empty
  std::string_view uuid;
  std::string_view source_key;  // label: its uuid; sheet pin: its sheet-pin key
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t sequence = 0;  // position in the definition's driver list, under max_label_drivers
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;

  friend bool operator==(const NetDriver& a, const NetDriver& b) {
    return same_text(a.name, b.name) && same_text(a.shape, b.shape) && same_text(a.uuid, b.uuid) &&
           same_text(a.source_key, b.source_key) && a.x == b.x && a.y == b.y && a.sequence == b.sequence &&
           a.kind == b.kind && a.rank == b.rank;
  }
};

}  // namespace sarvel
