"""Loading a library file and telling which Ostrel library it is."""
import ctypes
import mmap
import os
import sys

from .errors import NotOstrelError

INSTANCE = "instance"
EXPORTED_RECORDS = "exported records"


def load_file(path):
    """ctypes.CDLL of an absolute path; NotOstrelError naming the file and
    the loader's reason when it cannot be loaded."""
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        raise NotOstrelError("cannot load %s as a library: %s" % (path, error)) from error


def load_once(loads, path, load):
    """The load in `loads` of the file at `path` (absolute), under one key for
    every spelling of the path; `load(path)` makes it if there is none."""
    key = os.path.normcase(os.path.realpath(path))
    found = loads.get(key)
    if found is None:
        found = load(path)
        loads[key] = found
    return found


def unload(library):
    """Releases one load of the file; the loader unmaps it when no load is
    left. The ctypes object must not be used afterwards."""
    import _ctypes
    if sys.platform == "win32":
        _ctypes.FreeLibrary(library._handle)
    else:
        _ctypes.dlclose(library._handle)


FINGERPRINT_MARKER = b"ostrel-parameter-set-fingerprint="
_FINGERPRINT_DIGITS = 16


def library_fingerprint(path):
    """The fingerprint of the parameter set a library file was built with, as
    16 hex digits, read from the marker the build writes into the file
    (nothing is loaded or run); None when the file carries none."""
    # mapped, not read: a search of the file costs no copy of it (and no
    # allocation that a checking allocator would keep)
    with open(path, "rb") as library_file:
        size = os.fstat(library_file.fileno()).st_size
        if size == 0:
            return None
        with mmap.mmap(library_file.fileno(), 0, access=mmap.ACCESS_READ) as data:
            at = data.find(FINGERPRINT_MARKER)
            while at >= 0:  # the first marker followed by 16 lower-case hex digits
                start = at + len(FINGERPRINT_MARKER)
                digits = data[start:start + _FINGERPRINT_DIGITS]
                if len(digits) == _FINGERPRINT_DIGITS and all(c in b"0123456789abcdef" for c in digits):
                    return digits.decode("ascii")
                at = data.find(FINGERPRINT_MARKER, at + 1)
    return None


def has_symbol(library, name):
    try:
        getattr(library, name)
    except AttributeError:
        return False
    return True


def missing_symbols(library, names):
    return [name for name in names if not has_symbol(library, name)]


def kind_of(path):
    """INSTANCE or EXPORTED_RECORDS, told by the file's exports; the file is
    loaded to look and released afterwards."""
    library = load_file(path)
    try:
        if has_symbol(library, "ostrel_api_version"):
            return INSTANCE
        if has_symbol(library, "Ostrel_step"):
            return EXPORTED_RECORDS
    finally:
        unload(library)
    raise NotOstrelError("%s is not an Ostrel library: it exports neither ostrel_api_version (instance library) "
                         "nor Ostrel_step (exported-record library)" % path)
