// The adapter under a host's own floating-point environment: flush-to-zero,
// denormals-are-zero, another rounding mode, unmasked exceptions and raised
// sticky flags, in SSE and in the x87 unit. Every call gives the same bits as
// under the IEEE default, traps nothing, and hands the host its environment
// back exactly as it was.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "scratch_folder.hpp"

#if defined(__GNUC__) && defined(__x86_64__)
#include <xmmintrin.h>

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostEmulator;
using ostrel::discon::testing::ScratchFolder;

// A host's environment, as the SSE and x87 units hold it.
struct Environment {
  unsigned mxcsr;
  uint16_t x87Control;
  uint16_t x87Status;
};

Environment current() {
  Environment e{};
  e.mxcsr = _mm_getcsr();
  __asm__ volatile("fnstcw %0" : "=m"(e.x87Control));
  __asm__ volatile("fnstsw %0" : "=m"(e.x87Status));
  return e;
}

// Installs an x87 control word and raised flags through a crafted environment.
void set_x87(uint16_t control, uint16_t flags) {
  unsigned char env[28];
  __asm__ volatile("fnstenv %0" : "=m"(env));
  std::memcpy(env, &control, 2);
  uint16_t status;
  std::memcpy(&status, env + 4, 2);
  status = static_cast<uint16_t>((status & ~0x00FFU) | flags);
  std::memcpy(env + 4, &status, 2);
  __asm__ volatile("fldenv %0" : : "m"(env));
}

constexpr unsigned kDefaultMxcsr = 0x1F80U;
constexpr uint16_t kDefaultX87Control = 0x037FU;

struct HostEnvironment {
  const char *name;
  unsigned mxcsr;       // masks, rounding, FTZ (bit 15), DAZ (bit 6), flags (bits 0-5)
  uint16_t x87Control;  // masks bits 0-5, precision 8-9, rounding 10-11
  uint16_t x87Flags;
};

const HostEnvironment kHosts[] = {
    {"flush_to_zero", kDefaultMxcsr | 0x8000U, kDefaultX87Control, 0},
    {"denormals_are_zero", kDefaultMxcsr | 0x0040U, kDefaultX87Control, 0},
    {"round_up", (kDefaultMxcsr & ~0x6000U) | 0x4000U, kDefaultX87Control, 0},
    {"round_toward_zero", kDefaultMxcsr | 0x6000U, kDefaultX87Control, 0},
    {"invalid_unmasked", kDefaultMxcsr & ~0x0080U, kDefaultX87Control, 0},
    {"every_exception_unmasked_with_flags", 0x0000U | 0x003FU, kDefaultX87Control, 0},
    {"fast_math_fortran", (kDefaultMxcsr | 0x8040U) | 0x0021U, kDefaultX87Control, 0},
    {"x87_round_down_invalid_unmasked_with_flags", kDefaultMxcsr, static_cast<uint16_t>((kDefaultX87Control & ~0x0001U) | 0x0400U),
     0x0021},
    {"everything_at_once", (0x6000U | 0x8040U | 0x0021U) & ~0x0080U,
     static_cast<uint16_t>((0x027FU & ~0x0001U) | 0x0C00U), 0x0020},
};

// The host's environment is installed right before each DISCON call and
// read right after; the harness itself runs under the default.
HostEnvironment g_host;
DisconFunction *g_discon = nullptr;
std::vector<std::string> g_leaks;

void discon_in_host_environment(float *swap, int *fail, const char *in, char *out, char *msg) {
  _mm_setcsr(g_host.mxcsr);
  set_x87(g_host.x87Control, g_host.x87Flags);
  const Environment before = current();
  g_discon(swap, fail, in, out, msg);
  const Environment after = current();
  set_x87(kDefaultX87Control, 0);
  _mm_setcsr(kDefaultMxcsr);
  if (after.mxcsr != before.mxcsr || after.x87Control != before.x87Control || after.x87Status != before.x87Status) {
    char text[160];
    std::snprintf(text, sizeof text, "MXCSR %04x -> %04x, x87 control %04x -> %04x, status %04x -> %04x",
                  before.mxcsr, after.mxcsr, before.x87Control, after.x87Control, before.x87Status, after.x87Status);
    g_leaks.push_back(text);
  }
}

// Everything a run shows: the records written, the debug file, a checkpoint.
struct RunRecord {
  std::vector<float> demands;
  std::vector<int> fails;
  std::string debugFile;
  std::string checkpoint;
};

float signaling_nan() {
  const uint32_t bits = 0x7FA00000U;  // exponent all ones, quiet bit clear
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Both runs use one folder, one after the other: the checkpoint holds the
// debug file's path.
RunRecord run(DisconFunction *discon, const ScratchFolder &folder) {
  const std::string parameters = folder.write("ostrel.in", "debug.csv DebugFile\n");
  HostEmulator host(discon);
  RunRecord record;
  for (int k = 0; k <= 400; ++k) {
    host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
    if (k >= 100 && k < 110) {
      host.set_record(21, 1.0e-39f * static_cast<float>(k - 99));  // subnormal rotor speeds
    }
    if (k >= 200 && k < 205) {
      host.set_record(27, std::numeric_limits<float>::denorm_min());  // subnormal wind
    }
    const CallResult r = host.call(k == 0 ? 0 : 1, k == 0 ? parameters : "");
    record.fails.push_back(r.fail);
    for (const int n : ostrel::discon::testing::output_records()) {
      record.demands.push_back(r.after[static_cast<std::size_t>(n - 1)]);
    }
  }
  // a measurement that raises the invalid operation on conversion: refused, no trap
  host.set_measurements(ostrel::discon::testing::turbine_run(401, 0.0, 1.0));
  host.set_record(21, signaling_nan());
  record.fails.push_back(host.call(1).fail);
  record.fails.push_back(host.call(-8, folder.file("turbine.chkp")).fail);
  record.checkpoint = ostrel::discon::testing::read_file(folder.file("turbine.chkp"));
  record.fails.push_back(host.call(-1).fail);
  record.debugFile = ostrel::discon::testing::read_file(folder.file("debug.csv"));
  return record;
}

class DisconFloatingPoint : public ::testing::TestWithParam<HostEnvironment> {};

TEST_P(DisconFloatingPoint, SameBitsNoTrapAndTheHostsEnvironmentBack) {
  ScratchFolder folder;
  DisconLibrary reference;
  const RunRecord expected = run(reference.discon(), folder);
  ASSERT_EQ(expected.fails[401], -1);

  DisconLibrary lib;
  g_host = GetParam();
  g_discon = lib.discon();
  g_leaks.clear();
  const RunRecord got = run(&discon_in_host_environment, folder);

  EXPECT_EQ(got.fails, expected.fails);
  ASSERT_EQ(got.demands.size(), expected.demands.size());
  EXPECT_EQ(std::memcmp(got.demands.data(), expected.demands.data(), got.demands.size() * sizeof(float)), 0)
      << "demands differ";
  EXPECT_TRUE(got.debugFile == expected.debugFile) << "debug files differ";
  EXPECT_TRUE(got.checkpoint == expected.checkpoint) << "checkpoints differ";
  EXPECT_TRUE(g_leaks.empty()) << g_leaks.size() << " calls changed the host's environment, first: " << g_leaks[0];
}

INSTANTIATE_TEST_SUITE_P(Hosts, DisconFloatingPoint, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<HostEnvironment> &p) { return std::string(p.param.name); });

}  // namespace
#endif
