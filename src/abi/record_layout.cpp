// Compile-time guard of the record layouts that hosts map by offset: every
// field follows the previous one directly, in declared order, with no hidden
// field or padding, and every record ends with its last field.
#include <cstddef>

#include "Ostrel.h"

// The two names are turned into text for the message, so a failure reads for example
// "TableWork.DimConst is first".
#define OSTREL_FIRST(Record, field) static_assert(offsetof(Record, field) == 0U, #Record "." #field " is first")
// The sizeof operand is never evaluated, so the null pointer is only a way to name the member and
// nothing is read through it. For an array member it yields the whole array. Example: PitchCmd
// sits at 0 and takes 8 bytes, so TorqueCmd must sit at 8; padding or a field slipped between them
// moves it and stops the build.
#define OSTREL_AFTER(Record, field, previous)                                                              \
  static_assert(offsetof(Record, field) == offsetof(Record, previous) + sizeof(static_cast<Record *>(nullptr)->previous), \
                #Record "." #field " follows " #previous " directly")
// Closes a chain by ruling out tail padding and fields added at the end. Ostrel_Inputs passes
// because its size, 16, equals the offset of WindSpeed, 8, plus its 8 bytes.
#define OSTREL_LAST(Record, field)                                                                          \
  static_assert(sizeof(Record) == offsetof(Record, field) + sizeof(static_cast<Record *>(nullptr)->field), \
                #Record " ends with " #field)

// Each chain names as previous the field checked on the line before. A field inserted in the
// middle needs its own line and a change to the line after it, or the build fails.
OSTREL_FIRST(TableWork, DimConst);
OSTREL_AFTER(TableWork, Table, DimConst);
OSTREL_AFTER(TableWork, BpVectors, Table);
OSTREL_AFTER(TableWork, IndexCells, BpVectors);
OSTREL_AFTER(TableWork, FractionCells, IndexCells);
OSTREL_AFTER(TableWork, LastIndices, FractionCells);
OSTREL_LAST(TableWork, LastIndices);
// The chain alone would still hold if a field grew, because it measures offsets with the field's
// own size. The total catches that: with 8-byte pointers it must be 48 bytes.
static_assert(sizeof(TableWork) == 6U * sizeof(void *), "TableWork is six pointers");

OSTREL_FIRST(SplineWork, TableRec);
OSTREL_AFTER(SplineWork, OutA, TableRec);
OSTREL_AFTER(SplineWork, OutB, OutA);
OSTREL_AFTER(SplineWork, NextSecondDerivs, OutB);
OSTREL_AFTER(SplineWork, SweepWork, NextSecondDerivs);
OSTREL_AFTER(SplineWork, SecondDerivs, SweepWork);
OSTREL_AFTER(SplineWork, ElementCounts, SecondDerivs);
OSTREL_AFTER(SplineWork, ReservedA, ElementCounts);
OSTREL_AFTER(SplineWork, ReservedB, ReservedA);
OSTREL_LAST(SplineWork, ReservedB);
// Counted in pointers, so the check follows the platform's pointer size: 72 bytes where a pointer
// takes 8.
static_assert(sizeof(SplineWork) == 9U * sizeof(void *), "SplineWork is nine pointers");

OSTREL_FIRST(Ostrel_Inputs, RotorSpeed);
OSTREL_AFTER(Ostrel_Inputs, WindSpeed, RotorSpeed);
OSTREL_LAST(Ostrel_Inputs, WindSpeed);
static_assert(sizeof(Ostrel_Inputs) == 16U, "two binary64 inputs");

OSTREL_FIRST(Ostrel_Outputs, PitchCmd);
OSTREL_AFTER(Ostrel_Outputs, TorqueCmd, PitchCmd);
OSTREL_LAST(Ostrel_Outputs, TorqueCmd);
static_assert(sizeof(Ostrel_Outputs) == 16U, "two binary64 outputs");

// The state record is laid out as reals, then pointers, then 32-bit indices. Going from the wider
// to the narrower types leaves no alignment gaps between the groups.
OSTREL_FIRST(Ostrel_States, NotchA_states);
OSTREL_AFTER(Ostrel_States, NotchB_states, NotchA_states);
OSTREL_AFTER(Ostrel_States, WindFilter_state, NotchB_states);
OSTREL_AFTER(Ostrel_States, PitchErrorPrev, WindFilter_state);
OSTREL_AFTER(Ostrel_States, TorqueOut, PitchErrorPrev);
OSTREL_AFTER(Ostrel_States, TorqueCandidate, TorqueOut);
OSTREL_AFTER(Ostrel_States, TorquePI_state, TorqueCandidate);
// From here the same six buffers repeat for each of the three splines, in the order fraction,
// outA, outB, next second derivatives, sweep work, second derivatives. TorqueRate_state stands
// between the second and third set.
OSTREL_AFTER(Ostrel_States, TorqueLow_fraction, TorquePI_state);
OSTREL_AFTER(Ostrel_States, TorqueLow_outA, TorqueLow_fraction);
OSTREL_AFTER(Ostrel_States, TorqueLow_outB, TorqueLow_outA);
OSTREL_AFTER(Ostrel_States, TorqueLow_nextSecondDerivs, TorqueLow_outB);
OSTREL_AFTER(Ostrel_States, TorqueLow_sweepWork, TorqueLow_nextSecondDerivs);
OSTREL_AFTER(Ostrel_States, TorqueLow_secondDerivs, TorqueLow_sweepWork);
OSTREL_AFTER(Ostrel_States, TorqueHigh_fraction, TorqueLow_secondDerivs);
OSTREL_AFTER(Ostrel_States, TorqueHigh_outA, TorqueHigh_fraction);
OSTREL_AFTER(Ostrel_States, TorqueHigh_outB, TorqueHigh_outA);
OSTREL_AFTER(Ostrel_States, TorqueHigh_nextSecondDerivs, TorqueHigh_outB);
OSTREL_AFTER(Ostrel_States, TorqueHigh_sweepWork, TorqueHigh_nextSecondDerivs);
OSTREL_AFTER(Ostrel_States, TorqueHigh_secondDerivs, TorqueHigh_sweepWork);
OSTREL_AFTER(Ostrel_States, TorqueRate_state, TorqueHigh_secondDerivs);
OSTREL_AFTER(Ostrel_States, MinPitch_fraction, TorqueRate_state);
OSTREL_AFTER(Ostrel_States, MinPitch_outA, MinPitch_fraction);
OSTREL_AFTER(Ostrel_States, MinPitch_outB, MinPitch_outA);
OSTREL_AFTER(Ostrel_States, MinPitch_nextSecondDerivs, MinPitch_outB);
OSTREL_AFTER(Ostrel_States, MinPitch_sweepWork, MinPitch_nextSecondDerivs);
OSTREL_AFTER(Ostrel_States, MinPitch_secondDerivs, MinPitch_sweepWork);
// The pointer block starts here, at byte 258 x 8 = 2064. The lifecycle test compares memory from
// this field up to the trailing indices, so a non-pointer field moved into the block would change
// what that test covers.
OSTREL_AFTER(Ostrel_States, TorqueLow_bpVectors, MinPitch_secondDerivs);
OSTREL_AFTER(Ostrel_States, TorqueLow_tableWork, TorqueLow_bpVectors);
OSTREL_AFTER(Ostrel_States, TorqueLow_splineWork, TorqueLow_tableWork);
OSTREL_AFTER(Ostrel_States, TorqueHigh_bpVectors, TorqueLow_splineWork);
OSTREL_AFTER(Ostrel_States, TorqueHigh_tableWork, TorqueHigh_bpVectors);
OSTREL_AFTER(Ostrel_States, TorqueHigh_splineWork, TorqueHigh_tableWork);
OSTREL_AFTER(Ostrel_States, MinPitch_bpVectors, TorqueHigh_splineWork);
OSTREL_AFTER(Ostrel_States, MinPitch_tableWork, MinPitch_bpVectors);
OSTREL_AFTER(Ostrel_States, MinPitch_splineWork, MinPitch_tableWork);
// The six index cells end the record. With 8-byte pointers they start at 2064 + 48 x 8 = 2448 and
// end at 2472, a multiple of 8. A seventh cell would bring 4 bytes of tail padding and fail the
// last check.
OSTREL_AFTER(Ostrel_States, SpeedRef_index, MinPitch_splineWork);
OSTREL_AFTER(Ostrel_States, RegionLimit_index, SpeedRef_index);
OSTREL_AFTER(Ostrel_States, TorqueLow_index, RegionLimit_index);
OSTREL_AFTER(Ostrel_States, TorqueHigh_index, TorqueLow_index);
OSTREL_AFTER(Ostrel_States, RegionSetpoint_index, TorqueHigh_index);
OSTREL_AFTER(Ostrel_States, MinPitch_index, RegionSetpoint_index);
OSTREL_LAST(Ostrel_States, MinPitch_index);
// 258 reals, 3 breakpoint pointers, 3 x (6 + 9) record pointers, 6 indices
static_assert(sizeof(Ostrel_States) == 258U * 8U + 48U * sizeof(void *) + 6U * 4U, "state record size");

OSTREL_FIRST(Ostrel_Parameters, MinPitch_table);
OSTREL_AFTER(Ostrel_Parameters, MinPitch_bp, MinPitch_table);
OSTREL_AFTER(Ostrel_Parameters, SpeedRef_table, MinPitch_bp);
OSTREL_AFTER(Ostrel_Parameters, SpeedRef_bp, SpeedRef_table);
OSTREL_AFTER(Ostrel_Parameters, Region_table, SpeedRef_bp);
OSTREL_AFTER(Ostrel_Parameters, Region_bp, Region_table);
OSTREL_AFTER(Ostrel_Parameters, TorqueLow_table, Region_bp);
OSTREL_AFTER(Ostrel_Parameters, TorqueLow_bp, TorqueLow_table);
OSTREL_AFTER(Ostrel_Parameters, TorqueHigh_table, TorqueLow_bp);
OSTREL_AFTER(Ostrel_Parameters, TorqueHigh_bp, TorqueHigh_table);
OSTREL_AFTER(Ostrel_Parameters, SpeedSetpoint_table, TorqueHigh_bp);
// The 32-bit part starts here, after 543 reals, at byte 4344. Its six values take 24 bytes, so the
// record ends at 4368, again a multiple of 8 with no tail padding.
OSTREL_AFTER(Ostrel_Parameters, MinPitch_lastIndex, SpeedSetpoint_table);
OSTREL_AFTER(Ostrel_Parameters, Spline_dimConst, MinPitch_lastIndex);
OSTREL_AFTER(Ostrel_Parameters, Spline_elementCounts, Spline_dimConst);
OSTREL_AFTER(Ostrel_Parameters, TorqueLow_lastIndex, Spline_elementCounts);
OSTREL_AFTER(Ostrel_Parameters, TorqueHigh_lastIndex, TorqueLow_lastIndex);
OSTREL_LAST(Ostrel_Parameters, TorqueHigh_lastIndex);
// 72 + 72 + 149 + 149 + 3 + 3 + 26 + 26 + 20 + 20 + 3 reals, 6 u32
static_assert(sizeof(Ostrel_Parameters) == 543U * 8U + 6U * 4U, "parameter record size");

// One pointer-sized field needs no chain; its size alone rules out additions.
static_assert(sizeof(Ostrel_ModelRecord) == sizeof(void *), "the model record is one pointer");
