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

// The first of `preferred` (when given), /usr/bin/python3 and python3 on PATH
// that imports matplotlib; throws PlotError saying what to install otherwise.
std::string find_plotting_python(const std::optional<std::string> &preferred);

void make_plot(const std::string &python, const std::string &script, const std::string &csvPath,
               const std::string &pngPath, const std::string &title);

}  // namespace ostrel::sim
