// Two or more turbines on one loaded copy of the library, calling from
// threads of their own as a parallel wind-farm host would: whatever the
// timing, exactly one first call is accepted, every other is refused with the
// advice to give each turbine its own copy, and from then on no turbine gets
// demands from the shared copy. Nothing crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discon_library.hpp"
#include "host_emulator.hpp"
#include "reference_turbine.hpp"

namespace {

using ostrel::discon::testing::CallResult;
using ostrel::discon::testing::DisconLibrary;
using ostrel::discon::testing::HostEmulator;

constexpr int kTurbines = 4;
constexpr int kRounds = 100;
constexpr int kStepsPerTurbine = 20;

// Each turbine's thread waits here until all are ready, then calls at once.
class StartingLine {
 public:
  explicit StartingLine(int count) : waiting_(count) {}
  void wait() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) {
    }
  }

 private:
  std::atomic<int> waiting_;
};

bool names_the_shared_copy(const std::string &message) {
  return message.find("its own copy of the library file") != std::string::npos;
}

TEST(DisconThreads, OnlyOneFirstCallOnASharedCopyIsAccepted) {
  for (int round = 0; round < kRounds; ++round) {
    DisconLibrary lib;
    std::vector<std::unique_ptr<HostEmulator>> hosts;
    for (int t = 0; t < kTurbines; ++t) {
      hosts.push_back(std::make_unique<HostEmulator>(lib.discon()));
    }
    std::vector<CallResult> first(kTurbines);
    std::vector<std::vector<CallResult>> steps(kTurbines);
    StartingLine line(kTurbines);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTurbines; ++t) {
      threads.emplace_back([&, t] {
        HostEmulator &host = *hosts[static_cast<std::size_t>(t)];
        host.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
        line.wait();
        first[static_cast<std::size_t>(t)] = host.call(0);
        for (int k = 1; k <= kStepsPerTurbine; ++k) {
          host.set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
          steps[static_cast<std::size_t>(t)].push_back(host.call(1));
        }
      });
    }
    for (std::thread &thread : threads) {
      thread.join();
    }

    int accepted = 0;
    for (int t = 0; t < kTurbines; ++t) {
      const CallResult &r = first[static_cast<std::size_t>(t)];
      if (r.fail >= 0) {
        ++accepted;
      } else {
        EXPECT_TRUE(names_the_shared_copy(r.message)) << "round " << round << ": " << r.message;
      }
    }
    ASSERT_EQ(accepted, 1) << "round " << round;
    // A refused step says why; the refused turbines' steps all come after
    // their refusal, so every one of them is refused.
    for (int t = 0; t < kTurbines; ++t) {
      const bool refusedTurbine = first[static_cast<std::size_t>(t)].fail < 0;
      for (const CallResult &r : steps[static_cast<std::size_t>(t)]) {
        if (r.fail < 0) {
          EXPECT_TRUE(names_the_shared_copy(r.message)) << r.message;
        }
        EXPECT_TRUE(!refusedTurbine || r.fail < 0) << "round " << round << ": a refused turbine got demands";
      }
    }
  }
}

// Steps of two turbines hammering one copy never get through once the second
// turbine has started: the accepted turbine's own steps are refused too.
TEST(DisconThreads, StepsAfterTheRefusalAreRefusedForEveryTurbine) {
  DisconLibrary lib;
  HostEmulator a(lib.discon());
  HostEmulator b(lib.discon());
  a.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  ASSERT_GE(a.call(0).fail, 0);
  b.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  const CallResult refused = b.call(0);
  EXPECT_EQ(refused.fail, -1);
  EXPECT_NE(refused.message.find("second first call (status 0)"), std::string::npos) << refused.message;
  EXPECT_TRUE(names_the_shared_copy(refused.message)) << refused.message;
  ostrel::discon::testing::expect_no_record_written(refused, "second first call");
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (HostEmulator *host : {&a, &b}) {
    threads.emplace_back([host, &accepted] {
      for (int k = 1; k <= 200; ++k) {
        host->set_measurements(ostrel::discon::testing::turbine_run(k, 0.0, 1.0));
        const CallResult r = host->call(1);
        if (r.fail >= 0) {
          ++accepted;
        }
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(accepted.load(), 0);
  // a final call frees the copy for a new run
  EXPECT_EQ(a.call(-1).fail, 0);
  a.set_measurements(ostrel::discon::testing::turbine_run(0, 0.0, 1.0));
  EXPECT_GE(a.call(0).fail, 0);
}

}  // namespace
