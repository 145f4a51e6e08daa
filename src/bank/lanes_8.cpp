// The bank's step eight controllers at a time, in 512-bit AVX-512F
// instructions (without FMA: every operation rounds once).
#include "bank/lane_kernels.hpp"

#if defined(OSTREL_BANK_VECTOR_LANES)
#include "bank/lane_pack_512.hpp"
// the intrinsics' "undefined" source registers, which gcc 12 takes for uninitialized values
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ostrel {
namespace bank {

#if defined(OSTREL_BANK_VECTOR_LANES)
__attribute__((target("avx512f"), flatten)) void step_lanes_8(const ParameterSet &set, const BankTables &tb,
                                                     const BankArrays &a, const StepArrays &io, size_t begin,
                                                     size_t end) {
  step_range<Pack<8>>(set, tb, a, io, begin, end);
}
#else
void step_lanes_8(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end) {
  step_lanes_1(set, tb, a, io, begin, end);
}
#endif

}  // namespace bank
}  // namespace ostrel
