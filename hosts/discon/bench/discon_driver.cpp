// Runs a Bladed-style controller library for callgrind (bench/discon_callgrind.sh):
//   discon_driver LIBRARY PARAMETER_FILE COUNT
// loads LIBRARY by path, makes the first call with PARAMETER_FILE and 1000
// warm-up steps, then COUNT steps. Counting the instructions of COUNT and of
// 2 COUNT and taking the difference gives the cost of COUNT calls without the
// start.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "discon_run.hpp"
#include "hosts/common/library_handle.hpp"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: discon_driver LIBRARY PARAMETER_FILE COUNT\n");
    return 2;
  }
  const long count = std::strtol(argv[3], nullptr, 10);
  try {
    const ostrel::host::LibraryHandle library(argv[1]);
    auto *discon = reinterpret_cast<DisconFunction *>(library.require("DISCON"));
    ostrel::discon::bench::DisconRun run(argv[2], discon);
    for (long i = 0; i < 1000 + count; ++i) {
      run.step();
    }
    if (run.fail() < 0) {
      std::fprintf(stderr, "discon_driver: the controller failed: %s\n", run.message());
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "discon_driver: %s\n", e.what());
    return 1;
  }
  return 0;
}
