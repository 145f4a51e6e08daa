/*
 * Ostrel instance API: as many controllers of the 15 MW turbine's control law
 * in one process as a host wants, each in an opaque instance the caller owns.
 * Plain C99; every record has fixed-width fields only, so that Fortran
 * (iso_c_binding) and Python (ctypes) map it field for field.
 *
 *   ostrel_instance *c = ostrel_create();       (or ostrel_place() into memory of your own)
 *   ostrel_initialize(c);
 *   every 0.01 s:
 *     ostrel_inputs in = {rotor_rpm, wind_mps};
 *     ostrel_outputs out;
 *     ostrel_step(c, &in, &out);                 (out.pitch_command_deg, out.torque_command_nm)
 *   ostrel_destroy(c);
 *
 * The law and its bits are those of Ostrel_step (Ostrel.h): the same history
 * of initializations and measurements gives the same commands bit for bit.
 * Like Ostrel_step, a step before any initialization initializes first.
 *
 * Instances share nothing writable: two instances may be used from two
 * threads at once; one instance is used by one thread at a time. Nothing but
 * ostrel_create and the parameter-set readers allocates; nothing but
 * ostrel_parameters_read performs input, nothing performs output.
 *
 * An instance runs on a parameter set: ostrel_create and ostrel_place on the
 * built-in one (the exported library's), ostrel_create_on and ostrel_place_on
 * on any set, read from a file with ostrel_parameters_read. The fingerprint
 * (16 hex digits as printed, a uint64_t here) tells two sets apart.
 *
 * Every call that computes runs in the IEEE default floating-point
 * environment and gives the caller's back, so a host built with fast-math
 * flags gets the same bits.
 *
 * Every function taking an instance returns OSTREL_OK or an error status and
 * then leaves the instance and the outputs untouched. An instance must not be
 * used after ostrel_destroy, nor destroyed twice (once its memory holds a new
 * instance, the second destroy ends that one); a destroyed placed instance is
 * refused (OSTREL_ERROR_NOT_AN_INSTANCE) as long as its memory is not reused.
 */
#ifndef OSTREL_OSTREL_H
#define OSTREL_OSTREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(OSTREL_BUILDING_INSTANCE_API)
#    define OSTREL_INSTANCE_API __declspec(dllexport)
#  else
#    define OSTREL_INSTANCE_API __declspec(dllimport)
#  endif
#else
#  define OSTREL_INSTANCE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Layout of the records below, the status codes and the functions' meaning.
 * ostrel_api_version() returns the value the library was built with; a
 * binding written for this header checks it before the first call. */
#define OSTREL_API_VERSION 3

/* One controller. Opaque: only a pointer to it is ever handed out. */
typedef struct ostrel_instance ostrel_instance;

/* One parameter set: every number the law runs on. Opaque; an instance
 * copies the set it is made on, so a handle may be freed while instances made
 * on it live. (API version 2) */
typedef struct ostrel_parameters ostrel_parameters;

/* Measurements of one control period. */
typedef struct ostrel_inputs {
  double rotor_speed_rpm;
  double wind_speed_mps;
} ostrel_inputs;

/* The two commands of one step and every signal the law computed on the way. */
typedef struct ostrel_outputs {
  /* BEGIN generated from src/signals/step_signals.toml (src/signals/generate_signals.py) */
  double pitch_command_deg;        /* blade pitch command, degrees */
  double torque_command_nm;        /* rotor torque command, N m */
  double filtered_rotor_speed_rpm; /* notch cascade output; the pitch loop's measurement */
  double filtered_wind_speed_mps;  /* wind low-pass output */
  double speed_reference_rpm;      /* pitch loop's rotor-speed reference at the filtered wind */
  double pitch_error_rpm;          /* reference minus filtered rotor speed */
  double minimum_pitch_deg;        /* minimum pitch at the filtered wind, when looked up */
  double torque_lower_limit_nm;    /* lower limit the torque PI output was saturated into */
  double torque_upper_limit_nm;    /* upper limit the torque PI output was saturated into */
  double speed_setpoint_rpm;       /* torque loop's rotor-speed set point */
  double torque_setpoint_nm;       /* saturated torque PI output, which the rate limiter follows */
  int32_t minimum_pitch_looked_up; /* 1 or 0: whether the minimum pitch was looked up: not when the 70-degree bound acted first */
  int32_t strong_wind;             /* 1 or 0: whether the filtered wind is above 13 m/s: both torque limits at the ceiling */
  int32_t limit_region;            /* operating region (1, 2, 3) that chose the torque limits */
  int32_t setpoint_region;         /* operating region (1, 2, 3) that chose the speed set point */
  /* END generated from src/signals/step_signals.toml */
} ostrel_outputs;

/* Status of a call. */
typedef int32_t ostrel_status;
#define OSTREL_OK 0
#define OSTREL_ERROR_NULL_ARGUMENT 1     /* a required pointer is NULL */
#define OSTREL_ERROR_NOT_AN_INSTANCE 2   /* the pointer is no live instance */
#define OSTREL_ERROR_BUFFER_TOO_SMALL 3  /* fewer bytes than ostrel_snapshot_size() */
#define OSTREL_ERROR_NOT_A_SNAPSHOT 4    /* the buffer holds no snapshot */
#define OSTREL_ERROR_SNAPSHOT_VERSION 5  /* a snapshot of another format version */
#define OSTREL_ERROR_SNAPSHOT_DAMAGED 6  /* a snapshot whose contents were changed */
#define OSTREL_ERROR_SNAPSHOT_OTHER_SET 7 /* a snapshot of an instance on another parameter set (version 2) */
#define OSTREL_ERROR_NOT_SUPERVISED 8    /* ostrel_supervisor_trip of an unsupervised instance (version 3) */

/* The library's version, "MAJOR.MINOR.PATCH". */
OSTREL_INSTANCE_API const char *ostrel_version(void);
/* OSTREL_API_VERSION of the header the library was built with. */
OSTREL_INSTANCE_API uint32_t ostrel_api_version(void);
/* A short English sentence for a status; "unknown status" for any other value. */
OSTREL_INSTANCE_API const char *ostrel_status_text(ostrel_status status);

/* Parameter sets (API version 2). The built-in set, owned by the library
 * (never freed). */
OSTREL_INSTANCE_API const ostrel_parameters *ostrel_parameters_builtin(void);
/* A set read from a parameter file (docs/parameter-sets.md), or from `length`
 * bytes of its text (no NUL needed; messages name it "<memory>"). NULL on
 * failure, with one line "FILE:LINE: KEY: what is wrong" in error, cut to
 * error_size - 1 bytes and always NUL-terminated (error may be NULL when
 * error_size is 0); on success error holds the empty string. What is not a
 * regular file, or is larger than 1 MiB, is refused before it is read. Free
 * the set with ostrel_parameters_free. */
OSTREL_INSTANCE_API ostrel_parameters *ostrel_parameters_read(const char *path, char *error, size_t error_size);
OSTREL_INSTANCE_API ostrel_parameters *ostrel_parameters_parse(const char *text, size_t length, char *error,
                                                               size_t error_size);
/* Frees a set from ostrel_parameters_read or _parse; NULL and the built-in
 * set are ignored. */
OSTREL_INSTANCE_API void ostrel_parameters_free(ostrel_parameters *set);
/* The set's fingerprint: FNV-1a 64 of its canonical bytes, the same on every
 * platform; 0 for NULL. */
OSTREL_INSTANCE_API uint64_t ostrel_parameters_fingerprint(const ostrel_parameters *set);

/* A new instance on the heap, as a freshly loaded library: every record
 * all-zero bits, on the built-in set. NULL when memory runs out. */
OSTREL_INSTANCE_API ostrel_instance *ostrel_create(void);
/* The same on a copy of `set` (API version 2). NULL when set is NULL or
 * memory runs out. */
OSTREL_INSTANCE_API ostrel_instance *ostrel_create_on(const ostrel_parameters *set);
/* The fingerprint of the set the instance runs on (API version 2). */
OSTREL_INSTANCE_API ostrel_status ostrel_fingerprint(const ostrel_instance *instance, uint64_t *out);
/* Ends an instance: frees one from ostrel_create; marks a placed one as ended
 * (its memory stays the caller's). NULL is ignored. */
OSTREL_INSTANCE_API void ostrel_destroy(ostrel_instance *instance);

/* Bytes and alignment of the memory ostrel_place needs. */
OSTREL_INSTANCE_API size_t ostrel_instance_size(void);
OSTREL_INSTANCE_API size_t ostrel_instance_align(void);
/* A new instance in the caller's memory, as ostrel_create gives one, without
 * allocating. NULL when memory is NULL, smaller than ostrel_instance_size()
 * or not aligned to ostrel_instance_align(). The memory must stay in place
 * while the instance lives: an instance is never copied or moved bytewise
 * (use ostrel_snapshot and ostrel_restore). */
OSTREL_INSTANCE_API ostrel_instance *ostrel_place(void *memory, size_t size);
/* The same on a copy of `set` (API version 2); NULL also when set is NULL. */
OSTREL_INSTANCE_API ostrel_instance *ostrel_place_on(void *memory, size_t size, const ostrel_parameters *set);

/* Prepares the spline lookups and sets the five initial states; the pitch
 * command, the notch states, the stored pitch error and the index cells
 * carry over, as with Ostrel_initialize. */
OSTREL_INSTANCE_API ostrel_status ostrel_initialize(ostrel_instance *instance);
/* One control period (0.01 s in the built-in set) on these measurements. */
OSTREL_INSTANCE_API ostrel_status ostrel_step(ostrel_instance *instance, const ostrel_inputs *inputs,
                                              ostrel_outputs *outputs);
/* Back to the state of a new instance. */
OSTREL_INSTANCE_API ostrel_status ostrel_reset(ostrel_instance *instance);

/* Bytes of a snapshot: the whole state of an instance, its supervisor's
 * included (API version 3: 96 bytes more than version 2). A snapshot holds no
 * address, so it may be restored into any instance of any process of this
 * machine type, and equal histories give byte-identical snapshots. */
OSTREL_INSTANCE_API size_t ostrel_snapshot_size(void);
/* Writes the instance's state into buffer (any alignment, at least
 * ostrel_snapshot_size() bytes; exactly that many are written). */
OSTREL_INSTANCE_API ostrel_status ostrel_snapshot(const ostrel_instance *instance, void *buffer, size_t size);
/* Takes over the state a snapshot holds. A buffer that is too small, holds no
 * snapshot, one of another format version, one whose bytes were changed, or
 * one taken from an instance on a set of another fingerprint is refused and
 * the instance keeps its state. The instance is supervised afterwards exactly
 * when the snapshot's was, and a tripped supervisor stays tripped. Snapshots
 * of API version 2, given with their own length (ostrel_snapshot_size() - 96
 * bytes), restore as unsupervised; those of API version 1 (format 1, a few
 * bytes shorter still) restore as unsupervised into instances on the
 * built-in set. */
OSTREL_INSTANCE_API ostrel_status ostrel_restore(ostrel_instance *instance, const void *buffer, size_t size);

/* Copies of the instance's records, laid out as Ostrel_Inputs, Ostrel_Outputs
 * and Ostrel_States of Ostrel.h, as a snapshot holds them (every address of
 * the spline work records null). Any of the three pointers may be NULL.
 * (API version 2) */
OSTREL_INSTANCE_API ostrel_status ostrel_read_records(const ostrel_instance *instance, void *inputs, void *outputs,
                                                      void *states);

/* Many steps in one call, each the single step's, bit for bit (API version 2).
 * ostrel_run steps one instance `count` times: step k reads rotor_speed_rpm[k]
 * and wind_speed_mps[k] and writes pitch_command_deg[k], torque_command_nm[k]
 * and, when outputs is not NULL, outputs[k] (every signal). ostrel_step_each
 * steps instances[k] once on entry k of the same arrays, for k < count; no
 * instance may appear twice. Every pointer is checked before the first step:
 * a refused call steps nothing. The floating-point environment is set once
 * per call. */
OSTREL_INSTANCE_API ostrel_status ostrel_run(ostrel_instance *instance, size_t count, const double *rotor_speed_rpm,
                                             const double *wind_speed_mps, double *pitch_command_deg,
                                             double *torque_command_nm, ostrel_outputs *outputs);
OSTREL_INSTANCE_API ostrel_status ostrel_step_each(ostrel_instance *const *instances, size_t count,
                                                   const double *rotor_speed_rpm, const double *wind_speed_mps,
                                                   double *pitch_command_deg, double *torque_command_nm,
                                                   ostrel_outputs *outputs);

/* Banks: `count` controllers on one parameter set, stepped together; for a
 * fleet or a farm. Each controller of a bank is an instance's controller on
 * the same set: the same history of initializations and measurements gives
 * it the same commands and states, bit for bit (a NaN's sign or payload
 * aside). The bank keeps every state field as an array over its controllers
 * and steps 8 of them per instruction where the processor runs AVX-512F, 4
 * where it runs AVX2, one at a time elsewhere. A bank pointer is refused by
 * the instance functions and the other way round (OSTREL_ERROR_NOT_AN_INSTANCE
 * for both). */
typedef struct ostrel_bank ostrel_bank;

/* Bytes and alignment of the memory ostrel_bank_place needs for `count`
 * controllers; the size is 0 when count is too large to address. */
OSTREL_INSTANCE_API size_t ostrel_bank_size(size_t count);
OSTREL_INSTANCE_API size_t ostrel_bank_align(void);
/* A new bank of `count` controllers on a copy of `set`, every state all-zero
 * bits as in a new instance: on the heap, or in the caller's memory without
 * allocating (which must stay in place while the bank lives). NULL when set
 * is NULL, memory runs out, or the memory is NULL, smaller than
 * ostrel_bank_size(count) or not aligned to ostrel_bank_align(). */
OSTREL_INSTANCE_API ostrel_bank *ostrel_bank_create(const ostrel_parameters *set, size_t count);
OSTREL_INSTANCE_API ostrel_bank *ostrel_bank_place(void *memory, size_t size, const ostrel_parameters *set,
                                                   size_t count);
/* Ends a bank as ostrel_destroy ends an instance; NULL is ignored. */
OSTREL_INSTANCE_API void ostrel_bank_destroy(ostrel_bank *bank);
/* ostrel_initialize on every controller. */
OSTREL_INSTANCE_API ostrel_status ostrel_bank_initialize(ostrel_bank *bank);
/* One control period of every controller: controller k reads
 * rotor_speed_rpm[k] and wind_speed_mps[k] and writes pitch_command_deg[k] and
 * torque_command_nm[k], for k < count. A bank never initialized initializes
 * first. */
OSTREL_INSTANCE_API ostrel_status ostrel_bank_step(ostrel_bank *bank, const double *rotor_speed_rpm,
                                                   const double *wind_speed_mps, double *pitch_command_deg,
                                                   double *torque_command_nm);
/* Controllers the bank steps per instruction: 1, 4 or 8. */
OSTREL_INSTANCE_API ostrel_status ostrel_bank_lanes(const ostrel_bank *bank, uint32_t *lanes);

/* The supervisor (API version 3), opt-in per instance. From ostrel_supervise
 * on, every step of the instance, single or batch, goes through a supervisor
 * on the default limits of the instance's set (docs/supervisor.md): it trips
 * on overspeed, reverse rotation (the rotor speed below zero, at once), stall
 * under load, or a measurement that is not finite for 0.1 s, and from the
 * tripping step on the commands are its shutdown's demands: pitch towards
 * 90 degrees at MaxPitchIncrement per step, torque to zero at MaxTorqueRate
 * per step, from the last commands returned. The instance API has no measured
 * pitch, so the stuck pitch actuator trip is off. While nothing trips, the
 * outputs are the bare law's bit for bit (for finite measurements: the law is
 * given the last finite one in place of one that is not). Once tripped, the
 * outputs' pitch_command_deg and torque_command_nm are the demands; every
 * other field stays the law's, and the law's own commands are in the
 * instance's records (ostrel_read_records: PitchCmd and TorqueCmd of
 * Ostrel_Outputs). A trip lasts for the run: ostrel_reset ends the run and
 * clears it (the instance stays supervised); a snapshot carries it.
 * Supervision is for the instance's life: nothing switches it off, short of
 * restoring a snapshot of an unsupervised instance. A second call changes
 * nothing. */
OSTREL_INSTANCE_API ostrel_status ostrel_supervise(ostrel_instance *instance);
/* The trip (0 while running) and the step that tripped, counted from the
 * first supervised step since the last reset (0 while running).
 * OSTREL_ERROR_NOT_SUPERVISED for an instance that is not supervised: the
 * call that tells a host whether an instance is. */
OSTREL_INSTANCE_API ostrel_status ostrel_supervisor_trip(const ostrel_instance *instance, uint32_t *trip,
                                                         uint32_t *trip_step);
#define OSTREL_TRIP_NONE 0
#define OSTREL_TRIP_OVERSPEED 1
#define OSTREL_TRIP_REVERSE_ROTATION 2
#define OSTREL_TRIP_STALL_UNDER_LOAD 3
#define OSTREL_TRIP_MEASUREMENT_NOT_FINITE 4
#define OSTREL_TRIP_PITCH_ACTUATOR_STUCK 5 /* never in the instance API: it has no measured pitch */
/* "none", "overspeed", "reverse rotation", "stall under load", "measurement
 * not finite", "pitch actuator stuck"; "unknown" for any other value. */
OSTREL_INSTANCE_API const char *ostrel_trip_name(uint32_t trip);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_OSTREL_H */
