"""ostrel: the Ostrel wind-turbine controller library from Python (ctypes,
standard library only).

    from ostrel import Controller

    controller = Controller()              # finds the built library
    controller.initialize()
    for rotor_rpm, wind_mps in measurements:   # one pair per 0.01 s
        pitch_deg, torque_nm = controller.step(rotor_rpm, wind_mps)
    controller.terminate()

One loaded library file is one controller: every state lives in the file's
exported records (Ostrel_U, Ostrel_Y, Ostrel_DW). Hence:

- Controller() and Controller(path) use the file as loaded for the whole
  process. Every such Controller of one file, and any other code in the
  process that loads that file (ctypes.CDLL of the same path), drives the
  same controller: a step through one is a step of all.
- Controller(independent=True) copies the library file to a private
  temporary file and loads the copy: a controller of its own, its records as
  they are at load time. Use one per turbine, or wherever two controllers must
  not interfere. The copy stays loaded until the process ends (POSIX removes
  the file at once, Windows at exit).

Which library: a path given to Controller; else the file named by the
environment variable OSTREL_LIBRARY; else the first that exists of the
library beside this package, build/src, build/main/src, build/gcc-release/src
and then any other build/*/src of the source tree, newest first.

Call a controller from one thread at a time, and once per 0.01 s of turbine
time: nothing in the library measures time.

The records are ctypes structures with the layout of include/Ostrel.h:
Controller.states is the live Ostrel_DW, Controller.parameters a copy of the
read-only Ostrel_ConstP.
"""
from .controller import Controller
from .library import LIBRARY_FILE_NAME, LibraryNotFoundError, find_library
from .records import (
    Ostrel_Inputs,
    Ostrel_ModelRecord,
    Ostrel_Outputs,
    Ostrel_Parameters,
    Ostrel_States,
    SplineWork,
    TableWork,
)

__all__ = [
    "Controller",
    "LIBRARY_FILE_NAME",
    "LibraryNotFoundError",
    "find_library",
    "Ostrel_Inputs",
    "Ostrel_ModelRecord",
    "Ostrel_Outputs",
    "Ostrel_Parameters",
    "Ostrel_States",
    "SplineWork",
    "TableWork",
]
