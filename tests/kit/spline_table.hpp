// An n-dimensional spline table with its work records, every buffer sized
// exactly as the records require, for driving the spline routines directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Ostrel.h"

namespace ostrel::testing {

// Owns the breakpoints, values and scratch buffers of one table and wires them into a TableWork
// and a SplineWork by raw pointer. The constructor sizes the buffers, takes their addresses only
// then, and computes the second derivatives along dimension 0, so an object is ready for lookup at
// once. lookup takes coordinates; evaluate takes none and relies on the interval indices and
// fractions in the cells, which place can set. The accessors return the live buffers, so a test
// can see what a call wrote.
class SplineTable {
 public:
  static constexpr double kUntouched = -12345.0;  // fill of buffers a lookup must not write

  // breakpoints[k] is the vector of dimension k; values has dimension 0 fastest.
  SplineTable(std::vector<std::vector<double>> breakpoints, std::vector<double> values)
      : bp_(std::move(breakpoints)), values_(std::move(values)) {
    const std::size_t d = bp_.size();
    for (const auto &v : bp_) {
      bpPointers_.push_back(v.data());
      lastIndices_.push_back(static_cast<uint32_t>(v.size() - 1));
    }
    // At least one cell even without dimensions, so the cell pointers refer to real storage when d
    // is 0.
    indexCells_.assign(std::max<std::size_t>(d, 1), 0U);
    fractionCells_.assign(std::max<std::size_t>(d, 1), 0.0);
    // entry k: interpolations along dimension k = product of the later sizes
    elementCounts_.assign(d + 1, 0U);
    // Filled from the last dimension backwards, as each entry needs its successor: sizes 4, 3, 5
    // give 15, 5, 1, and the extra entry at d stays 0.
    if (d > 0) {
      elementCounts_[d - 1] = 1U;
      for (std::size_t k = d - 1; k-- > 0;) {
        elementCounts_[k] = static_cast<uint32_t>(bp_[k + 1].size()) * elementCounts_[k + 1];
      }
    }
    std::size_t outA = 1, outB = 1, next = 1, sweep = 1;
    for (std::size_t k = 0; k < d; ++k) {
      // Dimension 0 and the odd ones share outA, the even ones from 2 on share outB; sizes 4, 3, 5
      // give 15 cells for outA, 1 for outB, 15 for next and 4 for sweep.
      const bool toA = k == 0 || k % 2 == 1;
      (toA ? outA : outB) = std::max<std::size_t>(toA ? outA : outB, elementCounts_[k]);
      if (k >= 1) {
        next = std::max<std::size_t>(next, bp_[k].size() * elementCounts_[k]);
      }
      sweep = std::max<std::size_t>(sweep, bp_[k].size() - 1);
    }
    outA_.assign(outA, kUntouched);
    outB_.assign(outB, kUntouched);
    next_.assign(next, kUntouched);
    sweep_.assign(sweep, kUntouched);
    secondDerivs_.assign(std::max<std::size_t>(values_.size(), 1), kUntouched);

    // From here on the vectors must not be resized: the records hold the addresses of their data.
    table_ = TableWork{&dimConst_,          values_.data(),         bpPointers_.data(),
                       indexCells_.data(),  fractionCells_.data(),  lastIndices_.data()};
    work_ = SplineWork{&table_,       outA_.data(),         outB_.data(), next_.data(), sweep_.data(),
                       secondDerivs_.data(), elementCounts_.data(), nullptr,      nullptr};
    if (d > 0) {
      const uint32_t n0 = lastIndices_[0] + 1U;
      // One pass per run of n0 consecutive values; sizes 4, 3, 5 make 15 runs of 4, so values must
      // hold 60 entries.
      for (uint32_t j = 0; j < elementCounts_[0]; ++j) {
        rt_Spline2Derivd(bpPointers_[0], values_.data() + j * n0, n0, sweep_.data(), secondDerivs_.data() + j * n0);
      }
    }
  }
  // A copy's records would still point into the source object's buffers.
  SplineTable(const SplineTable &) = delete;
  SplineTable &operator=(const SplineTable &) = delete;

  double lookup(const std::vector<double> &inputs) {
    return look_SplNBinCSd(static_cast<uint32_t>(bp_.size()), inputs.data(), &work_);
  }
  double evaluate(uint32_t method) { return intrp_NSpld(static_cast<uint32_t>(bp_.size()), &work_, method); }
  void place(uint32_t dim, uint32_t index, double fraction) {
    indexCells_[dim] = index;
    fractionCells_[dim] = fraction;
  }

  const std::vector<double> &secondDerivs() const { return secondDerivs_; }
  const std::vector<double> &sweep() const { return sweep_; }
  const std::vector<double> &outA() const { return outA_; }
  const std::vector<double> &outB() const { return outB_; }
  const std::vector<double> &nextSecondDerivs() const { return next_; }
  const std::vector<uint32_t> &indexCells() const { return indexCells_; }
  const std::vector<double> &fractionCells() const { return fractionCells_; }
  const SplineWork &work() const { return work_; }

 private:
  std::vector<std::vector<double>> bp_;
  std::vector<double> values_;
  std::vector<const double *> bpPointers_;
  std::vector<uint32_t> lastIndices_;
  std::vector<uint32_t> indexCells_;
  std::vector<double> fractionCells_;
  std::vector<uint32_t> elementCounts_;
  std::vector<double> outA_, outB_, next_, sweep_, secondDerivs_;
  uint32_t dimConst_ = 1U;
  TableWork table_{};
  SplineWork work_{};
};

}  // namespace ostrel::testing
