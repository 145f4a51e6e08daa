// Where the prepared work records of the three spline lookups must point: at
// the tables of the parameter record the controller runs on and at the
// cells and buffers of its own state record.
#pragma once

#include <gtest/gtest.h>

#include "Ostrel.h"

namespace ostrel::testing {

// Checks by address, not by content, that the three lookups are wired to the two records passed
// in. A local table pairs each lookup's work records with the addresses expected in them, and one
// loop applies the same checks to each entry. The expectations do not stop at a failure, so one
// run can report several wrong pointers, each under its lookup's name. Both arguments must be the
// records the controller itself uses, as a copy would have other addresses.
inline void expect_work_records_point_into(const Ostrel_States &dw, const Ostrel_Parameters &par) {
  struct Expected {
    const char *name;
    const SplineWork &w;
    const TableWork *tableWork;
    const double *const *bpVectors;
    const double *table, *bp;
    const uint32_t *lastIndex, *indexCell;
    const double *fraction, *outA, *outB, *next, *sweep, *secondDerivs;
  } lookups[] = {
      {"MinPitch", dw.MinPitch_splineWork, &dw.MinPitch_tableWork, dw.MinPitch_bpVectors, par.MinPitch_table,
       par.MinPitch_bp, &par.MinPitch_lastIndex, dw.MinPitch_index, dw.MinPitch_fraction, dw.MinPitch_outA,
       dw.MinPitch_outB, dw.MinPitch_nextSecondDerivs, dw.MinPitch_sweepWork, dw.MinPitch_secondDerivs},
      {"TorqueLow", dw.TorqueLow_splineWork, &dw.TorqueLow_tableWork, dw.TorqueLow_bpVectors, par.TorqueLow_table,
       par.TorqueLow_bp, &par.TorqueLow_lastIndex, dw.TorqueLow_index, dw.TorqueLow_fraction, dw.TorqueLow_outA,
       dw.TorqueLow_outB, dw.TorqueLow_nextSecondDerivs, dw.TorqueLow_sweepWork, dw.TorqueLow_secondDerivs},
      {"TorqueHigh", dw.TorqueHigh_splineWork, &dw.TorqueHigh_tableWork, dw.TorqueHigh_bpVectors,
       par.TorqueHigh_table, par.TorqueHigh_bp, &par.TorqueHigh_lastIndex, dw.TorqueHigh_index,
       dw.TorqueHigh_fraction, dw.TorqueHigh_outA, dw.TorqueHigh_outB, dw.TorqueHigh_nextSecondDerivs,
       dw.TorqueHigh_sweepWork, dw.TorqueHigh_secondDerivs},
  };
  for (const auto &e : lookups) {
    SCOPED_TRACE(e.name);
    // Taken from dw, not through TableRec, so a wrong TableRec fails its own check below without
    // misdirecting the others.
    const TableWork &t = *e.tableWork;
    EXPECT_EQ(t.DimConst, &par.Spline_dimConst);
    EXPECT_EQ(t.Table, e.table);
    EXPECT_EQ(t.BpVectors, e.bpVectors);
    // Reads through BpVectors, which must hold a readable address: the work records have to be
    // prepared before this call.
    EXPECT_EQ(t.BpVectors[0], e.bp);
    EXPECT_EQ(t.IndexCells, e.indexCell);
    EXPECT_EQ(t.FractionCells, e.fraction);
    EXPECT_EQ(t.LastIndices, e.lastIndex);
    EXPECT_EQ(e.w.TableRec, e.tableWork);
    EXPECT_EQ(e.w.OutA, e.outA);
    EXPECT_EQ(e.w.OutB, e.outB);
    EXPECT_EQ(e.w.NextSecondDerivs, e.next);
    EXPECT_EQ(e.w.SweepWork, e.sweep);
    EXPECT_EQ(e.w.SecondDerivs, e.secondDerivs);
    // The three lookups share one element count array, just as they share one dimConst.
    EXPECT_EQ(e.w.ElementCounts, par.Spline_elementCounts);
    EXPECT_EQ(e.w.ReservedA, nullptr);
    EXPECT_EQ(e.w.ReservedB, nullptr);
  }
}

}  // namespace ostrel::testing
