#include "plot.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "process.hpp"

#ifndef OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM
#error "OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM must give the plot script's path relative to the program's folder"
#endif

namespace ostrel::sim {

namespace {
namespace fs = std::filesystem;
}  // namespace

std::string default_plot_script() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "plot_sim.py";
  const fs::path folder = program.parent_path();
  const fs::path beside = folder / "plot_sim.py";
  if (fs::is_regular_file(beside, error)) return beside.string();
  return (folder / OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM).lexically_normal().string();
}

void make_plot(const std::optional<std::string> &preferred, const std::string &script, const std::string &csvPath,
               const std::string &pngPath, const std::string &title) {
  std::vector<std::string> candidates;
  if (preferred) {
    candidates.push_back(*preferred);
  } else {
    candidates = {"/usr/bin/python3", "python3"};
  }
  for (const std::string &python : candidates) {
    const int status = run_program({python, script, csvPath, pngPath, "--title", title}, false);
    if (status == 0) return;
    if (status == -1 || status == kNoMatplotlibStatus) continue;  // not started, or no matplotlib there
    throw PlotError(pngPath + ": the plot script " + script + " failed (exit status " + std::to_string(status) +
                    ", run by " + python + ")");
  }
  std::string tried;
  for (const std::string &python : candidates) tried += (tried.empty() ? "" : ", ") + python;
  throw PlotError("no Python that can import matplotlib (tried " + tried +
                  "); install Debian's python3-matplotlib (apt-get install python3-matplotlib, for "
                  "/usr/bin/python3) or pass --python with a Python that has matplotlib");
}

}  // namespace ostrel::sim
