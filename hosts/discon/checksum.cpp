/*
 * Folds bytes one by one into a running hash.
 */
#include "checksum.hpp"

namespace ostrel::discon {

uint64_t fnv1a64_extend(uint64_t hash, const unsigned char *bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // XOR comes before the multiply; swapped, this would be FNV-1.
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;  // FNV prime
  }
  return hash;
}

}  // namespace ostrel::discon
