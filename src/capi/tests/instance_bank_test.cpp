// Banks through the C API: a bank's commands are those of as many instances
// on the same set stepped with ostrel_step_each; created and placed banks
// alike; what is refused is refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "instance_records.hpp"
#include "ostrel/bank.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::measurements;

namespace {

// 21 is five packs of 4 with 1 left over, or two packs of 8 with 5 left over.
constexpr size_t kCount = 21;  // whole packs of 4 and 8, and some left over

// The measurements of controller k at step n: every region, the strong wind,
// and a NaN and an infinity now and then.
void measurements(size_t n, std::vector<double> &rotor, std::vector<double> &wind) {
  for (size_t k = 0; k < rotor.size(); ++k) {
    // A step advances t by 0.01 and neighbouring controllers are 3.0 apart, so the lanes of one
    // pack get different values and a mix-up between lanes shows in the commands.
    const double t = static_cast<double>(n) * 0.01 + 3.0 * static_cast<double>(k);
    // Rotor speed stays within 2.8 to 5.8 and, on the next line, wind within 3 to 21, apart from
    // the non-finite values put in below.
    rotor[k] = 4.3 + 1.5 * std::sin(0.7 * t);
    wind[k] = 12.0 + 9.0 * std::sin(0.2 * t);
    // The NaN wanders through the lanes: controller 0 gets it at step 200, controller 1 at step
    // 199, controller 10 at step 190, and each again 397 steps later.
    if ((n + k) % 397 == 200) rotor[k] = std::numeric_limits<double>::quiet_NaN();
    // Here the stride is two steps per controller: controller 0 gets the infinity at step 300,
    // controller 1 at step 298. The periods 397 and 401 differ, so the two kinds of fault drift
    // against each other.
    if ((n + 2 * k) % 401 == 300) wind[k] = std::numeric_limits<double>::infinity();
  }
}

// Steps `bank` and kCount instances on `set` side by side.
void expect_as_instances(ostrel_bank *bank, const ostrel_parameters *set) {
  std::vector<ostrel_instance *> instances;
  for (size_t k = 0; k < kCount; ++k) {
    instances.push_back(ostrel_create_on(set));
    ASSERT_EQ(ostrel_initialize(instances.back()), OSTREL_OK);
  }
  // Both sides begin from an initialization, so whatever the bank went through before does not
  // matter to the comparison.
  ASSERT_EQ(ostrel_bank_initialize(bank), OSTREL_OK);
  std::vector<double> rotor(kCount), wind(kCount);
  std::vector<double> bankPitch(kCount), bankTorque(kCount), pitch(kCount), torque(kCount);
  for (size_t n = 0; n < 2000; ++n) {
    measurements(n, rotor, wind);
    ASSERT_EQ(ostrel_bank_step(bank, rotor.data(), wind.data(), bankPitch.data(), bankTorque.data()), OSTREL_OK);
    // Both sides read the same two input arrays but write to separate outputs. The last argument
    // is NULL because a bank gives commands and no signals to compare.
    ASSERT_EQ(ostrel_step_each(instances.data(), kCount, rotor.data(), wind.data(), pitch.data(), torque.data(),
                               nullptr),
              OSTREL_OK);
    for (size_t k = 0; k < kCount; ++k) {
      ASSERT_BITS(bankPitch[k], pitch[k]) << "step " << n << ", controller " << k;
      ASSERT_BITS(bankTorque[k], torque[k]) << "step " << n << ", controller " << k;
    }
  }
  for (ostrel_instance *i : instances) {
    ostrel_destroy(i);
  }
}

TEST(InstanceBank, CreatedBankStepsAsInstances) {
  ostrel_bank *bank = ostrel_bank_create(ostrel_parameters_builtin(), kCount);
  ASSERT_NE(bank, nullptr);
  uint32_t lanes = 0;
  ASSERT_EQ(ostrel_bank_lanes(bank, &lanes), OSTREL_OK);
  // A created bank is expected to run on the widest pack that VectorBank reports for this machine,
  // so the expected number is asked for and not fixed here.
  EXPECT_EQ(lanes, ostrel::VectorBank::widest_lanes());
  expect_as_instances(bank, ostrel_parameters_builtin());
  ostrel_bank_destroy(bank);
}

TEST(InstanceBank, PlacedBankStepsAsInstances) {
  const size_t size = ostrel_bank_size(kCount);
  ASSERT_GT(size, 0U);
  // The extra alignment's worth of bytes pays for the shift below, which is at most the alignment
  // less one, so `size` bytes still fit behind the aligned address.
  std::vector<unsigned char> memory(size + ostrel_bank_align());
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(memory.data()) % ostrel_bank_align();
  // With an alignment of 64 and a misalignment of 16 this moves on by 48. The outer remainder
  // turns the 64 of an already aligned address into 0.
  unsigned char *aligned = memory.data() + (ostrel_bank_align() - misalignment) % ostrel_bank_align();
  ostrel_bank *bank = ostrel_bank_place(aligned, size, ostrel_parameters_builtin(), kCount);
  ASSERT_NE(bank, nullptr);
  expect_as_instances(bank, ostrel_parameters_builtin());
  ostrel_bank_destroy(bank);
  // The vector still owns the bytes after the destroy, so the old handle points at live memory and
  // the call can look at it and refuse.
  EXPECT_EQ(ostrel_bank_initialize(bank), OSTREL_ERROR_NOT_AN_INSTANCE) << "an ended placed bank is refused";
}

TEST(InstanceBank, RefusedPlacesAndCalls) {
  const ostrel_parameters *set = ostrel_parameters_builtin();
  const size_t size = ostrel_bank_size(kCount);
  // Two alignments of room: one for the shift to an aligned address, the other for the case that
  // starts 8 bytes further on.
  std::vector<unsigned char> memory(size + 2 * ostrel_bank_align());
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(memory.data()) % ostrel_bank_align();
  unsigned char *aligned = memory.data() + (ostrel_bank_align() - misalignment) % ostrel_bank_align();
  EXPECT_EQ(ostrel_bank_place(nullptr, size, set, kCount), nullptr);
  EXPECT_EQ(ostrel_bank_place(aligned, size, nullptr, kCount), nullptr);
  EXPECT_EQ(ostrel_bank_place(aligned, size - 1, set, kCount), nullptr);
  // `size` bytes are still available from here, so the refusal can come from the alignment alone.
  EXPECT_EQ(ostrel_bank_place(aligned + 8, size, set, kCount), nullptr);
  // A count whose byte size cannot be represented is answered with 0, and creating a bank of that
  // count gives NULL.
  EXPECT_EQ(ostrel_bank_size(SIZE_MAX), 0U);
  EXPECT_EQ(ostrel_bank_create(set, SIZE_MAX), nullptr);
  EXPECT_EQ(ostrel_bank_create(nullptr, kCount), nullptr);

  ostrel_bank *bank = ostrel_bank_create(set, kCount);
  ASSERT_NE(bank, nullptr);
  // The outputs start at -1.0 so that a write by a refused step can be seen.
  std::vector<double> in(kCount, 5.0), out(kCount, -1.0);
  EXPECT_EQ(ostrel_bank_step(bank, nullptr, in.data(), out.data(), out.data()), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_bank_step(bank, in.data(), in.data(), nullptr, out.data()), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_bank_lanes(bank, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_BITS(out[0], -1.0) << "a refused step writes nothing";
  EXPECT_EQ(ostrel_bank_step(nullptr, in.data(), in.data(), out.data(), out.data()), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_bank_initialize(nullptr), OSTREL_ERROR_NULL_ARGUMENT);

  // an instance is no bank, and a bank no instance
  ostrel_instance *instance = ostrel_create();
  // The casts pass a live object of the other kind. Each side must tell from the memory itself
  // that it is not its own.
  EXPECT_EQ(ostrel_bank_initialize(reinterpret_cast<ostrel_bank *>(instance)), OSTREL_ERROR_NOT_AN_INSTANCE);
  EXPECT_EQ(ostrel_initialize(reinterpret_cast<ostrel_instance *>(bank)), OSTREL_ERROR_NOT_AN_INSTANCE);
  ostrel_destroy(instance);
  ostrel_bank_destroy(bank);
  ostrel_bank_destroy(nullptr);
}

TEST(InstanceBank, EmptyBankStepsNothing) {
  ostrel_bank *bank = ostrel_bank_create(ostrel_parameters_builtin(), 0);
  ASSERT_NE(bank, nullptr);
  // NULL arrays are accepted because there is no element to read or write; with kCount controllers
  // a NULL array is refused.
  EXPECT_EQ(ostrel_bank_step(bank, nullptr, nullptr, nullptr, nullptr), OSTREL_OK);
  ostrel_bank_destroy(bank);
}

// On a loaded set the bank runs that set, not the built-in one.
TEST(InstanceBank, LoadedSet) {
  char error[256];
  ostrel_parameters *set = ostrel_parameters_read(OSTREL_BUILTIN_PARAMETER_FILE, error, sizeof error);
  ASSERT_NE(set, nullptr) << error;
  ostrel_bank *bank = ostrel_bank_create(set, kCount);
  ostrel_parameters_free(set);  // the bank holds a copy
  ASSERT_NE(bank, nullptr);
  // The first set is already freed, so the instances need their own reading of the same file.
  ostrel_parameters *again = ostrel_parameters_read(OSTREL_BUILTIN_PARAMETER_FILE, error, sizeof error);
  expect_as_instances(bank, again);
  ostrel_parameters_free(again);
  ostrel_bank_destroy(bank);
}

}  // namespace
