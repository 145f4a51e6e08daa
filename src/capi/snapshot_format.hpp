// The bytes of a snapshot: a header, the controller's records, a checksum.
//
//   offset 0   header: magic "OSTRELSN", format version, payload bytes, flags, 0
//   offset 24  payload: Ostrel_Inputs, Ostrel_Outputs, Ostrel_States, with
//              every address of the spline work records zeroed
//   end - 8    FNV-1a 64 of header and payload
//
// Native byte order. Without addresses the snapshot is the same for the same
// history in any instance; the restoring controller re-aims its work records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Ostrel.h"
#include "ostrel/controller.hpp"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace capi {

struct SnapshotHeader {
  char magic[8];
  uint32_t format;
  uint32_t payloadBytes;
  uint32_t flags;
  uint32_t reserved;  // 0
};

struct SnapshotPayload {
  Ostrel_Inputs inputs;
  Ostrel_Outputs outputs;
  Ostrel_States states;
};

constexpr char kSnapshotMagic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'S', 'N'};
constexpr uint32_t kSnapshotFormat = 1;
constexpr uint32_t kSplinesPrepared = 1U;  // flag: the spline work records were filled

constexpr std::size_t kPayloadOffset = sizeof(SnapshotHeader);
constexpr std::size_t kChecksumOffset = kPayloadOffset + sizeof(SnapshotPayload);
constexpr std::size_t kSnapshotBytes = kChecksumOffset + sizeof(uint64_t);

// Writes kSnapshotBytes bytes.
void write_snapshot(const Snapshot &s, unsigned char *buffer);

// Reads a snapshot written by write_snapshot into s, ready for
// Controller::restore; any other status leaves s unspecified.
ostrel_status read_snapshot(const unsigned char *buffer, std::size_t size, Snapshot &s);

// FNV-1a 64 of the bytes.
inline uint64_t checksum(const unsigned char *bytes, std::size_t count) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t k = 0; k < count; ++k) {
    hash ^= bytes[k];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace capi
}  // namespace ostrel
