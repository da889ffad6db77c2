// Polygons of points in one heap block: their count, where each one's
// points start, then the points of all of them. A custom pad has one or a
// few polygons, and a vector of vectors would cost an allocation for the
// list and one more for each polygon. Each polygon reads as a span of its
// points. Copies are deep; equality compares the points.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "contracts/json/plot_value_types.h"
#include "contracts/json/text_reader.h"

namespace sarvel::plot {

class PolygonList {
 public:
  using Polygon = std::span<const json::Point>;

  class iterator {
   public:
    using value_type = Polygon;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const PolygonList* list, std::size_t i) : list_(list), i_(i) {}
    Polygon operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const iterator&) const = default;

   private:
    const PolygonList* list_ = nullptr;
    std::size_t i_ = 0;
  };
  using const_iterator = iterator;

  PolygonList() = default;
  PolygonList(std::initializer_list<json::PointList> polygons) { assign(polygons.begin(), polygons.size()); }
  PolygonList(const json::PolylineList& polygons) { assign(polygons.data(), polygons.size()); }
  PolygonList(const PolygonList& o);
  PolygonList(PolygonList&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  PolygonList& operator=(PolygonList o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~PolygonList() { clear(); }

  // Room for `count` polygons of `points` points in all, to be filled in
  // order by next(); until then the list is only fit to be dropped.
  static PolygonList with_room(std::size_t count, std::size_t points);
  // The points of polygon `i`, `n` of them, to be written. Preconditions:
  // polygons 0..i-1 are filled, and their points and these fit the room.
  std::span<json::Point> fill(std::size_t i, std::size_t n) {
    std::size_t* s = starts();
    s[i + 1] = s[i] + n;
    return {points() + s[i], n};
  }

  std::size_t size() const { return block_ ? block_[0] : 0; }
  bool empty() const { return size() == 0; }
  Polygon operator[](std::size_t i) const {
    const std::size_t* s = block_ + 1;
    return {points() + s[i], s[i + 1] - s[i]};
  }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  void clear();

  friend bool operator==(const PolygonList& a, const PolygonList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!std::ranges::equal(a[i], b[i])) return false;
    }
    return true;
  }

 private:
  std::size_t* starts() const { return block_ + 1; }
  json::Point* points() const { return reinterpret_cast<json::Point*>(block_ + 2 + block_[0]); }
  void assign(const json::PointList* polygons, std::size_t count);

  // [count, start of each polygon, end of the last, points...]
  std::size_t* block_ = nullptr;
};

// A JSON array of point lists, as json::polyline_list_reader reads it,
// with the same failures.
struct PolygonListReader {
  using value_type = PolygonList;
  json::Read<PolygonList> read(json::Value v, json::Origin origin) const;
};
inline constexpr PolygonListReader polygon_list_reader{};

}  // namespace sarvel::plot
