// Angles for drawing and bounds: the constants, wrapping into one turn, and
// rotation that is exact at the quarter turns.
#pragma once

#include <cmath>

namespace sarvel::svg {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDegToRad = 0.017453292519943295;

// `a` reduced into one turn, [0, 2π]: a tiny negative remainder rounds up
// to 2π itself. NaN stays NaN.
inline double wrap_radians(double a) {
  const double m = std::fmod(a, kTwoPi);
  return m < 0 ? m + kTwoPi : m;
}

// `a` reduced into [0, 360], likewise.
inline double wrap_degrees(double a) {
  const double m = std::fmod(a, 360.0);
  return m < 0 ? m + 360 : m;
}

struct RotatedPoint {
  double x, y;
};

// (x, y) turned about the origin by `a` degrees, already wrapped. The four
// quarter turns only move and negate coordinates, so a rotated grid point
// stays on the grid; other angles go through cos and sin.
inline RotatedPoint rotate_wrapped_degrees(double x, double y, double a) {
  if (a == 0) return {x, y};
  if (a == 90) return {-y, x};
  if (a == 180) return {-x, -y};
  if (a == 270) return {y, -x};
  const double r = a * kDegToRad;
  return {x * std::cos(r) - y * std::sin(r), x * std::sin(r) + y * std::cos(r)};
}

}  // namespace sarvel::svg
