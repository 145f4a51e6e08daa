// Counts every call of malloc, calloc, realloc, free and operator new and
// delete in the process, for the tests that prove a library allocates nothing.
//
// Counting: in a plain build this header defines the allocation functions for
// the program that includes it, and the dynamic linker binds every caller in
// the process to them, loaded libraries included; they forward to the C
// library's allocator. Under AddressSanitizer the sanitizer owns those
// functions, so its allocator hooks count instead.
//
// Include it from exactly one source file of a test program: it defines the
// program's allocation functions.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_UNDER_ASAN 1
#endif
#endif

namespace ostrel::testing::allocation_counting {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
inline std::atomic<long> releases{0};

inline void count(std::atomic<long> &counter) {
  if (counting.load(std::memory_order_relaxed)) {
    counter.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace ostrel::testing::allocation_counting

#if defined(OSTREL_UNDER_ASAN)

// the sanitizer runtime's allocator hooks (declared here: gcc ships no header for them)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void *, size_t),
                                                         void (*onRelease)(const volatile void *));

namespace ostrel::testing::allocation_counting {
inline void on_allocation(const volatile void *, size_t) { count(allocations); }
inline void on_release(const volatile void *) { count(releases); }
inline void install_counters() { __sanitizer_install_malloc_and_free_hooks(on_allocation, on_release); }
}  // namespace ostrel::testing::allocation_counting

#else  // the allocation functions of this program replace the C library's

extern "C" {
// the C library's own allocator, under the names it keeps beside the public ones
void *__libc_malloc(size_t) noexcept;
void *__libc_calloc(size_t, size_t) noexcept;
void *__libc_realloc(void *, size_t) noexcept;
void __libc_free(void *) noexcept;

void *malloc(size_t size) noexcept {
  ostrel::testing::allocation_counting::count(ostrel::testing::allocation_counting::allocations);
  return __libc_malloc(size);
}
void *calloc(size_t n, size_t size) noexcept {
  ostrel::testing::allocation_counting::count(ostrel::testing::allocation_counting::allocations);
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t size) noexcept {
  ostrel::testing::allocation_counting::count(ostrel::testing::allocation_counting::allocations);
  return __libc_realloc(p, size);
}
void free(void *p) noexcept {
  if (p != nullptr) {
    ostrel::testing::allocation_counting::count(ostrel::testing::allocation_counting::releases);
  }
  __libc_free(p);
}
}  // extern "C"

namespace ostrel::testing::allocation_counting {
inline void *counted_new(size_t size) {
  count(allocations);
  void *p = __libc_malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
inline void counted_delete(void *p) {
  if (p != nullptr) {
    count(releases);
  }
  __libc_free(p);
}
inline void install_counters() {}
}  // namespace ostrel::testing::allocation_counting

void *operator new(size_t size) { return ostrel::testing::allocation_counting::counted_new(size); }
void *operator new[](size_t size) { return ostrel::testing::allocation_counting::counted_new(size); }
void operator delete(void *p) noexcept { ostrel::testing::allocation_counting::counted_delete(p); }
void operator delete[](void *p) noexcept { ostrel::testing::allocation_counting::counted_delete(p); }
void operator delete(void *p, size_t) noexcept { ostrel::testing::allocation_counting::counted_delete(p); }
void operator delete[](void *p, size_t) noexcept { ostrel::testing::allocation_counting::counted_delete(p); }

#endif

namespace ostrel::testing {

// Counts the allocation calls of everything in the process between its
// construction and stop().
class AllocationWindow {
 public:
  AllocationWindow() {
    allocation_counting::install_counters();
    allocation_counting::allocations = 0;
    allocation_counting::releases = 0;
    allocation_counting::counting = true;
  }
  ~AllocationWindow() { allocation_counting::counting = false; }
  void stop() { allocation_counting::counting = false; }
  long allocationCalls() const { return allocation_counting::allocations; }
  long releaseCalls() const { return allocation_counting::releases; }
};

// The calls a window sees of an allocation made inside another shared object
// (strdup lives in the C library) and one made through the symbol a loaded
// library would bind to, each freed again: two of each when the counters see
// them all. Without this control, a zero count would prove nothing.
struct CountedCalls {
  long allocations;
  long releases;
};

inline CountedCalls count_calls_from_other_shared_objects() {
  using Malloc = void *(*)(size_t);
  const auto boundMalloc = reinterpret_cast<Malloc>(dlsym(RTLD_DEFAULT, "malloc"));
  if (boundMalloc == nullptr) {
    ADD_FAILURE() << "no malloc is bound in the process";
    return {-1, -1};
  }

  // through a volatile pointer, so the compiler cannot expand strdup inline
  char *(*volatile duplicate)(const char *) = strdup;

  AllocationWindow window;
  char *copy = duplicate("rotor");
  void *block = boundMalloc(16);
  std::free(copy);
  std::free(block);
  window.stop();
  return {window.allocationCalls(), window.releaseCalls()};
}

}  // namespace ostrel::testing
