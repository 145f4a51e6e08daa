// The IEEE default floating-point environment for the span of a call: round
// to nearest, no flush-to-zero, no denormals-are-zero, every exception
// masked and no flag raised. A host may run with any environment (Fortran
// hosts built with fast-math flush denormals; hosts built to trap errors
// unmask the invalid operation); the control law's bits must not depend on
// it, and the host gets its own environment back exactly, sticky flags
// included.
//
//   {
//     const ostrel::FloatingPointEnvironmentGuard ieee;
//     ...  // binary64 arithmetic as the law states it
//   }      // the host's environment again
//
// On x86-64 the SSE control and status register (MXCSR) is saved and set
// with the intrinsics; the x87 unit, which binary64 code there never uses, is
// left alone unless the host changed its rounding or unmasked one of its
// exceptions, and then saved whole (control word, status word with its
// flags) and given back whole. Elsewhere <cfenv> saves and restores the
// environment.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#include <xmmintrin.h>
#define OSTREL_GUARD_X86_64 1
#endif

namespace ostrel {

class FloatingPointEnvironmentGuard {
 public:
  FloatingPointEnvironmentGuard() noexcept { enter(); }
  ~FloatingPointEnvironmentGuard() { leave(); }
  FloatingPointEnvironmentGuard(const FloatingPointEnvironmentGuard &) = delete;
  FloatingPointEnvironmentGuard &operator=(const FloatingPointEnvironmentGuard &) = delete;

#if defined(OSTREL_GUARD_X86_64)
  // MXCSR: the six exception masks set, round to nearest, FTZ and DAZ clear,
  // no flag.
  static constexpr unsigned kIeeeMxcsr = 0x1F80U;
  // x87 control word bits that change a result or trap: the six exception
  // masks (all set in the default) and the rounding control (nearest: 0).
  static constexpr uint16_t kX87RoundingAndMasks = 0x0C3FU;
  static constexpr uint16_t kX87DefaultRoundingAndMasks = 0x003FU;

 private:
  void enter() noexcept {
    hostMxcsr_ = _mm_getcsr();
    _mm_setcsr(kIeeeMxcsr);
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    x87Saved_ = (control & kX87RoundingAndMasks) != kX87DefaultRoundingAndMasks;
    if (x87Saved_) {
      // fnstenv saves control, status and tag words; fninit then gives the
      // default control word with nothing raised (the register stack is empty
      // at a call, as the calling convention requires).
      __asm__ volatile("fnstenv %0\n\tfninit" : "=m"(x87Environment_));
    }
  }
  void leave() noexcept {
    if (x87Saved_) {
      __asm__ volatile("fldenv %0" : : "m"(x87Environment_));
    }
    _mm_setcsr(hostMxcsr_);
  }

  unsigned hostMxcsr_;
  bool x87Saved_;
  unsigned char x87Environment_[28];
#else
 private:
  void enter() noexcept {
    std::fegetenv(&host_);
    std::fesetenv(FE_DFL_ENV);
  }
  void leave() noexcept { std::fesetenv(&host_); }

  std::fenv_t host_;
#endif
};

}  // namespace ostrel
