"""The instance library: any number of independent controllers in one
process, each an opaque instance placed in memory the binding owns.

A file is loaded once for the process and stays loaded (its instances live in
Python's memory, so there is nothing to unload per controller). Before its
first use the binding checks that it is Ostrel's: every function, the API
version this binding was written for, and the commands of one known step.
"""
import ctypes
import re
import struct
from ctypes import POINTER, c_char_p, c_int32, c_size_t, c_uint32, c_void_p

from .errors import InstanceError, NotOstrelError
from .loading import load_file, load_once, missing_symbols, unload
from .records import InstanceInputs, InstanceOutputs

API_VERSION = 2  # OSTREL_API_VERSION of include/ostrel/ostrel.h that this binding maps
OK = 0

_FUNCTIONS = {
    "ostrel_version": (c_char_p, []),
    "ostrel_api_version": (c_uint32, []),
    "ostrel_status_text": (c_char_p, [c_int32]),
    "ostrel_create": (c_void_p, []),
    "ostrel_destroy": (None, [c_void_p]),
    "ostrel_instance_size": (c_size_t, []),
    "ostrel_instance_align": (c_size_t, []),
    "ostrel_place": (c_void_p, [c_void_p, c_size_t]),
    "ostrel_initialize": (c_int32, [c_void_p]),
    "ostrel_step": (c_int32, [c_void_p, POINTER(InstanceInputs), POINTER(InstanceOutputs)]),
    "ostrel_reset": (c_int32, [c_void_p]),
    "ostrel_snapshot_size": (c_size_t, []),
    "ostrel_snapshot": (c_int32, [c_void_p, c_void_p, c_size_t]),
    "ostrel_restore": (c_int32, [c_void_p, c_void_p, c_size_t]),
}

# After initialize and 100 steps at 5.0 rpm and 10.0 m/s: the pitch and
# torque commands and the filtered rotor speed of the last step, as binary64
# bit patterns. Every build of the law gives these bits.
_KNOWN_RUN = ((5.0, 10.0), 100, (0x400dd1dd12720e35, 0x4146e36000000000, 0x4015b5fa44233040))


class InstanceLibrary:
    """One loaded instance library, its functions typed."""

    def __init__(self, path):
        self.path = path
        library = load_file(path)
        try:
            self._bind(library)
            self.instance_size = self.ostrel_instance_size()
            self.instance_align = self.ostrel_instance_align()
            self.snapshot_size = self.ostrel_snapshot_size()
            self.version = self._check_is_ostrel()
        except BaseException:
            unload(library)
            raise
        self._library = library

    def _bind(self, library):
        missing = missing_symbols(library, _FUNCTIONS)
        if missing:
            raise NotOstrelError("%s is not Ostrel's instance library: it lacks %s" % (self.path, ", ".join(missing)))
        for name, (restype, argtypes) in _FUNCTIONS.items():
            function = getattr(library, name)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)

    def _check_is_ostrel(self):
        api_version = self.ostrel_api_version()
        if api_version != API_VERSION:
            raise NotOstrelError("%s answers API version %d; this binding maps version %d"
                                 % (self.path, api_version, API_VERSION))
        version = self.ostrel_version()
        version = version.decode("ascii", "replace") if version is not None else ""
        if not re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", version):
            raise NotOstrelError("%s answers the version %r, not an Ostrel version" % (self.path, version))
        self._check_known_run()
        return version

    def _check_known_run(self):
        (rotor, wind), steps, expected = _KNOWN_RUN
        memory = InstanceMemory(self)
        inputs, outputs = InstanceInputs(rotor, wind), InstanceOutputs()
        try:
            self.check(self.ostrel_initialize(memory.instance), "ostrel_initialize", NotOstrelError)
            for _ in range(steps):
                self.check(self.ostrel_step(memory.instance, inputs, outputs), "ostrel_step", NotOstrelError)
        finally:
            memory.end()
        found = tuple(_bits(value) for value in (outputs.pitch_command_deg, outputs.torque_command_nm,
                                                   outputs.filtered_rotor_speed_rpm))
        if found != expected:
            raise NotOstrelError("%s is not Ostrel's law: after %d steps at %r rpm and %r m/s it commands %r degrees "
                                 "and %r N m" % (self.path, steps, rotor, wind, outputs.pitch_command_deg,
                                                 outputs.torque_command_nm))

    def status_text(self, status):
        return self.ostrel_status_text(status).decode("ascii", "replace")

    def check(self, status, what, error=InstanceError):
        if status != OK:
            message = "%s: %s (status %d)" % (what, self.status_text(status), status)
            raise error(message) if error is NotOstrelError else error(message, status)


class InstanceMemory:
    """Memory owned by Python, aligned for an instance, and the instance
    placed in it. No allocation in the library; the memory goes with this
    object."""

    def __init__(self, api):
        self._api = api
        self._buffer = ctypes.create_string_buffer(api.instance_size + api.instance_align)
        address = ctypes.addressof(self._buffer)
        address += (-address) % api.instance_align
        self.instance = api.ostrel_place(address, api.instance_size)
        if not self.instance:
            raise InstanceError("%s refused to place an instance" % api.path, -1)

    def end(self):
        """Ends the instance; the library refuses it from now on."""
        if self.instance:
            self._api.ostrel_destroy(self.instance)
            self.instance = None


def _bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


_libraries = {}


def load_instance_library(path):
    """The instance library at `path` (absolute), loaded once for the process."""
    return load_once(_libraries, path, InstanceLibrary)
