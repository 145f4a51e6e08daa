// The C++ controller's API: the signals a step reports are the values the law
// computed on the way; reset() gives a freshly made controller; a snapshot
// restored into any controller continues bit for bit, its work records aimed
// at the controller that holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lookup/linear.hpp"
#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/work_records.hpp"

using ostrel::testing::expect_work_records_point_into;

namespace {

using ostrel::Controller;
using ostrel::StepResult;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const ostrel::ParameterSet &kBuiltin = ostrel::builtin_parameters();
const ostrel::LawScalars &kScalars = kBuiltin.scalars;
const Ostrel_Parameters &kTables = kBuiltin.tables;

struct Measurement {
  double rotorSpeedRpm;
  double windSpeedMps;
};

// Minutes of operation through all three regions, strong and light wind,
// with the breakpoints, NaN and infinities among the rotor speeds.
std::vector<Measurement> operating_run() {
  std::vector<Measurement> run;
  // 400 s of steps. The rotor speed swings between 2.3 and 6.1 rpm, across both inner breakpoints
  // near 3.59 and 4.86, while the wind moves much more slowly between 2 and 20 m/s.
  for (int k = 0; k < 40000; ++k) {
    run.push_back({4.2 + 1.9 * std::sin(k * 0.0021), 11.0 + 9.0 * std::sin(k * 0.00037)});
  }
  // A NaN enters the notch states and stays there, so the filtered speed is NaN for the rest of
  // the run. The breakpoints come before it so that they are still tested with finite filters. The
  // ordinary 5 rpm after each value shows the step that follows it.
  for (double rpm : {kTables.Region_bp[0], kTables.Region_bp[1], kTables.Region_bp[2], kNaN, kInf, -kInf, -1.0}) {
    run.push_back({rpm, 8.0});
    run.push_back({5.0, 8.0});
  }
  return run;
}

// The region the breakpoints give a rotor speed: 1 below Region_bp[1], 2 below
// Region_bp[2], 3 at or above it and for NaN.
int32_t region_of(double rpm) {
  if (rpm < kTables.Region_bp[1]) return 1;
  if (rpm < kTables.Region_bp[2]) return 2;
  return 3;
}

// Every state and cell, the work records' pointers left out: what two
// controllers in the same state share.
Ostrel_States without_pointers(const Ostrel_States &dw) {
  Ostrel_States copy;
  // Copied as bytes so that padding comes along too, because the result is compared with memcmp.
  std::memcpy(&copy, &dw, sizeof copy);
  const Ostrel_States fresh{};
  // Each controller's records hold addresses of its own buffers, so these fields differ even when
  // two controllers are in the same state.
  copy.MinPitch_bpVectors[0] = copy.TorqueLow_bpVectors[0] = copy.TorqueHigh_bpVectors[0] = nullptr;
  copy.MinPitch_tableWork = fresh.MinPitch_tableWork;
  copy.TorqueLow_tableWork = fresh.TorqueLow_tableWork;
  copy.TorqueHigh_tableWork = fresh.TorqueHigh_tableWork;
  copy.MinPitch_splineWork = fresh.MinPitch_splineWork;
  copy.TorqueLow_splineWork = fresh.TorqueLow_splineWork;
  copy.TorqueHigh_splineWork = fresh.TorqueHigh_splineWork;
  return copy;
}

::testing::AssertionResult same_controller_state(const Controller &a, const Controller &b) {
  const Ostrel_States sa = without_pointers(a.states());
  const Ostrel_States sb = without_pointers(b.states());
  // Comparing bytes treats a NaN as equal to the same NaN and tells 0.0 from -0.0, neither of
  // which == would do.
  if (std::memcmp(&sa, &sb, sizeof sa) != 0) return ::testing::AssertionFailure() << "states differ";
  if (std::memcmp(&a.inputs(), &b.inputs(), sizeof(Ostrel_Inputs)) != 0) {
    return ::testing::AssertionFailure() << "inputs differ";
  }
  if (std::memcmp(&a.outputs(), &b.outputs(), sizeof(Ostrel_Outputs)) != 0) {
    return ::testing::AssertionFailure() << "outputs differ";
  }
  return ::testing::AssertionSuccess();
}

bool all_zero_bytes(const void *p, std::size_t n) {
  const auto *bytes = static_cast<const unsigned char *>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0U) return false;
  }
  return true;
}

// Steps both controllers through the same measurements and compares the
// commands and, after every step, the whole state.
void expect_same_continuation(Controller &original, Controller &other, const std::vector<Measurement> &run,
                              std::size_t from, std::size_t count) {
  // `count` is a number of steps, not an end index, and the run's end cuts it short: from 12000
  // with a count of run.size(), the steps are 12000 to 40013. A failed ASSERT leaves this helper
  // but not the test that called it.
  for (std::size_t k = from; k < from + count && k < run.size(); ++k) {
    const StepResult a = original.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);
    const StepResult b = other.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);
    ASSERT_BITS(b.commands.pitchDeg, a.commands.pitchDeg) << "step " << k;
    ASSERT_BITS(b.commands.torqueNm, a.commands.torqueNm) << "step " << k;
    ASSERT_TRUE(same_controller_state(original, other)) << "step " << k;
  }
}

TEST(StepSignals, AreTheValuesTheLawComputed) {
  Controller c;
  c.initialize();
  // The test's own search cell, so that recomputing the reference leaves the controller's cell
  // alone. It starts at 0 like the cell of a new controller and sees the same winds.
  uint32_t referenceCell = 0U;
  for (const Measurement &m : operating_run()) {
    // A copy, because `after` below refers to the live record and the step overwrites the entry
    // values that the checks need.
    const Ostrel_States before = c.states();
    const StepResult r = c.step(m.rotorSpeedRpm, m.windSpeedMps);
    const ostrel::StepSignals &s = r.signals;
    const Ostrel_States &after = c.states();
    SCOPED_TRACE(::testing::Message() << "rotor " << m.rotorSpeedRpm << " rpm, wind " << m.windSpeedMps << " m/s");

    ASSERT_BITS(r.commands.pitchDeg, c.outputs().PitchCmd);
    ASSERT_BITS(r.commands.torqueNm, c.outputs().TorqueCmd);

    // conditioning: the wind low-pass's output is q x its new state; the
    // notch cascade's is section B's output from its entry states
    ASSERT_BITS(s.filteredWindSpeedMps, kScalars.WindGain * after.WindFilter_state);
    // The literal pins the built-in gain itself; the check above would also pass with a different
    // gain in the set.
    ASSERT_BITS(s.filteredWindSpeedMps, 0.001998001332666921 * after.WindFilter_state);
    // After the step, NotchB_states[0] holds the value committed in this step, while the other two
    // terms are the entry states. Using the entry states from `after` would mix two steps.
    ASSERT_BITS(s.filteredRotorSpeedRpm,
                ((kScalars.NotchMiddle * before.NotchB_states[0]) + after.NotchB_states[0]) + before.NotchB_states[1]);

    // pitch loop: the reference at the filtered wind, the error it stores
    ASSERT_BITS(s.speedReferenceRpm,
                ostrel::lookup::interpolate_linear(s.filteredWindSpeedMps, kTables.SpeedRef_bp, kTables.SpeedRef_table,
                                                   &referenceCell, kBuiltin.SpeedRef_points - 1U));
    ASSERT_BITS(s.pitchErrorRpm, s.speedReferenceRpm - s.filteredRotorSpeedRpm);
    ASSERT_BITS(s.pitchErrorRpm, after.PitchErrorPrev);
    if (s.minimumPitchLookedUp) {
      ASSERT_BITS(s.minimumPitchDeg, after.MinPitch_outA[0]);
      // Written as a negated comparison so that it also holds for a NaN command, which the law
      // leaves as NaN.
      ASSERT_FALSE(s.minimumPitchDeg > c.outputs().PitchCmd) << "the command is raised to the minimum pitch";
    } else {
      // Without a lookup the command is exactly the maximum, and the spline's output and index
      // cell still hold what an earlier step left there.
      ASSERT_BITS(c.outputs().PitchCmd, kScalars.MaxPitch);
      ASSERT_BITS(after.MinPitch_outA[0], before.MinPitch_outA[0]);
      ASSERT_EQ(after.MinPitch_index[0], before.MinPitch_index[0]);
    }

    // torque loop: regions by the breakpoints, the set point of the second
    // region search, the limits around the saturated output
    ASSERT_EQ(s.limitRegion, region_of(m.rotorSpeedRpm));
    ASSERT_EQ(s.setpointRegion, region_of(m.rotorSpeedRpm));
    // Regions count from 1 and the table from 0, so region 2 reads element 1.
    ASSERT_BITS(s.speedSetpointRpm, kTables.SpeedSetpoint_table[s.setpointRegion - 1]);
    ASSERT_EQ(s.strongWind, s.filteredWindSpeedMps > kScalars.StrongWind);
    if (s.strongWind) {
      ASSERT_BITS(s.torqueUpperLimitNm, kScalars.TorqueMax);
      ASSERT_BITS(s.torqueLowerLimitNm, kScalars.TorqueMax);
    }
    ASSERT_BITS(s.torqueSetpointNm, after.TorqueOut);
    if (!std::isnan(s.torqueSetpointNm)) {
      ASSERT_FALSE(s.torqueSetpointNm > s.torqueUpperLimitNm);
      // The lower limit is required only when the limits are in order. If the upper one is below
      // the lower one, the upper one wins: with an upper limit of 5 and a lower limit of 7, the
      // set point may not exceed 5.
      ASSERT_FALSE(s.torqueUpperLimitNm >= s.torqueLowerLimitNm && s.torqueLowerLimitNm > s.torqueSetpointNm);
    }
    ASSERT_BITS(r.commands.torqueNm, after.TorqueRate_state);
  }
}

// Each case starts from an initialized controller, writes what the host
// may write, and steps once.
struct SignalCase {
  // Describes the case for the reader. The test names use the index instead, since gtest names
  // cannot contain spaces.
  const char *what;
  // The command before the step, which is the pitch loop's integrator value.
  double pitchCmd;
  double rotorSpeedRpm;
  double windSpeedMps;
  bool minimumPitchLookedUp;
  int32_t region;
};

class OneStep : public ::testing::TestWithParam<SignalCase> {};

TEST_P(OneStep, ReportsWhereTheLawWent) {
  const SignalCase &t = GetParam();
  Controller c;
  c.initialize();
  // Initialization leaves the pitch command alone, so a value written here is what the step adds
  // its increment to.
  c.outputs().PitchCmd = t.pitchCmd;
  const Ostrel_States before = c.states();
  const StepResult r = c.step(t.rotorSpeedRpm, t.windSpeedMps);
  EXPECT_EQ(r.signals.minimumPitchLookedUp, t.minimumPitchLookedUp);
  EXPECT_EQ(r.signals.limitRegion, t.region);
  EXPECT_EQ(r.signals.setpointRegion, t.region);
  if (t.minimumPitchLookedUp) {
    EXPECT_BITS(r.signals.minimumPitchDeg, c.states().MinPitch_outA[0]);
  } else {
    EXPECT_BITS(r.signals.minimumPitchDeg, 0.0) << "nothing looked up";
    EXPECT_BITS(r.commands.pitchDeg, 70.0);
    // An unchanged fraction cell shows that the search did not run, beyond the reported zero,
    // which the pitch loop writes itself when it skips the lookup.
    EXPECT_EQ(std::memcmp(c.states().MinPitch_fraction, before.MinPitch_fraction, sizeof before.MinPitch_fraction), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneStep,
    ::testing::Values(SignalCase{"below 70 degrees the minimum pitch is looked up", 10.0, 3.0, 8.0, true, 1},
                      SignalCase{"a sum above 70 degrees stops at 70 before any lookup", 70.0, 6.0, 8.0, false, 3},
                      SignalCase{"a NaN pitch command still looks the minimum up", kNaN, 4.0, 8.0, true, 2},
                      SignalCase{"region 2 begins at its breakpoint", 0.0, 3.585365232343625, 8.0, true, 2},
                      SignalCase{"region 3 begins at its breakpoint", 0.0, 4.862540927897101, 8.0, true, 3},
                      SignalCase{"a NaN rotor speed is region 3", 0.0, kNaN, 8.0, true, 3},
                      SignalCase{"a negative rotor speed is region 1", 0.0, -1.0, 8.0, true, 1}),
    [](const ::testing::TestParamInfo<SignalCase> &p) { return "case" + std::to_string(p.index); });

TEST(StepSignals, StrongWindPutsBothLimitsAtTheCeiling) {
  Controller c;
  c.initialize();
  ostrel::StepSignals s{};
  // The wind filter needs time: with a wind of 30 m/s its output passes 13 m/s after about 2.8 s,
  // well within the 3000 steps. The loop stops at the first strong-wind step.
  for (int k = 0; k < 3000 && !s.strongWind; ++k) s = c.step(4.0, 30.0).signals;
  ASSERT_TRUE(s.strongWind);
  EXPECT_TRUE(s.filteredWindSpeedMps > 13.0);
  // 4.0 rpm lies between the two inner breakpoints. Strong wind replaces the limits but not the
  // region number.
  EXPECT_EQ(s.limitRegion, 2) << "the region still reported";
  EXPECT_BITS(s.torqueUpperLimitNm, 26612337.24961449);
  EXPECT_BITS(s.torqueLowerLimitNm, 26612337.24961449);
}

TEST(StepSignals, StepOnTheInputsReportsAsStepOnArguments) {
  Controller a, b;
  a.initialize();
  b.initialize();
  for (const Measurement &m : {Measurement{4.0, 9.0}, Measurement{5.1, 14.0}, Measurement{kNaN, 3.0}}) {
    b.inputs().RotorSpeed = m.rotorSpeedRpm;
    b.inputs().WindSpeed = m.windSpeedMps;
    const StepResult ra = a.step(m.rotorSpeedRpm, m.windSpeedMps);
    const StepResult rb = b.step();
    // Compared as bytes because the last measurement gives NaN signals, which would never compare
    // equal as doubles.
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
  }
}

TEST(Reset, GivesAFreshlyMadeController) {
  const std::vector<Measurement> run = operating_run();
  Controller used;
  used.initialize();
  for (std::size_t k = 0; k < 5000; ++k) used.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);
  used.reset();
  const Controller fresh;
  EXPECT_EQ(std::memcmp(&used.states(), &fresh.states(), sizeof(Ostrel_States)), 0);
  // Checked separately from the comparison above, which would also pass if both controllers held
  // the same nonzero bytes.
  EXPECT_TRUE(all_zero_bytes(&used.states(), sizeof(Ostrel_States)));
  EXPECT_TRUE(all_zero_bytes(&used.inputs(), sizeof(Ostrel_Inputs)));
  EXPECT_TRUE(all_zero_bytes(&used.outputs(), sizeof(Ostrel_Outputs)));

  Controller other;
  // Initialization does not touch the pitch command, the notch states, the stored error or the
  // index cells. Anything reset left in them would separate the two controllers in the run below.
  used.initialize();
  other.initialize();
  expect_same_continuation(other, used, run, 0, run.size());
}

TEST(Snapshot, RestoredIntoAnotherControllerContinuesBitForBit) {
  const std::vector<Measurement> run = operating_run();
  Controller original;
  original.initialize();
  for (std::size_t k = 0; k < 12000; ++k) original.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);

  Controller restored;
  // The snapshot carries addresses into `original`, so restore has to aim the records at this
  // controller's own buffers; otherwise its steps would write into the other one.
  restored.restore(original.snapshot());
  expect_work_records_point_into(restored.states(), restored.parameters().tables);
  ASSERT_TRUE(same_controller_state(original, restored));
  expect_same_continuation(original, restored, run, 12000, run.size());
}

TEST(Snapshot, RestoredTwiceAndIntoItselfRewindsToTheSameState) {
  const std::vector<Measurement> run = operating_run();
  Controller c;
  c.initialize();
  for (std::size_t k = 0; k < 3000; ++k) c.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);
  const ostrel::Snapshot at3000 = c.snapshot();

  Controller reference;
  // A separate controller rewound to step 3000 gives the expected continuation, while `c` first
  // runs 6000 steps further and must lose every trace of them.
  reference.restore(at3000);
  for (std::size_t k = 3000; k < 9000; ++k) c.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);
  c.restore(at3000);
  // The second restore shows that the result does not depend on what the controller held before,
  // nor on the first restore.
  c.restore(at3000);
  expect_work_records_point_into(c.states(), c.parameters().tables);
  expect_same_continuation(reference, c, run, 3000, 20000);
}

TEST(Snapshot, TakenBeforeAnyInitializationRestoresAnUninitializedController) {
  Controller never;
  never.inputs().RotorSpeed = 5.0;  // a host may write before it initializes
  // This value outlives the later initialization and is where the pitch loop starts.
  never.outputs().PitchCmd = 2.0;
  const ostrel::Snapshot s = never.snapshot();
  EXPECT_FALSE(s.initialized);

  Controller restored;
  restored.initialize();  // its own work records: restore must drop them
  restored.step(4.0, 9.0);
  restored.restore(s);
  // A null TableRec is what makes the next step initialize. Leftover records from the earlier
  // initialize call would skip that, and the two controllers would diverge.
  EXPECT_EQ(restored.states().MinPitch_splineWork.TableRec, nullptr);
  EXPECT_EQ(restored.states().TorqueLow_tableWork.Table, nullptr);
  EXPECT_TRUE(same_controller_state(never, restored));
  // both initialize on their first step, as an uninitialized controller does
  expect_same_continuation(never, restored, operating_run(), 0, 2000);
  expect_work_records_point_into(restored.states(), restored.parameters().tables);
}

TEST(Snapshot, StatesReadBackWithoutPointersRestoreWhenMarkedInitialized) {
  const std::vector<Measurement> run = operating_run();
  Controller original;
  original.initialize();
  for (std::size_t k = 0; k < 7000; ++k) original.step(run[k].rotorSpeedRpm, run[k].windSpeedMps);

  ostrel::Snapshot fromFile = original.snapshot();
  EXPECT_TRUE(fromFile.initialized);
  // The flag stays true while the addresses are gone, so restore must rebuild the records from the
  // flag. If they stayed null, the first step would run initialize and overwrite the filter and
  // torque states reached after 7000 steps.
  fromFile.states = without_pointers(fromFile.states);  // what a saved file can hold
  Controller restored;
  restored.restore(fromFile);
  expect_work_records_point_into(restored.states(), restored.parameters().tables);
  expect_same_continuation(original, restored, run, 7000, 20000);
}

TEST(Snapshot, OfARestoredControllerPointsIntoIt) {
  Controller a;
  a.initialize();
  a.step(4.0, 9.0);
  Controller b;
  b.restore(a.snapshot());
  const ostrel::Snapshot s = b.snapshot();
  // A snapshot keeps the addresses of the controller it was taken from, not of its own copy of the
  // states. Here they lead into `b`, and no longer into `a`, where the state came from.
  EXPECT_EQ(s.states.MinPitch_splineWork.TableRec, &b.states().MinPitch_tableWork);
  EXPECT_EQ(s.states.TorqueHigh_tableWork.IndexCells, b.states().TorqueHigh_index);
}

}  // namespace
