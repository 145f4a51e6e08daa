/* A host of the installed exported-record library, linked at build time:
 * replays one golden trajectory and compares both commands bit for bit. */
#include <Ostrel.h>
#include <inttypes.h>
#include <stdio.h>

#include "golden_rows.h"

/* Replays the rows through the library's global records: measurements go into Ostrel_U before
   Ostrel_step, and commands are read from Ostrel_Y after each action, initialization included. It
   exits with 2 on wrong usage, and with 1 on a failed open, a malformed row or the first mismatch. */
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s GOLDEN_FILE\n", argv[0]);
    return 2;
  }
  GoldenFile g;
  if (golden_open(&g, argv[1]) != 0) return 1;
  GoldenRow row;
  long steps = 0;
  int status;
  while ((status = golden_next(&g, &row)) == 1) {
    if (row.isStep) {
      Ostrel_U.RotorSpeed = bits_to_double(row.rotorSpeedBits);
      Ostrel_U.WindSpeed = bits_to_double(row.windSpeedBits);
      Ostrel_step();
      steps++;
    } else {
      Ostrel_initialize();
    }
    const uint64_t pitch = double_to_bits(Ostrel_Y.PitchCmd);
    const uint64_t torque = double_to_bits(Ostrel_Y.TorqueCmd);
    if (!same_value(pitch, row.pitchCmdBits) || !same_value(torque, row.torqueCmdBits)) {
      fprintf(stderr, "%s:%ld: commands %016" PRIx64 " %016" PRIx64 ", expected %016" PRIx64 " %016" PRIx64 "\n",
              g.path, row.line, pitch, torque, row.pitchCmdBits, row.torqueCmdBits);
      /* Takes golden_next's error value, so a mismatch still closes the file and cannot reach the
         success line. */
      status = -1;
      break;
    }
  }
  golden_close(&g);
  if (status != 0) return 1;
  printf("%s: %ld steps, every command bit for bit\n", argv[1], steps);
  return 0;
}
