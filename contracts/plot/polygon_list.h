// Polygons of points in one heap block: their count, where each one's
// points start, then the points of all of them. A custom pad has one or a
// few polygons, and a vector of vectors would cost an allocation for the
// list and one more for each polygon; a text's glyph polygons and each
// polygon of its render cache are held the same way. Each polygon reads as
// a span of its points. Copies are deep; equality compares the points.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "contracts/json/plot_value_types.h"
#include "contracts/json/text_reader.h"

namespace sarvel::plot {

// Where a list starts among the points or contours of a flat block: a
// document holds fewer than 2^32 of either (a point takes three of at most
// 8,388,608 nodes), and an empty list then costs four bytes.
using ListStart = std::uint32_t;

// Words of ListStart before the points of a block, rounded up so that the
// points are aligned.
constexpr std::size_t point_offset(std::size_t words) { return (words + 1) & ~std::size_t{1}; }

// Point lists laid out flat: list i is points[starts[i], starts[i + 1]).
// What PolygonList holds, and each polygon's contours in a
// ContourPolygonList. Valid while the list it was taken from lives.
class PointListsView {
 public:
  using List = std::span<const json::Point>;

  class iterator {
   public:
    using value_type = List;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const ListStart* start, const json::Point* points) : start_(start), points_(points) {}
    List operator*() const { return {points_ + start_[0], start_[1] - start_[0]}; }
    iterator& operator++() {
      ++start_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++start_;
      return old;
    }
    bool operator==(const iterator& o) const { return start_ == o.start_; }

   private:
    const ListStart* start_ = nullptr;
    const json::Point* points_ = nullptr;
  };
  using const_iterator = iterator;

  PointListsView() = default;
  PointListsView(const ListStart* starts, std::size_t n, const json::Point* points)
      : starts_(starts), points_(points), size_(n) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  List operator[](std::size_t i) const { return {points_ + starts_[i], starts_[i + 1] - starts_[i]}; }
  List front() const { return (*this)[0]; }
  iterator begin() const { return {starts_, points_}; }
  iterator end() const { return {starts_ + size_, points_}; }

  friend bool operator==(const PointListsView& a, const PointListsView& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!std::ranges::equal(a[i], b[i])) return false;
    }
    return true;
  }

 private:
  const ListStart* starts_ = nullptr;
  const json::Point* points_ = nullptr;
  std::size_t size_ = 0;
};

class PolygonList {
 public:
  using Polygon = std::span<const json::Point>;
  using iterator = PointListsView::iterator;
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
  // order by fill(); until then the list is only fit to be dropped.
  static PolygonList with_room(std::size_t count, std::size_t points);
  // The points of polygon `i`, `n` of them, to be written. Preconditions:
  // polygons 0..i-1 are filled, and their points and these fit the room.
  std::span<json::Point> fill(std::size_t i, std::size_t n) {
    ListStart* s = starts();
    s[i + 1] = static_cast<ListStart>(s[i] + n);
    return {points() + s[i], n};
  }

  PointListsView view() const { return block_ ? PointListsView(starts(), size(), points()) : PointListsView(); }
  operator PointListsView() const { return view(); }
  std::size_t size() const { return block_ ? block_[0] : 0; }
  bool empty() const { return size() == 0; }
  Polygon operator[](std::size_t i) const { return view()[i]; }
  iterator begin() const { return view().begin(); }
  iterator end() const { return view().end(); }

  void clear();

  friend bool operator==(const PolygonList& a, const PolygonList& b) { return a.view() == b.view(); }

 private:
  ListStart* starts() const { return block_ + 1; }
  json::Point* points() const { return reinterpret_cast<json::Point*>(block_ + point_offset(2 + block_[0])); }
  void assign(const json::PointList* polygons, std::size_t count);

  // [count, start of each polygon, end of the last, points...]
  ListStart* block_ = nullptr;
};

// Polygons of contours of points, the whole list in one block: its polygon
// count and contour count, where each polygon's contours start, where each
// contour's points start, then the points. A text's render cache may hold
// millions of contours, and a vector for each polygon and for each contour
// would cost three words and an allocation apiece. A polygon reads as the
// PointListsView of its contours. ContourPolygons views a list's block.
class ContourPolygons {
 public:
  using Polygon = PointListsView;

  class iterator {
   public:
    using value_type = Polygon;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const ContourPolygons* list, std::size_t i) : list_(list), i_(i) {}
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
    const ContourPolygons* list_ = nullptr;
    std::size_t i_ = 0;
  };
  using const_iterator = iterator;

  ContourPolygons() = default;

  std::size_t size() const { return block_ ? block_[0] : 0; }
  bool empty() const { return size() == 0; }
  // The contours of polygon `i`.
  Polygon operator[](std::size_t i) const {
    const ListStart* first = polygon_starts() + i;
    return {contour_starts() + first[0], first[1] - first[0], points()};
  }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  friend bool operator==(const ContourPolygons& a, const ContourPolygons& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 protected:
  explicit ContourPolygons(ListStart* block) : block_(block) {}
  // [polygon count, contour count, start of each polygon's contours and
  // the end of the last, start of each contour's points and the end of
  // the last, points...]
  ListStart* polygon_starts() const { return block_ + 2; }
  ListStart* contour_starts() const { return block_ + 3 + block_[0]; }
  json::Point* points() const {
    return reinterpret_cast<json::Point*>(block_ + point_offset(4 + std::size_t{block_[0]} + block_[1]));
  }
  ListStart* block_ = nullptr;
};

class ContourPolygonList : public ContourPolygons {
 public:
  ContourPolygonList() = default;
  // Each polygon given as the list of its contours.
  ContourPolygonList(std::initializer_list<PolygonList> polygons) { assign(polygons.begin(), polygons.size()); }
  ContourPolygonList(const std::vector<PolygonList>& polygons) { assign(polygons.data(), polygons.size()); }
  ContourPolygonList(const ContourPolygonList& o);
  ContourPolygonList(ContourPolygonList&& o) noexcept : ContourPolygons(std::exchange(o.block_, nullptr)) {}
  ContourPolygonList& operator=(ContourPolygonList o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~ContourPolygonList() { clear(); }

  // Room for `count` polygons of `contours` contours and `points` points
  // in all, to be filled in order by next_polygon() and next_contour().
  static ContourPolygonList with_room(std::size_t count, std::size_t contours, std::size_t points);
  // Polygon `i` has `n` contours. Preconditions: polygons 0..i-1 are filled
  // and these contours fit the room.
  void next_polygon(std::size_t i, std::size_t n) {
    ListStart* s = polygon_starts();
    s[i + 1] = static_cast<ListStart>(s[i] + n);
  }
  // The points of contour `k` (counted over all polygons), `n` of them, to
  // be written. Preconditions as for next_polygon().
  std::span<json::Point> next_contour(std::size_t k, std::size_t n) {
    ListStart* s = contour_starts();
    s[k + 1] = static_cast<ListStart>(s[k] + n);
    return {points() + s[k], n};
  }

  void clear();

 private:
  void assign(const PolygonList* polygons, std::size_t count);
};

// A JSON array of point lists, as json::polyline_list_reader reads it,
// with the same failures.
struct PolygonListReader {
  using value_type = PolygonList;
  json::Read<PolygonList> read(json::Value v, json::Origin origin) const;
};
inline constexpr PolygonListReader polygon_list_reader{};

// The points of the array `list` into `room`, which has room for them all,
// with the failures of json::point_list_reader's elements.
json::Read<void> read_points_into(json::Value list, json::Origin origin, std::span<json::Point> room);

}  // namespace sarvel::plot
