// The seven exported lookup routines on the model's own tables. Each search
// runs twice: with the input staying in the interval of the previous call (the
// control-loop case, one probe) and alternating between the two ends of the
// table (every call halves from the far end).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Ostrel.h"

namespace {

const Ostrel_Parameters &par = Ostrel_ConstP;

// Inputs of one variant: the same input every call, or two far-apart ones.
struct Inputs {
  double first;
  double second;
};

void BM_binsearch_u32d_prevIdx(benchmark::State &state, Inputs in) {
  const double xs[2] = {in.first, in.second};
  uint32_t start = 0U;
  unsigned k = 0U;
  for (auto _ : state) {
    start = binsearch_u32d_prevIdx(xs[k], par.SpeedRef_bp, start, 148U);
    benchmark::DoNotOptimize(start);
    k ^= 1U;
  }
}
BENCHMARK_CAPTURE(BM_binsearch_u32d_prevIdx, same_interval, Inputs{17.05, 17.05});
BENCHMARK_CAPTURE(BM_binsearch_u32d_prevIdx, across_table, Inputs{10.25, 24.95});

void BM_plook_bincp(benchmark::State &state, Inputs in) {
  const double xs[2] = {in.first, in.second};
  uint32_t cell = 0U;
  double fraction = 0.0;
  unsigned k = 0U;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plook_bincp(xs[k], par.MinPitch_bp, 71U, &fraction, &cell));
    k ^= 1U;
  }
  benchmark::DoNotOptimize(fraction);
}
BENCHMARK_CAPTURE(BM_plook_bincp, same_interval, Inputs{7.45, 7.45});
BENCHMARK_CAPTURE(BM_plook_bincp, across_table, Inputs{3.05, 10.05});

void BM_plook_u32d_binckpa(benchmark::State &state, Inputs in) {
  const double xs[2] = {in.first, in.second};
  uint32_t cell = 0U;
  unsigned k = 0U;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plook_u32d_binckpa(xs[k], par.Region_bp, 2U, &cell));
    k ^= 1U;
  }
}
BENCHMARK_CAPTURE(BM_plook_u32d_binckpa, same_interval, Inputs{4.47, 4.47});
BENCHMARK_CAPTURE(BM_plook_u32d_binckpa, across_table, Inputs{0.5, 4.4});

void BM_look1_pbinlcpw(benchmark::State &state, Inputs in) {
  const double xs[2] = {in.first, in.second};
  uint32_t cell = 0U;
  unsigned k = 0U;
  for (auto _ : state) {
    benchmark::DoNotOptimize(look1_pbinlcpw(xs[k], par.SpeedRef_bp, par.SpeedRef_table, &cell, 148U));
    k ^= 1U;
  }
}
BENCHMARK_CAPTURE(BM_look1_pbinlcpw, same_interval, Inputs{18.25, 18.25});
BENCHMARK_CAPTURE(BM_look1_pbinlcpw, across_table, Inputs{10.25, 24.95});

// The preparation's costly part, once per table (MinPitch has the most points).
void BM_rt_Spline2Derivd(benchmark::State &state, const double *bp, const double *values, uint32_t count) {
  double sweep[72];
  double secondDerivs[72];
  for (auto _ : state) {
    rt_Spline2Derivd(bp, values, count, sweep, secondDerivs);
    benchmark::DoNotOptimize(secondDerivs);
  }
}
BENCHMARK_CAPTURE(BM_rt_Spline2Derivd, MinPitch, par.MinPitch_bp, par.MinPitch_table, 72U);
BENCHMARK_CAPTURE(BM_rt_Spline2Derivd, TorqueLow, par.TorqueLow_bp, par.TorqueLow_table, 26U);
BENCHMARK_CAPTURE(BM_rt_Spline2Derivd, TorqueHigh, par.TorqueHigh_bp, par.TorqueHigh_table, 20U);

// The MinPitch lookup through the library's own prepared work record.
void BM_look_SplNBinCSd(benchmark::State &state, Inputs in) {
  Ostrel_initialize();
  const double xs[2] = {in.first, in.second};
  unsigned k = 0U;
  for (auto _ : state) {
    benchmark::DoNotOptimize(look_SplNBinCSd(1U, &xs[k], &Ostrel_DW.MinPitch_splineWork));
    k ^= 1U;
  }
}
BENCHMARK_CAPTURE(BM_look_SplNBinCSd, same_interval, Inputs{7.45, 7.45});
BENCHMARK_CAPTURE(BM_look_SplNBinCSd, across_table, Inputs{3.05, 10.05});

// The cubic evaluation alone, from the cells the last lookup left.
void BM_intrp_NSpld(benchmark::State &state) {
  Ostrel_initialize();
  const double x = 7.45;
  look_SplNBinCSd(1U, &x, &Ostrel_DW.MinPitch_splineWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(intrp_NSpld(1U, &Ostrel_DW.MinPitch_splineWork, 1U));
  }
}
BENCHMARK(BM_intrp_NSpld);

}  // namespace
