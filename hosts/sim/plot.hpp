// The plot step: a small matplotlib script of the project turns the reduced
// series (plot_reduction.hpp) into a PNG. It needs a Python that can import
// matplotlib; Debian's python3-matplotlib serves /usr/bin/python3, which is
// tried before the python3 found on PATH (often another Python that cannot
// see it).
//
// Python and matplotlib take about half a second to start, so the script is
// started with the run and imports them while the simulation runs; it then
// waits for its data on standard input.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::sim {

class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plot script that came with the program: beside it, else in the data
// folder at the place an installation (and this build tree) gives it.
std::string default_plot_script();

// The plot script's exit status when its Python cannot import matplotlib.
constexpr int kNoMatplotlibStatus = 69;  // EX_UNAVAILABLE of sysexits.h

// The plot script at work: `plot_sim.py - PNG --title TITLE`, its data on
// standard input. Pythons are tried in order: `preferred` when given, else
// /usr/bin/python3, then python3 on PATH; one that cannot be started or whose
// script answers kNoMatplotlibStatus gives way to the next. A process still
// running when this object goes (an error, a stop) is ended.
class PlotProcess {
 public:
  PlotProcess(const std::optional<std::string> &preferred, std::string script, std::string pngPath,
              std::string title);
  ~PlotProcess();
  PlotProcess(const PlotProcess &) = delete;
  PlotProcess &operator=(const PlotProcess &) = delete;

  // Hands the data to the script and waits for the PNG. Throws PlotError
  // saying what to install when no Python can, or when the script fails.
  void draw(const std::string &data);

 private:
  bool start(const std::string &python);  // false: it could not be started
  int finish(const std::string &data);    // the script's exit status, -1 when it died by a signal
  void stop();

  std::vector<std::string> candidates_;
  std::size_t next_ = 0;
  std::string script_;
  std::string pngPath_;
  std::string title_;
  long pid_ = 0;
  int input_ = -1;  // the write end of the script's standard input
};

}  // namespace ostrel::sim
