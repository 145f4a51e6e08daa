// Well-formed random tables for the exported lookup routines: breakpoint
// vectors of at least two strictly increasing finite values, table values of
// any bit pattern, and spline work records whose buffers have exactly the
// lengths the records require, each in a heap block of its own, so that a
// read or write past any of them is caught by AddressSanitizer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Ostrel.h"
#include "byte_reader.hpp"

namespace ostrel::fuzz {

// A heap block of exactly n elements (n may be 0: any access is then an error).
template <typename T>
class Buffer {
 public:
  explicit Buffer(std::size_t n = 0) : data_(new T[n]()), size_(n) {}
  T *data() { return data_.get(); }
  const T *data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  T &operator[](std::size_t k) { return data_[k]; }
  const T &operator[](std::size_t k) const { return data_[k]; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_;
};

// count strictly increasing finite breakpoints (count >= 1).
Buffer<double> random_breakpoints(ByteReader &in, uint32_t count);

// count table values: arbitrary bit patterns or moderate finite values.
Buffer<double> random_values(ByteReader &in, std::size_t count);

// An input for a lookup on bp: an arbitrary bit pattern, a breakpoint, or a
// point between two breakpoints.
double random_input(ByteReader &in, const Buffer<double> &bp);

// A table of D dimensions with its second derivatives along dimension 0,
// prepared as initialization prepares the model's lookups.
struct SplineTable {
  uint32_t dims = 0;
  std::vector<Buffer<double>> breakpoints;  // one vector per dimension
  Buffer<const double *> bpVectors;
  Buffer<uint32_t> lastIndices;
  Buffer<uint32_t> elementCounts;  // D + 1 entries, the last 0
  Buffer<double> values;
  Buffer<double> secondDerivs;
  uint32_t dimConst = 1U;
};

// The writable part of one lookup's records: cells, output buffers and the
// sweep vector, with the TableWork and SplineWork that point at them.
struct SplineRecords {
  Buffer<uint32_t> indexCells;
  Buffer<double> fractionCells;
  Buffer<double> outA;
  Buffer<double> outB;
  Buffer<double> nextSecondDerivs;
  Buffer<double> sweepWork;
  TableWork table{};
  SplineWork work{};
};

SplineTable random_spline_table(ByteReader &in, uint32_t dims, uint32_t maxPoints);

// Records of the lengths required for the table; the table's second
// derivatives are computed through the first records made for it.
std::unique_ptr<SplineRecords> make_records(SplineTable &table);

}  // namespace ostrel::fuzz
