/*
 * Redraws one status line on standard error, throttled twice. The inline step() calls update()
 * only once the count reaches nextCheck_, and update() prints only if enough wall time has passed.
 * shown_ records whether a line is on the screen, which tells finish() if there is anything to
 * erase.
 */
#include "progress.hpp"

#include <cstdio>

#include "simulation.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ostrel::sim {

namespace {
constexpr std::uint64_t stepsBetweenChecks = 10000;  // about 5 ms of computing
constexpr double secondsBetweenUpdates = 0.25;
}  // namespace

bool standard_error_is_terminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressLine::ProgressLine(std::uint64_t steps, bool enabled)
    : steps_(steps), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastShown_(start_) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(std::uint64_t done) {
  // Moved on even when disabled, so a silent run also skips this call for the next 10000 steps.
  nextCheck_ = done + stepsBetweenChecks;
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // lastShown_ begins at the start time, so a run shorter than 0.25 s prints nothing.
  if (std::chrono::duration<double>(now - lastShown_).count() < secondsBetweenUpdates) return;
  lastShown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double simulated = static_cast<double>(done) * controlPeriod;
  const double percent = steps_ == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(steps_);
  std::fprintf(stderr, "\r%5.1f%%  %.0f of %.0f s simulated, %.0fx real time ", percent, simulated,
               static_cast<double>(steps_) * controlPeriod, elapsed > 0.0 ? simulated / elapsed : 0.0);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::finish() {
  if (!shown_) return;
  // Returns to the first column and erases to the end of the line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace ostrel::sim
