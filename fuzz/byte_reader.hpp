// Reads a fuzz input as a stream of small values. Past the end every read
// gives zero bytes, so any input is a complete sequence of operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrel::fuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }

  uint8_t byte() { return empty() ? 0U : data_[position_++]; }

  uint32_t u32() {
    uint32_t v = 0U;
    for (int k = 0; k < 4; ++k) {
      v |= static_cast<uint32_t>(byte()) << (8 * k);
    }
    return v;
  }

  // Eight raw bytes as a binary64 bit pattern: NaNs with any payload,
  // infinities, subnormals, signed zeros and huge values all occur.
  double raw_double() {
    uint64_t bits = 0U;
    for (int k = 0; k < 8; ++k) {
      bits |= static_cast<uint64_t>(byte()) << (8 * k);
    }
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // A value in 0 .. n - 1 (n > 0).
  uint32_t below(uint32_t n) { return u32() % n; }

  // A value in [low, high] on a grid of 65536 points, from two bytes.
  double in_range(double low, double high) {
    const uint32_t v = static_cast<uint32_t>(byte()) | (static_cast<uint32_t>(byte()) << 8);
    return low + (high - low) * (static_cast<double>(v) / 65535.0);
  }

 private:
  const uint8_t *data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace ostrel::fuzz
