// The bank's step four controllers at a time, in 256-bit AVX2 instructions
// (without FMA: every operation rounds once).
#include "bank/lane_kernels.hpp"

#if defined(OSTREL_BANK_VECTOR_LANES)
// Everything the step's templates call that is no template of its own comes
// first, compiled for every processor; the templates after the pragma are
// compiled for avx2 (and the functions they become are called only
// where the processor runs it).
#include <immintrin.h>

#include "bank/lane_pack.hpp"
#include "lookup/search.hpp"
#include "lookup/spline.hpp"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "bank/lane_pack_256.hpp"
#include "bank/lane_lookup.hpp"
#include "bank/lane_step.hpp"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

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
