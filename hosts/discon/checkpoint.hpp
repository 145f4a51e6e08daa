// Checkpoint files (status -8 writes one, -9 restores from it).
//
// Layout, little-endian:
//   header  24 bytes  format name "Ostrel DISCON checkpoint"
//            u32      format version (4)
//            u64      size of the state bytes that follow
//            u64      FNV-1a 64 checksum of the state bytes
//   state    f64      GearboxRatio
//            u32      RotorSpeedSource (0 rotor, 1 generator)
//            u32      StartMode (0 host, 1 rest)
//            u32      Supervisor (0 off, 1 on)
//            f32      time of the last step, s
//            u64      bytes of the debug file when the checkpoint was taken
//            u64      FNV-1a 64 of those bytes: which debug file it was
//            ...      the supervisor's state (ostrel::SupervisorState), its
//                     fields in order (u32 for counts and codes, f64 for reals)
//            u32 + n  DebugFile path, n bytes
//            u32 + n  ParameterSet path, n bytes (none: the built-in set)
//            u32 + n  the controller's state as the core's state codec writes
//                     it (ostrel/state_codec.hpp), n bytes: it names the
//                     fingerprint of the controller's parameter set
//
// A restart reads the ParameterSet file again and restores only into a
// controller on a set of the same fingerprint: a file changed since the
// checkpoint is refused. Versions 1 to 3, still read, hold no fingerprint: they were
// written by controllers on the built-in set and restore into one, with the
// supervisor on and running (the last demands the controller's commands).
// Version 3 has, after the debug file's hash, the controller fields of
// saved_fields.hpp in order (f64 for reals, u32 for index cells), then the
// DebugFile path. Version 2 has no hash of the debug file (a restart then
// cuts a debug file back to the length only where a line ends). Version 1
// also has no StartMode and no debug file length (a restart then continues
// the debug file where it ends), and the spline data derived from the tables
// among the controller fields (checked, then prepared anew).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_safety.hpp"
#include "ostrel/controller.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/supervisor.hpp"
#include "settings.hpp"

namespace ostrel::discon {

constexpr uint64_t kDebugLengthUnknown = UINT64_MAX;

// What the adapter keeps besides the controller.
struct AdapterState {
  Settings settings;
  float lastStepTime = 0.0f;       // record 2 of the last call that stepped
  uint64_t debugFileLength = 0;    // on restore: the length to cut the debug file back to
  uint64_t debugFileContents = 0;  // FNV-1a 64 of the debug file's first debugFileLength bytes
  ostrel::SupervisorState supervisor{};  // as of the checkpoint
};

// A checkpoint's contents, checked as far as they can be without the
// controller they restore into.
struct Checkpoint {
  AdapterState adapter;  // settings.parameterSet names the set to restore into
  uint32_t version = 0;
  uint64_t fingerprint = 0;  // of the set the controller ran on (the built-in set's before version 4)
  // Before version 4: the controller's state, checked, in the snapshot of a
  // freshly prepared controller (its spline records as prepared).
  ostrel::Snapshot controller;
  std::string controllerState;  // version 4: the state codec's bytes
  bool debugFileContentsKnown = false;  // false before version 3
};

// Writes through a temporary file beside `path` and a rename, and only over
// an earlier checkpoint or to a new file; never over one of `ownFiles`.
// Empty string on success, else the error.
std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c,
                             const std::vector<NamedFile> &ownFiles);

// Reads and checks the header, size, checksum and the adapter's values into
// `checkpoint`. Empty string on success, else the error; `checkpoint` is
// then of no use.
std::string read_checkpoint(const std::string &path, Checkpoint &checkpoint);

// Restores the checkpoint's controller into `controller`, a fresh one on the
// set that the checkpoint's ParameterSet names: refused, naming both
// fingerprints, when that set is not the one the checkpoint was taken on,
// and when a state is one no running controller on it holds. Empty string
// on success, else the error; `controller` is then of no use.
std::string restore_controller(const std::string &path, const Checkpoint &checkpoint, ostrel::Controller &controller);

}  // namespace ostrel::discon
