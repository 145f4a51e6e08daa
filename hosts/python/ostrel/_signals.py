"""The step's outputs as ostrel_outputs of include/ostrel/ostrel.h holds them:
the record's ctypes fields and the result a step gives, field for field.

Written by src/signals/generate_signals.py from src/signals/step_signals.toml:
edit the list and run the script, not this file.
"""
from ctypes import c_double, c_int32
from dataclasses import dataclass

# ostrel_outputs: (field, ctypes type) in the record's order; StepResult says what each is
OUTPUT_FIELDS = [
    ("pitch_command_deg", c_double),
    ("torque_command_nm", c_double),
    ("filtered_rotor_speed_rpm", c_double),
    ("filtered_wind_speed_mps", c_double),
    ("speed_reference_rpm", c_double),
    ("pitch_error_rpm", c_double),
    ("minimum_pitch_deg", c_double),
    ("torque_lower_limit_nm", c_double),
    ("torque_upper_limit_nm", c_double),
    ("speed_setpoint_rpm", c_double),
    ("torque_setpoint_nm", c_double),
    ("minimum_pitch_looked_up", c_int32),
    ("strong_wind", c_int32),
    ("limit_region", c_int32),
    ("setpoint_region", c_int32),
]

# The fields that are flags: 1 or 0 in the record, bool in StepResult.
FLAGS = ("minimum_pitch_looked_up", "strong_wind")


@dataclass(frozen=True)
class StepResult:
    """What one step gives: the two commands and the signals of the law."""
    pitch_command_deg: float         # blade pitch command, degrees
    torque_command_nm: float         # rotor torque command, N m
    filtered_rotor_speed_rpm: float  # notch cascade output; the pitch loop's measurement
    filtered_wind_speed_mps: float   # wind low-pass output
    speed_reference_rpm: float       # pitch loop's rotor-speed reference at the filtered wind
    pitch_error_rpm: float           # reference minus filtered rotor speed
    minimum_pitch_deg: float         # minimum pitch at the filtered wind, when looked up
    torque_lower_limit_nm: float     # lower limit the torque PI output was saturated into
    torque_upper_limit_nm: float     # upper limit the torque PI output was saturated into
    speed_setpoint_rpm: float        # torque loop's rotor-speed set point
    torque_setpoint_nm: float        # saturated torque PI output, which the rate limiter follows
    minimum_pitch_looked_up: bool    # whether the minimum pitch was looked up: not when the 70-degree bound acted first
    strong_wind: bool                # whether the filtered wind is above 13 m/s: both torque limits at the ceiling
    limit_region: int                # operating region (1, 2, 3) that chose the torque limits
    setpoint_region: int             # operating region (1, 2, 3) that chose the speed set point

    @property
    def commands(self):
        """(pitch command in degrees, torque command in N m)."""
        return self.pitch_command_deg, self.torque_command_nm
