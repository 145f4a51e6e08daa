// A host program compiled with flags of its own, not this tree's: gnu++17,
// -O2 -march=native -ffp-contract=fast (fused multiply-adds wherever the
// target has them). It replays a golden trajectory on ostrel::Controller and
// compares every output and state bit for bit.
//
//   consumer GOLDEN_FILE with-core-flags|without-core-flags
//
// with-core-flags: built as a CMake consumer of ostrel::core, which hands its
// bit-exact flags to whatever links it; the program checks that they arrived
// (no contraction in its own code).
// without-core-flags: built from the installed-style header and archive only,
// ignoring every usage requirement; the program checks that its own code is
// contracted, so the bits it replays show that no part of the law is
// compiled in a consumer's translation unit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ostrel/controller.hpp"
#include "support/golden_file.hpp"

namespace {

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

bool same_bits(double a, double b) {
  if (a != a && b != b) {
    return true;  // any NaN equals any NaN
  }
  return golden::bits_of(a) == golden::bits_of(b);
}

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
  std::printf("%zu rows of %s bit for bit\n", rows.size(), argv[1]);
  return 0;
}
