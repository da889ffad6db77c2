// The best of several timed runs, in seconds.
#pragma once

#include <chrono>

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
