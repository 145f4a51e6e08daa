#include "capi/snapshot_format.hpp"

#include <cstring>

#include "law/spline_preparation.hpp"

namespace ostrel {
namespace capi {

namespace {

bool holds_no_address(const Ostrel_States &dw) {
  Ostrel_States cleared;
  std::memcpy(&cleared, &dw, sizeof cleared);
  clear_spline_addresses(cleared);
  return std::memcmp(&cleared, &dw, sizeof cleared) == 0;
}

constexpr uint32_t count_of(std::size_t bytes) { return static_cast<uint32_t>(bytes / sizeof(double)); }

// Every index cell within what its lookup ever writes: a search starts at the
// cell, so a cell beyond its breakpoints would read outside them. The
// region prelookup may hold the last index; the others stop one before it.
bool index_cells_in_range(const Ostrel_States &dw) {
  const Ostrel_Parameters &p = ostrel::Controller::parameters();
  const uint32_t speedRefLast = count_of(sizeof p.SpeedRef_bp) - 1U;
  const uint32_t regionLast = count_of(sizeof p.Region_bp) - 1U;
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

}  // namespace

void write_snapshot(const Snapshot &s, unsigned char *buffer) {
  SnapshotHeader header{};
  std::memcpy(header.magic, kSnapshotMagic, sizeof header.magic);
  header.format = kSnapshotFormat;
  header.payloadBytes = sizeof(SnapshotPayload);
  header.flags = splines_prepared(s.states) ? kSplinesPrepared : 0U;
  SnapshotPayload payload;
  std::memset(&payload, 0, sizeof payload);  // padding-free records, but the bytes are defined whatever
  payload.inputs = s.inputs;
  payload.outputs = s.outputs;
  payload.states = s.states;
  clear_spline_addresses(payload.states);
  std::memcpy(buffer, &header, sizeof header);
  std::memcpy(buffer + kPayloadOffset, &payload, sizeof payload);
  const uint64_t sum = checksum(buffer, kChecksumOffset);
  std::memcpy(buffer + kChecksumOffset, &sum, sizeof sum);
}

ostrel_status read_snapshot(const unsigned char *buffer, std::size_t size, Snapshot &s) {
  if (size < kSnapshotBytes) {
    return OSTREL_ERROR_BUFFER_TOO_SMALL;
  }
  SnapshotHeader header;
  std::memcpy(&header, buffer, sizeof header);
  if (std::memcmp(header.magic, kSnapshotMagic, sizeof header.magic) != 0) {
    return OSTREL_ERROR_NOT_A_SNAPSHOT;
  }
  if (header.format != kSnapshotFormat || header.payloadBytes != sizeof(SnapshotPayload)) {
    return OSTREL_ERROR_SNAPSHOT_VERSION;
  }
  uint64_t sum;
  std::memcpy(&sum, buffer + kChecksumOffset, sizeof sum);
  if (sum != checksum(buffer, kChecksumOffset) || (header.flags & ~kSplinesPrepared) != 0U ||
      header.reserved != 0U) {
    return OSTREL_ERROR_SNAPSHOT_DAMAGED;
  }
  SnapshotPayload payload;
  std::memcpy(&payload, buffer + kPayloadOffset, sizeof payload);
  if (!holds_no_address(payload.states) || !index_cells_in_range(payload.states)) {
    return OSTREL_ERROR_SNAPSHOT_DAMAGED;
  }
  s.inputs = payload.inputs;
  s.outputs = payload.outputs;
  s.states = payload.states;
  if ((header.flags & kSplinesPrepared) != 0U) {
    mark_prepared(s.states);
  }
  return OSTREL_OK;
}

}  // namespace capi
}  // namespace ostrel
