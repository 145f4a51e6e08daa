// The supervisor beside the law: each trip one step before and at its limit,
// the shutdown's ramps at exactly the rate limits from the last demands sent,
// the law's commands bit for bit while nothing trips, and a tripped state
// that stays tripped through a snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ostrel/parameter_set.hpp"
#include "ostrel/supervised_controller.hpp"
#include "ostrel/supervisor.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

using ostrel::Commands;
using ostrel::Supervisor;
using ostrel::SupervisorLimits;
using ostrel::SupervisorMeasurements;
using ostrel::Trip;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const ostrel::ParameterSet &set() { return ostrel::builtin_parameters(); }
SupervisorLimits limits() { return ostrel::default_supervisor_limits(set()); }

// The neighbouring doubles of x: the smallest step past a limit, which tells a strict comparison
// from one that includes the limit.
double above(double x) { return std::nextafter(x, kInf); }
double below(double x) { return std::nextafter(x, -kInf); }

TEST(SupervisorLimits, DefaultsComeFromTheParameterSet) {
  const ostrel::ParameterSet &p = set();
  const SupervisorLimits l = limits();
  // Starts below every finite speed, so the first entry replaces it.
  double highest = -kInf;
  for (uint32_t i = 0; i < p.SpeedRef_points; ++i) {
    highest = std::fmax(highest, p.tables.SpeedRef_table[i]);
  }
  EXPECT_BITS(l.period, p.scalars.Period);
  EXPECT_BITS(l.ratedRotorSpeedRpm, highest);
  EXPECT_BITS(l.minimumRotorSpeedRpm, p.tables.SpeedSetpoint_table[0]);
  EXPECT_BITS(l.torqueCeilingNm, p.scalars.TorqueMax);
  EXPECT_BITS(l.pitchRateDegPerStep, p.scalars.MaxPitchIncrement);
  EXPECT_BITS(l.torqueRateNmPerStep, p.scalars.MaxTorqueRate);
  EXPECT_BITS(l.featherPitchDeg, 90.0);

  const Supervisor s(l);
  // The step counts and the factors below are written out as numbers, so a changed default
  // duration or factor fails here instead of shifting the other tests unnoticed.
  EXPECT_EQ(s.thresholds().overspeedSteps, 50U);
  EXPECT_EQ(s.thresholds().stallSteps, 200U);
  EXPECT_EQ(s.thresholds().nonFiniteSteps, 10U);
  EXPECT_EQ(s.thresholds().pitchStuckSteps, 300U);
  EXPECT_BITS(s.thresholds().overspeedRpm, 1.2 * highest);
  EXPECT_BITS(s.thresholds().instantOverspeedRpm, 1.3 * highest);
  EXPECT_BITS(s.thresholds().stallSpeedRpm, 0.5 * p.tables.SpeedSetpoint_table[0]);
  EXPECT_BITS(s.thresholds().stallTorqueNm, 0.5 * p.scalars.TorqueMax);
}

// A condition held from the second step on, after a step at rated speed
// with demands sent: no trip on the step before its limit, the trip on the
// step at it; or no trip at all (steps 0).
struct TripCase {
  // Also the last part of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char *name;
  // Functions of the supervisor, not values, because the table is built before any supervisor
  // exists and its numbers depend on the thresholds. Lambdas without captures convert to these
  // pointers.
  SupervisorMeasurements (*measurements)(const Supervisor &);
  Commands (*law)(const Supervisor &);
  Trip trip;
  uint32_t (*steps)(const Supervisor &);  // the step that trips; 0: none within 400 steps
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TripCase; without it a failure would print the raw bytes.
void PrintTo(const TripCase &c, std::ostream *os) { *os << c.name; }

// A quarter of the ceiling lies under the stall torque of half the ceiling, so slow rotors do not
// trip on it. The pitch cases of kTripCases measure their margin from its 10 degrees.
Commands light_load(const Supervisor &s) { return {10.0, 0.25 * s.limits().torqueCeilingNm}; }
// One double above the stall torque, the least load that counts as a stall.
Commands stall_load(const Supervisor &s) { return {2.0, above(s.thresholds().stallTorqueNm)}; }
// The last field is false: the pitch is not reported, so its 0.0 does not count against the pitch
// demand.
SupervisorMeasurements at_speed(double rpm) { return {rpm, 12.0, 0.0, false}; }
uint32_t at_once(const Supervisor &) { return 1U; }
uint32_t never(const Supervisor &) { return 0U; }

// Most conditions appear twice, once a single double past the threshold, where they must trip, and
// once exactly on it, where they must not.
const TripCase kTripCases[] = {
    {"overspeed_held", [](const Supervisor &s) { return at_speed(above(s.thresholds().overspeedRpm)); }, light_load,
     Trip::Overspeed, [](const Supervisor &s) { return s.thresholds().overspeedSteps; }},
    {"overspeed_at_the_limit", [](const Supervisor &s) { return at_speed(s.thresholds().overspeedRpm); }, light_load,
     Trip::None, never},
    {"overspeed_at_once", [](const Supervisor &s) { return at_speed(above(s.thresholds().instantOverspeedRpm)); },
     light_load, Trip::Overspeed, at_once},
    {"reverse_rotation", [](const Supervisor &) { return at_speed(-std::numeric_limits<double>::denorm_min()); },
     light_load, Trip::ReverseRotation, at_once},
    {"negative_zero_is_no_reverse_rotation", [](const Supervisor &) { return at_speed(-0.0); }, light_load, Trip::None,
     never},
    {"stall_under_load", [](const Supervisor &s) { return at_speed(below(s.thresholds().stallSpeedRpm)); }, stall_load,
     Trip::StallUnderLoad, [](const Supervisor &s) { return s.thresholds().stallSteps; }},
    {"slow_at_the_load_limit", [](const Supervisor &s) { return at_speed(below(s.thresholds().stallSpeedRpm)); },
     [](const Supervisor &s) { return Commands{2.0, s.thresholds().stallTorqueNm}; }, Trip::None, never},
    {"loaded_at_the_speed_limit", [](const Supervisor &s) { return at_speed(s.thresholds().stallSpeedRpm); },
     stall_load, Trip::None, never},
    {"wind_not_a_number", [](const Supervisor &) { return SupervisorMeasurements{5.0, kNaN, 0.0, false}; }, light_load,
     Trip::MeasurementNotFinite, [](const Supervisor &s) { return s.thresholds().nonFiniteSteps; }},
    {"rotor_speed_infinite", [](const Supervisor &) { return SupervisorMeasurements{kInf, 12.0, 0.0, false}; },
     light_load, Trip::MeasurementNotFinite, [](const Supervisor &s) { return s.thresholds().nonFiniteSteps; }},
    {"measured_pitch_not_a_number", [](const Supervisor &) { return SupervisorMeasurements{5.0, 12.0, kNaN, true}; },
     light_load, Trip::MeasurementNotFinite, [](const Supervisor &s) { return s.thresholds().nonFiniteSteps; }},
    {"unreported_pitch_is_not_read", [](const Supervisor &) { return SupervisorMeasurements{5.0, 12.0, kNaN, false}; },
     light_load, Trip::None, never},
    {"pitch_actuator_stuck",
     [](const Supervisor &s) { return SupervisorMeasurements{5.0, 12.0, above(10.0 + s.limits().pitchMarginDeg), true}; },
     light_load, Trip::PitchActuatorStuck, [](const Supervisor &s) { return s.thresholds().pitchStuckSteps; }},
    {"pitch_at_the_margin",
     [](const Supervisor &s) { return SupervisorMeasurements{5.0, 12.0, 10.0 - s.limits().pitchMarginDeg, true}; },
     light_load, Trip::None, never},
};

class SupervisorTrip : public ::testing::TestWithParam<TripCase> {};

// The first supervise call arms the overspeed check and leaves demands sent, without which the
// stuck-pitch check would not count.
TEST_P(SupervisorTrip, TripsAtItsLimitAndNotAStepBefore) {
  const TripCase &c = GetParam();
  Supervisor s(limits());
  const SupervisorMeasurements m = c.measurements(s);
  const Commands law = c.law(s);
  s.supervise(at_speed(s.limits().ratedRotorSpeedRpm), law);
  const uint32_t held = c.steps(s);
  // 400 steps outlast the longest default timer, 300 steps, so a case that wrongly counted would
  // trip within the loop.
  const uint32_t last = held == 0U ? 400U : held;
  for (uint32_t k = 1; k <= last; ++k) {
    const Commands d = s.supervise(m, law);
    // The tripping step is left out: its demands are already the first step of the shutdown, not
    // the law's.
    if (k < last || held == 0U) {
      ASSERT_FALSE(s.tripped()) << "step " << k << ": " << ostrel::trip_name(s.trip());
      EXPECT_BITS(d.pitchDeg, law.pitchDeg);
      EXPECT_BITS(d.torqueNm, law.torqueNm);
    }
  }
  EXPECT_EQ(s.trip(), c.trip) << ostrel::trip_name(s.trip());
  // The step at rated speed was step 1, so a condition with a limit of 50 steps trips on step 51.
  EXPECT_EQ(s.trip_step(), held == 0U ? 0U : held + 1U);
}

// Builds names such as Table/SupervisorTrip.TripsAtItsLimitAndNotAStepBefore/overspeed_held, which
// can be selected by filter.
INSTANTIATE_TEST_SUITE_P(Table, SupervisorTrip, ::testing::ValuesIn(kTripCases),
                         [](const ::testing::TestParamInfo<TripCase> &i) { return std::string(i.param.name); });

// Two runs of 49 fast steps with one normal step between them do not trip, and the 50th step of
// the second run does. A timer that only paused would have tripped on that run's first step.
TEST(SupervisorTrip, AConditionThatLapsesStartsItsTimerAgain) {
  Supervisor s(limits());
  const SupervisorMeasurements fast = at_speed(above(s.thresholds().overspeedRpm));
  const Commands law = light_load(s);
  s.supervise(at_speed(s.limits().ratedRotorSpeedRpm), law);
  for (uint32_t k = 1; k < s.thresholds().overspeedSteps; ++k) {
    s.supervise(fast, law);
  }
  s.supervise(at_speed(s.limits().ratedRotorSpeedRpm), law);
  for (uint32_t k = 1; k < s.thresholds().overspeedSteps; ++k) {
    s.supervise(fast, law);
  }
  EXPECT_FALSE(s.tripped());
  s.supervise(fast, law);
  EXPECT_EQ(s.trip(), Trip::Overspeed);
}

// A turbine that starts above the overspeed limit (a host's own rated speed)
// is left to the law until it has come down to the limit once.
TEST(SupervisorTrip, OverspeedArmsOnceTheSpeedIsAtItsLimit) {
  SupervisorLimits l = limits();
  Supervisor s(l);
  const Commands law = light_load(s);
  // Above even the instant limit, so only the missing arming can hold back the trip for 400 steps.
  const double fast = above(s.thresholds().instantOverspeedRpm);
  for (int k = 0; k < 400; ++k) {
    s.supervise(at_speed(fast), law);
  }
  EXPECT_FALSE(s.tripped());
  // Step 401 sits exactly at the limit and arms the check; step 402 is then past the instant limit
  // and trips at once.
  s.supervise(at_speed(s.thresholds().overspeedRpm), law);
  s.supervise(at_speed(fast), law);
  EXPECT_EQ(s.trip(), Trip::Overspeed);
  EXPECT_EQ(s.trip_step(), 402U);

  // Without the option the check is armed from the first step, and the same speed trips
  // immediately.
  l.armOverspeedOnceBelowLimit = false;
  Supervisor strict(l);
  strict.supervise(at_speed(fast), law);
  EXPECT_EQ(strict.trip(), Trip::Overspeed);
}

TEST(TripName, NamesEveryTrip) {
  // Indexed by trip code, so the order must follow the codes and there must be kTripCodes entries.
  const std::vector<std::string> names = {"none", "overspeed", "reverse rotation", "stall under load",
                                          "measurement not finite", "pitch actuator stuck"};
  for (uint32_t code = 0; code < ostrel::kTripCodes; ++code) {
    EXPECT_EQ(ostrel::trip_name(static_cast<Trip>(code)), names[code]);
  }
  // kTripCodes is one past the last code, so no case of the switch matches it.
  EXPECT_EQ(std::string(ostrel::trip_name(static_cast<Trip>(ostrel::kTripCodes))), "unknown");
}

// From the last demands sent, one rate step per step towards feather and
// zero torque, whatever the law commands, and never back.
TEST(Shutdown, RampsAtTheRateLimitsFromTheLastDemands) {
  struct Start {
    const char *name;
    Commands last;
  };
  const SupervisorLimits l = limits();
  // The starts cover each direction of the ramps: pitch up with torque down, pitch down from 95
  // with torque up from below zero, and both already at their targets.
  const Start starts[] = {{"positive torque", {3.7, 0.8 * l.torqueCeilingNm}},
                          {"negative torque and pitch beyond feather", {95.0, -40000.0}},
                          {"at rest", {l.featherPitchDeg, 0.0}}};
  for (const Start &start : starts) {
    SCOPED_TRACE(start.name);
    Supervisor s(l);
    // Sends the start's values as the law's commands, which makes them the last demands; the speed
    // of 5.0 also arms the overspeed check.
    s.supervise(at_speed(5.0), start.last);
    double pitch = start.last.pitchDeg;
    double torque = start.last.torqueNm;
    // Far from the start's values, so a shutdown that still followed the law would show at once.
    const Commands law{1.0, l.torqueCeilingNm};
    s.supervise(at_speed(above(s.thresholds().instantOverspeedRpm)), law);
    ASSERT_EQ(s.trip(), Trip::Overspeed);
    // The expected ramp repeats the additions one by one, as the supervisor does. Start plus k
    // times the rate would round differently and miss the bit comparison.
    for (int k = 0; k < 4000; ++k) {
      if (pitch < l.featherPitchDeg) {
        pitch = std::fmin(pitch + l.pitchRateDegPerStep, l.featherPitchDeg);
      } else if (pitch > l.featherPitchDeg) {
        pitch = std::fmax(pitch - l.pitchRateDegPerStep, l.featherPitchDeg);
      }
      if (torque > 0.0) {
        torque = std::fmax(torque - l.torqueRateNmPerStep, 0.0);
      } else if (torque < 0.0) {
        torque = std::fmin(torque + l.torqueRateNmPerStep, 0.0);
      }
      // The tripping call above has already taken the first ramp step, so step 0 reads the stored
      // demands; another supervise call would take a second step.
      const Commands d = k == 0 ? s.demands() : s.supervise(at_speed(5.0), law);
      ASSERT_BITS(d.pitchDeg, pitch) << "step " << k;
      ASSERT_BITS(d.torqueNm, torque) << "step " << k;
    }
    // Confirms that 4000 steps were enough to reach both targets, so the loop also covered the
    // steps at rest there.
    EXPECT_BITS(s.demands().pitchDeg, l.featherPitchDeg);
    EXPECT_BITS(s.demands().torqueNm, 0.0);
    EXPECT_EQ(s.trip(), Trip::Overspeed);
  }
}

// A rotor below the disconnect speed in a shutdown: torque 0 at once, and it
// stays 0 when the rotor turns faster again; the pitch ramps on.
TEST(Shutdown, TheGeneratorDisconnectsBelowItsSpeed) {
  const SupervisorLimits l = limits();
  Supervisor s(l);
  const double disconnect = s.thresholds().disconnectSpeedRpm;
  EXPECT_BITS(disconnect, l.disconnectSpeedFraction * l.minimumRotorSpeedRpm);
  const Commands law{6.0, 0.9 * l.torqueCeilingNm};
  s.supervise(at_speed(5.0), law);
  // A speed of -0.1 is both a reverse rotation and below the disconnect speed, so the tripping
  // step itself drops the torque to 0 while the pitch takes one ordinary step.
  s.supervise(at_speed(-0.1), law);
  ASSERT_EQ(s.trip(), Trip::ReverseRotation);
  EXPECT_BITS(s.demands().torqueNm, 0.0);
  EXPECT_BITS(s.demands().pitchDeg, 6.0 + l.pitchRateDegPerStep);
  s.supervise(at_speed(5.0), law);
  EXPECT_BITS(s.demands().torqueNm, 0.0);

  // A second supervisor trips on overspeed instead, where the rotor is fast and the torque has to
  // ramp.
  Supervisor ramping(l);
  ramping.supervise(at_speed(5.0), law);
  ramping.supervise(at_speed(above(ramping.thresholds().instantOverspeedRpm)), law);
  ramping.supervise(at_speed(disconnect), law);  // at the disconnect speed: still the ramp
  // Two rate steps: one from the tripping call, one from the call at the disconnect speed. They
  // are subtracted one after the other because taking off twice the rate at once could round
  // differently.
  EXPECT_BITS(ramping.demands().torqueNm, (law.torqueNm - l.torqueRateNmPerStep) - l.torqueRateNmPerStep);
  // One double slower and the remaining torque goes to 0 in a single step.
  ramping.supervise(at_speed(below(disconnect)), law);
  EXPECT_BITS(ramping.demands().torqueNm, 0.0);
}

TEST(Shutdown, ATripOnTheFirstStepStartsFromTheLawsCommands) {
  SupervisorLimits l = limits();
  // Needed for a trip on step 1: otherwise a speed above the limit would not have armed the check
  // yet.
  l.armOverspeedOnceBelowLimit = false;
  Supervisor s(l);
  const Commands law{4.0, 1.0e6};
  // No demands were sent before, so the law's 4.0 degrees and 1.0e6 are the start, and the
  // returned demands are already one rate step away from them.
  const Commands d = s.supervise(at_speed(above(s.thresholds().instantOverspeedRpm)), law);
  ASSERT_EQ(s.trip(), Trip::Overspeed);
  EXPECT_BITS(d.pitchDeg, 4.0 + l.pitchRateDegPerStep);
  EXPECT_BITS(d.torqueNm, 1.0e6 - l.torqueRateNmPerStep);
}

// Minutes of operation on the law's own rotor speeds: nothing trips, and the
// demands are the bare law's commands bit for bit.
std::vector<SupervisorMeasurements> operating_run() {
  std::vector<SupervisorMeasurements> run;
  for (int k = 0; k < 30000; ++k) {
    // The speed swings between 3.0 and 5.4 rpm about ten times in the run, the wind between 2 and
    // 20 m/s more slowly, so many pairings of the two occur. The pitch is not reported.
    run.push_back({4.2 + 1.2 * std::sin(k * 0.0021), 11.0 + 9.0 * std::sin(k * 0.00037), 0.0, false});
  }
  return run;
}

TEST(SupervisedController, WhileNothingTripsTheDemandsAreTheLawsBitForBit) {
  // The supervised and the bare controller are initialized alike and get the same measurements, so
  // a difference can come only from the supervisor.
  ostrel::SupervisedController supervised(set());
  ostrel::Controller bare;
  supervised.initialize();
  bare.initialize();
  int k = 0;
  for (const SupervisorMeasurements &m : operating_run()) {
    const ostrel::SupervisedStep s = supervised.step(m);
    const ostrel::StepResult r = bare.step(m.rotorSpeedRpm, m.windSpeedMps);
    ASSERT_EQ(s.trip, Trip::None) << "step " << k;
    ASSERT_BITS(s.demands.pitchDeg, r.commands.pitchDeg) << "step " << k;
    ASSERT_BITS(s.demands.torqueNm, r.commands.torqueNm) << "step " << k;
    // A signal from inside the law is compared as well, which shows a changed input even when the
    // commands happen to agree.
    ASSERT_BITS(s.law.signals.filteredRotorSpeedRpm, r.signals.filteredRotorSpeedRpm) << "step " << k;
    ++k;
  }
}

// On another set both halves follow it: the law's fingerprint and the
// shutdown's rates are the set's.
TEST(SupervisedController, TakesTheLawAndTheLimitsFromItsSet) {
  // A changed copy of the built-in set; the two fingerprint checks below show that the change
  // reached the law and that it matters.
  ostrel::ParameterSet other = set();
  other.scalars.MaxTorqueRate = 15001.0;
  other.scalars.MaxPitchIncrement = 0.05;
  const ostrel::SupervisedController supervised(other);
  EXPECT_EQ(supervised.controller().fingerprint(), ostrel::fingerprint(other));
  EXPECT_NE(supervised.controller().fingerprint(), ostrel::fingerprint(set()));
  EXPECT_BITS(supervised.supervisor().limits().torqueRateNmPerStep, 15001.0);
  EXPECT_BITS(supervised.supervisor().limits().pitchRateDegPerStep, 0.05);
}

// A short dropout: the law runs on the last finite values, so its filters
// never hold a NaN, and runs on when the measurement comes back.
TEST(SupervisedController, ADropoutShorterThanItsLimitRunsTheLawOnTheLastFiniteValues) {
  ostrel::SupervisedController supervised(set());
  ostrel::Controller bare;
  supervised.initialize();
  bare.initialize();
  // One step short of the limit: with the default 10 the dropout lasts 9 steps, k = 300 to 308.
  const uint32_t dropout = supervised.supervisor().thresholds().nonFiniteSteps - 1U;
  // These mirror the supervisor's last finite values. The step at k = 0 is not lost, so the zeros
  // are overwritten before the bare law sees them.
  double heldRpm = 0.0;
  double heldWind = 0.0;
  for (int k = 0; k < 600; ++k) {
    const bool lost = k >= 300 && k < 300 + static_cast<int>(dropout);
    const double rpm = 5.0 + 0.01 * k * 0.01;
    const double wind = 12.0 + 0.02 * std::sin(0.1 * k);
    // The speed is lost as a NaN and the wind as an infinity, so both kinds of non-finite value
    // are replaced.
    const ostrel::SupervisedStep s = supervised.step({lost ? kNaN : rpm, lost ? -kInf : wind, 0.0, false});
    if (!lost) {
      heldRpm = rpm;
      heldWind = wind;
    }
    // The bare law gets the held values spelled out. Equal bits after step 308 also show that the
    // dropout left no trace in the law's state.
    const ostrel::StepResult r = bare.step(heldRpm, heldWind);
    ASSERT_EQ(s.trip, Trip::None) << "step " << k;
    ASSERT_TRUE(std::isfinite(s.demands.pitchDeg) && std::isfinite(s.demands.torqueNm)) << "step " << k;
    ASSERT_BITS(s.demands.torqueNm, r.commands.torqueNm) << "step " << k;
    ASSERT_BITS(s.demands.pitchDeg, r.commands.pitchDeg) << "step " << k;
  }
}

TEST(SupervisedController, ATrippedSnapshotRestoresTripped) {
  ostrel::SupervisedController original(set());
  original.initialize();
  for (int k = 0; k < 100; ++k) {
    original.step({5.0, 12.0, 0.0, false});
  }
  // The 101st step: a negative speed trips without a timer, and trippedNow marks this step alone.
  const ostrel::SupervisedStep tripping = original.step({-0.5, 12.0, 0.0, false});
  ASSERT_TRUE(tripping.trippedNow);
  EXPECT_EQ(tripping.trip, Trip::ReverseRotation);
  // Moves the ramps on before the snapshot, so the restored controller has to continue from the
  // middle of a shutdown, not from its start.
  for (int k = 0; k < 10; ++k) {
    original.step({5.0, 12.0, 0.0, false});
  }

  ostrel::SupervisedController restored(set());
  restored.restore(original.snapshot());
  EXPECT_EQ(restored.supervisor().trip(), Trip::ReverseRotation);
  // The step number comes from the original's count of 100 + 1, as the restored one has not
  // stepped yet.
  EXPECT_EQ(restored.supervisor().trip_step(), 101U);
  for (int k = 0; k < 50; ++k) {
    const ostrel::SupervisedStep a = original.step({5.0, 12.0, 0.0, false});
    const ostrel::SupervisedStep b = restored.step({5.0, 12.0, 0.0, false});
    // The trip came with the snapshot, so the first step after the restore must not announce it as
    // new.
    ASSERT_FALSE(b.trippedNow);
    ASSERT_EQ(b.trip, Trip::ReverseRotation);
    ASSERT_BITS(b.demands.pitchDeg, a.demands.pitchDeg) << "step " << k;
    ASSERT_BITS(b.demands.torqueNm, a.demands.torqueNm) << "step " << k;
  }

  // A reset ends the trip that the restore brought in.
  restored.reset();
  EXPECT_FALSE(restored.supervisor().tripped());
}

}  // namespace
