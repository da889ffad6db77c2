// Fuzzes the segment index against a plain scan: for every probe the lowest
// segment through it, whether any segment passes through it, and whether an
// on-segment test overflows must agree with testing every segment in turn.
// The first byte picks the coordinate scale: a few units (many crossings and
// overlaps), the full 64-bit range, or a band at either end of it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/schematic_segment_index/segment_index.h"

namespace {

using namespace sarvel;

void require(bool condition) {
  if (!condition) std::abort();
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int64_t word() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return static_cast<std::int64_t>(v);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::int64_t coordinate(Reader& in, std::uint8_t scale) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  switch (scale % 4) {
    case 0: return static_cast<std::int8_t>(in.byte()) % 8;
    case 1: return in.word();
    case 2: return kMax - in.byte() % 16;
    default: return kMin + in.byte() % 16;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const std::uint8_t scale = in.byte();
  const std::uint8_t count = in.byte() % 64;
  std::vector<Segment> segments;
  for (std::uint8_t i = 0; i < count && !in.done(); ++i) {
    Segment s{coordinate(in, scale), coordinate(in, scale), coordinate(in, scale), coordinate(in, scale),
              segments.size()};
    if (s.x1 != s.x2 || s.y1 != s.y2) segments.push_back(s);
  }
  std::vector<SchematicPoint> probes;
  for (const Segment& s : segments) probes.push_back({s.x2, s.y2});
  while (!in.done() && probes.size() < 64) probes.push_back({coordinate(in, scale), coordinate(in, scale)});

  auto index = build_segment_index(segments, std::numeric_limits<std::uint64_t>::max(), "fuzz.vodur_sch");
  require(index.has_value());
  constexpr std::uint64_t kRoomy = std::numeric_limits<std::uint64_t>::max() - 1;
  for (const SchematicPoint& p : probes) {
    bool overflow = false;
    std::optional<std::uint64_t> lowest;
    for (const Segment& s : segments) {
      auto on = point_on_segment(s, p.x, p.y, "fuzz.vodur_sch");
      if (!on) {
        overflow = true;
      } else if (*on && !lowest) {
        lowest = s.index;  // the scan runs in index order
      }
    }
    std::uint64_t work = 0;
    auto found = lowest_segment_at_point(*index, p.x, p.y, work, kRoomy);
    require(found.has_value() != overflow);
    require(work <= index->nodes.size() + index->segments.size());
    if (overflow) continue;
    require(found->has_value() == lowest.has_value());
    if (lowest) require((*found)->index == *lowest);
    std::uint64_t any_work = 0;
    auto any = point_on_any_segment(*index, p.x, p.y, any_work, kRoomy);
    require(any.has_value() && *any == lowest.has_value() && any_work <= work);
  }
  return 0;
}
