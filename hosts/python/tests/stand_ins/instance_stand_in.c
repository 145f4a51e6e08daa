/* Libraries that look like the instance library but are not Ostrel's, for
 * the binding's checks after loading. One variant per build:
 *   STAND_IN_API_VERSION      answers another API version
 *   STAND_IN_VERSION_TEXT     answers a version that is no version
 *   STAND_IN_MISSING_RESTORE  lacks ostrel_restore
 *   STAND_IN_NO_FINGERPRINT   has every name and answer but no fingerprint of a set
 *   STAND_IN_NOTHING          exports none of the names at all
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "ostrel/ostrel.h"

#if defined(STAND_IN_NOTHING)

/* Exported under an unrelated name, so the built file is still a library with something in it,
   while a lookup of any ostrel_ name finds nothing. */
OSTREL_INSTANCE_API int unrelated_function(void) { return 0; }

#else

/* Completes the type that the API passes around as a pointer. The single member is there to give
   the struct a size and an alignment, which ostrel_instance_size, ostrel_instance_align and
   ostrel_place rely on; no function reads or writes it. */
struct ostrel_instance {
  double unused;
};

const char *ostrel_version(void) {
#if defined(STAND_IN_VERSION_TEXT)
  /* Text with no number in it, so it cannot be split into version parts. The API version stays
     right in this variant, which leaves the text as the one wrong answer. */
  return "stand-in";
#else
  return "1.0.0";
#endif
}

uint32_t ostrel_api_version(void) {
#if defined(STAND_IN_API_VERSION)
  /* Derived from the header's constant instead of written out, so it stays different from the
     expected version when the header's value changes. */
  return OSTREL_API_VERSION + 1;
#else
  return OSTREL_API_VERSION;
#endif
}

/* Every status other than OSTREL_OK shares one text, so callers cannot tell failures apart by it. */
const char *ostrel_status_text(ostrel_status status) { return status == OSTREL_OK ? "success" : "failure"; }
/* No instance is ever allocated here; one comes into being through ostrel_place or
   ostrel_place_on, in the caller's memory. That is why ostrel_destroy has nothing to release. */
ostrel_instance *ostrel_create(void) { return NULL; }
void ostrel_destroy(ostrel_instance *instance) { (void)instance; }
size_t ostrel_instance_size(void) { return sizeof(ostrel_instance); }
/* The size of a type is a multiple of its alignment, so memory aligned to this value suits the
   struct's one double. */
size_t ostrel_instance_align(void) { return sizeof(double); }
/* Hands the caller's own memory back as the instance without writing to it. A size below
   sizeof(ostrel_instance) gives NULL; ownership stays with the caller. */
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
  /* Clears the whole record first, so every output other than the pitch command reads as zero and
     nothing of the caller's old values remains. */
  memset(outputs, 0, sizeof *outputs);
  /* The same command whatever the inputs or the number of steps, since neither the inputs nor the
     instance is read. */
  outputs->pitch_command_deg = 42.0;
  return OSTREL_OK;
}
ostrel_status ostrel_reset(ostrel_instance *instance) {
  (void)instance;
  return OSTREL_OK;
}
/* ostrel_snapshot reports success but leaves the buffer as the caller filled it, so these 8 bytes
   carry no state. */
size_t ostrel_snapshot_size(void) { return 8; }
ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size) {
  (void)instance;
  (void)buffer;
  (void)size;
  return OSTREL_OK;
}
#if !defined(STAND_IN_MISSING_RESTORE)
/* Left out on its own in that variant: ostrel_snapshot and ostrel_snapshot_size are still
   exported, so just one name is absent. */
ostrel_status ostrel_restore(ostrel_instance *instance, const void *buffer, size_t size) {
  (void)instance;
  (void)buffer;
  (void)size;
  return OSTREL_OK;
}
#endif
ostrel_instance *ostrel_place_on(void *memory, size_t size, const ostrel_parameters *set) {
  (void)set;
  /* The set is ignored, so an instance placed on any set, a null one included, behaves like one
     from ostrel_place. */
  return ostrel_place(memory, size);
}
ostrel_status ostrel_fingerprint(const ostrel_instance *instance, uint64_t *out) {
  (void)instance;
  *out = 0;
  return OSTREL_OK;
}
const ostrel_parameters *ostrel_parameters_builtin(void) { return NULL; }
ostrel_parameters *ostrel_parameters_read(const char *path, char *error, size_t error_size) {
  (void)path;
  (void)error;
  (void)error_size;
  /* Reading fails for every path, and nothing is written to the error buffer; a caller that prints
     it sees what it put there itself. */
  return NULL;
}
void ostrel_parameters_free(ostrel_parameters *set) { (void)set; }
uint64_t ostrel_parameters_fingerprint(const ostrel_parameters *set) {
  (void)set;
  return 0;
}
ostrel_status ostrel_read_records(const ostrel_instance *instance, void *inputs, void *outputs, void *states) {
  (void)instance;
  (void)inputs;
  (void)outputs;
  (void)states;
  return OSTREL_OK;
}
/* Succeeds for any count without touching the arrays, so the command arrays keep the caller's
   values. ostrel_step_each does the same. */
ostrel_status ostrel_run(ostrel_instance *instance, size_t count, const double *rotor_speed_rpm,
                         const double *wind_speed_mps, double *pitch_command_deg, double *torque_command_nm,
                         ostrel_outputs *outputs) {
  (void)instance, (void)count, (void)rotor_speed_rpm, (void)wind_speed_mps, (void)pitch_command_deg;
  (void)torque_command_nm, (void)outputs;
  return OSTREL_OK;
}
ostrel_status ostrel_step_each(ostrel_instance *const *instances, size_t count, const double *rotor_speed_rpm,
                               const double *wind_speed_mps, double *pitch_command_deg, double *torque_command_nm,
                               ostrel_outputs *outputs) {
  (void)instances, (void)count, (void)rotor_speed_rpm, (void)wind_speed_mps, (void)pitch_command_deg;
  (void)torque_command_nm, (void)outputs;
  return OSTREL_OK;
}
ostrel_status ostrel_supervise(ostrel_instance *instance) {
  (void)instance;
  return OSTREL_OK;
}
/* Reports no trip: the 0 stored here is the value that ostrel_trip_name turns into "none". */
ostrel_status ostrel_supervisor_trip(const ostrel_instance *instance, uint32_t *trip, uint32_t *trip_step) {
  (void)instance;
  *trip = 0;
  *trip_step = 0;
  return OSTREL_OK;
}
const char *ostrel_trip_name(uint32_t trip) { return trip == 0 ? "none" : "unknown"; }

#endif
