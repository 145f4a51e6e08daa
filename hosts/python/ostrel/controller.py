"""Controllers: independent ones on the instance library, shared ones on the
exported records of a loaded library file."""
import ctypes
import os
from ctypes import c_uint64

from ._signals import FLAGS, StepResult
from .arrays import doubles_in, doubles_out, records_out
from .errors import ControllerClosedError, InstanceError, NotOstrelError, SnapshotError
from .exported_library import load_exported_library
from .instance_library import InstanceMemory, fingerprint_text, load_instance_library
from .library import (ENVIRONMENT_VARIABLE, find_instance_library, find_library, instance_library_beside,
                      resolve_named)
from .loading import EXPORTED_RECORDS, INSTANCE, kind_of
from .records import InstanceInputs, InstanceOutputs, Ostrel_Inputs, Ostrel_Outputs, Ostrel_States


def _named_path(library):
    """The absolute path a library argument or OSTREL_LIBRARY names, or None."""
    if library is not None:
        return resolve_named(library, "the library argument")
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    return resolve_named(named, ENVIRONMENT_VARIABLE) if named else None


_kinds = {}


def _kind(path):
    """kind_of(path), asked once per file as it is on disk."""
    status = os.stat(path)
    key = (os.path.realpath(path), status.st_mtime_ns, status.st_size)
    if key not in _kinds:
        _kinds[key] = kind_of(path)
    return _kinds[key]


def _instance_library_path(library):
    named = _named_path(library)
    if named is None:
        return find_instance_library()
    return named if _kind(named) == INSTANCE else instance_library_beside(named)


# The instance library each request gave, by the absolute path it named (or
# None for a search): a process that makes many controllers resolves and
# checks its library once. A loaded library stays the one used for its name.
_instance_libraries_by_request = {}


def _instance_library(library):
    named = library if library is not None else os.environ.get(ENVIRONMENT_VARIABLE) or None
    request = os.path.abspath(os.fspath(named)) if named is not None else None
    api = _instance_libraries_by_request.get(request)
    if api is None:
        api = load_instance_library(_instance_library_path(library))
        _instance_libraries_by_request[request] = api
    return api


def _exported_library_path(library):
    named = _named_path(library)
    if named is None:
        return find_library()
    if _kind(named) != EXPORTED_RECORDS:
        raise NotOstrelError("%s is the instance library, whose controllers are all independent; a shared controller "
                             "needs the exported-record library %s" % (named, "libOstrel_win64"))
    return named


class Controller:
    """A controller of the 15 MW turbine's law, driven once per 0.01 s.

    Controller(library=None, independent=False, parameters=None, supervisor=False)

    independent=True gives an IndependentController: a controller of its own
    in the instance library, as many as wanted. independent=False gives a
    SharedController on the exported records of the library file, shared by
    every controller of that file; but a library that names the instance
    library gives an IndependentController either way.

    library: path of a library file (either kind); None takes the file
    OSTREL_LIBRARY names, else finds one (see ostrel.library).
    parameters: a parameter-set file for an independent controller; None
    runs the built-in set.
    supervisor: True puts an independent controller's every step through the
    supervisor (docs/supervisor.md); `trip` and `trip_step` tell whether and
    when it tripped.

    Every controller tells which law it runs: `fingerprint` (16 hex digits)
    and `law` (library, version and set in words).
    """

    def __new__(cls, library=None, independent=False, parameters=None, supervisor=False):
        if cls is Controller:
            if independent:
                cls = IndependentController
            else:
                named = _named_path(library)
                cls = IndependentController if named is not None and _kind(named) == INSTANCE else SharedController
        return super().__new__(cls)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    @property
    def closed(self):
        return self._closed

    def _closed_error(self):
        return ControllerClosedError("this controller (on %s) was closed; make a new one" % self.library_path)


def _step_result(outputs):
    values = {name: getattr(outputs, name) for name, _ in InstanceOutputs._fields_}
    for name in FLAGS:
        values[name] = bool(values[name])
    return StepResult(**values)


class IndependentController(Controller):
    """A controller of its own: one instance of the instance library, in
    memory this object owns. Any number may live in one process; close()
    (or the end of the object) releases it.

    IndependentController(library=None, parameters=None, supervisor=False)

    library: the instance library, or an exported-record library whose
    instance library lies beside it; None takes OSTREL_LIBRARY, else finds it.
    parameters: a parameter-set file (docs/parameter-sets.md); None runs the
    built-in set. A file the reader refuses raises ParameterSetError naming
    file, line and key.
    supervisor: True supervises every step from the first one on: once a
    trip fires, the commands are the shutdown's (pitch to feather, torque to
    zero at the set's rate limits) for the rest of the run; reset() ends the
    run and clears the trip. While nothing trips, the commands are the law's,
    bit for bit.
    """

    def __init__(self, library=None, independent=True, parameters=None, supervisor=False):
        # an instance library gives independent controllers whatever was asked
        self._api = _instance_library(library)
        self.library_path = self._api.path
        self.independent = True
        self.parameters_path = os.path.abspath(os.fspath(parameters)) if parameters is not None else None
        self._memory = self._new_memory()
        self._inputs = InstanceInputs()
        self._outputs = InstanceOutputs()
        self._closed = False
        if supervisor:
            self._api.check(self._api.ostrel_supervise(self._instance()), "ostrel_supervise")

    def _new_memory(self):
        if self.parameters_path is None:
            return InstanceMemory(self._api)
        handle = self._api.read_parameters(self.parameters_path)
        try:
            return InstanceMemory(self._api, handle)  # the instance keeps a copy of the set
        finally:
            self._api.ostrel_parameters_free(handle)

    @property
    def fingerprint(self):
        """The fingerprint of the set this controller runs on, 16 hex digits."""
        value = c_uint64()
        self._api.check(self._api.ostrel_fingerprint(self._instance(), value), "ostrel_fingerprint")
        return fingerprint_text(value.value)

    @property
    def law(self):
        """Which library and set: "Ostrel 1.0.0, built-in set ..., at PATH; running set ..."."""
        return "%s; running set %s" % (self._api.describe(), self.fingerprint)

    @property
    def supervised(self):
        """Whether the steps go through the supervisor (a restored snapshot
        decides it anew: that of an unsupervised controller switches it off)."""
        return self._api.supervisor_trip(self._instance()) is not None

    @property
    def trip(self):
        """The supervisor's trip: "none" while running (and for an
        unsupervised controller), else its name, e.g. "reverse rotation"."""
        trip = self._api.supervisor_trip(self._instance())
        return trip[0] if trip is not None else "none"

    @property
    def trip_step(self):
        """The step that tripped, counted from 1 since the last reset; 0 while running."""
        trip = self._api.supervisor_trip(self._instance())
        return trip[1] if trip is not None else 0

    def __copy__(self):
        """A new controller on the same library and set, in this one's state
        (its supervisor's too)."""
        twin = IndependentController(self.library_path, parameters=self.parameters_path)
        twin.restore(self.snapshot())
        return twin

    def __deepcopy__(self, memo):
        return self.__copy__()

    def _instance(self):
        if self._closed:
            raise self._closed_error()
        return self._memory.instance

    def initialize(self):
        """Prepares the lookups and sets the initial states."""
        self._api.check(self._api.ostrel_initialize(self._instance()), "ostrel_initialize")

    def _step(self, rotor_speed, wind_speed):
        instance = self._instance()
        self._inputs.rotor_speed_rpm = rotor_speed
        self._inputs.wind_speed_mps = wind_speed
        self._api.check(self._api.ostrel_step(instance, self._inputs, self._outputs), "ostrel_step")
        return self._outputs

    def step(self, rotor_speed, wind_speed):
        """One control period: rotor speed in rpm, wind speed in m/s; returns
        (pitch command in degrees, torque command in N m)."""
        outputs = self._step(rotor_speed, wind_speed)
        return outputs.pitch_command_deg, outputs.torque_command_nm

    def step_result(self, rotor_speed, wind_speed):
        """One control period, as step(); returns the StepResult with every signal."""
        return _step_result(self._step(rotor_speed, wind_speed))

    def run(self, rotor_speed, wind_speed, signals=False):
        """One control period per element of two arrays (rotor speeds in rpm,
        winds in m/s), in one call of the library; returns the pitch and the
        torque commands as arrays (numpy arrays when numpy is there). With
        signals=True, returns instead a numpy structured array with every
        field of StepResult, one row per step."""
        instance = self._instance()
        rotor, rotor_pointer = doubles_in(rotor_speed, "rotor_speed")
        wind, wind_pointer = doubles_in(wind_speed, "wind_speed", len(rotor))
        count = len(rotor)
        pitch, pitch_pointer = doubles_out(count)
        torque, torque_pointer = doubles_out(count)
        rows, rows_pointer = records_out(InstanceOutputs, count) if signals else (None, None)
        self._api.check(self._api.ostrel_run(instance, count, rotor_pointer, wind_pointer, pitch_pointer,
                                             torque_pointer, rows_pointer), "ostrel_run")
        return rows if signals else (pitch, torque)

    def terminate(self):
        """Does nothing, as Ostrel_terminate (the state stays)."""
        self._instance()

    def reset(self):
        """Back to the state of a new controller; a supervised one stays
        supervised, its trip cleared."""
        self._api.check(self._api.ostrel_reset(self._instance()), "ostrel_reset")

    def snapshot(self):
        """The whole state as bytes (no addresses: restorable into any
        independent controller of this library format)."""
        instance = self._instance()
        buffer = ctypes.create_string_buffer(self._api.snapshot_size)
        self._api.check(self._api.ostrel_snapshot(instance, buffer, len(buffer)), "ostrel_snapshot")
        return buffer.raw

    def restore(self, snapshot):
        """Takes over the state of a snapshot(); SnapshotError when the bytes
        are no intact snapshot of this format (the state stays as it was)."""
        instance = self._instance()
        data = bytes(snapshot)
        self._api.check(self._api.ostrel_restore(instance, data, len(data)), "ostrel_restore", SnapshotError)

    def _records(self):
        inputs, outputs, states = Ostrel_Inputs(), Ostrel_Outputs(), Ostrel_States()
        self._api.check(self._api.ostrel_read_records(self._instance(), ctypes.byref(inputs), ctypes.byref(outputs),
                                                      ctypes.byref(states)), "ostrel_read_records")
        return inputs, outputs, states

    @property
    def inputs(self):
        """A copy of the input record (the last step's measurements)."""
        return self._records()[0]

    @property
    def outputs(self):
        """A copy of the output record (the last step's commands)."""
        return self._records()[1]

    @property
    def states(self):
        """A copy of the state record, as a snapshot holds it: the work
        records' addresses are null."""
        return self._records()[2]

    def close(self):
        """Ends the instance and releases its memory; using the controller
        afterwards raises ControllerClosedError. Closing twice is harmless."""
        if not self._closed:
            self._closed = True
            self._memory.end()
            self._memory = None


class SharedController(Controller):
    """The controller held in the exported records of one loaded library
    file: every SharedController of the file, and any other code in the
    process that loads it, drives the same controller.

    SharedController(library=None)

    The file is loaded once and unloaded when its last controller is closed
    or released and no record taken from one is alive; the next controller
    of the file starts from a fresh load.
    """

    def __init__(self, library=None, independent=False, parameters=None, supervisor=False):
        if independent:
            raise ValueError("a SharedController is not independent")
        if supervisor:
            raise ValueError("the supervisor watches independent controllers only "
                             "(Controller(..., independent=True, supervisor=True))")
        if parameters is not None:
            raise ValueError("a shared controller runs the built-in set its library was built with; a parameter set "
                             "needs an independent controller (Controller(..., independent=True, parameters=PATH))")
        self.library_path = _exported_library_path(library)
        self.independent = False
        self._load = load_exported_library(self.library_path)
        self._inputs, self._outputs, self._states = self._load.records()
        self._closed = False

    def _library(self):
        if self._closed:
            raise self._closed_error()
        return self._load

    def initialize(self):
        """Ostrel_initialize: prepares the lookups and sets the initial states."""
        self._library().initialize()

    def step(self, rotor_speed, wind_speed):
        """One control period: rotor speed in rpm, wind speed in m/s; returns
        (pitch command in degrees, torque command in N m)."""
        library = self._library()
        rotor_speed, wind_speed = float(rotor_speed), float(wind_speed)  # both checked before either is written
        self._inputs.RotorSpeed = rotor_speed
        self._inputs.WindSpeed = wind_speed
        library.step()
        return self._outputs.PitchCmd, self._outputs.TorqueCmd

    def terminate(self):
        """Ostrel_terminate (it does nothing; the records keep their values)."""
        self._library().terminate()

    @property
    def inputs(self):
        """The input record Ostrel_U itself (live)."""
        self._library()
        return self._inputs

    @property
    def outputs(self):
        """The output record Ostrel_Y itself (live)."""
        self._library()
        return self._outputs

    @property
    def states(self):
        """The state record Ostrel_DW itself (live: it changes with every
        step, and a write into it changes the controller)."""
        self._library()
        return self._states

    @property
    def parameters(self):
        """A copy of the read-only parameter record Ostrel_ConstP."""
        return self._library().parameters()

    @property
    def fingerprint(self):
        """The fingerprint of the built-in set the library file was built with, 16 hex digits."""
        return self._library().fingerprint

    @property
    def law(self):
        """Which library and set: "Ostrel exported records, set ..., at PATH"."""
        return "Ostrel exported records, built-in set %s, at %s" % (self.fingerprint, self.library_path)

    def close(self):
        """Releases this controller's hold on the file; using the controller
        afterwards raises ControllerClosedError. Records taken from it stay
        valid (they keep the file loaded)."""
        self._closed = True
        self._load = self._inputs = self._outputs = self._states = None
