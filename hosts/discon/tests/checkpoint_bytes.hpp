// Checkpoint files as bytes, for tests that craft or convert one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Ostrel.h"
#include "byte_codec.hpp"
#include "ostrel/state_codec.hpp"
#include "saved_fields.hpp"

namespace ostrel::discon::testing {

// The layout of a checkpoint of format version 4: a 44-byte header
// (24-byte name, u32 version at 24, u64 state size at 28, u64 checksum at 36), then the state:
// f64 GearboxRatio at 44, u32 source, u32 start mode at 56, u32 Supervisor at
// 60, f32 time, u64 debug file length at 68, u64 debug file hash at 76, the
// supervisor's state from 84 (trip code first), the u32 length of the
// DebugFile path and its characters, then the u32 length of the state
// codec's bytes and the bytes, last in the file: a 32-byte head ("OSTRELSN",
// format, sizes, flags, the set's fingerprint at 24), the controller's
// records as one payload, and the codec's FNV-1a 64 of all before it.
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kGearboxRatioAt = 44;
constexpr std::size_t kSourceAt = 52;
constexpr std::size_t kStartModeAt = 56;
constexpr std::size_t kSupervisorAt = 60;
constexpr std::size_t kTimeAt = 64;
constexpr std::size_t kDebugLengthAt = 68;
constexpr std::size_t kDebugHashAt = 76;
constexpr std::size_t kSupervisorStateAt = 84;
constexpr std::size_t kSupervisorStateBytes = 9 * 4 + 4 * 8;
constexpr std::size_t kSupervisorPitchDemandAt = kSupervisorStateAt + 9 * 4;
constexpr std::size_t kSupervisorTorqueDemandAt = kSupervisorPitchDemandAt + 8;
constexpr std::size_t kDebugPathAt = kSupervisorStateAt + kSupervisorStateBytes;

// The controller's records as the state codec lays them out.
struct CodecPayload {
  Ostrel_Inputs inputs;
  Ostrel_Outputs outputs;
  Ostrel_States states;
};
constexpr std::size_t kCodecHeadBytes = 32;
constexpr std::size_t kPitchCmdAt = offsetof(CodecPayload, outputs) + offsetof(Ostrel_Outputs, PitchCmd);
constexpr std::size_t kTorqueCmdAt = offsetof(CodecPayload, outputs) + offsetof(Ostrel_Outputs, TorqueCmd);
constexpr std::size_t kNotchB1At = offsetof(CodecPayload, states) + offsetof(Ostrel_States, NotchB_states) + 8;
constexpr std::size_t kTorqueCandidateAt = offsetof(CodecPayload, states) + offsetof(Ostrel_States, TorqueCandidate);
constexpr std::size_t kTorqueRateAt = offsetof(CodecPayload, states) + offsetof(Ostrel_States, TorqueRate_state);
constexpr std::size_t kMinPitchIndexAt = offsetof(CodecPayload, states) + offsetof(Ostrel_States, MinPitch_index);

// Where the state codec's bytes begin: they end the file.
inline std::size_t codec_at(const std::string &bytes) { return bytes.size() - ostrel::state_size(); }

inline uint64_t fnv1a64(const std::string &bytes, std::size_t from) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

inline void put_le(std::string &bytes, std::size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  }
}

// Header fields made to match the state again: size and checksum.
inline std::string resealed(std::string bytes) {
  put_le(bytes, 28, bytes.size() - kHeaderBytes, 8);
  put_le(bytes, 36, fnv1a64(bytes, kHeaderBytes), 8);
  return bytes;
}

// The same checkpoint as the adapter of format version 3 or 2 wrote it, on
// the built-in set: the settings, then the controller's fields one by one
// (saved_fields.hpp) from the codec's payload, then the DebugFile path;
// version 2 without the debug file's hash.
inline std::string as_version(const std::string &bytes, uint32_t version) {
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  ostrel::discon::ByteReader path(data + kDebugPathAt, bytes.size() - kDebugPathAt);
  const std::string debugFile = path.text();
  CodecPayload records;
  std::memcpy(&records, bytes.data() + codec_at(bytes) + kCodecHeadBytes, sizeof records);
  ostrel::discon::ByteWriter w;
  w.raw(bytes.data() + kGearboxRatioAt, 8 + 4 + 4);  // ratio, source, start mode
  w.raw(bytes.data() + kTimeAt, 4);
  w.raw(bytes.data() + kDebugLengthAt, 8);
  if (version == 3) {
    w.raw(bytes.data() + kDebugHashAt, 8);
  }
  ostrel::discon::visit_saved_fields(records.inputs, records.outputs, records.states, ostrel::discon::SplineData::Left,
                                    [&w](const char *, const auto &field) { w.field(field); });
  w.text(debugFile);
  std::string older = bytes.substr(0, kHeaderBytes) + std::string(w.bytes().begin(), w.bytes().end());
  put_le(older, 24, version, 4);
  return resealed(older);
}

}  // namespace ostrel::discon::testing
