"""The controller's records as ctypes structures, field for field as in
include/Ostrel.h: plain structures, each field at its natural alignment,
which is the layout ctypes gives a Structure."""
from ctypes import POINTER, Structure, c_double, c_uint32, c_void_p

from ._signals import OUTPUT_FIELDS

_real = c_double
_u32 = c_uint32


class TableWork(Structure):
    """Description of one n-dimensional table of a spline lookup; pointers only."""
    _fields_ = [
        ("DimConst", POINTER(_u32)),
        ("Table", POINTER(_real)),
        ("BpVectors", POINTER(POINTER(_real))),
        ("IndexCells", POINTER(_u32)),
        ("FractionCells", POINTER(_real)),
        ("LastIndices", POINTER(_u32)),
    ]


class SplineWork(Structure):
    """Work record of one spline lookup."""
    _fields_ = [
        ("TableRec", POINTER(TableWork)),
        ("OutA", POINTER(_real)),
        ("OutB", POINTER(_real)),
        ("NextSecondDerivs", POINTER(_real)),
        ("SweepWork", POINTER(_real)),
        ("SecondDerivs", POINTER(_real)),
        ("ElementCounts", POINTER(_u32)),
        ("ReservedA", c_void_p),
        ("ReservedB", c_void_p),
    ]


class Ostrel_Inputs(Structure):
    """Measurements: rotor speed (rpm) and wind speed (m/s)."""
    _fields_ = [("RotorSpeed", _real), ("WindSpeed", _real)]


class Ostrel_Outputs(Structure):
    """Commands: pitch (degrees) and torque (N m)."""
    _fields_ = [("PitchCmd", _real), ("TorqueCmd", _real)]


class Ostrel_States(Structure):
    """Every state and work datum of the controller."""
    _fields_ = [
        ("NotchA_states", _real * 2),
        ("NotchB_states", _real * 2),
        ("WindFilter_state", _real),
        ("PitchErrorPrev", _real),
        ("TorqueOut", _real),
        ("TorqueCandidate", _real),
        ("TorquePI_state", _real),
        ("TorqueLow_fraction", _real * 1),
        ("TorqueLow_outA", _real * 1),
        ("TorqueLow_outB", _real * 1),
        ("TorqueLow_nextSecondDerivs", _real * 1),
        ("TorqueLow_sweepWork", _real * 26),
        ("TorqueLow_secondDerivs", _real * 26),
        ("TorqueHigh_fraction", _real * 1),
        ("TorqueHigh_outA", _real * 1),
        ("TorqueHigh_outB", _real * 1),
        ("TorqueHigh_nextSecondDerivs", _real * 1),
        ("TorqueHigh_sweepWork", _real * 20),
        ("TorqueHigh_secondDerivs", _real * 20),
        ("TorqueRate_state", _real),
        ("MinPitch_fraction", _real * 1),
        ("MinPitch_outA", _real * 1),
        ("MinPitch_outB", _real * 1),
        ("MinPitch_nextSecondDerivs", _real * 1),
        ("MinPitch_sweepWork", _real * 72),
        ("MinPitch_secondDerivs", _real * 72),
        ("TorqueLow_bpVectors", POINTER(_real) * 1),
        ("TorqueLow_tableWork", TableWork),
        ("TorqueLow_splineWork", SplineWork),
        ("TorqueHigh_bpVectors", POINTER(_real) * 1),
        ("TorqueHigh_tableWork", TableWork),
        ("TorqueHigh_splineWork", SplineWork),
        ("MinPitch_bpVectors", POINTER(_real) * 1),
        ("MinPitch_tableWork", TableWork),
        ("MinPitch_splineWork", SplineWork),
        ("SpeedRef_index", _u32),
        ("RegionLimit_index", _u32),
        ("TorqueLow_index", _u32 * 1),
        ("TorqueHigh_index", _u32 * 1),
        ("RegionSetpoint_index", _u32),
        ("MinPitch_index", _u32 * 1),
    ]


class Ostrel_Parameters(Structure):
    """Every table of the control law (read-only in the library)."""
    _fields_ = [
        ("MinPitch_table", _real * 72),
        ("MinPitch_bp", _real * 72),
        ("SpeedRef_table", _real * 149),
        ("SpeedRef_bp", _real * 149),
        ("Region_table", _real * 3),
        ("Region_bp", _real * 3),
        ("TorqueLow_table", _real * 26),
        ("TorqueLow_bp", _real * 26),
        ("TorqueHigh_table", _real * 20),
        ("TorqueHigh_bp", _real * 20),
        ("SpeedSetpoint_table", _real * 3),
        ("MinPitch_lastIndex", _u32),
        ("Spline_dimConst", _u32),
        ("Spline_elementCounts", _u32 * 2),
        ("TorqueLow_lastIndex", _u32),
        ("TorqueHigh_lastIndex", _u32),
    ]


class Ostrel_ModelRecord(Structure):
    """The model record: one pointer, null for the library's life."""
    _fields_ = [("Unused", c_void_p)]


class InstanceInputs(Structure):
    """ostrel_inputs of include/ostrel/ostrel.h: the measurements of one step."""
    _fields_ = [("rotor_speed_rpm", _real), ("wind_speed_mps", _real)]


class InstanceOutputs(Structure):
    """ostrel_outputs of include/ostrel/ostrel.h: the commands and signals of one step."""
    _fields_ = OUTPUT_FIELDS
