"""ostrel: the Ostrel wind-turbine controller from Python (ctypes, standard
library only).

    from ostrel import Controller

    with Controller(independent=True) as controller:   # a controller of its own
        controller.initialize()
        for rotor_rpm, wind_mps in measurements:      # one pair per 0.01 s
            pitch_deg, torque_nm = controller.step(rotor_rpm, wind_mps)

Two libraries serve two needs:

- IndependentController (Controller(independent=True)): one instance of the
  instance library libostrel.so, in memory the object owns. As many as wanted
  in one process, each with a state of its own; step_result() gives every
  signal of the step, snapshot()/restore() the whole state as bytes, reset()
  a new controller's state. close(), a with block, or the end of the object
  releases it.
- SharedController (Controller(), the default): the exported records of the
  library file libOstrel_win64.so, for users of that interface. One loaded
  file is one controller: every SharedController of one file, and any other
  code in the process that loads it, drives the same records. The file is
  unloaded when its last controller and record are released.

A controller used after close() raises ControllerClosedError.

Which library: the path given to the controller (either kind; the
instance library always gives independent controllers, an exported-record
library gives its independent controllers from the instance library beside
it); else the file the environment variable OSTREL_LIBRARY names; else the
first that exists of the library beside this package, in the library folder
of the prefix the package is installed in (<prefix>/lib), and in build/lib,
build/main/lib, build/gcc-release/lib and any other build/*/lib of the source
tree, newest first. A name must name an existing file: "libostrel.so" is that
file in the current folder, never one on the loader's search path. A loaded
file is checked to be Ostrel (its names, its API version and the fingerprint
of the parameter set it was built with) and refused with NotOstrelError
otherwise; `fingerprint` and `law` of a controller say which law it runs.

Many steps in one call: IndependentController.run(rotor_speeds, winds) steps
one controller over two arrays; Bank(count) holds count controllers stepped
together by bank.step(rotor_speeds, winds), one library call a period.

Call a controller from one thread at a time, and once per 0.01 s of turbine
time: nothing in the library measures time.
"""
from .bank import Bank
from .controller import Controller, IndependentController, SharedController, StepResult
from .errors import (ControllerClosedError, InstanceError, LibraryNotFoundError, NotOstrelError, ParameterSetError,
                     SnapshotError)
from .loading import library_fingerprint
from .library import INSTANCE_LIBRARY_FILE_NAME, LIBRARY_FILE_NAME, find_instance_library, find_library
from .records import (
    InstanceInputs,
    InstanceOutputs,
    Ostrel_Inputs,
    Ostrel_ModelRecord,
    Ostrel_Outputs,
    Ostrel_Parameters,
    Ostrel_States,
    SplineWork,
    TableWork,
)

__all__ = [
    "Bank",
    "Controller",
    "ControllerClosedError",
    "IndependentController",
    "INSTANCE_LIBRARY_FILE_NAME",
    "InstanceError",
    "InstanceInputs",
    "InstanceOutputs",
    "LIBRARY_FILE_NAME",
    "LibraryNotFoundError",
    "NotOstrelError",
    "ParameterSetError",
    "SharedController",
    "SnapshotError",
    "StepResult",
    "find_instance_library",
    "find_library",
    "library_fingerprint",
    "Ostrel_Inputs",
    "Ostrel_ModelRecord",
    "Ostrel_Outputs",
    "Ostrel_Parameters",
    "Ostrel_States",
    "SplineWork",
    "TableWork",
]
