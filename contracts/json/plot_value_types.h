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

#include "contracts/json/value.h"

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

// A map from text to text as a document's object holds it: one entry per
// key (the parsed object holds each name once), in the order of the
// document, nothing sorted until a caller asks for the key order. Each
// entry is a copy of the object's key and value nodes, 16 bytes, read
// through the document's text and decoded strings, which outlive its nodes
// (see release_nodes).
class MemberTextMap {
 public:
  using Entry = OrderedTextMap::Entry;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const detail::DocumentData* doc, const detail::Node* at) : doc_(doc), at_(at) {}
    Entry operator*() const { return {detail::string_text(*doc_, at_[0]), detail::string_text(*doc_, at_[1])}; }
    Iterator& operator++() {
      at_ += 2;
      return *this;
    }
    Iterator operator++(int) {
      Iterator t = *this;
      at_ += 2;
      return t;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }

   private:
    const detail::DocumentData* doc_ = nullptr;
    const detail::Node* at_ = nullptr;
  };

  MemberTextMap() = default;
  // The members of `object`, an object whose member values are all
  // strings.
  explicit MemberTextMap(Value object);

  Iterator begin() const { return {doc_, nodes_.data()}; }
  Iterator end() const { return {doc_, nodes_.data() + nodes_.size()}; }
  std::size_t size() const { return nodes_.size() / 2; }
  bool empty() const { return nodes_.empty(); }
  // The value of `key`, if the map holds it (a walk over the entries).
  std::optional<std::string_view> find(std::string_view key) const;
  // The entries in ascending byte order of their keys, sorted for the call.
  OrderedTextMap sorted() const { return OrderedTextMap(std::vector<Entry>(begin(), end())); }

  // The same entries, whatever their order.
  bool operator==(const MemberTextMap& o) const { return size() == o.size() && sorted() == o.sorted(); }

 private:
  const detail::DocumentData* doc_ = nullptr;
  std::vector<detail::Node> nodes_;  // key, value, key, value, ...
};

}  // namespace sarvel::json
