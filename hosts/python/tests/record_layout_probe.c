/* Prints the layout the C compiler gives the controller's records, for the
 * Python binding's layout test: a line "Record size" per record, then a line
 * "Record.field offset size" per field, in declared order. The records of the
 * exported-record library (Ostrel.h) and of the instance library
 * (ostrel/ostrel.h). */
#include <stddef.h>
#include <stdio.h>

#include "Ostrel.h"
#include "ostrel/ostrel.h"

/* The # operator prints the type's name as written here, so the output's names are the C names.
   The size includes padding at the record's end, which no field line shows. */
#define RECORD(T) printf("%s %zu\n", #T, sizeof(T))
/* sizeof does not evaluate its operand, so the null pointer is never followed. An array field
   gives the size of the whole array. Where offset plus size falls short of the next field's
   offset, the gap is padding. Bit-fields cannot be listed, as C allows neither offsetof nor sizeof
   on them. */
#define FIELD(T, f) printf("%s.%s %zu %zu\n", #T, #f, offsetof(T, f), sizeof(((T *)0)->f))

/* The lists are kept by hand: a field renamed or removed in a header stops the build here, but a
   field added there is not printed until it gets a line of its own. The order of lines is part of
   the output, so a new line goes where the header declares the field. */
int main(void) {
  RECORD(TableWork);
  FIELD(TableWork, DimConst);
  FIELD(TableWork, Table);
  FIELD(TableWork, BpVectors);
  FIELD(TableWork, IndexCells);
  FIELD(TableWork, FractionCells);
  FIELD(TableWork, LastIndices);

  RECORD(SplineWork);
  FIELD(SplineWork, TableRec);
  FIELD(SplineWork, OutA);
  FIELD(SplineWork, OutB);
  FIELD(SplineWork, NextSecondDerivs);
  FIELD(SplineWork, SweepWork);
  FIELD(SplineWork, SecondDerivs);
  FIELD(SplineWork, ElementCounts);
  FIELD(SplineWork, ReservedA);
  FIELD(SplineWork, ReservedB);

  RECORD(Ostrel_Inputs);
  FIELD(Ostrel_Inputs, RotorSpeed);
  FIELD(Ostrel_Inputs, WindSpeed);

  RECORD(Ostrel_Outputs);
  FIELD(Ostrel_Outputs, PitchCmd);
  FIELD(Ostrel_Outputs, TorqueCmd);

  /* The fields of one table are not kept together: TorqueLow, TorqueHigh and MinPitch each have a
     run from _fraction to _secondDerivs, a later run from _bpVectors to _splineWork, and an _index
     near the end. Grouping them by table here would break the declared order of the output. */
  RECORD(Ostrel_States);
  FIELD(Ostrel_States, NotchA_states);
  FIELD(Ostrel_States, NotchB_states);
  FIELD(Ostrel_States, WindFilter_state);
  FIELD(Ostrel_States, PitchErrorPrev);
  FIELD(Ostrel_States, TorqueOut);
  FIELD(Ostrel_States, TorqueCandidate);
  FIELD(Ostrel_States, TorquePI_state);
  FIELD(Ostrel_States, TorqueLow_fraction);
  FIELD(Ostrel_States, TorqueLow_outA);
  FIELD(Ostrel_States, TorqueLow_outB);
  FIELD(Ostrel_States, TorqueLow_nextSecondDerivs);
  FIELD(Ostrel_States, TorqueLow_sweepWork);
  FIELD(Ostrel_States, TorqueLow_secondDerivs);
  FIELD(Ostrel_States, TorqueHigh_fraction);
  FIELD(Ostrel_States, TorqueHigh_outA);
  FIELD(Ostrel_States, TorqueHigh_outB);
  FIELD(Ostrel_States, TorqueHigh_nextSecondDerivs);
  FIELD(Ostrel_States, TorqueHigh_sweepWork);
  FIELD(Ostrel_States, TorqueHigh_secondDerivs);
  FIELD(Ostrel_States, TorqueRate_state);
  FIELD(Ostrel_States, MinPitch_fraction);
  FIELD(Ostrel_States, MinPitch_outA);
  FIELD(Ostrel_States, MinPitch_outB);
  FIELD(Ostrel_States, MinPitch_nextSecondDerivs);
  FIELD(Ostrel_States, MinPitch_sweepWork);
  FIELD(Ostrel_States, MinPitch_secondDerivs);
  FIELD(Ostrel_States, TorqueLow_bpVectors);
  FIELD(Ostrel_States, TorqueLow_tableWork);
  FIELD(Ostrel_States, TorqueLow_splineWork);
  FIELD(Ostrel_States, TorqueHigh_bpVectors);
  FIELD(Ostrel_States, TorqueHigh_tableWork);
  FIELD(Ostrel_States, TorqueHigh_splineWork);
  FIELD(Ostrel_States, MinPitch_bpVectors);
  FIELD(Ostrel_States, MinPitch_tableWork);
  FIELD(Ostrel_States, MinPitch_splineWork);
  FIELD(Ostrel_States, SpeedRef_index);
  FIELD(Ostrel_States, RegionLimit_index);
  FIELD(Ostrel_States, TorqueLow_index);
  FIELD(Ostrel_States, TorqueHigh_index);
  FIELD(Ostrel_States, RegionSetpoint_index);
  FIELD(Ostrel_States, MinPitch_index);

  RECORD(Ostrel_Parameters);
  FIELD(Ostrel_Parameters, MinPitch_table);
  FIELD(Ostrel_Parameters, MinPitch_bp);
  FIELD(Ostrel_Parameters, SpeedRef_table);
  FIELD(Ostrel_Parameters, SpeedRef_bp);
  FIELD(Ostrel_Parameters, Region_table);
  FIELD(Ostrel_Parameters, Region_bp);
  FIELD(Ostrel_Parameters, TorqueLow_table);
  FIELD(Ostrel_Parameters, TorqueLow_bp);
  FIELD(Ostrel_Parameters, TorqueHigh_table);
  FIELD(Ostrel_Parameters, TorqueHigh_bp);
  FIELD(Ostrel_Parameters, SpeedSetpoint_table);
  FIELD(Ostrel_Parameters, MinPitch_lastIndex);
  FIELD(Ostrel_Parameters, Spline_dimConst);
  FIELD(Ostrel_Parameters, Spline_elementCounts);
  FIELD(Ostrel_Parameters, TorqueLow_lastIndex);
  FIELD(Ostrel_Parameters, TorqueHigh_lastIndex);

  /* Standard C has no struct without members, so even this record has a field and a size to print. */
  RECORD(Ostrel_ModelRecord);
  FIELD(Ostrel_ModelRecord, Unused);

  /* From here on the records are those of the instance library. Their names differ from
     Ostrel_Inputs and Ostrel_Outputs above only in case, so whoever reads the output must match
     names with case. */
  RECORD(ostrel_inputs);
  FIELD(ostrel_inputs, rotor_speed_rpm);
  FIELD(ostrel_inputs, wind_speed_mps);

  /* This line stands outside the generated block and is kept by hand. The field lines between the
     markers come from the signal table, so a change belongs there, followed by a run of the
     generator; an edit made here would be lost at the next run. */
  RECORD(ostrel_outputs);
  /* BEGIN generated from src/signals/step_signals.toml (src/signals/generate_signals.py) */
  FIELD(ostrel_outputs, pitch_command_deg);
  FIELD(ostrel_outputs, torque_command_nm);
  FIELD(ostrel_outputs, filtered_rotor_speed_rpm);
  FIELD(ostrel_outputs, filtered_wind_speed_mps);
  FIELD(ostrel_outputs, speed_reference_rpm);
  FIELD(ostrel_outputs, pitch_error_rpm);
  FIELD(ostrel_outputs, minimum_pitch_deg);
  FIELD(ostrel_outputs, torque_lower_limit_nm);
  FIELD(ostrel_outputs, torque_upper_limit_nm);
  FIELD(ostrel_outputs, speed_setpoint_rpm);
  FIELD(ostrel_outputs, torque_setpoint_nm);
  FIELD(ostrel_outputs, minimum_pitch_looked_up);
  FIELD(ostrel_outputs, strong_wind);
  FIELD(ostrel_outputs, limit_region);
  FIELD(ostrel_outputs, setpoint_region);
  /* END generated from src/signals/step_signals.toml */
  return 0;
}
