// One control period of P::kLanes controllers of a bank, lane by lane the
// operations of the scalar step (law/step.cpp and its blocks) in their order:
// conditioning, pitch loop, torque loop, rate limiter, write-back. Where the
// scalar law branches, every lane computes both ways and select() keeps the
// one the law takes; a cell the law does not write in a lane (the minimum
// pitch's, at the pitch bound) keeps its value there.
#pragma once

#include <cstddef>

#include "bank/lane_kernels.hpp"
#include "bank/lane_lookup.hpp"
#include "bank/lane_pack.hpp"
#include "ostrel/bank.hpp"
#include "ostrel/parameter_set.hpp"

namespace ostrel {
namespace bank {

// Advances a group of controllers by one period, with step_range walking the bank and step_group
// doing the work. Rotor speed and wind are filtered first; the pitch loop uses both filtered
// signals, while the torque loop takes the raw rotor speed and the filtered wind. The torque
// target then passes the rate limiter before it becomes a command. State lives in the BankArrays
// entries from `at` on, and old values must be loaded before their cells are overwritten. This
// struct hands a spline's value back with its location, so that the caller decides which lanes
// store it.
template <class P>
struct LaneSpline {
  typename P::D value;
  LaneLocation<P> at;
};

// spline_lookup_1d per lane, without its writes: the caller stores the cells.
template <class P>
OSTREL_LANE_INLINE LaneSpline<P> spline_1d(typename P::D x, const double *bp, uint32_t last,
                                           const BucketTable &buckets, const uint32_t *cell, const double *values,
                                           const double *secondDerivs) {
  LaneSpline<P> s;
  // The stored cell is only the first interval probed. A stale one costs a search but does not
  // alter the value, provided it is a valid interval index.
  s.at = locate<P>(x, bp, last, buckets, P::load_index(cell));
  s.value = interpolate_cubic<P>(values, secondDerivs, s.at);
  return s;
}

// The limit of lim.upper / lim.lower after clamp_limit: the floor, then the ceiling.
template <class P>
OSTREL_LANE_INLINE typename P::D clamp_limit(const LawScalars &k, typename P::D limit) {
  const typename P::D floor = P::splat(k.TorqueMin);
  const typename P::D ceiling = P::splat(k.TorqueMax);
  const typename P::D floored = P::select(P::greater(floor, limit), floor, limit);
  // The ceiling is applied last and wins if the two ever cross. A NaN limit fails both comparisons
  // and passes through.
  return P::select(P::greater(floored, ceiling), ceiling, floored);
}

// The lanes whose region index names a region numbered `region`.
template <class P>
OSTREL_LANE_INLINE typename P::M region_is(const BankTables &tb, typename P::I index, int32_t region) {
  typename P::M m = P::none();
  for (uint64_t i = 0; i < kRegionPoints; ++i) {
    // The region numbers belong to the set, not to a lane, so this is an ordinary branch. Matches
    // are merged because several points may carry the same number; with no match the mask stays
    // empty.
    if (tb.regionNumber[i] == region) {
      m = P::either(m, P::index_is(index, i));
    }
  }
  return m;
}

// Region_bp's clipped index (prelookup_index on three breakpoints): 0 at or
// below bp[0]; inside, 1 from bp[1] on; 2 at or above bp[2], and NaN.
template <class P>
OSTREL_LANE_INLINE typename P::I region_index(const double *bp, typename P::D rotor) {
  // With breakpoints 0.0, 3.585 and 4.863, a speed of 4.0 gives 1 and 5.0 gives 2. Unlike locate,
  // which stops at interval last - 1, this names a breakpoint and so can reach the last one.
  const typename P::M below = P::greater_equal(P::splat(bp[0]), rotor);
  const typename P::M inside = P::both(P::negate(below), P::greater(P::splat(bp[2]), rotor));
  const typename P::I middle = P::select_index(P::greater_equal(rotor, P::splat(bp[1])), P::splat_index(1U), P::splat_index(0U));
  return P::select_index(below, P::splat_index(0U), P::select_index(inside, middle, P::splat_index(2U)));
}

template <class P>
OSTREL_LANE_INLINE typename P::D pick_by_index(typename P::I index, const double (&values)[kRegionPoints]) {
  // Any index other than 0 or 1 takes values[2], which fits region_index, whose results are 0, 1
  // and 2.
  return P::select(P::index_is(index, 0U), P::splat(values[0]),
                   P::select(P::index_is(index, 1U), P::splat(values[1]), P::splat(values[2])));
}

// The pitch loop (pitch_loop.hpp); returns the speed error e.
template <class P>
OSTREL_LANE_INLINE typename P::D pitch_loop(const ParameterSet &set, const BankTables &tb, const BankArrays &a,
                                            size_t at, typename P::D fw, typename P::D fr, double *pitchOut) {
  typedef typename P::D D;
  typedef typename P::M M;
  const LawScalars &k = set.scalars;
  const Ostrel_Parameters &par = set.tables;

  const LaneLocation<P> ref = locate<P>(fw, par.SpeedRef_bp, set.SpeedRef_points - 1U, tb.speedRefBuckets,
                                            P::load_index(a.speedRefIndex + at));
  // This cell is written in every lane, clipped inputs included, unlike the minimum pitch cells
  // further down.
  P::store_index(a.speedRefIndex + at, ref.index);
  const D reference = interpolate_linear<P>(par.SpeedRef_table, ref);
  const D e = reference - fr;
  // Last period's error is read here, and step_group replaces it only after this function has
  // returned e.
  const D errorPrev = P::load(a.pitchErrorPrev + at);

  D d;
  const PitchSchedule &ps = set.pitchSchedule;
  // Zero points means the set has no gain schedule: the integral gain is then constant and the
  // error difference enters with a weight of one. The choice is the same for all lanes, so it
  // needs no select.
  if (ps.PitchSchedule_points == 0U) {
    d = ((P::splat(k.Period) * e) * P::splat(k.PitchIntegralGain)) - (e - errorPrev);
  } else {
    // No cell is kept for the schedule, so the probe starts at interval 0 and winds beyond it go
    // through the buckets. The result is the same either way.
    const LaneLocation<P> g = locate<P>(fw, ps.PitchSchedule_bp, ps.PitchSchedule_points - 1U, tb.scheduleBuckets,
                                              P::splat_index(0U));
    const D kp = interpolate_linear<P>(ps.PitchProportionalGain_table, g);
    const D ki = interpolate_linear<P>(ps.PitchIntegralGain_table, g);
    d = ((P::splat(k.Period) * e) * ki) - ((e - errorPrev) * kp);
  }
  const D maxIncrement = P::splat(k.MaxPitchIncrement);
  const D minIncrement = P::splat(k.MinPitchIncrement);
  d = P::select(P::greater(d, maxIncrement), maxIncrement, P::select(P::greater(minIncrement, d), minIncrement, d));

  const D maxPitch = P::splat(k.MaxPitch);
  // The loop works in increments: with an unchanged error only the integral part moves the
  // command, and a zero error leaves it where it was.
  D command = P::load(a.pitchCommand + at) + d;
  // The comparison is strict, so a command exactly at MaxPitch still goes through the minimum
  // pitch lookup.
  const M atBound = P::greater(command, maxPitch);
  // When every lane is at the bound the lookup is skipped, since none of its results would be
  // kept.
  if (!P::all(atBound)) {
    // the minimum pitch is looked up, and its cells written, where the bound did not act
    const M looked = P::negate(atBound);
    const LaneSpline<P> mp = spline_1d<P>(fw, par.MinPitch_bp, par.MinPitch_lastIndex, tb.minPitchBuckets, a.minPitchIndex + at,
                                          par.MinPitch_table, tb.minPitchSecondDerivs);
    // The lookup ran for the whole pack, so lanes at the bound get their old cell contents written
    // back.
    P::store_index(a.minPitchIndex + at, P::select_index(looked, mp.at.index, P::load_index(a.minPitchIndex + at)));
    P::store(a.minPitchFraction + at, P::select(looked, mp.at.fraction, P::load(a.minPitchFraction + at)));
    P::store(a.minPitchOut + at, P::select(looked, mp.value, P::load(a.minPitchOut + at)));
    // For a filtered wind at or below 3.0 the tabulated minimum is 3.0, so a command of 1.0 is
    // raised to 3.0.
    command = P::select(P::greater(mp.value, command), mp.value, command);
  }
  // Lanes at the bound take MaxPitch here, whatever the minimum pitch did to them just before.
  command = P::select(atBound, maxPitch, command);
  // The limited command is what gets stored, so the next increment starts from the limit and no
  // excess builds up behind it.
  P::store(a.pitchCommand + at, command);
  P::store(pitchOut + at, command);
  return e;
}

// The torque loop (torque_loop.hpp); returns TorqueOut, the rate limiter's target.
template <class P>
OSTREL_LANE_INLINE typename P::D torque_loop(const ParameterSet &set, const BankTables &tb, const BankArrays &a,
                                             size_t at, typename P::D rotor, typename P::D fw) {
  typedef typename P::D D;
  typedef typename P::M M;
  typedef typename P::I I;
  const LawScalars &k = set.scalars;
  const Ostrel_Parameters &par = set.tables;

  // These three hold last period's values, and their cells are overwritten at the end of this
  // function, so they must be loaded first.
  const D previousOut = P::load(a.torqueOut + at);
  const D held = P::load(a.torqueCandidate + at);
  const D piState = P::load(a.torquePIState + at);
  const M strongWind = k.StrongWindRule ? P::greater(fw, P::splat(k.StrongWind)) : P::none();

  // One index serves both the limits and the speed set point, and is stored in two cells.
  const I region = region_index<P>(par.Region_bp, rotor);
  P::store_index(a.regionLimitIndex + at, region);
  // Both torque curves are evaluated and stored in every lane, whatever its region, because a
  // limit may come from either.
  const LaneSpline<P> low = spline_1d<P>(rotor, par.TorqueLow_bp, par.TorqueLow_lastIndex, tb.torqueLowBuckets,
                                         a.torqueLowIndex + at,
                                         par.TorqueLow_table, tb.torqueLowSecondDerivs);
  P::store_index(a.torqueLowIndex + at, low.at.index);
  P::store(a.torqueLowFraction + at, low.at.fraction);
  P::store(a.torqueLowOut + at, low.value);
  const LaneSpline<P> high = spline_1d<P>(rotor, par.TorqueHigh_bp, par.TorqueHigh_lastIndex, tb.torqueHighBuckets,
                                          a.torqueHighIndex + at,
                                          par.TorqueHigh_table, tb.torqueHighSecondDerivs);
  P::store_index(a.torqueHighIndex + at, high.at.index);
  P::store(a.torqueHighFraction + at, high.at.fraction);
  P::store(a.torqueHighOut + at, high.value);
  P::store_index(a.regionSetpointIndex + at, region);

  const M region1 = region_is<P>(tb, region, 1);
  const M region2 = region_is<P>(tb, region, 2);
  const D ceiling = P::splat(k.TorqueMax);
  const D lowLimit = clamp_limit<P>(k, low.value);
  const D highLimit = clamp_limit<P>(k, high.value);
  // Region 1 allows TorqueMin up to the low curve, region 2 the low curve up to the high one, and
  // otherwise the high curve up to TorqueMax. Under the strong wind rule both limits are
  // TorqueMax, which pins the output there.
  const D upper = P::select(strongWind, ceiling, P::select(region1, lowLimit, P::select(region2, highLimit, ceiling)));
  const D lower = P::select(strongWind, ceiling,
                            P::select(region1, P::splat(k.TorqueMin), P::select(region2, lowLimit, highLimit)));

  const D setpoint = pick_by_index<P>(region, par.SpeedSetpoint_table);
  const D e = setpoint - rotor;
  const D p = P::splat(k.TorqueProportional) * e;
  const D candidate = ((piState + e) * P::splat(k.TorqueIntegral)) + p;
  const D zero = P::splat(0.0);
  // The loop holds when the last output sat on a limit and the proportional part does not point
  // away from it. Exact equality works because the output is copied from the limit when it is
  // clipped. If the limit has moved since, the test fails and the new candidate is used.
  const M hold = P::either(P::both(P::equal(previousOut, upper), P::greater_equal(p, zero)),
                           P::both(P::equal(previousOut, lower), P::greater_equal(zero, p)));
  const D value = P::select(hold, held, candidate);
  // A held value is clipped as well, since this period's limits may differ from those it was
  // computed under.
  const D out = P::select(P::greater(value, upper), upper, P::select(P::greater(lower, value), lower, value));
  // The fresh candidate is stored even in lanes that hold, so what a later hold returns to is the
  // candidate of the period just before it.
  P::store(a.torqueCandidate + at, candidate);
  P::store(a.torqueOut + at, out);
  // The state is rebuilt from the limited output rather than from the candidate, so the integral
  // part cannot run away while a limit acts.
  P::store(a.torquePIState + at, (P::splat(k.TorqueOutputWeight) * out) - (P::splat(k.TorqueErrorWeight) * e));
  return out;
}

template <class P>
OSTREL_LANE_INLINE void step_group(const ParameterSet &set, const BankTables &tb, const BankArrays &a,
                                   const StepArrays &io, size_t at) {
  typedef typename P::D D;
  const LawScalars &k = set.scalars;

  // conditioning (conditioning.hpp)
  const D rotor = P::load(io.rotorRpm + at);
  const D wind = P::load(io.windMps + at);
  const D a1 = P::load(a.notchA0 + at);
  const D a2 = P::load(a.notchA1 + at);
  const D b1 = P::load(a.notchB0 + at);
  const D b2 = P::load(a.notchB1 + at);
  // Two second-order sections run in series, the first one's output feeding the second. The
  // grouping of the terms fixes the order of rounding, so rearranging them would break bit
  // equality with the scalar step.
  const D notchA = ((P::splat(k.SectionA1) * a1) + (P::splat(k.NotchGain) * rotor)) - (P::splat(k.SectionA2) * a2);
  const D sectionAOut = ((P::splat(k.NotchMiddle) * a1) + notchA) + a2;
  const D notchB =
      ((P::splat(k.SectionB1) * b1) + (P::splat(k.NotchGain) * sectionAOut)) - (P::splat(k.SectionB2) * b2);
  // A first-order filter: the stored state is kept unscaled, and WindGain is applied only to the
  // value handed on.
  const D windState = (P::splat(k.WindPole) * P::load(a.windFilter + at)) + wind;
  P::store(a.windFilter + at, windState);
  const D fw = P::splat(k.WindGain) * windState;
  const D fr = ((P::splat(k.NotchMiddle) * b1) + notchB) + b2;

  const D pitchError = pitch_loop<P>(set, tb, a, at, fw, fr, io.pitchDeg);
  const D target = torque_loop<P>(set, tb, a, at, rotor, fw);

  // rate limiter (rate_limiter.hpp)
  const D previous = P::load(a.torqueRate + at);
  const D change = target - previous;
  const D maxRate = P::splat(k.MaxTorqueRate);
  const D minRate = P::splat(k.MinTorqueRate);
  // A target within the limits is taken as it is, not rebuilt as previous + change, which could
  // round differently. With limits of +5 and -5 and a previous value of 100, a target of 112 gives
  // 105, and 98 passes unchanged.
  const D next = P::select(P::greater(change, maxRate), maxRate + previous,
                                 P::select(P::greater(minRate, change), previous + minRate, target));
  P::store(a.torqueRate + at, next);
  P::store(a.torqueCommand + at, next);
  P::store(io.torqueNm + at, next);

  // write-back
  P::store(a.notchA0 + at, notchA);
  // The sections shift their history: the newest state moves to the older place. a1 and b1 still
  // hold the values loaded at the start, so the store just before does no harm.
  P::store(a.notchA1 + at, a1);
  P::store(a.notchB0 + at, notchB);
  P::store(a.notchB1 + at, b1);
  P::store(a.pitchErrorPrev + at, pitchError);
}

// Steps controllers [begin, end), end - begin a multiple of P::kLanes.
template <class P>
OSTREL_LANE_INLINE void step_range(const ParameterSet &set, const BankTables &tb, const BankArrays &a,
                                   const StepArrays &io, size_t begin, size_t end) {
  // The loop tests only the start of a group, so the range must divide evenly: with four lanes,
  // [0, 6) would also step controllers 6 and 7. Groups share no state, so a bank can be split into
  // ranges.
  for (size_t at = begin; at < end; at += P::kLanes) {
    step_group<P>(set, tb, a, io, at);
  }
}

}  // namespace bank
}  // namespace ostrel
