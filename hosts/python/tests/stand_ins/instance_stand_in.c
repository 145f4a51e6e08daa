/* Libraries that look like the instance library but are not Ostrel's, for
 * the binding's checks after loading. One variant per build:
 *   STAND_IN_API_VERSION      answers another API version
 *   STAND_IN_VERSION_TEXT     answers a version that is no version
 *   STAND_IN_MISSING_RESTORE  lacks ostrel_restore
 *   STAND_IN_PITCH_42         has every name and answer but commands 42 degrees
 *   STAND_IN_NOTHING          exports none of the names at all
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "ostrel/ostrel.h"

#if defined(STAND_IN_NOTHING)

OSTREL_INSTANCE_API int unrelated_function(void) { return 0; }

#else

struct ostrel_instance {
  double unused;
};

const char *ostrel_version(void) {
#if defined(STAND_IN_VERSION_TEXT)
  return "stand-in";
#else
  return "1.0.0";
#endif
}

uint32_t ostrel_api_version(void) {
#if defined(STAND_IN_API_VERSION)
  return OSTREL_API_VERSION + 1;
#else
  return OSTREL_API_VERSION;
#endif
}

const char *ostrel_status_text(ostrel_status status) { return status == OSTREL_OK ? "success" : "failure"; }
ostrel_instance *ostrel_create(void) { return NULL; }
void ostrel_destroy(ostrel_instance *instance) { (void)instance; }
size_t ostrel_instance_size(void) { return sizeof(ostrel_instance); }
size_t ostrel_instance_align(void) { return sizeof(double); }
ostrel_instance *ostrel_place(void *memory, size_t size) {
  return size >= sizeof(ostrel_instance) ? (ostrel_instance *)memory : NULL;
}
ostrel_status ostrel_initialize(ostrel_instance *instance) {
  (void)instance;
  return OSTREL_OK;
}
ostrel_status ostrel_step(ostrel_instance *instance, const ostrel_inputs *inputs, ostrel_outputs *outputs) {
  (void)instance;
  (void)inputs;
  memset(outputs, 0, sizeof *outputs);
  outputs->pitch_command_deg = 42.0;
  return OSTREL_OK;
}
ostrel_status ostrel_reset(ostrel_instance *instance) {
  (void)instance;
  return OSTREL_OK;
}
size_t ostrel_snapshot_size(void) { return 8; }
ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size) {
  (void)instance;
  (void)buffer;
  (void)size;
  return OSTREL_OK;
}
#if !defined(STAND_IN_MISSING_RESTORE)
ostrel_status ostrel_restore(ostrel_instance *instance, const void *buffer, size_t size) {
  (void)instance;
  (void)buffer;
  (void)size;
  return OSTREL_OK;
}
#endif

#endif
