"""The exported-record library: one controller per loaded file, in the
records Ostrel_U, Ostrel_Y and Ostrel_DW.

A file is loaded once: every controller of one path shares the load, and
with it the records. The load lasts while a controller or a record taken
from it is alive; after the last is released the file is unloaded, and the
next controller of that path starts from a fresh load (records all zero).
"""
import weakref

from .errors import NotOstrelError
from .loading import library_fingerprint, load_file, load_once, missing_symbols, unload
from .records import Ostrel_Inputs, Ostrel_Outputs, Ostrel_Parameters, Ostrel_States

EXPORTED_NAMES = (
    "Ostrel_initialize", "Ostrel_step", "Ostrel_terminate", "Ostrel_U", "Ostrel_Y", "Ostrel_DW", "Ostrel_ConstP",
    "Ostrel_M", "Ostrel_M_", "binsearch_u32d_prevIdx", "plook_bincp", "plook_u32d_binckpa", "look1_pbinlcpw",
    "rt_Spline2Derivd", "look_SplNBinCSd", "intrp_NSpld",
)

class ExportedLibrary:
    """One load of an exported-record library file."""

    def __init__(self, path):
        self.path = path
        library = load_file(path)
        try:
            self.fingerprint = _check_is_ostrel(library, path)
        except BaseException:
            unload(library)
            raise
        self._library = library
        self.initialize = self._entry_point("Ostrel_initialize")
        self.step = self._entry_point("Ostrel_step")
        self.terminate = self._entry_point("Ostrel_terminate")
        finalizer = weakref.finalize(self, unload, library)
        finalizer.atexit = False  # the process's end unmaps it anyway

    def _entry_point(self, name):
        function = getattr(self._library, name)
        function.argtypes = []
        function.restype = None
        return function

    def record(self, record_type, name):
        """The exported record `name`, live; it keeps this load alive."""
        record = record_type.in_dll(self._library, name)
        record._ostrel_load = self
        return record

    def parameters(self):
        """A copy of the read-only parameter record."""
        return Ostrel_Parameters.from_buffer_copy(Ostrel_Parameters.in_dll(self._library, "Ostrel_ConstP"))

    def records(self):
        return (self.record(Ostrel_Inputs, "Ostrel_U"), self.record(Ostrel_Outputs, "Ostrel_Y"),
                self.record(Ostrel_States, "Ostrel_DW"))


def _check_is_ostrel(library, path):
    """Every exported name, and the fingerprint of the parameter set the file
    was built with, which says which law it runs; returns the fingerprint."""
    missing = missing_symbols(library, EXPORTED_NAMES)
    if missing:
        raise NotOstrelError("%s is not Ostrel's exported-record library: it lacks %s" % (path, ", ".join(missing)))
    fingerprint = library_fingerprint(path)
    if fingerprint is None:
        raise NotOstrelError("%s exports Ostrel's names but carries no parameter-set fingerprint, so it is no build "
                             "of Ostrel's law" % path)
    return fingerprint


_loads = weakref.WeakValueDictionary()


def load_exported_library(path):
    """The live load of the file at `path` (absolute), loading it if none is."""
    return load_once(_loads, path, ExportedLibrary)
