// A Windows test host as a simulation is one: loads Ostrel_win64.dll with
// LoadLibrary and finds every exported symbol with GetProcAddress; then checks
// the load-time contents and replays golden trajectories bit for bit, each on
// a fresh load of the DLL (the previous one freed).
//
//   golden_host DLL GOLDEN_CSV...
#include <cstdio>
#include <stdexcept>
#include <string>

#include "golden_replay.hpp"
#include "hosts/common/bound_exports.hpp"
#include "hosts/common/library_handle.hpp"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: golden_host DLL GOLDEN_CSV...\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const ostrel::host::LibraryHandle dll(argv[1]);
      const std::string missing = ostrel::host::missing_exports(dll);
      if (!missing.empty()) {
        throw std::runtime_error(dll.path() + " does not export " + missing);
      }
      const ostrel::host::BoundExports controller = ostrel::host::bind_exports(dll);
      ostrel::testing::check_load_time_contents(controller);
      const std::size_t rows = ostrel::testing::replay(controller, argv[i]);
      std::printf("%s: %zu rows bit-identical\n", argv[i], rows);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "golden_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
