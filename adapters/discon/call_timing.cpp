/*
 * Classifies a step call by the time elapsed since the last step, and checks the host's interval
 * against the control period.
 */
#include "call_timing.hpp"

#include <cmath>
#include <limits>

namespace ostrel_discon {

namespace {
// The spacing of floats at the larger of the two times.
double float_spacing(float a, float b) {
  const float larger = std::fmax(std::fabs(a), std::fabs(b));
  const float next = std::nextafter(larger, std::numeric_limits<float>::infinity());
  return static_cast<double>(next) - static_cast<double>(larger);
}
}  // namespace

CallTiming classify_call(float previousTime, float time) {
  // Tested first, since coarse times make the difference meaningless: from 65536 s on, floats lie
  // 0.0078 s apart, above the 0.005 s limit.
  if (float_spacing(previousTime, time) >= 0.5 * kControlPeriod) {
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

bool is_control_period(float communicationInterval) {
  // 0.01f is off by about 2e-10, well inside the tolerance; NaN fails the comparison and is
  // refused.
  return std::fabs(static_cast<double>(communicationInterval) - kControlPeriod) <= kPeriodTolerance;
}

}  // namespace ostrel_discon
