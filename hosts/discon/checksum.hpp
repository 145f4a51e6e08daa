// FNV-1a, 64 bits: the checkpoint's checksum over its state bytes. Every step
// is a bijection of the running value, so any single changed byte changes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel_discon {

uint64_t fnv1a64(const unsigned char *bytes, std::size_t count);

}  // namespace ostrel_discon
