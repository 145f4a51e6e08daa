"""The instance library: any number of independent controllers in one
process, each an opaque instance placed in memory the binding owns.

A file is loaded once for the process and stays loaded (its instances live in
Python's memory, so there is nothing to unload per controller). Before its
first use the binding checks that it is Ostrel's: every function, the API
version this binding was written for, its version text and the fingerprint
of its built-in parameter set, which says which law it is.
"""
import ctypes
import os
import re
from ctypes import POINTER, c_char_p, c_int32, c_size_t, c_uint32, c_uint64, c_void_p

from .errors import InstanceError, NotOstrelError, ParameterSetError
from .loading import load_file, load_once, missing_symbols, unload
from .records import InstanceInputs, InstanceOutputs

API_VERSION = 3  # OSTREL_API_VERSION of include/ostrel/ostrel.h that this binding maps
OK = 0
NOT_SUPERVISED = 8  # OSTREL_ERROR_NOT_SUPERVISED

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
    "ostrel_place_on": (c_void_p, [c_void_p, c_size_t, c_void_p]),
    "ostrel_fingerprint": (c_int32, [c_void_p, POINTER(c_uint64)]),
    "ostrel_parameters_builtin": (c_void_p, []),
    "ostrel_parameters_read": (c_void_p, [c_char_p, c_char_p, c_size_t]),
    "ostrel_parameters_free": (None, [c_void_p]),
    "ostrel_parameters_fingerprint": (c_uint64, [c_void_p]),
    "ostrel_read_records": (c_int32, [c_void_p, c_void_p, c_void_p, c_void_p]),
    # the arrays by address (arrays.py), the fastest form ctypes passes
    "ostrel_run": (c_int32, [c_void_p, c_size_t, c_void_p, c_void_p, c_void_p, c_void_p, c_void_p]),
    "ostrel_step_each": (c_int32, [c_void_p, c_size_t, c_void_p, c_void_p, c_void_p, c_void_p, c_void_p]),
    "ostrel_supervise": (c_int32, [c_void_p]),
    "ostrel_supervisor_trip": (c_int32, [c_void_p, POINTER(c_uint32), POINTER(c_uint32)]),
    "ostrel_trip_name": (c_char_p, [c_uint32]),
}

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
            self.builtin_fingerprint = fingerprint_text(self.ostrel_parameters_fingerprint(
                self.ostrel_parameters_builtin()))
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
        if self.ostrel_parameters_fingerprint(self.ostrel_parameters_builtin()) == 0:
            raise NotOstrelError("%s answers no fingerprint for its built-in parameter set" % self.path)
        return version

    def describe(self):
        """Which law this is: "Ostrel 1.0.0, built-in set 0123456789abcdef, at PATH"."""
        return "Ostrel %s, built-in set %s, at %s" % (self.version, self.builtin_fingerprint, self.path)

    def read_parameters(self, path):
        """A parameter set read from a file: a handle the caller frees with
        ostrel_parameters_free. ParameterSetError with the reader's message."""
        error = ctypes.create_string_buffer(1024)
        handle = self.ostrel_parameters_read(os.fsencode(path), error, len(error))
        if not handle:
            raise ParameterSetError(error.value.decode("utf-8", "replace"))
        return handle

    def status_text(self, status):
        return self.ostrel_status_text(status).decode("ascii", "replace")

    def supervisor_trip(self, instance):
        """(trip name, trip step) of a supervised instance: ("none", 0) while
        running; None for an instance that is not supervised."""
        trip, step = c_uint32(), c_uint32()
        status = self.ostrel_supervisor_trip(instance, trip, step)
        if status == NOT_SUPERVISED:
            return None
        self.check(status, "ostrel_supervisor_trip")
        return self.ostrel_trip_name(trip.value).decode("ascii", "replace"), step.value

    def check(self, status, what, error=InstanceError):
        if status != OK:
            message = "%s: %s (status %d)" % (what, self.status_text(status), status)
            raise error(message) if error is NotOstrelError else error(message, status)


class InstanceMemory:
    """Memory owned by Python, aligned for an instance, and the instance
    placed in it. No allocation in the library; the memory goes with this
    object."""

    def __init__(self, api, parameters=None):
        """parameters: a set handle of this library, or None for the built-in set."""
        self._api = api
        self._buffer = ctypes.create_string_buffer(api.instance_size + api.instance_align)
        address = ctypes.addressof(self._buffer)
        address += (-address) % api.instance_align
        self.instance = api.ostrel_place_on(address, api.instance_size,
                                            parameters if parameters else api.ostrel_parameters_builtin())
        if not self.instance:
            raise InstanceError("%s refused to place an instance" % api.path, -1)

    def end(self):
        """Ends the instance; the library refuses it from now on."""
        if self.instance:
            self._api.ostrel_destroy(self.instance)
            self.instance = None


def fingerprint_text(fingerprint):
    """A fingerprint as the library prints it: 16 lower-case hex digits."""
    return "%016x" % fingerprint


_libraries = {}


def load_instance_library(path):
    """The instance library at `path` (absolute), loaded once for the process."""
    return load_once(_libraries, path, InstanceLibrary)
