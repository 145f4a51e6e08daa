// The plot step: a small matplotlib script of the project turns the CSV into
// a PNG. It needs a Python that can import matplotlib; Debian's
// python3-matplotlib serves /usr/bin/python3, which is tried before the
// python3 found on PATH (often another Python that cannot see it).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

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

// Runs the plot script with the first of `preferred` (when given),
// /usr/bin/python3 and python3 on PATH that can import matplotlib: a Python
// that cannot be started or whose script answers kNoMatplotlibStatus gives
// way to the next (no separate probe, which would start Python and import
// matplotlib once more). Throws PlotError saying what to install when none
// can, or when the script fails.
void make_plot(const std::optional<std::string> &preferred, const std::string &script, const std::string &csvPath,
               const std::string &pngPath, const std::string &title);

}  // namespace ostrel::sim
