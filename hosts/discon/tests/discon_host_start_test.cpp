// The bumpless start (StartMode host, the default): the filters at their
// steady state for the first measurements, the pitch command at the measured
// pitch, the torque at the measured torque or at the law's lower limit; and
// today's start from rest on request. The filters' rest states and the
// commands of the core's start_at are tested in src/law/tests/operating_point_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "ostrel/controller.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"
#include "hosts/common/number_text.hpp"

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::Measurements;
using ostrel::discon::testing::ReferenceTurbine;
using ostrel::discon::testing::ScratchFolder;

constexpr float kFifteenDegrees = 0.2617994f;  // rad
const double kRadPerDegree = ostrel::kPi / 180.0;
const ostrel::LawScalars &kLaw = ostrel::builtin_parameters().scalars;
const double kTorqueCeiling = kLaw.TorqueMax;  // N m
const std::string kTorqueCeilingText = ostrel::host::double_text(kTorqueCeiling);

// A turbine at 18 m/s and 7.55 rpm with 15 degrees of pitch.
Measurements strong_wind(int k) {
  Measurements m{};
  m.time = static_cast<float>(static_cast<double>(k) * 0.01);
  m.rotorSpeed = static_cast<float>(7.55 * (ostrel::kPi / 30.0));
  m.generatorSpeed = m.rotorSpeed;
  m.hubWindSpeed = 18.0f;
  return m;
}

void set_pitch(HostEmulator &host, float rad) {
  host.set_record(4, rad);
  host.set_record(33, rad);
  host.set_record(34, rad);
}

TEST(DisconHostStart, FirstDemandsAreTheHostsPitchAndTheLawsLeastTorque) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  set_pitch(host, kFifteenDegrees);
  host.set_measurements(strong_wind(0));
  const CallResult r = host.call(0);
  ASSERT_EQ(r.fail, 1) << r.message;  // no parameter file: defaults
  for (const int n : {42, 43, 44, 45}) {
    EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(n), kFifteenDegrees))
        << "record " << n << ": " << host.record(n);
  }
  // filtered wind 18 m/s > 13 m/s: both limits at the torque ceiling
  EXPECT_EQ(host.record(47), static_cast<float>(kTorqueCeiling));
}

TEST(DisconHostStart, MeasuredGeneratorTorqueTimesTheRatioWhenTheHostReportsOne) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "97 GearboxRatio\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference(97.0);
  set_pitch(host, kFifteenDegrees);
  host.set_record(23, 123456.5f);  // N m at the generator
  reference.set_first_call_pitch(kFifteenDegrees);
  reference.set_first_call_generator_torque(123456.5f);
  host.set_measurements(strong_wind(0));
  CallResult r = host.call(0, parameters);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_EQ(host.record(47), 123456.5f);
  reference.step(strong_wind(0));
  EXPECT_EQ(reference.controller().states().TorqueOut, 123456.5 * 97.0);
  for (int k = 1; k <= 300; ++k) {
    host.set_measurements(strong_wind(k));
    r = host.call(1);
    reference.step(strong_wind(k));
    ASSERT_EQ(r.fail, 0) << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
}

// The pitch demand leaves the measured pitch at no more than the law's
// 0.03 degrees per step (3 degrees per second).
TEST(DisconHostStart, PitchMovesNoFasterThanTheLawsRate) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  set_pitch(host, kFifteenDegrees);
  host.set_measurements(strong_wind(0));
  ASSERT_GE(host.call(0).fail, 0);
  double previous = static_cast<double>(host.record(45));
  const double step = 0.03 * kRadPerDegree + 4.0e-8;  // 0.03 degrees and the float rounding of two records
  for (int k = 1; k <= 1000; ++k) {
    host.set_measurements(strong_wind(k));
    ASSERT_EQ(host.call(1).fail, 0);
    const double pitch = static_cast<double>(host.record(45));
    ASSERT_LE(std::fabs(pitch - previous), step) << "step " << k << ": " << previous << " -> " << pitch;
    previous = pitch;
  }
}

// Below the law's minimum pitch the rate limit does not hold: the first
// step raises the pitch to the minimum pitch at the filtered wind, at once
// (0 to 1.41 degrees at 8 m/s), at any rotor speed.
TEST(DisconHostStart, PitchBelowTheMinimumJumpsToItAtTheFirstStep) {
  const double minimumPitchAt8 = ostrel::builtin_parameters().tables.MinPitch_table[50];  // at 8.0 m/s, a breakpoint
  for (const double rpm : {4.0, 5.0, 7.55}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    set_pitch(host, 0.0f);
    for (int k = 0; k <= 1; ++k) {
      Measurements m{};
      m.time = static_cast<float>(static_cast<double>(k) * 0.01);
      m.rotorSpeed = static_cast<float>(rpm * (ostrel::kPi / 30.0));
      m.generatorSpeed = m.rotorSpeed;
      m.hubWindSpeed = 8.0f;
      host.set_measurements(m);
      ASSERT_GE(host.call(k).fail, 0);
    }
    EXPECT_TRUE(
        ostrel::discon::testing::same_bits(host.record(45), static_cast<float>(minimumPitchAt8 * kRadPerDegree)))
        << rpm << " rpm: " << host.record(45);
  }
  EXPECT_GT(minimumPitchAt8, 1.41);
  EXPECT_LT(minimumPitchAt8, 1.42);
}

TEST(DisconHostStart, NonFiniteOperatingPointIsRefused) {
  for (const int n : {4, 33, 34, 23}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(strong_wind(0));
    host.set_record(n, std::numeric_limits<float>::quiet_NaN());
    const CallResult r = host.call(0);
    EXPECT_EQ(r.fail, -1);
    EXPECT_NE(r.message.find("(record " + std::to_string(n) + ") is nan"), std::string::npos) << r.message;
    ostrel::discon::testing::expect_no_record_written(r, "record " + std::to_string(n));
  }
}

// A pitch or torque record the law cannot hold (degrees passed as radians, a
// torque in other units) starts the controller from the nearest it can, with
// one warning that names the records and the values; the run then follows
// the core's controller started from that point, without another warning.
struct ClampCase {
  const char *name;
  const char *parameters;
  double ratio;
  float pitchRad;        // records 4, 33, 34
  float torqueRecord;    // record 23, N m at the generator
  double startPitchDeg;  // what the core's start_at is given
  double startTorqueNm;  // 0: the law's least
  std::vector<std::string> fragments;
};

void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name; }

class DisconHostStartClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DisconHostStartClamp, StartsWithinTheLawsLimitsAndWarnsOnce) {
  const ClampCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", c.parameters);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  set_pitch(host, c.pitchRad);
  host.set_record(23, c.torqueRecord);
  const auto rpm = [](const Measurements &m) { return static_cast<double>(m.rotorSpeed) * (30.0 / ostrel::kPi); };
  ostrel::Controller expected;
  expected.initialize();
  expected.start_at({rpm(strong_wind(0)), 18.0, c.startPitchDeg, c.startTorqueNm});
  for (int k = 0; k <= 300; ++k) {
    if (k > 0) {
      expected.step(rpm(strong_wind(k)), 18.0);
    }
    host.set_measurements(strong_wind(k));
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "");
    const std::string where = "step " + std::to_string(k) + ": " + r.message;
    ASSERT_EQ(r.fail, k == 0 ? 1 : 0) << where;
    for (const std::string &fragment : k == 0 ? c.fragments : std::vector<std::string>{}) {
      EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
    }
    const float pitch = static_cast<float>(expected.outputs().PitchCmd * kRadPerDegree);
    const float torque = static_cast<float>(expected.outputs().TorqueCmd / c.ratio);
    ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(45), pitch)) << where << " pitch " << host.record(45);
    ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(47), torque)) << where << " torque " << host.record(47);
  }
}

// The mean of three blades at 15 degrees, in degrees, as the adapter forms it.
const double kFifteenDegreesMean =
    ((static_cast<double>(kFifteenDegrees) + static_cast<double>(kFifteenDegrees)) +
     static_cast<double>(kFifteenDegrees)) / 3.0 / kRadPerDegree;

const ClampCase kClampCases[] = {
    {"torque_above_the_ceiling", "97 GearboxRatio\n", 97.0, kFifteenDegrees, 2.0e7f, kFifteenDegreesMean,
     kTorqueCeiling, {"record 23", "2e+07 N m times GearboxRatio 97 is 1.94e+09 N m", "0 to " + kTorqueCeilingText + " N m",
     "starts from " + kTorqueCeilingText + " N m"}},
    {"torque_below_the_floor", "1 GearboxRatio\n", 1.0, kFifteenDegrees, -3.0e6f, kFifteenDegreesMean, 0.0,
     {"record 23", "-3e+06 N m", "starts from " + kTorqueCeilingText + " N m"}},
    {"pitch_of_fifteen_radians", "1 GearboxRatio\n", 1.0, 15.0f, 1.0e6f, 70.0, 1.0e6,
     {"records 4, 33, 34: 15, 15, 15 rad", "-1 to 70 degrees", "starts from 70 degrees"}},
    {"pitch_below_the_lowest_minimum", "1 GearboxRatio\n", 1.0, -0.5f, 1.0e6f, -1.0, 1.0e6,
     {"records 4, 33, 34: -0.5, -0.5, -0.5 rad", "starts from -1 degrees"}},
    {"pitch_and_torque_in_one_warning", "5 GearboxRatio\n", 5.0, 2.0f, 1.0e7f, 70.0, kTorqueCeiling,
     {"records 4, 33, 34", "record 23", "; "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconHostStartClamp, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase> &p) { return std::string(p.param.name); });

// StartMode rest: the law's initial states and a first step at the first call,
// whatever the host measures.
TEST(DisconHostStart, RestStartIsTheLawsOwnStart) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "rest StartMode\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference(1.0, false, ostrel::discon::testing::StartMode::Rest);
  set_pitch(host, kFifteenDegrees);
  host.set_record(23, 5.0e6f);
  for (int k = 0; k <= 300; ++k) {
    host.set_measurements(strong_wind(k));
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "");
    reference.step(strong_wind(k));
    ASSERT_EQ(r.fail, 0) << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
  // from the initial rate-limiter state, up at the rate limit every step: the
  // ramp the host start avoids
  const ostrel::LawScalars &law = ostrel::builtin_parameters().scalars;
  double ramp = law.InitialTorqueRate;
  for (int k = 0; k <= 300; ++k) {
    ramp = ramp + law.MaxTorqueRate;
  }
  EXPECT_EQ(reference.controller().states().TorqueRate_state, ramp);
}

}  // namespace
