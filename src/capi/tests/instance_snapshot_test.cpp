// Snapshots: the whole state through a caller's buffer, free of addresses,
// and every buffer that is not an intact snapshot of this format refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capi/parameter_handle.hpp"
#include "hash/fnv1a.hpp"
#include "instance_records.hpp"
#include "tests/kit/bit_assertions.hpp"

using ostrel::capi::testing::Instance;
using ostrel::capi::testing::new_instance;
using ostrel::capi::testing::snapshot_of;
using ostrel::capi::testing::records_of;
using ostrel::capi::testing::measurements;

namespace {

using Bytes = std::vector<unsigned char>;
using SnapshotHeader = ostrel::state::Header;
using SnapshotPayload = ostrel::state::Payload;
// Takes snapshots of instances with a known history, edits or moves the bytes, restores them, and
// compares the steps that follow and new snapshots bit for bit. drive brings an instance into a
// used state, and outputs_of steps it further and keeps what it gives. Edits to header or states
// are sealed again, so that a refusal comes from the edited field and not from the checksum. Each
// refused restore in the damage table is followed by a check that the target's own snapshot is
// unchanged.
constexpr std::size_t kPayloadOffset = ostrel::state::offsets_of(ostrel::state::kFormat).payload;
constexpr std::size_t kChecksumOffset = ostrel::state::offsets_of(ostrel::state::kFormat).checksum;

// Steps through all three regions and both pitch bounds.
void drive(ostrel_instance *instance, int steps, double phase = 0.0) {
  ostrel_outputs out;
  for (int k = 0; k < steps; ++k) {
    const double t = phase + 0.01 * k;
    // The rotor follows a sawtooth from 4 to just under 6 rpm that repeats every 100 steps, while
    // the wind climbs 0.01 m/s per step: 1500 steps from phase 0 take it from 6 to 20.99 m/s. The
    // cast cuts towards zero, so phase must not be negative or the sawtooth would dip below 4.
    const ostrel_inputs in = measurements(4.0 + 2.0 * (t - static_cast<int>(t)), 6.0 + t);
    // A failed ASSERT leaves only this function; the calling test goes on with an instance that
    // took fewer steps.
    ASSERT_EQ(ostrel_step(instance, &in, &out), OSTREL_OK);
  }
}

// Every call builds its own instance and repeats the same 1500 steps, so callers may edit the
// bytes freely without touching another case's.
Bytes used_snapshot() {
  Instance instance = new_instance();
  EXPECT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
  drive(instance.get(), 1500);
  return snapshot_of(instance.get());
}

// Moves the instance on as it records, so two instances compare equal only when both start from
// the same state, and a snapshot of the starting state has to be taken before the call. The inputs
// differ from drive's: the rotor speeds up by 0.004 rpm per step while the wind falls from 25 m/s.
std::vector<ostrel_outputs> outputs_of(ostrel_instance *instance, int steps) {
  std::vector<ostrel_outputs> outputs(steps);
  for (int k = 0; k < steps; ++k) {
    const ostrel_inputs in = measurements(3.0 + 0.004 * k, 25.0 - 0.01 * k);
    EXPECT_EQ(ostrel_step(instance, &in, &outputs[k]), OSTREL_OK);
  }
  return outputs;
}

void expect_same_outputs(const std::vector<ostrel_outputs> &a, const std::vector<ostrel_outputs> &b) {
  // Checked first, because the loop indexes b by a's length.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_BITS(a[k].pitch_command_deg, b[k].pitch_command_deg) << "step " << k;
    ASSERT_BITS(a[k].torque_command_nm, b[k].torque_command_nm) << "step " << k;
    ASSERT_BITS(a[k].torque_setpoint_nm, b[k].torque_setpoint_nm) << "step " << k;
  }
}

// Rewrites the checksum after an edit, so that only the edit itself can be refused.
void reseal(Bytes &bytes) {
  // The sum runs over every byte from the start up to its own place, so it has to be written after
  // all other edits.
  const uint64_t sum = ostrel::hash::fnv1a64(bytes.data(), kChecksumOffset);
  std::memcpy(bytes.data() + kChecksumOffset, &sum, sizeof sum);
}

void edit_header(Bytes &bytes, const std::function<void(SnapshotHeader &)> &edit) {
  SnapshotHeader header;
  // The header is edited as a copy and written back, since the bytes in the vector are not a
  // header object and need not be aligned for one.
  std::memcpy(&header, bytes.data(), sizeof header);
  edit(header);
  std::memcpy(bytes.data(), &header, sizeof header);
  reseal(bytes);
}

void edit_states(Bytes &bytes, const std::function<void(Ostrel_States &)> &edit) {
  SnapshotPayload payload;
  std::memcpy(&payload, bytes.data() + kPayloadOffset, sizeof payload);
  // The edit sees the states alone; the rest of the payload goes back as it was read.
  edit(payload.states);
  std::memcpy(bytes.data() + kPayloadOffset, &payload, sizeof payload);
  reseal(bytes);
}

TEST(Snapshot, RestoredInstanceContinuesAsTheOriginal) {
  Instance original = new_instance();
  ASSERT_EQ(ostrel_initialize(original.get()), OSTREL_OK);
  drive(original.get(), 2000);
  const Bytes bytes = snapshot_of(original.get());
  Instance copy = new_instance();
  ASSERT_EQ(ostrel_restore(copy.get(), bytes.data(), bytes.size()), OSTREL_OK);
  // Compared before any further step, because outputs_of moves both instances on.
  EXPECT_EQ(snapshot_of(copy.get()), bytes);
  // The two calls may run in either order: each steps only its own instance.
  expect_same_outputs(outputs_of(copy.get(), 3000), outputs_of(original.get(), 3000));
}

TEST(Snapshot, RestoredInstanceUsesNothingOfTheOriginalsMemory) {
  alignas(64) static unsigned char first[1 << 14];
  alignas(64) static unsigned char second[1 << 14];
  ostrel_instance *original = ostrel_place(first, sizeof first);
  ASSERT_EQ(ostrel_initialize(original), OSTREL_OK);
  drive(original, 700);
  // Must come before outputs_of, which takes the original 2000 steps past this state.
  const Bytes bytes = snapshot_of(original);
  std::vector<ostrel_outputs> expected = outputs_of(original, 2000);

  ostrel_instance *copy = ostrel_place(second, sizeof second);
  ASSERT_EQ(ostrel_restore(copy, bytes.data(), bytes.size()), OSTREL_OK);
  // The copy takes its steps only after the original is gone and its memory overwritten, so a
  // pointer still leading into the first buffer would change the copy's outputs.
  ostrel_destroy(original);
  std::memset(first, 0xFF, sizeof first);  // NaN everywhere a real was
  expect_same_outputs(outputs_of(copy, 2000), expected);
  ostrel_destroy(copy);
}

TEST(Snapshot, EqualHistoriesGiveEqualBytesWithoutAddresses) {
  alignas(64) static unsigned char memory[1 << 14];
  Instance created = new_instance();
  // The handle may own a placed instance as well: ostrel_destroy ends it without freeing the
  // caller's buffer.
  Instance placed(ostrel_place(memory, sizeof memory));
  for (ostrel_instance *instance : {created.get(), placed.get()}) {
    ASSERT_EQ(ostrel_initialize(instance), OSTREL_OK);
    drive(instance, 800);
  }
  EXPECT_EQ(snapshot_of(created.get()), snapshot_of(placed.get()));
  const Ostrel_States dw = records_of(created.get()).states;
  // In a live instance these work records may point to tables and buffers whose addresses differ
  // between the two instances. Equal bytes need them cleared.
  EXPECT_EQ(dw.MinPitch_splineWork.TableRec, nullptr);
  EXPECT_EQ(dw.TorqueLow_tableWork.Table, nullptr);
  EXPECT_EQ(dw.TorqueHigh_bpVectors[0], nullptr);
}

TEST(Snapshot, NeverInitializedStateRestoresAsSuch) {
  Instance fresh = new_instance();
  const Bytes bytes = snapshot_of(fresh.get());
  Instance used = new_instance();
  ASSERT_EQ(ostrel_initialize(used.get()), OSTREL_OK);
  drive(used.get(), 100);
  // The target has been initialized and stepped 100 times, so the restore must take back the
  // initialized state too and not just the numbers.
  ASSERT_EQ(ostrel_restore(used.get(), bytes.data(), bytes.size()), OSTREL_OK);
  EXPECT_EQ(snapshot_of(used.get()), bytes);
  // its first step initializes first, as a new instance's does
  expect_same_outputs(outputs_of(used.get(), 50), outputs_of(fresh.get(), 50));
}

TEST(Snapshot, AnyBufferAlignmentAndExtraRoom) {
  const Bytes bytes = used_snapshot();
  Instance instance = new_instance();
  ASSERT_EQ(ostrel_restore(instance.get(), bytes.data(), bytes.size()), OSTREL_OK);
  // Nine spare bytes: one in front, which puts the snapshot on an odd offset, and eight behind it.
  // The fill value shows any write to them.
  Bytes roomy(bytes.size() + 9, 0xEE);
  ASSERT_EQ(ostrel_snapshot(instance.get(), roomy.data() + 1, roomy.size() - 1), OSTREL_OK);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), roomy.begin() + 1));
  EXPECT_EQ(roomy[0], 0xEE);
  EXPECT_EQ(roomy[bytes.size() + 1], 0xEE) << "nothing written beyond the snapshot";
  // The size passed is eight bytes more than the snapshot needs; a restore takes that as well.
  ASSERT_EQ(ostrel_restore(instance.get(), roomy.data() + 1, roomy.size() - 1), OSTREL_OK);
}

TEST(Snapshot, TooSmallABufferIsNotWritten) {
  Instance instance = new_instance();
  // One byte short and filled with a known value, so that even a partial write would show.
  Bytes buffer(ostrel_snapshot_size() - 1, 0x77);
  EXPECT_EQ(ostrel_snapshot(instance.get(), buffer.data(), buffer.size()), OSTREL_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer, Bytes(buffer.size(), 0x77));
}

// Each case changes an intact snapshot; restoring it must be refused with
// its status and leave the instance as it was.
struct Damage {
  const char *what;
  // Works on the full-length bytes; an edit that wants to get past the checksum has to reseal them
  // itself.
  std::function<void(Bytes &)> edit;
  // Taken off the size passed to ostrel_restore; the vector itself keeps its length.
  std::size_t sizeShortfall;
  ostrel_status expected;
};

// The expected statuses also fix the order of the checks. The magic is judged before the checksum,
// as the first two edits are not resealed and still give "not a snapshot". The checksum is judged
// before the fingerprint: the same flipped bit reads as damage when unsealed and as another set
// when sealed. The refused cells are each one above the highest accepted one, for example 148
// against 147 for SpeedRef, except the far-off set-point cell.
std::vector<Damage> damages() {
  return {
      {"one byte short", [](Bytes &) {}, 1, OSTREL_ERROR_BUFFER_TOO_SMALL},
      {"empty", [](Bytes &) {}, ostrel_snapshot_size(), OSTREL_ERROR_BUFFER_TOO_SMALL},
      {"no magic", [](Bytes &b) { b[0] ^= 0x20; }, 0, OSTREL_ERROR_NOT_A_SNAPSHOT},
      {"all zero", [](Bytes &b) { std::fill(b.begin(), b.end(), 0); }, 0, OSTREL_ERROR_NOT_A_SNAPSHOT},
      {"format version 3", [](Bytes &b) { edit_header(b, [](SnapshotHeader &h) { h.format = 3; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_VERSION},
      {"another payload size", [](Bytes &b) { edit_header(b, [](SnapshotHeader &h) { h.payloadBytes -= 8; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_VERSION},
      {"an unknown flag", [](Bytes &b) { edit_header(b, [](SnapshotHeader &h) { h.flags |= 2U; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"reserved word set", [](Bytes &b) { edit_header(b, [](SnapshotHeader &h) { h.reserved = 1U; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"one payload bit flipped", [](Bytes &b) { b[kPayloadOffset + 100] ^= 1U; }, 0, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"fingerprint changed, checksum not", [](Bytes &b) { b[ostrel::state::kFingerprintOffset] ^= 1U; }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"fingerprint of another set, sealed",
       [](Bytes &b) {
         // The same bit as in the case before; only the new checksum lets the restore get as far
         // as comparing sets.
         b[ostrel::state::kFingerprintOffset] ^= 1U;
         reseal(b);
       },
       0, OSTREL_ERROR_SNAPSHOT_OTHER_SET},
      {"checksum changed", [](Bytes &b) { b[kChecksumOffset] ^= 1U; }, 0, OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"an address in a work record",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.MinPitch_tableWork.Table = dw.MinPitch_outA; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"SpeedRef cell at the last index",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.SpeedRef_index = 148; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"region-limit cell beyond the last index",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.RegionLimit_index = 3; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"region-set-point cell far beyond",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.RegionSetpoint_index = 0xFFFFFFFFU; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"MinPitch cell at the last index",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.MinPitch_index[0] = 71; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"TorqueLow cell at the last index",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.TorqueLow_index[0] = 25; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
      {"TorqueHigh cell at the last index",
       [](Bytes &b) { edit_states(b, [](Ostrel_States &dw) { dw.TorqueHigh_index[0] = 19; }); }, 0,
       OSTREL_ERROR_SNAPSHOT_DAMAGED},
  };
}

TEST(SnapshotRefusals, DamagedBuffersAreRefusedAndTheInstanceKeepsItsState) {
  Instance instance = new_instance();
  ASSERT_EQ(ostrel_initialize(instance.get()), OSTREL_OK);
  // Phase 7.0 starts the wind at 13 m/s, so this state differs from the one in the damaged buffers
  // and a restore that wrote part of one would be noticed.
  drive(instance.get(), 300, 7.0);
  const Bytes before = snapshot_of(instance.get());
  for (const Damage &d : damages()) {
    Bytes bytes = used_snapshot();
    d.edit(bytes);
    // For the "empty" case the size comes to 0 while the pointer stays valid, so the refusal rests
    // on the size alone.
    EXPECT_EQ(ostrel_restore(instance.get(), bytes.data(), bytes.size() - d.sizeShortfall), d.expected) << d.what;
    EXPECT_EQ(snapshot_of(instance.get()), before) << d.what;
  }
}

// The highest cell each lookup ever writes is taken, and steps from there.
TEST(SnapshotRefusals, CellsAtTheirHighestAreAccepted) {
  Bytes bytes = used_snapshot();
  edit_states(bytes, [](Ostrel_States &dw) {
    // Each value is one below the smallest one that is surely out of range: 147, 2, 2, 70, 24 and
    // 18.
    dw.SpeedRef_index = 147;
    dw.RegionLimit_index = 2;
    dw.RegionSetpoint_index = 2;
    dw.MinPitch_index[0] = 70;
    dw.TorqueLow_index[0] = 24;
    dw.TorqueHigh_index[0] = 18;
  });
  Instance instance = new_instance();
  ASSERT_EQ(ostrel_restore(instance.get(), bytes.data(), bytes.size()), OSTREL_OK);
  drive(instance.get(), 200);
}

// A set that differs from the built-in one in one gain.
ostrel_parameters other_set() {
  ostrel_parameters p{ostrel::builtin_parameters()};
  // This gain counts in the fingerprint, so the one change is enough to make snapshots of the two
  // sets refuse each other.
  p.set.scalars.TorqueProportional = -5000001.0;
  return p;
}

TEST(SnapshotSets, OfAnInstanceOnAnotherSetIsRefused) {
  const ostrel_parameters other = other_set();
  Instance onOther(ostrel_create_on(&other));
  ASSERT_NE(onOther, nullptr);
  ASSERT_EQ(ostrel_initialize(onOther.get()), OSTREL_OK);
  drive(onOther.get(), 200);
  const Bytes fromOther = snapshot_of(onOther.get());

  Instance builtin = new_instance();
  // This instance was never initialized, and the refused restore must leave it in that state.
  const Bytes before = snapshot_of(builtin.get());
  EXPECT_EQ(ostrel_restore(builtin.get(), fromOther.data(), fromOther.size()), OSTREL_ERROR_SNAPSHOT_OTHER_SET);
  EXPECT_EQ(snapshot_of(builtin.get()), before);
  EXPECT_STRNE(ostrel_status_text(OSTREL_ERROR_SNAPSHOT_OTHER_SET), "unknown status");

  // into an instance of its own set it restores
  Instance again(ostrel_create_on(&other));
  EXPECT_EQ(ostrel_restore(again.get(), fromOther.data(), fromOther.size()), OSTREL_OK);
  expect_same_outputs(outputs_of(onOther.get(), 500), outputs_of(again.get(), 500));
}

// The bytes API version 1 wrote: the same header and payload without the
// fingerprint word.
Bytes as_first_format(const Bytes &current) {
  // The older layout has its own offsets and length, so the payload moves and nothing can be
  // copied as one block.
  constexpr ostrel::state::Offsets first = ostrel::state::offsets_of(ostrel::state::kFirstFormat);
  Bytes old(first.total);
  SnapshotHeader header;
  std::memcpy(&header, current.data(), sizeof header);
  // Only the format number changes; the other header fields apply to both layouts.
  header.format = ostrel::state::kFirstFormat;
  std::memcpy(old.data(), &header, sizeof header);
  std::memcpy(old.data() + first.payload, current.data() + kPayloadOffset, sizeof(SnapshotPayload));
  // reseal cannot be used here, because it writes at the current format's checksum offset.
  const uint64_t sum = ostrel::hash::fnv1a64(old.data(), first.checksum);
  std::memcpy(old.data() + first.checksum, &sum, sizeof sum);
  return old;
}

TEST(SnapshotSets, FirstFormatRestoresIntoTheBuiltInSetOnly) {
  Instance original = new_instance();
  ASSERT_EQ(ostrel_initialize(original.get()), OSTREL_OK);
  drive(original.get(), 1200);
  const Bytes old = as_first_format(snapshot_of(original.get()));
  // The restore must therefore take the size it needs from the format in the header and not from
  // ostrel_snapshot_size.
  ASSERT_LT(old.size(), ostrel_snapshot_size());

  Instance restored = new_instance();
  ASSERT_EQ(ostrel_restore(restored.get(), old.data(), old.size()), OSTREL_OK);
  expect_same_outputs(outputs_of(original.get(), 800), outputs_of(restored.get(), 800));

  const ostrel_parameters other = other_set();
  Instance onOther(ostrel_create_on(&other));
  // The first format names no set, so its bytes count as the built-in set's and an instance on any
  // other set turns them down.
  EXPECT_EQ(ostrel_restore(onOther.get(), old.data(), old.size()), OSTREL_ERROR_SNAPSHOT_OTHER_SET);
  // One byte below the older format's own length, which is the limit that applies to these bytes.
  EXPECT_EQ(ostrel_restore(restored.get(), old.data(), old.size() - 1), OSTREL_ERROR_BUFFER_TOO_SMALL);
}

}  // namespace
