// FNV-1a, 64 bits: the one hash of the core. The parameter-set fingerprint
// and the state codec's checksum both run on it. constexpr, so that the
// built-in set's fingerprint is known when the library is compiled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {
namespace hash {

class Fnv1a64 {
 public:
  constexpr void add_byte(uint8_t byte) noexcept {
    value_ ^= byte;
    value_ *= kPrime;
  }
  constexpr void add_bytes(const unsigned char *bytes, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
      add_byte(bytes[k]);
    }
  }
  // little-endian, whatever the machine's byte order
  constexpr void add_u32(uint32_t v) noexcept {
    for (int k = 0; k < 4; ++k) {
      add_byte(static_cast<uint8_t>(v >> (8 * k)));
    }
  }
  constexpr void add_u64(uint64_t v) noexcept {
    for (int k = 0; k < 8; ++k) {
      add_byte(static_cast<uint8_t>(v >> (8 * k)));
    }
  }
  constexpr uint64_t value() const noexcept { return value_; }

 private:
  static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t value_ = kOffsetBasis;
};

// FNV-1a 64 of a run of bytes.
inline uint64_t fnv1a64(const unsigned char *bytes, std::size_t count) noexcept {
  Fnv1a64 h;
  h.add_bytes(bytes, count);
  return h.value();
}

}  // namespace hash
}  // namespace ostrel
