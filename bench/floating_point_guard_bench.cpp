// What the floating-point environment guard would add to a bare Ostrel_step:
// the same steady step without and inside the guard, and the guard alone,
// under the IEEE default environment and under a host that changed the x87
// control word too (the guard's longer path, which saves the x87 environment).
#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstdint>

#include "Ostrel.h"
#include "guard/floating_point_environment.hpp"
#include "operating_inputs.hpp"

namespace {

void settle(const ostrel::bench::Measurement &m) {
  Ostrel_initialize();
  Ostrel_U.RotorSpeed = m.rotorSpeed;
  Ostrel_U.WindSpeed = m.windSpeed;
  for (int i = 0; i < ostrel::bench::kWarmUpSteps; ++i) {
    Ostrel_step();
  }
}

// Runs the benchmark under the host's environment: the default, or one with
// the x87 rounding toward zero (the SSE unit stays at the default, so the
// step's bits are the same in all runs).
class HostEnvironment {
 public:
  explicit HostEnvironment(bool x87Changed) {
    std::fegetenv(&saved_);
#if defined(__x86_64__)
    if (x87Changed) {
      uint16_t control;
      __asm__ volatile("fnstcw %0" : "=m"(control));
      control = static_cast<uint16_t>(control | 0x0C00U);
      __asm__ volatile("fldcw %0" : : "m"(control));
    }
#else
    static_cast<void>(x87Changed);
#endif
  }
  ~HostEnvironment() { std::fesetenv(&saved_); }

 private:
  std::fenv_t saved_;
};

void BM_StepBare(benchmark::State &state) {
  settle(ostrel::bench::steady_above_rated());
  for (auto _ : state) {
    Ostrel_step();
  }
  benchmark::DoNotOptimize(Ostrel_Y);
}
BENCHMARK(BM_StepBare);

void BM_StepInGuard(benchmark::State &state) {
  settle(ostrel::bench::steady_above_rated());
  const HostEnvironment host(state.range(0) != 0);
  for (auto _ : state) {
    const ostrel::FloatingPointEnvironmentGuard ieee;
    Ostrel_step();
  }
  benchmark::DoNotOptimize(Ostrel_Y);
}
BENCHMARK(BM_StepInGuard)->ArgName("x87_changed")->Arg(0)->Arg(1);

void BM_GuardAlone(benchmark::State &state) {
  const HostEnvironment host(state.range(0) != 0);
  for (auto _ : state) {
    const ostrel::FloatingPointEnvironmentGuard ieee;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GuardAlone)->ArgName("x87_changed")->Arg(0)->Arg(1);

}  // namespace
