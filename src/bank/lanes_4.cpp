// The bank's step four controllers at a time, in 256-bit AVX2 instructions
// (without FMA: every operation rounds once).
#include "bank/lane_kernels.hpp"

namespace ostrel {
namespace bank {

#if defined(OSTREL_BANK_VECTOR_LANES)
__attribute__((target("avx2"))) void step_lanes_4(const ParameterSet &set, const BankTables &tb,
                                                  const BankArrays &a, const StepArrays &io, size_t begin,
                                                  size_t end) {
  step_range<Pack<4>>(set, tb, a, io, begin, end);
}
#else
void step_lanes_4(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end) {
  step_lanes_1(set, tb, a, io, begin, end);
}
#endif

}  // namespace bank
}  // namespace ostrel
