// The bank: its arrays, initialization, and the step split into the widest
// lanes the bank runs and one-at-a-time for the controllers left over.
#include <cstdint>
#include <cstring>
#include <new>

#include "bank/bucket_table.hpp"
#include "bank/lane_kernels.hpp"
#include "guard/floating_point_environment.hpp"
#include "lookup/spline.hpp"
#include "ostrel/bank.hpp"

namespace ostrel {

namespace {

// Has to match the pointer list in place_arrays and also sizes the memory in array_bytes. A count
// raised without a new list entry leaves a null pointer that the placing loop writes through.
constexpr size_t kDoubleArrays = 18;  // the double* fields of BankArrays
constexpr size_t kIndexArrays = 6;    // the uint32_t* fields

// Adding to - 1 before the truncating division carries any remainder to the next multiple: 19 to a
// multiple of 8 gives 26 / 8 = 3, so 24. A multiple stays as it is, and 0 stays 0.
size_t round_up(size_t n, size_t to) { return (n + to - 1U) / to * to; }

// Entries per array: a whole number of the widest packs, so that every array
// starts on a 64-byte boundary.
size_t stride(size_t count) { return round_up(count, 8U); }

// The second derivatives of one spline table, as the controller's
// initialization computes them (prepare_splines), into the bank's tables.
void prepare_spline(const double *bp, const double *values, uint32_t lastIndex, const uint32_t *elementCounts,
                    double *sweep, double *secondDerivs) {
  const uint32_t n = lastIndex + 1U;
  // A table may hold several rows of n values over the same breakpoints. Row j reads and writes at
  // j * n, while the sweep buffer is reused, so only the last row's sweep remains in it.
  for (uint32_t j = 0U; j < elementCounts[0]; ++j) {
    lookup::spline_second_derivatives(bp, values + j * n, n, sweep, secondDerivs + j * n);
  }
}

bank::BankTables make_tables(const ParameterSet &set) {
  const FloatingPointEnvironmentGuard ieee;
  const Ostrel_Parameters &p = set.tables;
  // Value-initialized, so scheduleBuckets keeps its initial state when the set has no pitch
  // schedule.
  bank::BankTables t{};
  prepare_spline(p.MinPitch_bp, p.MinPitch_table, p.MinPitch_lastIndex, p.Spline_elementCounts, t.minPitchSweep,
                 t.minPitchSecondDerivs);
  prepare_spline(p.TorqueLow_bp, p.TorqueLow_table, p.TorqueLow_lastIndex, p.Spline_elementCounts, t.torqueLowSweep,
                 t.torqueLowSecondDerivs);
  prepare_spline(p.TorqueHigh_bp, p.TorqueHigh_table, p.TorqueHigh_lastIndex, p.Spline_elementCounts,
                 t.torqueHighSweep, t.torqueHighSecondDerivs);
  for (uint32_t i = 0; i < kRegionPoints; ++i) {
    t.regionNumber[i] = static_cast<int32_t>(p.Region_table[i]);  // truncates toward zero, as the law does
  }
  // make_bucket_table takes the last index. This table is given by its point count, hence the
  // minus one; the next three already store a last index.
  t.speedRefBuckets = bank::make_bucket_table(p.SpeedRef_bp, set.SpeedRef_points - 1U);
  t.minPitchBuckets = bank::make_bucket_table(p.MinPitch_bp, p.MinPitch_lastIndex);
  t.torqueLowBuckets = bank::make_bucket_table(p.TorqueLow_bp, p.TorqueLow_lastIndex);
  t.torqueHighBuckets = bank::make_bucket_table(p.TorqueHigh_bp, p.TorqueHigh_lastIndex);
  const PitchSchedule &schedule = set.pitchSchedule;
  // Without this test, zero points minus one would wrap around to a huge last index.
  if (schedule.PitchSchedule_points != 0U) {
    t.scheduleBuckets = bank::make_bucket_table(schedule.PitchSchedule_bp, schedule.PitchSchedule_points - 1U);
  }
  return t;
}

}  // namespace

// For 19 controllers and 64-byte alignment the stride is 24: 18 * 24 * 8 = 3456 bytes of doubles,
// plus 6 index arrays of 96 bytes, each rounded up to 128, gives 4224. The sum has to agree with
// the way place_arrays advances its pointers.
size_t VectorBank::array_bytes(size_t count) noexcept {
  const size_t n = stride(count);
  return kDoubleArrays * n * sizeof(double) + kIndexArrays * round_up(n * sizeof(uint32_t), kArrayAlignment);
}

VectorBank::VectorBank(const ParameterSet &set, size_t count) noexcept
    : set_(set), tables_(make_tables(set)), count_(count), arrays_{}, owned_(nullptr),
      lanes_(bank::widest_lane_count()), initialized_(false) {
  if (count == 0) {
    return;
  }
  // one plain allocation, the arrays from its first aligned byte on
  owned_ = ::operator new(array_bytes(count) + kArrayAlignment, std::nothrow);
  // The allocation does not throw, so a failure leaves owned_ and the pointers in arrays_ null.
  if (owned_ != nullptr) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(owned_);
    // The outer modulo makes the shift 0 for an address already aligned; with 64-byte alignment, a
    // remainder of 16 shifts by 48. The extra kArrayAlignment bytes requested leave room for this,
    // and owned_ keeps the unshifted address that operator delete needs.
    place_arrays(static_cast<unsigned char *>(owned_) + (kArrayAlignment - at % kArrayAlignment) % kArrayAlignment);
  }
}

// The memory must hold array_bytes(count) bytes, start on a kArrayAlignment boundary and outlive
// the bank.
VectorBank::VectorBank(const ParameterSet &set, size_t count, void *memory) noexcept
    : set_(set), tables_(make_tables(set)), count_(count), arrays_{}, owned_(nullptr),
      lanes_(bank::widest_lane_count()), initialized_(false) {
  if (count != 0 && memory != nullptr) {
    place_arrays(memory);
  }
}

VectorBank::~VectorBank() {
  ::operator delete(owned_);  // nothing for arrays in the caller's memory
}

void VectorBank::place_arrays(void *memory) noexcept {
  std::memset(memory, 0, array_bytes(count_));  // every state all-zero bits
  const size_t n = stride(count_);
  double *d = static_cast<double *>(memory);
  double **const doubles[kDoubleArrays] = {
      &arrays_.notchA0,          &arrays_.notchA1,       &arrays_.notchB0,           &arrays_.notchB1,
      &arrays_.windFilter,       &arrays_.pitchErrorPrev, &arrays_.torqueOut,        &arrays_.torqueCandidate,
      &arrays_.torquePIState,    &arrays_.torqueRate,    &arrays_.pitchCommand,      &arrays_.torqueCommand,
      &arrays_.minPitchFraction, &arrays_.minPitchOut,   &arrays_.torqueLowFraction, &arrays_.torqueLowOut,
      &arrays_.torqueHighFraction, &arrays_.torqueHighOut};
  for (double **field : doubles) {
    *field = d;
    // n is a multiple of 8, so each step is a multiple of 64 bytes and keeps the alignment of the
    // start.
    d += n;
  }
  uint32_t *u = reinterpret_cast<uint32_t *>(d);
  uint32_t **const indices[kIndexArrays] = {&arrays_.speedRefIndex,  &arrays_.regionLimitIndex,
                                            &arrays_.regionSetpointIndex, &arrays_.torqueLowIndex,
                                            &arrays_.torqueHighIndex, &arrays_.minPitchIndex};
  for (uint32_t **field : indices) {
    *field = u;
    // The padded size is in bytes but u advances in entries, hence the division: 24 indices take
    // 96 bytes, padded to 128, which is 32 entries.
    u += round_up(n * sizeof(uint32_t), kArrayAlignment) / sizeof(uint32_t);
  }
}

// Sets only the five arrays with a starting value in the set. The others keep what they hold:
// zeros from place_arrays at first, the last step's values on a later call.
void VectorBank::initialize() noexcept {
  const LawScalars &k = set_.scalars;
  for (size_t i = 0; i < count_; ++i) {
    arrays_.windFilter[i] = k.InitialWindFilterState;
    arrays_.torqueOut[i] = k.InitialTorque;
    arrays_.torqueCandidate[i] = k.InitialTorque;
    arrays_.torquePIState[i] = k.InitialTorquePIState;
    arrays_.torqueRate[i] = k.InitialTorqueRate;
  }
  initialized_ = true;
}

void VectorBank::step(const double *rotorRpm, const double *windMps, double *pitchDeg, double *torqueNm) noexcept {
  if (!initialized_) {
    initialize();
  }
  const FloatingPointEnvironmentGuard ieee;
  const bank::StepArrays io{rotorRpm, windMps, pitchDeg, torqueNm};
  // The largest multiple of the lane width within count_: 19 controllers at 8 lanes give 16,
  // leaving 3 for the scalar step. With fewer controllers than lanes it is 0 and all go there.
  const size_t wide = count_ / lanes_ * lanes_;
  if (lanes_ == 8U) {
    bank::step_lanes_8(set_, tables_, arrays_, io, 0, wide);
  } else if (lanes_ == 4U) {
    bank::step_lanes_4(set_, tables_, arrays_, io, 0, wide);
  }
  // At one lane, wide equals count_ and no wider step has run, so the range has to start at 0 or
  // it would be empty.
  bank::step_lanes_1(set_, tables_, arrays_, io, lanes_ == 1U ? 0 : wide, count_);
}

unsigned VectorBank::widest_lanes() noexcept { return bank::widest_lane_count(); }

// A refused width leaves the current one in place. The array layout does not depend on the width,
// so it can change between steps without moving any state.
bool VectorBank::force_lanes(unsigned lanes) noexcept {
  if (!bank::runs_lane_count(lanes)) {
    return false;
  }
  lanes_ = lanes;
  return true;
}

// Gathers controller i's entries from the separate arrays into one record; i must be below count_.
void VectorBank::read_records(size_t i, Ostrel_Outputs &y, Ostrel_States &dw) const noexcept {
  const bank::BankArrays &a = arrays_;
  y = Ostrel_Outputs{a.pitchCommand[i], a.torqueCommand[i]};
  dw = Ostrel_States{};
  dw.NotchA_states[0] = a.notchA0[i];
  dw.NotchA_states[1] = a.notchA1[i];
  dw.NotchB_states[0] = a.notchB0[i];
  dw.NotchB_states[1] = a.notchB1[i];
  dw.WindFilter_state = a.windFilter[i];
  dw.PitchErrorPrev = a.pitchErrorPrev[i];
  dw.TorqueOut = a.torqueOut[i];
  dw.TorqueCandidate = a.torqueCandidate[i];
  dw.TorquePI_state = a.torquePIState[i];
  dw.TorqueRate_state = a.torqueRate[i];
  dw.MinPitch_fraction[0] = a.minPitchFraction[i];
  dw.MinPitch_outA[0] = a.minPitchOut[i];
  dw.TorqueLow_fraction[0] = a.torqueLowFraction[i];
  dw.TorqueLow_outA[0] = a.torqueLowOut[i];
  dw.TorqueHigh_fraction[0] = a.torqueHighFraction[i];
  dw.TorqueHigh_outA[0] = a.torqueHighOut[i];
  dw.SpeedRef_index = a.speedRefIndex[i];
  dw.RegionLimit_index = a.regionLimitIndex[i];
  dw.RegionSetpoint_index = a.regionSetpointIndex[i];
  dw.TorqueLow_index[0] = a.torqueLowIndex[i];
  dw.TorqueHigh_index[0] = a.torqueHighIndex[i];
  dw.MinPitch_index[0] = a.minPitchIndex[i];
  // The tables exist from construction on, but before initialization the record shows these fields
  // cleared. They depend on the set alone, so every controller's record gets the same copy.
  if (initialized_) {  // what the controller's initialization prepares
    const bank::BankTables &t = tables_;
    std::memcpy(dw.MinPitch_sweepWork, t.minPitchSweep, sizeof t.minPitchSweep);
    std::memcpy(dw.MinPitch_secondDerivs, t.minPitchSecondDerivs, sizeof t.minPitchSecondDerivs);
    std::memcpy(dw.TorqueLow_sweepWork, t.torqueLowSweep, sizeof t.torqueLowSweep);
    std::memcpy(dw.TorqueLow_secondDerivs, t.torqueLowSecondDerivs, sizeof t.torqueLowSecondDerivs);
    std::memcpy(dw.TorqueHigh_sweepWork, t.torqueHighSweep, sizeof t.torqueHighSweep);
    std::memcpy(dw.TorqueHigh_secondDerivs, t.torqueHighSecondDerivs, sizeof t.torqueHighSecondDerivs);
  }
}

}  // namespace ostrel
