// A bank of controllers on one parameter set, stepped together: for a fleet
// or a farm that runs many turbines' control laws in one process. Each state
// field is an array over the controllers (structure of arrays), so that one
// step of the bank runs 4 (AVX2) or 8 (AVX-512F) controllers per instruction
// where the processor has them, and one at a time elsewhere and for the
// controllers left over. Every command and every state is, bit for bit, what
// ostrel::Controller::step gives on the same set and the same measurements
// (a NaN's sign or payload aside).
//
//   ostrel::VectorBank bank(set, 400);     // or VectorBank(set, 400, memory)
//   bank.initialize();
//   for (;;) {  // every Period s
//     bank.step(rotorRpm, windMps, pitchDeg, torqueNm);   // arrays of 400
//   }
//
// The step allocates nothing; the bank's arrays come from the constructor
// (owned) or from the caller (VectorBank::array_bytes(count) bytes at
// kArrayAlignment). Every call that computes runs in the IEEE default
// floating-point environment and gives the caller's back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Ostrel.h"
#include "ostrel/parameter_set.hpp"

namespace ostrel {

namespace bank {

// The state fields of the controllers, one array of `count` entries each,
// named after the fields of Ostrel_States and Ostrel_Outputs they hold.
struct BankArrays {
  double *notchA0, *notchA1, *notchB0, *notchB1;
  double *windFilter;
  double *pitchErrorPrev;
  double *torqueOut, *torqueCandidate, *torquePIState;
  double *torqueRate;
  double *pitchCommand, *torqueCommand;
  double *minPitchFraction, *minPitchOut;
  double *torqueLowFraction, *torqueLowOut;
  double *torqueHighFraction, *torqueHighOut;
  uint32_t *speedRefIndex, *regionLimitIndex, *regionSetpointIndex;
  uint32_t *torqueLowIndex, *torqueHighIndex, *minPitchIndex;
};

// Where a search starts once an input has left its interval: the input's
// bucket, (x - bp[0]) * scale truncated (at most kBuckets - 1), names the
// first interval an input of that bucket can lie in, and at most `steps`
// intervals further on lies its own.
struct BucketTable {
  static constexpr uint32_t kBuckets = 256;
  double origin;  // bp[0]
  double scale;   // buckets per unit of the input
  uint32_t steps;
  uint64_t first[kBuckets];
};

// What the set gives every controller alike: the spline tables' second
// derivatives (and the sweep that made them), the region numbers, and the
// bucket tables of the searches.
struct BankTables {
  double minPitchSweep[kMinPitchPoints];
  double minPitchSecondDerivs[kMinPitchPoints];
  double torqueLowSweep[kTorqueLowPoints];
  double torqueLowSecondDerivs[kTorqueLowPoints];
  double torqueHighSweep[kTorqueHighPoints];
  double torqueHighSecondDerivs[kTorqueHighPoints];
  int32_t regionNumber[kRegionPoints];  // Region_table, truncated toward zero
  BucketTable speedRefBuckets, minPitchBuckets, torqueLowBuckets, torqueHighBuckets, scheduleBuckets;
};

}  // namespace bank

class VectorBank {
 public:
  static constexpr size_t kArrayAlignment = 64;

  // Bytes of the arrays of `count` controllers.
  static size_t array_bytes(size_t count) noexcept;

  // `count` controllers on a copy of `set`, every state all-zero bits, as
  // ostrel::Controller(set) starts. The first owns its arrays (ok() is false
  // when memory ran out); the second uses `memory`, array_bytes(count) bytes
  // aligned to kArrayAlignment, which must outlive the bank.
  VectorBank(const ParameterSet &set, size_t count) noexcept;
  VectorBank(const ParameterSet &set, size_t count, void *memory) noexcept;
  ~VectorBank();
  VectorBank(const VectorBank &) = delete;
  VectorBank &operator=(const VectorBank &) = delete;

  bool ok() const noexcept { return arrays_.notchA0 != nullptr || count_ == 0; }
  size_t size() const noexcept { return count_; }
  const ParameterSet &parameters() const noexcept { return set_; }

  // Every controller's Controller::initialize().
  void initialize() noexcept;

  // One control period of every controller: controller i reads rotorRpm[i]
  // and windMps[i] and writes pitchDeg[i] and torqueNm[i]. A bank never
  // initialized initializes first, as a controller does.
  void step(const double *rotorRpm, const double *windMps, double *pitchDeg, double *torqueNm) noexcept;

  // Controllers stepped per instruction: 1, 4 or 8; the widest the processor
  // runs unless forced.
  unsigned lanes() const noexcept { return lanes_; }
  // The widest this processor runs: 8, 4 or 1.
  static unsigned widest_lanes() noexcept;
  // Steps with `lanes` (1, 4 or 8) from now on; false, and nothing changes,
  // when the processor does not run that width.
  bool force_lanes(unsigned lanes) noexcept;

  // Controller i's records as Controller::outputs() and states() hold them,
  // every address of the spline work records null.
  void read_records(size_t i, Ostrel_Outputs &outputs, Ostrel_States &states) const noexcept;

 private:
  void place_arrays(void *memory) noexcept;

  ParameterSet set_;
  bank::BankTables tables_;
  size_t count_;
  bank::BankArrays arrays_;
  void *owned_;
  unsigned lanes_;
  bool initialized_;
};

}  // namespace ostrel
