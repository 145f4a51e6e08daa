"""Finding and loading the controller library file.

A loaded file is one controller: its records are the controller's whole
state. load_shared() gives every caller the same loaded file for a path;
load_private_copy() copies the file first, so that the loader maps a new
controller with the records as they are at load time.
"""
import atexit
import ctypes
import os
import shutil
import sys
import tempfile
from pathlib import Path

if sys.platform == "win32":
    LIBRARY_FILE_NAME = "Ostrel_win64.dll"
elif sys.platform == "darwin":
    LIBRARY_FILE_NAME = "libOstrel_win64.dylib"
else:
    LIBRARY_FILE_NAME = "libOstrel_win64.so"

# The source tree's root: this file is python/ostrel/library.py.
_SOURCE_ROOT = Path(__file__).resolve().parent.parent.parent

# Build folders tried first, in this order: the README's, the main command's
# and the release build of the test script; then any other build, newest first.
_PREFERRED_BUILDS = ("build", "build/main", "build/gcc-release")


class LibraryNotFoundError(FileNotFoundError):
    """No controller library where one was looked for; the message lists the places."""


def candidate_paths(root=_SOURCE_ROOT):
    """The paths find_library() tries after OSTREL_LIBRARY, in order."""
    candidates = [Path(__file__).resolve().parent / LIBRARY_FILE_NAME]
    candidates += [Path(root) / build / "src" / LIBRARY_FILE_NAME for build in _PREFERRED_BUILDS]
    others = [path for path in Path(root).glob("build/*/src/" + LIBRARY_FILE_NAME) if path not in candidates]
    candidates += sorted(others, key=lambda path: path.stat().st_mtime, reverse=True)
    return candidates


def find_library(root=_SOURCE_ROOT):
    """The controller library to load when none is named: the file that the
    environment variable OSTREL_LIBRARY names, else the first existing
    candidate_paths() entry: beside this package, then in the source tree's
    build folders."""
    named = os.environ.get("OSTREL_LIBRARY")
    if named:
        if not Path(named).is_file():
            raise LibraryNotFoundError("OSTREL_LIBRARY names %s, which is not a file" % named)
        return named
    candidates = candidate_paths(root)
    for path in candidates:
        if path.is_file():
            return str(path)
    raise LibraryNotFoundError(
        "no %s found; build it (cmake -S . -B build && cmake --build build), set OSTREL_LIBRARY, "
        "or pass its path. Looked at: %s" % (LIBRARY_FILE_NAME, ", ".join(str(path) for path in candidates)))


_shared = {}


def load_shared(path):
    """The loaded library for `path`, the same object for every caller that
    names the same file."""
    key = os.path.normcase(os.path.realpath(path))
    if key not in _shared:
        _shared[key] = ctypes.CDLL(str(path))
    return _shared[key]


def load_private_copy(path):
    """A new load of a private copy of the library file, with the records as
    they are at load time. On POSIX systems the copy is removed at once (the
    loaded image stays); Windows keeps a loaded file, so it is unloaded and
    removed when the interpreter exits."""
    folder = tempfile.mkdtemp(prefix="ostrel-controller-")
    copy = os.path.join(folder, LIBRARY_FILE_NAME)
    try:
        shutil.copyfile(path, copy)
        library = ctypes.CDLL(copy)
    except BaseException:
        shutil.rmtree(folder, ignore_errors=True)
        raise
    if sys.platform == "win32":
        atexit.register(_unload_and_remove, library, folder)
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return library


def _unload_and_remove(library, folder):
    import _ctypes
    _ctypes.FreeLibrary(library._handle)
    shutil.rmtree(folder, ignore_errors=True)
