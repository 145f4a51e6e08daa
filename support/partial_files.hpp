// Partial outputs removed when the user stops a tool (Ctrl-C, SIGINT, or
// SIGTERM): every output being written is registered here, and the signal
// handler removes each one, says how far the run got and ends the process
// with the signal, so that no half-written file is left behind.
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
#include <unistd.h>
#endif

namespace ostrel_tools {

namespace partial_detail {

constexpr std::size_t kSlots = 16;
constexpr std::size_t kPathSize = 4096;

struct State {
  std::atomic<bool> used[kSlots] = {};
  char paths[kSlots][kPathSize] = {};
  char tool[64] = "";
  char unit[64] = "";
  std::atomic<std::uint64_t> progress{0};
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

inline void on_stop_signal(int signal) {
  State &s = state();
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
  say(signal == SIGINT ? ": interrupted" : ": stopped by a signal");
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

// Installs the handler for SIGINT and SIGTERM; `tool` starts its message.
inline void remove_partial_files_on_stop(const char *tool) {
  partial_detail::State &s = partial_detail::state();
  std::snprintf(s.tool, sizeof s.tool, "%s", tool);
  std::signal(SIGINT, partial_detail::on_stop_signal);
  std::signal(SIGTERM, partial_detail::on_stop_signal);
}

// What the message after a stop counts ("rows written", "s simulated"), and the count.
inline void set_progress_unit(const char *unit) {
  partial_detail::State &s = partial_detail::state();
  std::snprintf(s.unit, sizeof s.unit, "%s", unit);
}
inline void set_progress(std::uint64_t count) { partial_detail::state().progress.store(count); }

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

}  // namespace ostrel_tools
