// The supervisor's part of an instance's snapshot: a fixed record right after
// the core codec's bytes. All zero bytes: the instance is not supervised.
// Otherwise (native byte order):
//   offset 0   magic "OSTRELSV", format (u32, 1), 0 (u32)
//   offset 16  trip, trip step, steps, has demands, overspeed armed, and the
//              overspeed, stall, not-finite and pitch-stuck counts (9 x u32), 0 (u32)
//   offset 56  last pitch and torque demands, last finite rotor and wind speeds (4 x f64)
//   offset 88  FNV-1a 64 of the codec's bytes and this record before it
#pragma once

#include <cstddef>

#include "ostrel/supervisor.hpp"

namespace ostrel {
namespace capi {

constexpr std::size_t kSupervisorRecordBytes = 96;

// Writes the record of `state` after `codecBytes` bytes at `snapshot`.
void write_supervisor_record(const SupervisorState &state, unsigned char *snapshot, std::size_t codecBytes) noexcept;
// Writes the all-zero record of an unsupervised instance.
void write_no_supervisor_record(unsigned char *snapshot, std::size_t codecBytes) noexcept;

enum class SupervisorRecord { none, supervised, damaged };

// Reads the record after `codecBytes` bytes at `snapshot`: none (all zero),
// supervised (`state` filled in) or damaged (anything else).
SupervisorRecord read_supervisor_record(const unsigned char *snapshot, std::size_t codecBytes,
                                        SupervisorState &state) noexcept;

}  // namespace capi
}  // namespace ostrel
