// Initialization, re-initialization, termination and host writes: what each
// entry point sets, and everything it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/fresh_library.hpp"

using ostrel::testing::FreshLibrary;

namespace {

// A few seconds of operation that moves every state and cell.
void run(ostrel::Controller &c, int steps, int phase = 0) {
  // The phase lets a later call carry on the same input signal: run(c, 800) followed by run(c, 1,
  // 800) feeds the samples 0 to 800 without a break.
  for (int k = 0; k < steps; ++k) {
    const int t = k + phase;
    c.step(4.6 + 0.9 * std::sin(t * 0.003), 9.0 + 6.0 * std::sin(t * 0.0011));
  }
}

// A byte comparison also tells +0.0 from -0.0 and covers the pointers and index cells. It is
// meaningful because the record has no padding, which record_layout.cpp enforces.
bool same_bytes(const Ostrel_States &a, const Ostrel_States &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Initialization, SetsTheFiveStatesAndNothingElse) {
  ostrel::Controller c;
  c.initialize();
  EXPECT_BITS(c.states().WindFilter_state, 10.0);
  EXPECT_BITS(c.states().TorqueOut, 13306168.624807244);
  EXPECT_BITS(c.states().TorqueCandidate, 13306168.624807244);
  EXPECT_BITS(c.states().TorquePI_state, -399.1850587442173);
  // The product is worked out again here, so the literal above must match it to the last bit and
  // cannot drift from the initial torque.
  EXPECT_BITS(c.states().TorquePI_state, -2.9999999999999997e-05 * 13306168.624807244);
  EXPECT_BITS(c.states().TorqueOut * 2.0, 26612337.24961449) << "half the torque ceiling";
  EXPECT_BITS(c.states().TorqueRate_state, 1500000.0);
  // Initialization leaves the outputs alone, so the torque command still reads zero although the
  // rate limiter state is already 1.5e6. The two agree from the first step on.
  EXPECT_BITS(c.outputs().PitchCmd, 0.0);
  EXPECT_BITS(c.outputs().TorqueCmd, 0.0);
  for (double v : {c.states().NotchA_states[0], c.states().NotchA_states[1], c.states().NotchB_states[0], c.states().NotchB_states[1],
                   c.states().PitchErrorPrev, c.states().MinPitch_outA[0], c.states().TorqueLow_fraction[0]}) {
    EXPECT_BITS(v, 0.0);
  }
  for (uint32_t cell : {c.states().SpeedRef_index, c.states().RegionLimit_index, c.states().RegionSetpoint_index, c.states().MinPitch_index[0],
                        c.states().TorqueLow_index[0], c.states().TorqueHigh_index[0]}) {
    EXPECT_EQ(cell, 0U);
  }
}

// The same controller is used for both calls, so the pointers in the record can be compared as
// they stand. An initialization that built on its earlier result would fail here.
TEST(Initialization, TwiceInARowEqualsOnce) {
  ostrel::Controller c;
  c.initialize();
  Ostrel_States once;
  std::memcpy(&once, &c.states(), sizeof once);
  c.initialize();
  EXPECT_TRUE(same_bytes(c.states(), once));
}

TEST(Initialization, AgainAfterStepsRestoresOnlyTheFiveStates) {
  ostrel::Controller c;
  c.initialize();
  Ostrel_States afterFirst;
  std::memcpy(&afterFirst, &c.states(), sizeof afterFirst);
  run(c, 3000);

  Ostrel_States before;
  std::memcpy(&before, &c.states(), sizeof before);
  const Ostrel_Outputs outputsBefore = c.outputs();
  c.initialize();

  // the five states return to their initial values
  EXPECT_BITS(c.states().WindFilter_state, 10.0);
  EXPECT_BITS(c.states().TorqueOut, 13306168.624807244);
  EXPECT_BITS(c.states().TorqueCandidate, 13306168.624807244);
  EXPECT_BITS(c.states().TorquePI_state, -399.1850587442173);
  EXPECT_BITS(c.states().TorqueRate_state, 1500000.0);
  // everything else carries over, byte for byte
  Ostrel_States expected;
  // The expected record is the one from before the call, with the five reset fields taken from the
  // current one. Their values were pinned just above, so any difference left lies in a field that
  // should have carried over.
  std::memcpy(&expected, &before, sizeof expected);
  expected.WindFilter_state = c.states().WindFilter_state;
  expected.TorqueOut = c.states().TorqueOut;
  expected.TorqueCandidate = c.states().TorqueCandidate;
  expected.TorquePI_state = c.states().TorquePI_state;
  expected.TorqueRate_state = c.states().TorqueRate_state;
  EXPECT_TRUE(same_bytes(c.states(), expected));
  EXPECT_EQ(std::memcmp(&c.outputs(), &outputsBefore, sizeof c.outputs()), 0) << "the pitch integrator carries over";
  // and the spline preparation is the same as the first time
  EXPECT_EQ(std::memcmp(c.states().MinPitch_secondDerivs, afterFirst.MinPitch_secondDerivs, sizeof afterFirst.MinPitch_secondDerivs), 0);
  // The length leaves out the six index cells at the end, since the steps move them. What remains
  // is the block of 48 pointers, which must be the same after the second initialization.
  EXPECT_EQ(std::memcmp(&c.states().TorqueLow_bpVectors, &afterFirst.TorqueLow_bpVectors,
                        sizeof(Ostrel_States) - offsetof(Ostrel_States, TorqueLow_bpVectors) - 6 * sizeof(uint32_t)),
            0);
}

TEST(Termination, ExportedEntryPointChangesNoRecord) {
  FreshLibrary lib;
  lib.initialize();
  // Nonzero measurements and one step give the records some content, so a terminate that cleared
  // them would show.
  lib.u->RotorSpeed = 4.0;
  lib.u->WindSpeed = 8.0;
  lib.step();
  Ostrel_States dw;
  std::memcpy(&dw, lib.dw, sizeof dw);
  const Ostrel_Outputs y = *lib.y;
  lib.terminate();
  EXPECT_EQ(std::memcmp(&dw, lib.dw, sizeof dw), 0);
  EXPECT_EQ(std::memcmp(&y, lib.y, sizeof y), 0);
}

TEST(HostWrites, PitchCommandMovesTheIntegratorTorqueCommandIsOverwritten) {
  // Both controllers get the same history, so the overwritten torque command is the one difference
  // between them before the compared step.
  ostrel::Controller written, plain;
  written.initialize();
  plain.initialize();
  run(written, 800);
  run(plain, 800);
  written.outputs().TorqueCmd = 123.0;
  run(written, 1, 800);
  run(plain, 1, 800);
  EXPECT_BITS(written.outputs().TorqueCmd, plain.outputs().TorqueCmd) << "no step reads TorqueCmd";

  // the rotor sits above its reference here, so the increment is positive and
  // the minimum pitch does not act: the step adds its increment to the written value
  ostrel::Controller a;
  a.initialize();
  for (int k = 0; k < 400; ++k) a.step(6.5, 20.0);
  a.outputs().PitchCmd = 40.0;
  // Must be read before the step, which replaces it with the new error.
  const double errorPrev = a.states().PitchErrorPrev;
  a.step(6.5, 20.0);
  const double e = a.states().PitchErrorPrev;
  // Repeats the law's pitch increment with the same grouping, because another order of operations
  // could round differently and fail the bit comparison. With a steady error of -2 the increment
  // is 0.01 x -2 x -0.0952 = 0.0019 degrees, so 40 becomes 40.0019.
  double d = ((0.01 * e) * -0.09523809523809523) - (e - errorPrev);
  // Only the upper limit is needed, as the increment is positive here. If the error fell by 0.05
  // in one step, the sum would exceed 0.05 and be cut to 0.03.
  d = d > 0.03 ? 0.03 : d;
  EXPECT_BITS(a.outputs().PitchCmd, 40.0 + d);
}

TEST(Steps, TorqueCommandIsTheRateLimiterStateAfterEveryStep) {
  ostrel::Controller c;
  c.initialize();
  for (int k = 0; k < 6000; ++k) {
    // The rotor speed swings between -2 and 6 and the wind between 3 and 23, so the equality is
    // also tested for negative speeds and on both sides of the 13 m/s threshold.
    c.step(2.0 + 4.0 * std::sin(k * 0.002), 3.0 + 20.0 * std::fabs(std::sin(k * 0.0007)));
    ASSERT_BITS(c.outputs().TorqueCmd, c.states().TorqueRate_state) << "step " << k;
  }
}

TEST(Steps, UnusedBuffersStayZero) {
  ostrel::Controller c;
  c.initialize();
  run(c, 5000);
  const Ostrel_States &dw = c.states();
  // For the sweep buffers the last element is checked: 71, 25 and 19 are the final indices of
  // tables with 72, 26 and 20 points.
  for (double v : {dw.MinPitch_outB[0], dw.MinPitch_nextSecondDerivs[0], dw.MinPitch_sweepWork[71], dw.TorqueLow_outB[0],
                   dw.TorqueLow_nextSecondDerivs[0], dw.TorqueLow_sweepWork[25], dw.TorqueHigh_outB[0],
                   dw.TorqueHigh_nextSecondDerivs[0], dw.TorqueHigh_sweepWork[19]}) {
    EXPECT_BITS(v, +0.0);
  }
}

TEST(Steps, ModelRecordStaysNullInTheExportedLibrary) {
  FreshLibrary lib;
  lib.initialize();
  for (int k = 0; k < 1000; ++k) {
    lib.u->RotorSpeed = 5.0 + std::sin(k * 0.01);
    lib.u->WindSpeed = 12.0;
    lib.step();
  }
  EXPECT_EQ(lib.modelRecord->Unused, nullptr);
  EXPECT_EQ(*lib.modelPointer, lib.modelRecord);
}

// The index cells only tell a search where to start.
TEST(Steps, OutputsDoNotDependOnTheIndexCells) {
  ostrel::Controller plain, shuffled;
  plain.initialize();
  shuffled.initialize();
  // A fixed seed makes the sequence of cells the same in each run, so a failing step can be
  // reproduced.
  uint32_t lcg = 12345U;
  auto next = [&lcg](uint32_t bound) {
    // Unsigned arithmetic wraps modulo 2^32 by definition. The low bits of such a generator repeat
    // quickly, so the next line drops eight of them before reducing to 0 through bound, both
    // included.
    lcg = lcg * 1664525U + 1013904223U;
    return (lcg >> 8) % (bound + 1U);
  };
  for (int k = 0; k < 6000; ++k) {
    Ostrel_States &dw = shuffled.states();
    // The bounds keep each cell inside its table. The linear lookups may hold the last
    // breakpoint's index, 148 of 149 points, while the spline cells below stop at the last
    // interval's start, 70 of 72 points.
    dw.SpeedRef_index = next(148U);
    dw.RegionLimit_index = next(2U);
    dw.RegionSetpoint_index = next(2U);
    dw.MinPitch_index[0] = next(70U);
    dw.TorqueLow_index[0] = next(24U);
    dw.TorqueHigh_index[0] = next(18U);
    const double rotor = 2.0 + 4.0 * std::sin(k * 0.002);
    const double wind = 3.0 + 20.0 * std::fabs(std::sin(k * 0.0007));
    plain.step(rotor, wind);
    shuffled.step(rotor, wind);
    // Checked after each step because the pitch command feeds the next one, and the first mismatch
    // then names the step that caused it.
    ASSERT_BITS(shuffled.outputs().PitchCmd, plain.outputs().PitchCmd) << "step " << k;
    ASSERT_BITS(shuffled.outputs().TorqueCmd, plain.outputs().TorqueCmd) << "step " << k;
  }
}

// The exported entry points and a controller of its own run the same law.
TEST(Steps, ExportedLibraryAndOwnControllerAgree) {
  FreshLibrary lib;
  ostrel::Controller c;
  lib.initialize();
  c.initialize();
  for (int k = 0; k < 4000; ++k) {
    // Initializing both again in mid-run also compares the restart, where the torque states are
    // reset while the pitch command carries over.
    if (k == 2500) {
      lib.initialize();
      c.initialize();
    }
    const double rotor = 3.0 + 3.0 * std::sin(k * 0.0031);
    const double wind = 4.0 + 18.0 * std::fabs(std::sin(k * 0.0009));
    lib.u->RotorSpeed = rotor;
    lib.u->WindSpeed = wind;
    lib.step();
    c.step(rotor, wind);
    ASSERT_BITS(lib.y->PitchCmd, c.outputs().PitchCmd) << "step " << k;
    ASSERT_BITS(lib.y->TorqueCmd, c.outputs().TorqueCmd) << "step " << k;
  }
}

}  // namespace
