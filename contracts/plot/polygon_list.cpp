// PolygonList's one-block allocation and deep copy, and its reader, which counts every point
// before it fills the block.
#include "contracts/plot/polygon_list.h"

#include <cstring>
#include <new>

#include "contracts/json/node_access.h"
#include "contracts/json/plot_values.h"
#include "contracts/plot/list_block.h"
#include "contracts/plot/list_readers.h"

namespace sarvel::plot {

namespace {

// The words before the points are the count, one start per polygon and the end of the last, so 2 +
// count. Three polygons take 5 words, rounded up to 6, or 24 bytes, before the first point.
// points() finds the points by the same sum, so the two must change together.
std::size_t polygon_block_bytes(std::size_t count, std::size_t points) {
  return point_offset(2 + count) * sizeof(ListStart) + points * sizeof(json::Point);
}

}  // namespace

PolygonList PolygonList::with_room(std::size_t count, std::size_t points) {
  PolygonList out;
  // An empty list owns no block; size() and view() read the null pointer as empty.
  if (count == 0) return out;
  out.block_ = static_cast<ListStart*>(allocate_list_block(polygon_block_bytes(count, points)));
  out.block_[0] = static_cast<ListStart>(count);
  // The start of polygon 0. Each fill(i) adds to the start left by the one before, so the chain
  // needs this zero.
  out.block_[1] = 0;
  return out;
}

PolygonList::PolygonList(const PolygonList& o) {
  if (!o.block_) return;
  const std::size_t count = o.size();
  *this = with_room(count, o.starts()[count]);
  // The starts are offsets, not pointers, so the bytes hold good in the new block. The entry after
  // the last start is the total number of points.
  std::memcpy(block_, o.block_, polygon_block_bytes(count, o.starts()[count]));
}

void PolygonList::assign(const json::PointList* polygons, std::size_t count) {
  std::size_t points = 0;
  // The block never grows, so all points are counted first. Polygons of 3 and 4 points get room
  // for 7 and the starts 0, 3, 7.
  for (std::size_t i = 0; i < count; ++i) points += polygons[i].size();
  *this = with_room(count, points);
  for (std::size_t i = 0; i < count; ++i) std::ranges::copy(polygons[i], fill(i, polygons[i].size()).begin());
}

void PolygonList::clear() {
  ::operator delete(block_);
  block_ = nullptr;
}

namespace {

std::size_t contour_block_bytes(std::size_t count, std::size_t contours, std::size_t points) {
  // Two counts, count + 1 polygon starts and contours + 1 contour starts make 4 + count + contours
  // words: 2 polygons with 3 contours take 9, rounded up to 10.
  return point_offset(4 + count + contours) * sizeof(ListStart) + points * sizeof(json::Point);
}

}  // namespace

ContourPolygonList ContourPolygonList::with_room(std::size_t count, std::size_t contours, std::size_t points) {
  ContourPolygonList out;
  if (count == 0) return out;
  out.block_ = static_cast<ListStart*>(allocate_list_block(contour_block_bytes(count, contours, points)));
  // Must be set before contour_starts() is called below, which finds its place from this count.
  out.block_[0] = static_cast<ListStart>(count);
  out.block_[1] = static_cast<ListStart>(contours);
  out.polygon_starts()[0] = 0;
  out.contour_starts()[0] = 0;
  return out;
}

// The base starts out empty instead of being copied: a copied base would hold o's block, and the
// assignment below would swap it into a temporary that frees it.
ContourPolygonList::ContourPolygonList(const ContourPolygonList& o) : ContourPolygons() {
  if (!o.block_) return;
  const std::size_t count = o.size(), contours = o.block_[1];
  *this = with_room(count, contours, o.contour_starts()[contours]);
  std::memcpy(block_, o.block_, contour_block_bytes(count, contours, o.contour_starts()[contours]));
}

void ContourPolygonList::assign(const PolygonList* polygons, std::size_t count) {
  std::size_t contours = 0, points = 0;
  for (std::size_t i = 0; i < count; ++i) {
    contours += polygons[i].size();
    for (std::span<const json::Point> c : polygons[i]) points += c.size();
  }
  *this = with_room(count, contours, points);
  // Counts contours over the whole list and isn't reset per polygon: polygons of 2 and 1 contours
  // use k = 0, 1 and then 2.
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) {
    next_polygon(i, polygons[i].size());
    for (std::span<const json::Point> c : polygons[i]) std::ranges::copy(c, next_contour(k++, c.size()).begin());
  }
}

void ContourPolygonList::clear() {
  ::operator delete(block_);
  block_ = nullptr;
}

json::Read<PolygonList> PolygonListReader::read(json::Value v, json::Origin origin) const {
  if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
  std::size_t points = 0;
  for (json::Value e : v.elements()) {
    // An element that isn't an array adds nothing here and is refused in the second pass, so
    // failures come in document order: a bad point in polygon 0 is reported before a polygon 1
    // that is a number.
    if (e.is_array()) points += json::detail::container_size(e);
  }
  PolygonList out = PolygonList::with_room(json::detail::container_size(v), points);
  std::size_t i = 0;
  for (json::Value e : v.elements()) {
    if (!e.is_array()) return std::unexpected(json::not_a_sequence(e, origin));
    // On a failure `out` is dropped half filled, and its destructor frees the block.
    if (auto r = read_points_into(e, origin, out.fill(i++, json::detail::container_size(e))); !r) {
      return std::unexpected(std::move(r.error()));
    }
  }
  return out;
}

json::Read<void> read_points_into(json::Value list, json::Origin origin, std::span<json::Point> room) {
  json::Point* at = room.data();
  for (json::Value p : list.elements()) {
    // The point is read straight into its slot; only when that is refused does the full read run,
    // for its failure or its value.
    if (!json::point_reader.try_read(p, origin, *at)) {
      auto r = json::point_reader.read(p, origin);
      if (!r) return std::unexpected(std::move(r.error()));
      *at = *r;
    }
    ++at;
  }
  return {};
}

}  // namespace sarvel::plot
