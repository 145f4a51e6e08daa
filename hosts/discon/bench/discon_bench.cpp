// Cost of the adapter's call and of its parts (Google Benchmark; not part of
// the test suite): the floating-point environment guard alone, the guard
// around one step of the core, and DISCON steps as a host makes them, with
// and without the debug file. With OSTREL_DISCON_LIBRARY naming a built
// adapter and OSTREL_PEER_DISCON and OSTREL_PEER_INFILE naming another
// controller library and its input file, both are also loaded by path and
// run through the same harness on the same measurements, and the ratio of
// their times per call is printed; OSTREL_PEER_LOGGING_INFILE names the
// peer's input file with its logging on, and the ratio with each
// controller's logging is printed too (the adapter's debug file against the
// peer's log). bench/discon_ratio.sh prepares the peer's files and runs it.
//
//   build/X/bin/discon_bench [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "discon.h"
#include "discon_run.hpp"
#include "guard/floating_point_environment.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/supervisor.hpp"
#include "tests/kit/library_file_copy.hpp"
#include "hosts/common/library_handle.hpp"

namespace {

using ostrel::discon::bench::DisconRun;
using ostrel::discon::bench::measurements;

void guard_alone(benchmark::State &state) {
  for (auto _ : state) {
    const ostrel::FloatingPointEnvironmentGuard ieee;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(guard_alone);

#if defined(OSTREL_GUARD_X86_64)
// A host whose x87 unit runs another rounding mode: the guard saves it whole.
void guard_alone_x87_host(benchmark::State &state) {
  uint16_t host;
  __asm__ volatile("fnstcw %0" : "=m"(host));
  const uint16_t roundDown = static_cast<uint16_t>(host | 0x0400U);
  __asm__ volatile("fldcw %0" : : "m"(roundDown));
  for (auto _ : state) {
    const ostrel::FloatingPointEnvironmentGuard ieee;
    benchmark::ClobberMemory();
  }
  __asm__ volatile("fldcw %0" : : "m"(host));
}
BENCHMARK(guard_alone_x87_host);
#endif

template <bool Guarded>
void core_step(benchmark::State &state) {
  ostrel::Controller c;
  c.initialize();
  int k = 0;
  for (auto _ : state) {
    double rpm;
    double wind;
    measurements(++k, rpm, wind);
    if (Guarded) {
      const ostrel::FloatingPointEnvironmentGuard ieee;
      benchmark::DoNotOptimize(c.step(rpm, wind));
    } else {
      benchmark::DoNotOptimize(c.step(rpm, wind));
    }
  }
}
BENCHMARK_TEMPLATE(core_step, false)->Name("core_step_bare");
BENCHMARK_TEMPLATE(core_step, true)->Name("core_step_guarded");

std::string debug_file(const std::string &name) {
  return (std::filesystem::temp_directory_path() / "ostrel-discon-bench" / name).string();
}

// A parameter file of its own for every name: the runs are registered before
// any of them starts.
std::string parameter_file(const std::string &name, const std::string &contents) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ostrel-discon-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  std::FILE *f = std::fopen(path.c_str(), "w");
  std::fputs(contents.c_str(), f);
  std::fclose(f);
  return path;
}

void discon_step(benchmark::State &state) {
  DisconRun run(parameter_file("linked.in", "rest StartMode\n"), &DISCON);
  for (auto _ : state) {
    run.step();
  }
  if (run.fail() < 0) {
    state.SkipWithError("DISCON failed");
  }
}
BENCHMARK(discon_step);

// The adapter's default runs the supervisor beside the law: discon_step
// minus this is what it adds to a call.
void discon_step_without_supervisor(benchmark::State &state) {
  DisconRun run(parameter_file("linked-unsupervised.in", "rest StartMode\noff Supervisor\n"), &DISCON);
  for (auto _ : state) {
    run.step();
  }
  if (run.fail() < 0) {
    state.SkipWithError("DISCON failed");
  }
}
BENCHMARK(discon_step_without_supervisor);

// The supervisor's check of one step on its own, nothing tripping; the
// measurements made beforehand.
void supervisor_alone(benchmark::State &state) {
  ostrel::Supervisor s(ostrel::default_supervisor_limits(ostrel::builtin_parameters()));
  std::vector<ostrel::SupervisorMeasurements> run(ostrel::discon::bench::kMeasuredSteps);
  for (int k = 0; k < ostrel::discon::bench::kMeasuredSteps; ++k) {
    ostrel::SupervisorMeasurements &m = run[static_cast<std::size_t>(k)];
    measurements(k, m.rotorSpeedRpm, m.windSpeedMps);
    m.pitchDeg = 2.0;
    m.pitchMeasured = true;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.supervise(run[k], {2.0, 1.2e7}));
    k = (k + 1) % run.size();
  }
  if (s.tripped()) {
    state.SkipWithError("the supervisor tripped");
  }
}
BENCHMARK(supervisor_alone);

void discon_step_with_debug_file(benchmark::State &state) {
  DisconRun run(parameter_file("linked-debug.in", "rest StartMode\n" + debug_file("linked-debug.csv") + " DebugFile\n"), &DISCON);
  for (auto _ : state) {
    run.step();
  }
  if (run.fail() < 0) {
    state.SkipWithError("DISCON failed");
  }
}
BENCHMARK(discon_step_with_debug_file);

// --- two controller libraries loaded by path, one harness -----------------------

std::string environment(const char *name) {
  const char *value = std::getenv(name);
  return value == nullptr ? "" : value;
}

constexpr int kLoadedCalls = 200000;  // 2000 s of simulated time: one run, no new start
constexpr int kRounds = 5;            // rounds of the loaded runs, interleaved; the median counts

// The loaded runs: each controller without and with its logging.
enum Loaded { kOstrel, kOstrelLogging, kPeer, kPeerLogging, kLoadedCount };
const char *const kLoadedNames[kLoadedCount] = {"loaded_ostrel", "loaded_ostrel_debug_file", "loaded_peer",
                                                "loaded_peer_logging"};
std::vector<double> g_loadedNs[kLoadedCount];

// A fresh copy of the library file for every run: a loaded copy holds one
// controller, and some refuse a second start.
void loaded_step(benchmark::State &state, const std::string &library, const std::string &inFile) {
  const ostrel::testing::LibraryFileCopy copy(library);  // outlives the loaded library
  const ostrel::host::LibraryHandle loaded(copy.path());
  auto *discon = reinterpret_cast<DisconFunction *>(loaded.require("DISCON"));
  {
    DisconRun run(inFile, discon);
    for (auto _ : state) {
      run.step();
    }
    if (run.fail() < 0) {
      state.SkipWithError(run.message());
    }
  }
}

double median(std::vector<double> v) {
  if (v.empty()) {
    return 0.0;
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Records each loaded run's time per call, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      const std::string name = r.benchmark_name();
      for (int k = 0; k < kLoadedCount; ++k) {
        const std::string prefix = std::string(kLoadedNames[k]) + "/";
        if (name.compare(0, prefix.size(), prefix) == 0 && !r.error_occurred) {
          g_loadedNs[k].push_back(r.GetAdjustedCPUTime());
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void print_ratio(const char *what, int ostrel, int peer) {
  const double o = median(g_loadedNs[ostrel]);
  const double p = median(g_loadedNs[peer]);
  if (o > 0.0 && p > 0.0) {
    std::printf("%s: Ostrel %.1f ns, peer %.1f ns per call (medians of %zu rounds); peer / Ostrel %.1f\n", what, o,
                p, g_loadedNs[ostrel].size(), p / o);
  }
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const std::string ostrel = environment("OSTREL_DISCON_LIBRARY");
  const std::string peer = environment("OSTREL_PEER_DISCON");
  const std::string inFiles[kLoadedCount] = {
      ostrel.empty() ? "" : parameter_file("loaded.in", "rest StartMode\n"),
      ostrel.empty() ? "" : parameter_file("loaded-debug.in", "rest StartMode\n" + debug_file("loaded-debug.csv") +
                                                                   " DebugFile\n"),
      peer.empty() ? "" : environment("OSTREL_PEER_INFILE"),
      peer.empty() ? "" : environment("OSTREL_PEER_LOGGING_INFILE")};
  const std::string libraries[kLoadedCount] = {ostrel, ostrel, peer, peer};
  // rounds of the four runs one after the other, so that a busy spell of the
  // machine falls on all of them
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kLoadedCount; ++k) {
      if (libraries[k].empty() || inFiles[k].empty()) {
        continue;
      }
      const std::string library = libraries[k];
      const std::string inFile = inFiles[k];
      benchmark::RegisterBenchmark(kLoadedNames[k], [library, inFile](benchmark::State &s) {
        loaded_step(s, library, inFile);
      })->Iterations(kLoadedCalls);
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio("without logging", kOstrel, kPeer);
  print_ratio("with each controller's logging", kOstrelLogging, kPeerLogging);
  benchmark::Shutdown();
  return 0;
}
