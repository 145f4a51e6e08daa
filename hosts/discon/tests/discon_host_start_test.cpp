// The bumpless start (StartMode host, the default): the filters at their
// steady state for the first measurements, the pitch command at the measured
// pitch, the torque at the measured torque or at the law's lower limit; and
// today's start from rest on request. The filters' rest states and the
// commands of the core's start_at are tested in tests/operating_point_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

namespace {

using discon_test::CallResult;
using discon_test::DisconLibrary;
using discon_test::HostEmulator;
using discon_test::Measurements;
using discon_test::ReferenceTurbine;
using discon_test::ScratchFolder;

constexpr float kFifteenDegrees = 0.2617994f;  // rad
const double kRadPerDegree = discon_test::kPi / 180.0;

// A turbine at 18 m/s and 7.55 rpm with 15 degrees of pitch.
Measurements strong_wind(int k) {
  Measurements m{};
  m.time = static_cast<float>(static_cast<double>(k) * 0.01);
  m.rotorSpeed = static_cast<float>(7.55 * (discon_test::kPi / 30.0));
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
    EXPECT_TRUE(discon_test::same_bits(host.record(n), kFifteenDegrees)) << "record " << n << ": " << host.record(n);
  }
  // filtered wind 18 m/s > 13 m/s: both limits at the torque ceiling
  EXPECT_EQ(host.record(47), static_cast<float>(26612337.24961449));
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

TEST(DisconHostStart, NonFiniteOperatingPointIsRefused) {
  for (const int n : {4, 33, 34, 23}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(strong_wind(0));
    host.set_record(n, std::numeric_limits<float>::quiet_NaN());
    const CallResult r = host.call(0);
    EXPECT_EQ(r.fail, -1);
    EXPECT_NE(r.message.find("(record " + std::to_string(n) + ") is nan"), std::string::npos) << r.message;
    discon_test::expect_no_record_written(r, "record " + std::to_string(n));
  }
}

// StartMode rest: the law's initial states and a first step at the first call,
// whatever the host measures.
TEST(DisconHostStart, RestStartIsTheLawsOwnStart) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "rest StartMode\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference(1.0, false, discon_test::StartMode::Rest);
  set_pitch(host, kFifteenDegrees);
  host.set_record(23, 5.0e6f);
  for (int k = 0; k <= 300; ++k) {
    host.set_measurements(strong_wind(k));
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "");
    reference.step(strong_wind(k));
    ASSERT_EQ(r.fail, 0) << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
  // from 1.5 MN m, up at the rate limit: the ramp the host start avoids
  EXPECT_EQ(reference.controller().states().TorqueRate_state, 1500000.0 + 301 * 15000.0);
}

}  // namespace
