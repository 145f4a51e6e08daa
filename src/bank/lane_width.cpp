// Which lane widths this processor runs, from the CPU model that libgcc
// reads at start-up (it also checks that the system saves the vector registers).
#include <initializer_list>

#include "bank/lane_kernels.hpp"

namespace ostrel {
namespace bank {

bool runs_lane_count(unsigned lanes) {
  if (lanes == 1U) {
    return true;
  }
#if defined(OSTREL_BANK_VECTOR_LANES)
  if (lanes == 4U) {
    return __builtin_cpu_supports("avx2") != 0;
  }
  if (lanes == 8U) {
    return __builtin_cpu_supports("avx512f") != 0;
  }
#endif
  return false;
}

unsigned widest_lane_count() {
  for (unsigned lanes : {8U, 4U}) {
    if (runs_lane_count(lanes)) {
      return lanes;
    }
  }
  return 1U;
}

}  // namespace bank
}  // namespace ostrel
