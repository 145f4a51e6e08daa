// Checkpoint files (status -8 writes one, -9 restores from it).
//
// Layout, little-endian:
//   header  24 bytes  format name "Ostrel DISCON checkpoint"
//            u32      format version (3)
//            u64      size of the state bytes that follow
//            u64      FNV-1a 64 checksum of the state bytes
//   state    f64      GearboxRatio
//            u32      RotorSpeedSource (0 rotor, 1 generator)
//            u32      StartMode (0 host, 1 rest)
//            f32      time of the last step, s
//            u64      bytes of the debug file when the checkpoint was taken
//            ...      the controller fields of saved_fields.hpp, in order
//                     (f64 for reals, u32 for index cells)
//            u32 + n  DebugFile path, n bytes
//            u32      Supervisor (0 off, 1 on)
//            ...      the supervisor's state (ostrel::SupervisorState), its
//                     fields in order (u32 for counts and codes, f64 for reals)
//
// Version 2, still read: no Supervisor setting and no supervisor state (it
// restores with the supervisor on and running, the last demands the
// controller's commands).
// Version 1, still read: no StartMode and no debug file length (a restart
// then continues the debug file where it ends), and the spline data derived
// from the tables among the controller fields (checked, then prepared anew).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_safety.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/supervisor.hpp"
#include "settings.hpp"

namespace ostrel_discon {

constexpr uint64_t kDebugLengthUnknown = UINT64_MAX;

// What the adapter keeps besides the controller.
struct AdapterState {
  Settings settings;
  float lastStepTime = 0.0f;       // record 2 of the last call that stepped
  uint64_t debugFileLength = 0;    // on restore: the length to cut the debug file back to
  ostrel::SupervisorState supervisor{};  // as of the checkpoint
};

// A checkpoint's contents, checked and ready to restore: the controller's
// snapshot holds a freshly prepared controller's spline records.
struct Checkpoint {
  AdapterState adapter;
  ostrel::Snapshot controller;
};

// Writes through a temporary file beside `path` and a rename, and only over
// an earlier checkpoint or to a new file; never over one of `ownFiles`.
// Empty string on success, else the error.
std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c,
                             const std::vector<NamedFile> &ownFiles);

// Reads and checks everything (header, size, checksum, values) into
// `checkpoint`. Empty string on success, else the error; `checkpoint` is
// then of no use.
std::string read_checkpoint(const std::string &path, Checkpoint &checkpoint);

}  // namespace ostrel_discon
