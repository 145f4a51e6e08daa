// The supervisor in the adapter (Supervisor on, the default): each trip one
// step before and at its limit through the host's records, a warning on the
// call that trips and quiet after, the shutdown's demands at exactly the rate
// limits (torque 0 at once below the disconnect speed), a tripped checkpoint that restores tripped, an older checkpoint
// that restores running, and Supervisor off as the bare law bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "checkpoint_bytes.hpp"
#include "debug_signal_columns.hpp"
#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/supervisor.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::Measurements;
using ostrel::discon::testing::ReferenceTurbine;
using ostrel::discon::testing::ScratchFolder;
using ostrel::Trip;

const double kRpmPerRadPerS = 30.0 / ostrel::kPi;
const double kRadPerDegree = ostrel::kPi / 180.0;
const float kNaNf = std::numeric_limits<float>::quiet_NaN();

const ostrel::Supervisor &defaults() {
  static const ostrel::Supervisor s(ostrel::default_supervisor_limits(ostrel::builtin_parameters()));
  return s;
}

// The rotor speed record whose rpm, as the adapter converts it, is the
// nearest above (or below) `rpm`.
float rotor_record_above(double rpm) {
  float f = static_cast<float>(rpm / kRpmPerRadPerS);
  while (static_cast<double>(f) * kRpmPerRadPerS <= rpm) {
    f = std::nextafter(f, INFINITY);
  }
  while (static_cast<double>(std::nextafter(f, -INFINITY)) * kRpmPerRadPerS > rpm) {
    f = std::nextafter(f, -INFINITY);
  }
  return f;
}
float rotor_record_below(double rpm) {
  float f = static_cast<float>(rpm / kRpmPerRadPerS);
  while (static_cast<double>(f) * kRpmPerRadPerS >= rpm) {
    f = std::nextafter(f, -INFINITY);
  }
  return f;
}

Measurements at(int k, float rotorRadPerS, float wind) {
  return {static_cast<float>(static_cast<double>(k) * 0.01), rotorRadPerS, rotorRadPerS, wind};
}

const float kRunningSpeed = static_cast<float>(5.0 / kRpmPerRadPerS);  // 5 rpm

// A first call at 5 rpm (host start, with this measured torque), one step
// there, then `condition` from step 2 on.
struct TripCase {
  const char *name;
  float wind;
  float firstTorque;                 // record 23 at the first call, N m
  Measurements (*condition)(int k);  // the host's measurements at step k
  float heldPitchRad;                // where the blades stay from step 2 on, when holdPitch
  bool holdPitch;
  Trip trip;
  uint32_t held;  // steps of the condition until the trip
};

void PrintTo(const TripCase &c, std::ostream *os) { *os << c.name; }

const ostrel::SupervisorThresholds &limits() { return defaults().thresholds(); }

const TripCase kTrips[] = {
    {"overspeed", 12.0f, 0.0f, [](int k) { return at(k, rotor_record_above(limits().overspeedRpm), 12.0f); }, 0.0f,
     false, Trip::Overspeed, limits().overspeedSteps},
    {"overspeed_at_once", 12.0f, 0.0f,
     [](int k) { return at(k, rotor_record_above(limits().instantOverspeedRpm), 12.0f); }, 0.0f, false,
     Trip::Overspeed, 1U},
    {"reverse_rotation", 12.0f, 0.0f, [](int k) { return at(k, -1.0e-6f, 12.0f); }, 0.0f, false,
     Trip::ReverseRotation, 1U},
    {"stall_under_load", 20.0f, 2.6e7f, [](int k) { return at(k, rotor_record_below(limits().stallSpeedRpm), 20.0f); },
     0.0f, false, Trip::StallUnderLoad, limits().stallSteps},
    {"pitch_actuator_stuck", 12.0f, 0.0f, [](int k) { return at(k, kRunningSpeed, 12.0f); },
     static_cast<float>(40.0 * kRadPerDegree), true, Trip::PitchActuatorStuck, limits().pitchStuckSteps},
    {"measured_pitch_not_a_number", 12.0f, 0.0f, [](int k) { return at(k, kRunningSpeed, 12.0f); }, kNaNf, true,
     Trip::MeasurementNotFinite, limits().nonFiniteSteps},
};

std::vector<std::string> last_debug_fields(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    last = line;
  }
  std::vector<std::string> fields;
  std::istringstream l(last);
  for (std::string f; std::getline(l, f, ',');) {
    fields.push_back(f);
  }
  return fields;
}

class DisconSupervisorTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(DisconSupervisorTrip, TripsAtItsLimitWithOneWarningThenShutsDownAtTheRateLimits) {
  const TripCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  host.set_record(23, c.firstTorque);
  reference.set_first_call_generator_torque(c.firstTorque);
  const Measurements first = at(0, kRunningSpeed, c.wind);
  host.set_measurements(first);
  ASSERT_EQ(host.call(0, parameters).fail, 0);
  reference.step(first);
  host.set_measurements(at(1, kRunningSpeed, c.wind));
  reference.step(at(1, kRunningSpeed, c.wind));
  ostrel::discon::testing::expect_outputs(host.call(1), reference.demands(), "step 1");
  if (c.holdPitch) {
    host.hold_blade_pitch(c.heldPitchRad);
  }

  for (uint32_t n = 1; n < c.held; ++n) {
    const int k = static_cast<int>(n) + 1;
    host.set_measurements(c.condition(k));
    reference.step(c.condition(k));
    const CallResult r = host.call(1);
    ASSERT_EQ(r.fail, 0) << "step " << k << ": " << r.message;
    ostrel::discon::testing::expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
  // the trip: the shutdown from the last demands sent, the law's commands set aside
  double pitch = reference.controller().outputs().PitchCmd;
  double torque = reference.controller().outputs().TorqueCmd;
  const int tripStep = static_cast<int>(c.held) + 1;
  host.set_measurements(c.condition(tripStep));
  CallResult r = host.call(1);
  ASSERT_EQ(r.fail, 1) << r.message;
  EXPECT_NE(r.message.find(std::string("the supervisor tripped on ") + ostrel::trip_name(c.trip)), std::string::npos)
      << r.message;
  EXPECT_NE(r.message.find("at time " + std::to_string(tripStep / 100) + "."), std::string::npos) << r.message;

  const ostrel::SupervisorLimits &l = defaults().limits();
  for (int k = tripStep; k < tripStep + 4000; ++k) {
    if (k > tripStep) {
      host.set_measurements(c.condition(k));
      r = host.call(1);
      ASSERT_EQ(r.fail, 0) << "quiet after the trip, step " << k << ": " << r.message;
    }
    pitch = std::fmin(pitch + l.pitchRateDegPerStep, l.featherPitchDeg);
    const double rpm = static_cast<double>(c.condition(k).rotorSpeed) * kRpmPerRadPerS;
    torque = rpm < defaults().thresholds().disconnectSpeedRpm ? 0.0 : std::fmax(torque - l.torqueRateNmPerStep, 0.0);
    ostrel::discon::testing::expect_outputs(r, {static_cast<float>(pitch * kRadPerDegree), static_cast<float>(torque)},
                                "shutdown step " + std::to_string(k));
    if (HasFailure()) {
      FAIL() << "stopped at step " << k;
    }
  }
  EXPECT_EQ(host.record(45), static_cast<float>(90.0 * kRadPerDegree));
  EXPECT_EQ(host.record(47), 0.0f);
  ASSERT_EQ(host.call(-1).fail, 0);
  const std::vector<std::string> fields =
      last_debug_fields(ostrel::discon::testing::read_file(folder.file("debug.csv")));
  ASSERT_EQ(fields.size(),
            13U + static_cast<std::size_t>(ostrel::discon::kDebugSignalColumns));  // the trip after the demands
  EXPECT_EQ(fields[12], std::to_string(static_cast<uint32_t>(c.trip)));
}

INSTANTIATE_TEST_SUITE_P(Table, DisconSupervisorTrip, ::testing::ValuesIn(kTrips),
                         [](const ::testing::TestParamInfo<TripCase> &p) { return std::string(p.param.name); });

// The law's torque ceiling and a stalled rotor, then reverse rotation: with
// Supervisor off the demands stay the bare law's, bit for bit.
TEST(DisconSupervisorOff, GivesTheBareLawsDemandsBitForBit) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "off Supervisor\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  host.set_record(23, 2.6e7f);
  reference.set_first_call_generator_torque(2.6e7f);
  for (int k = 0; k <= 3000; ++k) {
    const float speed = static_cast<float>(5.0 - 0.003 * k) / static_cast<float>(kRpmPerRadPerS);
    const Measurements m = at(k, speed, 20.0f);
    host.set_measurements(m);
    reference.step(m);
    const CallResult r = host.call(k == 0 ? 0 : 1, parameters);
    ASSERT_EQ(r.fail, 0) << "step " << k << ": " << r.message;
    ostrel::discon::testing::expect_outputs(r, reference.demands(), "step " + std::to_string(k));
    if (HasFailure()) {
      FAIL() << "stopped at step " << k;
    }
  }
  EXPECT_LT(static_cast<double>(host.record(21)), 0.0);
}

// The stalled run again, checkpointed after its trip: a fresh copy restores
// it tripped and continues the shutdown without a second warning; the same
// checkpoint in the format before the supervisor restores it running, as the
// bare law.
TEST(DisconSupervisorCheckpoint, ATrippedCheckpointRestoresTrippedAnOlderOneRunning) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "! defaults\nhost StartMode\n");
  const std::string checkpoint = folder.file("tripped.chkp");
  const float reverse = -0.05f;
  std::vector<float> pitchAfter;
  std::vector<float> torqueAfter;
  std::vector<float> lawPitch;  // the same run with Supervisor off: the law's demands
  std::vector<float> lawTorque;
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(at(0, kRunningSpeed, 12.0f));
    ASSERT_EQ(host.call(0, folder.write("off.in", "off Supervisor\n")).fail, 0);
    for (int k = 1; k <= 200; ++k) {
      host.set_measurements(at(k, k == 1 ? reverse : kRunningSpeed, 12.0f));
      ASSERT_EQ(host.call(1).fail, 0);
      lawPitch.push_back(host.record(45));
      lawTorque.push_back(host.record(47));
    }
  }
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(at(0, kRunningSpeed, 12.0f));
    ASSERT_EQ(host.call(0, parameters).fail, 0);
    host.set_measurements(at(1, reverse, 12.0f));
    ASSERT_EQ(host.call(1).fail, 1);
    for (int k = 2; k <= 100; ++k) {
      host.set_measurements(at(k, kRunningSpeed, 12.0f));
      ASSERT_EQ(host.call(1).fail, 0);
    }
    ASSERT_EQ(host.call(-8, checkpoint).fail, 0);
    for (int k = 101; k <= 200; ++k) {
      host.set_measurements(at(k, kRunningSpeed, 12.0f));
      ASSERT_EQ(host.call(1).fail, 0);
      pitchAfter.push_back(host.record(45));
      torqueAfter.push_back(host.record(47));
    }
  }
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(at(100, kRunningSpeed, 12.0f));
    ASSERT_EQ(host.call(-9, checkpoint).fail, 0);
    for (int k = 101; k <= 200; ++k) {
      host.set_measurements(at(k, kRunningSpeed, 12.0f));
      const CallResult r = host.call(1);
      ASSERT_EQ(r.fail, 0) << r.message;
      ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(45), pitchAfter[static_cast<std::size_t>(k - 101)]))
          << k;
      ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(47), torqueAfter[static_cast<std::size_t>(k - 101)]))
          << k;
    }
  }

  // The same checkpoint in the layout of version 3, which holds no supervisor.
  const std::string bytes = ostrel::discon::testing::as_version(ostrel::discon::testing::read_file(checkpoint), 3);
  const std::string older = folder.file("version3.chkp");
  ostrel::discon::testing::write_binary(older, bytes);

  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(at(100, kRunningSpeed, 12.0f));
  CallResult r = host.call(-9, older);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(45), lawPitch[99]));
  EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(47), lawTorque[99]));
  for (int k = 101; k <= 200; ++k) {
    host.set_measurements(at(k, kRunningSpeed, 12.0f));
    r = host.call(1);
    ASSERT_EQ(r.fail, 0) << r.message;
    ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(45), lawPitch[static_cast<std::size_t>(k - 1)])) << k;
    ASSERT_TRUE(ostrel::discon::testing::same_bits(host.record(47), lawTorque[static_cast<std::size_t>(k - 1)])) << k;
  }
}

}  // namespace
