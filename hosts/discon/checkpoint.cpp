#include "checkpoint.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "byte_codec.hpp"
#include "checksum.hpp"
#include "saved_fields.hpp"

namespace ostrel_discon {

namespace {

constexpr char kFormatName[24] = {'O', 's', 't', 'r', 'e', 'l', ' ', 'D', 'I', 'S', 'C', 'O',
                                  'N', ' ', 'c', 'h', 'e', 'c', 'k', 'p', 'o', 'i', 'n', 't'};
constexpr uint32_t kFormatVersion = 3;
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kLastVersionWithoutSupervisor = 2;

// The supervisor's state, walked in the same order by the writer and the reader.
template <typename State, typename Visit>
void visit_supervisor_fields(State &s, Visit &&visit) {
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
constexpr std::size_t kSupervisorStateBytes = 9 * 4 + 4 * 8;
static_assert(sizeof(ostrel::SupervisorState) == kSupervisorStateBytes + 4,  // four bytes of padding before the reals
              "a field of the supervisor's state is missing from the checkpoint");
constexpr std::size_t kHeaderBytes = sizeof kFormatName + 4 + 8 + 8;

// State bytes apart from the DebugFile path's characters.
constexpr std::size_t fixed_state_bytes(uint32_t version) {
  if (version == kFirstVersion) {
    return 8 + 4 + 4 + saved_state_bytes(SplineData::Kept) + 4;
  }
  const std::size_t withoutSupervisor = 8 + 4 + 4 + 4 + 8 + saved_state_bytes(SplineData::Left) + 4;
  return version == kLastVersionWithoutSupervisor ? withoutSupervisor : withoutSupervisor + 4 + kSupervisorStateBytes;
}

std::string format_signature() { return std::string(kFormatName, sizeof kFormatName); }

std::vector<unsigned char> encode_state(const AdapterState &adapter, const ostrel::Controller &c) {
  ByteWriter w;
  w.f64(adapter.settings.gearboxRatio);
  w.u32(static_cast<uint32_t>(adapter.settings.rotorSpeedSource));
  w.u32(static_cast<uint32_t>(adapter.settings.startMode));
  w.f32(adapter.lastStepTime);
  w.u64(adapter.debugFileLength);
  visit_saved_fields(c.inputs(), c.outputs(), c.states(), SplineData::Left, [&w](const auto &field) { w.field(field); });
  w.text(adapter.settings.debugFile);
  w.u32(adapter.settings.supervisor ? 1U : 0U);
  visit_supervisor_fields(adapter.supervisor, [&w](const auto &field) { w.field(field); });
  return w.bytes();
}

std::string encode_file(const std::vector<unsigned char> &state) {
  ByteWriter w;
  w.raw(kFormatName, sizeof kFormatName);
  w.u32(kFormatVersion);
  w.u64(state.size());
  w.u64(fnv1a64(state.data(), state.size()));
  w.raw(state.data(), state.size());
  return std::string(w.bytes().begin(), w.bytes().end());
}

bool read_file(const std::string &path, std::vector<unsigned char> &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string check_header(const std::string &path, const std::vector<unsigned char> &bytes, uint32_t &version) {
  const std::size_t nameBytes = bytes.size() < sizeof kFormatName ? bytes.size() : sizeof kFormatName;
  if (bytes.empty() || std::memcmp(bytes.data(), kFormatName, nameBytes) != 0) {
    return path + " is not an Ostrel DISCON checkpoint (its format name differs)";
  }
  if (bytes.size() < kHeaderBytes) {
    return "checkpoint " + path + " is truncated: " + std::to_string(bytes.size()) + " bytes, shorter than its " +
           std::to_string(kHeaderBytes) + "-byte header";
  }
  ByteReader header(bytes.data() + sizeof kFormatName, kHeaderBytes - sizeof kFormatName);
  version = header.u32();
  const uint64_t stateBytes = header.u64();
  const uint64_t checksum = header.u64();
  if (version < kFirstVersion || version > kFormatVersion) {
    return "checkpoint " + path + " has format version " + std::to_string(version) + "; this adapter reads versions " +
           std::to_string(kFirstVersion) + " to " + std::to_string(kFormatVersion);
  }
  const std::size_t held = bytes.size() - kHeaderBytes;
  if (held < stateBytes) {
    return "checkpoint " + path + " is truncated: its header announces " + std::to_string(stateBytes) +
           " bytes of state, the file holds " + std::to_string(held);
  }
  if (held > stateBytes) {
    return "checkpoint " + path + " holds " + std::to_string(held) + " bytes of state where its header announces " +
           std::to_string(stateBytes);
  }
  if (fnv1a64(bytes.data() + kHeaderBytes, held) != checksum) {
    return "checkpoint " + path + " is corrupt: its checksum does not match its contents";
  }
  return "";
}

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
  const Ostrel_Parameters &p = ostrel::Controller::parameters();
  const auto last = [](const auto &bp) { return static_cast<uint32_t>(std::size(bp) - 1); };
  return dw.SpeedRef_index < last(p.SpeedRef_bp) && dw.RegionLimit_index <= last(p.Region_bp) &&
         dw.RegionSetpoint_index <= last(p.Region_bp) && dw.TorqueLow_index[0] < p.TorqueLow_lastIndex &&
         dw.TorqueHigh_index[0] < p.TorqueHigh_lastIndex && dw.MinPitch_index[0] < p.MinPitch_lastIndex;
}

// A checkpoint from before the supervisor: running, its last demands the
// controller's commands, its last finite measurements the controller's inputs.
ostrel::SupervisorState running_supervisor(const ostrel::Snapshot &s) {
  ostrel::SupervisorState state{};
  state.hasDemands = 1U;  // overspeed armed on the next step at or below its limit
  state.pitchDemandDeg = s.outputs.PitchCmd;
  state.torqueDemandNm = s.outputs.TorqueCmd;
  state.lastFiniteRotorSpeedRpm = s.inputs.RotorSpeed;
  state.lastFiniteWindSpeedMps = s.inputs.WindSpeed;
  return state;
}

std::string decode_state(const std::string &path, uint32_t version, const std::vector<unsigned char> &state,
                         Checkpoint &c) {
  const std::string bad = "checkpoint " + path + " holds ";
  // the snapshot of a prepared controller: its spline records stay as prepared
  ostrel::Controller fresh;
  fresh.initialize();
  c.controller = fresh.snapshot();
  ostrel::Snapshot &s = c.controller;

  ByteReader r(state.data(), state.size());
  c.adapter.settings.gearboxRatio = r.f64();
  const uint32_t source = r.u32();
  const uint32_t start = version == kFirstVersion ? 1U : r.u32();  // version 1 started at rest
  c.adapter.lastStepTime = r.f32();
  c.adapter.debugFileLength = version == kFirstVersion ? kDebugLengthUnknown : r.u64();
  const SplineData splineData = version == kFirstVersion ? SplineData::Kept : SplineData::Left;
  visit_saved_fields(s.inputs, s.outputs, s.states, splineData, [&r](auto &field) { r.field(field); });
  c.adapter.settings.debugFile = r.text();
  uint32_t supervisor = 1U;
  if (version > kLastVersionWithoutSupervisor) {
    supervisor = r.u32();
    visit_supervisor_fields(c.adapter.supervisor, [&r](auto &field) { r.field(field); });
  } else {
    c.adapter.supervisor = running_supervisor(s);
  }
  if (!r.ok() || r.left() != 0) {
    return bad + std::to_string(state.size()) + " bytes of state, which is not the size of a version " +
           std::to_string(version) + " state (" + std::to_string(fixed_state_bytes(version)) +
           " bytes and the debug file name)";
  }
  if (!valid_gearbox_ratio(c.adapter.settings.gearboxRatio) || source > 1U || start > 1U ||
      !std::isfinite(c.adapter.lastStepTime)) {
    return bad + "impossible settings (gearbox ratio, rotor speed source, start mode or time)";
  }
  if (supervisor > 1U || c.adapter.supervisor.trip >= ostrel::kTripCodes || c.adapter.supervisor.hasDemands > 1U ||
      c.adapter.supervisor.overspeedArmed > 1U) {
    return bad + "an impossible supervisor state (setting, trip code or demands flag)";
  }
  c.adapter.settings.supervisor = supervisor == 1U;
  c.adapter.settings.rotorSpeedSource = static_cast<RotorSpeedSource>(source);
  c.adapter.settings.startMode = static_cast<StartMode>(start);
  if (!index_cells_in_range(s.states)) {
    return bad + "a lookup index outside its table";
  }
  if (splineData == SplineData::Kept && !same_spline_data(s.states, fresh.states())) {
    return bad + "spline data of a different controller";
  }
  return "";
}

}  // namespace

std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c,
                             const std::vector<NamedFile> &ownFiles) {
  const std::string refusal = refusal_to_overwrite(path, "checkpoint file", format_signature(), false, ownFiles);
  if (!refusal.empty()) {
    return refusal;
  }
  return replace_whole_file(path, "checkpoint file", encode_file(encode_state(adapter, c)));
}

std::string read_checkpoint(const std::string &path, Checkpoint &checkpoint) {
  std::vector<unsigned char> bytes;
  if (!read_file(path, bytes)) {
    return "cannot read the checkpoint file '" + path + "'";
  }
  uint32_t version = 0;
  std::string error = check_header(path, bytes, version);
  if (!error.empty()) {
    return error;
  }
  const std::vector<unsigned char> state(bytes.begin() + kHeaderBytes, bytes.end());
  return decode_state(path, version, state, checkpoint);
}

}  // namespace ostrel_discon
