/*
 * Picks a Python interpreter by test-importing matplotlib in each candidate, then runs the plot
 * script with a chosen interpreter as a child process. Both steps judge success by exit status 0
 * alone and report failure as PlotError. make_plot() does not probe the interpreter it is given.
 */
#include "plot.hpp"

#include <vector>

#include "process.hpp"

namespace ostrel::sim {

namespace {
bool imports_matplotlib(const std::string &python) {
  return run_program({python, "-c", "import matplotlib"}, true) == 0;
}
}  // namespace

std::string find_plotting_python(const std::optional<std::string> &preferred) {
  std::vector<std::string> candidates;
  if (preferred) {
    // A preferred interpreter is the sole candidate: if it cannot import matplotlib, the search
    // fails rather than falling back to another.
    candidates.push_back(*preferred);
  } else {
    candidates = {"/usr/bin/python3", "python3"};
  }
  for (const std::string &python : candidates) {
    if (imports_matplotlib(python)) return python;
  }
  std::string tried;
  // With the default candidates this gives "/usr/bin/python3, python3".
  for (const std::string &python : candidates) tried += (tried.empty() ? "" : ", ") + python;
  throw PlotError("no Python that can import matplotlib (tried " + tried +
                  "); install Debian's python3-matplotlib (apt-get install python3-matplotlib, for "
                  "/usr/bin/python3) or pass --python with a Python that has matplotlib");
}

void make_plot(const std::string &python, const std::string &script, const std::string &csvPath,
               const std::string &pngPath, const std::string &title) {
  const int status = run_program({python, script, csvPath, pngPath, "--title", title}, false);
  if (status != 0) {
    throw PlotError(pngPath + ": the plot script " + script + " failed (exit status " + std::to_string(status) +
                    ", run by " + python + ")");
  }
}

}  // namespace ostrel::sim
