// Breakpoint search and the two clipping prelookups: which interval or index
// each input gets, what the cell holds afterwards, and that the starting cell
// never changes a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "Ostrel.h"
#include "tests/kit/bit_assertions.hpp"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double *const kRegion = Ostrel_ConstP.Region_bp;  // {0.0, 3.585365232343625, 4.862540927897101}

TEST(IndexPrelookup, PlacesRotorSpeedsInTheRegionVector) {
  struct Case {
    double x;
    uint32_t index;
  } cases[] = {
      {-1.0, 0},  {0.0, 0},  {3.0, 0}, {std::nextafter(3.585365232343625, 0.0), 0}, {3.585365232343625, 1},
      {4.0, 1},   {std::nextafter(4.862540927897101, 0.0), 1}, {4.862540927897101, 2}, {6.0, 2},
      {kInf, 2},  {kNaN, 2}, {-kInf, 0},
  };
  for (const auto &c : cases) {
    for (uint32_t start = 0; start <= 2; ++start) {
      uint32_t cell = start;
      EXPECT_EQ(plook_u32d_binckpa(c.x, kRegion, 2U, &cell), c.index) << "x = " << c.x << ", start " << start;
      EXPECT_EQ(cell, c.index) << "x = " << c.x << ", start " << start;
    }
  }
}

TEST(IndexPrelookup, SinglePointVectorAlwaysGivesIndexZero) {
  const double bp[1] = {1.0};
  for (double x : {-5.0, 1.0, 7.0, kNaN}) {
    uint32_t cell = 0;
    EXPECT_EQ(plook_u32d_binckpa(x, bp, 0U, &cell), 0U) << x;
  }
}

TEST(FractionPrelookup, ClipsBothEndsAndPlacesInteriorInputs) {
  struct Case {
    double x;
    uint32_t index;
    double fraction;
  } cases[] = {
      {-1.0, 0, 0.0},
      {0.0, 0, 0.0},
      {-kInf, 0, 0.0},
      {3.585365232343625, 1, +0.0},  // an interior breakpoint starts its interval at +0.0
      {4.862540927897101, 1, 1.0},
      {6.0, 1, 1.0},
      {kInf, 1, 1.0},
      {kNaN, 1, 1.0},
      {1.7926826161718125, 0, (1.7926826161718125 - 0.0) / (3.585365232343625 - 0.0)},
      {4.2, 1, (4.2 - 3.585365232343625) / (4.862540927897101 - 3.585365232343625)},
  };
  for (const auto &c : cases) {
    for (uint32_t start = 0; start <= 2; ++start) {
      uint32_t cell = start;
      double fraction = -7.0;
      EXPECT_EQ(plook_bincp(c.x, kRegion, 2U, &fraction, &cell), c.index) << "x = " << c.x << ", start " << start;
      EXPECT_BITS(fraction, c.fraction) << "x = " << c.x << ", start " << start;
      EXPECT_EQ(cell, c.index);
    }
  }
}

TEST(FractionPrelookup, ClippedInputsDoNotReadTheCell) {
  // a cell value no search could start from: only the search path may read it
  uint32_t cell = 0xFFFFFFFFU;
  double fraction = 0.5;
  EXPECT_EQ(plook_bincp(0.0, kRegion, 2U, &fraction, &cell), 0U);
  cell = 0xFFFFFFFFU;
  EXPECT_EQ(plook_bincp(kNaN, kRegion, 2U, &fraction, &cell), 1U);
  cell = 0xFFFFFFFFU;
  EXPECT_EQ(plook_u32d_binckpa(9.0, kRegion, 2U, &cell), 2U);
}

TEST(Search, EveryStartGivesTheSameIntervalOnTheLongestTable) {
  const double *bp = Ostrel_ConstP.SpeedRef_bp;  // 149 points, last index 148
  for (uint32_t answer = 0; answer < 148; ++answer) {
    const double inside[] = {bp[answer], 0.5 * (bp[answer] + bp[answer + 1]), std::nextafter(bp[answer + 1], 0.0)};
    // the search is called strictly inside the vector only: not at bp[0]
    for (int v = answer == 0 ? 1 : 0; v < 3; ++v) {
      const double x = inside[v];
      for (uint32_t start = 0; start <= 148; ++start) {
        ASSERT_EQ(binsearch_u32d_prevIdx(x, bp, start, 148U), answer) << "x = " << x << ", start " << start;
      }
    }
  }
}

TEST(Search, InteriorBreakpointBelongsToTheIntervalItStarts) {
  const double *bp = Ostrel_ConstP.MinPitch_bp;
  for (uint32_t k = 1; k < 71; ++k) {
    EXPECT_EQ(binsearch_u32d_prevIdx(bp[k], bp, 0U, 71U), k);
    EXPECT_EQ(binsearch_u32d_prevIdx(bp[k], bp, 71U, 71U), k);
  }
}

#if defined(__linux__) && UINTPTR_MAX > 0xFFFFFFFFU
// Outside its precondition the search still follows u32 arithmetic: below
// bp[0] from start 0, right = 0 - 1 wraps to 0xFFFFFFFF and the next probe is
// bp[(0 + 0xFFFFFFFF) >> 1] = bp[0x7FFFFFFF], 16 GiB on. A reserved,
// inaccessible range with readable pages only at bp[0] and at that probe
// gives the probe a defined value: bp[0x7FFFFFFF] <= x < bp[0x80000000], so
// the search stops there and returns 0x7FFFFFFF.
TEST(Search, BelowTheFirstBreakpointTheIndicesWrapAsU32) {
  constexpr uint64_t kProbe = 0x7FFFFFFFU;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t probeByte = kProbe * sizeof(double);
  const uint64_t probePage = probeByte / page * page;
  const uint64_t reserved = probePage + 2U * page;  // bp[0x7FFFFFFF] and bp[0x80000000]
  void *base = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) {
    GTEST_SKIP() << "no 16 GiB of address space to reserve";
  }
  unsigned char *const bytes = static_cast<unsigned char *>(base);
  ASSERT_EQ(mprotect(bytes, page, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(bytes + probePage, 2U * page, PROT_READ | PROT_WRITE), 0);
  double *const bp = static_cast<double *>(base);
  bp[0] = 0.0;
  bp[1] = 1.0;
  bp[2] = 2.0;
  bp[kProbe] = -10.0;
  bp[kProbe + 1U] = 10.0;
  ASSERT_EQ(mprotect(bytes, page, PROT_READ), 0);
  ASSERT_EQ(mprotect(bytes + probePage, 2U * page, PROT_READ), 0);

  EXPECT_EQ(binsearch_u32d_prevIdx(-1.0, bp, 0U, 2U), 0x7FFFFFFFU);
  EXPECT_EQ(binsearch_u32d_prevIdx(0.5, bp, 0U, 2U), 0U) << "inside its precondition, as ever";
  munmap(base, reserved);
}
#endif

// After a missed first probe the prelookups halve a power-of-two count of
// candidates: every vector length (powers of two and their neighbours
// included, and lengths past 256 points, whose first halvings run in a loop
// before the last seven by constant steps), every interval, both ends of it
// and its middle, every start.
TEST(Prelookups, EveryLengthEveryIntervalEveryStart) {
  std::vector<uint32_t> lasts;
  for (uint32_t last = 1; last <= 40; ++last) {
    lasts.push_back(last);
  }
  for (uint32_t last : {63U, 64U, 65U, 71U, 127U, 128U, 129U, 148U, 255U, 256U, 257U, 300U, 513U}) {
    lasts.push_back(last);
  }
  for (uint32_t last : lasts) {
    std::vector<double> bp(last + 1U);
    for (uint32_t k = 0; k <= last; ++k) {
      bp[k] = -3.0 + 0.25 * k + 0.01 * k * k;  // strictly increasing, unevenly spaced
    }
    for (uint32_t answer = 0; answer < last; ++answer) {
      const double inside[] = {bp[answer], 0.5 * (bp[answer] + bp[answer + 1U]),
                               std::nextafter(bp[answer + 1U], -kInf)};
      for (double x : inside) {
        for (uint32_t start = 0; start <= last; ++start) {
          uint32_t indexCell = start;
          ASSERT_EQ(plook_u32d_binckpa(x, bp.data(), last, &indexCell), answer)
              << "last " << last << ", x = " << x << ", start " << start;
          uint32_t fractionCell = start;
          double fraction = -1.0;
          ASSERT_EQ(plook_bincp(x, bp.data(), last, &fraction, &fractionCell), answer)
              << "last " << last << ", x = " << x << ", start " << start;
          ASSERT_EQ(fractionCell, answer);
          const double expected = (x - bp[answer]) / (bp[answer + 1U] - bp[answer]);
          ASSERT_EQ(ostrel::testing::bits_of(fraction), ostrel::testing::bits_of(expected))
              << "last " << last << ", x = " << x;
        }
      }
    }
  }
}

}  // namespace
