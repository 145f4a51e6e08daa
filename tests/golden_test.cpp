// Replays the stored golden trajectories on a fresh C++ controller and on a
// freshly loaded copy of the exported library, side by side, and compares
// every output and state bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/golden_file.hpp"
#include "tests/kit/fresh_library.hpp"

using ostrel::testing::FreshLibrary;

namespace {

namespace golden = ostrel::testing::golden;

// Three parameterized tests run over the stored scenarios. The first compares the fingerprint a
// file names with that of the built-in set; the other two skip a file that differs, so a retuned
// law gives one clear failure per file. The replay carries state from row to row inside the
// controller and the library copy, while the last test recomputes each stored step from the row
// before it through reference_step.
const char *const kRegenerate = "scripts/regenerate-golden.sh";

class GoldenTrajectory : public ::testing::TestWithParam<std::string> {};

std::string path_of(const std::string &scenario) {
  return std::string(OSTREL_GOLDEN_DIR) + "/golden_" + scenario + ".csv";
}

// Whether the file was made with the set it is replayed on (the built-in one).
bool made_with_builtin_set(const std::string &path) {
  uint64_t fingerprint = 0;
  return golden::read_fingerprint(path, fingerprint) &&
         fingerprint == ostrel::fingerprint(ostrel::builtin_parameters());
}

// The one failure a file of another set gives; the replays then skip it.
TEST_P(GoldenTrajectory, WasMadeWithTheSetItReplays) {
  const std::string path = path_of(GetParam());
  uint64_t fingerprint = 0;
  const bool named = golden::read_fingerprint(path, fingerprint);
  const uint64_t builtin = ostrel::fingerprint(ostrel::builtin_parameters());
  EXPECT_TRUE(named && fingerprint == builtin)
      << path << " was made with the parameter set "
      << (named ? std::string(ostrel::fingerprint_text(fingerprint).digits) : std::string("(none named)"))
      << ", the built-in set is " << ostrel::fingerprint_text(builtin).digits
      << ": the law or its tuning changed. If that is intended, regenerate the trajectories with " << kRegenerate
      << " and review the diff.";
}

// The stored row against the records after an action: every value's bits.
void expect_row(const golden::Row &want, const golden::Row &got, const std::string &where) {
  // A failed ASSERT leaves only this function, so the replay goes on and later rows can report
  // failures too.
  for (std::size_t k = 0; k < golden::kValueCount; ++k) {
    ASSERT_TRUE(ostrel::testing::same_bits(got.values[k], want.values[k]))
        << where << ", " << golden::value_names()[k] << ": got " << ostrel::testing::describe_bits(got.values[k])
        << ", stored " << ostrel::testing::describe_bits(want.values[k])
        << ".\nIf the change of behaviour is intended, regenerate the trajectories with " << kRegenerate
        << " and review the diff.";
  }
}

TEST_P(GoldenTrajectory, ReplaysBitForBitOnTheControllerAndTheExportedLibrary) {
  const std::string path = path_of(GetParam());
  if (!made_with_builtin_set(path)) {
    GTEST_SKIP() << path << " is of another parameter set (GoldenTrajectory.WasMadeWithTheSetItReplays)";
  }
  const auto rows = golden::read_file(path);
  // A file with a header but no rows would otherwise pass with nothing compared.
  ASSERT_FALSE(rows.empty());

  ostrel::Controller c;
  FreshLibrary lib;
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
      // The commands returned by step() are in no snapshot, so they are checked here, against the
      // library's outputs.
      ASSERT_TRUE(ostrel::testing::same_bits(result.commands.pitchDeg, lib.y->PitchCmd)) << where;
      ASSERT_TRUE(ostrel::testing::same_bits(result.commands.torqueNm, lib.y->TorqueCmd)) << where;
    }
    expect_row(want, golden::snapshot(want.action, c.inputs(), c.outputs(), c.states()), where + ", controller");
    expect_row(want, golden::snapshot(want.action, *lib.u, *lib.y, *lib.dw), where + ", exported library");
  }
}

// An independent, flat transcription of one control period, from the stored
// state of the previous row: every stored step must follow from its
// predecessor. The lookups are the exported routines, tested on their own,
// on the prepared records of a loaded copy of the library.
golden::Row reference_step(const golden::Row &before, double rotor, double wind, FreshLibrary &lib) {
  const auto look1_pbinlcpw = reinterpret_cast<decltype(&::look1_pbinlcpw)>(lib.symbol("look1_pbinlcpw"));
  const auto look_SplNBinCSd = reinterpret_cast<decltype(&::look_SplNBinCSd)>(lib.symbol("look_SplNBinCSd"));
  Ostrel_States &lookups = *lib.dw;
  // Indices into Row::values. Their order must stay that of value_names() and snapshot(), from
  // kRotor = 0 to kB2 = 13; a shifted entry would read another state without any error.
  enum { kRotor, kWind, kPitch, kTorque, kWindState, kErrorPrev, kOut, kCandidate, kPI, kRate, kA1, kA2, kB1, kB2 };
  const double *s = before.values;
  golden::Row r{"step", {}};
  double *n = r.values;
  const Ostrel_Parameters &par = *lib.constP;
  const ostrel::LawScalars &q = ostrel::builtin_parameters().scalars;  // the set the library runs
  const double tmax = q.TorqueMax;
  const double tmin = q.TorqueMin;

  // Each notch section keeps its last two internal values: a is the new one, and the output is a
  // plus the middle coefficient times the previous value plus the one before that. Section B
  // filters the output of section A. The parentheses fix the rounding order, so regrouping can
  // change the last bits.
  const double a = ((q.SectionA1 * s[kA1]) + (q.NotchGain * rotor)) - (q.SectionA2 * s[kA2]);
  const double yA = ((q.NotchMiddle * s[kA1]) + a) + s[kA2];
  const double b = ((q.SectionB1 * s[kB1]) + (q.NotchGain * yA)) - (q.SectionB2 * s[kB2]);
  n[kWindState] = (q.WindPole * s[kWindState]) + wind;
  const double fw = q.WindGain * n[kWindState];

  uint32_t cell = 0;
  const uint32_t speedRefLast = ostrel::builtin_parameters().SpeedRef_points - 1U;
  const double ref = look1_pbinlcpw(fw, par.SpeedRef_bp, par.SpeedRef_table, &cell, speedRefLast);
  const double e = ref - (((q.NotchMiddle * s[kB1]) + b) + s[kB2]);
  double d = ((q.Period * e) * q.PitchIntegralGain) - (e - s[kErrorPrev]);
  // A NaN fails both comparisons and passes through unclamped, as it does in the pitch limits
  // below.
  d = d > q.MaxPitchIncrement ? q.MaxPitchIncrement : (q.MinPitchIncrement > d ? q.MinPitchIncrement : d);
  double pitch = s[kPitch] + d;
  // The wind-dependent minimum applies only when the maximum did not. The limited pitch is stored
  // and is the base of the next increment, so nothing accumulates beyond a limit.
  if (pitch > q.MaxPitch) {
    pitch = q.MaxPitch;
  } else {
    const double in[1] = {fw};
    const double mp = look_SplNBinCSd(1U, in, &lookups.MinPitch_splineWork);
    pitch = mp > pitch ? mp : pitch;
  }

  // A speed equal to a breakpoint belongs to the higher region, and NaN counts as region 3.
  const int k = rotor >= par.Region_bp[2] || std::isnan(rotor) ? 3 : (rotor >= par.Region_bp[1] ? 2 : 1);
  const double in[1] = {rotor};
  const double tl = look_SplNBinCSd(1U, in, &lookups.TorqueLow_splineWork);
  const double th = look_SplNBinCSd(1U, in, &lookups.TorqueHigh_splineWork);
  const bool strong = q.StrongWindRule && fw > q.StrongWind;
  // The torque band is tmin to tl in region 1, tl to th in region 2 and th to tmax in region 3.
  // Strong wind sets both bounds to tmax, which forces the output there.
  double upper = strong ? tmax : (k == 1 ? tl : (k == 2 ? th : tmax));
  double lower = strong ? tmax : (k == 1 ? tmin : (k == 2 ? tl : th));
  upper = upper > tmax ? tmax : (tmin > upper ? tmin : upper);
  lower = lower > tmax ? tmax : (tmin > lower ? tmin : lower);
  const double te = par.SpeedSetpoint_table[k - 1] - rotor;
  const double p = q.TorqueProportional * te;
  n[kCandidate] = ((s[kPI] + te) * q.TorqueIntegral) + p;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"  // the hold rule is exact equality
  // Holds when the previous output sits on one of this period's bounds and the proportional term
  // is zero or points further outward. Equality can be exact because the clamp below assigns the
  // bound itself. A held period uses the previous row's candidate, yet the new candidate is still
  // stored for the next one.
  const bool hold = (s[kOut] == upper && p >= 0.0) || (s[kOut] == lower && 0.0 >= p);
#pragma GCC diagnostic pop
  const double v = hold ? s[kCandidate] : n[kCandidate];
  n[kOut] = v > upper ? upper : (lower > v ? lower : v);
  // The integrator state is rebuilt from the clamped output, so it follows the torque limits and
  // does not wind up past them.
  n[kPI] = (q.TorqueOutputWeight * n[kOut]) - (q.TorqueErrorWeight * te);
  // The change is measured from the last rate-limited torque, not the last PI output. With a limit
  // of 5 and a previous value of 100, an output of 120 gives 105.
  const double change = n[kOut] - s[kRate];
  n[kRate] = change > q.MaxTorqueRate ? q.MaxTorqueRate + s[kRate]
                                      : (q.MinTorqueRate > change ? s[kRate] + q.MinTorqueRate : n[kOut]);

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
  const std::string path = path_of(GetParam());
  if (!made_with_builtin_set(path)) {
    GTEST_SKIP() << path << " is of another parameter set (GoldenTrajectory.WasMadeWithTheSetItReplays)";
  }
  const auto rows = golden::read_file(path);
  FreshLibrary lookups;  // prepared spline records for the reference
  lookups.initialize();
  // Row 0 has no predecessor. Initialization rows are not recomputed but serve as the predecessor
  // of the next step. Starting each time from stored state keeps a mismatch from spreading, so a
  // failure names the very period that broke.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].action != "step") continue;
    const golden::Row want = reference_step(rows[r - 1], rows[r].values[0], rows[r].values[1], lookups);
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      ASSERT_TRUE(ostrel::testing::same_bits(rows[r].values[k], want.values[k]))
          << path << ", row " << r << ", " << golden::value_names()[k] << ": stored "
          << ostrel::testing::describe_bits(rows[r].values[k]) << ", the control law gives "
          << ostrel::testing::describe_bits(want.values[k]);
    }
  }
}

// These names must match the generator's scenarios, since path_of builds the file name from them;
// a new scenario is replayed only once it is listed here.
INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTrajectory, ::testing::Values("operating_sweep", "overspeed", "faults"));

}  // namespace
