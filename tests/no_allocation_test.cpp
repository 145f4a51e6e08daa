// The library allocates nothing: every call of malloc, calloc, realloc, free
// and operator new and delete is counted while a freshly loaded copy of the
// exported library initializes and runs a million steps, and the count must
// stay zero.
//
// Counting: in a plain build this program defines the allocation functions
// itself, and the dynamic linker binds every caller in the process to them,
// the loaded library included; they forward to the C library's allocator.
// Under AddressSanitizer the sanitizer owns those functions, so its allocator
// hooks count instead. Either way a positive control shows the counters see
// calls made from another shared object.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "support/bits.hpp"
#include "support/loaded_library.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_UNDER_ASAN 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void count(std::atomic<long> &counter) {
  if (counting.load(std::memory_order_relaxed)) {
    counter.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

#if defined(OSTREL_UNDER_ASAN)

// the sanitizer runtime's allocator hooks (declared here: gcc ships no header for them)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void *, size_t),
                                                         void (*onRelease)(const volatile void *));

namespace {
void on_allocation(const volatile void *, size_t) { count(allocations); }
void on_release(const volatile void *) { count(releases); }
void install_counters() { __sanitizer_install_malloc_and_free_hooks(on_allocation, on_release); }
}  // namespace

#else  // the allocation functions of this program replace the C library's

extern "C" {
// the C library's own allocator, under the names it keeps beside the public ones
void *__libc_malloc(size_t) noexcept;
void *__libc_calloc(size_t, size_t) noexcept;
void *__libc_realloc(void *, size_t) noexcept;
void __libc_free(void *) noexcept;

void *malloc(size_t size) noexcept {
  count(allocations);
  return __libc_malloc(size);
}
void *calloc(size_t n, size_t size) noexcept {
  count(allocations);
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t size) noexcept {
  count(allocations);
  return __libc_realloc(p, size);
}
void free(void *p) noexcept {
  if (p != nullptr) {
    count(releases);
  }
  __libc_free(p);
}
}  // extern "C"

namespace {
void *counted_new(size_t size) {
  count(allocations);
  void *p = __libc_malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
void counted_delete(void *p) {
  if (p != nullptr) {
    count(releases);
  }
  __libc_free(p);
}
void install_counters() {}
}  // namespace

void *operator new(size_t size) { return counted_new(size); }
void *operator new[](size_t size) { return counted_new(size); }
void operator delete(void *p) noexcept { counted_delete(p); }
void operator delete[](void *p) noexcept { counted_delete(p); }
void operator delete(void *p, size_t) noexcept { counted_delete(p); }
void operator delete[](void *p, size_t) noexcept { counted_delete(p); }

#endif

namespace {

// Counts the allocation calls of everything in the process between its
// construction and stop().
class AllocationWindow {
 public:
  AllocationWindow() {
    install_counters();
    allocations = 0;
    releases = 0;
    counting = true;
  }
  ~AllocationWindow() { counting = false; }
  void stop() { counting = false; }
  long allocationCalls() const { return allocations; }
  long releaseCalls() const { return releases; }
};

// The counters see an allocation made inside another shared object (strdup
// lives in the C library) and one made through the symbol a loaded library
// would bind to: without this, a zero count would prove nothing.
TEST(NoAllocation, CountersSeeCallsFromOtherSharedObjects) {
  using Malloc = void *(*)(size_t);
  const auto boundMalloc = reinterpret_cast<Malloc>(dlsym(RTLD_DEFAULT, "malloc"));
  ASSERT_NE(boundMalloc, nullptr);

  // through a volatile pointer, so the compiler cannot expand strdup inline
  char *(*volatile duplicate)(const char *) = strdup;

  AllocationWindow window;
  char *copy = duplicate("rotor");
  void *block = boundMalloc(16);
  std::free(copy);
  std::free(block);
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 2);
  EXPECT_EQ(window.releaseCalls(), 2);
}

// Measurements that sweep all three regions, both sides of the strong-wind
// threshold and both pitch bounds, with a non-finite value now and then.
Ostrel_Inputs measurement(long k) {
  const double t = static_cast<double>(k) * 0.01;
  Ostrel_Inputs u;
  u.RotorSpeed = 4.2 + 1.8 * std::sin(t * 0.05) + 0.3 * std::sin(t * 1.3);
  u.WindSpeed = 13.0 + 10.5 * std::sin(t * 0.011);
  if (k % 100000 == 99999) {
    u.WindSpeed = std::numeric_limits<double>::quiet_NaN();
  }
  if (k % 250000 == 249000) {
    u.RotorSpeed = std::numeric_limits<double>::infinity();
  }
  return u;
}

TEST(NoAllocation, InitializeAndAMillionStepsAllocateNothing) {
  LoadedLibrary lib;
  constexpr long kSteps = 1000000;

  AllocationWindow window;
  lib.initialize();
  for (long k = 0; k < kSteps; ++k) {
    *lib.u = measurement(k);
    lib.step();
    if (k % 250000 == 249500) {
      lib.initialize();  // repairs the torque loop after the infinite rotor speed
    }
  }
  lib.terminate();
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 0);
  EXPECT_EQ(window.releaseCalls(), 0);
  // the loop really drove the controller
  EXPECT_BITS(lib.y->TorqueCmd, lib.dw->TorqueRate_state);
  EXPECT_FALSE(testing_bits::same(lib.dw->WindFilter_state, 10.0));
}

TEST(NoAllocation, LookupRoutinesAllocateNothing) {
  LoadedLibrary lib;
  const Ostrel_Parameters &par = *lib.constP;
  const auto search = reinterpret_cast<decltype(&binsearch_u32d_prevIdx)>(lib.symbol("binsearch_u32d_prevIdx"));
  const auto prelookup = reinterpret_cast<decltype(&plook_bincp)>(lib.symbol("plook_bincp"));
  const auto indexLookup = reinterpret_cast<decltype(&plook_u32d_binckpa)>(lib.symbol("plook_u32d_binckpa"));
  const auto linear = reinterpret_cast<decltype(&look1_pbinlcpw)>(lib.symbol("look1_pbinlcpw"));
  const auto derivs = reinterpret_cast<decltype(&rt_Spline2Derivd)>(lib.symbol("rt_Spline2Derivd"));
  const auto spline = reinterpret_cast<decltype(&look_SplNBinCSd)>(lib.symbol("look_SplNBinCSd"));
  const auto evaluate = reinterpret_cast<decltype(&intrp_NSpld)>(lib.symbol("intrp_NSpld"));
  lib.initialize();
  double sweep[72];
  double secondDerivs[72];

  AllocationWindow window;
  for (int k = 0; k < 1000; ++k) {
    const double wind = 2.0 + 0.025 * k;
    uint32_t cell = 0U;
    double fraction = 0.0;
    if (wind > par.SpeedRef_bp[0] && par.SpeedRef_bp[148] > wind) {
      search(wind, par.SpeedRef_bp, static_cast<uint32_t>(k) % 149U, 148U);
    }
    prelookup(wind, par.MinPitch_bp, 71U, &fraction, &cell);
    indexLookup(wind * 0.25, par.Region_bp, 2U, &cell);
    linear(wind, par.SpeedRef_bp, par.SpeedRef_table, &cell, 148U);
    derivs(par.MinPitch_bp, par.MinPitch_table, 72U, sweep, secondDerivs);
    spline(1U, &wind, &lib.dw->MinPitch_splineWork);
    evaluate(1U, &lib.dw->MinPitch_splineWork, 2U);
  }
  window.stop();

  EXPECT_EQ(window.allocationCalls(), 0);
  EXPECT_EQ(window.releaseCalls(), 0);
}

}  // namespace
