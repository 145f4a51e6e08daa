"""A bank of controllers stepped together: as many independent controllers
as a fleet or a farm has, in one block of memory Python owns, every one
stepped by a single library call per control period."""
import ctypes
import os

from .arrays import doubles_in, doubles_out, records_out
from .controller import _instance_library
from .errors import ControllerClosedError
from .instance_library import fingerprint_text
from .records import InstanceOutputs


class Bank:
    """count controllers of the instance library, each with a state of its
    own, on one parameter set.

        bank = Bank(1000, parameters="farm.toml")
        bank.initialize()
        for rotor_rpm, wind_mps in periods:          # two arrays of 1000 values each
            pitch_deg, torque_nm = bank.step(rotor_rpm, wind_mps)

    Bank(count, library=None, parameters=None, supervisor=False): library,
    parameters and supervisor as for Controller(independent=True); a
    supervised bank gives each controller a supervisor of its own (`trips`,
    `trip_steps`). Arrays are numpy arrays when numpy is
    there, else array('d'); any sequence of numbers is accepted.
    """

    def __init__(self, count, library=None, parameters=None, supervisor=False):
        if count < 1:
            raise ValueError("a bank holds at least one controller, not %d" % count)
        self._api = api = _instance_library(library)
        self.library_path = api.path
        self.parameters_path = os.path.abspath(os.fspath(parameters)) if parameters is not None else None
        self.count = count
        stride = api.instance_size + (-api.instance_size) % api.instance_align
        self._memory = ctypes.create_string_buffer(stride * count + api.instance_align)
        base = ctypes.addressof(self._memory)
        base += (-base) % api.instance_align
        handle = api.read_parameters(self.parameters_path) if parameters is not None else None
        try:
            set_handle = handle if handle else api.ostrel_parameters_builtin()
            self._instances = (ctypes.c_void_p * count)(
                *(api.ostrel_place_on(base + k * stride, api.instance_size, set_handle) for k in range(count)))
        finally:
            if handle:
                api.ostrel_parameters_free(handle)
        self._closed = False
        if supervisor:
            for instance in self._instances:
                api.check(api.ostrel_supervise(instance), "ostrel_supervise")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __len__(self):
        return self.count

    def _checked(self):
        if self._closed:
            raise ControllerClosedError("this bank (on %s) was closed; make a new one" % self.library_path)
        return self._instances

    def initialize(self):
        """Initializes every controller of the bank."""
        for instance in self._checked():
            self._api.check(self._api.ostrel_initialize(instance), "ostrel_initialize")

    def step(self, rotor_speed, wind_speed, signals=False):
        """One control period for every controller: controller k on
        rotor_speed[k] (rpm) and wind_speed[k] (m/s). Returns the pitch and
        torque command arrays, one value per controller; with signals=True a
        numpy structured array with every field of StepResult, one row per
        controller."""
        instances = self._checked()
        rotor, rotor_pointer = doubles_in(rotor_speed, "rotor_speed", self.count)
        wind, wind_pointer = doubles_in(wind_speed, "wind_speed", self.count)
        pitch, pitch_pointer = doubles_out(self.count)
        torque, torque_pointer = doubles_out(self.count)
        rows, rows_pointer = records_out(InstanceOutputs, self.count) if signals else (None, None)
        self._api.check(self._api.ostrel_step_each(instances, self.count, rotor_pointer, wind_pointer, pitch_pointer,
                                                   torque_pointer, rows_pointer), "ostrel_step_each")
        return rows if signals else (pitch, torque)

    def _trips(self):
        return [self._api.supervisor_trip(instance) for instance in self._checked()]

    @property
    def trips(self):
        """Each controller's trip: "none" while running (and in an
        unsupervised bank), else its name."""
        return [trip[0] if trip is not None else "none" for trip in self._trips()]

    @property
    def trip_steps(self):
        """The step each controller tripped on, counted from 1; 0 while running."""
        return [trip[1] if trip is not None else 0 for trip in self._trips()]

    @property
    def fingerprint(self):
        """The fingerprint of the set every controller of the bank runs on."""
        value = ctypes.c_uint64()
        self._api.check(self._api.ostrel_fingerprint(self._checked()[0], value), "ostrel_fingerprint")
        return fingerprint_text(value.value)

    def close(self):
        """Ends every controller and releases the memory; closing twice is harmless."""
        if not self._closed:
            self._closed = True
            for instance in self._instances:
                self._api.ostrel_destroy(instance)
            self._instances = self._memory = None
