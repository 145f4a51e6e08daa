/* A stand-in that exports every name of the controller library with records
 * of the right sizes, but whose step answers a constant pitch of 42 degrees:
 * the replay's identity check must refuse it. Its parameter record is all
 * zero, or, when OSTREL_STAND_IN_RECORD_FROM names the controller library,
 * copied from that library when the stand-in is loaded, so that only its
 * step gives it away. */
#include <stdlib.h>
#include <string.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#define OSTREL_BUILDING_LIBRARY
#define Ostrel_ConstP Ostrel_ConstP_declared_const
#include "Ostrel.h"
#undef Ostrel_ConstP

Ostrel_Inputs Ostrel_U;
Ostrel_Outputs Ostrel_Y;
Ostrel_States Ostrel_DW;
OSTREL_API Ostrel_Parameters Ostrel_ConstP;

#if !defined(_WIN32)
__attribute__((constructor)) static void copy_the_record(void) {
  const char *path = getenv("OSTREL_STAND_IN_RECORD_FROM");
  if (path == NULL || *path == '\0') {
    return;
  }
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const void *record = library != NULL ? dlsym(library, "Ostrel_ConstP") : NULL;
  if (record != NULL) {
    memcpy(&Ostrel_ConstP, record, sizeof Ostrel_ConstP);
  }
}
#endif
Ostrel_ModelRecord Ostrel_M_;
Ostrel_ModelRecord *const Ostrel_M = &Ostrel_M_;

void Ostrel_initialize(void) {}
void Ostrel_step(void) {
  Ostrel_Y.PitchCmd = 42.0;
  Ostrel_Y.TorqueCmd = 0.0;
}
void Ostrel_terminate(void) {}

uint32_t binsearch_u32d_prevIdx(double x, const double *bp, uint32_t start, uint32_t last) {
  (void)x, (void)bp, (void)last;
  return start;
}
uint32_t plook_bincp(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  (void)x, (void)bp, (void)last, (void)prevIndex;
  *fraction = 0.0;
  return 0;
}
uint32_t plook_u32d_binckpa(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  (void)x, (void)bp, (void)last, (void)prevIndex;
  return 0;
}
double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  (void)x, (void)bp, (void)prevIndex, (void)last;
  return table[0];
}
void rt_Spline2Derivd(const double *bp, const double *values, uint32_t count, double *sweep, double *secondDerivs) {
  (void)bp, (void)values, (void)count, (void)sweep, (void)secondDerivs;
}
double look_SplNBinCSd(uint32_t dimCount, const double *inputs, const SplineWork *work) {
  (void)dimCount, (void)work;
  return inputs[0];
}
double intrp_NSpld(uint32_t dimCount, const SplineWork *work, uint32_t method) {
  (void)dimCount, (void)work, (void)method;
  return 0.0;
}
