// Runs another program and waits for it: the plot step's Python.
#pragma once

#include <string>
#include <vector>

namespace ostrel::sim {

// Runs argv[0] (searched on PATH) with the arguments; returns its exit status,
// or -1 when it could not be started. `quiet` sends its output to nowhere.
int run_program(const std::vector<std::string> &argv, bool quiet);

}  // namespace ostrel::sim
