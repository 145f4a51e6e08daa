// The supervisor's record in a snapshot, written and read field by field so
// that no padding byte ever reaches it and equal states give equal bytes.
#include "capi/supervisor_record.hpp"

#include <cstdint>
#include <cstring>

#include "hash/fnv1a.hpp"

namespace ostrel {
namespace capi {

namespace {

constexpr unsigned char kMagic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'S', 'V'};
constexpr uint32_t kFormat = 1;
// Offsets are from the start of the record. The format number sits at 8 and a zero u32 at 12, so
// the counts begin at 16.
constexpr std::size_t kCountsOffset = 16;
constexpr std::size_t kCounts = 9;
// The nine counts end at 16 + 9 * 4 = 52. The zero u32 there brings the doubles to 56, and they
// end at 56 + 4 * 8 = 88, where the checksum starts.
constexpr std::size_t kValuesOffset = 56;
constexpr std::size_t kValues = 4;
constexpr std::size_t kChecksumOffset = 88;

template <typename T>
void put(unsigned char *at, T value) {
  // Copied as bytes, so `at` needs no alignment for T.
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T get(const unsigned char *at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The state's fields in record order.
struct Fields {
  // These point into the state given to fields_of and are valid no longer than it is.
  uint32_t *counts[kCounts];
  double *values[kValues];
};

// Writer and reader share this list, so reordering it changes the record's format.
Fields fields_of(SupervisorState &s) {
  return {{&s.trip, &s.tripStep, &s.steps, &s.hasDemands, &s.overspeedArmed, &s.overspeedSteps, &s.stallSteps,
           &s.nonFiniteSteps, &s.pitchStuckSteps},
          {&s.pitchDemandDeg, &s.torqueDemandNm, &s.lastFiniteRotorSpeedRpm, &s.lastFiniteWindSpeedMps}};
}

// What a supervisor can have written: a known trip, with its step exactly
// when it tripped, and flags that are 0 or 1.
bool consistent(const SupervisorState &s) {
  // A nonzero trip with step 0 fails, and so does trip step 12 when only 10 steps were counted.
  return s.trip < kTripCodes && (s.trip == 0U) == (s.tripStep == 0U) && s.tripStep <= s.steps &&
         s.hasDemands <= 1U && s.overspeedArmed <= 1U;
}

}  // namespace

void write_supervisor_record(const SupervisorState &state, unsigned char *snapshot, std::size_t codecBytes) noexcept {
  unsigned char *record = snapshot + codecBytes;
  // Also fills the zero words at 12 and 52, which no put reaches and the reader checks.
  std::memset(record, 0, kSupervisorRecordBytes);
  std::memcpy(record, kMagic, sizeof kMagic);
  put(record + 8, kFormat);
  SupervisorState copy = state;
  const Fields f = fields_of(copy);
  for (std::size_t i = 0; i < kCounts; ++i) {
    put(record + kCountsOffset + 4 * i, *f.counts[i]);
  }
  for (std::size_t i = 0; i < kValues; ++i) {
    put(record + kValuesOffset + 8 * i, *f.values[i]);
  }
  // Must come last: the hash covers the codec's bytes and the record's first 88, tying the record
  // to that one snapshot.
  put(record + kChecksumOffset, hash::fnv1a64(snapshot, codecBytes + kChecksumOffset));
}

void write_no_supervisor_record(unsigned char *snapshot, std::size_t codecBytes) noexcept {
  std::memset(snapshot + codecBytes, 0, kSupervisorRecordBytes);
}

SupervisorRecord read_supervisor_record(const unsigned char *snapshot, std::size_t codecBytes,
                                        SupervisorState &state) noexcept {
  const unsigned char *record = snapshot + codecBytes;
  bool allZero = true;
  for (std::size_t i = 0; i < kSupervisorRecordBytes; ++i) {
    allZero = allZero && record[i] == 0U;
  }
  // Decided before the magic is compared, since an all-zero record would fail that test and count
  // as damaged.
  if (allZero) {
    return SupervisorRecord::none;
  }
  if (std::memcmp(record, kMagic, sizeof kMagic) != 0 || get<uint32_t>(record + 8) != kFormat ||
      get<uint32_t>(record + 12) != 0U || get<uint32_t>(record + kCountsOffset + 4 * kCounts) != 0U ||
      get<uint64_t>(record + kChecksumOffset) != hash::fnv1a64(snapshot, codecBytes + kChecksumOffset)) {
    return SupervisorRecord::damaged;
  }
  // Filled in aside, so a damaged record leaves the caller's `state` untouched.
  SupervisorState read{};
  const Fields f = fields_of(read);
  for (std::size_t i = 0; i < kCounts; ++i) {
    *f.counts[i] = get<uint32_t>(record + kCountsOffset + 4 * i);
  }
  for (std::size_t i = 0; i < kValues; ++i) {
    *f.values[i] = get<double>(record + kValuesOffset + 8 * i);
  }
  // A matching checksum does not show that the values fit together.
  if (!consistent(read)) {
    return SupervisorRecord::damaged;
  }
  state = read;
  return SupervisorRecord::supervised;
}

}  // namespace capi
}  // namespace ostrel
