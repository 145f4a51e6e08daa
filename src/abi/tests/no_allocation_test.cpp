// The library allocates nothing: every call of malloc, calloc, realloc, free
// and operator new and delete is counted while a freshly loaded copy of the
// exported library initializes and runs a million steps, and the count must
// stay zero.
//
// tests/kit/allocation_window.hpp counts; a positive control shows the counters
// see calls made from another shared object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/kit/allocation_window.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/fresh_library.hpp"

using ostrel::testing::FreshLibrary;
using ostrel::testing::AllocationWindow;
using ostrel::testing::CountedCalls;
using ostrel::testing::count_calls_from_other_shared_objects;

namespace {

TEST(NoAllocation, CountersSeeCallsFromOtherSharedObjects) {
  const CountedCalls calls = count_calls_from_other_shared_objects();
  EXPECT_EQ(calls.allocations, 2);
  EXPECT_EQ(calls.releases, 2);
}

// Measurements that sweep all three regions, both sides of the strong-wind
// threshold and both pitch bounds, with a non-finite value now and then.
Ostrel_Inputs measurement(long k) {
  const double t = static_cast<double>(k) * 0.01;
  Ostrel_Inputs u;
  u.RotorSpeed = 4.2 + 1.8 * std::sin(t * 0.05) + 0.3 * std::sin(t * 1.3);
  u.WindSpeed = 13.0 + 10.5 * std::sin(t * 0.011);
  if (k % 100000 == 99999) {
    u.WindSpeed = std::numeric_limits<double>::quiet_NaN();
  }
  if (k % 250000 == 249000) {
    u.RotorSpeed = std::numeric_limits<double>::infinity();
  }
  return u;
}

TEST(NoAllocation, InitializeAndAMillionStepsAllocateNothing) {
  FreshLibrary lib;
  constexpr long kSteps = 1000000;

  AllocationWindow window;
  lib.initialize();
  for (long k = 0; k < kSteps; ++k) {
    *lib.u = measurement(k);
    lib.step();
    if (k % 250000 == 249500) {
      lib.initialize();  // repairs the torque loop after the infinite rotor speed
    }
  }
  lib.terminate();
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 0);
  EXPECT_EQ(window.releaseCalls(), 0);
  // the loop really drove the controller
  EXPECT_BITS(lib.y->TorqueCmd, lib.dw->TorqueRate_state);
  EXPECT_FALSE(ostrel::testing::same_bits(lib.dw->WindFilter_state, 10.0));
}

TEST(NoAllocation, LookupRoutinesAllocateNothing) {
  FreshLibrary lib;
  const Ostrel_Parameters &par = *lib.constP;
  const auto search = reinterpret_cast<decltype(&binsearch_u32d_prevIdx)>(lib.symbol("binsearch_u32d_prevIdx"));
  const auto prelookup = reinterpret_cast<decltype(&plook_bincp)>(lib.symbol("plook_bincp"));
  const auto indexLookup = reinterpret_cast<decltype(&plook_u32d_binckpa)>(lib.symbol("plook_u32d_binckpa"));
  const auto linear = reinterpret_cast<decltype(&look1_pbinlcpw)>(lib.symbol("look1_pbinlcpw"));
  const auto derivs = reinterpret_cast<decltype(&rt_Spline2Derivd)>(lib.symbol("rt_Spline2Derivd"));
  const auto spline = reinterpret_cast<decltype(&look_SplNBinCSd)>(lib.symbol("look_SplNBinCSd"));
  const auto evaluate = reinterpret_cast<decltype(&intrp_NSpld)>(lib.symbol("intrp_NSpld"));
  lib.initialize();
  double sweep[72];
  double secondDerivs[72];

  AllocationWindow window;
  for (int k = 0; k < 1000; ++k) {
    const double wind = 2.0 + 0.025 * k;
    uint32_t cell = 0U;
    double fraction = 0.0;
    if (wind > par.SpeedRef_bp[0] && par.SpeedRef_bp[148] > wind) {
      search(wind, par.SpeedRef_bp, static_cast<uint32_t>(k) % 149U, 148U);
    }
    prelookup(wind, par.MinPitch_bp, 71U, &fraction, &cell);
    indexLookup(wind * 0.25, par.Region_bp, 2U, &cell);
    linear(wind, par.SpeedRef_bp, par.SpeedRef_table, &cell, 148U);
    derivs(par.MinPitch_bp, par.MinPitch_table, 72U, sweep, secondDerivs);
    spline(1U, &wind, &lib.dw->MinPitch_splineWork);
    evaluate(1U, &lib.dw->MinPitch_splineWork, 2U);
  }
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 0);
  EXPECT_EQ(window.releaseCalls(), 0);
}

}  // namespace
