/* A C99 host of the installed C API: one instance, created on the heap,
 * replays golden trajectories and gives every step's commands bit for bit
 * (rows of initialization have no commands to read through this API). */
#include <inttypes.h>
#include <ostrel/ostrel.h>
#include <stdio.h>
#include <string.h>

#include "golden_rows.h"

/* Returns 1 when the whole file matched, else 0. Inside, status steers the loop: 1 means go on, 0
   that golden_next found no further line, -1 that a call or a comparison failed. A failed reset
   starts it at -1, so no row is read but the file is still closed. */
static int replay(ostrel_instance *instance, const char *path) {
  GoldenFile g;
  if (golden_open(&g, path) != 0) return 0;
  int status = ostrel_reset(instance) == OSTREL_OK ? 1 : -1;
  GoldenRow row;
  long steps = 0;
  while (status == 1 && (status = golden_next(&g, &row)) == 1) {
    if (!row.isStep) {
      if (ostrel_initialize(instance) != OSTREL_OK) status = -1;
      continue;
    }
    const ostrel_inputs in = {bits_to_double(row.rotorSpeedBits), bits_to_double(row.windSpeedBits)};
    ostrel_outputs out;
    if (ostrel_step(instance, &in, &out) != OSTREL_OK) {
      status = -1;
      break;
    }
    steps++;
    const uint64_t pitch = double_to_bits(out.pitch_command_deg);
    const uint64_t torque = double_to_bits(out.torque_command_nm);
    if (!same_value(pitch, row.pitchCmdBits) || !same_value(torque, row.torqueCmdBits)) {
      fprintf(stderr, "%s:%ld: commands %016" PRIx64 " %016" PRIx64 ", expected %016" PRIx64 " %016" PRIx64 "\n",
              path, row.line, pitch, torque, row.pitchCmdBits, row.torqueCmdBits);
      /* The loop condition tests status before it reads another row, so this ends the replay
         without a break. */
      status = -1;
    }
  }
  golden_close(&g);
  if (status != 0) {
    fprintf(stderr, "%s: the replay through the C API failed\n", path);
    return 0;
  }
  printf("%s: %ld steps through the C API, every command bit for bit\n", path, steps);
  return 1;
}

#ifndef OSTREL_PACKAGE_VERSION
#error "OSTREL_PACKAGE_VERSION must give the version the package (CMake or pkg-config) reports"
#endif

/* Checks the version, then replays the files in order on a single instance and stops at the first
   failure. Each replay starts with a reset, so one file's end state is not meant to reach the
   next. Without arguments, a matching version and a created instance are enough for success. */
int main(int argc, char **argv) {
  if (strcmp(ostrel_version(), OSTREL_PACKAGE_VERSION) != 0) {
    fprintf(stderr, "the installed C API is version %s, its package says %s\n", ostrel_version(),
            OSTREL_PACKAGE_VERSION);
    return 1;
  }
  ostrel_instance *instance = ostrel_create();
  if (!instance) return 1;
  int ok = 1;
  for (int i = 1; i < argc && ok; i++) ok = replay(instance, argv[i]);
  ostrel_destroy(instance);
  return ok ? 0 : 1;
}
