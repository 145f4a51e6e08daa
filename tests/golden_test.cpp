// Replays the stored golden trajectories on a fresh C++ controller and on a
// freshly loaded copy of the exported library, side by side, and compares
// every output and state bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ostrel/controller.hpp"
#include "support/bits.hpp"
#include "support/golden_file.hpp"
#include "support/loaded_library.hpp"

namespace {

const char *const kRegenerate = "scripts/regenerate-golden.sh";

class GoldenTrajectory : public ::testing::TestWithParam<std::string> {};

// The stored row against the records after an action: every value's bits.
void expect_row(const golden::Row &want, const golden::Row &got, const std::string &where) {
  for (std::size_t k = 0; k < golden::kValueCount; ++k) {
    ASSERT_TRUE(testing_bits::same(got.values[k], want.values[k]))
        << where << ", " << golden::value_names()[k] << ": got " << testing_bits::describe(got.values[k])
        << ", stored " << testing_bits::describe(want.values[k])
        << ".\nIf the change of behaviour is intended, regenerate the trajectories with " << kRegenerate
        << " and review the diff.";
  }
}

TEST_P(GoldenTrajectory, ReplaysBitForBitOnTheControllerAndTheExportedLibrary) {
  const std::string path = std::string(OSTREL_GOLDEN_DIR) + "/golden_" + GetParam() + ".csv";
  const auto rows = golden::read_file(path);
  ASSERT_FALSE(rows.empty());

  ostrel::Controller c;
  LoadedLibrary lib;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const golden::Row &want = rows[r];
    const std::string where = path + ", row " + std::to_string(r) + " (" + want.action + ")";
    if (want.action == "init") {
      c.initialize();
      lib.initialize();
    } else {
      ASSERT_EQ(want.action, "step") << where;
      c.inputs().RotorSpeed = want.values[0];
      c.inputs().WindSpeed = want.values[1];
      const ostrel::StepResult result = c.step();
      lib.u->RotorSpeed = want.values[0];
      lib.u->WindSpeed = want.values[1];
      lib.step();
      ASSERT_TRUE(testing_bits::same(result.commands.pitchDeg, lib.y->PitchCmd)) << where;
      ASSERT_TRUE(testing_bits::same(result.commands.torqueNm, lib.y->TorqueCmd)) << where;
    }
    expect_row(want, golden::snapshot(want.action, c.inputs(), c.outputs(), c.states()), where + ", controller");
    expect_row(want, golden::snapshot(want.action, *lib.u, *lib.y, *lib.dw), where + ", exported library");
  }
}

// An independent, flat transcription of one control period, from the stored
// state of the previous row: every stored step must follow from its
// predecessor. The lookups are the exported routines, tested on their own,
// on the prepared records of a loaded copy of the library.
golden::Row reference_step(const golden::Row &before, double rotor, double wind, LoadedLibrary &lib) {
  const auto look1_pbinlcpw = reinterpret_cast<decltype(&::look1_pbinlcpw)>(lib.symbol("look1_pbinlcpw"));
  const auto look_SplNBinCSd = reinterpret_cast<decltype(&::look_SplNBinCSd)>(lib.symbol("look_SplNBinCSd"));
  Ostrel_States &lookups = *lib.dw;
  enum { kRotor, kWind, kPitch, kTorque, kWindState, kErrorPrev, kOut, kCandidate, kPI, kRate, kA1, kA2, kB1, kB2 };
  const double *s = before.values;
  golden::Row r{"step", {}};
  double *n = r.values;
  const Ostrel_Parameters &par = *lib.constP;
  const double tmax = 26612337.24961449;

  const double a = ((1.971185180783638 * s[kA1]) + (0.9924755472951293 * rotor)) - (0.98394845400218 * s[kA2]);
  const double yA = ((-1.988848615181377 * s[kA1]) + a) + s[kA2];
  const double b = ((1.9764711302894842 * s[kB1]) + (0.9924755472951293 * yA)) - (0.9860681231246319 * s[kB2]);
  n[kWindState] = (0.9980019986673331 * s[kWindState]) + wind;
  const double fw = 0.001998001332666921 * n[kWindState];

  uint32_t cell = 0;
  const double ref = look1_pbinlcpw(fw, par.SpeedRef_bp, par.SpeedRef_table, &cell, 148U);
  const double e = ref - (((-1.988848615181377 * s[kB1]) + b) + s[kB2]);
  double d = ((0.01 * e) * -0.09523809523809523) - (e - s[kErrorPrev]);
  d = d > 0.03 ? 0.03 : (-0.03 > d ? -0.03 : d);
  double pitch = s[kPitch] + d;
  if (pitch > 70.0) {
    pitch = 70.0;
  } else {
    const double in[1] = {fw};
    const double mp = look_SplNBinCSd(1U, in, &lookups.MinPitch_splineWork);
    pitch = mp > pitch ? mp : pitch;
  }

  const int k = rotor >= par.Region_bp[2] || std::isnan(rotor) ? 3 : (rotor >= par.Region_bp[1] ? 2 : 1);
  const double in[1] = {rotor};
  const double tl = look_SplNBinCSd(1U, in, &lookups.TorqueLow_splineWork);
  const double th = look_SplNBinCSd(1U, in, &lookups.TorqueHigh_splineWork);
  double upper = fw > 13.0 ? tmax : (k == 1 ? tl : (k == 2 ? th : tmax));
  double lower = fw > 13.0 ? tmax : (k == 1 ? 0.0 : (k == 2 ? tl : th));
  upper = upper > tmax ? tmax : (0.0 > upper ? 0.0 : upper);
  lower = lower > tmax ? tmax : (0.0 > lower ? 0.0 : lower);
  const double te = par.SpeedSetpoint_table[k - 1] - rotor;
  const double p = -5000000.0 * te;
  n[kCandidate] = ((s[kPI] + te) * -33333.333333333336) + p;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"  // the hold rule is exact equality
  const bool hold = (s[kOut] == upper && p >= 0.0) || (s[kOut] == lower && 0.0 >= p);
#pragma GCC diagnostic pop
  const double v = hold ? s[kCandidate] : n[kCandidate];
  n[kOut] = v > upper ? upper : (lower > v ? lower : v);
  n[kPI] = (-2.9999999999999997e-05 * n[kOut]) - (150.0 * te);
  const double change = n[kOut] - s[kRate];
  n[kRate] = change > 15000.0 ? 15000.0 + s[kRate] : (-15000.0 > change ? s[kRate] - 15000.0 : n[kOut]);

  n[kRotor] = rotor;
  n[kWind] = wind;
  n[kPitch] = pitch;
  n[kTorque] = n[kRate];
  n[kErrorPrev] = e;
  n[kA1] = a;
  n[kA2] = s[kA1];
  n[kB1] = b;
  n[kB2] = s[kB1];
  return r;
}

TEST_P(GoldenTrajectory, EveryStoredStepFollowsFromItsPredecessor) {
  const std::string path = std::string(OSTREL_GOLDEN_DIR) + "/golden_" + GetParam() + ".csv";
  const auto rows = golden::read_file(path);
  LoadedLibrary lookups;  // prepared spline records for the reference
  lookups.initialize();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].action != "step") continue;
    const golden::Row want = reference_step(rows[r - 1], rows[r].values[0], rows[r].values[1], lookups);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      ASSERT_TRUE(testing_bits::same(rows[r].values[k], want.values[k]))
          << path << ", row " << r << ", " << golden::value_names()[k] << ": stored "
          << testing_bits::describe(rows[r].values[k]) << ", the control law gives "
          << testing_bits::describe(want.values[k]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTrajectory, ::testing::Values("operating_sweep", "overspeed", "faults"));

}  // namespace
