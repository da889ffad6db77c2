// The four plot-document families. They read one operation model with the
// same keys, kind literals, try order and messages; a family's policy holds
// the few rules in which its producer differs.
#pragma once

#include <cstdint>
#include <string_view>

namespace sarvel::plot {

enum class PlotterFamily : std::uint8_t {
  Symbol,
  Footprint,
  Board,
  Schematic,
};

inline constexpr PlotterFamily kPlotterFamilies[] = {PlotterFamily::Symbol, PlotterFamily::Footprint,
                                                     PlotterFamily::Board, PlotterFamily::Schematic};

constexpr std::string_view plotter_family_name(PlotterFamily f) {
  switch (f) {
    case PlotterFamily::Symbol: return "symbol";
    case PlotterFamily::Footprint: return "footprint";
    case PlotterFamily::Board: return "board";
    case PlotterFamily::Schematic: return "schematic";
  }
  return "";
}

template <PlotterFamily F>
struct PlotterFamilyPolicy {
  // Text `render_cache_polygons` is read (absent: the empty list); the
  // other producers write text without cache polygons and refuse the key.
  static constexpr bool text_reads_cache_polygons = F == PlotterFamily::Board;
  // Circle `layers` left out stays none, apart from a present []; elsewhere
  // it is [].
  static constexpr bool circle_layers_absent_is_none = F == PlotterFamily::Board;
  // Thick segment `layers` is refused; elsewhere optional, absent [].
  static constexpr bool segment_layers_refused = F == PlotterFamily::Schematic;
};

}  // namespace sarvel::plot
