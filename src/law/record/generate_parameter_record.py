#!/usr/bin/env python3
"""Writes src/law/record/parameter_record.hpp, the controller's constant parameter
record: the tables every controller runs on, which the exported Ostrel_ConstP
copies at compile time.

Run once when the tuning changes; the literals it writes are the source:
    python3 src/law/record/generate_parameter_record.py > src/law/record/parameter_record.hpp

Every value is printed as the shortest decimal that reads back as the same
binary64, so the compiler stores exactly the value computed here.
"""
from decimal import Decimal

RATED_SPEED = "5.38244527112257"    # rpm
SPEED_AT_25 = "4.0837397944846"     # rpm, reference at 25 m/s

MIN_PITCH_TABLE = """
3.0 2.83333333333333 2.5 2.16666666666667 1.83333333333333 1.66666666666667 1.33333333333333 1.0
0.666666666666667 0.333333333333333 0.0 -0.333333333333333 -0.666666666666667 -0.833333333333333 -1.0 -1.0
-1.0 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0
-1.0 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0
-1.0 -1.0 -1.0 -1.0 -1.0 -0.854643097362855 -0.376275755112063 -0.205827953079446
-0.0386401598359578 0.123069084832348 0.278325549039915 0.430675648304294 0.579725360026634 0.72497255395036 0.866555073816662 1.00683208395993
1.14411984805095 1.27969331543592 1.41255406660973 1.54387135365636 1.67328090384526 1.802201931284 2.1201373500666 2.44681229122649
2.7598164949324 3.06091181830694 3.34909383112919 3.62617341708726 3.89241852444853 4.14891548995634 4.39638641882838 4.63439667852192
4.86372884849721 5.08532111429102 5.29920043696831 5.50645129846214 5.70595849494618 5.89945060470395 6.08657846316537 6.26751677643611
"""

TORQUE_LOW_BP = """
2.78503431784664 2.83780338913216 2.90229892070334 2.96679445227453 3.03128998384572 3.0957855154169
3.16028104698809 3.22477657855927 3.28927211013046 3.35376764170164 3.41826317327283 3.48275870484401
3.5472542364152 3.61174976798638 3.67624529955757 3.74074083112876 3.80523636269994 3.86973189427113
3.93422742584231 3.9987229574135 4.06321848898468 4.12771402055587 4.19220955212705 4.25670508369824
4.32120061526942 4.38569614684061
"""

TORQUE_LOW_TABLE = """
6412739.028075088 6753187.944853043 7063639.250169135 7381066.989312537 7705471.162283236 8036851.769081314
8375208.80970668 8720542.284159414 9072852.192439454 9432138.534546815 9798401.3104815 10171640.520243552
10551856.163832884 10939048.241249576 11333216.752493564 11734361.697564892 12142483.076463567 12557580.889189543
12979655.135742877 13408705.816123502 13844732.9303315 14287736.47836678 14737716.460229421 15194672.875919355
15641155.242910884 16038079.425820347
"""

TORQUE_HIGH_BP = """
4.38569614684061 4.43260198798329 4.4853710592688 4.53814013055432 4.59090920183984
4.64367827312535 4.69644734441087 4.74921641569638 4.8019854869819 4.85475455826741
4.90752362955293 4.96029270083844 5.01306177212396 5.06583084340947 5.11859991469499
5.1713689859805 5.22413805726602 5.27690712855154 5.32967619983705 5.38244527112257
"""

TORQUE_HIGH_TABLE = """
24017112.780183382 24252005.017520953 24442747.393708866 24619816.42905101 24791964.04726408
24951471.132192682 25104839.622220516 25250632.971322034 25389455.667755976 25523710.06701308
25651299.299459405 25774135.319960654 25893512.811218698 26006659.208780803 26120635.76387241
26224950.373196278 26330334.875949122 26432019.59358294 26529279.614964344 26612337.24961435
"""

# Entries of the falling part of the speed reference that are stored one unit of
# the fourteenth decimal off the straight line (a property of the tuning tool
# that produced the table, kept as delivered).
SPEED_REF_DEVIATIONS = {
    65: "5.16166534009411", 66: "5.14867828532773", 67: "5.13569123056135",
    68: "5.12270417579497", 69: "5.10971712102859", 70: "5.09673006626221",
    72: "5.07075595672945",
    122: "4.42140321841048", 123: "4.4084161636441", 124: "4.39542910887772",
    125: "4.38244205411134", 126: "4.36945499934496", 127: "4.35646794457858",
    128: "4.3434808898122", 129: "4.33049383504582", 130: "4.31750678027944",
    131: "4.30451972551306",
}


def floats(text):
    return [float(v) for v in text.split()]


def speed_reference():
    """Rated speed up to 15.0 m/s, then a straight fall to 25.0 m/s in 100 steps,
    each point rounded to 14 decimals (halves upward) in exact decimal arithmetic."""
    a, b = Decimal(RATED_SPEED), Decimal(SPEED_AT_25)
    scale = 10 ** 14
    table = [float(RATED_SPEED)] * 48
    for k in range(101):
        scaled = (a - (a - b) * k / 100) * scale
        n = int((scaled + Decimal("0.5")).to_integral_value(rounding="ROUND_FLOOR"))
        table.append(float(Decimal(n) / scale))
    for entry, value in SPEED_REF_DEVIATIONS.items():
        table[entry] = float(value)
    return table


def literal(value):
    text = repr(value)
    if "e" not in text and "." not in text and text not in ("inf", "-inf", "nan"):
        text += ".0"
    return text


def emit(name, values, per_line=4):
    lines = []
    for start in range(0, len(values), per_line):
        lines.append("     " + ", ".join(literal(v) for v in values[start:start + per_line]) + ",")
    return "    /* %s */\n    {\n%s\n    },\n" % (name, "\n".join(lines))


def main():
    min_pitch_table = floats(MIN_PITCH_TABLE)
    min_pitch_bp = [(30 + i) / 10 for i in range(72)]
    speed_ref_bp = [(102 + i) / 10 for i in range(149)]
    speed_ref_table = speed_reference()
    torque_low_bp, torque_low_table = floats(TORQUE_LOW_BP), floats(TORQUE_LOW_TABLE)
    torque_high_bp, torque_high_table = floats(TORQUE_HIGH_BP), floats(TORQUE_HIGH_TABLE)
    set_points = [2.78503431784664, 4.38569614684061, 0.992 * float(RATED_SPEED)]
    region_bp = [0.0, (set_points[0] + set_points[1]) / 2, (set_points[1] + set_points[2]) / 2]

    assert len(min_pitch_table) == 72 and len(speed_ref_table) == 149
    assert len(torque_low_bp) == len(torque_low_table) == 26
    assert len(torque_high_bp) == len(torque_high_table) == 20

    print("// The controller's tuning: every table of the control law.")
    print("// Written by src/law/record/generate_parameter_record.py; the literals are the source.")
    print("#pragma once")
    print()
    print('#include "Ostrel.h"')
    print()
    print("namespace ostrel {")
    print()
    print("inline constexpr Ostrel_Parameters kParameterRecord = {")
    out = [
        emit("MinPitch_table: minimum pitch, degrees", min_pitch_table),
        emit("MinPitch_bp: filtered wind speed (30 + i) / 10, m/s", min_pitch_bp),
        emit("SpeedRef_table: rotor-speed reference, rpm", speed_ref_table),
        emit("SpeedRef_bp: filtered wind speed (102 + i) / 10, m/s", speed_ref_bp),
        emit("Region_table: operating-region number", [1.0, 2.0, 3.0]),
        emit("Region_bp: rotor speed, midpoints of the set points, rpm", region_bp),
        emit("TorqueLow_table: low-speed torque curve, N m", torque_low_table),
        emit("TorqueLow_bp: rotor speed, rpm", torque_low_bp),
        emit("TorqueHigh_table: high-speed torque curve, N m", torque_high_table),
        emit("TorqueHigh_bp: rotor speed, rpm", torque_high_bp),
        emit("SpeedSetpoint_table: torque loop's speed set point per region, rpm", set_points),
    ]
    print("".join(out), end="")
    print("    71U,      /* MinPitch_lastIndex */")
    print("    1U,       /* Spline_dimConst */")
    print("    {1U, 0U}, /* Spline_elementCounts */")
    print("    25U,      /* TorqueLow_lastIndex */")
    print("    19U,      /* TorqueHigh_lastIndex */")
    print("};")
    print()
    print("}  // namespace ostrel")


if __name__ == "__main__":
    main()
