// Every error the adapter reports: a fatal status, a message that starts with
// "Ostrel: ", names what was wrong and fits the host's buffer, no record
// written, and a controller left as it was (the next good call continues as
// if the failed one had never been made).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "path_case.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostConventions;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::Measurements;
using ostrel::discon::testing::ReferenceTurbine;
using ostrel::discon::testing::ScratchFolder;
using ostrel::discon::testing::expect_fatal;
using ostrel::discon::testing::path_case_name;
using ostrel::discon::testing::PathCase;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A turbine the tests run, beside its reference.
struct Turbine {
  explicit Turbine(HostConventions conventions = {}) : host(lib.discon(), conventions) {}

  CallResult start(const std::string &parameterFile) {
    host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
    return host.call(0, parameterFile);
  }
  // A good call of step k (status 0 for k = 0) and the reference's step.
  void expect_good_step(int k, const std::string &where) {
    ostrel::discon::testing::expect_good_step(host, reference, k, where);
  }
  void run_to(int last) {
    for (; next <= last; ++next) {
      expect_good_step(next, "step " + std::to_string(next));
    }
  }
  // Steps after a start of the test's own, unchecked against the reference.
  void continue_to(int last) {
    for (int k = 1; k <= last; ++k) {
      host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
      ASSERT_EQ(host.call(1).fail, 0) << "step " << k;
    }
  }

  DisconLibrary lib;
  HostEmulator host;
  ReferenceTurbine reference;
  int next = 0;
};

// --- the parameter file, read on the first call -------------------------------

struct ParameterCase {
  const char *name;
  const char *contents;  // nullptr: no file at all
  std::vector<std::string> fragments;
};

void PrintTo(const ParameterCase &c, std::ostream *os) { *os << c.name; }

class DisconParameterErrors : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(DisconParameterErrors, FailTheFirstCallAndLeaveTheAdapterUnstarted) {
  const ParameterCase &c = GetParam();
  ScratchFolder folder;
  const std::string path = c.contents == nullptr ? folder.file("absent.in") : folder.write("ostrel.in", c.contents);
  for (const bool countNull : {true, false}) {
    Turbine t({3300, 1024, countNull});
    std::vector<std::string> fragments = c.fragments;
    fragments.push_back(path);
    expect_fatal(t.start(path), fragments, c.name);
    t.run_to(20);  // a first call without a parameter file then starts normally
  }
}

const ParameterCase kParameterCases[] = {
    {"missing_file", nullptr, {"cannot open the parameter file"}},
    {"unknown_setting", "1.0 GearboxRatio\n42 PitchGain ! not ours\n", {"line 2", "unknown setting 'PitchGain'"}},
    {"ratio_not_a_number", "abc GearboxRatio\n", {"line 1", "GearboxRatio is 'abc'"}},
    {"ratio_zero", "! ratio\n0 GearboxRatio\n", {"line 2", "GearboxRatio is '0'"}},
    {"ratio_negative", "-97 GearboxRatio\n", {"line 1", "GearboxRatio is '-97'"}},
    {"ratio_nan", "nan GearboxRatio\n", {"line 1", "GearboxRatio", "a number from 0.001 to 10000"}},
    {"ratio_infinite", "inf GearboxRatio\n", {"line 1", "GearboxRatio", "a number from 0.001 to 10000"}},
    // ratios that would make the torque demand or the rotor speed overflow
    {"ratio_tiny", "1e-300 GearboxRatio\n", {"line 1", "GearboxRatio is '1e-300'", "from 0.001 to 10000"}},
    {"ratio_subnormal", "4.9e-324 GearboxRatio\n", {"GearboxRatio is '4.9e-324'", "from 0.001"}},
    {"ratio_just_below_the_least", "0.000999 GearboxRatio\n", {"GearboxRatio is '0.000999'"}},
    {"ratio_just_above_the_greatest", "10000.01 GearboxRatio\n", {"GearboxRatio is '10000.01'", "to 10000"}},
    {"ratio_huge", "1e300 GearboxRatio\n", {"GearboxRatio is '1e300'"}},
    {"ratio_trailing_text", "97.0x GearboxRatio\n", {"line 1", "GearboxRatio is '97.0x'"}},
    {"ratio_empty", "'' GearboxRatio\n", {"line 1", "GearboxRatio is ''"}},
    {"source_unknown", "\n# source\nstator RotorSpeedSource\n", {"line 3", "RotorSpeedSource is 'stator'"}},
    {"name_missing", "97.0\n", {"line 1", "found only '97.0'"}},
    {"quote_open", "\"debug.csv DebugFile\n", {"line 1", "quote"}},
    {"start_mode_unknown", "resting StartMode\n", {"line 1", "StartMode is 'resting'", "host", "rest"}},
    {"supervisor_unknown", "! settings\nyes Supervisor\n", {"line 2", "Supervisor is 'yes'", "on", "off"}},
    {"typo_in_a_setting", "1.0 GearboxRatio\ngenerator RotorSpeedSorce\n",
     {"line 2", "unknown setting 'RotorSpeedSorce'", "StartMode"}},
    {"another_controllers_file",
     "! Controller parameter input file for another turbine\n"
     "0                   ! LoggingLevel      - {0: write no debug files}\n"
     "1                   ! F_LPFType         - {1: first-order low-pass}\n",
     {"is not an Ostrel parameter file", "names none of the adapter's settings", "line 2"}},
    {"another_controllers_file_of_names", "0 LoggingLevel\n2 F_NotchType\n",
     {"is not an Ostrel parameter file", "unknown setting 'LoggingLevel'"}},
    {"empty_file", "", {"is not an Ostrel parameter file", "names none of the adapter's settings", "it is empty"}},
    {"comments_only", "! Ostrel DISCON settings\n# none\n\n   \t\n   ! indented\n",
     {"is not an Ostrel parameter file", "holds only comments and blank lines"}},
    {"byte_order_mark_only", "\xEF\xBB\xBF", {"is not an Ostrel parameter file", "only comments"}},
    // a CR alone ends a line: the error is on the third
    {"old_mac_line_ends", "rotor RotorSpeedSource\r\rbad GearboxRatio\r", {"line 3", "GearboxRatio is 'bad'"}},
    {"byte_order_mark_inside_a_line", "1.0 GearboxRatio\n\xEF\xBB\xBFrotor RotorSpeedSource\n",
     {"line 2", "RotorSpeedSource is '<U+FEFF>rotor'"}},
    {"control_character_in_a_value", "1.0\x01 GearboxRatio\n", {"GearboxRatio is '1.0<0x01>'"}},
    {"setting_twice", "97 GearboxRatio\nrotor RotorSpeedSource\n98 GearboxRatio\n",
     {"line 3", "GearboxRatio is set again (first on line 1)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconParameterErrors, ::testing::ValuesIn(kParameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase> &p) { return std::string(p.param.name); });

// What the parameter file's name may name instead of a file: refused at
// once, without reading (a device gives bytes for ever, a FIFO without a
// writer would block).
TEST(DisconParameterErrorsUnreadable, NoFileIsRefusedSayingWhatItIs) {
  ScratchFolder folder;
  struct {
    std::string path;
    std::string fragment;
  } cases[] = {
      {folder.path().string(), "is a directory"},
#if !defined(_WIN32)
      {"/dev/zero", "'/dev/zero' is a device"},
      {folder.file("pipe"), "is a FIFO"},
#endif
  };
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
#endif
  for (const auto &c : cases) {
    Turbine t;
    expect_fatal(t.start(c.path), {"the parameter file '" + c.path + "'", c.fragment}, c.path);
    t.run_to(5);
  }
}

TEST(DisconParameterErrorsUnreadable, FileTooLargeForSettingsIsRefused) {
  ScratchFolder folder;
  const std::string path = folder.write("ostrel.in", "97 GearboxRatio\n" + std::string(1048576, '!'));
  Turbine t;
  expect_fatal(t.start(path), {"the parameter file '" + path + "' holds 1048592 bytes", "at most 1048576"}, "large");
  t.run_to(5);
}

#if !defined(_WIN32)
// A DebugFile is written only where no other file's contents are lost.
class DisconDebugFileRefusal : public ::testing::TestWithParam<PathCase> {};  // the DebugFile's paths

TEST_P(DisconDebugFileRefusal, StopsTheFirstCallAndLeavesTheFileAsItWas) {
  const PathCase &c = GetParam();
  ScratchFolder folder;
  const std::string debugFile = c.make(folder);
  const std::string parameters = folder.file("ostrel.in");
  if (!std::filesystem::exists(parameters)) {
    folder.write("ostrel.in", "'" + debugFile + "' DebugFile\n");
  }
  const std::string before =
      std::filesystem::is_regular_file(debugFile) ? ostrel::discon::testing::read_file(debugFile) : "";
  Turbine t;
  expect_fatal(t.start(parameters), c.fragments, c.name);
  if (std::filesystem::is_regular_file(debugFile)) {
    EXPECT_EQ(ostrel::discon::testing::read_file(debugFile), before);
  }
  t.run_to(5);
}

const PathCase kDebugRefusals[] = {
    {"parameter_file",
     [](const ScratchFolder &f) {
       f.write("ostrel.in", "ostrel.in DebugFile\n");
       return f.file("ostrel.in");
     },
     {"is the parameter file itself"}},
    {"other_file", [](const ScratchFolder &f) { return f.write("results.csv", "a,b\n1,2\n"); },
     {"exists and is not an Ostrel debug file"}},
    {"directory",
     [](const ScratchFolder &f) {
       std::filesystem::create_directory(f.file("logs"));
       return f.file("logs");
     },
     {"is a directory"}},
    {"device", [](const ScratchFolder &) { return std::string("/dev/full"); }, {"'/dev/full' is a device"}},
    {"fifo",
     [](const ScratchFolder &f) {
       ::mkfifo(f.file("pipe").c_str(), 0600);
       return f.file("pipe");
     },
     {"is a FIFO"}},
    {"unwritable_folder", [](const ScratchFolder &f) { return f.file("no such folder/debug.csv"); },
     {"cannot open the debug file"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconDebugFileRefusal, ::testing::ValuesIn(kDebugRefusals),
                         path_case_name);

// Two turbines whose parameter files name one debug file: the second is
// refused while the first writes it, and may take it once the first ends.
TEST(DisconDebugFileShared, SecondTurbineIsRefusedWhileTheFirstWrites) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  Turbine first;
  ASSERT_EQ(first.start(parameters).fail, 0);
  first.continue_to(10);
  Turbine second;
  expect_fatal(second.start(parameters), {"debug.csv", "another running copy", "a DebugFile of its own"}, "shared");
  ASSERT_EQ(first.host.call(-1).fail, 0);
  EXPECT_EQ(second.start(parameters).fail, 0);
}

// An earlier run's debug file is replaced by the new run's.
TEST(DisconDebugFileShared, EarlierDebugFileIsReplaced) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  for (int run = 0; run < 2; ++run) {
    Turbine t;
    ASSERT_EQ(t.start(parameters).fail, 0);
    t.continue_to(run == 0 ? 30 : 10);
    ASSERT_EQ(t.host.call(-1).fail, 0);
  }
  EXPECT_EQ(ostrel::discon::testing::line_count(folder.file("debug.csv")),
            ostrel::discon::testing::kDebugHeaderLines + 11U);
}

// A debug file of the twelve own columns only, as an adapter that logged no
// other signal wrote it: still a debug file, so a first call replaces it, and
// a restart begins it anew rather than add longer lines under its header.
const char kOwnColumnsOnly[] =
    "time_s,generator_speed_radps,rotor_speed_radps,hub_wind_speed_mps,rotor_speed_rpm,wind_speed_mps,"
    "filtered_rotor_speed_rpm,filtered_wind_speed_mps,pitch_cmd_deg,torque_cmd_Nm,pitch_demand_rad,"
    "generator_torque_demand_Nm\n0,0,0,0,0,0,0,0,0,0,0,0\n";

// The column names: the line after the fingerprint's.
std::string column_line(const std::string &path) {
  const std::string text = ostrel::discon::testing::read_file(path);
  const std::size_t from = text.find('\n') + 1;
  return text.substr(from, text.find('\n', from) - from);
}

TEST(DisconDebugFileOwnColumnsOnly, FirstCallReplacesIt) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  folder.write("debug.csv", kOwnColumnsOnly);
  Turbine t;
  ASSERT_EQ(t.start(parameters).fail, 0);
  t.continue_to(10);
  ASSERT_EQ(t.host.call(-1).fail, 0);
  EXPECT_EQ(ostrel::discon::testing::line_count(folder.file("debug.csv")),
            ostrel::discon::testing::kDebugHeaderLines + 11U);
  const std::string header = column_line(folder.file("debug.csv"));
  EXPECT_GT(header.size(), std::strlen(kOwnColumnsOnly)) << header;
  EXPECT_EQ(header.rfind("time_s,generator_speed_radps,", 0), 0U) << header;
}

// A checkpoint of this adapter knows the bytes of its own debug file: a file
// of the first twelve columns only, put in its place, is another run's and is
// left as it is, never cut.
TEST(DisconDebugFileOwnColumnsOnly, RestartRefusesItAsAnotherRunsFile) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  const std::string checkpoint = folder.file("turbine.chkp");
  {
    Turbine t;
    ASSERT_EQ(t.start(parameters).fail, 0);
    t.continue_to(10);
    ASSERT_EQ(t.host.call(-8, checkpoint).fail, 0);
    ASSERT_EQ(t.host.call(-1).fail, 0);
  }
  std::string longer = kOwnColumnsOnly;  // longer than the log at the checkpoint
  for (int line = 0; line < 400; ++line) {
    longer += "0,0,0,0,0,0,0,0,0,0,0,0\n";
  }
  folder.write("debug.csv", longer);
  Turbine restarted;
  restarted.host.set_measurements(ostrel::discon::testing::turbine_run(10, 0.0, 1.0));
  const auto outcome = restarted.host.call(-9, checkpoint);
  EXPECT_LT(outcome.fail, 0);
  EXPECT_NE(outcome.message.find("is not the one the checkpoint was taken with"), std::string::npos)
      << outcome.message;
  EXPECT_EQ(ostrel::discon::testing::read_file(folder.file("debug.csv")), longer);
}
#endif

// --- the host's strings -------------------------------------------------------

#if !defined(_WIN32)
// accINFILE at the very end of a readable page, without a null: the adapter
// must stop at record 50's length, or it faults on the page behind.
TEST(DisconHostStrings, InFileWithoutNullIsReadToRecord50Only) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "rest StartMode\n");
  const long page = ::sysconf(_SC_PAGESIZE);
  auto *pages = static_cast<char *>(
      ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(::mprotect(pages + page, static_cast<std::size_t>(page), PROT_NONE), 0);
  char *name = pages + page - static_cast<long>(parameters.size());
  std::memcpy(name, parameters.data(), parameters.size());  // no null

  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  const CallResult r = host.call_with_in_file_buffer(0, name, static_cast<float>(parameters.size()));
  EXPECT_EQ(r.fail, 0) << r.message;
  EXPECT_EQ(r.message, "");
  ::munmap(pages, static_cast<std::size_t>(2 * page));
}

// A null before record 50's length ends the string; a length record that is
// no length gives none.
TEST(DisconHostStrings, NullOrLengthWhicheverComesFirst) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "rest StartMode\n");
  const std::string padded = parameters + std::string(1, '\0') + "garbage";
  for (const float length : {static_cast<float>(padded.size()), static_cast<float>(parameters.size())}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
    const CallResult r = host.call_with_in_file_buffer(0, padded.c_str(), length);
    EXPECT_EQ(r.fail, 0) << r.message;
  }
}

// A name whose length record gives no length is refused, naming record 50,
// at every call that reads the name; an empty or blank name is no name.
TEST(DisconHostStrings, NameWithoutItsLengthIsAnError) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "97 GearboxRatio\n");
  const struct {
    float length;
    const char *shown;
  } lengths[] = {{0.0f, "is 0:"}, {-0.0f, "is -0:"}, {0.5f, "is 0.5:"}, {-1.0f, "is -1:"}, {kNaN, "is nan:"},
                 {1e30f, "is 1e+30:"}};
  for (const auto &l : lengths) {
    for (const int status : {0, -8, -9}) {
      Turbine t;
      t.run_to(status == 0 ? -1 : 3);
      t.host.set_measurements(ostrel::discon::testing::turbine_run(status == 0 ? 0 : 4, 0.0, 1.0));
      const std::string where = "status " + std::to_string(status) + ", length " + l.shown;
      expect_fatal(t.host.call_with_in_file_buffer(status, parameters.c_str(), l.length),
                   {"accINFILE", "record 50 " + std::string(l.shown)}, where);
      t.run_to(10);
    }
  }
  for (const char *empty : {"", " ", "   "}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
    const CallResult r = host.call_with_in_file_buffer(0, empty, 0.0f);
    EXPECT_EQ(r.fail, 1) << r.message;
    EXPECT_NE(r.message.find("no parameter file named"), std::string::npos) << r.message;
  }
}
#endif

// --- errors in a running simulation -------------------------------------------

struct RunCase {
  const char *name;
  int errorAt;  // the failing call replaces step errorAt (0: the first call)
  std::function<void(HostEmulator &)> spoil;  // turns the good call into the failing one
  float status;
  std::vector<std::string> fragments;
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class DisconRunErrors : public ::testing::TestWithParam<RunCase> {};

TEST_P(DisconRunErrors, FailTheCallAndLeaveTheControllerAsItWas) {
  const RunCase &c = GetParam();
  Turbine t;
  t.run_to(c.errorAt - 1);
  t.host.set_measurements(ostrel::discon::testing::turbine_run(c.errorAt, 0.0, 1.0));
  c.spoil(t.host);
  expect_fatal(t.host.call_with_status_record(c.status), c.fragments, c.name);
  t.host.set_record(3, 0.01f);
  t.run_to(c.errorAt + 50);
}

void set(HostEmulator &host, int number, float value) { host.set_record(number, value); }

const RunCase kRunCases[] = {
    {"period_too_long_first_call", 0, [](HostEmulator &h) { set(h, 3, 0.02f); }, 0.0f,
     {"communication interval (record 3) is 0.02 s", "0.01 s"}},
    {"period_too_long", 30, [](HostEmulator &h) { set(h, 3, 0.0100011f); }, 1.0f, {"record 3", "0.0100011 s"}},
    {"period_too_short", 30, [](HostEmulator &h) { set(h, 3, 0.005f); }, 1.0f, {"record 3", "0.005 s"}},
    {"period_nan", 30, [](HostEmulator &h) { set(h, 3, kNaN); }, 1.0f, {"record 3", "nan"}},
    {"rotor_speed_nan", 50, [](HostEmulator &h) { set(h, 21, kNaN); }, 1.0f,
     {"rotor speed (record 21) is nan", "at time 0.5 s"}},
    {"rotor_speed_nan_first_call", 0, [](HostEmulator &h) { set(h, 21, kNaN); }, 0.0f,
     {"rotor speed (record 21) is nan", "at time 0 s"}},
    {"wind_speed_infinite", 77, [](HostEmulator &h) { set(h, 27, kInfinity); }, 1.0f,
     {"hub wind speed (record 27) is inf", "at time 0.77 s"}},
    {"wind_speed_minus_infinite", 12, [](HostEmulator &h) { set(h, 27, -kInfinity); }, 1.0f,
     {"hub wind speed (record 27) is -inf", "at time 0.12 s"}},
    {"time_nan", 9, [](HostEmulator &h) { set(h, 2, kNaN); }, 1.0f, {"time (record 2) is nan"}},
    {"unknown_status_2", 10, [](HostEmulator &) {}, 2.0f, {"unknown status 2 in record 1"}},
    {"unknown_status_minus_2", 10, [](HostEmulator &) {}, -2.0f, {"unknown status -2"}},
    {"unknown_status_fraction", 10, [](HostEmulator &) {}, 0.5f, {"unknown status 0.5"}},
    {"unknown_status_nan", 10, [](HostEmulator &) {}, kNaN, {"unknown status nan"}},
    {"step_missed", 60, [](HostEmulator &h) { set(h, 2, 0.61f); }, 1.0f,
     {"advanced from 0.59 s to 0.61 s", "more than one and a half control periods"}},
    {"step_far_ahead", 60, [](HostEmulator &h) { set(h, 2, 100.0f); }, 1.0f, {"advanced from 0.59 s to 100 s"}},
    {"time_went_back", 60, [](HostEmulator &h) { set(h, 2, 0.5f); }, 1.0f, {"went back from 0.59 s to 0.5 s"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconRunErrors, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase> &p) { return std::string(p.param.name); });

TEST(DisconRunErrorsGenerator, NonFiniteGeneratorSpeedIsNamed) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "generator RotorSpeedSource\n");
  Turbine t;
  ASSERT_EQ(t.start(parameters).fail, 0);
  t.host.set_measurements(ostrel::discon::testing::turbine_run(1, 0.0, 1.0));
  t.host.set_record(20, kNaN);
  expect_fatal(t.host.call(1), {"generator speed (record 20) is nan", "at time 0.01 s"}, "generator");
}

// The largest float generator speed over the least ratio is still a finite
// rotor speed; the start runs (a NaN or infinite record is refused above).
TEST(DisconRunErrorsGenerator, LargestGeneratorSpeedOverTheLeastRatioStaysFinite) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "0.001 GearboxRatio\ngenerator RotorSpeedSource\n");
  Turbine t;
  t.host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  t.host.set_record(20, 3.0e38f);
  const CallResult r = t.host.call(0, parameters);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(std::isfinite(t.host.record(45)));
  EXPECT_TRUE(std::isfinite(t.host.record(47)));
}

TEST(DisconRunErrorsOrder, StepBeforeTheFirstCallAndAfterTheFinalCall) {
  Turbine t;
  t.host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  expect_fatal(t.host.call(1), {"before the first call (status 0)"}, "before");
  expect_fatal(t.host.call(-8, "never.chk"), {"checkpoint (status -8) before the first call"}, "checkpoint");
  t.run_to(10);
  ASSERT_EQ(t.host.call(-1).fail, 0);
  t.host.set_measurements(ostrel::discon::testing::turbine_run(11, 0.0, 1.0));
  expect_fatal(t.host.call(1), {"after the final call (status -1)"}, "after");
  ScratchFolder folder;
  const std::string checkpoint = folder.file("late.chkp");
  const CallResult r = t.host.call(-8, checkpoint);
  expect_fatal(r, {"checkpoint (status -8) after the final call (status -1)", "the simulation has ended"}, "late");
  EXPECT_EQ(r.message.find("before the first call"), std::string::npos) << r.message;
  EXPECT_FALSE(std::filesystem::exists(checkpoint));
}

// Beyond 65536 s a float time steps by 0.0078 s: it cannot tell a repeated
// call from the next step any more.
TEST(DisconRunErrorsOrder, TimeTooLargeToResolveThePeriod) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  Measurements m = ostrel::discon::testing::turbine_run(0, 70000.0, 1.0);
  host.set_measurements(m);
  ASSERT_EQ(host.call(0).fail, 1);  // no parameter file: defaults
  host.set_measurements(ostrel::discon::testing::turbine_run(1, 70000.0, 1.0));
  expect_fatal(host.call(1), {"no longer resolves the 0.01 s control period"}, "large time");
}

TEST(DisconPeriod, ToleratesOneMicrosecond) {
  for (const float period : {0.01f, 0.0100009f, 0.0099991f}) {
    Turbine t;
    t.host.set_record(3, period);
    t.run_to(30);
  }
}

// --- the message buffer --------------------------------------------------------

// The emulator checks that nothing lands beyond record 49's size or after the
// null; here the message is cut to that size.
TEST(DisconMessageBuffer, LongMessagesAreCutToTheBuffer) {
  const std::string full = "Ostrel: unknown status 2 in record 1 (the adapter knows 0, 1, -1, -8 and -9)";
  for (const int capacity : {0, 1, 2, 8, 9, 20, static_cast<int>(full.size()), static_cast<int>(full.size()) + 1,
                             512}) {
    DisconLibrary lib;
    HostEmulator host(lib.discon(), {3300, capacity, true});
    const CallResult r = host.call(2);
    EXPECT_EQ(r.fail, -1);
    const std::size_t kept = capacity <= 1 ? 0 : std::min(full.size(), static_cast<std::size_t>(capacity - 1));
    EXPECT_EQ(r.message, full.substr(0, kept)) << "capacity " << capacity;
  }
}

}  // namespace
