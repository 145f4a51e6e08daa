// ostrel_create allocates once and ostrel_destroy frees it; nothing else of the
// instance library allocates. Every call of malloc, calloc, realloc, free and
// operator new and delete in the process is counted (tests/kit/allocation_window.hpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "instance_records.hpp"
#include "tests/kit/allocation_window.hpp"

using ostrel::testing::AllocationWindow;
using ostrel::testing::CountedCalls;
using ostrel::testing::count_calls_from_other_shared_objects;

namespace {

// Puts an AllocationWindow around a stretch of library calls and compares its counts with exact
// numbers. The first test checks that calls made in other shared objects reach the counters;
// without that, the zeros expected further down would prove nothing. Nothing is asserted while a
// window is open, because gtest's own allocations would be counted too. Single instances and banks
// are driven long enough to show allocations that come late in a run.
TEST(InstanceNoAllocation, CountersSeeCallsFromOtherSharedObjects) {
  const CountedCalls calls = count_calls_from_other_shared_objects();
  EXPECT_EQ(calls.allocations, 2);
  EXPECT_EQ(calls.releases, 2);
}

TEST(InstanceNoAllocation, CreateAllocatesOnceAndDestroyFreesIt) {
  AllocationWindow window;
  ostrel_instance *instance = ostrel_create();
  // Read before the destroy, so that an allocation inside ostrel_destroy shows as a total above
  // this 1.
  const long afterCreate = window.allocationCalls();
  ostrel_destroy(instance);
  window.stop();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(afterCreate, 1);
  EXPECT_EQ(window.allocationCalls(), 1);
  EXPECT_EQ(window.releaseCalls(), 1);
}

TEST(InstanceNoAllocation, EveryOtherCallAllocatesNothing) {
  alignas(64) static unsigned char memory[1 << 14];
  alignas(64) static unsigned char second[1 << 14];
  static unsigned char snapshot[1 << 14];
  ASSERT_LE(ostrel_snapshot_size(), sizeof snapshot);
  ostrel_outputs out{};

  AllocationWindow window;
  ostrel_instance *instance = ostrel_place(memory, sizeof memory);
  ostrel_instance *other = ostrel_place(second, sizeof second);
  ostrel_supervise(instance);  // the supervisor's steps and record allocate nothing either
  ostrel_initialize(instance);
  for (long k = 0; k < 200000; ++k) {
    const double t = static_cast<double>(k) * 0.01;
    ostrel_inputs in;
    in.rotor_speed_rpm = 4.2 + 1.8 * std::sin(t * 0.05) + 0.3 * std::sin(t * 1.3);
    in.wind_speed_mps = 13.0 + 10.5 * std::sin(t * 0.011);
    // Four steps get a NaN wind: k = 49999, 99999, 149999 and 199999. The last is also the final
    // step, so the torque checked at the end comes from it.
    if (k % 50000 == 49999) {
      in.wind_speed_mps = std::numeric_limits<double>::quiet_NaN();
    }
    ostrel_step(instance, &in, &out);
    // Ten round trips, at k = 0, 20000 and so on up to 180000. They also make the other instance
    // supervised, so its trip can be read after the loop.
    if (k % 20000 == 0) {
      ostrel_snapshot(instance, snapshot, sizeof snapshot);
      ostrel_restore(other, snapshot, sizeof snapshot);
    }
  }
  ostrel_reset(other);
  uint32_t trip = 0, tripStep = 0;
  ostrel_supervisor_trip(other, &trip, &tripStep);
  (void)ostrel_trip_name(trip);
  (void)ostrel_version();
  (void)ostrel_status_text(OSTREL_ERROR_SNAPSHOT_DAMAGED);
  ostrel_destroy(other);
  ostrel_destroy(instance);
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 0);
  EXPECT_EQ(window.releaseCalls(), 0);
  EXPECT_NE(out.torque_command_nm, 0.0) << "the loop drove the controller";
}

TEST(InstanceNoAllocation, BankCreateAllocatesOncePlacedBankNever) {
  constexpr size_t kCount = 37;
  alignas(64) static unsigned char memory[1 << 16];
  ASSERT_LE(ostrel_bank_size(kCount), sizeof memory);
  static double rotor[kCount], wind[kCount], pitch[kCount], torque[kCount];

  AllocationWindow window;
  ostrel_bank *created = ostrel_bank_create(ostrel_parameters_builtin(), kCount);
  const long afterCreate = window.allocationCalls();
  ostrel_bank *placed = ostrel_bank_place(memory, sizeof memory, ostrel_parameters_builtin(), kCount);
  ostrel_bank_initialize(placed);
  for (long n = 0; n < 20000; ++n) {
    for (size_t k = 0; k < kCount; ++k) {
      // Adding k gives each lane its own inputs: at n = 0 lane 0 gets 4.2 rpm and lane 1 about
      // 4.29 rpm.
      const double t = static_cast<double>(n) * 0.01 + static_cast<double>(k);
      rotor[k] = 4.2 + 1.8 * std::sin(t * 0.05);
      wind[k] = 13.0 + 10.5 * std::sin(t * 0.011);
    }
    ostrel_bank_step(placed, rotor, wind, pitch, torque);
  }
  uint32_t lanes = 0;
  ostrel_bank_lanes(placed, &lanes);
  ostrel_bank_destroy(placed);
  // Read between the two destroys: 0 here and 1 at the end pin the single release on the created
  // bank.
  const long beforeDestroy = window.releaseCalls();
  ostrel_bank_destroy(created);
  window.stop();

  ASSERT_NE(created, nullptr);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(afterCreate, 1);
  EXPECT_EQ(window.allocationCalls(), 1);
  EXPECT_EQ(beforeDestroy, 0);
  EXPECT_EQ(window.releaseCalls(), 1);
  EXPECT_NE(torque[0], 0.0) << "the loop drove the bank";
}

}  // namespace
