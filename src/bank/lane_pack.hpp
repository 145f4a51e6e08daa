// A pack of W controllers' values, one per lane, and the operations the
// bank's step is written in: each arithmetic operator is one IEEE binary64
// operation per lane, each comparison the ordered one of the scalar law (a
// NaN compares false), and select() is the law's if/else per lane. Pack<1>
// is the scalar form of the same code, the wider packs are in
// lane_pack_256.hpp (AVX2) and lane_pack_512.hpp (AVX-512F). Every function of
// a pack is inlined into its caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#define OSTREL_LANE_INLINE __attribute__((always_inline)) inline

namespace ostrel {
namespace bank {

template <unsigned W>
struct Pack;

// One controller at a time: plain doubles and bools, the same code.
template <>
struct Pack<1> {
  static constexpr unsigned kLanes = 1;
  typedef double D;
  typedef bool M;
  typedef uint64_t I;

  static OSTREL_LANE_INLINE D splat(double v) { return v; }
  static OSTREL_LANE_INLINE I splat_index(uint64_t v) { return v; }
  static OSTREL_LANE_INLINE M none() { return false; }
  static OSTREL_LANE_INLINE D load(const double *p) { return *p; }
  static OSTREL_LANE_INLINE void store(double *p, D v) { *p = v; }
  static OSTREL_LANE_INLINE I load_index(const uint32_t *p) { return *p; }
  static OSTREL_LANE_INLINE void store_index(uint32_t *p, I v) { *p = static_cast<uint32_t>(v); }
  static OSTREL_LANE_INLINE D gather(const double *base, I i) { return base[i]; }
  // base[i] and base[i + 1]
  static OSTREL_LANE_INLINE void gather_pair(const double *base, I i, D &lower, D &upper) {
    lower = base[i];
    upper = base[i + 1U];
  }
  static OSTREL_LANE_INLINE I gather_index(const uint64_t *base, I i) { return base[i]; }
  static OSTREL_LANE_INLINE I truncate(D v) { return static_cast<uint64_t>(v); }  // 0 <= v < 2^31
  static OSTREL_LANE_INLINE I next(I i) { return i + 1U; }
  static OSTREL_LANE_INLINE D select(M m, D a, D b) { return m ? a : b; }
  static OSTREL_LANE_INLINE I select_index(M m, I a, I b) { return m ? a : b; }
  static OSTREL_LANE_INLINE M both(M a, M b) { return a && b; }
  static OSTREL_LANE_INLINE M either(M a, M b) { return a || b; }
  static OSTREL_LANE_INLINE M negate(M a) { return !a; }
  static OSTREL_LANE_INLINE M greater(D a, D b) { return a > b; }
  static OSTREL_LANE_INLINE M greater_equal(D a, D b) { return a >= b; }
  static OSTREL_LANE_INLINE M equal(D a, D b) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
    return a == b;
#pragma GCC diagnostic pop
  }
  static OSTREL_LANE_INLINE M index_is(I i, uint64_t v) { return i == v; }
  static OSTREL_LANE_INLINE bool any(M m) { return m; }
  static OSTREL_LANE_INLINE bool all(M m) { return m; }
  static OSTREL_LANE_INLINE bool lane(M m, unsigned) { return m; }
  static OSTREL_LANE_INLINE double lane(D v, unsigned) { return v; }
  static OSTREL_LANE_INLINE void set_lane(I &i, unsigned, uint64_t v) { i = v; }
};

}  // namespace bank
}  // namespace ostrel
