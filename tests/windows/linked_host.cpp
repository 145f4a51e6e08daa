// A Windows test host linked with the import library of Ostrel_win64.dll: the
// loader binds the entry points and the records (declared dllimport by
// Ostrel.h) when the program starts. Checks the load-time contents and
// replays one golden trajectory bit for bit.
//
//   linked_host GOLDEN_CSV
#include <cstdio>
#include <stdexcept>

#include "golden_replay.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: linked_host GOLDEN_CSV\n");
    return 2;
  }
  ostrel::host::BoundExports controller;
  controller.initialize = Ostrel_initialize;
  controller.step = Ostrel_step;
  controller.terminate = Ostrel_terminate;
  controller.u = &Ostrel_U;
  controller.y = &Ostrel_Y;
  controller.dw = &Ostrel_DW;
  controller.constP = &Ostrel_ConstP;
  controller.modelRecord = &Ostrel_M_;
  controller.modelPointer = &Ostrel_M;
  try {
    ostrel::testing::check_load_time_contents(controller);
    const std::size_t rows = ostrel::testing::replay(controller, argv[1]);
    std::printf("%s: %zu rows bit-identical\n", argv[1], rows);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "linked_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
