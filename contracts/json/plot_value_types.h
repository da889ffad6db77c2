// Values shared by every plot-document family: points and the lists built
// from them, the coordinate space of a document, the hyperlink of a text
// operation's context and a map of texts. Their readers are in
// plot_values.h; the types stand apart so that code which only uses them
// compiles without the record tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvel::json {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const Point&) const = default;
};
using PointList = std::vector<Point>;
using PolylineList = std::vector<PointList>;
using WidthList = std::vector<std::int64_t>;
using TrapezCorners = std::array<Point, 4>;


// The unit and y-axis direction of a document; any two texts.
struct PlotterCoordinateSpace {
  std::string unit;
  std::string y_axis;
  bool operator==(const PlotterCoordinateSpace&) const = default;
};

// The link target of a text; at least one character.
struct PlotterHyperlink {
  std::string href;
  bool operator==(const PlotterHyperlink&) const = default;
};

// A map from text to text kept in ascending byte order of its keys (a key
// that is a prefix of another comes first), one entry per key. Texts are
// views into the parsed document; a flat sorted list keeps it small.
class OrderedTextMap {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;
  OrderedTextMap() = default;
  // Entries in any order; a key given again replaces the earlier value.
  explicit OrderedTextMap(std::vector<Entry> entries);

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  // The value of `key`, if the map holds it.
  std::optional<std::string_view> find(std::string_view key) const;

  bool operator==(const OrderedTextMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace sarvel::json
