#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the operation fuzzer into fuzz/corpus.

An input is a sequence of operations; the first byte of each, modulo 9, picks it
(controller_operations.cpp): 0 step with two raw binary64 measurements, 1 step
with two in-range measurements (two bytes each), 2 step at two special values
(u32 indices), 3 initialize, 4 terminate, 5 write PitchCmd, 6 write TorqueCmd,
7 set an index cell, 8 a direct lookup call (lookup_operations.cpp).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def raw_step(rotor, wind):
    return bytes([0]) + struct.pack("<dd", rotor, wind)


def range_step(rotor_fraction, wind_fraction):
    # in_range(-1, 8) for the rotor, in_range(-5, 40) for the wind
    return bytes([1]) + struct.pack("<HH", int(rotor_fraction * 65535), int(wind_fraction * 65535))


def special_step(rotor_index, wind_index):
    return bytes([2]) + struct.pack("<II", rotor_index, wind_index)


INITIALIZE = bytes([3])
TERMINATE = bytes([4])


def write_pitch(value):
    return bytes([5, 1]) + struct.pack("<d", value)


def write_torque(value):
    return bytes([6]) + struct.pack("<d", value)


def set_cell(cell, primary, shadow, library):
    return bytes([7]) + struct.pack("<IIII", cell, primary, shadow, library)


def lookup(kind, payload):
    return bytes([8, kind]) + payload


SEEDS = {
    # settled operation below and above rated wind
    "operating": INITIALIZE + b"".join(range_step(0.61, 0.28 + 0.01 * k) for k in range(12)),
    # a NaN rotor speed: the pitch command stays NaN, re-initialization repairs the torque loop
    "nan_rotor": INITIALIZE + range_step(0.6, 0.5) + raw_step(float("nan"), 12.0) + range_step(0.6, 0.5)
    + INITIALIZE + range_step(0.6, 0.5),
    # infinite and huge wind, repaired by re-initialization
    "wind_faults": INITIALIZE + raw_step(4.5, float("inf")) + raw_step(4.5, -1e308) + INITIALIZE
    + raw_step(4.5, 9.0),
    # host writes and index cells at the ends of their ranges
    "host_writes": INITIALIZE + write_pitch(1e300) + range_step(0.6, 0.5) + write_pitch(-float("inf"))
    + write_torque(float("nan")) + set_cell(0, 148, 0, 74) + set_cell(5, 71, 0, 35) + range_step(0.6, 0.2)
    + TERMINATE + range_step(0.6, 0.2),
    # steps before any initialization, then the table ends and region boundaries
    "no_initialize": special_step(2, 8) + special_step(3, 12) + special_step(13, 15) + INITIALIZE
    + special_step(5, 11),
    # one call of each lookup routine on small tables
    "lookups": lookup(0, bytes([0]) + bytes(12)) + lookup(1, bytes(20)) + lookup(2, bytes(20))
    + lookup(3, bytes(24)) + lookup(4, bytes(24)) + lookup(5, bytes([1]) + bytes(40))
    + lookup(6, bytes([2]) + bytes(40)),
}


def main():
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, "seed_" + name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
