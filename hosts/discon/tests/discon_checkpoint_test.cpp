// Checkpoints (status -8) and restarts (status -9): a restarted run continues
// bit for bit like the uninterrupted one, in the same loaded library or in a
// freshly loaded copy; a missing, truncated, corrupt or foreign file is a
// fatal error that leaves the controller as it was.
#include <gtest/gtest.h>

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

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "reference_turbine.hpp"
#include "scratch_folder.hpp"

namespace {

using discon_test::CallResult;
using discon_test::DisconLibrary;
using discon_test::HostConventions;
using discon_test::HostEmulator;
using discon_test::Measurements;
using discon_test::ReferenceTurbine;
using discon_test::ScratchFolder;

// The written records of a call, for comparing runs.
std::vector<float> outputs_of(const CallResult &r) {
  std::vector<float> out;
  for (const int n : discon_test::output_records()) {
    out.push_back(r.after[static_cast<std::size_t>(n - 1)]);
  }
  return out;
}

bool same_outputs(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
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
  const auto measurements = [&c](int k) { return discon_test::turbine_run(k, 0.0, c.gearboxRatio); };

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
      discon_test::expect_no_record_written(r, "checkpoint");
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
    EXPECT_EQ(discon_test::line_count(folder.file("debug.csv")), 1U + (kLastStep + 1));
    EXPECT_EQ(discon_test::read_file(folder.file("debug.csv")), discon_test::read_file(uninterruptedLog));
  }
}

const RestartCase kRestarts[] = {
    {"same_library", "", 1.0, {}, false},
    {"fresh_library", "", 1.0, {}, true},
    {"fresh_library_lengths_without_null", "", 1.0, {3300, 256, false}, true},
    {"geared_generator_speed_fresh_library", "97 GearboxRatio\ngenerator RotorSpeedSource\n", 97.0, {}, true},
    {"debug_file_same_library", "debug.csv DebugFile\n", 1.0, {}, false},
    {"debug_file_fresh_library", "3 GearboxRatio\ndebug.csv DebugFile\n", 3.0, {85, 1024, true}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconRestart, ::testing::ValuesIn(kRestarts),
                         [](const ::testing::TestParamInfo<RestartCase> &p) { return std::string(p.param.name); });

// --- files that must be refused ----------------------------------------------

// Layout the crafted cases rely on: a 44-byte header (24-byte name, u32
// version at 24, u64 state size at 28, u64 checksum at 36), then the state:
// f64 GearboxRatio at 44, u32 source, u32 start mode at 56, f32 time, u64
// debug file length, the controller's fields from 72, the six index cells
// (MinPitch_index last), the u32 length of the DebugFile path and its
// characters, then the u32 Supervisor setting and the supervisor's state
// (trip code first), kSupervisorBytes in all. In the version 1 fixture
// TorqueLow_sweepWork[0] sits at 196.
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kGearboxRatioAt = 44;
constexpr std::size_t kStartModeAt = 56;
constexpr std::size_t kVersion1TorqueLowSweepAt = 196;
constexpr std::size_t kSupervisorBytes = 4 + 9 * 4 + 4 * 8;

uint64_t fnv1a64(const std::string &bytes, std::size_t from) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void put_le(std::string &bytes, std::size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  }
}

// Header fields made to match the state again: size and checksum.
std::string resealed(std::string bytes) {
  put_le(bytes, 28, bytes.size() - kHeaderBytes, 8);
  put_le(bytes, 36, fnv1a64(bytes, kHeaderBytes), 8);
  return bytes;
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
        discon_test::write_binary(bad, c.make(discon_test::read_file(good)));
      }
      const CallResult r = host.call(-9, bad);
      EXPECT_EQ(r.fail, -1) << r.message;
      EXPECT_EQ(r.message.rfind("Ostrel: ", 0), 0U) << r.message;
      EXPECT_NE(r.message.find(bad), std::string::npos) << r.message;
      for (const std::string &fragment : c.fragments) {
        EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
      }
      discon_test::expect_no_record_written(r, c.name);
    }
    ASSERT_NO_FATAL_FAILURE(discon_test::expect_good_step(host, reference, k, "step " + std::to_string(k)));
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
  {
    DisconLibrary lib;
    HostEmulator host(lib.discon());
    for (int k = 0; k <= 50; ++k) {
      host.set_measurements(discon_test::turbine_run(k, 0.0, 1.0));
      ASSERT_GE(host.call(k == 0 ? 0 : 1).fail, 0);
    }
    ASSERT_EQ(host.call(-8, good).fail, 0);
  }
  if (c.make) {
    discon_test::write_binary(bad, c.make(discon_test::read_file(good)));
  }
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(discon_test::turbine_run(51, 0.0, 1.0));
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
    {"missing", nullptr, {"cannot read the checkpoint file"}},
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
    {"version_4",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 4, 4);
       return b;
     },
     {"format version 4", "reads versions 1 to 3"}},
    // sealed again, so only the contents can tell
    {"state_too_long", [](const std::string &g) { return resealed(g + std::string(8, '\0')); },
     {"not the size of a version 3 state"}},
    {"state_too_short", [](const std::string &g) { return resealed(g.substr(0, g.size() - 8)); },
     {"not the size of a version 3 state"}},
    {"supervisor_setting_unknown",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, b.size() - kSupervisorBytes, 2, 4);
       return resealed(b);
     },
     {"impossible supervisor state"}},
    {"trip_code_unknown",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, b.size() - kSupervisorBytes + 4, 6, 4);
       return resealed(b);
     },
     {"impossible supervisor state"}},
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
    {"index_outside_its_table",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, b.size() - kSupervisorBytes - 8, 0xFFFFFFFFULL, 4);  // MinPitch_index
       return resealed(b);
     },
     {"lookup index outside its table"}},
    // a version 1 file where version 3 is expected: its size tells
    {"version_1_header_on_a_version_3_state",
     [](const std::string &g) {
       std::string b = g;
       put_le(b, 24, 1, 4);
       return b;
     },
     {"not the size of a version 1 state"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisconBadCheckpoint, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase> &p) { return std::string(p.param.name); });

// --- writing ------------------------------------------------------------------

TEST(DisconCheckpointWrite, ReplacesAnOlderCheckpointAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  const std::string checkpoint = folder.file("turbine.chkp");
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  std::string first;
  for (int k = 0; k <= 60; ++k) {
    host.set_measurements(discon_test::turbine_run(k, 0.0, 1.0));
    ASSERT_GE(host.call(k == 0 ? 0 : 1).fail, 0);
    if (k == 30 || k == 60) {
      ASSERT_EQ(host.call(-8, checkpoint).fail, 0);
      if (k == 30) {
        first = discon_test::read_file(checkpoint);
      }
    }
  }
  EXPECT_EQ(discon_test::read_file(checkpoint).size(), first.size());
  EXPECT_NE(discon_test::read_file(checkpoint), first);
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
      discon_test::expect_no_record_written(r, "unwritable");
      r = host.call(-8, "");
      EXPECT_EQ(r.fail, -1);
      EXPECT_NE(r.message.find("without a file name"), std::string::npos) << r.message;
      r = host.call(-9, "");
      EXPECT_EQ(r.fail, -1);
      EXPECT_NE(r.message.find("without a file name"), std::string::npos) << r.message;
    }
    ASSERT_NO_FATAL_FAILURE(discon_test::expect_good_step(host, reference, k, "step " + std::to_string(k)));
  }
}

// --- files that must never be harmed by a checkpoint ---------------------------

#if !defined(_WIN32)
struct HarmCase {
  const char *name;
  // makes the path the host names and returns it; the folder holds the
  // parameter file "ostrel.in" (which names "debug.csv")
  std::function<std::string(const ScratchFolder &)> make;
  std::vector<std::string> fragments;
};

void PrintTo(const HarmCase &c, std::ostream *os) { *os << c.name; }

class DisconCheckpointRefusal : public ::testing::TestWithParam<HarmCase> {};

// What a path is and holds, to tell that nothing touched it.
std::string fingerprint(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::file_status link = fs::symlink_status(path, e);
  std::string print = std::to_string(static_cast<int>(link.type()));
  if (link.type() == fs::file_type::symlink) {
    print += " -> " + fs::read_symlink(path, e).string();
  } else if (link.type() == fs::file_type::regular) {
    print += " " + discon_test::read_file(path);
  } else if (link.type() == fs::file_type::directory) {
    for (const auto &entry : fs::directory_iterator(path)) {
      print += " " + entry.path().filename().string();
    }
  }
  return print;
}

TEST_P(DisconCheckpointRefusal, RefusesAndLeavesThePathAsItWas) {
  const HarmCase &c = GetParam();
  ScratchFolder folder;
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  const std::string target = c.make(folder);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  ReferenceTurbine reference;
  for (int k = 0; k <= 20; ++k) {
    const Measurements m = discon_test::turbine_run(k, 0.0, 1.0);
    host.set_measurements(m);
    ASSERT_GE(host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "").fail, 0);
    reference.step(m);
  }
  const std::string before = fingerprint(target);
  const CallResult r = host.call(-8, target);
  EXPECT_EQ(r.fail, -1) << r.message;
  EXPECT_NE(r.message.find("'" + target + "'"), std::string::npos) << r.message;
  for (const std::string &fragment : c.fragments) {
    EXPECT_NE(r.message.find(fragment), std::string::npos) << "'" << fragment << "' missing in " << r.message;
  }
  discon_test::expect_no_record_written(r, c.name);
  EXPECT_EQ(fingerprint(target), before);
  for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
  const Measurements m = discon_test::turbine_run(21, 0.0, 1.0);
  host.set_measurements(m);
  reference.step(m);
  expect_outputs(host.call(1), reference.demands(), "after the refusal");
}

std::string made_symlink(const ScratchFolder &f, const std::string &name, const std::string &to) {
  std::filesystem::create_symlink(to, f.file(name));
  return f.file(name);
}

const HarmCase kHarmCases[] = {
    {"parameter_file", [](const ScratchFolder &f) { return f.file("ostrel.in"); }, {"is the parameter file"}},
    {"debug_file", [](const ScratchFolder &f) { return f.file("debug.csv"); }, {"is the debug file"}},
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
                         [](const ::testing::TestParamInfo<HarmCase> &p) { return std::string(p.param.name); });

// A link to an earlier checkpoint stays a link; the checkpoint it names is replaced.
TEST(DisconCheckpointWrite, WritesThroughALinkToAnEarlierCheckpoint) {
  ScratchFolder folder;
  const std::string real = folder.file("real.chkp");
  const std::string link = made_symlink(folder, "link.chkp", real);
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  std::string first;
  for (int k = 0; k <= 40; ++k) {
    host.set_measurements(discon_test::turbine_run(k, 0.0, 1.0));
    ASSERT_GE(host.call(k == 0 ? 0 : 1).fail, 0);
    if (k == 20) {
      ASSERT_EQ(host.call(-8, real).fail, 0);
      first = discon_test::read_file(real);
    }
  }
  const CallResult r = host.call(-8, link);
  ASSERT_EQ(r.fail, 0) << r.message;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(discon_test::read_file(real), first);
}
#endif

// --- the first format ----------------------------------------------------------

// A checkpoint of format version 1, written at step 400 of turbine_run with
// "3 GearboxRatio" and "generator RotorSpeedSource" by the adapter of that
// format, which started at rest.
std::string version1_fixture() { return std::string(OSTREL_DISCON_TEST_DATA) + "/checkpoint_v1.chkp"; }

TEST(DisconCheckpointVersion1, RestoresAndContinuesBitForBit) {
  ReferenceTurbine reference(3.0, true, discon_test::StartMode::Rest);
  for (int k = 0; k <= 400; ++k) {
    reference.step(discon_test::turbine_run(k, 0.0, 3.0));
  }
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(discon_test::turbine_run(400, 0.0, 3.0));
  CallResult r = host.call(-9, version1_fixture());
  ASSERT_EQ(r.fail, 0) << r.message;
  expect_outputs(r, reference.demands(), "restore");
  for (int k = 401; k <= 600; ++k) {
    const Measurements m = discon_test::turbine_run(k, 0.0, 3.0);
    host.set_measurements(m);
    reference.step(m);
    r = host.call(1);
    ASSERT_EQ(r.fail, 0) << r.message;
    expect_outputs(r, reference.demands(), "step " + std::to_string(k));
  }
}

TEST(DisconCheckpointVersion1, RefusesSplineDataOfAnotherController) {
  ScratchFolder folder;
  const std::string bad = folder.file("bad.chkp");
  discon_test::write_binary(bad, resealed(flipped(discon_test::read_file(version1_fixture()), kVersion1TorqueLowSweepAt)));
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  const CallResult r = host.call(-9, bad);
  EXPECT_EQ(r.fail, -1);
  EXPECT_NE(r.message.find("spline data of a different controller"), std::string::npos) << r.message;
}

// The state kept is the controller's, not what the tables give anyway.
TEST(DisconCheckpointVersion1, LaterVersionsKeepNoDerivedData) {
  ScratchFolder folder;
  DisconLibrary lib;
  HostEmulator host(lib.discon());
  host.set_measurements(discon_test::turbine_run(0, 0.0, 1.0));
  ASSERT_GE(host.call(0).fail, 0);
  ASSERT_EQ(host.call(-8, folder.file("v3.chkp")).fail, 0);
  const std::size_t derived = (26 + 26 + 20 + 20 + 72 + 72) * sizeof(double);
  const std::size_t startModeAndDebugLength = 4 + 8;  // new in version 2
  EXPECT_EQ(discon_test::read_file(folder.file("v3.chkp")).size() + derived,
            discon_test::read_file(version1_fixture()).size() + startModeAndDebugLength + kSupervisorBytes);
}

}  // namespace
