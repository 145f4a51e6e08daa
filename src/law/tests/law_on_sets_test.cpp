// The law on a parameter set it is given: a copy of the built-in set is the
// default controller bit for bit; a changed gain, a pitch-gain schedule, the
// strong-wind rule and the rate limits act as the set says; a saved state
// goes back only into a controller of the same set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "law/rate_limiter.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/state_codec.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

using ostrel::Controller;
using ostrel::ParameterSet;

struct Measurement {
  double rotorSpeedRpm;
  double windSpeedMps;
};

// All three regions, strong and light wind, both pitch bounds.
std::vector<Measurement> run_inputs() {
  std::vector<Measurement> run;
  for (int k = 0; k < 30000; ++k) {
    // Rotor speed swings between 2.3 and 6.1 rpm about every 2990 steps and wind between 2 and 20
    // m/s about every 17000, so the two drift against each other and the regions meet both light
    // and strong wind.
    run.push_back({4.2 + 1.9 * std::sin(k * 0.0021), 11.0 + 9.0 * std::sin(k * 0.00037)});
  }
  return run;
}

// Equality without tolerance over both commands and the signals listed. A field added to
// StepSignals has to be added here too, or the comparisons below will not notice a change in it.
bool same_signals(const ostrel::StepResult &a, const ostrel::StepResult &b) {
  const ostrel::StepSignals &x = a.signals;
  const ostrel::StepSignals &y = b.signals;
  using ostrel::testing::same_bits;
  return same_bits(a.commands.pitchDeg, b.commands.pitchDeg) && same_bits(a.commands.torqueNm, b.commands.torqueNm) &&
         same_bits(x.filteredRotorSpeedRpm, y.filteredRotorSpeedRpm) &&
         same_bits(x.filteredWindSpeedMps, y.filteredWindSpeedMps) &&
         same_bits(x.speedReferenceRpm, y.speedReferenceRpm) && same_bits(x.pitchErrorRpm, y.pitchErrorRpm) &&
         same_bits(x.minimumPitchDeg, y.minimumPitchDeg) && x.minimumPitchLookedUp == y.minimumPitchLookedUp &&
         x.strongWind == y.strongWind && x.limitRegion == y.limitRegion && x.setpointRegion == y.setpointRegion &&
         same_bits(x.torqueLowerLimitNm, y.torqueLowerLimitNm) &&
         same_bits(x.torqueUpperLimitNm, y.torqueUpperLimitNm) && same_bits(x.speedSetpointRpm, y.speedSetpointRpm) &&
         same_bits(x.torqueSetpointNm, y.torqueSetpointNm);
}

// The steps at which two controllers' results differ, after both initialize.
std::size_t first_difference(Controller &a, Controller &b) {
  // Pass newly built controllers: initialize() resets neither the pitch command nor the notch
  // states, so an earlier run would leak into the comparison.
  a.initialize();
  b.initialize();
  const std::vector<Measurement> run = run_inputs();
  for (std::size_t k = 0; k < run.size(); ++k) {
    // Both controllers advance before the comparison, which keeps them in lockstep. After a
    // mismatch they stay where they stopped.
    if (!same_signals(a.step(run[k].rotorSpeedRpm, run[k].windSpeedMps),
                      b.step(run[k].rotorSpeedRpm, run[k].windSpeedMps))) {
      return k;
    }
  }
  // No difference gives the run's length, one past the last index. Callers therefore test for
  // equality with the size to mean "identical" and for less than it to mean "they part somewhere".
  return run.size();
}

ParameterSet with_flat_schedule(double kp, double ki) {
  ParameterSet s = ostrel::builtin_parameters();
  // A reference into s, so the writes below land in the set that is returned.
  ostrel::PitchSchedule &p = s.pitchSchedule;
  p.PitchSchedule_points = 5U;
  for (uint32_t k = 0; k < 5U; ++k) {
    p.PitchSchedule_bp[k] = 4.0 + 5.0 * k;  // 4 .. 24 m/s; the run's filtered wind leaves it at both ends
    p.PitchProportionalGain_table[k] = kp;
    p.PitchIntegralGain_table[k] = ki;
  }
  return s;
}

TEST(LawOnSets, ACopyOfTheBuiltinSetIsTheDefaultController) {
  Controller byDefault;
  const ParameterSet copy = ostrel::builtin_parameters();
  Controller onCopy(copy);
  EXPECT_EQ(onCopy.fingerprint(), byDefault.fingerprint());
  EXPECT_EQ(first_difference(byDefault, onCopy), run_inputs().size());
}

// Kp 1 and Ki PitchIntegralGain everywhere: ((e - e_prev) 1.0) is exact, so
// the scheduled increment has the unscheduled one's bits.
TEST(LawOnSets, AScheduleOfTheBuiltinGainsGivesTheUnscheduledBits) {
  Controller byDefault;
  Controller scheduled(with_flat_schedule(1.0, ostrel::builtin_parameters().scalars.PitchIntegralGain));
  // The fingerprint tells sets apart, not behaviour: these two differ in it although their results
  // agree in every step.
  EXPECT_NE(scheduled.fingerprint(), byDefault.fingerprint());
  EXPECT_EQ(first_difference(byDefault, scheduled), run_inputs().size());
}

TEST(LawOnSets, ChangedGainsChangeTheFingerprintAndTheCommands) {
  const struct {
    const char *what;
    ParameterSet set;
  } cases[] = {
      {"torque proportional gain", [] {
         ParameterSet s = ostrel::builtin_parameters();
         // One part in five million off the built-in -5000000. At a speed error of 0.34 rpm the
         // proportional term moves by only 0.34 N m, which a comparison with a tolerance could
         // miss.
         s.scalars.TorqueProportional = -5000001.0;
         return s;
       }()},
      {"scheduled Kp 1.5", with_flat_schedule(1.5, ostrel::builtin_parameters().scalars.PitchIntegralGain)},
      {"scheduled Ki doubled", with_flat_schedule(1.0, 2.0 * ostrel::builtin_parameters().scalars.PitchIntegralGain)},
  };
  for (const auto &c : cases) {
    // A fresh pair for each case, because first_difference leaves its controllers in mid-run.
    Controller byDefault;
    Controller changed(c.set);
    EXPECT_NE(changed.fingerprint(), byDefault.fingerprint()) << c.what;
    EXPECT_LT(first_difference(byDefault, changed), run_inputs().size()) << c.what;
  }
}

// Rotor 5 rpm, wind 20 m/s: the filtered wind passes 13 m/s in step 525.
TEST(LawOnSets, WithoutTheStrongWindRuleTheCeilingIsNeverHeld) {
  ParameterSet s = ostrel::builtin_parameters();
  s.scalars.StrongWindRule = false;
  Controller withRule;
  Controller without(s);
  withRule.initialize();
  without.initialize();
  const double ceiling = s.scalars.TorqueMax;
  for (int k = 1; k <= 3000; ++k) {
    const ostrel::StepSignals a = withRule.step(5.0, 20.0).signals;
    const ostrel::StepSignals b = without.step(5.0, 20.0).signals;
    // The wind filter starts near 0.02 m/s and climbs towards 20 without falling back, so once the
    // rule sets in it stays on.
    ASSERT_EQ(a.strongWind, k >= 525) << "step " << k;
    ASSERT_FALSE(b.strongWind) << "step " << k;
    // 5 rpm lies above the last breakpoint, about 4.86 rpm. The signals count regions from 1, the
    // states' RegionLimit_index from 0, so this is index 2 there.
    ASSERT_EQ(b.limitRegion, 3);
    ASSERT_LT(b.torqueLowerLimitNm, ceiling) << "step " << k << ": region 3's lower limit is the high curve";
  }
}

// Each limit where it belongs: up by MaxTorqueRate, down by MinTorqueRate.
TEST(LawOnSets, TheRateLimiterFallsByTheMinimumRate) {
  // Unequal limits on a copy: the built-in rates are 15000 and -15000, and with equal sizes a
  // mix-up of the two would not show.
  ostrel::LawScalars k = ostrel::builtin_parameters().scalars;
  k.MaxTorqueRate = 10000.0;
  k.MinTorqueRate = -20000.0;
  double state = 1.0e6;
  // limit_rate also updates state, so these calls form a chain and their order matters: 1000000
  // falls to 980000, then rises to 990000.
  EXPECT_BITS(ostrel::limit_rate(k, 0.0, state), 1.0e6 + -20000.0);
  EXPECT_BITS(state, 980000.0);
  EXPECT_BITS(ostrel::limit_rate(k, 2.0e6, state), 10000.0 + 980000.0);
  // From 990000 the target is 15000 lower, inside the 20000 allowed. A fall limited to 10000 would
  // stop at 980000 instead.
  EXPECT_BITS(ostrel::limit_rate(k, 975000.0, state), 975000.0) << "within both limits: the target";
}

TEST(LawOnSets, AStateGoesBackOnlyIntoAControllerOfTheSameSet) {
  ParameterSet s = ostrel::builtin_parameters();
  // A change of 1 N m per step is enough to make it another set.
  s.scalars.MaxTorqueRate += 1.0;
  Controller onOther(s);
  onOther.initialize();
  for (int k = 0; k < 500; ++k) onOther.step(4.5, 9.0);
  // save_state is given no length, so the buffer must hold state_size() bytes beforehand.
  std::vector<unsigned char> bytes(ostrel::state_size());
  ostrel::save_state(onOther, bytes.data());

  uint64_t saved = 0;
  ASSERT_EQ(ostrel::saved_fingerprint(bytes.data(), bytes.size(), saved), ostrel::StateStatus::ok);
  EXPECT_EQ(saved, onOther.fingerprint());

  Controller byDefault;
  byDefault.initialize();
  // A copy, since states() refers to the live record and would otherwise be compared with itself.
  const Ostrel_States before = byDefault.states();
  EXPECT_EQ(ostrel::restore_state(byDefault, bytes.data(), bytes.size()), ostrel::StateStatus::otherSet);
  EXPECT_EQ(std::memcmp(&before, &byDefault.states(), sizeof before), 0) << "the refused state changed nothing";
  EXPECT_NE(std::string(ostrel::state_status_text(ostrel::StateStatus::otherSet)).find("parameter set"),
            std::string::npos);

  // Built from the same set but never initialized: the restore alone has to supply the whole
  // state.
  Controller same(s);
  ASSERT_EQ(ostrel::restore_state(same, bytes.data(), bytes.size()), ostrel::StateStatus::ok);
  // The saved record comes from onOther, whose tables live elsewhere. Without new pointers this
  // controller would look up its minimum pitch in another object's memory.
  EXPECT_EQ(same.states().MinPitch_tableWork.Table, same.parameters().tables.MinPitch_table)
      << "the work records point at the restoring controller's own tables";
  // onOther has not stepped since the save, so both continue from the same point. The inputs
  // differ from the 4.5 rpm and 9.0 m/s before it, which makes the filters and loops move again
  // and brings out any state left behind.
  for (int k = 0; k < 500; ++k) {
    ASSERT_TRUE(same_signals(onOther.step(4.6, 9.5), same.step(4.6, 9.5))) << "step " << k;
  }
}

}  // namespace
