// A bank of controllers against as many instances stepped with
// ostrel_step_each, per controller-step, on the same measurements: the
// recorded trajectory (each controller on it shifted in time) and random
// measurements over every region and beyond the tables' ends.
//
//   build/gcc-release/bin/ostrel_bank_bench --benchmark_filter=Bank
//
// items_per_second is controller-steps per second: its inverse is the time of
// one controller's step.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "operating_inputs.hpp"
#include "ostrel/bank.hpp"
#include "ostrel/ostrel.h"

namespace {

constexpr size_t kControllers = 256;
constexpr size_t kFrames = 1024;  // steps of measurements, replayed cyclically

// The measurements of every controller for each step, frame-major.
struct Frames {
  std::vector<double> rotor;
  std::vector<double> wind;
  const double *rotor_at(size_t frame) const { return rotor.data() + frame * kControllers; }
  const double *wind_at(size_t frame) const { return wind.data() + frame * kControllers; }
};

const Frames &trajectory_frames() {
  static const Frames frames = [] {
    const std::vector<ostrel::bench::Measurement> t = ostrel::bench::recorded_trajectory(OSTREL_TRAJECTORY_FILE);
    Frames f;
    for (size_t n = 0; n < kFrames; ++n) {
      for (size_t k = 0; k < kControllers; ++k) {
        const ostrel::bench::Measurement &m = t[(n + 67 * k) % t.size()];  // controller k 0.67 s later per k
        f.rotor.push_back(m.rotorSpeed);
        f.wind.push_back(m.windSpeed);
      }
    }
    return f;
  }();
  return frames;
}

const Frames &random_frames() {
  static const Frames frames = [] {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> rotor(0.0, 8.0);
    std::uniform_real_distribution<double> wind(0.0, 40.0);
    Frames f;
    for (size_t n = 0; n < kFrames * kControllers; ++n) {
      f.rotor.push_back(rotor(random));
      f.wind.push_back(wind(random));
    }
    return f;
  }();
  return frames;
}

// M instances, each stepped once per step by ostrel_step_each.
void step_each(benchmark::State &state, const Frames &f) {
  std::vector<ostrel_instance *> instances;
  for (size_t k = 0; k < kControllers; ++k) {
    instances.push_back(ostrel_create());
    ostrel_initialize(instances.back());
  }
  std::vector<double> pitch(kControllers), torque(kControllers);
  size_t frame = 0;
  for (auto _ : state) {
    ostrel_step_each(instances.data(), kControllers, f.rotor_at(frame), f.wind_at(frame), pitch.data(),
                     torque.data(), nullptr);
    benchmark::DoNotOptimize(torque.data());
    frame = (frame + 1) % kFrames;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kControllers));
  for (ostrel_instance *i : instances) {
    ostrel_destroy(i);
  }
}

// The bank of the instance API, at the widest lanes of this processor.
void bank_step(benchmark::State &state, const Frames &f) {
  ostrel_bank *bank = ostrel_bank_create(ostrel_parameters_builtin(), kControllers);
  ostrel_bank_initialize(bank);
  uint32_t lanes = 0;
  ostrel_bank_lanes(bank, &lanes);
  std::vector<double> pitch(kControllers), torque(kControllers);
  size_t frame = 0;
  for (auto _ : state) {
    ostrel_bank_step(bank, f.rotor_at(frame), f.wind_at(frame), pitch.data(), torque.data());
    benchmark::DoNotOptimize(torque.data());
    frame = (frame + 1) % kFrames;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kControllers));
  state.SetLabel(std::to_string(lanes) + " lanes");
  ostrel_bank_destroy(bank);
}

// The C++ bank at a forced lane width (skipped where the processor lacks it).
void bank_at(benchmark::State &state, const Frames &f, unsigned lanes) {
  ostrel::VectorBank bank(ostrel::builtin_parameters(), kControllers);
  if (!bank.force_lanes(lanes)) {
    state.SkipWithError("this processor does not run that lane width");
    return;
  }
  bank.initialize();
  std::vector<double> pitch(kControllers), torque(kControllers);
  size_t frame = 0;
  for (auto _ : state) {
    bank.step(f.rotor_at(frame), f.wind_at(frame), pitch.data(), torque.data());
    benchmark::DoNotOptimize(torque.data());
    frame = (frame + 1) % kFrames;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kControllers));
}

void BM_StepEach(benchmark::State &state, const Frames &(*frames)()) { step_each(state, frames()); }
void BM_Bank(benchmark::State &state, const Frames &(*frames)()) { bank_step(state, frames()); }
void BM_BankLanes(benchmark::State &state, const Frames &(*frames)(), unsigned lanes) {
  bank_at(state, frames(), lanes);
}

BENCHMARK_CAPTURE(BM_StepEach, trajectory, trajectory_frames);
BENCHMARK_CAPTURE(BM_Bank, trajectory, trajectory_frames);
BENCHMARK_CAPTURE(BM_BankLanes, trajectory_1, trajectory_frames, 1U);
BENCHMARK_CAPTURE(BM_BankLanes, trajectory_4, trajectory_frames, 4U);
BENCHMARK_CAPTURE(BM_BankLanes, trajectory_8, trajectory_frames, 8U);
BENCHMARK_CAPTURE(BM_StepEach, random, random_frames);
BENCHMARK_CAPTURE(BM_Bank, random, random_frames);
BENCHMARK_CAPTURE(BM_BankLanes, random_1, random_frames, 1U);
BENCHMARK_CAPTURE(BM_BankLanes, random_4, random_frames, 4U);
BENCHMARK_CAPTURE(BM_BankLanes, random_8, random_frames, 8U);

}  // namespace
