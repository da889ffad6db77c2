// Times bus connectivity on a generated occurrence at two sizes a factor of
// ten apart, the larger one near the per-occurrence limits: vertical buses of
// ten segments each with a bus label on each, a bus entry on every 20th bus,
// a floating bus label per 50 buses, and one bus named "D[0..9999]" with
// 10,000 members. Entries and floating labels are what spend the segment
// query budget, hence their spacing. Then times the expansion of a 10,000
// member alias on its own. Prints the time of each run and the peak
// resident memory after it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/schematic_bus/bus_expansion.h"
#include "core/schematic_bus/bus_members.h"
#include "native/stage_limits.h"
#include "tests/core/schematic_bus_connectivity/bus_scene.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

constexpr int kSegmentsPerBus = 10;
constexpr std::int64_t kStep = 1000;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double millis(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void fill(SchematicSource& source, int buses) {
  source.path = "bench.vodur_sch";
  for (int b = 0; b < buses; ++b) {
    const std::int64_t x = b * kStep;
    SchematicPolyline bus;
    for (int k = 0; k <= kSegmentsPerBus; ++k) bus.points.push_back({x, k * kStep});
    source.buses.push_back(std::move(bus));
    if (b % 20 == 0) source.bus_entries.push_back(SchematicBusEntry{"", {x, kStep / 2}, {254, 254}});
    SchematicLabel label;
    label.text = b == 0 ? "D[0..9999]" : "B" + std::to_string(b) + "[0..3]";
    label.at = {x, 3 * kStep};
    source.labels.push_back(std::move(label));
    if (b % 50 == 0) {
      SchematicLabel floating;
      floating.text = "F" + std::to_string(b) + "{A B}";
      floating.at = {x + kStep / 2, -kStep};
      source.labels.push_back(std::move(floating));
    }
  }
}

void run_size(int buses, const BusLimits& limits) {
  testing::BusScene scene;
  fill(scene.source, buses);
  const auto start = Clock::now();
  if (!testing::prepare_bus_scene(scene)) {
    std::printf("preparing %d buses failed\n", buses);
    return;
  }
  const double prepare_ms = millis(start);
  const auto connect_start = Clock::now();
  auto subgraphs = testing::connect_scene(scene, limits, {});
  const double connect_ms = millis(connect_start);
  if (!subgraphs) {
    std::printf("%d buses: %s\n", buses, subgraphs.error().display().c_str());
    return;
  }
  std::size_t members = 0;
  for (const BusSubgraph& s : *subgraphs) members += s.members.size();
  std::printf("%7d bus segments, %6zu subgraphs, %6zu members: index+graph %8.1f ms, connect %8.1f ms, peak %ld KiB\n",
              buses * kSegmentsPerBus, subgraphs->size(), members, prepare_ms, connect_ms, peak_rss_kib());
}

void run_alias() {
  BusLimits limits = bus_limits(build_design_limits({4096, 67108864, 268435456, 4096, 268435456}));
  DesignBusAliases aliases;
  std::vector<std::string>& big = aliases["BIG"];
  for (int i = 0; i < 10'000; ++i) big.push_back("M" + std::to_string(i));
  std::vector<BusSubgraph> subgraphs(1);
  subgraphs[0].drivers.push_back(BusDriver{"X{BIG}", "", 0, 0, 0, 0, kBusLocalLabelRank});
  BusMemberTable table(std::move(aliases));
  BusContext context{"bench.vodur_sch", table, limits};
  const auto start = Clock::now();
  auto result = expand_bus_labels(context, subgraphs);
  const double ms = millis(start);
  std::printf("alias of 10,000 members: %zu members in %.2f ms%s\n", subgraphs[0].members.size(), ms,
              result ? "" : " (failed)");
}

}  // namespace

int main() {
  const BusLimits limits = bus_limits(build_design_limits({4096, 67108864, 268435456, 4096, 268435456}));
  run_size(2'000, limits);
  run_size(20'000, limits);
  run_alias();
  return 0;
}
