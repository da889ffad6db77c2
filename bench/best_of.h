// The best of several timed runs, in seconds.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <optional>

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (dt < best) best = dt;
  }
  return best;
}

template <class F>
double best_seconds(F&& f) {
  return best_of(5, f);
}

// A typed read timed apart from the release of its result (the engine
// never frees its document before it has answered). Cold runs start with
// the free heap given back to the system, as in a new process, so the read
// faults in fresh pages; warm runs reuse the pages the run before freed, as
// in a loop of repeated reads. `read` returns what it built. Gives the best
// of each, and the release time of the best warm run.
struct ReadTimes {
  double cold = 1e300;
  double warm = 1e300;
  double release = 0;
};

template <class F>
ReadTimes time_read(int runs, F&& read) {
  // Fixed thresholds, so that freed pages stay mapped between warm runs
  // instead of following glibc's sliding mmap threshold.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  ReadTimes best;
  for (int i = 0; i < 2 * runs; ++i) {
    bool cold = i < runs;
    if (cold) malloc_trim(0);
    auto t0 = std::chrono::steady_clock::now();
    std::optional<decltype(read())> result;
    result.emplace(read());
    auto t1 = std::chrono::steady_clock::now();
    result.reset();
    auto t2 = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(t1 - t0).count();
    if (cold) {
      best.cold = std::min(best.cold, dt);
    } else if (dt < best.warm) {
      best.warm = dt;
      best.release = std::chrono::duration<double>(t2 - t1).count();
    }
  }
  return best;
}
