// FNV-1a, 64 bits: the checkpoint's checksum over its state bytes, and the
// identity of the debug file's contents it records. Every step is a
// bijection of the running value, so any single changed byte changes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::discon {

constexpr uint64_t kFnv1a64Start = 0xcbf29ce484222325ULL;  // the offset basis

// The hash of bytes that follow those `hash` was taken over: the hash of a
// whole made of parts, part by part.
uint64_t fnv1a64_extend(uint64_t hash, const unsigned char *bytes, std::size_t count);

inline uint64_t fnv1a64(const unsigned char *bytes, std::size_t count) {
  return fnv1a64_extend(kFnv1a64Start, bytes, count);
}

}  // namespace ostrel::discon
