// Partial outputs removed when the user stops a tool (Ctrl-C, SIGTERM, or
// SIGHUP when its terminal closes): every output being written is registered
// here, and the signal handler removes each one, stops the helper process a
// tool may be running, says how far the run got and ends the process with
// the signal, so that no half-written file and no orphan is left behind.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace ostrel::host {

namespace partial_detail {

constexpr std::size_t kSlots = 16;
constexpr std::size_t kPathSize = 4096;

struct State {
  std::atomic<bool> used[kSlots] = {};
  char paths[kSlots][kPathSize] = {};
  char tool[64] = "";
  char unit[64] = "";
  char phase[96] = "";
  std::atomic<std::uint64_t> progress{0};
  std::atomic<long> child{0};
};

inline State &state() {
  static State s;
  return s;
}

// Only async-signal-safe calls below: write, unlink, signal, raise.
inline void say(const char *text) {
#if defined(_WIN32)
  (void)_write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
  (void)!::write(2, text, std::strlen(text));
#endif
}

inline void say_number(std::uint64_t n) {
  char digits[24];
  std::size_t k = sizeof digits;
  digits[--k] = '\0';
  do {
    digits[--k] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 && k > 0);
  say(digits + k);
}

inline const char *stop_reason(int signal) {
  if (signal == SIGINT) return ": interrupted";
#if defined(SIGHUP)
  if (signal == SIGHUP) return ": stopped by SIGHUP (its terminal closed)";
#endif
  if (signal == SIGTERM) return ": stopped by SIGTERM";
  return ": stopped by a signal";
}

inline void on_stop_signal(int signal) {
  State &s = state();
#if !defined(_WIN32)
  const long child = s.child.load();
  if (child > 0) ::kill(static_cast<pid_t>(child), SIGTERM);
#endif
  bool removed = false;
  for (std::size_t k = 0; k < kSlots; ++k) {
    if (s.used[k].load()) {
#if defined(_WIN32)
      _unlink(s.paths[k]);
#else
      ::unlink(s.paths[k]);
#endif
      removed = true;
    }
  }
  say("\n");
  say(s.tool);
  say(stop_reason(signal));
  if (s.phase[0] != '\0') {
    say(" ");
    say(s.phase);
  }
  if (s.unit[0] != '\0') {
    say(" after ");
    say_number(s.progress.load());
    say(" ");
    say(s.unit);
  }
  say(removed ? "; partial outputs removed\n" : "\n");
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace partial_detail

// The signals that stop a tool this way.
inline const int *stop_signals(std::size_t &count) {
#if defined(SIGHUP)
  static const int signals[] = {SIGINT, SIGTERM, SIGHUP};
#else
  static const int signals[] = {SIGINT, SIGTERM};
#endif
  count = sizeof signals / sizeof signals[0];
  return signals;
}

// Installs the handler for SIGINT, SIGTERM and SIGHUP; `tool` starts its message.
inline void remove_partial_files_on_stop(const char *tool) {
  partial_detail::State &s = partial_detail::state();
  std::snprintf(s.tool, sizeof s.tool, "%s", tool);
  std::size_t count = 0;
  const int *signals = stop_signals(count);
  for (std::size_t k = 0; k < count; ++k) std::signal(signals[k], partial_detail::on_stop_signal);
}

// What the tool is doing, for the message after a stop ("while drawing the
// plot"); empty while it does its main work.
inline void set_progress_phase(const char *phase) {
  partial_detail::State &s = partial_detail::state();
  std::snprintf(s.phase, sizeof s.phase, "%s", phase);
}

// A helper process that a stop ends with SIGTERM (0: none).
inline void set_child_process(long pid) { partial_detail::state().child.store(pid); }

// Holds the stop signals back while a group of outputs takes its place, so
// that a stop sees the earlier run's files or this run's, never a mix; a
// signal that came meanwhile acts when the group is done.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
#if !defined(_WIN32)
    sigset_t held;
    sigemptyset(&held);
    std::size_t count = 0;
    const int *signals = stop_signals(count);
    for (std::size_t k = 0; k < count; ++k) sigaddset(&held, signals[k]);
    sigprocmask(SIG_BLOCK, &held, &previous_);
#endif
  }
  ~StopSignalsHeld() {
#if !defined(_WIN32)
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
#endif
  }
  StopSignalsHeld(const StopSignalsHeld &) = delete;
  StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

 private:
#if !defined(_WIN32)
  sigset_t previous_;
#endif
};

// What the message after a stop counts ("rows written", "s simulated"), and the count.
inline void set_progress_unit(const char *unit) {
  partial_detail::State &s = partial_detail::state();
  std::snprintf(s.unit, sizeof s.unit, "%s", unit);
}
inline void set_progress(std::uint64_t count) {
  partial_detail::state().progress.store(count, std::memory_order_relaxed);
}

// Registers a partial file; returns its slot, or -1 when every slot is taken
// or the path is too long (the file is then only removed by its owner).
inline int register_partial_file(const std::string &path) {
  partial_detail::State &s = partial_detail::state();
  if (path.size() >= partial_detail::kPathSize) {
    return -1;
  }
  for (std::size_t k = 0; k < partial_detail::kSlots; ++k) {
    if (!s.used[k].load()) {
      std::memcpy(s.paths[k], path.c_str(), path.size() + 1);
      s.used[k].store(true);
      return static_cast<int>(k);
    }
  }
  return -1;
}

inline void release_partial_file(int slot) {
  if (slot >= 0) {
    partial_detail::state().used[static_cast<std::size_t>(slot)].store(false);
  }
}

}  // namespace ostrel::host
