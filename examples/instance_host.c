/* A C host of the instance API: two turbines' controllers in one process,
 * one on the heap and one placed in the host's own memory, run for ten
 * seconds of control periods; a snapshot taken halfway continues in a third
 * controller and must reach the same commands, bit for bit. The last line
 * gives the final commands as binary64 bit patterns.
 *
 *   instance_host
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ostrel/ostrel.h"

#define STEPS 1000 /* ten seconds at 0.01 s */

static uint64_t bits_of(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

static void check(ostrel_status status, const char *what) {
  if (status != OSTREL_OK) {
    fprintf(stderr, "instance_host: %s: %s\n", what, ostrel_status_text(status));
    exit(1);
  }
}

/* Memory of this host for the second controller, aligned as reals and pointers are. */
static union {
  long double real;
  void *pointer;
  unsigned char bytes[16384];
} placed_memory;

static unsigned char snapshot[8192];

int main(void) {
  if (ostrel_api_version() != OSTREL_API_VERSION) {
    fprintf(stderr, "instance_host: library of API version %u, header of %d\n", (unsigned)ostrel_api_version(),
            OSTREL_API_VERSION);
    return 1;
  }
  if (ostrel_instance_size() > sizeof placed_memory.bytes || ostrel_snapshot_size() > sizeof snapshot) {
    fprintf(stderr, "instance_host: an instance needs %zu bytes, a snapshot %zu\n", ostrel_instance_size(),
            ostrel_snapshot_size());
    return 1;
  }
  printf("Ostrel %s, %zu bytes per controller\n", ostrel_version(), ostrel_instance_size());

  ostrel_instance *a = ostrel_create();
  ostrel_instance *b = ostrel_place(placed_memory.bytes, sizeof placed_memory.bytes);
  ostrel_instance *copy = ostrel_create();
  if (a == NULL || b == NULL || copy == NULL) {
    fprintf(stderr, "instance_host: no memory for a controller\n");
    return 1;
  }
  check(ostrel_initialize(a), "initialize A");
  check(ostrel_initialize(b), "initialize B");

  const ostrel_inputs at_a = {5.0, 10.0}; /* rotor rpm, wind m/s */
  const ostrel_inputs at_b = {6.0, 16.0};
  ostrel_outputs out_a, out_b, out_copy;
  printf("%6s %22s %22s %22s %22s\n", "time_s", "A_pitch_deg", "A_torque_Nm", "B_pitch_deg", "B_torque_Nm");
  for (int k = 1; k <= STEPS; ++k) {
    check(ostrel_step(a, &at_a, &out_a), "step A");
    check(ostrel_step(b, &at_b, &out_b), "step B");
    if (k == STEPS / 2) {
      check(ostrel_snapshot(a, snapshot, sizeof snapshot), "snapshot A");
      check(ostrel_restore(copy, snapshot, sizeof snapshot), "restore the copy");
    } else if (k > STEPS / 2) {
      check(ostrel_step(copy, &at_a, &out_copy), "step the copy");
    }
    if (k % 100 == 0) {
      printf("%6.2f %22.17g %22.17g %22.17g %22.17g\n", k * 0.01, out_a.pitch_command_deg, out_a.torque_command_nm,
             out_b.pitch_command_deg, out_b.torque_command_nm);
    }
  }
  const int same = bits_of(out_copy.pitch_command_deg) == bits_of(out_a.pitch_command_deg) &&
                   bits_of(out_copy.torque_command_nm) == bits_of(out_a.torque_command_nm);
  printf("copy from the 5 s snapshot: %s\n", same ? "same commands as A" : "DIFFERENT commands");
  printf("bits %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 "\n", bits_of(out_a.pitch_command_deg),
         bits_of(out_a.torque_command_nm), bits_of(out_b.pitch_command_deg), bits_of(out_b.torque_command_nm));

  ostrel_destroy(copy);
  ostrel_destroy(b); /* ends it; the memory stays this host's */
  ostrel_destroy(a);
  return same ? 0 : 1;
}
