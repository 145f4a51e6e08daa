// Torque regulation: region-dependent limits, PI with hold rule, saturation
// and rate limiter; sets TorqueCmd.
#pragma once

#include "Ostrel.h"
#include "lookup/search.hpp"
#include "lookup/spline.hpp"

// Torque loop on the unfiltered rotor speed (rpm).
//
// Regions by rotor speed (Region_bp): 1 below 3.585365232343625 rpm, 2 up to
// 4.862540927897101 rpm, 3 above (and NaN). Limits [L, U] in N m:
//   region 1: [0, TorqueLow]   region 2: [TorqueLow, TorqueHigh]
//   region 3: [TorqueHigh, Tmax]   filtered wind > 13 m/s: [Tmax, Tmax]
// each clamped to [0, Tmax], Tmax = 26612337.24961449 N m.
//
// PI in velocity form, x = rotor speed - set point (rpm):
//   candidate = ((state + e) * -33333.333333333336) + (-5000000 e),  e = -x
//   state     = (-1/33333.333333333336) TorqueOut - 150 e
// i.e. 5e6 N m/rpm proportional, 33333 N m/rpm per step integral (1.5 s).
// While the output sits on a limit and the error pushes into it, the previous
// candidate is held. The rate limiter moves TorqueCmd by at most 15000 N m per
// step (1.5 MN m/s).

namespace ostrel {

namespace torque_loop {
constexpr uint32_t kRegionLastIndex = 2U;
constexpr double kStrongWind = 13.0;                  // m/s, filtered
constexpr double kTorqueMax = 26612337.24961449;      // N m
constexpr double kTorqueMin = 0.0;
constexpr double kProportional = -5000000.0;
constexpr double kIntegral = -33333.333333333336;
constexpr double kOutputWeight = -2.9999999999999997e-05;
constexpr double kErrorWeight = 150.0;
constexpr double kMaxRate = 15000.0;                  // N m per step
constexpr double kMinRate = -15000.0;

struct TorqueLimits {
  double upper;
  double lower;
};

inline double clamp_limit(double limit) {
  if (limit > kTorqueMax) {
    return kTorqueMax;
  }
  if (kTorqueMin > limit) {
    return kTorqueMin;
  }
  return limit;
}

inline int32_t region_number(uint32_t regionIndex) {
  return static_cast<int32_t>(Ostrel_ConstP.Region_table[regionIndex]);  // truncates toward zero
}

inline double upper_limit(int32_t region, double low, double high) {
  if (region == 1) {
    return low;
  }
  if (region == 2) {
    return high;
  }
  return kTorqueMax;
}

inline double lower_limit(int32_t region, double low, double high) {
  if (region == 1) {
    return kTorqueMin;
  }
  if (region == 2) {
    return low;
  }
  return high;
}

// The previous candidate is held while the output sits exactly on a limit and
// the proportional term pushes into it; a zero P (of either sign) counts for both.
inline double select_value(double previousOut, double held, double candidate, const TorqueLimits &lim, double p) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
  if (previousOut == lim.upper && p >= 0.0) {
    return held;
  }
  if (previousOut == lim.lower && 0.0 >= p) {
    return held;
  }
#pragma GCC diagnostic pop
  return candidate;
}

// The upper limit is tested first, so a value above U gives U even when L > U.
inline double saturate(double v, const TorqueLimits &lim) {
  if (v > lim.upper) {
    return lim.upper;
  }
  if (lim.lower > v) {
    return lim.lower;
  }
  return v;  // a NaN passes
}

inline double limit_rate(double target, double state) {
  const double change = target - state;
  if (change > kMaxRate) {
    return kMaxRate + state;
  }
  if (kMinRate > change) {
    return state - kMaxRate;
  }
  return target;
}

inline void regulate_torque(double rotorSpeed, double filteredWindSpeed, Ostrel_Outputs &y, Ostrel_States &dw) {
  const Ostrel_Parameters &par = Ostrel_ConstP;
  const bool strongWind = filteredWindSpeed > kStrongWind;

  const uint32_t limitRegion =
      lookup::prelookup_index(rotorSpeed, par.Region_bp, kRegionLastIndex, &dw.RegionLimit_index);
  const double low = lookup::spline_lookup_1d(rotorSpeed, dw.TorqueLow_splineWork);
  const double high = lookup::spline_lookup_1d(rotorSpeed, dw.TorqueHigh_splineWork);

  TorqueLimits lim;
  lim.upper = clamp_limit(strongWind ? kTorqueMax : upper_limit(region_number(limitRegion), low, high));

  const uint32_t setpointRegion =
      lookup::prelookup_index(rotorSpeed, par.Region_bp, kRegionLastIndex, &dw.RegionSetpoint_index);
  const double e = par.SpeedSetpoint_table[setpointRegion] - rotorSpeed;
  const double p = kProportional * e;

  lim.lower = clamp_limit(strongWind ? kTorqueMax : lower_limit(region_number(limitRegion), low, high));

  const double held = dw.TorqueCandidate;
  dw.TorqueCandidate = ((dw.TorquePI_state + e) * kIntegral) + p;
  const double v = select_value(dw.TorqueOut, held, dw.TorqueCandidate, lim, p);
  dw.TorqueOut = saturate(v, lim);
  dw.TorquePI_state = (kOutputWeight * dw.TorqueOut) - (kErrorWeight * e);

  dw.TorqueRate_state = limit_rate(dw.TorqueOut, dw.TorqueRate_state);
  y.TorqueCmd = dw.TorqueRate_state;
}

}  // namespace torque_loop

using torque_loop::regulate_torque;

}  // namespace ostrel
