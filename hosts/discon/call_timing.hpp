// Where a step call's time lies relative to the previous step's. Both times
// arrive in single precision (at 3600 s a float resolves only about 2.4e-4 s),
// so the comparison works in binary64 on the float values with thresholds
// half a period away from the expected elapsed times 0 and 0.01 s, never with
// exact equality.
#pragma once

#include "ostrel/tuning.hpp"

#include <cmath>
#include <limits>

namespace ostrel::discon {

constexpr double kControlPeriod = ostrel::tuning::kPeriod;  // s; every set's gains hold for this period only
constexpr double kPeriodTolerance = 1e-6;         // s; accepted deviation of record 3
constexpr double kLatestStep = 1.5 * kControlPeriod;  // s; beyond this a step has been missed

enum class CallTiming {
  Repeat,        // within half a period of the previous call: the same step again
  NextStep,      // one period on
  TooLate,       // more than one and a half periods on
  WentBack,      // more than half a period back
  Unresolvable,  // a float time so large it no longer resolves half a period
};

namespace call_timing {
// From 2^16 s on the spacing of floats, 2^-7 s, is at least half a period;
// just below, it is 2^-8 s. A float time at or beyond 65536 s (and finite)
// no longer resolves half a period.
constexpr float kUnresolvableFrom = 65536.0f;
static_assert(0.0078125 >= 0.5 * kControlPeriod && 0.00390625 < 0.5 * kControlPeriod,
              "65536 s is where the float spacing reaches half a period");

// The larger magnitude of the two times, as fmax gives it: a NaN gives the other.
inline float larger_magnitude(float a, float b) {
  const float x = std::fabs(a);
  const float y = std::fabs(b);
  return (x > y || std::isnan(y)) ? x : y;
}

inline bool resolves_half_a_period(float previousTime, float time) {
  const float larger = larger_magnitude(previousTime, time);
  // an infinite time has no spacing: it is classified by its elapsed time
  return !(larger >= kUnresolvableFrom && larger <= std::numeric_limits<float>::max());
}
}  // namespace call_timing

// Inline: it runs in every step call.
inline CallTiming classify_call(float previousTime, float time) {
  if (!call_timing::resolves_half_a_period(previousTime, time)) {
    return CallTiming::Unresolvable;
  }
  const double elapsed = static_cast<double>(time) - static_cast<double>(previousTime);  // exact
  if (elapsed < -0.5 * kControlPeriod) {
    return CallTiming::WentBack;
  }
  if (elapsed < 0.5 * kControlPeriod) {
    return CallTiming::Repeat;
  }
  if (elapsed > kLatestStep) {
    return CallTiming::TooLate;
  }
  return CallTiming::NextStep;
}

// True when record 3 is the controller's period.
inline bool is_control_period(float communicationInterval) {
  return std::fabs(static_cast<double>(communicationInterval) - kControlPeriod) <= kPeriodTolerance;
}

}  // namespace ostrel::discon
