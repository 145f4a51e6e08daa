// Four controllers per pack in AVX2: GCC vector types, whose operators are
// one 256-bit instruction each (vcmppd with the ordered predicate of the
// operator, false for a NaN; a select is a blend on the all-ones or zero
// condition). Only the 4-lane step (lanes_4.cpp) includes it, where it is
// compiled for AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "bank/lane_pack.hpp"

namespace ostrel {
namespace bank {

// a value, a condition (all ones or zero) and an interval index per lane
typedef double Values4 __attribute__((vector_size(32)));
typedef int64_t Conditions4 __attribute__((vector_size(32)));
typedef uint64_t Indices4 __attribute__((vector_size(32)));

template <unsigned W, class Values, class Conditions, class Indices>
struct VectorPack {
  static constexpr unsigned kLanes = W;
  typedef Values D;
  typedef Conditions M;
  typedef Indices I;

  static OSTREL_LANE_INLINE D splat(double v) {
    D r;
    for (unsigned l = 0; l < W; ++l) r[l] = v;
    return r;
  }
  static OSTREL_LANE_INLINE I splat_index(uint64_t v) {
    I r;
    for (unsigned l = 0; l < W; ++l) r[l] = v;
    return r;
  }
  static OSTREL_LANE_INLINE M none() {
    M r;
    for (unsigned l = 0; l < W; ++l) r[l] = 0;
    return r;
  }
  static OSTREL_LANE_INLINE D load(const double *p) {
    D r;
    std::memcpy(&r, p, sizeof r);
    return r;
  }
  static OSTREL_LANE_INLINE void store(double *p, D v) { std::memcpy(p, &v, sizeof v); }
  static OSTREL_LANE_INLINE I load_index(const uint32_t *p) {
    return (I)_mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
  static OSTREL_LANE_INLINE void store_index(uint32_t *p, I v) {
    // the low halves of the four 64-bit lanes, in order, into the low 128 bits
    const __m256i low = _mm256_permutevar8x32_epi32((__m256i)v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(low));
  }
  // base[i] in every lane
  static OSTREL_LANE_INLINE D gather(const double *base, I i) {
    return (D)_mm256_i64gather_pd(base, (__m256i)i, 8);
  }
  // base[i] and base[i + 1]: the two neighbours are one 128-bit load per
  // lane, and two unpacks sort the four pairs into the two packs
  static OSTREL_LANE_INLINE void gather_pair(const double *base, I i, D &lower, D &upper) {
    const __m256d lanes02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + i[0])),
                                                 _mm_loadu_pd(base + i[2]), 1);
    const __m256d lanes13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + i[1])),
                                                 _mm_loadu_pd(base + i[3]), 1);
    lower = (D)_mm256_unpacklo_pd(lanes02, lanes13);
    upper = (D)_mm256_unpackhi_pd(lanes02, lanes13);
  }
  static OSTREL_LANE_INLINE I gather_index(const uint64_t *base, I i) {
    return (I)_mm256_i64gather_epi64(reinterpret_cast<const long long *>(base), (__m256i)i, 8);
  }
  static OSTREL_LANE_INLINE I truncate(D v) {  // 0 <= v < 2^31
    return (I)_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32((__m256d)v));
  }
  static OSTREL_LANE_INLINE I next(I i) { return i + splat_index(1U); }
  static OSTREL_LANE_INLINE D select(M m, D a, D b) { return m ? a : b; }
  static OSTREL_LANE_INLINE I select_index(M m, I a, I b) { return m ? a : b; }
  static OSTREL_LANE_INLINE M both(M a, M b) { return a & b; }
  static OSTREL_LANE_INLINE M either(M a, M b) { return a | b; }
  static OSTREL_LANE_INLINE M negate(M a) { return ~a; }
  static OSTREL_LANE_INLINE M greater(D a, D b) { return a > b; }
  static OSTREL_LANE_INLINE M greater_equal(D a, D b) { return a >= b; }
  static OSTREL_LANE_INLINE M equal(D a, D b) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
    return a == b;
#pragma GCC diagnostic pop
  }
  static OSTREL_LANE_INLINE M index_is(I i, uint64_t v) { return i == splat_index(v); }
  static OSTREL_LANE_INLINE bool any(M m) { return _mm256_movemask_pd((__m256d)m) != 0; }
  static OSTREL_LANE_INLINE bool all(M m) { return _mm256_movemask_pd((__m256d)m) == 0xF; }
  static OSTREL_LANE_INLINE bool lane(M m, unsigned l) { return m[l] != 0; }
  static OSTREL_LANE_INLINE double lane(D v, unsigned l) { return v[l]; }
  static OSTREL_LANE_INLINE void set_lane(I &i, unsigned l, uint64_t v) { i[l] = v; }
};

template <>
struct Pack<4> : VectorPack<4, Values4, Conditions4, Indices4> {};

}  // namespace bank
}  // namespace ostrel
