// The layout of the state codec's bytes (ostrel/state_codec.hpp describes it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Ostrel.h"

namespace ostrel {
namespace state {

struct Header {
  char magic[8];
  uint32_t format;
  uint32_t payloadBytes;
  uint32_t flags;
  uint32_t reserved;  // 0
};

struct Payload {
  Ostrel_Inputs inputs;
  Ostrel_Outputs outputs;
  Ostrel_States states;
};

constexpr char kMagic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'S', 'N'};
constexpr uint32_t kFormat = 2;
constexpr uint32_t kFirstFormat = 1;  // no fingerprint, the built-in set's
constexpr uint32_t kSplinesPrepared = 1U;  // flag: the spline work records were filled

// Where each part lies in a format's bytes.
struct Offsets {
  std::size_t payload;
  std::size_t checksum;
  std::size_t total;
};

constexpr Offsets offsets_of(uint32_t format) {
  const std::size_t payload = sizeof(Header) + (format == kFirstFormat ? 0U : sizeof(uint64_t));
  return {payload, payload + sizeof(Payload), payload + sizeof(Payload) + sizeof(uint64_t)};
}

constexpr std::size_t kFingerprintOffset = sizeof(Header);

}  // namespace state
}  // namespace ostrel
