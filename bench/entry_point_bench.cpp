// The exported entry points as a host calls them: Ostrel_step in steady,
// changing and worst-case operation, and Ostrel_initialize.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "Ostrel.h"
#include "operating_inputs.hpp"

namespace {

using ostrel::bench::Measurement;

void step_with(const Measurement &m) {
  Ostrel_U.RotorSpeed = m.rotorSpeed;
  Ostrel_U.WindSpeed = m.windSpeed;
  Ostrel_step();
}

// Steps through the sequence cyclically, from an initialized, settled controller.
void step_through(benchmark::State &state, const std::vector<Measurement> &sequence, int warmUpSteps) {
  Ostrel_initialize();
  std::size_t k = 0;
  for (int i = 0; i < warmUpSteps; ++i) {
    step_with(sequence[k]);
    k = (k + 1 == sequence.size()) ? 0 : k + 1;
  }
  for (auto _ : state) {
    step_with(sequence[k]);
    k = (k + 1 == sequence.size()) ? 0 : k + 1;
  }
  benchmark::DoNotOptimize(Ostrel_Y);
}

void BM_StepSteady(benchmark::State &state, Measurement m) {
  step_through(state, {m}, ostrel::bench::kWarmUpSteps);
}
BENCHMARK_CAPTURE(BM_StepSteady, below_rated, ostrel::bench::steady_below_rated());
BENCHMARK_CAPTURE(BM_StepSteady, above_rated, ostrel::bench::steady_above_rated());

// A closed-loop trajectory recorded with the simulator (bench/data), replayed
// from its first step without warm-up.
void BM_StepChanging(benchmark::State &state) {
  static const std::vector<Measurement> trajectory = ostrel::bench::recorded_trajectory(OSTREL_TRAJECTORY_FILE);
  step_through(state, trajectory, 0);
}
BENCHMARK(BM_StepChanging);

void BM_StepWorstCase(benchmark::State &state) {
  step_through(state, ostrel::bench::worst_case_cycle(), ostrel::bench::kWarmUpSteps);
}
BENCHMARK(BM_StepWorstCase);

void BM_Initialize(benchmark::State &state) {
  for (auto _ : state) {
    Ostrel_initialize();
  }
  benchmark::DoNotOptimize(Ostrel_DW);
}
BENCHMARK(BM_Initialize);

}  // namespace
