#include "checksum.hpp"

namespace ostrel_discon {

uint64_t fnv1a64(const unsigned char *bytes, std::size_t count) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // offset basis
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;  // FNV prime
  }
  return hash;
}

}  // namespace ostrel_discon
