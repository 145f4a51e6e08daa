// A host program compiled with flags of its own, not this tree's: gnu++17,
// -O2 -march=native -ffp-contract=fast (fused multiply-adds wherever the
// target has them). It replays a golden trajectory on ostrel::Controller and
// compares every output and state bit for bit.
//
//   consumer GOLDEN_FILE with-core-flags|without-core-flags|fast-math
//
// with-core-flags: built as a CMake consumer of ostrel::core, which hands its
// bit-exact flags to whatever links it; the program checks that they arrived
// (no contraction in its own code).
// without-core-flags: built from the installed-style header and archive only,
// ignoring every usage requirement; the program checks that its own code is
// contracted, so the bits it replays show that no part of the law is
// compiled in a consumer's translation unit.
// fast-math: built and linked with -ffast-math as well, so that the program
// starts with flush-to-zero and denormals-are-zero set (crtfastmath.o); the
// controller's calls run in the IEEE default environment all the same, and
// the program checks that its own environment is still there afterwards.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ostrel/controller.hpp"
#include "tests/kit/golden_file.hpp"

namespace {

namespace golden = ostrel::testing::golden;

// 0.1 x 10 - 1 in this translation unit: 0.0 with one rounding per operation,
// 2^-54 when the multiply and the add are fused.
double contraction_probe() {
  volatile double a = 0.1;
  volatile double b = 10.0;
  volatile double c = -1.0;
  const double x = a;
  const double y = b;
  const double z = c;
  return x * y + z;
}

// By the bits alone: with -ffast-math a != a may be taken as false.
bool is_nan_bits(uint64_t bits) { return (bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL && (bits << 12U) != 0U; }

bool same_bits(double a, double b) {
  const uint64_t x = golden::bits_of(a);
  const uint64_t y = golden::bits_of(b);
  if (is_nan_bits(x) && is_nan_bits(y)) {
    return true;  // any NaN equals any NaN
  }
  return x == y;
}

#if defined(__x86_64__)
unsigned mxcsr() {
  unsigned v;
  __asm__ volatile("stmxcsr %0" : "=m"(v));
  return v;
}
constexpr unsigned kFlushToZeroAndDenormalsAreZero = 0x8040U;
#endif

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer GOLDEN_FILE with-core-flags|without-core-flags\n");
    return 2;
  }
  const std::string mode = argv[2];
  const double probe = contraction_probe();
  if (mode == "with-core-flags" && probe != 0.0) {
    std::fprintf(stderr, "the core's -ffp-contract=off did not reach this consumer: 0.1 x 10 - 1 gave %.17g\n", probe);
    return 1;
  }
  if (mode == "without-core-flags") {
    std::printf("this consumer's own code %s contracted (0.1 x 10 - 1 = %.17g)\n", probe != 0.0 ? "is" : "is not",
                probe);
  }

#if defined(__x86_64__)
  const unsigned hostEnvironment = mxcsr() & ~0x3FU;  // without the sticky flags
  if (mode == "fast-math" && (hostEnvironment & kFlushToZeroAndDenormalsAreZero) != kFlushToZeroAndDenormalsAreZero) {
    std::fprintf(stderr, "this consumer does not run with flush-to-zero and denormals-are-zero (MXCSR %#x)\n",
                 hostEnvironment);
    return 1;
  }
#endif

  const auto rows = golden::read_file(argv[1]);
  ostrel::Controller c;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const golden::Row &want = rows[r];
    if (want.action == "init") {
      c.initialize();
    } else {
      c.step(want.values[0], want.values[1]);
    }
    const golden::Row got = golden::snapshot(want.action, c.inputs(), c.outputs(), c.states());
    for (std::size_t k = 0; k < golden::kValueCount; ++k) {
      if (!same_bits(got.values[k], want.values[k])) {
        std::fprintf(stderr, "%s, row %zu, %s: got %.17g, stored %.17g\n", argv[1], r,
                     golden::value_names()[k].c_str(), got.values[k], want.values[k]);
        return 1;
      }
    }
  }
  if (mode == "fast-math") {
    // The golden trajectories meet no subnormal number; this step does: from
    // zero notch states a subnormal rotor speed gives section A the subnormal
    // value g x, which flush-to-zero or denormals-are-zero would make +0.0.
    ostrel::Controller tiny;
    tiny.initialize();
    const uint64_t subnormalBits = 0x0000000000002710ULL;  // 4.94e-320
    double subnormal;
    std::memcpy(&subnormal, &subnormalBits, sizeof subnormal);
    tiny.step(subnormal, 10.0);
    if (golden::bits_of(tiny.states().NotchA_states[0]) == 0U) {
      std::fprintf(stderr, "a subnormal rotor speed was flushed to zero inside the controller\n");
      return 1;
    }
  }

#if defined(__x86_64__)
  if ((mxcsr() & ~0x3FU) != hostEnvironment) {
    std::fprintf(stderr, "the controller did not give the host's floating-point environment back\n");
    return 1;
  }
#endif
  std::printf("%zu rows of %s bit for bit\n", rows.size(), argv[1]);
  return 0;
}
