// The exported entry point: one adapter, one controller, per loaded copy of
// the library. Nothing escapes to the host but aviFAIL and the message.
//
// Every call runs in the IEEE default floating-point environment and gives
// the host its own back. Calls are taken one at a time: two turbines that share one loaded copy
// from two threads meet in the adapter's order of calls, where the second
// first call is refused, instead of racing through its state.
#include "discon.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "adapter.hpp"
#include "guard/floating_point_environment.hpp"
#include "message.hpp"
#include "swap_records.hpp"

namespace {
ostrel::discon::Adapter &the_adapter() {
  static ostrel::discon::Adapter adapter;
  return adapter;
}

// Calls one at a time. Two threads in one loaded copy are a host's mistake
// that the adapter refuses at the second first call, so the lock is almost
// never contended: taking it is one exchange, and a caller that finds it
// taken yields until it is free.
class CallLock {
 public:
  void lock() noexcept {
    while (taken_.exchange(true, std::memory_order_acquire)) {
      std::this_thread::yield();
    }
  }
  void unlock() noexcept { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

CallLock g_oneCallAtATime;

// Holds the lock for a scope, also when the call throws.
class HeldLock {
 public:
  explicit HeldLock(CallLock &lock) noexcept : lock_(lock) { lock_.lock(); }
  ~HeldLock() { lock_.unlock(); }
  HeldLock(const HeldLock &) = delete;
  HeldLock &operator=(const HeldLock &) = delete;

 private:
  CallLock &lock_;
};

// The adapter's answer to one call; whatever escapes it becomes a fatal error.
ostrel::discon::Outcome call_adapter(float *avrSWAP, const char *accINFILE) noexcept {
  try {
    const HeldLock lock(g_oneCallAtATime);
    return the_adapter().call(avrSWAP, accINFILE);
  } catch (const std::exception &e) {
    return {-1, std::string("internal error: ") + e.what()};
  } catch (...) {
    return {-1, "internal error"};
  }
}

}  // namespace

extern "C" OSTREL_DISCON_API void DISCON(float *avrSWAP, int *aviFAIL, const char *accINFILE, char * /*avcOUTNAME*/,
                                         char *avcMSG) {
  if (avrSWAP == nullptr || aviFAIL == nullptr) {
    return;  // nothing to read and nowhere to answer
  }
  // the law's bits whatever the host's rounding, flushing or traps
  const ostrel::FloatingPointEnvironmentGuard ieee;
  const ostrel::discon::Outcome outcome = call_adapter(avrSWAP, accINFILE);
  *aviFAIL = outcome.fail;
  ostrel::discon::write_message(avcMSG, ostrel::discon::read_record(avrSWAP, ostrel::discon::record::MessageCapacity),
                               outcome.message);
}
