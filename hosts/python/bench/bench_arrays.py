#!/usr/bin/env python3
"""1,000 controllers x 1,000 steps from Python, three ways, in one run:
the object loop (one IndependentController.step call per controller and
step), a Bank (one library call per step for all controllers), and a numpy
rewrite of the law vectorized across controllers (numpy_law.py, what a user
would write without the binding's array calls). Every way's commands are
checked bit for bit against the object loop's before the times are printed.

    PYTHONPATH=hosts/python /usr/bin/python3 hosts/python/bench/bench_arrays.py \
        --library build/gcc-release/lib/libostrel.so [--controllers 1000] [--steps 1000] \
        [--parameters parameters/ostrel-builtin.toml]

The numpy rewrite takes the law's scalars from --parameters, the file of
the set the library was built with (the tree's built-in set by default).
"""
import argparse
import os
import sys
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from numpy_law import NumpyLaw, read_scalars  # noqa: E402

from ostrel import Bank, Controller  # noqa: E402


def measurements(controllers, steps, seed=7):
    """Rotor speeds and winds that wander across every region, one row per step."""
    rng = numpy.random.default_rng(seed)
    rotor = 4.5 + numpy.cumsum(rng.normal(0.0, 0.02, (steps, controllers)), axis=0)
    wind = 11.0 + numpy.cumsum(rng.normal(0.0, 0.05, (steps, controllers)), axis=0)
    return rotor, wind


def object_loop(library, rotor, wind):
    steps, controllers = rotor.shape
    turbines = [Controller(library, independent=True) for _ in range(controllers)]
    for turbine in turbines:
        turbine.initialize()
    rotor_rows, wind_rows = rotor.tolist(), wind.tolist()
    pitch, torque = numpy.empty_like(rotor), numpy.empty_like(rotor)
    start = time.perf_counter()
    for k in range(steps):
        rotor_k, wind_k = rotor_rows[k], wind_rows[k]
        row = [turbines[j].step(rotor_k[j], wind_k[j]) for j in range(controllers)]
        pitch[k], torque[k] = zip(*row)
    return time.perf_counter() - start, pitch, torque


def bank_loop(library, rotor, wind):
    steps, controllers = rotor.shape
    pitch, torque = numpy.empty_like(rotor), numpy.empty_like(rotor)
    with Bank(controllers, library) as bank:
        bank.initialize()
        start = time.perf_counter()
        for k in range(steps):
            pitch[k], torque[k] = bank.step(rotor[k], wind[k])
        return time.perf_counter() - start, pitch, torque


BUILTIN_SET_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "parameters",
                                "ostrel-builtin.toml")


def numpy_loop(library, rotor, wind, set_file):
    steps, controllers = rotor.shape
    shared = Controller(os.path.join(os.path.dirname(library), "libOstrel_win64.so"))
    law = NumpyLaw(controllers, shared.parameters, read_scalars(set_file))
    pitch, torque = numpy.empty_like(rotor), numpy.empty_like(rotor)
    start = time.perf_counter()
    for k in range(steps):
        pitch[k], torque[k] = law.step(rotor[k], wind[k])
    return time.perf_counter() - start, pitch, torque


def same_bits(a, b):
    both_nan = numpy.isnan(a) & numpy.isnan(b)
    return bool(numpy.all(both_nan | (a.view(numpy.uint64) == b.view(numpy.uint64))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True, help="the instance library, libostrel.so")
    parser.add_argument("--controllers", type=int, default=1000)
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--parameters", default=os.path.normpath(BUILTIN_SET_FILE),
                        help="the library's parameter-set file, for the numpy rewrite's scalars")
    args = parser.parse_args()
    rotor, wind = measurements(args.controllers, args.steps)
    library = os.path.abspath(args.library)
    loop_time, loop_pitch, loop_torque = object_loop(library, rotor, wind)
    results = [("object loop", loop_time)]
    for name, run in (("bank", bank_loop),
                      ("numpy rewrite", lambda *arrays: numpy_loop(*arrays, args.parameters))):
        seconds, pitch, torque = run(library, rotor, wind)
        if not (same_bits(pitch, loop_pitch) and same_bits(torque, loop_torque)):
            sys.exit("%s: the commands differ from the object loop's" % name)
        results.append((name, seconds))
    print("%d controllers x %d steps, commands equal bit for bit" % (args.controllers, args.steps))
    times = dict(results)
    for name, seconds in results:
        print("  %-14s %8.3f s" % (name, seconds))
    print("  bank / object loop   %.3f" % (times["bank"] / times["object loop"]))
    print("  bank / numpy rewrite %.3f" % (times["bank"] / times["numpy rewrite"]))


if __name__ == "__main__":
    main()
