// Eight controllers per pack in AVX-512F: values in 512-bit registers, the
// conditions in mask registers (one bit per lane), so that a comparison is
// one vcmppd with the law's ordered predicate (_CMP_GT_OQ, _CMP_GE_OQ,
// _CMP_EQ_OQ: false for a NaN) and select() one blend. Only the 8-lane step
// (lanes_8.cpp) includes it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "bank/lane_pack.hpp"

// Supplies the operations of Pack<1> for eight controllers at once, under the same names, so that
// the templated lookups and step compile for it unchanged. Values go through comparisons into
// one-bit-per-lane masks, which then steer the selects, while the index packs address the gathers.
// Each function carries the AVX-512F target and is forcibly inlined, so its caller must be
// compiled for AVX-512F as well. The processor has to support it before any of this runs.
#define OSTREL_LANE_512 __attribute__((always_inline, target("avx512f"))) inline

namespace ostrel {
namespace bank {

// These have the size of the intrinsic register types, so the C-style casts below reinterpret bits
// and convert nothing. The vector type also provides the per-lane + - * / that the step is written
// with.
typedef double Values8 __attribute__((vector_size(64)));
typedef uint64_t Indices8 __attribute__((vector_size(64)));

template <>
struct Pack<8> {
  static constexpr unsigned kLanes = 8;
  typedef Values8 D;
  typedef __mmask8 M;
  typedef Indices8 I;

  static OSTREL_LANE_512 D splat(double v) { return (D)_mm512_set1_pd(v); }
  static OSTREL_LANE_512 I splat_index(uint64_t v) { return (I)_mm512_set1_epi64(static_cast<long long>(v)); }
  static OSTREL_LANE_512 M none() { return 0; }
  // The unaligned form accepts any element of an array as its start, but eight entries from p on
  // must exist.
  static OSTREL_LANE_512 D load(const double *p) { return (D)_mm512_loadu_pd(p); }
  static OSTREL_LANE_512 void store(double *p, D v) { _mm512_storeu_pd(p, (__m512d)v); }
  static OSTREL_LANE_512 I load_index(const uint32_t *p) {
    return (I)_mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
  }
  // Only the low 32 bits of each lane are kept, which loses nothing for indices that came from
  // 32-bit cells or small tables.
  static OSTREL_LANE_512 void store_index(uint32_t *p, I v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm512_cvtepi64_epi32((__m512i)v));
  }
  static OSTREL_LANE_512 D gather(const double *base, I i) {
    return (D)_mm512_i64gather_pd((__m512i)i, base, 8);
  }
  // base[i] and base[i + 1]: the two neighbours are one 128-bit load per
  // lane; unpacks sort each four pairs into two 256-bit halves
  static OSTREL_LANE_512 void gather_pair(const double *base, I i, D &lower, D &upper) {
    __m256d lowerHalf[2], upperHalf[2];
    // Round h handles lanes 4h to 4h + 3.
    for (unsigned h = 0; h < 2; ++h) {
      const unsigned l = 4U * h;
      const __m256d lanes02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + i[l])),
                                                   _mm_loadu_pd(base + i[l + 2U]), 1);
      const __m256d lanes13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + i[l + 1U])),
                                                   _mm_loadu_pd(base + i[l + 3U]), 1);
      // Unpacking works within 128-bit halves, which is why lanes 0 and 2 share one register and 1
      // and 3 the other: the low elements then come out in the order 0, 1, 2, 3.
      lowerHalf[h] = _mm256_unpacklo_pd(lanes02, lanes13);
      upperHalf[h] = _mm256_unpackhi_pd(lanes02, lanes13);
    }
    // The cast leaves the upper 256 bits undefined, and the insert fills them with lanes 4 to 7.
    lower = (D)_mm512_insertf64x4(_mm512_castpd256_pd512(lowerHalf[0]), lowerHalf[1], 1);
    upper = (D)_mm512_insertf64x4(_mm512_castpd256_pd512(upperHalf[0]), upperHalf[1], 1);
  }
  static OSTREL_LANE_512 I gather_index(const uint64_t *base, I i) {
    return (I)_mm512_i64gather_epi64((__m512i)i, base, 8);
  }
  static OSTREL_LANE_512 I truncate(D v) {  // 0 <= v < 2^31
    // The detour through 32-bit integers stays within AVX-512F, as the direct 64-bit conversion
    // needs AVX-512DQ. It also sets the range limit on v.
    return (I)_mm512_cvtepu32_epi64(_mm512_cvttpd_epi32((__m512d)v));
  }
  static OSTREL_LANE_512 I next(I i) { return (I)_mm512_add_epi64((__m512i)i, _mm512_set1_epi64(1)); }
  // The blend takes its last operand where the mask bit is set, so b is passed before a.
  static OSTREL_LANE_512 D select(M m, D a, D b) { return (D)_mm512_mask_blend_pd(m, (__m512d)b, (__m512d)a); }
  static OSTREL_LANE_512 I select_index(M m, I a, I b) {
    return (I)_mm512_mask_blend_epi64(m, (__m512i)b, (__m512i)a);
  }
  static OSTREL_LANE_512 M both(M a, M b) { return static_cast<M>(a & b); }
  static OSTREL_LANE_512 M either(M a, M b) { return static_cast<M>(a | b); }
  // The complement is computed as an int, and the cast drops the bits above the eight lanes: 0x0F
  // becomes 0xF0.
  static OSTREL_LANE_512 M negate(M a) { return static_cast<M>(~a); }
  static OSTREL_LANE_512 M greater(D a, D b) { return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_GT_OQ); }
  static OSTREL_LANE_512 M greater_equal(D a, D b) {
    return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_GE_OQ);
  }
  static OSTREL_LANE_512 M equal(D a, D b) { return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_EQ_OQ); }
  static OSTREL_LANE_512 M index_is(I i, uint64_t v) {
    return _mm512_cmpeq_epi64_mask((__m512i)i, (__m512i)splat_index(v));
  }
  static OSTREL_LANE_512 bool any(M m) { return m != 0; }
  static OSTREL_LANE_512 bool all(M m) { return m == 0xFF; }
  static OSTREL_LANE_512 bool lane(M m, unsigned l) { return ((m >> l) & 1U) != 0; }
  static OSTREL_LANE_512 double lane(D v, unsigned l) { return v[l]; }
  static OSTREL_LANE_512 void set_lane(I &i, unsigned l, uint64_t v) { i[l] = v; }
};

}  // namespace bank
}  // namespace ostrel
