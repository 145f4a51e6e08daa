// The bank's step one controller at a time: every processor, and the
// controllers a wider step leaves over.
#include "bank/lane_kernels.hpp"
#include "bank/lane_step.hpp"

namespace ostrel {
namespace bank {

void step_lanes_1(const ParameterSet &set, const BankTables &tb, const BankArrays &a, const StepArrays &io,
                  size_t begin, size_t end) {
  step_range<Pack<1>>(set, tb, a, io, begin, end);
}

}  // namespace bank
}  // namespace ostrel
