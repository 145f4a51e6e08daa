/*
 * Connects three spline lookups to their tables and scratch buffers, then computes the curves'
 * second derivatives once so that a step only has to evaluate them. For each lookup the table
 * record is filled first, then the spline record that points to it, and the derivative pass reads
 * its inputs back through both. The records hold addresses inside the state they belong to, so a
 * plain copy of that state still points into the original until it is prepared again.
 */
#include "law/spline_preparation.hpp"

#include "lookup/spline.hpp"

namespace ostrel {

namespace {

// Where one lookup's table lives and which cells and buffers it uses.
struct SplineLookup {
  const double *table;
  const double *bp;
  // Index of the last breakpoint, one less than the number of points.
  const uint32_t *lastIndex;
  const double **bpVectors;
  TableWork *tableWork;
  SplineWork *splineWork;
  uint32_t *indexCell;
  double *fractionCell;
  double *outA;
  double *outB;
  double *nextSecondDerivs;
  double *sweepWork;
  double *secondDerivs;
};

void prepare(const Ostrel_Parameters &par, const SplineLookup &s) {
  TableWork &t = *s.tableWork;
  t.DimConst = &par.Spline_dimConst;
  t.Table = s.table;
  t.BpVectors = s.bpVectors;
  t.IndexCells = s.indexCell;
  t.FractionCells = s.fractionCell;
  t.LastIndices = s.lastIndex;

  s.bpVectors[0] = s.bp;

  SplineWork &w = *s.splineWork;
  w.TableRec = s.tableWork;
  w.OutA = s.outA;
  w.OutB = s.outB;
  w.NextSecondDerivs = s.nextSecondDerivs;
  w.SweepWork = s.sweepWork;
  w.SecondDerivs = s.secondDerivs;
  w.ElementCounts = par.Spline_elementCounts;

  // second derivatives along dimension 0, from the records just filled
  const TableWork &rec = *w.TableRec;
  const uint32_t n0 = rec.LastIndices[0] + 1U;
  // Each curve takes n0 consecutive values, so curve j starts at j * n0 in both the table and the
  // derivatives. With n0 = 5, curve 1 starts at element 5.
  for (uint32_t j = 0U; j < w.ElementCounts[0]; ++j) {
    lookup::spline_second_derivatives(rec.BpVectors[0], rec.Table + j * n0, n0, w.SweepWork, w.SecondDerivs + j * n0);
  }
}

}  // namespace

void prepare_splines(const Ostrel_Parameters &par, Ostrel_States &dw) {
  prepare(par, {par.MinPitch_table, par.MinPitch_bp, &par.MinPitch_lastIndex, dw.MinPitch_bpVectors,
           &dw.MinPitch_tableWork, &dw.MinPitch_splineWork, dw.MinPitch_index, dw.MinPitch_fraction,
           dw.MinPitch_outA, dw.MinPitch_outB, dw.MinPitch_nextSecondDerivs, dw.MinPitch_sweepWork,
           dw.MinPitch_secondDerivs});
  prepare(par, {par.TorqueLow_table, par.TorqueLow_bp, &par.TorqueLow_lastIndex, dw.TorqueLow_bpVectors,
           &dw.TorqueLow_tableWork, &dw.TorqueLow_splineWork, dw.TorqueLow_index, dw.TorqueLow_fraction,
           dw.TorqueLow_outA, dw.TorqueLow_outB, dw.TorqueLow_nextSecondDerivs, dw.TorqueLow_sweepWork,
           dw.TorqueLow_secondDerivs});
  prepare(par, {par.TorqueHigh_table, par.TorqueHigh_bp, &par.TorqueHigh_lastIndex, dw.TorqueHigh_bpVectors,
           &dw.TorqueHigh_tableWork, &dw.TorqueHigh_splineWork, dw.TorqueHigh_index, dw.TorqueHigh_fraction,
           dw.TorqueHigh_outA, dw.TorqueHigh_outB, dw.TorqueHigh_nextSecondDerivs, dw.TorqueHigh_sweepWork,
           dw.TorqueHigh_secondDerivs});
}

// With the TableRec pointers null again, splines_prepared returns false and the next step runs
// initialize first, which also overwrites the filter and torque states. The computed second
// derivatives stay in their buffers.
void clear_spline_addresses(Ostrel_States &dw) {
  const Ostrel_States fresh{};
  dw.MinPitch_bpVectors[0] = fresh.MinPitch_bpVectors[0];
  dw.TorqueLow_bpVectors[0] = fresh.TorqueLow_bpVectors[0];
  dw.TorqueHigh_bpVectors[0] = fresh.TorqueHigh_bpVectors[0];
  dw.MinPitch_tableWork = fresh.MinPitch_tableWork;
  dw.TorqueLow_tableWork = fresh.TorqueLow_tableWork;
  dw.TorqueHigh_tableWork = fresh.TorqueHigh_tableWork;
  dw.MinPitch_splineWork = fresh.MinPitch_splineWork;
  dw.TorqueLow_splineWork = fresh.TorqueLow_splineWork;
  dw.TorqueHigh_splineWork = fresh.TorqueHigh_splineWork;
}

}  // namespace ostrel
