// Pitch regulation: incremental PI on the filtered rotor speed, integrated in
// the pitch command itself, bounded by 70 degrees and the minimum pitch.
#pragma once

#include "Ostrel.h"
#include "lookup/linear.hpp"
#include "lookup/spline.hpp"

// Pitch loop. With e = reference - filtered rotor speed (rpm), the increment is
//   d = ((0.01 e) (-1/10.5)) - (e - e_prev)        [degrees per step]
// a proportional gain of -1 deg/rpm and an integral time of 10.5 s: a rotor
// faster than its reference gives e < 0 and more pitch. |d| <= 0.03 per step
// (3 deg/s). The bounded command is what the next step adds to, so the loop
// cannot wind up.

namespace ostrel {

namespace pitch_loop {
constexpr uint32_t kSpeedRefLastIndex = 148U;
constexpr double kPeriod = 0.01;                       // s
constexpr double kIntegralGain = -0.09523809523809523;  // -1 / 10.5
constexpr double kMaxIncrement = 0.03;                 // degrees per step
constexpr double kMinIncrement = -0.03;
constexpr double kMaxPitch = 70.0;                     // degrees

inline double limit_increment(double d) {
  if (d > kMaxIncrement) {
    return kMaxIncrement;
  }
  if (kMinIncrement > d) {
    return kMinIncrement;
  }
  return d;  // a NaN passes
}

// Updates PitchCmd (degrees) and returns this step's speed error (rpm), which
// the step stores in PitchErrorPrev as its very last write.
inline double regulate_pitch(double filteredWindSpeed, double filteredRotorSpeed, Ostrel_Outputs &y, Ostrel_States &dw) {
  const double reference = lookup::interpolate_linear(filteredWindSpeed, Ostrel_ConstP.SpeedRef_bp,
                                                      Ostrel_ConstP.SpeedRef_table, &dw.SpeedRef_index,
                                                      kSpeedRefLastIndex);
  const double e = reference - filteredRotorSpeed;
  const double d = limit_increment(((kPeriod * e) * kIntegralGain) - (e - dw.PitchErrorPrev));

  y.PitchCmd = y.PitchCmd + d;
  if (y.PitchCmd > kMaxPitch) {
    y.PitchCmd = kMaxPitch;  // the minimum pitch is not looked up in this step
  } else {
    // a NaN command also lands here: the lookup runs, the comparison fails
    const double minPitch = lookup::spline_lookup_1d(filteredWindSpeed, dw.MinPitch_splineWork);
    if (minPitch > y.PitchCmd) {
      y.PitchCmd = minPitch;
    }
  }
  return e;
}

}  // namespace pitch_loop

using pitch_loop::regulate_pitch;

}  // namespace ostrel
