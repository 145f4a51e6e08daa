// Making, placing, using and ending instances; what every call does with a
// NULL or ended instance; the version queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "instance_records.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::Instance;
using ostrel::capi::testing::new_instance;
using ostrel::capi::testing::snapshot_of;
using ostrel::capi::testing::measurements;

namespace {

// Memory for placed instances, with room to misalign on purpose.
struct Arena {
  // With the start aligned to 64, an offset gives a known misalignment: bytes + 1 is off by one.
  // The tests need an instance to be smaller than these 16384 bytes.
  alignas(64) unsigned char bytes[1 << 14];
};

// Checks from `from` up to but not including `to`, which must not exceed the vector's size. An
// empty range counts as zero.
bool all_zero(const std::vector<unsigned char> &bytes, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (bytes[k] != 0) {
      return false;
    }
  }
  return true;
}

TEST(Placement, SizeAndAlignmentHoldTheController) {
  // A lower bound only, since an instance may keep more than the three records.
  EXPECT_GE(ostrel_instance_size(), sizeof(Ostrel_Inputs) + sizeof(Ostrel_Outputs) + sizeof(Ostrel_States));
  const std::size_t align = ostrel_instance_align();
  EXPECT_GE(align, alignof(double));
  // A power of two has a single bit set: 16 & 15 is 0, while 24 & 23 is 16.
  EXPECT_EQ(align & (align - 1), 0U) << "a power of two";
  // With a size that is a multiple of the alignment, instances can lie back to back in one block
  // and each still be aligned.
  EXPECT_EQ(ostrel_instance_size() % align, 0U);
}

TEST(Placement, RefusesMemoryThatCannotHoldAnInstance) {
  static Arena arena;
  const std::size_t size = ostrel_instance_size();
  // Each case spoils one thing and keeps the other valid, so a refusal can be traced to its cause.
  // Half the alignment is the subtle one: for 16 it is offset 8, which suits a double but not the
  // instance.
  const struct {
    const char *what;
    void *memory;
    std::size_t size;
  } cases[] = {
      {"NULL memory", nullptr, size},
      {"one byte too small", arena.bytes, size - 1},
      {"no bytes", arena.bytes, 0},
      {"misaligned by one byte", arena.bytes + 1, size},
      {"misaligned by half the alignment", arena.bytes + ostrel_instance_align() / 2, size},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ostrel_place(c.memory, c.size), nullptr) << c.what;
  }
}

TEST(Placement, PlacesIntoTheCallersMemoryExactly) {
  static Arena arena;
  // The pattern makes a write beyond the instance visible, in placing, initializing or stepping.
  std::memset(arena.bytes, 0xA5, sizeof arena.bytes);
  const std::size_t size = ostrel_instance_size();
  // Exactly the reported size is offered, not the whole arena, so the bytes from `size` on stay
  // the caller's.
  ostrel_instance *instance = ostrel_place(arena.bytes, size);
  // The handle is the address of the memory itself, with nothing placed in front of it.
  ASSERT_EQ(static_cast<void *>(instance), static_cast<void *>(arena.bytes));
  ASSERT_EQ(ostrel_initialize(instance), OSTREL_OK);
  const ostrel_inputs in = measurements(5.0, 12.0);
  ostrel_outputs out;
  ASSERT_EQ(ostrel_step(instance, &in, &out), OSTREL_OK);
  for (std::size_t k = size; k < sizeof arena.bytes; ++k) {
    ASSERT_EQ(arena.bytes[k], 0xA5) << "byte " << k << " beyond the instance was written";
  }
  ostrel_destroy(instance);
}

TEST(Placement, NewInstancesStartAsAFreshlyLoadedLibrary) {
  static Arena arena;
  std::memset(arena.bytes, 0xFF, sizeof arena.bytes);  // leftovers of earlier use
  Instance placed(ostrel_place(arena.bytes, sizeof arena.bytes));
  Instance created = new_instance();
  for (const ostrel_instance *instance : {placed.get(), created.get()}) {
    // Only the payload is looked at here. The header before it and the checksum after it are not
    // zero even for a new instance.
    const std::vector<unsigned char> bytes = snapshot_of(instance);
    EXPECT_TRUE(all_zero(bytes, ostrel::state::offsets_of(ostrel::state::kFormat).payload, ostrel::state::offsets_of(ostrel::state::kFormat).checksum))
        << "every record all-zero bits";
  }
  // Compares the whole snapshots, header and checksum included, so where an instance lives leaves
  // no trace in them.
  EXPECT_EQ(snapshot_of(placed.get()), snapshot_of(created.get()));
}

TEST(Lifecycle, StepBeforeAnyInitializationInitializesFirst) {
  Instance careless = new_instance();
  Instance careful = new_instance();
  ASSERT_EQ(ostrel_initialize(careful.get()), OSTREL_OK);
  const ostrel_inputs in = measurements(4.5, 9.0);
  ostrel_outputs a, b;
  // This instance has had no initialize call, so the step has to do that work itself before
  // computing.
  ASSERT_EQ(ostrel_step(careless.get(), &in, &a), OSTREL_OK);
  ASSERT_EQ(ostrel_step(careful.get(), &in, &b), OSTREL_OK);
  EXPECT_BITS(a.pitch_command_deg, b.pitch_command_deg);
  EXPECT_BITS(a.torque_command_nm, b.torque_command_nm);
  // Equal commands could hide different states, so the snapshots are compared as well.
  EXPECT_EQ(snapshot_of(careless.get()), snapshot_of(careful.get()));
}

TEST(Lifecycle, ResetGivesBackANewInstance) {
  Instance fresh = new_instance();
  Instance used = new_instance();
  ASSERT_EQ(ostrel_initialize(used.get()), OSTREL_OK);
  const ostrel_inputs in = measurements(6.5, 20.0);
  ostrel_outputs out;
  // Steady input well away from rest, held for 500 steps, gives the state time to move off its
  // starting values.
  for (int k = 0; k < 500; ++k) {
    ASSERT_EQ(ostrel_step(used.get(), &in, &out), OSTREL_OK);
  }
  // Guards the check below: if the steps had left no mark, a reset that did nothing would pass
  // too.
  ASSERT_NE(snapshot_of(used.get()), snapshot_of(fresh.get()));
  ASSERT_EQ(ostrel_reset(used.get()), OSTREL_OK);
  EXPECT_EQ(snapshot_of(used.get()), snapshot_of(fresh.get()));
}

// Every call that takes an instance, with valid other arguments.
struct Call {
  // Used in failure messages, to tell which call gave the wrong status.
  const char *name;
  std::function<ostrel_status(ostrel_instance *)> call;
};

std::vector<Call> every_call() {
  // Static because the lambdas use these without capturing them and run after this function has
  // returned.
  static const ostrel_inputs in = measurements(5.0, 10.0);
  static ostrel_outputs out;
  // The buffer starts as zeros and is no valid snapshot. Restore must therefore look at the
  // instance first, or it would report the buffer and not the instance.
  static std::vector<unsigned char> buffer(ostrel_snapshot_size());
  return {
      {"ostrel_initialize", [](ostrel_instance *c) { return ostrel_initialize(c); }},
      {"ostrel_step", [](ostrel_instance *c) { return ostrel_step(c, &in, &out); }},
      {"ostrel_reset", [](ostrel_instance *c) { return ostrel_reset(c); }},
      {"ostrel_snapshot", [](ostrel_instance *c) { return ostrel_snapshot(c, buffer.data(), buffer.size()); }},
      {"ostrel_restore", [](ostrel_instance *c) { return ostrel_restore(c, buffer.data(), buffer.size()); }},
      {"ostrel_fingerprint", [](ostrel_instance *c) {
         uint64_t fingerprint;
         return ostrel_fingerprint(c, &fingerprint);
       }},
  };
}

TEST(Refusals, EveryCallRefusesANullInstance) {
  for (const Call &c : every_call()) {
    EXPECT_EQ(c.call(nullptr), OSTREL_ERROR_NULL_ARGUMENT) << c.name;
  }
}

TEST(Refusals, EveryCallRefusesMemoryThatHoldsNoInstance) {
  // Static memory outlives the destroy, so the ended handle can still be passed and examined.
  static Arena ended;
  ostrel_instance *instance = ostrel_place(ended.bytes, sizeof ended.bytes);
  ostrel_destroy(instance);
  ostrel_destroy(instance);  // a second end is harmless
  // Memory that never held an instance must be told apart just as an ended one is, and both give a
  // status different from that for NULL.
  static Arena zeros{};
  for (const Call &c : every_call()) {
    EXPECT_EQ(c.call(instance), OSTREL_ERROR_NOT_AN_INSTANCE) << c.name << " on an ended instance";
    EXPECT_EQ(c.call(reinterpret_cast<ostrel_instance *>(zeros.bytes)), OSTREL_ERROR_NOT_AN_INSTANCE)
        << c.name << " on zeroed memory";
  }
  ostrel_destroy(nullptr);  // ignored
}

TEST(Refusals, NullRecordsAreRefusedAndNothingChanges) {
  Instance instance = new_instance();
  ASSERT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
  const std::vector<unsigned char> before = snapshot_of(instance.get());
  const ostrel_inputs in = measurements(5.0, 10.0);
  ostrel_outputs out;
  // A known pattern in the outputs shows whether a refused step wrote to them; the copy keeps it
  // for the comparison.
  std::memset(&out, 0x5A, sizeof out);
  const ostrel_outputs untouched = out;
  EXPECT_EQ(ostrel_step(instance.get(), nullptr, &out), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_step(instance.get(), &in, nullptr), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_snapshot(instance.get(), nullptr, ostrel_snapshot_size()), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ostrel_restore(instance.get(), nullptr, ostrel_snapshot_size()), OSTREL_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  // The outputs and the instance are checked separately, since a refused step could spare one and
  // change the other.
  EXPECT_EQ(snapshot_of(instance.get()), before);
}

TEST(Identity, VersionQueries) {
  // regex_match must match the whole string, so text before or after the three numbers fails.
  EXPECT_TRUE(std::regex_match(ostrel_version(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << ostrel_version();
  // The library's number must equal the one in the header this test was compiled with.
  EXPECT_EQ(ostrel_api_version(), static_cast<uint32_t>(OSTREL_API_VERSION));
}

TEST(Identity, EveryStatusHasItsOwnText) {
  const ostrel_status statuses[] = {OSTREL_OK,
                                    OSTREL_ERROR_NULL_ARGUMENT,
                                    OSTREL_ERROR_NOT_AN_INSTANCE,
                                    OSTREL_ERROR_BUFFER_TOO_SMALL,
                                    OSTREL_ERROR_NOT_A_SNAPSHOT,
                                    OSTREL_ERROR_SNAPSHOT_VERSION,
                                    OSTREL_ERROR_SNAPSHOT_DAMAGED,
                                    OSTREL_ERROR_SNAPSHOT_OTHER_SET,
                                    OSTREL_ERROR_NOT_SUPERVISED};
  // A set drops duplicates, so it reaches the array's length only if no two statuses share a text.
  std::set<std::string> texts;
  for (ostrel_status status : statuses) {
    const std::string text = ostrel_status_text(status);
    EXPECT_NE(text, "unknown status") << status;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), sizeof statuses / sizeof statuses[0]);
  EXPECT_STREQ(ostrel_status_text(-1), "unknown status");
  // -1 and 9 lie outside the known codes. A new status has to be added to the array by hand, and
  // if it takes the code 9 this check needs another number.
  EXPECT_STREQ(ostrel_status_text(9), "unknown status");
}

}  // namespace
