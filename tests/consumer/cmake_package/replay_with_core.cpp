// A C++ project built on the installed static core (Ostrel::core) with
// optimisation flags of its own that would contract and reassociate: replays
// golden trajectories bit for bit, and checks that the core's arithmetic
// rules reached this project's own translation units.
#include <ostrel/controller.hpp>

#include <cinttypes>
#include <cstdio>

#include "golden_rows.h"

namespace {

#ifdef __FAST_MATH__
#error "linking Ostrel::core must bring -fno-fast-math"
#endif

// (1 + 2^-27)(1 - 2^-27) - 1: two roundings give 0, a fused multiply-add
// gives -2^-54. This file is compiled with -ffp-contract=fast; the core's
// -ffp-contract=off must win.
bool multiply_add_is_not_fused() {
  volatile double a = 1.0 + 0x1p-27;
  volatile double b = 1.0 - 0x1p-27;
  volatile double c = -1.0;
  const double r = a * b + c;
  return double_to_bits(r) == 0;
}

bool replay(ostrel::Controller &controller, const char *path) {
  GoldenFile g;
  if (golden_open(&g, path) != 0) return false;
  controller.reset();
  GoldenRow row;
  long steps = 0;
  int status;
  while ((status = golden_next(&g, &row)) == 1) {
    ostrel::Commands commands{};
    if (row.isStep) {
      commands = controller.step(bits_to_double(row.rotorSpeedBits), bits_to_double(row.windSpeedBits)).commands;
      steps++;
    } else {
      controller.initialize();
      commands = {controller.outputs().PitchCmd, controller.outputs().TorqueCmd};
    }
    const uint64_t pitch = double_to_bits(commands.pitchDeg);
    const uint64_t torque = double_to_bits(commands.torqueNm);
    if (!same_value(pitch, row.pitchCmdBits) || !same_value(torque, row.torqueCmdBits)) {
      std::fprintf(stderr, "%s:%ld: commands %016" PRIx64 " %016" PRIx64 ", expected %016" PRIx64 " %016" PRIx64 "\n",
                   path, row.line, pitch, torque, row.pitchCmdBits, row.torqueCmdBits);
      status = -1;
      break;
    }
  }
  golden_close(&g);
  if (status != 0) return false;
  std::printf("%s: %ld steps, every command bit for bit\n", path, steps);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!multiply_add_is_not_fused()) {
    std::fprintf(stderr, "a * b + c was fused: the core's -ffp-contract=off did not reach this project\n");
    return 1;
  }
  ostrel::Controller controller;
  for (int i = 1; i < argc; i++) {
    if (!replay(controller, argv[i])) return 1;
  }
  return 0;
}
