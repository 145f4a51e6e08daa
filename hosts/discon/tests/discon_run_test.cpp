// Whole runs through the loaded adapter, as simulators drive it: the demands
// written back equal an ostrel::Controller of the core stepped with the same
// converted measurements, bit for bit, under each host convention.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "ostrel/parameter_set.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostConventions;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::Measurements;
using ostrel::discon::testing::ReferenceTurbine;
using ostrel::discon::testing::ScratchFolder;

struct RunCase {
  const char *name;
  HostConventions conventions;
  std::string parameters;  // the parameter file's contents
  double gearboxRatio;
  bool generatorSource;
  double startTime;  // s
  int repeatEvery;   // every n-th step is called twice (0: never)
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class DisconRun : public ::testing::TestWithParam<RunCase> {};

// One turbine, 3000 steps (30 s), every output record checked on every call.
TEST_P(DisconRun, FollowsTheCoreBitForBit) {
  const RunCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameterFile = folder.write("ostrel.in", c.parameters);
  DisconLibrary lib;
  HostEmulator host(lib.discon(), c.conventions);
  ReferenceTurbine reference(c.gearboxRatio, c.generatorSource);

  const Measurements first = ostrel::discon::testing::turbine_run(0, c.startTime, c.gearboxRatio);
  host.set_measurements(first);
  CallResult r = host.call(0, parameterFile);
  reference.step(first);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_EQ(r.message, "");
  expect_outputs(r, reference.demands(), "first call");
  EXPECT_GT(reference.demands().torque, 0.0f) << "the first call must not leave zero demands";

  for (int k = 1; k <= 3000; ++k) {
    const Measurements m = ostrel::discon::testing::turbine_run(k, c.startTime, c.gearboxRatio);
    host.set_measurements(m);
    r = host.call(1);
    reference.step(m);
    ASSERT_EQ(r.fail, 0) << "step " << k << ": " << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
    if (c.repeatEvery > 0 && k % c.repeatEvery == 0) {
      // The same step again, with other measurements: no step, same demands.
      Measurements again = m;
      again.rotorSpeed *= 1.5f;
      again.generatorSpeed *= 1.5f;
      again.hubWindSpeed += 3.0f;
      host.set_measurements(again);
      r = host.call(1);
      ASSERT_EQ(r.fail, 0) << r.message;
      expect_outputs(r, reference.demands(), "repeated step " + std::to_string(k));
    }
    if (HasFailure()) {
      FAIL() << "stopped at step " << k;
    }
  }
  r = host.call(-1);
  EXPECT_EQ(r.fail, 0) << r.message;
  ostrel::discon::testing::expect_no_record_written(r, "final call");
}

const RunCase kRuns[] = {
    {"extended_array", {}, "! all defaults\n1 GearboxRatio\n", 1.0, false, 0.0, 0},
    {"lengths_without_null", {3300, 1024, false}, "1.0  GearboxRatio\n", 1.0, false, 0.0, 0},
    {"short_array_without_size_record", {85, 1024, true}, "host StartMode\n", 1.0, false, 0.0, 0},
    {"generator_speed_geared", {}, "97.0 GearboxRatio ! geared\ngenerator RotorSpeedSource\n", 97.0, true, 0.0, 0},
    {"rotor_speed_geared", {}, "50 GearboxRatio\nrotor RotorSpeedSource\n", 50.0, false, 0.0, 0},
    {"repeated_calls", {}, "rotor RotorSpeedSource\n", 1.0, false, 0.0, 3},
    // a float time resolves only about 2.4e-4 s here
    {"late_start_with_repeats", {}, "1.0 GearboxRatio\n", 1.0, false, 3600.0, 7},
    {"late_start_geared", {3300, 64, false}, "2.5 GearboxRatio\ngenerator RotorSpeedSource\n", 2.5, true, 30000.0, 5},
};

INSTANTIATE_TEST_SUITE_P(HostConventions, DisconRun, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase> &run) { return std::string(run.param.name); });

// Without a parameter file name the adapter runs with its defaults and says so.
TEST(DisconRunDefaults, NoParameterFileWarnsAndRunsWithDefaults) {
  for (const bool countNull : {true, false}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon(), {3300, 1024, countNull});
    ReferenceTurbine reference;
    const Measurements first = ostrel::discon::testing::turbine_run(0, 0.0, 1.0);
    host.set_measurements(first);
    CallResult r = host.call(0, "");
    reference.step(first);
    EXPECT_EQ(r.fail, 1);
    EXPECT_EQ(r.message.rfind("Ostrel: ", 0), 0U) << r.message;
    EXPECT_NE(r.message.find("defaults"), std::string::npos) << r.message;
    expect_outputs(r, reference.demands(), "first call");
    for (int k = 1; k <= 100; ++k) {
      const Measurements m = ostrel::discon::testing::turbine_run(k, 0.0, 1.0);
      host.set_measurements(m);
      r = host.call(1);
      reference.step(m);
      ASSERT_EQ(r.fail, 0) << r.message;
      expect_outputs(r, reference.demands(), "step " + std::to_string(k));
    }
  }
}

// A Fortran host may pad the name with blanks before the null.
TEST(DisconRunDefaults, BlankPaddedParameterFileNameIsTrimmed) {
  ScratchFolder folder;
  const std::string parameterFile = folder.write("ostrel.in", "50 GearboxRatio\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference(50.0);
  const Measurements first = ostrel::discon::testing::turbine_run(0, 0.0, 50.0);
  host.set_measurements(first);
  const CallResult r = host.call(0, parameterFile + "    ");
  reference.step(first);
  ASSERT_EQ(r.fail, 0) << r.message;
  expect_outputs(r, reference.demands(), "first call");
}

// One copy of the library file per turbine: each copy holds its own controller.
TEST(DisconRunTurbines, TwoCopiesRunTwoTurbinesApart) {
  DisconLibrary libA;
  DisconLibrary libB;
  HostEmulator hostA(libA.discon());
  HostEmulator hostB(libB.discon());
  ReferenceTurbine referenceA;
  ReferenceTurbine referenceB;
  const auto turbineB = [](int k) {
    Measurements m = ostrel::discon::testing::turbine_run(k + 5000, 0.0, 1.0);
    m.time = ostrel::discon::testing::turbine_run(k, 0.0, 1.0).time;
    return m;
  };
  for (int k = 0; k <= 500; ++k) {
    const Measurements a = ostrel::discon::testing::turbine_run(k, 0.0, 1.0);
    const Measurements b = turbineB(k);
    hostA.set_measurements(a);
    hostB.set_measurements(b);
    const CallResult ra = hostA.call(k == 0 ? 0 : 1);
    const CallResult rb = hostB.call(k == 0 ? 0 : 1);
    referenceA.step(a);
    referenceB.step(b);
    ASSERT_GE(ra.fail, 0) << ra.message;
    ASSERT_GE(rb.fail, 0) << rb.message;
    expect_outputs(ra, referenceA.demands(), "turbine A step " + std::to_string(k));
    expect_outputs(rb, referenceB.demands(), "turbine B step " + std::to_string(k));
  }
}

// After the final call, a first call starts a new run on a fresh controller.
TEST(DisconRunLifecycle, FirstCallAfterFinalCallStartsAfresh) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  for (int run = 0; run < 2; ++run) {
    ReferenceTurbine reference;
    if (run == 1) {
      // the second run starts where the first left the turbine: its last
      // demands are the pitch and generator torque the host measures
      reference.set_first_call_pitch(host.record(45));
      reference.set_first_call_generator_torque(host.record(47));
    }
    for (int k = 0; k <= 300; ++k) {
      const Measurements m = ostrel::discon::testing::turbine_run(k + 1000 * run, 0.0, 1.0);
      Measurements timed = m;
      timed.time = ostrel::discon::testing::turbine_run(k, 0.0, 1.0).time;
      host.set_measurements(timed);
      const CallResult r = host.call(k == 0 ? 0 : 1);
      reference.step(timed);
      ASSERT_GE(r.fail, 0) << r.message;
      expect_outputs(r, reference.demands(), "run " + std::to_string(run) + " step " + std::to_string(k));
    }
    EXPECT_EQ(host.call(-1).fail, 0);
  }
}

// The fields of one CSV line.
std::vector<std::string> csv_fields(const std::string &line) {
  std::vector<std::string> fields;
  std::istringstream text(line);
  std::string field;
  while (std::getline(text, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

// A field read back exactly as a float or binary64 (Real), compared by bits.
template <typename Real>
::testing::AssertionResult reads_back(const std::string &field, Real expected) {
  Real v{};
  const auto result = std::from_chars(field.data(), field.data() + field.size(), v);
  if (result.ec != std::errc() || result.ptr != field.data() + field.size()) {
    return ::testing::AssertionFailure() << "'" << field << "' is no number";
  }
  if (std::memcmp(&v, &expected, sizeof v) != 0) {
    return ::testing::AssertionFailure() << "'" << field << "' differs from the expected bits";
  }
  return ::testing::AssertionSuccess();
}

// A field that is the integer `expected` written out.
::testing::AssertionResult reads_as_integer(const std::string &field, int expected) {
  if (field != std::to_string(expected)) {
    return ::testing::AssertionFailure() << "'" << field << "' is not " << expected;
  }
  return ::testing::AssertionSuccess();
}

// The debug file's columns after the demands: the step's other signals, each
// as it must read back.
using SignalCheck = ::testing::AssertionResult (*)(const std::string &field, const ostrel::StepSignals &s);
const std::pair<const char *, SignalCheck> kAppendedSignals[] = {
    {"speed_reference_rpm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.speedReferenceRpm); }},
    {"pitch_error_rpm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.pitchErrorRpm); }},
    {"minimum_pitch_deg", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.minimumPitchDeg); }},
    {"minimum_pitch_looked_up",
     [](const std::string &f, const ostrel::StepSignals &s) { return reads_as_integer(f, s.minimumPitchLookedUp ? 1 : 0); }},
    {"strong_wind", [](const std::string &f, const ostrel::StepSignals &s) { return reads_as_integer(f, s.strongWind ? 1 : 0); }},
    {"limit_region", [](const std::string &f, const ostrel::StepSignals &s) { return reads_as_integer(f, s.limitRegion); }},
    {"setpoint_region", [](const std::string &f, const ostrel::StepSignals &s) { return reads_as_integer(f, s.setpointRegion); }},
    {"torque_lower_limit_nm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.torqueLowerLimitNm); }},
    {"torque_upper_limit_nm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.torqueUpperLimitNm); }},
    {"speed_setpoint_rpm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.speedSetpointRpm); }},
    {"torque_setpoint_nm", [](const std::string &f, const ostrel::StepSignals &s) { return reads_back(f, s.torqueSetpointNm); }},
};

// The file's own columns, whose names and order stay, the supervisor's trip,
// then the appended signals.
std::string expected_header() {
  std::string header =
      "time_s,generator_speed_radps,rotor_speed_radps,hub_wind_speed_mps,rotor_speed_rpm,wind_speed_mps,"
      "filtered_rotor_speed_rpm,filtered_wind_speed_mps,pitch_cmd_deg,torque_cmd_Nm,pitch_demand_rad,"
      "generator_torque_demand_Nm,supervisor_trip";
  for (const auto &column : kAppendedSignals) {
    header += std::string(",") + column.first;
  }
  return header;
}

// The debug file: a header and one line per step (repeated calls add none),
// every number reading back to the bits the controller computed, the rotor
// speed in rpm included (the demands, rounded to float32, cannot show a
// conversion one binary64 ulp off), and every signal of the step; at the
// first call, of the law's step at the host's operating point.
struct DebugCase {
  const char *name;
  const char *parameters;
  double gearboxRatio;
  bool generatorSource;
};

void PrintTo(const DebugCase &c, std::ostream *os) { *os << c.name; }

class DisconRunDebugFile : public ::testing::TestWithParam<DebugCase> {};

TEST_P(DisconRunDebugFile, LogsEveryStepExactly) {
  const DebugCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameterFile = folder.write("ostrel.in", c.parameters);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference(c.gearboxRatio, c.generatorSource);
  struct Expected {
    Measurements m;
    double rpm;
    ostrel::StepSignals signals;
    double pitch, torque;
    ostrel::discon::testing::Demands demands;
  };
  std::vector<Expected> expected;
  for (int k = 0; k <= 200; ++k) {
    const Measurements m = ostrel::discon::testing::turbine_run(k, 0.0, c.gearboxRatio);
    host.set_measurements(m);
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameterFile : "");
    ASSERT_EQ(r.fail, 0) << r.message;
    if (k % 10 == 0) {
      ASSERT_EQ(host.call(1).fail, 0);  // a repeated call: no line
    }
    const double omega = c.generatorSource ? static_cast<double>(m.generatorSpeed) / c.gearboxRatio
                                           : static_cast<double>(m.rotorSpeed);
    const double rpm = omega * (30.0 / ostrel::kPi);
    const ostrel::StepSignals signals = reference.step(m);
    expected.push_back({m, rpm, signals, reference.controller().outputs().PitchCmd,
                        reference.controller().outputs().TorqueCmd, reference.demands()});
  }
  ASSERT_EQ(host.call(-1).fail, 0);

  std::istringstream log(ostrel::discon::testing::read_file(folder.file("debug log.csv")));
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_EQ(line, std::string("# ostrel parameter set ") +
                      ostrel::fingerprint_text(ostrel::fingerprint(ostrel::builtin_parameters())).digits);
  ASSERT_TRUE(std::getline(log, line));
  ASSERT_EQ(line, expected_header());
  const std::size_t columns = csv_fields(line).size();
  ASSERT_EQ(columns, 13U + std::size(kAppendedSignals));
  for (const Expected &e : expected) {
    ASSERT_TRUE(std::getline(log, line)) << "line missing at time " << e.m.time;
    const std::vector<std::string> f = csv_fields(line);
    ASSERT_EQ(f.size(), columns) << line;
    EXPECT_TRUE(reads_back(f[0], e.m.time)) << line;
    EXPECT_TRUE(reads_back(f[1], e.m.generatorSpeed)) << line;
    EXPECT_TRUE(reads_back(f[2], e.m.rotorSpeed)) << line;
    EXPECT_TRUE(reads_back(f[3], e.m.hubWindSpeed)) << line;
    EXPECT_TRUE(reads_back(f[4], e.rpm)) << line;
    EXPECT_TRUE(reads_back(f[5], static_cast<double>(e.m.hubWindSpeed))) << line;
    EXPECT_TRUE(reads_back(f[6], e.signals.filteredRotorSpeedRpm)) << line;
    EXPECT_TRUE(reads_back(f[7], e.signals.filteredWindSpeedMps)) << line;
    EXPECT_TRUE(reads_back(f[8], e.pitch)) << line;
    EXPECT_TRUE(reads_back(f[9], e.torque)) << line;
    EXPECT_TRUE(reads_back(f[10], e.demands.pitch)) << line;
    EXPECT_TRUE(reads_back(f[11], e.demands.torque)) << line;
    EXPECT_EQ(f[12], "0") << line;  // nothing tripped
    for (std::size_t i = 0; i < std::size(kAppendedSignals); ++i) {
      EXPECT_TRUE(kAppendedSignals[i].second(f[13 + i], e.signals)) << kAppendedSignals[i].first << " in " << line;
    }
  }
  EXPECT_FALSE(std::getline(log, line)) << "extra line " << line;
}

const DebugCase kDebugCases[] = {
    {"rotor_speed", "\"debug log.csv\"  DebugFile  ! beside this file\n", 1.0, false},
    {"generator_speed", "97 GearboxRatio\ngenerator RotorSpeedSource\n'debug log.csv' DebugFile\n", 97.0, true},
};

INSTANTIATE_TEST_SUITE_P(Sources, DisconRunDebugFile, ::testing::ValuesIn(kDebugCases),
                         [](const ::testing::TestParamInfo<DebugCase> &p) { return std::string(p.param.name); });

// The debug file of a running simulation, read as a host that crashed would
// leave it: after every call its last line is less than one second of
// simulated time older than the call, and every line in it is whole.
TEST(DisconRunDebugFileWhileRunning, EndsLessThanOneSecondBeforeTheLastCall) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  std::size_t longestWait = 0;
  for (int k = 0; k <= 350; ++k) {
    const Measurements m = ostrel::discon::testing::turbine_run(k, 0.0, 1.0);
    host.set_measurements(m);
    ASSERT_GE(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0);
    const std::string text = ostrel::discon::testing::read_file(folder.file("debug.csv"));
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n') << "a cut line at step " << k;
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    ASSERT_GE(lines, ostrel::discon::testing::kDebugHeaderLines + 1U) << "the first step's line is written at once";
    const std::size_t lastLineStart = text.rfind('\n', text.size() - 2) + 1;
    const std::string lastLine = text.substr(lastLineStart);
    float lastTime = 0.0f;
    std::from_chars(lastLine.data(), lastLine.data() + lastLine.size(), lastTime);
    EXPECT_LT(static_cast<double>(m.time) - static_cast<double>(lastTime), 1.0) << "step " << k;
    // lines: the header and steps 0..k
    longestWait =
        std::max(longestWait, static_cast<std::size_t>(k) + 1U + ostrel::discon::testing::kDebugHeaderLines - lines);
  }
  EXPECT_GT(longestWait, 1U) << "the lines wait in the buffer";
  ASSERT_EQ(host.call(-1).fail, 0);
  const std::string text = ostrel::discon::testing::read_file(folder.file("debug.csv"));
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
            ostrel::discon::testing::kDebugHeaderLines + 351)
      << "the final call writes every line";
}

}  // namespace
