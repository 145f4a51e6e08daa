/*
 * Turns the adapter's state and the controller's records into a checkpoint file and back. Writing
 * encodes the state, puts a header with size and checksum before it, writes a partial file and
 * renames it into place. Reading goes the other way through ever closer checks: header, size,
 * checksum, then the decoded values and the spline data. visit_saved_fields drives both
 * directions, so the field order has one source. Reading fills a Snapshot alone; the running
 * controller changes in restore_controller, which the caller reaches after every check has passed.
 */
#include "checkpoint.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "byte_codec.hpp"
#include "checksum.hpp"
#include "law/spline_preparation.hpp"
#include "saved_fields.hpp"

namespace ostrel_discon {

namespace {

constexpr char kFormatName[24] = {'O', 's', 't', 'r', 'e', 'l', ' ', 'D', 'I', 'S', 'C', 'O',
                                  'N', ' ', 'c', 'h', 'e', 'c', 'k', 'p', 'o', 'i', 'n', 't'};
constexpr uint32_t kFormatVersion = 1;
// 24 + 4 + 8 + 8 = 44 bytes. The name is a list of characters with no terminating null, so its
// sizeof is exactly 24.
constexpr std::size_t kHeaderBytes = sizeof kFormatName + 4 + 8 + 8;
// state bytes apart from the DebugFile path's characters
constexpr std::size_t kFixedStateBytes = 8 + 4 + 4 + saved_state_bytes() + 4;

// decode_state reads in this same order. A change to the order or the types here needs the same
// change there and a new kFormatVersion, or older files would be read wrongly.
std::vector<unsigned char> encode_state(const AdapterState &adapter, const ostrel::Controller &c) {
  ByteWriter w;
  w.f64(adapter.settings.gearboxRatio);
  w.u32(static_cast<uint32_t>(adapter.settings.rotorSpeedSource));
  w.f32(adapter.lastStepTime);
  visit_saved_fields(c.u, c.y, c.dw, [&w](const auto &field) { w.field(field); });
  w.text(adapter.settings.debugFile);
  return w.bytes();
}

std::vector<unsigned char> encode_file(const std::vector<unsigned char> &state) {
  ByteWriter w;
  w.raw(kFormatName, sizeof kFormatName);
  w.u32(kFormatVersion);
  w.u64(state.size());
  // Covers the state bytes alone; the header fields are compared one by one when the file is read.
  w.u64(fnv1a64(state.data(), state.size()));
  w.raw(state.data(), state.size());
  return w.bytes();
}

std::string write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show up only here. The stream keeps
  // its failure flag, and the one test below covers opening, writing and closing.
  out.close();
  return out ? "" : "cannot write the checkpoint file '" + path + "'";
}

// Renames over an existing file; where the platform refuses that, removes the
// old one first.
bool replace_file(const std::string &from, const std::string &to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) {
    std::filesystem::remove(to, error);
    // This call sets error afresh, so the result tells whether this second rename worked, whatever
    // the removal reported.
    std::filesystem::rename(from, to, error);
  }
  return !error;
}

bool read_file(const std::string &path, std::vector<unsigned char> &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string check_header(const std::string &path, const std::vector<unsigned char> &bytes) {
  // Compares as much of the name as the file holds. A file cut after its first 10 bytes still
  // matches and is reported as truncated; a file with other contents is reported as no checkpoint.
  // An empty file would match over zero bytes, hence the separate test.
  const std::size_t nameBytes = bytes.size() < sizeof kFormatName ? bytes.size() : sizeof kFormatName;
  if (bytes.empty() || std::memcmp(bytes.data(), kFormatName, nameBytes) != 0) {
    return path + " is not an Ostrel DISCON checkpoint (its format name differs)";
  }
  if (bytes.size() < kHeaderBytes) {
    return "checkpoint " + path + " is truncated: " + std::to_string(bytes.size()) + " bytes, shorter than its " +
           std::to_string(kHeaderBytes) + "-byte header";
  }
  ByteReader header(bytes.data() + sizeof kFormatName, kHeaderBytes - sizeof kFormatName);
  const uint32_t version = header.u32();
  const uint64_t stateBytes = header.u64();
  const uint64_t checksum = header.u64();
  // The version comes before the sizes, because another version may lay out its state differently
  // and a size error would then mislead.
  if (version != kFormatVersion) {
    return "checkpoint " + path + " has format version " + std::to_string(version) + "; this adapter reads version " +
           std::to_string(kFormatVersion);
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
  // Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals a NaN of the same bits.
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// The prepared spline data depend only on the controller's tables: a
// checkpoint whose data differ comes from another controller.
bool same_spline_data(const Ostrel_States &saved) {
  // A local controller supplies the reference data, so the running one is not disturbed.
  ostrel::Controller fresh;
  fresh.initialize();
  const Ostrel_States &f = fresh.dw;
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
  const Ostrel_Parameters &p = Ostrel_ConstP;
  const auto last = [](const auto &bp) { return static_cast<uint32_t>(std::size(bp) - 1); };
  // The limits differ: with 5 breakpoints last gives 4, so SpeedRef_index may be at most 3 while a
  // region index may also be 4.
  return dw.SpeedRef_index < last(p.SpeedRef_bp) && dw.RegionLimit_index <= last(p.Region_bp) &&
         dw.RegionSetpoint_index <= last(p.Region_bp) && dw.TorqueLow_index[0] < p.TorqueLow_lastIndex &&
         dw.TorqueHigh_index[0] < p.TorqueHigh_lastIndex && dw.MinPitch_index[0] < p.MinPitch_lastIndex;
}

std::string decode_state(const std::string &path, const std::vector<unsigned char> &state, Snapshot &s) {
  const std::string bad = "checkpoint " + path + " holds ";
  ByteReader r(state.data(), state.size());
  s.adapter.settings.gearboxRatio = r.f64();
  // Stays a plain integer until it is known to be 0 or 1, so no other number becomes a
  // RotorSpeedSource.
  const uint32_t source = r.u32();
  s.adapter.lastStepTime = r.f32();
  visit_saved_fields(s.u, s.y, s.dw, [&r](auto &field) { r.field(field); });
  s.adapter.settings.debugFile = r.text();
  // Checked once after the whole read: the state must neither run out early nor leave bytes over,
  // and the values are not used before this.
  if (!r.ok() || r.left() != 0) {
    return bad + std::to_string(state.size()) + " bytes of state, which is not the size of a version " +
           std::to_string(kFormatVersion) + " state (" + std::to_string(kFixedStateBytes) + " bytes and the debug " +
           "file name)";
  }
  // A matching checksum shows that the bytes are the ones written, not that the values make sense,
  // so they are checked separately. A time that is not finite would upset the timing check of the
  // next step.
  if (!valid_gearbox_ratio(s.adapter.settings.gearboxRatio) || source > 1U ||
      !std::isfinite(s.adapter.lastStepTime)) {
    return bad + "impossible settings (gearbox ratio, rotor speed source or time)";
  }
  s.adapter.settings.rotorSpeedSource = static_cast<RotorSpeedSource>(source);
  if (!index_cells_in_range(s.dw)) {
    return bad + "a lookup index outside its table";
  }
  if (!same_spline_data(s.dw)) {
    return bad + "spline data of a different controller";
  }
  return "";
}

}  // namespace

std::string write_checkpoint(const std::string &path, const AdapterState &adapter, const ostrel::Controller &c) {
  // Lies in the same directory as the target, so the rename stays within one file system.
  const std::string partial = path + ".partial";
  std::string error = write_file(partial, encode_file(encode_state(adapter, c)));
  if (!error.empty()) {
    // A failed removal is ignored so that the caller gets the write error, which is the cause.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return error;
  }
  if (!replace_file(partial, path)) {
    return "cannot replace the checkpoint file '" + path + "' with the new one ('" + partial + "')";
  }
  return "";
}

std::string read_checkpoint(const std::string &path, Snapshot &snapshot) {
  std::vector<unsigned char> bytes;
  if (!read_file(path, bytes)) {
    return "cannot read the checkpoint file '" + path + "'";
  }
  std::string error = check_header(path, bytes);
  if (!error.empty()) {
    return error;
  }
  // check_header has made sure there are at least kHeaderBytes bytes, so the start of this range
  // is valid.
  const std::vector<unsigned char> state(bytes.begin() + kHeaderBytes, bytes.end());
  return decode_state(path, state, snapshot);
}

void restore_controller(const Snapshot &snapshot, ostrel::Controller &c) {
  c.u = snapshot.u;
  c.y = snapshot.y;
  // Copies the snapshot's null address fields too, so the spline preparation must come after this
  // line and before the next step.
  c.dw = snapshot.dw;
  // Points the work records into c.dw; the second derivatives it computes are
  // bit-identical to the checked ones just copied.
  ostrel::prepare_splines(c.dw);
}

}  // namespace ostrel_discon
