"""Controller: one controller of the library, driven once per 0.01 s."""
import ctypes
import os

from .library import find_library, load_private_copy, load_shared
from .records import Ostrel_Inputs, Ostrel_Outputs, Ostrel_Parameters, Ostrel_States


class Controller:
    """The controller held in one loaded copy of the library.

    Controller(library=None, independent=False)

    library: path of the library file; None finds it (find_library()).
    independent: False uses the file as loaded for everyone in this process,
        so all such Controllers of one file are one controller; True loads a
        private copy of the file, a controller of its own.
    """

    def __init__(self, library=None, independent=False):
        self.library_path = os.fspath(library) if library is not None else find_library()
        self.independent = bool(independent)
        loaded = load_private_copy(self.library_path) if self.independent else load_shared(self.library_path)
        self._library = loaded  # keeps the loaded file, and so the records, alive
        self._initialize = self._entry_point("Ostrel_initialize")
        self._step = self._entry_point("Ostrel_step")
        self._terminate = self._entry_point("Ostrel_terminate")
        self._inputs = Ostrel_Inputs.in_dll(loaded, "Ostrel_U")
        self._outputs = Ostrel_Outputs.in_dll(loaded, "Ostrel_Y")
        self._states = Ostrel_States.in_dll(loaded, "Ostrel_DW")
        # read-only memory: only ever copied from, never handed out
        self._parameter_record = Ostrel_Parameters.in_dll(loaded, "Ostrel_ConstP")

    def _entry_point(self, name):
        function = getattr(self._library, name)
        function.argtypes = []
        function.restype = None
        return function

    def initialize(self):
        """Ostrel_initialize: prepares the lookups and sets the initial states."""
        self._initialize()

    def step(self, rotor_speed, wind_speed):
        """One control period: rotor speed in rpm, wind speed in m/s; returns
        (pitch command in degrees, torque command in N m)."""
        self._inputs.RotorSpeed = rotor_speed
        self._inputs.WindSpeed = wind_speed
        self._step()
        return self._outputs.PitchCmd, self._outputs.TorqueCmd

    def terminate(self):
        """Ostrel_terminate (it does nothing; the records keep their values)."""
        self._terminate()

    @property
    def inputs(self):
        """The input record Ostrel_U itself (live)."""
        return self._inputs

    @property
    def outputs(self):
        """The output record Ostrel_Y itself (live)."""
        return self._outputs

    @property
    def states(self):
        """The state record Ostrel_DW itself (live: it changes with every
        step, and a write into it changes the controller)."""
        return self._states

    @property
    def parameters(self):
        """A copy of the read-only parameter record Ostrel_ConstP."""
        return Ostrel_Parameters.from_buffer_copy(self._parameter_record)
