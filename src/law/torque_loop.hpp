// Torque regulation: region-dependent limits, PI with hold rule and
// saturation; its output is the set point the rate limiter follows.
//
// Regions by the unfiltered rotor speed (Region_bp; in the built-in set 1
// below 3.585365232343625 rpm, 2 up to 4.862540927897101 rpm, 3 above, and
// NaN). Limits [L, U] in N m, Tmax = TorqueMax, Tmin = TorqueMin:
//   region 1: [Tmin, TorqueLow]   region 2: [TorqueLow, TorqueHigh]
//   region 3: [TorqueHigh, Tmax]   strong wind: [Tmax, Tmax]
// each clamped to [Tmin, Tmax]. Strong wind: StrongWindRule and a filtered
// wind above StrongWind (13 m/s in the built-in set).
//
// PI in velocity form, x = rotor speed - set point (rpm), e = -x:
//   candidate = ((state + e) Ki) + (Kp e),   Ki = TorqueIntegral, Kp = TorqueProportional
//   state     = (w TorqueOut) - (v e),       w = TorqueOutputWeight, v = TorqueErrorWeight
// While the output sits on a limit and the error pushes into it, the previous
// candidate is held.
#pragma once

#include "Ostrel.h"
#include "lookup/search.hpp"
#include "lookup/spline.hpp"
#include "ostrel/step_result.hpp"
#include "ostrel/parameter_set.hpp"

namespace ostrel {

namespace torque_loop {

// The states the torque loop reads and writes.
struct TorqueLoopStates {
  uint32_t &limitRegionIndex;     // start of the region search that selects the limits (RegionLimit_index)
  uint32_t &setpointRegionIndex;  // start of the one that selects the set point (RegionSetpoint_index)
  const SplineWork &torqueLow;    // the TorqueLow and TorqueHigh splines' work records
  const SplineWork &torqueHigh;
  double &candidate;              // N m, unsaturated PI candidate (TorqueCandidate)
  double &out;                    // N m, saturated PI output (TorqueOut)
  double &piState;                // the PI's internal state (TorquePI_state)
};

struct TorqueLimits {
  double upper;
  double lower;
};

inline double clamp_limit(const LawScalars &k, double limit) {
  // the floor first, then the ceiling: a limit above Tmax passes the floor
  // unchanged, so this is the same value as testing the ceiling first, for
  // every limit (a NaN and -0.0 pass both)
  const double floored = (k.TorqueMin > limit) ? k.TorqueMin : limit;
  return (k.TorqueMax < floored) ? k.TorqueMax : floored;
}

inline int32_t region_number(const Ostrel_Parameters &par, uint32_t regionIndex) {
  return static_cast<int32_t>(par.Region_table[regionIndex]);  // truncates toward zero
}

// The limits of a region, each clamped to [0, Tmax] (the clamp leaves 0 and
// Tmax as they are); in strong wind both are the ceiling. They go to `use`
// with whether the wind is strong: strong wind calls it on its own, so that
// what follows is compiled once on the two constant ceilings, and once on the
// limits of the regions. The wind is tested here, after the lookups, so that
// no flag is held through them.
template <typename Use>
__attribute__((always_inline)) inline double with_limits(const LawScalars &k, double filteredWindSpeed,
                                                         int32_t region, double low, double high, Use &&use) {
  // without the rule the test is never true, NaN or not
  if (k.StrongWindRule && filteredWindSpeed > k.StrongWind) {
    return use(TorqueLimits{k.TorqueMax, k.TorqueMax}, true);
  }
  TorqueLimits lim;
  if (region == 1) {
    lim = {clamp_limit(k, low), k.TorqueMin};
  } else if (region == 2) {
    lim = {clamp_limit(k, high), clamp_limit(k, low)};
  } else {
    lim = {k.TorqueMax, clamp_limit(k, high)};
  }
  return use(lim, false);
}

// The previous candidate is held while the output sits exactly on a limit and
// the proportional term pushes into it; a zero P (of either sign) counts for both.
inline double apply_hold_rule(double previousOut, double held, double candidate, const TorqueLimits &lim, double p) {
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

// Updates the PI states and returns TorqueOut, the rate limiter's target (N m).
// The torque signals go to `s` unless it is null.
inline double regulate_torque(const LawScalars &k, const Ostrel_Parameters &par, double rotorSpeed,
                              double filteredWindSpeed, const TorqueLoopStates &st, StepSignals *s) {
  // The PI's states, read once: the spline lookups write only their own cells.
  const double previousOut = st.out;
  const double held = st.candidate;
  const double piState = st.piState;

  // The limits' region search and the set point's run on the same breakpoints
  // at the same rotor speed, and a search's result never depends on where it
  // starts: the search runs once, and each cell receives the index its own
  // search finds.
  const uint32_t regionIndex =
      lookup::prelookup_index(rotorSpeed, par.Region_bp, kRegionPoints - 1U, &st.limitRegionIndex);
  const double low = lookup::spline_lookup_1d(rotorSpeed, st.torqueLow);
  const double high = lookup::spline_lookup_1d(rotorSpeed, st.torqueHigh);
  st.setpointRegionIndex = regionIndex;
  const int32_t region = region_number(par, regionIndex);

  // the PI and the write-back, compiled once in strong wind and once for the regions
  const auto regulate = [&](const TorqueLimits &lim, bool strongWind) __attribute__((always_inline)) {
    const double setpoint = par.SpeedSetpoint_table[regionIndex];
    const double e = setpoint - rotorSpeed;
    const double p = k.TorqueProportional * e;

    const double candidate = ((piState + e) * k.TorqueIntegral) + p;
    const double out = saturate(apply_hold_rule(previousOut, held, candidate, lim, p), lim);
    st.candidate = candidate;
    st.out = out;
    st.piState = (k.TorqueOutputWeight * out) - (k.TorqueErrorWeight * e);

    if (s != nullptr) {
      s->speedSetpointRpm = setpoint;
      s->strongWind = strongWind;
      s->limitRegion = region;
      s->setpointRegion = region;
      s->torqueLowerLimitNm = lim.lower;
      s->torqueUpperLimitNm = lim.upper;
      s->torqueSetpointNm = out;
    }
    return out;
  };
  return with_limits(k, filteredWindSpeed, region, low, high, regulate);
}

}  // namespace torque_loop

using torque_loop::regulate_torque;
using torque_loop::TorqueLoopStates;

}  // namespace ostrel
