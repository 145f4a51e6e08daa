// Instances on parameter sets: the built-in handle gives the plain
// instance's bits, an instance copies its set, and the fingerprint tells
// instances of two sets apart.
#include <gtest/gtest.h>

#include <vector>

#include "capi/parameter_handle.hpp"
#include "instance_records.hpp"
#include "ostrel/parameter_set.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::Instance;
using ostrel::capi::testing::new_instance;
using ostrel::capi::testing::measurements;

namespace {

// Drives instances made on different parameter sets through one input ramp and compares the
// commands they give. Each run initializes its instance first and then keeps one output per step;
// over 6000 steps the rotor goes from 3.0 to just under 6.0 rpm and the wind from 5.0 to just
// under 29 m/s. Fingerprints are compared beside the commands, so a set is checked both by its
// identity and by its effect.
std::vector<ostrel_outputs> run(ostrel_instance *instance, int steps) {
  EXPECT_EQ(ostrel_initialize(instance), OSTREL_OK);
  std::vector<ostrel_outputs> out(steps);
  for (int k = 0; k < steps; ++k) {
    const ostrel_inputs in = measurements(3.0 + 0.0005 * k, 5.0 + 0.004 * k);  // all regions, strong wind
    EXPECT_EQ(ostrel_step(instance, &in, &out[k]), OSTREL_OK);
  }
  return out;
}

// Looks at the two commands only, not at the other outputs. The loop runs to a's length, so b must
// be at least as long; the callers here run both sides for the same 6000 steps.
bool same_commands(const std::vector<ostrel_outputs> &a, const std::vector<ostrel_outputs> &b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!ostrel::testing::same_bits(a[k].pitch_command_deg, b[k].pitch_command_deg) ||
        !ostrel::testing::same_bits(a[k].torque_command_nm, b[k].torque_command_nm)) {
      return false;
    }
  }
  return true;
}

TEST(InstanceSets, TheBuiltInHandleIsThePlainInstance) {
  const ostrel_parameters *builtin = ostrel_parameters_builtin();
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(ostrel_parameters_fingerprint(builtin), ostrel::fingerprint(ostrel::builtin_parameters()));
  Instance plain = new_instance();
  Instance on(ostrel_create_on(builtin));
  ASSERT_NE(on, nullptr);
  // The two start out different, so their equality below cannot come from calls that wrote
  // nothing.
  uint64_t a = 0;
  uint64_t b = 1;
  ASSERT_EQ(ostrel_fingerprint(plain.get(), &a), OSTREL_OK);
  ASSERT_EQ(ostrel_fingerprint(on.get(), &b), OSTREL_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, ostrel_parameters_fingerprint(builtin));
  EXPECT_TRUE(same_commands(run(plain.get(), 6000), run(on.get(), 6000)));
  EXPECT_EQ(ostrel_fingerprint(on.get(), nullptr), OSTREL_ERROR_NULL_ARGUMENT);
}

TEST(InstanceSets, AnInstanceCopiesItsSet) {
  ostrel_parameters handle{ostrel::builtin_parameters()};
  handle.set.scalars.MaxTorqueRate += 1.0;
  const uint64_t changed = ostrel_parameters_fingerprint(&handle);
  EXPECT_NE(changed, ostrel_parameters_fingerprint(ostrel_parameters_builtin()));

  alignas(16) static unsigned char memory[32768];
  ASSERT_LE(ostrel_instance_size(), sizeof memory);
  Instance created(ostrel_create_on(&handle));
  ostrel_instance *placed = ostrel_place_on(memory, sizeof memory, &handle);
  ASSERT_NE(created, nullptr);
  ASSERT_NE(placed, nullptr);
  // Done before either instance takes a step: one that still read the handle would now report the
  // built-in fingerprint and fail below.
  handle.set = ostrel::builtin_parameters();  // the instances keep their own copies
  uint64_t fingerprint = 0;
  ASSERT_EQ(ostrel_fingerprint(created.get(), &fingerprint), OSTREL_OK);
  EXPECT_EQ(fingerprint, changed);
  const std::vector<ostrel_outputs> onChanged = run(created.get(), 6000);
  EXPECT_TRUE(same_commands(onChanged, run(placed, 6000)));
  Instance plain = new_instance();
  EXPECT_FALSE(same_commands(onChanged, run(plain.get(), 6000)));
  // The caller's memory has no owning handle here, so the instance in it is ended by hand.
  ostrel_destroy(placed);
}

TEST(InstanceSets, NoSetNoInstance) {
  alignas(16) static unsigned char memory[32768];
  EXPECT_EQ(ostrel_create_on(nullptr), nullptr);
  EXPECT_EQ(ostrel_place_on(memory, sizeof memory, nullptr), nullptr);
  EXPECT_EQ(ostrel_parameters_fingerprint(nullptr), 0U);
}

}  // namespace
