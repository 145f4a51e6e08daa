"""The parameter-set file the law loads: its tables, its keys, and the rules
a set must keep (checked here before anything is written)."""

import json
import math

# [section]: keys in the order written
LAYOUT = {
    "conditioning": ("Period", "NotchGain", "NotchMiddle", "SectionA1", "SectionA2", "SectionB1", "SectionB2",
                     "WindPole", "WindGain"),
    "pitch": ("PitchIntegralGain", "MaxPitchIncrement", "MinPitchIncrement", "MaxPitch", "SpeedRef_bp",
              "SpeedRef_table", "MinPitch_bp", "MinPitch_table", "PitchSchedule_bp", "PitchProportionalGain_table",
              "PitchIntegralGain_table"),
    "torque": ("StrongWindRule", "StrongWind", "TorqueMax", "TorqueMin", "TorqueProportional", "TorqueIntegral",
               "TorqueOutputWeight", "TorqueErrorWeight", "Region_bp", "Region_table", "SpeedSetpoint_table",
               "TorqueLow_bp", "TorqueLow_table", "TorqueHigh_bp", "TorqueHigh_table"),
    "rate_limiter": ("MaxTorqueRate", "MinTorqueRate"),
    "initial": ("InitialWindFilterState", "InitialTorque", "InitialTorquePIState", "InitialTorqueRate"),
}
OPTIONAL = ("PitchSchedule_bp", "PitchProportionalGain_table", "PitchIntegralGain_table")
# table: (breakpoints, greatest number of points)
TABLES = {
    "SpeedRef_table": ("SpeedRef_bp", 149), "MinPitch_table": ("MinPitch_bp", 72),
    "TorqueLow_table": ("TorqueLow_bp", 26), "TorqueHigh_table": ("TorqueHigh_bp", 20),
    "PitchProportionalGain_table": ("PitchSchedule_bp", 64), "PitchIntegralGain_table": ("PitchSchedule_bp", 64),
}


def format_problems(sections):
    """The rules of the set file a law loads; [] when it keeps them all."""
    problems = []
    for section, keys in LAYOUT.items():
        s = sections.get(section, {})
        for key in keys:
            if key not in s and key not in OPTIONAL:
                problems.append(f"[{section}] {key} is missing")
        present = [k for k in OPTIONAL if k in s]
        if section == "pitch" and present and len(present) != len(OPTIONAL):
            problems.append("[pitch] the schedule needs all three of " + ", ".join(OPTIONAL))
        for key, value in s.items():
            if key == "StrongWindRule":
                if not isinstance(value, bool):
                    problems.append("[torque] StrongWindRule must be true or false")
                continue
            values = value if isinstance(value, list) else [value]
            if not all(isinstance(x, float) and math.isfinite(x) for x in values):
                problems.append(f"[{section}] {key} must hold finite numbers")
    flat = {k: v for s in sections.values() for k, v in s.items()}
    if problems:
        return problems
    if flat["Period"] != 0.01:
        problems.append("[conditioning] Period must be 0.01")
    for table, (bp, most) in TABLES.items():
        if table not in flat:
            continue
        n = len(flat[bp])
        if len(flat[table]) != n:
            problems.append(f"{table} has {len(flat[table])} points, {bp} {n}")
        if not 2 <= n <= most:
            problems.append(f"{bp} must hold 2 to {most} points, not {n}")
        if any(b >= a for a, b in zip(flat[bp][1:], flat[bp])):
            problems.append(f"{bp} must be strictly increasing")
    for key in ("Region_bp", "Region_table", "SpeedSetpoint_table"):
        if len(flat[key]) != 3:
            problems.append(f"{key} must hold exactly 3 values")
    if flat["Region_table"] != [1.0, 2.0, 3.0]:
        problems.append("Region_table must be [1.0, 2.0, 3.0]")
    if any(b >= a for a, b in zip(flat["Region_bp"][1:], flat["Region_bp"])):
        problems.append("Region_bp must be strictly increasing")
    if flat["TorqueOutputWeight"] != 1.0 / flat["TorqueIntegral"]:
        problems.append("TorqueOutputWeight must be 1 / TorqueIntegral")
    if flat["TorqueErrorWeight"] != flat["TorqueProportional"] / flat["TorqueIntegral"]:
        problems.append("TorqueErrorWeight must be TorqueProportional / TorqueIntegral")
    return problems


def _number(x):
    """The shortest decimal that reads back to the same binary64."""
    text = repr(float(x))
    return text if ("." in text or "e" in text or "n" in text) else text + ".0"


def to_toml(sections, description):
    lines = ["format = 1", "description = " + json.dumps(description)]
    for section, keys in LAYOUT.items():
        lines += ["", f"[{section}]"]
        for key in keys:
            if key not in sections[section]:
                continue
            v = sections[section][key]
            if isinstance(v, bool):
                text = "true" if v else "false"
            elif isinstance(v, list):
                text = "[" + ", ".join(_number(x) for x in v) + "]"
            else:
                text = _number(v)
            lines.append(f"{key} = {text}")
    return "\n".join(lines) + "\n"
