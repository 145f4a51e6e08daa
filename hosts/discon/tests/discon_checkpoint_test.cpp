// Checkpoints (status -8) and restarts (status -9): a restarted run continues
// bit for bit like the uninterrupted one, in the same loaded library or in a
// freshly loaded copy; a missing, truncated, corrupt or foreign file is a
// fatal error that leaves the controller as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "checkpoint_bytes.hpp"
#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "path_case.hpp"
#include "ostrel/parameter_file.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"
#include "hosts/common/number_text.hpp"

namespace {

using namespace ostrel::discon::testing;  // the checkpoint layout and its helpers

// The written records of a call, for comparing runs.
std::vector<float> outputs_of(const CallResult &r) {
  std::vector<float> out;
  for (const int n : ostrel::discon::testing::output_records()) {
    out.push_back(r.after[static_cast<std::size_t>(n - 1)]);
  }
  return out;
}

bool same_outputs(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What a refusal's message must hold: the case's fragments and the file's path.
std::vector<std::string> and_path(std::vector<std::string> fragments, const std::string &path) {
  fragments.push_back(path);
  return fragments;
}

// A fresh library run on turbine_run (with `parameters` if named) from step 0
// to `lastStep`, then checkpointed to `path`.
void checkpoint_after(int lastStep, const std::string &path, const std::string &parameters = "",
                      double gearboxRatio = 1.0) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  for (int k = 0; k <= lastStep; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, gearboxRatio));
    ASSERT_GE(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0) << "step " << k;
  }
  ASSERT_EQ(host.call(-8, path).fail, 0);
}

struct RestartCase {
  const char *name;
  std::string parameters;
  double gearboxRatio;
  HostConventions conventions;
  bool freshLibrary;  // restore into a newly loaded copy instead of the running one
};

void PrintTo(const RestartCase &c, std::ostream *os) { *os << c.name; }

class DisconRestart : public ::testing::TestWithParam<RestartCase> {};

constexpr int kCheckpointStep = 400;
constexpr int kInterruptedUntil = 700;  // the interrupted run goes on to here before it restarts
constexpr int kLastStep = 1500;

TEST_P(DisconRestart, ContinuesBitForBitLikeTheUninterruptedRun) {
  const RestartCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameterFile = folder.write("ostrel.in", c.parameters);
  const std::string checkpoint = folder.file("turbine 1.chkp");
  const auto measurements = [&c](int k) { return ostrel::discon::testing::turbine_run(k, 0.0, c.gearboxRatio); };

  // The uninterrupted run.
  std::vector<std::vector<float>> uninterrupted;
  ScratchFolder other;
  const std::string uninterruptedLog = other.file("debug.csv");
  {
    const std::string otherParameters =
        other.write("ostrel.in", c.parameters);  // its own DebugFile, if any, beside it
    DisconLibrary lib;
    HostEmulator host(lib.discon(), c.conventions);
    for (int k = 0; k <= kLastStep; ++k) {
      host.set_measurements(measurements(k));
      const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? otherParameters : "");
      ASSERT_EQ(r.fail, 0) << r.message;
      uninterrupted.push_back(outputs_of(r));
    }
  }

  // The interrupted run: a checkpoint at kCheckpointStep, on to kInterruptedUntil.
  DisconLibrary lib;
  auto host = std::make_unique<HostEmulator>(lib.discon(), c.conventions);
  for (int k = 0; k <= kInterruptedUntil; ++k) {
    host->set_measurements(measurements(k));
    ASSERT_EQ(host->call(k == 0 ? 0 : 1, k == 0 ? parameterFile : "").fail, 0);
    if (k == kCheckpointStep) {
      const CallResult r = host->call(-8, checkpoint);
      ASSERT_EQ(r.fail, 0) << r.message;
      EXPECT_EQ(r.message, "");
      ostrel::discon::testing::expect_no_record_written(r, "checkpoint");
    }
  }

  // The restart, in the running copy or in a fresh one.
  std::unique_ptr<DisconLibrary> freshLib;
  if (c.freshLibrary) {
    // the interrupted simulation ends (its process would): its debug file is free
    ASSERT_EQ(host->call(-1).fail, 0);
    freshLib = std::make_unique<DisconLibrary>();
    host = std::make_unique<HostEmulator>(freshLib->discon(), c.conventions);
  }
  host->set_measurements(measurements(kCheckpointStep));
  CallResult r = host->call(-9, checkpoint);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(same_outputs(outputs_of(r), uninterrupted[kCheckpointStep])) << "demands after the restart";
  r = host->call(1);  // the host repeats the checkpoint's step: no step
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(same_outputs(outputs_of(r), uninterrupted[kCheckpointStep])) << "repeated step after the restart";
  for (int k = kCheckpointStep + 1; k <= kLastStep; ++k) {
    host->set_measurements(measurements(k));
    r = host->call(1);
    ASSERT_EQ(r.fail, 0) << "step " << k << ": " << r.message;
    ASSERT_TRUE(same_outputs(outputs_of(r), uninterrupted[static_cast<std::size_t>(k)]))
        << "step " << k << " after the restart differs from the uninterrupted run";
  }
  r = host->call(-1);
  EXPECT_EQ(r.fail, 0) << r.message;

  if (c.parameters.find("DebugFile") != std::string::npos) {
    // the restart cut the interrupted run's log back to the checkpoint: the
    // same file as the uninterrupted run's, byte for byte
    EXPECT_EQ(ostrel::discon::testing::line_count(folder.file("debug.csv")), kDebugHeaderLines + (kLastStep + 1));
    EXPECT_EQ(ostrel::discon::testing::read_file(folder.file("debug.csv")),
              ostrel::discon::testing::read_file(uninterruptedLog));
  }
}

const RestartCase kRestarts[] = {
    {"same_library", "1 GearboxRatio\n", 1.0, {}, false},
    {"fresh_library", "host StartMode\n", 1.0, {}, true},
    {"fresh_library_lengths_without_null", "rotor RotorSpeedSource\n", 1.0, {3300, 256, false}, true},
    {"geared_generator_speed_fresh_library", "97 GearboxRatio\ngenerator RotorSpeedSource\n", 97.0, {}, true},
    {"debug_file_same_library", "debug.csv DebugFile\n", 1.0, {}, false},
    {"debug_file_fresh_library", "3 GearboxRatio\ndebug.csv DebugFile\n", 3.0, {85, 1024, true}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconRestart, ::testing::ValuesIn(kRestarts),
                         [](const ::testing::TestParamInfo<RestartCase> &p) { return std::string(p.param.name); });

// --- files that must be refused ----------------------------------------------

// In the version 1 fixture TorqueLow_sweepWork[0] sits at 196.
constexpr std::size_t kVersion1TorqueLowSweepAt = 196;


// The file with the binary64 at `at` set to `value`, sealed again.
std::string with_double(std::string bytes, std::size_t at, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_le(bytes, at, bits, 8);
  return resealed(bytes);
}

// The file with the state codec's bytes changed by `edit` (given the
// payload's offset in the file), both checksums made to match again: only
// the values can tell.
std::string with_controller_edit(std::string bytes, const std::function<void(std::string &, std::size_t)> &edit) {
  const std::size_t codec = codec_at(bytes);
  edit(bytes, codec + kCodecHeadBytes);
  std::string codecBytes = bytes.substr(codec, ostrel::state_size() - 8);
  put_le(bytes, bytes.size() - 8, fnv1a64(codecBytes, 0), 8);
  return resealed(bytes);
}

// The file with the controller's binary64 at `at` (in the codec's payload)
// set to `value`, sealed again.
std::string with_controller_double(const std::string &bytes, std::size_t at, double value) {
  return with_controller_edit(bytes, [at, value](std::string &b, std::size_t payload) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_le(b, payload + at, bits, 8);
  });
}

std::string flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  return bytes;
}

struct BadFileCase {
  const char *name;
  std::function<std::string(const std::string &good)> make;  // nullptr: no file
  std::vector<std::string> fragments;
};

void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }

class DisconBadCheckpoint : public ::testing::TestWithParam<BadFileCase> {};

// A turbine checkpointed at step 50 and run to 100 refuses the file, then
// steps on exactly like a turbine that was never asked to restore.
TEST_P(DisconBadCheckpoint, IsRefusedAndTheControllerStaysAsItWas) {
  const BadFileCase &c = GetParam();
  ScratchFolder folder;
  const std::string good = folder.file("good.chkp");
  const std::string bad = folder.file("bad.chkp");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  for (int k = 0; k <= 150; ++k) {
    if (k == 101) {
      if (c.make) {
        ostrel::discon::testing::write_binary(bad, c.make(ostrel::discon::testing::read_file(good)));
      }
      expect_fatal(host.call(-9, bad), and_path(c.fragments, bad), c.name);
    }
    ASSERT_NO_FATAL_FAILURE(ostrel::discon::testing::expect_good_step(host, reference, k, "step " + std::to_string(k)));
    if (k == 50) {
      ASSERT_EQ(host.call(-8, good).fail, 0);
    }
  }
}

// A fresh copy refuses the file too and stays unstarted.
TEST_P(DisconBadCheckpoint, LeavesAFreshLibraryUnstarted) {
  const BadFileCase &c = GetParam();
  ScratchFolder folder;
  const std::string good = folder.file("good.chkp");
  const std::string bad = folder.file("bad.chkp");
  ASSERT_NO_FATAL_FAILURE(checkpoint_after(50, good));
  if (c.make) {
    ostrel::discon::testing::write_binary(bad, c.make(ostrel::discon::testing::read_file(good)));
  }
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(51, 0.0, 1.0));
  EXPECT_EQ(host.call(-9, bad).fail, -1);
  const CallResult r = host.call(1);
  EXPECT_EQ(r.fail, -1);
  EXPECT_NE(r.message.find("before the first call"), std::string::npos) << r.message;
}

std::string other_format_name(std::string bytes) {
  const char name[] = "Other DISCON checkpoint!";
  std::memcpy(&bytes[0], name, 24);
  return bytes;
}

const BadFileCase kBadFiles[] = {
    {"missing", nullptr, {"cannot open the checkpoint file", "No such file"}},
    {"empty", [](const std::string &) { return std::string(); }, {"is not an Ostrel DISCON checkpoint"}},
    {"cut_in_the_header", [](const std::string &g) { return g.substr(0, 30); }, {"truncated", "header"}},
    {"header_only", [](const std::string &g) { return g.substr(0, kHeaderBytes); }, {"truncated", "announces"}},
    {"cut_in_half", [](const std::string &g) { return g.substr(0, g.size() / 2); }, {"truncated"}},
    {"last_byte_missing", [](const std::string &g) { return g.substr(0, g.size() - 1); }, {"truncated"}},
    {"trailing_bytes", [](const std::string &g) { return g + "extra"; }, {"where its header announces"}},
    {"flipped_state_byte", [](const std::string &g) { return flipped(g, g.size() / 2); }, {"corrupt", "checksum"}},
    {"flipped_last_byte", [](const std::string &g) { return flipped(g, g.size() - 1); }, {"corrupt"}},
    {"flipped_checksum_byte", [](const std::string &g) { return flipped(g, 40); }, {"corrupt"}},
    {"flipped_size_byte", [](const std::string &g) { return flipped(g, 28); }, {"bytes of state"}},
    {"flipped_name_byte", [](const std::string &g) { return flipped(g, 3); }, {"not an Ostrel DISCON checkpoint"}},
    {"other_format", [](const std::string &g) { return other_format_name(g); }, {"not an Ostrel DISCON checkpoint"}},
    {"text_file", [](const std::string &) { return std::string("97.0 GearboxRatio\n"); },
     {"not an Ostrel DISCON checkpoint"}},
    {"version_5",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 5, 4);
       return b;
     },
     {"format version 5", "reads versions 1 to 4"}},
    {"version_0",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 0, 4);
       return b;
     },
     {"format version 0"}},
    // sealed again, so only the contents can tell
    {"state_too_long", [](const std::string &g) { return resealed(g + std::string(8, '\0')); },
     {"not the size of a version 4 state"}},
    {"state_too_short", [](const std::string &g) { return resealed(g.substr(0, g.size() - 8)); },
     {"not the size of a version 4 state"}},
    {"supervisor_setting_unknown",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, kSupervisorAt, 2, 4);
       return resealed(b);
     },
     {"impossible supervisor state"}},
    {"trip_code_unknown",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, kSupervisorStateAt, 6, 4);
       return resealed(b);
     },
     {"impossible supervisor state"}},
    {"supervisor_pitch_demand_beyond_feather",
     [](const std::string &g) { return with_double(g, kSupervisorPitchDemandAt, 90.5); },
     {"the supervisor's pitch demand 90.5 degrees", "to 90 degrees"}},
    {"supervisor_torque_demand_nan",
     [](const std::string &g) { return with_double(g, kSupervisorTorqueDemandAt, std::nan("")); },
     {"the supervisor's torque demand nan"}},
    {"start_mode_unknown",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, kStartModeAt, 2, 4);
       return resealed(b);
     },
     {"impossible settings"}},
    {"gearbox_ratio_zero",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, kGearboxRatioAt, 0, 8);
       return resealed(b);
     },
     {"impossible settings"}},
    {"gearbox_ratio_tiny", [](const std::string &g) { return with_double(g, kGearboxRatioAt, 1e-300); },
     {"impossible settings: GearboxRatio 1e-300", "0.001 to 10000"}},
    // edited states that no running controller holds
    {"pitch_command_nan", [](const std::string &g) { return with_controller_double(g, kPitchCmdAt, std::nan("")); },
     {"PitchCmd nan", "finite"}},
    {"notch_state_nan", [](const std::string &g) { return with_controller_double(g, kNotchB1At, std::nan("")); },
     {"NotchB_states[1] nan"}},
    {"torque_candidate_infinite",
     [](const std::string &g) { return with_controller_double(g, kTorqueCandidateAt, -HUGE_VAL); }, {"TorqueCandidate -inf"}},
    {"torque_command_huge", [](const std::string &g) { return with_controller_double(g, kTorqueCmdAt, 1e300); },
     {"TorqueCmd 1e+300 N m",
      "outside the law's range (0 to " + ostrel::host::double_text(ostrel::builtin_parameters().scalars.TorqueMax) + " N m)"}},
    {"torque_rate_state_negative", [](const std::string &g) { return with_controller_double(g, kTorqueRateAt, -1.0); },
     {"TorqueRate_state -1 N m"}},
    {"pitch_command_beyond_the_maximum", [](const std::string &g) { return with_controller_double(g, kPitchCmdAt, 70.5); },
     {"PitchCmd 70.5 degrees", "to 70 degrees"}},
    {"pitch_command_far_below_the_minimum",
     [](const std::string &g) { return with_controller_double(g, kPitchCmdAt, -50.0); }, {"PitchCmd -50 degrees"}},
    {"index_outside_its_table",
     [](const std::string &g) {
       return with_controller_edit(g, [](std::string &b, std::size_t payload) {
         put_le(b, payload + kMinPitchIndexAt, 0xFFFFFFFFULL, 4);
       });
     },
     {"state codec refuses", "contents were changed"}},
    // an older version's header on a version 4 state: its size tells
    {"version_1_header_on_a_version_4_state",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 1, 4);
       return b;
     },
     {"not the size of a version 1 state"}},
    {"version_2_header_on_a_version_4_state",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 2, 4);
       return b;
     },
     {"not the size of a version 2 state"}},
    {"version_3_header_on_a_version_4_state",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 3, 4);
       return b;
     },
     {"not the size of a version 3 state"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconBadCheckpoint, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase> &p) { return std::string(p.param.name); });

// States at the edges of what the law commands restore: the dip of its
// minimum pitch between two table entries, its pitch maximum, its torque
// floor and ceiling.
TEST(DisconRestoredStates, TheLawsOwnExtremesRestore) {
  ScratchFolder folder;
  const std::string good = folder.file("good.chkp");
  ASSERT_NO_FATAL_FAILURE(checkpoint_after(30, good));
  const ostrel::LawScalars &law = ostrel::builtin_parameters().scalars;
  const struct {
    double pitch;
    double torque;
  } extremes[] = {{-1.0151893602980961, 0.0}, {law.MaxPitch, law.TorqueMax}, {-1.0, 0.0}};
  for (const auto &e : extremes) {
    std::string bytes = ostrel::discon::testing::read_file(good);
    for (const std::size_t at : {kTorqueCmdAt, kTorqueRateAt}) {
      bytes = with_controller_double(bytes, at, e.torque);
    }
    bytes = with_double(with_double(bytes, kSupervisorPitchDemandAt, e.pitch), kSupervisorTorqueDemandAt, e.torque);
    const std::string edited = folder.file("edited.chkp");
    ostrel::discon::testing::write_binary(edited, with_controller_double(bytes, kPitchCmdAt, e.pitch));
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    host.set_measurements(ostrel::discon::testing::turbine_run(30, 0.0, 1.0));
    const CallResult r = host.call(-9, edited);
    ASSERT_EQ(r.fail, 0) << e.pitch << " degrees, " << e.torque << " N m: " << r.message;
    EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(45), static_cast<float>(e.pitch * (ostrel::kPi / 180.0))));
    EXPECT_TRUE(ostrel::discon::testing::same_bits(host.record(47), static_cast<float>(e.torque)));
  }
}

// --- the debug file at a restart -------------------------------------------------

#if !defined(_WIN32)
uint64_t get_le(const std::string &bytes, std::size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])) << (8 * i);
  }
  return v;
}

// A run of `steps` in `folder` with "debug.csv DebugFile" from start time
// `t0`, with a checkpoint `checkpoint` (if named) at step 100.
void logged_run(const ScratchFolder &folder, double t0, int steps, const std::string &checkpoint) {
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  for (int k = 0; k <= steps; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, t0, 1.0));
    ASSERT_EQ(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0);
    if (k == 100 && !checkpoint.empty()) {
      ASSERT_EQ(host.call(-8, checkpoint).fail, 0);
    }
  }
  ASSERT_EQ(host.call(-1).fail, 0);
}

// The length of the debug file's header in the folder (its two lines), the last LF included.
std::size_t header_bytes(const ScratchFolder &f) {
  const std::string text = ostrel::discon::testing::read_file(f.file("debug.csv"));
  return text.find('\n', text.find('\n') + 1) + 1;
}

struct DebugAtRestartCase {
  const char *name;
  bool version2;  // restart from the checkpoint in its version 2 form
  // changes the run's debug file (the checkpoint recorded `length` bytes);
  // `other` is another run's debug file, of 300 steps from 5 s
  std::function<void(const std::string &debug, uint64_t length, const std::string &other)> change;
  bool continued;    // the restart is accepted
  bool beginsAnew;   // accepted: the file holds the header alone, else the checkpoint's length
  std::vector<std::string> fragments;  // refused: in the message
};

void PrintTo(const DebugAtRestartCase &c, std::ostream *os) { *os << c.name; }

class DisconDebugFileAtRestart : public ::testing::TestWithParam<DebugAtRestartCase> {};

// A restart continues only the debug file its checkpoint was taken with; any
// other is refused with a message and left exactly as it was.
TEST_P(DisconDebugFileAtRestart, ContinuesOnlyTheCheckpointedRunsFile) {
  const DebugAtRestartCase &c = GetParam();
  ScratchFolder folder;
  ScratchFolder elsewhere;
  const std::string checkpoint = folder.file("run.chkp");
  ASSERT_NO_FATAL_FAILURE(logged_run(folder, 0.0, 200, checkpoint));
  ASSERT_NO_FATAL_FAILURE(logged_run(elsewhere, 5.0, 300, ""));
  std::string bytes = ostrel::discon::testing::read_file(checkpoint);
  const uint64_t length = get_le(bytes, kDebugLengthAt);
  if (c.version2) {
    ostrel::discon::testing::write_binary(checkpoint, as_version(bytes, 2));
  }
  const std::string debug = folder.file("debug.csv");
  c.change(debug, length, elsewhere.file("debug.csv"));
  const bool existed = std::filesystem::exists(debug);
  const std::string before = existed ? ostrel::discon::testing::read_file(debug) : "";

  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(100, 0.0, 1.0));
  const CallResult r = host.call(-9, checkpoint);
  if (c.continued) {
    ASSERT_EQ(r.fail, 0) << r.message;
    ASSERT_EQ(host.call(-1).fail, 0);
    const std::string header =
        ostrel::discon::testing::read_file(elsewhere.file("debug.csv")).substr(0, header_bytes(elsewhere));
    EXPECT_EQ(ostrel::discon::testing::read_file(debug), c.beginsAnew ? header : before.substr(0, length));
    return;
  }
  EXPECT_EQ(r.fail, -1) << r.message;
  EXPECT_NE(r.message.find(debug), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(checkpoint), std::string::npos) << r.message;
  for (const std::string &fragment : c.fragments) {
    EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
  }
  ostrel::discon::testing::expect_no_record_written(r, c.name);
  EXPECT_EQ(ostrel::discon::testing::read_file(debug), before) << "the refused debug file was changed";
}

void replace_with(const std::string &debug, const std::string &other) {
  ostrel::discon::testing::write_binary(debug, ostrel::discon::testing::read_file(other));
}

void edit_byte(const std::string &debug, uint64_t at) {
  std::string text = ostrel::discon::testing::read_file(debug);
  text[at] = text[at] == '1' ? '2' : '1';
  ostrel::discon::testing::write_binary(debug, text);
}

// The run's file with a character put in at the start of its first line of
// numbers: at least as long, its lines end elsewhere.
void shift_lines(const std::string &debug) {
  std::string text = ostrel::discon::testing::read_file(debug);
  text.insert(text.find('\n', text.find('\n') + 1) + 1, "0");
  ostrel::discon::testing::write_binary(debug, text);
}

const DebugAtRestartCase kDebugAtRestart[] = {
    {"the_runs_own_file", false, [](const std::string &, uint64_t, const std::string &) {}, true, false, {}},
    {"changed_after_the_checkpoint_only", false,
     [](const std::string &d, uint64_t length, const std::string &) { edit_byte(d, length + 10); }, true, false, {}},
    {"missing", false, [](const std::string &d, uint64_t, const std::string &) { std::filesystem::remove(d); },
     true, true, {}},
    {"emptied", false,
     [](const std::string &d, uint64_t, const std::string &) { ostrel::discon::testing::write_binary(d, ""); }, true,
     true, {}},
    {"another_runs_longer_file", false,
     [](const std::string &d, uint64_t, const std::string &other) { replace_with(d, other); }, false, false,
     {"is not the one the checkpoint was taken with", "bytes differ from that run's", "refusing to cut it"}},
    {"one_byte_changed_before_the_checkpoint", false,
     [](const std::string &d, uint64_t length, const std::string &) { edit_byte(d, length - 20); }, false, false,
     {"bytes differ from that run's"}},
    {"lines_shifted", false, [](const std::string &d, uint64_t, const std::string &) { shift_lines(d); }, false, false,
     {"bytes differ from that run's"}},
    {"another_runs_shorter_file", false,
     [](const std::string &d, uint64_t length, const std::string &other) {
       replace_with(d, other);
       std::filesystem::resize_file(d, length - 100);
     },
     false, false, {"is not the one the checkpoint was taken with", "the checkpointed run had written"}},
    // a version 2 checkpoint knows the length alone: it cuts only where a line ends
    {"version_2_the_runs_own_file", true, [](const std::string &, uint64_t, const std::string &) {}, true, false, {}},
    {"version_2_lines_shifted", true, [](const std::string &d, uint64_t, const std::string &) { shift_lines(d); },
     false, false, {"does not end a line at the checkpoint's", "refusing to cut it"}},
};

// The hash of the debug file is taken part by part, each byte read back
// once: checkpoints after one another, and after a restart, still recognise
// their file, and the restarted runs' file is the uninterrupted run's.
TEST(DisconDebugFileAtRestartChain, CheckpointsAfterCheckpointsAndRestarts) {
  ScratchFolder uninterrupted;
  ASSERT_NO_FATAL_FAILURE(logged_run(uninterrupted, 0.0, 250, ""));
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  const auto run = [&](HostEmulator &host, int from, int to, const std::string &checkpoint) {
    for (int k = from; k <= to; ++k) {
      host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
      ASSERT_EQ(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0) << k;
    }
    if (!checkpoint.empty()) {
      ASSERT_EQ(host.call(-8, folder.file(checkpoint)).fail, 0) << checkpoint;
    }
  };
  const auto restart = [&](HostEmulator &host, int at, const std::string &checkpoint) {
    host.set_measurements(ostrel::discon::testing::turbine_run(at, 0.0, 1.0));
    const CallResult r = host.call(-9, folder.file(checkpoint));
    ASSERT_EQ(r.fail, 0) << checkpoint << ": " << r.message;
  };
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    ASSERT_NO_FATAL_FAILURE(run(host, 0, 100, "a.chkp"));
    ASSERT_NO_FATAL_FAILURE(run(host, 101, 150, "b.chkp"));
    ASSERT_NO_FATAL_FAILURE(run(host, 151, 170, ""));
    ASSERT_EQ(host.call(-1).fail, 0);
  }
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    ASSERT_NO_FATAL_FAILURE(restart(host, 150, "b.chkp"));
    ASSERT_NO_FATAL_FAILURE(run(host, 151, 180, "c.chkp"));
    ASSERT_NO_FATAL_FAILURE(run(host, 181, 200, ""));
    ASSERT_EQ(host.call(-1).fail, 0);
  }
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ASSERT_NO_FATAL_FAILURE(restart(host, 180, "c.chkp"));
  ASSERT_NO_FATAL_FAILURE(run(host, 181, 250, ""));
  ASSERT_EQ(host.call(-1).fail, 0);
  EXPECT_EQ(ostrel::discon::testing::read_file(folder.file("debug.csv")),
            ostrel::discon::testing::read_file(uninterrupted.file("debug.csv")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DisconDebugFileAtRestart, ::testing::ValuesIn(kDebugAtRestart),
                         [](const ::testing::TestParamInfo<DebugAtRestartCase> &p) { return std::string(p.param.name); });
#endif

// --- names that are no checkpoint file ------------------------------------------

#if !defined(_WIN32)
class DisconRestartFromNoFile : public ::testing::TestWithParam<PathCase> {};

// Refused from the file's type, header and size alone: a device is not read
// for ever, a FIFO without a writer does not block, a huge file is not read.
TEST_P(DisconRestartFromNoFile, IsRefusedAtOnce) {
  const PathCase &c = GetParam();
  ScratchFolder folder;
  const std::string path = c.make(folder);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  for (int k = 0; k <= 20; ++k) {
    if (k == 10) {
      expect_fatal(host.call(-9, path), and_path(c.fragments, path), c.name);
    }
    ASSERT_NO_FATAL_FAILURE(ostrel::discon::testing::expect_good_step(host, reference, k, "step " + std::to_string(k)));
  }
}

// A sparse file of `size` bytes that starts with a version 4 header
// announcing `announced` bytes of state.
std::string sparse_checkpoint(const ScratchFolder &f, uint64_t size, uint64_t announced) {
  std::string header = "Ostrel DISCON checkpoint" + std::string(20, '\0');
  put_le(header, 24, 4, 4);
  put_le(header, 28, announced, 8);
  const std::string path = f.file("huge.chkp");
  ostrel::discon::testing::write_binary(path, header);
  std::filesystem::resize_file(path, size);
  return path;
}

constexpr uint64_t kTwoGigabytes = 2ULL << 30;

const PathCase kNoFiles[] = {
    {"directory",
     [](const ScratchFolder &f) {
       std::filesystem::create_directory(f.file("restart.chkp"));
       return f.file("restart.chkp");
     },
     {"the checkpoint file", "is a directory"}},
    {"endless_device", [](const ScratchFolder &) { return std::string("/dev/zero"); }, {"is a device"}},
    {"fifo_without_a_writer",
     [](const ScratchFolder &f) {
       ::mkfifo(f.file("pipe").c_str(), 0600);
       return f.file("pipe");
     },
     {"is a FIFO"}},
    {"huge_file_of_zeros", [](const ScratchFolder &f) {
       const std::string path = f.file("zeros.chkp");
       ostrel::discon::testing::write_binary(path, "");
       std::filesystem::resize_file(path, kTwoGigabytes);
       return path;
     },
     {"is not an Ostrel DISCON checkpoint"}},
    {"huge_file_behind_a_good_header",
     [](const ScratchFolder &f) { return sparse_checkpoint(f, kTwoGigabytes, 300); },
     {"where its header announces 300"}},
    {"huge_state_announced",
     [](const ScratchFolder &f) { return sparse_checkpoint(f, kTwoGigabytes, kTwoGigabytes - kHeaderBytes); },
     {"more than a version 4 state takes"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconRestartFromNoFile, ::testing::ValuesIn(kNoFiles),
                         path_case_name);
#endif

// --- writing ------------------------------------------------------------------

TEST(DisconCheckpointWrite, ReplacesAnOlderCheckpointAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  const std::string checkpoint = folder.file("turbine.chkp");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  std::string first;
  for (int k = 0; k <= 60; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
    ASSERT_GE(host.call(k == 0 ? 0 : 1).fail, 0);
    if (k == 30 || k == 60) {
      ASSERT_EQ(host.call(-8, checkpoint).fail, 0);
      if (k == 30) {
        first = ostrel::discon::testing::read_file(checkpoint);
      }
    }
  }
  EXPECT_EQ(ostrel::discon::testing::read_file(checkpoint).size(), first.size());
  EXPECT_NE(ostrel::discon::testing::read_file(checkpoint), first);
  std::size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1U);
}

TEST(DisconCheckpointWrite, FailuresAreFatalAndTheRunGoesOn) {
  ScratchFolder folder;
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  for (int k = 0; k <= 40; ++k) {
    if (k == 20) {
      const std::string unwritable = folder.file("no such folder/turbine.chkp");
      CallResult r = host.call(-8, unwritable);
      EXPECT_EQ(r.fail, -1);
      EXPECT_NE(r.message.find("cannot write the checkpoint file '" + unwritable), std::string::npos) << r.message;
      ostrel::discon::testing::expect_no_record_written(r, "unwritable");
      r = host.call(-8, "");
      EXPECT_EQ(r.fail, -1);
      EXPECT_NE(r.message.find("without a file name"), std::string::npos) << r.message;
      r = host.call(-9, "");
      EXPECT_EQ(r.fail, -1);
      EXPECT_NE(r.message.find("without a file name"), std::string::npos) << r.message;
    }
    ASSERT_NO_FATAL_FAILURE(ostrel::discon::testing::expect_good_step(host, reference, k, "step " + std::to_string(k)));
  }
}

// --- files that must never be harmed by a checkpoint ---------------------------

#if !defined(_WIN32)
// The folder of each case holds the parameter file "ostrel.in" (which names
// "debug.csv") and the set "law.toml".
class DisconCheckpointRefusal : public ::testing::TestWithParam<PathCase> {};

// What a path is and holds, to tell that nothing touched it.
std::string fingerprint(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::file_status link = fs::symlink_status(path, e);
  std::string print = std::to_string(static_cast<int>(link.type()));
  if (link.type() == fs::file_type::symlink) {
    print += " -> " + fs::read_symlink(path, e).string();
  } else if (link.type() == fs::file_type::regular) {
    print += " " + ostrel::discon::testing::read_file(path);
  } else if (link.type() == fs::file_type::directory) {
    for (const auto &entry : fs::directory_iterator(path)) {
      print += " " + entry.path().filename().string();
    }
  }
  return print;
}

TEST_P(DisconCheckpointRefusal, RefusesAndLeavesThePathAsItWas) {
  const PathCase &c = GetParam();
  ScratchFolder folder;
  folder.write("law.toml", ostrel::discon::testing::read_file(OSTREL_BUILTIN_SET_FILE));
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\nlaw.toml ParameterSet\n");
  const std::string target = c.make(folder);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  for (int k = 0; k <= 20; ++k) {
    const Measurements m = ostrel::discon::testing::turbine_run(k, 0.0, 1.0);
    host.set_measurements(m);
    ASSERT_GE(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0);
    reference.step(m);
  }
  const std::string before = fingerprint(target);
  expect_fatal(host.call(-8, target), and_path(c.fragments, "'" + target + "'"), c.name);
  EXPECT_EQ(fingerprint(target), before);
  for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
  const Measurements m = ostrel::discon::testing::turbine_run(21, 0.0, 1.0);
  host.set_measurements(m);
  reference.step(m);
  expect_outputs(host.call(1), reference.demands(), "after the refusal");
}

std::string made_symlink(const ScratchFolder &f, const std::string &name, const std::string &to) {
  std::filesystem::create_symlink(to, f.file(name));
  return f.file(name);
}

const PathCase kHarmCases[] = {
    {"parameter_file", [](const ScratchFolder &f) { return f.file("ostrel.in"); }, {"is the parameter file"}},
    {"debug_file", [](const ScratchFolder &f) { return f.file("debug.csv"); }, {"is the debug file"}},
    {"parameter_set_file", [](const ScratchFolder &f) { return f.file("law.toml"); }, {"is the parameter set file"}},
    {"text_file", [](const ScratchFolder &f) { return f.write("notes.txt", "keep me\n"); },
     {"is not an Ostrel checkpoint file"}},
    {"empty_file", [](const ScratchFolder &f) { return f.write("empty.chkp", ""); },
     {"is not an Ostrel checkpoint file"}},
    {"empty_directory",
     [](const ScratchFolder &f) {
       std::filesystem::create_directory(f.file("folder"));
       return f.file("folder");
     },
     {"is a directory"}},
    {"fifo",
     [](const ScratchFolder &f) {
       ::mkfifo(f.file("pipe").c_str(), 0600);
       return f.file("pipe");
     },
     {"is a FIFO"}},
    {"device", [](const ScratchFolder &) { return std::string("/dev/null"); }, {"is a device"}},
    {"symlink_to_parameter_file",
     [](const ScratchFolder &f) { return made_symlink(f, "link.chkp", f.file("ostrel.in")); },
     {"is the parameter file"}},
    {"symlink_to_text_file",
     [](const ScratchFolder &f) { return made_symlink(f, "link.chkp", f.write("notes.txt", "keep me\n")); },
     {"is not an Ostrel checkpoint file"}},
    {"dangling_symlink",
     [](const ScratchFolder &f) { return made_symlink(f, "link.chkp", f.file("no such folder/x")); },
     {"symbolic link to nothing"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconCheckpointRefusal, ::testing::ValuesIn(kHarmCases),
                         path_case_name);

// A link to an earlier checkpoint stays a link; the checkpoint it names is replaced.
TEST(DisconCheckpointWrite, WritesThroughALinkToAnEarlierCheckpoint) {
  ScratchFolder folder;
  const std::string real = folder.file("real.chkp");
  const std::string link = made_symlink(folder, "link.chkp", real);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  std::string first;
  for (int k = 0; k <= 40; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
    ASSERT_GE(host.call(k == 0 ? 0 : 1).fail, 0);
    if (k == 20) {
      ASSERT_EQ(host.call(-8, real).fail, 0);
      first = ostrel::discon::testing::read_file(real);
    }
  }
  const CallResult r = host.call(-8, link);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(ostrel::discon::testing::read_file(real), first);
}
#endif

// --- the earlier formats ----------------------------------------------------------

// Each format's fixture was written at step 400 of turbine_run.
void run_reference_to_the_checkpoint(ReferenceTurbine &reference, double gearboxRatio) {
  for (int k = 0; k <= 400; ++k) {
    reference.step(ostrel::discon::testing::turbine_run(k, 0.0, gearboxRatio));
  }
}

// A fresh library restarted from `fixture` at step 400 gives the demands of
// `reference` (at step 400) and steps on with it to step 600, bit for bit.
void expect_restart_continues(const std::string &fixture, double gearboxRatio, ReferenceTurbine &reference) {
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(ostrel::discon::testing::turbine_run(400, 0.0, gearboxRatio));
  CallResult r = host.call(-9, fixture);
  ASSERT_EQ(r.fail, 0) << r.message;
  expect_outputs(r, reference.demands(), "restore");
  for (int k = 401; k <= 600; ++k) {
    const Measurements m = ostrel::discon::testing::turbine_run(k, 0.0, gearboxRatio);
    host.set_measurements(m);
    reference.step(m);
    r = host.call(1);
    ASSERT_EQ(r.fail, 0) << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
}

// --- the first format ----------------------------------------------------------

// A checkpoint of format version 1, written at step 400 of turbine_run with
// "3 GearboxRatio" and "generator RotorSpeedSource" by the adapter of that
// format, which started at rest, on the set in checkpoint_v1.toml beside it
// (the built-in set of that adapter). No adapter writes this format any more,
// so the file stays as it was when the built-in law is retuned.
std::string version1_fixture() { return std::string(OSTREL_DISCON_TEST_DATA) + "/checkpoint_v1.chkp"; }

ostrel::ParameterSet version1_fixture_set() {
  ostrel::ParameterSet set{};
  std::string error;
  EXPECT_TRUE(ostrel::read_parameter_set(std::string(OSTREL_DISCON_TEST_DATA) + "/checkpoint_v1.toml", set, error))
      << error;
  return set;
}

// Whether two sets hold the same tables and schedule (scalars aside): the
// first format keeps data derived from the tables and is refused on others.
bool same_tables(const ostrel::ParameterSet &a, ostrel::ParameterSet b) {
  b.scalars = a.scalars;
  return ostrel::fingerprint(a) == ostrel::fingerprint(b);
}

// The restored state is the fixture law's state at step 400, and the adapter
// carries it on with the built-in law: the reference runs steps 0 to 400 on
// the fixture's set, then steps on from that state on the built-in set. On
// an unchanged law the two sets are one and this is a plain run.
TEST(DisconCheckpointVersion1, RestoresAndContinuesBitForBit) {
  const ostrel::ParameterSet fixtureSet = version1_fixture_set();
  if (!same_tables(ostrel::builtin_parameters(), fixtureSet)) {
    GTEST_SKIP() << "the built-in tables differ from those checkpoint_v1.chkp was written on "
                    "(checkpoint_v1.toml): a first-format checkpoint is refused on other tables, "
                    "which RefusesSplineDataOfAnotherController checks";
  }
  ReferenceTurbine before(fixtureSet, 3.0, true, ostrel::discon::testing::StartMode::Rest);
  run_reference_to_the_checkpoint(before, 3.0);
  ReferenceTurbine reference(3.0, true, ostrel::discon::testing::StartMode::Rest);
  reference.take_state_of(before);
  expect_restart_continues(version1_fixture(), 3.0, reference);
}

TEST(DisconCheckpointVersion1, RefusesSplineDataOfAnotherController) {
  ScratchFolder folder;
  const std::string bad = folder.file("bad.chkp");
  ostrel::discon::testing::write_binary(
      bad, resealed(flipped(ostrel::discon::testing::read_file(version1_fixture()), kVersion1TorqueLowSweepAt)));
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  const CallResult r = host.call(-9, bad);
  EXPECT_EQ(r.fail, -1);
  EXPECT_NE(r.message.find("spline data of a different controller"), std::string::npos) << r.message;
}

// The state kept is the controller's, not what the tables give anyway.
TEST(DisconCheckpointVersion1, LaterVersionsKeepNoDerivedData) {
  ScratchFolder folder;
  ASSERT_NO_FATAL_FAILURE(checkpoint_after(0, folder.file("v4.chkp")));
  const std::size_t derived = (26 + 26 + 20 + 20 + 72 + 72) * sizeof(double);
  const std::size_t startModeAndDebugLength = 4 + 8;  // new in version 2
  const std::size_t debugHash = 8;                     // new in version 3
  EXPECT_EQ(as_version(ostrel::discon::testing::read_file(folder.file("v4.chkp")), 3).size() + derived,
            ostrel::discon::testing::read_file(version1_fixture()).size() + startModeAndDebugLength + debugHash);
}

// --- the second format ---------------------------------------------------------

// A checkpoint of format version 2, written at step 400 of turbine_run with
// "97 GearboxRatio" and "generator RotorSpeedSource" by the adapter of that
// format, which started from the host's operating point (pitch and torque
// records 0).
std::string version2_fixture() { return std::string(OSTREL_DISCON_TEST_DATA) + "/checkpoint_v2.chkp"; }

TEST(DisconCheckpointVersion2, RestoresAndContinuesBitForBit) {
  ReferenceTurbine reference(97.0, true, ostrel::discon::testing::StartMode::Host);
  run_reference_to_the_checkpoint(reference, 97.0);
  expect_restart_continues(version2_fixture(), 97.0, reference);
}

// --- the third format ----------------------------------------------------------

// A checkpoint of format version 3, written at step 400 of turbine_run with
// "97 GearboxRatio" and "generator RotorSpeedSource" by the adapter of that
// format (no supervisor, no parameter set), which started from the host's
// operating point.
std::string version3_fixture() { return std::string(OSTREL_DISCON_TEST_DATA) + "/checkpoint_v3.chkp"; }

// It restores into a freshly loaded library and runs on bit for bit, the
// supervisor on and running.
TEST(DisconCheckpointVersion3, RestoresAndContinuesBitForBit) {
  ReferenceTurbine reference(97.0, true, ostrel::discon::testing::StartMode::Host);
  run_reference_to_the_checkpoint(reference, 97.0);
  expect_restart_continues(version3_fixture(), 97.0, reference);
}

// The same run's checkpoint of today's format holds the same state: turned
// into the layout of version 3 (as the tests that craft older files do), it
// is the fixture byte for byte.
TEST(DisconCheckpointVersion3, HoldsTheStateOfTheCurrentFormat) {
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "97 GearboxRatio\ngenerator RotorSpeedSource\n");
  ASSERT_NO_FATAL_FAILURE(checkpoint_after(400, folder.file("v4.chkp"), parameters, 97.0));
  EXPECT_EQ(as_version(ostrel::discon::testing::read_file(folder.file("v4.chkp")), 3), ostrel::discon::testing::read_file(version3_fixture()));
}

}  // namespace
