// Times the connectivity of one generated hierarchy occurrence near its
// per-occurrence limits, and a tenth of it, each in its own child process so
// that each peak resident size is its own. The sheet: rows of wires, short
// stubs whose ends sit inside row segments with a junction there
// (T-connections), local labels whose names pair up rows, global and
// hierarchical labels, no-connect markers and pins at wire points with a
// share of power pins, and a bus of 10,000 members with tapped entries. The
// stages run in their design-inputs order: wire and bus points and segments,
// the segment indexes, bus connectivity, junction queries, label drivers and
// their queries, same-name and bus-tap joins, wire subgraphs and local net
// names.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bench/child_runs.h"
#include "core/schematic_bus/bus_members.h"
#include "core/schematic_bus_connectivity/bus_connectivity.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/label_drivers.h"
#include "core/schematic_connectivity/net_names.h"
#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"
#include "core/schematic_segment_index/segment_index.h"
#include "native/stage_limits.h"

namespace {

using namespace sarvel;

constexpr std::int64_t kPitch = 1000;
constexpr std::int64_t kRowGap = 10000;

struct Shape {
  int rows;
  int segments_per_row;
  int stubs;
  int labels;
  int pins;
};

struct Sheet {
  SchematicSource source;
  std::vector<PinRecord> pins;
  std::deque<PinSymbol> symbols;  // what the pins point to; a deque keeps them in place
  TextArena texts;  // what the pins and labels view, as a design and a sheet keep them
};

std::string tag(const char* prefix, long n) { return prefix + std::to_string(n); }

Sheet generate(const Shape& shape) {
  Sheet sheet;
  SchematicSource& s = sheet.source;
  s.path = "bench/connectivity.vodur_sch";
  // Each row is cut into wires of 100 segments with a one-pitch gap between
  // them, so that the rows hold many separate nets.
  for (int r = 0; r < shape.rows; ++r) {
    for (int start = 0; start < shape.segments_per_row; start += 101) {
      SchematicPolyline wire{tag("w", r * 100000L + start), {}};
      const int end = std::min(start + 100, shape.segments_per_row);
      for (int i = start; i <= end; ++i) wire.points.push_back({i * kPitch, r * kRowGap});
      s.wires.push_back(std::move(wire));
    }
  }
  for (int k = 0; k < shape.stubs; ++k) {
    const std::int64_t x = (k * 7 % shape.segments_per_row) * kPitch + kPitch / 2;
    const std::int64_t y = (k % shape.rows) * kRowGap;
    s.wires.push_back({tag("s", k), {{x, y}, {x, y + kRowGap / 2}}});
    s.junctions.push_back({tag("j", k), {x, y}});
  }
  for (int k = 0; k < shape.labels; ++k) {
    const std::int64_t x = (k * 13 % (shape.segments_per_row + 1)) * kPitch;
    const std::int64_t y = (k % shape.rows) * kRowGap;
    const LabelKind kind = k % 10 == 0 ? LabelKind::Global : k % 10 == 1 ? LabelKind::Hierarchical : LabelKind::Local;
    s.labels.push_back({sheet.texts.add(tag("SIG/", k % (shape.labels / 2))), kind == LabelKind::Local ? "" : "input",
                        sheet.texts.add(tag("l", k)), {x, y}, kind});
  }
  // One bus of 10,000 members below the rows, with entries whose taps carry
  // member labels; two taps name one member and are joined through the bus.
  constexpr std::int64_t kBusY = -5 * kRowGap;
  SchematicPolyline bus{"bus", {}};
  for (int i = 0; i <= 10; ++i) bus.points.push_back({i * 10 * kPitch, kBusY});
  s.buses.push_back(std::move(bus));
  s.labels.push_back({"D[0..9999]", "", "bus-label", {5 * kPitch, kBusY}, LabelKind::Local});
  for (int i = 0; i < 10; ++i) {
    const std::int64_t x = i * 10 * kPitch;
    s.bus_entries.push_back({tag("e", i), {x, kBusY}, {0, kRowGap}});
    s.wires.push_back({tag("tap", i), {{x, kBusY + kRowGap}, {x, kBusY + 2 * kRowGap}}});
    s.labels.push_back({sheet.texts.add(tag("D", i % 9)), "", sheet.texts.add(tag("tl", i)), {x, kBusY + 2 * kRowGap},
                        LabelKind::Local});
  }
  for (int r = 0; r < shape.rows; r += 5) s.no_connects.push_back({"", {shape.segments_per_row * kPitch, r * kRowGap}});
  for (int k = 0; k < shape.pins; ++k) {
    PinRecord pin;
    const std::string_view reference = sheet.texts.add(k % 20 == 0 ? tag("#PWR", k) : tag("U", k / 4));
    pin.symbol = &sheet.symbols.emplace_back(PinSymbol{sheet.texts.add(tag("sym", k / 4)), reference, reference, 4});
    pin.number = sheet.texts.add(std::to_string(k % 4 + 1));
    pin.pin_name = k % 3 == 0 ? "~" : sheet.texts.add(tag("P", k % 4));
    pin.electrical_type = k % 2 == 0 ? "input" : "passive";
    pin.x = (k * 31 % (shape.segments_per_row + 1)) * kPitch;
    pin.y = (k * 3 % shape.rows) * kRowGap;
    if (k % 20 == 0) {
      pin.y = (k / 20 % 4) * kRowGap;  // power nets stay on the first rows
      pin.is_power = true;
      pin.driver_name = k % 40 == 0 ? "GND" : "+3V3";
      pin.kind = kGlobalPowerPinDriver;
    }
    pin.rank = driver_rank(pin.kind);
    pin.sequence = static_cast<std::uint64_t>(k);
    sheet.pins.push_back(std::move(pin));
  }
  return sheet;
}

[[noreturn]] void fail(const char* step, const CoreError& error) {
  std::fprintf(stderr, "%s failed: %s\n", step, error.display().c_str());
  std::exit(1);
}

template <class T>
T take(std::expected<T, CoreError> result, const char* step) {
  if (!result) fail(step, result.error());
  return std::move(*result);
}

void check(std::expected<void, CoreError> result, const char* step) {
  if (!result) fail(step, result.error());
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Interns every point, joins consecutive ones and appends one segment per
// pair of distinct consecutive points.
void cut_polylines(const std::vector<SchematicPolyline>& lines, PointGraph& graph, std::uint64_t limit,
                   std::string_view limit_message, const std::string& path, std::vector<Segment>& segments) {
  for (const SchematicPolyline& line : lines) {
    std::optional<std::uint64_t> previous;
    SchematicPoint before{};
    for (const SchematicPoint& p : line.points) {
      const std::uint64_t n = take(intern_graph_point(graph, p.x, p.y, limit, path, limit_message), "points");
      if (previous && before != p) {
        union_graph_roots(graph, *previous, n);
        segments.push_back({before.x, before.y, p.x, p.y, segments.size()});
      }
      previous = n;
      before = p;
    }
  }
}

void run(const Shape& shape) {
  Sheet sheet = generate(shape);
  SchematicBundle bundle;
  const DesignLimits limits = build_design_limits({4096, 64 << 20, 256 << 20, 4096, 256 << 20});
  ConnectivityContext context = make_connectivity_context(bundle, sheet.source, 1, limits);
  const std::string& path = sheet.source.path;

  const auto start = std::chrono::steady_clock::now();
  BusGraph bus_graph;
  std::vector<Segment> bus_segments;
  cut_polylines(sheet.source.buses, bus_graph, limits.max_bus_graph_points, kBusGraphPointLimitMessage, path,
                bus_segments);
  WireGraph graph;
  std::vector<Segment> segments;
  cut_polylines(sheet.source.wires, graph, limits.max_wire_graph_points, kWireGraphPointLimitMessage, path,
                segments);
  const std::uint64_t segment_count = segments.size() + bus_segments.size();
  const SegmentIndex bus_index =
      take(build_segment_index(std::move(bus_segments), limits.max_segment_index_nodes, path), "bus index");
  const SegmentIndex wire_index = take(
      build_segment_index(std::move(segments), limits.max_segment_index_nodes - bus_index.nodes.size(), path),
      "wire index");
  std::vector<Segment> entry_segments;
  for (const SchematicBusEntry& entry : sheet.source.bus_entries) {
    entry_segments.push_back(
        {entry.at.x, entry.at.y, entry.at.x + entry.size.x, entry.at.y + entry.size.y, entry_segments.size()});
    take(intern_wire_point(graph, entry.at.x, entry.at.y, limits.max_wire_graph_points, path), "entry");
    take(intern_wire_point(graph, entry.at.x + entry.size.x, entry.at.y + entry.size.y, limits.max_wire_graph_points,
                           path),
         "entry");
  }
  const SegmentIndex entry_index =
      take(build_segment_index(std::move(entry_segments), limits.max_bus_entry_index_nodes, path), "entries");
  const double built = seconds_since(start);
  BusMemberTable bus_members;
  const std::vector<BusSubgraph> buses = take(
      connect_buses(sheet.source, bus_limits(limits), bus_members, {bus_index, wire_index, bus_graph}), "buses");
  std::uint64_t members = 0;
  for (const BusSubgraph& bus : buses) members += bus.members.size();
  for (const SchematicMarker& junction : sheet.source.junctions) {
    take(intern_wire_point(graph, junction.at.x, junction.at.y, limits.max_wire_graph_points, path), "junction");
    check(query_segment_index(context, graph, junction.at.x, junction.at.y, wire_index), "junction query");
  }
  std::vector<NetDriver> drivers = take(collect_label_drivers(context, graph), "label drivers");
  check(query_segment_indexes(context, graph, drivers, bus_index, wire_index, entry_index), "driver queries");
  for (const PinRecord& pin : sheet.pins) {
    take(intern_wire_point(graph, pin.x, pin.y, limits.max_wire_graph_points, path), "pin points");
  }
  join_labels_by_name(graph, drivers, sheet.pins);
  join_bus_tap_labels(graph, drivers, buses, bus_members);
  const std::uint64_t point_count = graph.points.size();
  const WireSubgraphs made =
      take(build_wire_subgraphs(context, graph, std::move(sheet.pins), std::move(drivers)), "subgraphs");
  const std::vector<WireSubgraph>& subgraphs = made.subgraphs;
  std::uint64_t name_bytes = 0;
  for (const WireSubgraph& subgraph : subgraphs) {
    const NetNamingContext naming{path, "/bench/", limits.max_design_net_name_bytes};
    const LocalNetName name = take(
        local_net_name(naming, {subgraph.pins(), subgraph.driver_name, subgraph.driver_kind, subgraph.no_connect}),
        "net name");
    name_bytes += name.name.size();
  }
  const double total = seconds_since(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "segments %6llu  points %6llu  index nodes %5zu  bus members %5llu  subgraphs %4zu  query work %6llu  "
      "names %5llu B  "
      "build %.3f s  total %.3f s  peak rss %ld KiB\n",
      static_cast<unsigned long long>(segment_count), static_cast<unsigned long long>(point_count),
      wire_index.nodes.size(), static_cast<unsigned long long>(members), subgraphs.size(), static_cast<unsigned long long>(context.wire_query_work),
      static_cast<unsigned long long>(name_bytes), built, total, usage.ru_maxrss);
}

}  // namespace

int main() {
  // The full shape stays under the 250,000 wire points and segments and the
  // 250,000 units of query work of one occurrence.
  return run_each_in_child<Shape>({{40, 600, 200, 150, 400}, {400, 600, 2000, 1500, 4000}}, run);
}
