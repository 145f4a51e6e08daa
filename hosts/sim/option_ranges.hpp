// The ranges of the simulator's numeric options: beyond them a run would
// give no answer worth having (no steps, NaN summaries, a rotor that
// integrates to infinity) or more work than any run needs, so they are
// refused before anything starts.
#pragma once

#include <cstdint>

namespace ostrel::sim {

struct OptionRange {
  double lowest;
  double highest;
  const char *unit;
};

constexpr OptionRange durationRange{0.01, 1.0e7, "s"};  // one step to 1e9 steps (about 116 days)
constexpr OptionRange windSpeedRange{0.0, 100.0, "m/s"};
constexpr OptionRange turbulenceIntensityRange{0.0, 1.0, ""};
constexpr OptionRange initialRotorSpeedRange{0.0, 100.0, "rpm"};
constexpr OptionRange pitchAngleRange{-90.0, 90.0, "deg"};
constexpr OptionRange inertiaRange{1.0e3, 1.0e13, "kg m^2"};
constexpr OptionRange pitchTimeConstantRange{0.001, 100.0, "s"};
constexpr OptionRange pitchRateLimitRange{0.01, 100.0, "deg/s"};
constexpr OptionRange sensorLagRange{0.0, 1000.0, "s"};
constexpr OptionRange lengthRange{0.1, 100000.0, "m"};      // hub height, length scale, rotor diameter
constexpr OptionRange eventStartRange{0.0, 1.0e7, "s"};
constexpr std::uint64_t largestCsvLimit = 1000000000000000ULL;  // 1 PB

}  // namespace ostrel::sim
