/*
 * Turns a controller's snapshot into a fixed run of bytes and back. save_state writes the header,
 * the set's fingerprint and the payload, then a checksum over all of them. Reading goes through
 * check, which validates the bytes without knowing a controller; saved_fingerprint stops there.
 * restore_state goes on to the checks that need the controller's own set, and calls
 * Controller::restore only after the last of them has passed.
 */
#include "ostrel/state_codec.hpp"

#include <cstring>

#include "hash/fnv1a.hpp"
#include "law/spline_preparation.hpp"
#include "parameters/builtin_fingerprint.hpp"
#include "state/state_layout.hpp"

namespace ostrel {

namespace {

using state::Header;
using state::Offsets;
using state::Payload;

// Clears the addresses in a copy and compares the bytes: they are equal only if there was nothing
// to clear.
bool holds_no_address(const Ostrel_States &dw) {
  Ostrel_States cleared;
  std::memcpy(&cleared, &dw, sizeof cleared);
  clear_spline_addresses(cleared);
  return std::memcmp(&cleared, &dw, sizeof cleared) == 0;
}

// Every index cell within what its lookup ever writes on this set's tables:
// a search starts at the cell, so a cell beyond its breakpoints would read
// outside them. The region prelookup may hold the last index; the others
// stop one before it.
bool index_cells_in_range(const Ostrel_States &dw, const ParameterSet &set) {
  const Ostrel_Parameters &p = set.tables;
  // With 5 points the last index is 4, so SpeedRef_index may be 0 to 3.
  const uint32_t speedRefLast = set.SpeedRef_points - 1U;
  const uint32_t regionLast = kRegionPoints - 1U;
  return dw.SpeedRef_index < speedRefLast && dw.RegionLimit_index <= regionLast &&
         dw.RegionSetpoint_index <= regionLast && dw.MinPitch_index[0] < p.MinPitch_lastIndex &&
         dw.TorqueLow_index[0] < p.TorqueLow_lastIndex && dw.TorqueHigh_index[0] < p.TorqueHigh_lastIndex;
}

// Aims each work record at its own table record, so that the snapshot reads
// as prepared; Controller::restore then re-aims every address at itself.
void mark_prepared(Ostrel_States &dw) {
  dw.MinPitch_splineWork.TableRec = &dw.MinPitch_tableWork;
  dw.TorqueLow_splineWork.TableRec = &dw.TorqueLow_tableWork;
  dw.TorqueHigh_splineWork.TableRec = &dw.TorqueHigh_tableWork;
}

// What the checks short of the set found in a run of bytes.
struct Decoded {
  StateStatus status;
  Header header;
  uint64_t fingerprint;
  Offsets at;
};

// Each test makes the next one possible: the size before the header is read, the magic before the
// format, the format before the offsets, the total before the checksum is read. On an early return
// the later fields of the result are still zero.
Decoded check(const unsigned char *bytes, std::size_t size) {
  Decoded d{};
  if (size < sizeof(Header)) {
    d.status = StateStatus::bufferTooSmall;
    return d;
  }
  std::memcpy(&d.header, bytes, sizeof d.header);
  if (std::memcmp(d.header.magic, state::kMagic, sizeof state::kMagic) != 0) {
    d.status = StateStatus::notAState;
    return d;
  }
  const uint32_t format = d.header.format;
  // The payload size is compared too, so a state whose records have another size is refused even
  // under a known format number.
  if ((format != state::kFormat && format != state::kFirstFormat) || d.header.payloadBytes != sizeof(Payload)) {
    d.status = StateStatus::otherVersion;
    return d;
  }
  d.at = state::offsets_of(format);
  // The header takes 24 bytes, so the payload starts at 24 in the first format and at 32 in the
  // current one, after the 8-byte fingerprint.
  if (size < d.at.total) {
    d.status = StateStatus::bufferTooSmall;
    return d;
  }
  uint64_t sum;
  std::memcpy(&sum, bytes + d.at.checksum, sizeof sum);
  // Flags of 0 or 1 pass; 2 or more has an unknown bit and is refused even when the sum matches,
  // as is a nonzero reserved field.
  if (sum != hash::fnv1a64(bytes, d.at.checksum) || (d.header.flags & ~state::kSplinesPrepared) != 0U ||
      d.header.reserved != 0U) {
    d.status = StateStatus::damaged;
    return d;
  }
  // Stands for the first format, which stores no fingerprint; the current format overwrites it.
  d.fingerprint = parameters::kBuiltinFingerprint;
  if (format == state::kFormat) {
    std::memcpy(&d.fingerprint, bytes + state::kFingerprintOffset, sizeof d.fingerprint);
  }
  d.status = StateStatus::ok;
  return d;
}

}  // namespace

const char *state_status_text(StateStatus status) noexcept {
  switch (status) {
    case StateStatus::ok:
      return "success";
    case StateStatus::bufferTooSmall:
      return "the buffer is smaller than a saved state";
    case StateStatus::notAState:
      return "the buffer holds no saved state";
    case StateStatus::otherVersion:
      return "the saved state has another format version";
    case StateStatus::damaged:
      return "the saved state's contents were changed";
    case StateStatus::otherSet:
      return "the state was saved by a controller on another parameter set (another fingerprint)";
  }
  return "unknown status";
}

// The size of the current format, which is the one save_state writes; a first-format state is 8
// bytes shorter.
std::size_t state_size() noexcept { return state::offsets_of(state::kFormat).total; }

// Takes no size: out must have room for state_size() bytes.
void save_state(const Controller &c, unsigned char *out) noexcept {
  const Offsets at = state::offsets_of(state::kFormat);
  const Snapshot s = c.snapshot();
  Header header{};
  std::memcpy(header.magic, state::kMagic, sizeof header.magic);
  header.format = state::kFormat;
  header.payloadBytes = sizeof(Payload);
  // Read from the snapshot, whose addresses are intact; the payload's are cleared below, and the
  // flag carries the fact across.
  header.flags = splines_prepared(s.states) ? state::kSplinesPrepared : 0U;
  Payload payload;
  std::memset(&payload, 0, sizeof payload);  // padding-free records, but the bytes are defined whatever
  payload.inputs = s.inputs;
  payload.outputs = s.outputs;
  payload.states = s.states;
  clear_spline_addresses(payload.states);
  const uint64_t fingerprint = c.fingerprint();
  std::memcpy(out, &header, sizeof header);
  std::memcpy(out + state::kFingerprintOffset, &fingerprint, sizeof fingerprint);
  std::memcpy(out + at.payload, &payload, sizeof payload);
  // Must come last, since the sum covers the header, fingerprint and payload bytes already in out.
  const uint64_t sum = hash::fnv1a64(out, at.checksum);
  std::memcpy(out + at.checksum, &sum, sizeof sum);
}

// Leaves fingerprint untouched unless the status is ok. The payload's contents are not examined,
// so restore_state may still refuse the same bytes.
StateStatus saved_fingerprint(const unsigned char *bytes, std::size_t size, uint64_t &fingerprint) noexcept {
  const Decoded d = check(bytes, size);
  if (d.status == StateStatus::ok) {
    fingerprint = d.fingerprint;
  }
  return d.status;
}

StateStatus restore_state(Controller &c, const unsigned char *bytes, std::size_t size) noexcept {
  const Decoded d = check(bytes, size);
  if (d.status != StateStatus::ok) {
    return d.status;
  }
  Payload payload;
  std::memcpy(&payload, bytes + d.at.payload, sizeof payload);
  if (!holds_no_address(payload.states)) {
    return StateStatus::damaged;
  }
  // Comes before the index check, whose bounds are taken from the controller's set and mean
  // nothing for a state saved on another one.
  if (d.fingerprint != c.fingerprint()) {
    return StateStatus::otherSet;
  }
  if (!index_cells_in_range(payload.states, c.parameters())) {
    return StateStatus::damaged;
  }
  Snapshot s;
  s.inputs = payload.inputs;
  s.outputs = payload.outputs;
  s.states = payload.states;
  s.initialized = (d.header.flags & state::kSplinesPrepared) != 0U;
  if (s.initialized) {
    // Done after the copy into s, because the addresses point into the very record that holds
    // them.
    mark_prepared(s.states);
  }
  c.restore(s);
  return StateStatus::ok;
}

}  // namespace ostrel
