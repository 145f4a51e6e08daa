/* Libraries that look like the exported-record library but are not Ostrel's,
 * for the binding's checks after loading. One variant per build:
 *   (none)                    every name, but no fingerprint of a parameter set in the file
 *   STAND_IN_MISSING_NAME     lacks intrp_NSpld
 */
#include "Ostrel.h"

Ostrel_Inputs Ostrel_U;
Ostrel_Outputs Ostrel_Y;
Ostrel_States Ostrel_DW;
const Ostrel_Parameters Ostrel_ConstP; /* all zero: no table of the law */
Ostrel_ModelRecord Ostrel_M_;
Ostrel_ModelRecord *const Ostrel_M = &Ostrel_M_;

void Ostrel_initialize(void) {}
void Ostrel_step(void) { Ostrel_Y.PitchCmd = 42.0; }
void Ostrel_terminate(void) {}

uint32_t binsearch_u32d_prevIdx(double x, const double *bp, uint32_t start, uint32_t last) {
  (void)x, (void)bp, (void)last;
  return start;
}
uint32_t plook_bincp(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  (void)x, (void)bp, (void)last, (void)fraction, (void)prevIndex;
  return 0;
}
uint32_t plook_u32d_binckpa(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  (void)x, (void)bp, (void)last, (void)prevIndex;
  return 0;
}
double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  (void)bp, (void)table, (void)prevIndex, (void)last;
  return x;
}
void rt_Spline2Derivd(const double *bp, const double *values, uint32_t count, double *sweep, double *secondDerivs) {
  (void)bp, (void)values, (void)count, (void)sweep, (void)secondDerivs;
}
double look_SplNBinCSd(uint32_t dimCount, const double *inputs, const SplineWork *work) {
  (void)dimCount, (void)work;
  return inputs[0];
}
#if !defined(STAND_IN_MISSING_NAME)
double intrp_NSpld(uint32_t dimCount, const SplineWork *work, uint32_t method) {
  (void)dimCount, (void)work, (void)method;
  return 0.0;
}
#endif
