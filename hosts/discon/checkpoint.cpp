/*
 * Saves the adapter's and the controller's state to a file and brings it back, reporting each
 * failure as a message and success as an empty string. A file is a fixed header (format name,
 * version, state size, checksum) followed by the state bytes. Writing produces the newest version
 * only; reading also accepts the older ones, whose controller fields were stored one by one.
 * Restoring takes two calls: read_checkpoint checks the file and fills a Checkpoint, then
 * restore_controller puts its controller part into a controller that must be on the same parameter
 * set. The encoders and decoders share no schema, so their field orders have to be changed
 * together.
 */
#include "checkpoint.hpp"

#include <cmath>
#include <cstring>
#include <iterator>

#include "byte_codec.hpp"
#include "checksum.hpp"
#include "file_reading.hpp"
#include "restored_state.hpp"
#include "ostrel/state_codec.hpp"
#include "saved_fields.hpp"
#include "hosts/common/number_text.hpp"

namespace ostrel::discon {

namespace {

// Exactly 24 characters with no closing null: use it with sizeof, never as a C string.
constexpr char kFormatName[24] = {'O', 's', 't', 'r', 'e', 'l', ' ', 'D', 'I', 'S', 'C', 'O',
                                  'N', ' ', 'c', 'h', 'e', 'c', 'k', 'p', 'o', 'i', 'n', 't'};
// The version written. A change to the layout needs a new number here, and a branch for the old
// one in fixed_state_bytes and decode_state.
constexpr uint32_t kFormatVersion = 4;
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kVersionWithoutDebugContents = 2;
constexpr uint32_t kLastVersionOfTheBuiltinSet = 3;  // and of the controller's fields one by one

// The supervisor's state, walked in the same order by the writer and the reader.
template <typename State, typename Visit>
void visit_supervisor_fields(State &s, Visit &&visit) {
  // This order is part of the file format: moving a line would make existing version 4 files read
  // back into the wrong fields.
  visit(s.trip);
  visit(s.tripStep);
  visit(s.steps);
  visit(s.hasDemands);
  visit(s.overspeedArmed);
  visit(s.overspeedSteps);
  visit(s.stallSteps);
  visit(s.nonFiniteSteps);
  visit(s.pitchStuckSteps);
  visit(s.pitchDemandDeg);
  visit(s.torqueDemandNm);
  visit(s.lastFiniteRotorSpeedRpm);
  visit(s.lastFiniteWindSpeedMps);
}
// Nine 32-bit fields and four reals, 68 bytes in the file; in memory the padding makes it 72.
constexpr std::size_t kSupervisorStateBytes = 9 * 4 + 4 * 8;
static_assert(sizeof(ostrel::SupervisorState) == kSupervisorStateBytes + 4,  // four bytes of padding before the reals
              "a field of the supervisor's state is missing from the checkpoint");
// 24 + 4 + 8 + 8 = 44 bytes.
constexpr std::size_t kHeaderBytes = sizeof kFormatName + 4 + 8 + 8;

// State bytes apart from the DebugFile path's characters.
std::size_t fixed_state_bytes(uint32_t version) {
  // Gearbox ratio, rotor speed source and step time, the controller's fields with their spline
  // data, then the length prefix of the DebugFile path.
  if (version == kFirstVersion) {
    return 8 + 4 + 4 + saved_state_bytes(SplineData::Kept) + 4;
  }
  // Adds the start mode (4) and the debug file's length (8), and drops the spline data.
  if (version == kVersionWithoutDebugContents) {
    return 8 + 4 + 4 + 4 + 8 + saved_state_bytes(SplineData::Left) + 4;
  }
  // Adds the 8 bytes for the debug file's contents.
  if (version == kLastVersionOfTheBuiltinSet) {
    return 8 + 4 + 4 + 4 + 8 + 8 + saved_state_bytes(SplineData::Left) + 4;
  }
  // In the order of encode_state: the ratio, four 4-byte fields (source, start mode, supervisor
  // switch, time), two 8-byte debug file fields, the supervisor, and three length prefixes for the
  // two paths and the controller's bytes. That is 120 bytes plus the codec's state_size().
  return 8 + 4 + 4 + 4 + 4 + 8 + 8 + kSupervisorStateBytes + 4 + 4 + 4 + ostrel::state_size();
}

bool known_version(uint32_t version) { return version >= kFirstVersion && version <= kFormatVersion; }

std::string format_signature() { return std::string(kFormatName, sizeof kFormatName); }

// The version 4 state. decode_codec_state reads these fields back in this order, and
// fixed_state_bytes counts them; all three must agree.
std::vector<unsigned char> encode_state(const AdapterState &adapter, const ostrel::Controller &c) {
  ByteWriter w;
  w.f64(adapter.settings.gearboxRatio);
  w.u32(static_cast<uint32_t>(adapter.settings.rotorSpeedSource));
  w.u32(static_cast<uint32_t>(adapter.settings.startMode));
  w.u32(adapter.settings.supervisor ? 1U : 0U);
  w.f32(adapter.lastStepTime);
  w.u64(adapter.debugFileLength);
  w.u64(adapter.debugFileContents);
  visit_supervisor_fields(adapter.supervisor, [&w](const auto &field) { w.field(field); });
  w.text(adapter.settings.debugFile);
  w.text(adapter.settings.parameterSet);
  // The codec fills a buffer of exactly state_size() bytes. Storing it through text() records its
  // length, which the reader hands back to the codec for its own check.
  std::string controller(ostrel::state_size(), '\0');
  ostrel::save_state(c, reinterpret_cast<unsigned char *>(&controller[0]));
  w.text(controller);
  return w.bytes();
}

std::string encode_file(const std::vector<unsigned char> &state) {
  ByteWriter w;
  w.raw(kFormatName, sizeof kFormatName);
  w.u32(kFormatVersion);
  w.u64(state.size());
  // The checksum covers the state alone; the header's fields are checked one by one in
  // read_header.
  w.u64(fnv1a64(state.data(), state.size()));
  w.raw(state.data(), state.size());
  return std::string(w.bytes().begin(), w.bytes().end());
}

// The fields of a header, as read.
struct Header {
  uint32_t version = 0;
  uint64_t stateBytes = 0;
  uint64_t checksum = 0;
};

// The longest DebugFile or ParameterSet path a state may hold, bytes: far
// beyond any file system's, so that the state's size is bounded before it is
// read.
constexpr uint64_t kLongestPath = 65536;

// Reads and checks the header against the file's size: nothing more is read
// from a file that is no checkpoint or whose size does not fit.
std::string read_header(const std::string &path, ReadOnlyFile &file, Header &h) {
  unsigned char bytes[kHeaderBytes];
  // A file shorter than the header is read as far as it goes, so that the messages below can tell
  // a cut-off checkpoint from some other file.
  const std::size_t headBytes = file.size() < kHeaderBytes ? static_cast<std::size_t>(file.size()) : kHeaderBytes;
  if (!file.read(bytes, headBytes)) {
    return "cannot read the checkpoint file '" + path + "'";
  }
  const std::size_t nameBytes = headBytes < sizeof kFormatName ? headBytes : sizeof kFormatName;
  // Only the part of the name that is there is compared: a 10-byte file holding "Ostrel DIS"
  // passes here and is reported as truncated below, while an empty file counts as no checkpoint.
  if (headBytes == 0 || std::memcmp(bytes, kFormatName, nameBytes) != 0) {
    return path + " is not an Ostrel DISCON checkpoint (its format name differs)";
  }
  if (headBytes < kHeaderBytes) {
    return "checkpoint " + path + " is truncated: " + std::to_string(headBytes) + " bytes, shorter than its " +
           std::to_string(kHeaderBytes) + "-byte header";
  }
  ByteReader header(bytes + sizeof kFormatName, kHeaderBytes - sizeof kFormatName);
  h.version = header.u32();
  h.stateBytes = header.u64();
  h.checksum = header.u64();
  // The version is checked before the sizes, because fixed_state_bytes would count an unknown
  // version as the newest.
  if (!known_version(h.version)) {
    return "checkpoint " + path + " has format version " + std::to_string(h.version) +
           "; this adapter reads versions " + std::to_string(kFirstVersion) + " to " + std::to_string(kFormatVersion);
  }
  // Cannot wrap below zero: files shorter than the header have been turned away above.
  const uint64_t held = file.size() - kHeaderBytes;
  if (held < h.stateBytes) {
    return "checkpoint " + path + " is truncated: its header announces " + std::to_string(h.stateBytes) +
           " bytes of state, the file holds " + std::to_string(held);
  }
  if (held > h.stateBytes) {
    return "checkpoint " + path + " holds " + std::to_string(held) + " bytes of state where its header announces " +
           std::to_string(h.stateBytes);
  }
  // Room for two paths is granted to every version, though versions 1 to 3 hold only one. This is
  // just an upper bound; the decoders check the exact size.
  const uint64_t largest = fixed_state_bytes(h.version) + 2 * kLongestPath;
  if (h.stateBytes > largest) {
    return "checkpoint " + path + " holds " + std::to_string(held) + " bytes of state, more than a version " +
           std::to_string(h.version) + " state takes (at most " + std::to_string(largest) + ")";
  }
  return "";
}

// Compares bit patterns, not values: 0.0 and -0.0 differ, and a NaN equals itself when its bits
// are the same.
bool same_bits(const double *a, const double *b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// The prepared spline data depend only on the controller's tables: a version
// 1 checkpoint whose data differ comes from another controller.
bool same_spline_data(const Ostrel_States &saved, const Ostrel_States &f) {
  return same_bits(saved.MinPitch_sweepWork, f.MinPitch_sweepWork, std::size(f.MinPitch_sweepWork)) &&
         same_bits(saved.MinPitch_secondDerivs, f.MinPitch_secondDerivs, std::size(f.MinPitch_secondDerivs)) &&
         same_bits(saved.TorqueLow_sweepWork, f.TorqueLow_sweepWork, std::size(f.TorqueLow_sweepWork)) &&
         same_bits(saved.TorqueLow_secondDerivs, f.TorqueLow_secondDerivs, std::size(f.TorqueLow_secondDerivs)) &&
         same_bits(saved.TorqueHigh_sweepWork, f.TorqueHigh_sweepWork, std::size(f.TorqueHigh_sweepWork)) &&
         same_bits(saved.TorqueHigh_secondDerivs, f.TorqueHigh_secondDerivs, std::size(f.TorqueHigh_secondDerivs));
}

// Every index cell inside its lookup's range: the lookups read tables at the
// stored index before they move it.
bool index_cells_in_range(const Ostrel_States &dw) {
  const Ostrel_Parameters &p = ostrel::builtin_parameters().tables;
  const auto last = [](const auto &bp) { return static_cast<uint32_t>(std::size(bp) - 1); };
  // With five breakpoints last() gives 4, so SpeedRef_index may be 0 to 3, while the two region
  // indexes may also be 4.
  return dw.SpeedRef_index < last(p.SpeedRef_bp) && dw.RegionLimit_index <= last(p.Region_bp) &&
         dw.RegionSetpoint_index <= last(p.Region_bp) && dw.TorqueLow_index[0] < p.TorqueLow_lastIndex &&
         dw.TorqueHigh_index[0] < p.TorqueHigh_lastIndex && dw.MinPitch_index[0] < p.MinPitch_lastIndex;
}

// A checkpoint from before the supervisor: running, its last demands the
// controller's commands, its last finite measurements the controller's inputs.
ostrel::SupervisorState running_supervisor(const ostrel::Snapshot &s) {
  // Value-initialized, so the step counters and the overspeed flag start at zero and only the
  // fields set below carry anything over.
  ostrel::SupervisorState state{};
  state.hasDemands = 1U;  // overspeed armed on the next step at or below its limit
  state.pitchDemandDeg = s.outputs.PitchCmd;
  state.torqueDemandNm = s.outputs.TorqueCmd;
  state.lastFiniteRotorSpeedRpm = s.inputs.RotorSpeed;
  state.lastFiniteWindSpeedMps = s.inputs.WindSpeed;
  return state;
}

// The adapter's settings as read, checked before any is taken.
struct SavedSettings {
  // Held as plain numbers until settings_error has checked them, so that no out-of-range value is
  // cast to an enum. The supervisor defaults to on because versions 1 to 3 store no such setting.
  uint32_t source = 0;
  uint32_t start = 0;
  uint32_t supervisor = 1;
};

std::string settings_error(const SavedSettings &saved, Checkpoint &c) {
  if (!valid_gearbox_ratio(c.adapter.settings.gearboxRatio)) {
    return "impossible settings: GearboxRatio " + ostrel::host::double_text(c.adapter.settings.gearboxRatio) +
           ", where a parameter file allows " + ostrel::host::double_text(kLeastGearboxRatio) + " to " +
           ostrel::host::double_text(kGreatestGearboxRatio);
  }
  // Both enums have the stored values 0 and 1 only. A time that is not finite could not be
  // compared with the next step's.
  if (saved.source > 1U || saved.start > 1U || !std::isfinite(c.adapter.lastStepTime)) {
    return "impossible settings (rotor speed source, start mode or time)";
  }
  const ostrel::SupervisorState &sv = c.adapter.supervisor;
  if (saved.supervisor > 1U || sv.trip >= ostrel::kTripCodes || sv.hasDemands > 1U || sv.overspeedArmed > 1U) {
    return "an impossible supervisor state (setting, trip code or demands flag)";
  }
  // Reached only when every check has passed.
  c.adapter.settings.supervisor = saved.supervisor == 1U;
  c.adapter.settings.rotorSpeedSource = static_cast<RotorSpeedSource>(saved.source);
  c.adapter.settings.startMode = static_cast<StartMode>(saved.start);
  return "";
}

// The size printed in brackets leaves out the characters of the paths, since their lengths vary
// from file to file.
std::string size_error(uint32_t version, std::size_t size) {
  const char *paths =
      version < kFormatVersion ? " bytes and the DebugFile path)" : " bytes and the DebugFile and ParameterSet paths)";
  return std::to_string(size) + " bytes of state, which is not the size of a version " + std::to_string(version) +
         " state (" + std::to_string(fixed_state_bytes(version)) + paths;
}

// The qualified name is needed: without it this function would call itself.
std::string fingerprint_text(uint64_t fingerprint) { return ostrel::fingerprint_text(fingerprint).digits; }

// Versions 1 to 3: the controller's fields one by one, of a controller on the
// built-in set.
std::string decode_builtin_state(uint32_t version, const std::vector<unsigned char> &state, Checkpoint &c) {
  // the snapshot of a prepared controller: its spline records stay as prepared
  ostrel::Controller fresh;
  // The prepared controller serves twice: its snapshot supplies the spline records that versions 2
  // and 3 lack, and its own states remain the reference for version 1's spline data below.
  fresh.initialize();
  c.controller = fresh.snapshot();
  ostrel::Snapshot &s = c.controller;

  ByteReader r(state.data(), state.size());
  SavedSettings saved;
  c.adapter.settings.gearboxRatio = r.f64();
  saved.source = r.u32();
  saved.start = version == kFirstVersion ? 1U : r.u32();  // version 1 started at rest
  c.adapter.lastStepTime = r.f32();
  c.adapter.debugFileLength = version == kFirstVersion ? kDebugLengthUnknown : r.u64();
  // True for version 3 alone here. For versions 1 and 2 the zero stored next is only a filler, and
  // this flag tells the two cases apart.
  c.debugFileContentsKnown = version > kVersionWithoutDebugContents;
  c.adapter.debugFileContents = c.debugFileContentsKnown ? r.u64() : 0;
  const SplineData splineData = version == kFirstVersion ? SplineData::Kept : SplineData::Left;
  visit_saved_fields(s.inputs, s.outputs, s.states, splineData, [&r](const char *, auto &field) { r.field(field); });
  c.adapter.settings.debugFile = r.text();
  // Must follow the visit above, as it copies the commands and inputs just read.
  c.adapter.supervisor = running_supervisor(s);
  // One check after all the reads is enough, because a read past the end yields zeros and keeps
  // ok() false. Bytes left over are refused too: they mean that the layout is not the one assumed.
  if (!r.ok() || r.left() != 0) {
    return size_error(version, state.size());
  }
  const std::string error = settings_error(saved, c);
  if (!error.empty()) {
    return error;
  }
  if (!index_cells_in_range(s.states)) {
    return "a lookup index outside its table";
  }
  // Only version 1 brought spline data of its own; for the others the records are still those of
  // the prepared controller.
  if (splineData == SplineData::Kept && !same_spline_data(s.states, fresh.states())) {
    return "spline data of a different controller";
  }
  return restored_state_error(s, splineData, fresh.parameters());
}

// Version 4: the adapter's fields around the state codec's bytes.
std::string decode_codec_state(const std::vector<unsigned char> &state, Checkpoint &c) {
  // The mirror of encode_state, field for field.
  ByteReader r(state.data(), state.size());
  SavedSettings saved;
  c.adapter.settings.gearboxRatio = r.f64();
  saved.source = r.u32();
  saved.start = r.u32();
  saved.supervisor = r.u32();
  c.adapter.lastStepTime = r.f32();
  c.adapter.debugFileLength = r.u64();
  c.adapter.debugFileContents = r.u64();
  c.debugFileContentsKnown = true;
  visit_supervisor_fields(c.adapter.supervisor, [&r](auto &field) { r.field(field); });
  c.adapter.settings.debugFile = r.text();
  c.adapter.settings.parameterSet = r.text();
  c.controllerState = r.text();
  if (!r.ok() || r.left() != 0) {
    return size_error(kFormatVersion, state.size());
  }
  const std::string error = settings_error(saved, c);
  if (!error.empty()) {
    return error;
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(c.controllerState.data());
  // No controller is at hand here, so only the fingerprint is taken out of the codec's bytes. The
  // bytes stay in the Checkpoint until restore_controller applies them.
  const ostrel::StateStatus status = ostrel::saved_fingerprint(bytes, c.controllerState.size(), c.fingerprint);
  if (status != ostrel::StateStatus::ok) {
    return std::string("a controller state the state codec refuses: ") + ostrel::state_status_text(status);
  }
  return "";
}

std::string decode_state(uint32_t version, const std::vector<unsigned char> &state, Checkpoint &c) {
  c.version = version;
  if (version <= kLastVersionOfTheBuiltinSet) {
    // These versions record no fingerprint. Filling in the built-in set's lets restore_controller
    // make the same comparison for every version.
    c.fingerprint = ostrel::fingerprint(ostrel::builtin_parameters());
    return decode_builtin_state(version, state, c);
  }
  return decode_codec_state(state, c);
}

// Where the checkpoint's set comes from, for a message.
std::string set_source(const Settings &settings) {
  return settings.parameterSet.empty() ? std::string("the built-in parameter set")
                                       : "the ParameterSet file '" + settings.parameterSet + "'";
}

}  // namespace

// Returns an empty string on success. The refusal is asked for first, so a refused path costs no
// encoding and nothing is written to it.
std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c,
                             const std::vector<NamedFile> &ownFiles) {
  const std::string refusal = refusal_to_overwrite(path, "checkpoint file", format_signature(), false, ownFiles);
  if (!refusal.empty()) {
    return refusal;
  }
  return replace_whole_file(path, "checkpoint file", encode_file(encode_state(adapter, c)));
}

// Checks run from the cheapest and most general to the most specific: header, checksum, then
// fields. On an error the checkpoint may be partly filled and must not be used.
std::string read_checkpoint(const std::string &path, Checkpoint &checkpoint) {
  ReadOnlyFile file;
  std::string error = file.open(path, "checkpoint file");
  if (!error.empty()) {
    return error;
  }
  Header header;
  error = read_header(path, file, header);
  if (!error.empty()) {
    return error;
  }
  // read_header has bounded this size and matched it to the file, so a damaged header cannot ask
  // for an enormous buffer.
  std::vector<unsigned char> state(static_cast<std::size_t>(header.stateBytes));
  if (!file.read(state.data(), state.size())) {
    return "cannot read the checkpoint file '" + path + "'";
  }
  // Checked before decoding, so accidental damage is reported as such and not as some odd field
  // value.
  if (fnv1a64(state.data(), state.size()) != header.checksum) {
    return "checkpoint " + path + " is corrupt: its checksum does not match its contents";
  }
  const std::string stateError = decode_state(header.version, state, checkpoint);
  // The decoders word their errors to follow "holds", as in "holds a lookup index outside its
  // table".
  return stateError.empty() ? "" : "checkpoint " + path + " holds " + stateError;
}

// The controller must already be built on the set the checkpoint's settings name. When one of the
// last checks fails, the controller already carries the refused state, so the caller must not go
// on using it.
std::string restore_controller(const std::string &path, const Checkpoint &checkpoint, ostrel::Controller &controller) {
  if (checkpoint.fingerprint != controller.fingerprint()) {
    // Only a set that came from a file can have changed on disk, so the hint in brackets is left
    // out for the built-in set.
    const bool named = !checkpoint.adapter.settings.parameterSet.empty();
    return "checkpoint " + path + " was taken by a controller on the parameter set of fingerprint " +
           fingerprint_text(checkpoint.fingerprint) + ", and " + set_source(checkpoint.adapter.settings) +
           " now gives a set of fingerprint " + fingerprint_text(controller.fingerprint()) +
           (named ? " (the file changed since the checkpoint)" : "") +
           ": refusing to restart on another set (put back the set the checkpoint was taken on)";
  }
  const std::string bad = "checkpoint " + path + " holds ";
  if (checkpoint.version <= kLastVersionOfTheBuiltinSet) {
    controller.restore(checkpoint.controller);  // checked when read, against the built-in set it was taken on
    return "";
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(checkpoint.controllerState.data());
  const ostrel::StateStatus status = ostrel::restore_state(controller, bytes, checkpoint.controllerState.size());
  if (status != ostrel::StateStatus::ok) {
    return bad + "a controller state the state codec refuses: " + ostrel::state_status_text(status);
  }
  // Version 4 values can be judged only now, with the codec's bytes unpacked and the controller's
  // own parameters at hand. Older versions went through restored_state_error in
  // decode_builtin_state.
  std::string error = restored_state_error(controller.snapshot(), SplineData::Left, controller.parameters());
  if (error.empty()) {
    // The supervisor's saved demands lie outside the codec's bytes, so they are checked separately
    // against the same parameters.
    error = restored_demands_error(checkpoint.adapter.supervisor, controller.parameters());
  }
  return error.empty() ? "" : bad + error;
}

}  // namespace ostrel::discon
