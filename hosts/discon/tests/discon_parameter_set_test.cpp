// The adapter on a parameter set file (ParameterSet in its parameter file):
// the tree's file of the built-in set gives the built-in bits, a set with
// one changed number runs on that number, a bad set file stops the first
// call with the reader's message, and a restart runs only on the set the
// checkpoint was taken on.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "ostrel/parameter_set.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::ScratchFolder;

constexpr int kSteps = 600;

std::string builtin_set_text() { return ostrel::discon::testing::read_file(OSTREL_BUILTIN_SET_FILE); }

// The built-in set's file with the line of `key` (its first) set to `value`.
std::string with_value(const std::string &key, const std::string &value) {
  std::string text = builtin_set_text();
  const std::size_t at = text.find("\n" + key + " = ") + 1;
  const std::size_t end = text.find('\n', at);
  text.replace(at, end - at, key + " = " + value);
  return text;
}

std::string fingerprint_line(const ostrel::ParameterSet &set) {
  return std::string("# ostrel parameter set ") + ostrel::fingerprint_text(ostrel::fingerprint(set)).digits;
}

ostrel::ParameterSet builtin_with_torque_rate(double rate) {
  ostrel::ParameterSet set = ostrel::builtin_parameters();
  set.scalars.MaxTorqueRate = rate;
  return set;
}

// A value as set files may hold it: the shortest decimal that reads back.
std::string number_text(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

struct TurbineRun {
  std::vector<float> pitch;   // record 45 after every call
  std::vector<float> torque;  // record 47
  std::string debug;          // the debug file
};

// Steps from..to of turbine_run through `host`, the first call naming `parameters`.
void run_steps(HostEmulator &host, int from, int to, const std::string &parameters, TurbineRun &run) {
  for (int k = from; k <= to; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "");
    ASSERT_EQ(r.fail, 0) << "step " << k << ": " << r.message;
    run.pitch.push_back(r.after[44]);
    run.torque.push_back(r.after[46]);
  }
}

// A whole run in `folder` with this parameter file and, when given, this set file beside it.
TurbineRun whole_run(const ScratchFolder &folder, const std::string &parameterFile, const std::string &setText) {
  if (!setText.empty()) {
    folder.write("law.toml", setText);
  }
  const std::string parameters = folder.write("ostrel.in", parameterFile);
  TurbineRun run;
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  run_steps(host, 0, kSteps, parameters, run);
  EXPECT_EQ(host.call(-1).fail, 0);
  run.debug = ostrel::discon::testing::read_file(folder.file("debug.csv"));
  return run;
}

std::string first_line(const std::string &text) { return text.substr(0, text.find('\n')); }

bool same_demands(const TurbineRun &a, const TurbineRun &b) {
  for (std::size_t k = 0; k < a.pitch.size(); ++k) {
    if (!ostrel::discon::testing::same_bits(a.pitch[k], b.pitch[k]) ||
        !ostrel::discon::testing::same_bits(a.torque[k], b.torque[k])) {
      return false;
    }
  }
  return a.pitch.size() == b.pitch.size();
}

TEST(DisconParameterSet, TheBuiltinSetsFileGivesTheDefaultsBits) {
  ScratchFolder without;
  ScratchFolder with;
  const TurbineRun builtin = whole_run(without, "debug.csv DebugFile\n", "");
  const TurbineRun loaded = whole_run(with, "debug.csv DebugFile\nlaw.toml ParameterSet ! beside this file\n",
                               builtin_set_text());
  ASSERT_EQ(loaded.pitch.size(), static_cast<std::size_t>(kSteps + 1));
  EXPECT_TRUE(same_demands(builtin, loaded));
  EXPECT_EQ(first_line(builtin.debug), fingerprint_line(ostrel::builtin_parameters()));
  EXPECT_EQ(loaded.debug, builtin.debug) << "the debug files differ";
}

TEST(DisconParameterSet, AChangedGainRunsOnTheChangedGain) {
  ScratchFolder without;
  ScratchFolder with;
  const TurbineRun builtin = whole_run(without, "debug.csv DebugFile\n", "");
  const double faster = ostrel::builtin_parameters().scalars.MaxTorqueRate + 1.0;
  const TurbineRun changed = whole_run(with, "debug.csv DebugFile\nlaw.toml ParameterSet\n",
                                       with_value("MaxTorqueRate", number_text(faster)));
  ASSERT_EQ(changed.pitch.size(), static_cast<std::size_t>(kSteps + 1));
  EXPECT_EQ(first_line(changed.debug), fingerprint_line(builtin_with_torque_rate(faster)));
  EXPECT_NE(first_line(changed.debug), first_line(builtin.debug));
  EXPECT_FALSE(same_demands(builtin, changed)) << "a faster torque rate limit changed no demand";
}

// The law's limits the adapter keeps a host start within are the set's.
TEST(DisconParameterSet, AHostStartIsHeldWithinTheSetsPitchRange) {
  ScratchFolder folder;
  folder.write("law.toml", with_value("MaxPitch", "60.0"));
  const std::string parameters = folder.write("ostrel.in", "law.toml ParameterSet\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  const float pitch = static_cast<float>(65.0 * (ostrel::kPi / 180.0));
  for (const int record : {4, 33, 34}) {
    host.set_record(record, pitch);
  }
  const CallResult r = host.call(0, parameters);
  EXPECT_EQ(r.fail, 1) << r.message;
  EXPECT_NE(r.message.find("to 60 degrees: the controller starts from 60 degrees"), std::string::npos) << r.message;
  EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(45), static_cast<float>(60.0 * (ostrel::kPi / 180.0))));
}

struct BadSetCase {
  const char *name;
  const char *setText;  // nullptr: no file
  std::vector<std::string> fragments;
};

void PrintTo(const BadSetCase &c, std::ostream *os) { *os << c.name; }

class DisconBadParameterSet : public ::testing::TestWithParam<BadSetCase> {};

// The first call stops with the reader's message (file, line, key) and
// writes no record; the library runs on once a good file is named.
TEST_P(DisconBadParameterSet, StopsTheFirstCallWithTheReadersMessage) {
  const BadSetCase &c = GetParam();
  ScratchFolder folder;
  if (c.setText != nullptr) {
    folder.write("law.toml", c.setText);
  }
  const std::string parameters = folder.write("ostrel.in", "law.toml ParameterSet\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  const CallResult r = host.call(0, parameters);
  EXPECT_EQ(r.fail, -1);
  for (const std::string &fragment : c.fragments) {
    EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
  }
  EXPECT_NE(r.message.find("(ParameterSet of " + parameters + ")"), std::string::npos) << r.message;
  ostrel::discon::testing::expect_no_record_written(r, c.name);
  EXPECT_EQ(host.call(1).fail, -1) << "a step after the refused first call";

  folder.write("law.toml", builtin_set_text());
  EXPECT_EQ(host.call(0, parameters).fail, 0);
}

const std::string kOtherPeriod = with_value("Period", "0.02");
std::string with_misspelt_torque_rate() {
  std::string text = builtin_set_text();
  text.replace(text.find("\nMaxTorqueRate = ") + 1, 13, "MaxTorqueRat");
  return text;
}
const std::string kMisspeltKey = with_misspelt_torque_rate();

const BadSetCase kBadSets[] = {
    {"missing", nullptr, {"law.toml", "cannot read"}},
    {"empty", "", {"law.toml"}},
    {"not_toml", "MaxTorqueRate 15000\n", {"law.toml:1"}},
    {"period_of_0_02_s", kOtherPeriod.c_str(), {"law.toml:", "Period"}},
    {"misspelt_key", kMisspeltKey.c_str(), {"law.toml:", "MaxTorqueRat"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconBadParameterSet, ::testing::ValuesIn(kBadSets),
                         [](const ::testing::TestParamInfo<BadSetCase> &p) { return std::string(p.param.name); });

// A checkpoint at step 300 of a run on a changed set: a fresh library
// restarts on the same file and runs on bit for bit; once the file is
// changed, the restart is refused, naming both fingerprints.
TEST(DisconParameterSetRestart, RunsOnlyOnTheSetTheCheckpointWasTakenOn) {
  ScratchFolder folder;
  folder.write("law.toml", with_value("MaxTorqueRate", "15001.0"));
  const std::string parameters = folder.write("ostrel.in", "law.toml ParameterSet\n");
  const std::string checkpoint = folder.file("run.chkp");
  TurbineRun whole;
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    run_steps(host, 0, 300, parameters, whole);
    ASSERT_EQ(host.call(-8, checkpoint).fail, 0);
    run_steps(host, 301, kSteps, parameters, whole);
  }
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(ostrel::discon::testing::turbine_run(300, 0.0, 1.0));
    const CallResult r = host.call(-9, checkpoint);
    ASSERT_EQ(r.fail, 0) << r.message;
    TurbineRun resumed;
    run_steps(host, 301, kSteps, parameters, resumed);
    for (std::size_t k = 0; k < resumed.pitch.size(); ++k) {
      ASSERT_TRUE(ostrel::discon::testing::same_bits(resumed.pitch[k], whole.pitch[301 + k])) << "step " << 301 + k;
      ASSERT_TRUE(ostrel::discon::testing::same_bits(resumed.torque[k], whole.torque[301 + k])) << "step " << 301 + k;
    }
  }
  folder.write("law.toml", with_value("MaxTorqueRate", "15002.0"));
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(300, 0.0, 1.0));
  const CallResult r = host.call(-9, checkpoint);
  EXPECT_EQ(r.fail, -1);
  const std::string taken = ostrel::fingerprint_text(ostrel::fingerprint(builtin_with_torque_rate(15001.0))).digits;
  const std::string now = ostrel::fingerprint_text(ostrel::fingerprint(builtin_with_torque_rate(15002.0))).digits;
  const std::string setFile = folder.file("law.toml");
  for (const std::string &fragment : {taken, now, setFile, std::string("changed since the checkpoint")}) {
    EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
  }
  ostrel::discon::testing::expect_no_record_written(r, "restart on a changed set");
}

}  // namespace
