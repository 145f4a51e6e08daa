// Portable random numbers: std::mt19937_64 is fully defined by the C++
// standard, unlike the standard distributions, so the uniform transform is
// our own and the same seed gives the same numbers with every library.
#pragma once

#include <cstdint>
#include <random>

namespace ostrel::sim {

class UniformRandom {
 public:
  explicit UniformRandom(std::uint64_t seed) : engine_(seed) {}

  // Uniform on [0, 1) with 53 random bits.
  double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace ostrel::sim
