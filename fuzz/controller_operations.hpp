// Operations of a host on the controller, applied to three instances that must
// agree bit for bit: a fresh ostrel::Controller, a shadow Controller whose
// index cells are set to other valid values, and the exported library reset to
// its load-time contents. After every operation the invariants of the control
// law are checked on each instance.
#pragma once

#include "byte_reader.hpp"
#include "exported_library.hpp"

namespace ostrel::fuzz {

// Reads one operation from the input and applies it: a step with arbitrary or
// in-range measurements, a re-initialization, a termination, a host write of
// PitchCmd or TorqueCmd, a new value in an index cell, or a direct call of a
// lookup routine on a random table (lookup_operations.hpp).
void run_controller_operations(ByteReader &in, ExportedLibrary &library, int operationLimit);

}  // namespace ostrel::fuzz
