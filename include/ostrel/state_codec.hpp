// A controller's whole state as bytes, and back: the one state codec under
// every snapshot and checkpoint (the instance API's ostrel_snapshot, a host's
// checkpoint file). Bytes in, bytes out; a host wraps them as it likes.
//
//   std::vector<unsigned char> bytes(ostrel::state_size());
//   ostrel::save_state(controller, bytes.data());
//   ...
//   const ostrel::StateStatus s = ostrel::restore_state(other, bytes.data(), bytes.size());
//   if (s != ostrel::StateStatus::ok) report(ostrel::state_status_text(s));
//
// The bytes (format 2, native byte order):
//   offset 0   magic "OSTRELSN", format (u32, 2), payload bytes (u32), flags
//              (u32: 1 = the spline work records were prepared), 0 (u32)
//   offset 24  the fingerprint of the saving controller's parameter set (u64)
//   offset 32  payload: Ostrel_Inputs, Ostrel_Outputs, Ostrel_States, every
//              address of the spline work records zeroed
//   end - 8    FNV-1a 64 of everything before it
// Without addresses, equal histories give equal bytes in any instance or
// process; the restoring controller aims the work records at its own tables.
// Format 1 (offset 24 the payload, no fingerprint) still restores, into a
// controller on the built-in set, the only set it was ever written with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrel/controller.hpp"

namespace ostrel {

enum class StateStatus : int32_t {
  ok = 0,
  bufferTooSmall,  // fewer bytes than the format needs
  notAState,       // no magic at the start
  otherVersion,    // a format (or payload size) this build does not read
  damaged,         // checksum, flags or contents changed
  otherSet,        // saved by a controller on a set of another fingerprint
};

// One short English sentence per status.
const char *state_status_text(StateStatus status) noexcept;

// Bytes that save_state writes.
std::size_t state_size() noexcept;

// Writes the controller's state into `out` (state_size() bytes, any alignment).
void save_state(const Controller &c, unsigned char *out) noexcept;

// Takes over the state `bytes` hold. Anything but ok leaves `c` as it was:
// too few bytes, no state, another format, changed bytes, index cells beyond
// the controller's tables, or a state of another set's controller.
StateStatus restore_state(Controller &c, const unsigned char *bytes, std::size_t size) noexcept;

// The fingerprint the bytes were saved with (the built-in set's for format
// 1), after the same checks as restore_state short of the set's.
StateStatus saved_fingerprint(const unsigned char *bytes, std::size_t size, uint64_t &fingerprint) noexcept;

}  // namespace ostrel
