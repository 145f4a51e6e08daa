// Checkpoint files (status -8 writes one, -9 restores from it).
//
// Layout, little-endian:
//   header  24 bytes  format name "Ostrel DISCON checkpoint"
//            u32      format version (1)
//            u64      size of the state bytes that follow
//            u64      FNV-1a 64 checksum of the state bytes
//   state    f64      GearboxRatio
//            u32      RotorSpeedSource (0 rotor, 1 generator)
//            f32      time of the last step, s
//            ...      the controller fields of saved_fields.hpp, in order
//                     (f64 for reals, u32 for index cells)
//            u32 + n  DebugFile path, n bytes
#pragma once

#include <string>

#include "Ostrel.h"
#include "law/controller.hpp"
#include "settings.hpp"

namespace ostrel_discon {

// What the adapter keeps besides the controller.
struct AdapterState {
  Settings settings;
  float lastStepTime = 0.0f;  // record 2 of the last call that stepped
};

// A checkpoint's contents, checked and ready to restore; the address fields
// of `dw` are null.
struct Snapshot {
  AdapterState adapter;
  Ostrel_Inputs u{};
  Ostrel_Outputs y{};
  Ostrel_States dw{};
};

// Write to a temporary file beside `path`, then replace `path`: a failed
// write leaves an older checkpoint intact. Empty string on success, else the
// error.
std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c);

// Reads and checks everything (header, size, checksum, values, and that the
// spline data match this controller's) into `snapshot`. Empty string on
// success, else the error; `snapshot` is then of no use.
std::string read_checkpoint(const std::string &path, Snapshot &snapshot);

// Puts a checked snapshot's records into the controller and prepares its
// spline work records to point into its own state. Cannot fail.
void restore_controller(const Snapshot &snapshot, ostrel::Controller &c);

}  // namespace ostrel_discon
