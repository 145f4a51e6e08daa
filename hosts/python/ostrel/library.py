"""Which library file to load: names resolved to files, and the places a
library is looked for when none is named.

Two libraries serve the binding: the instance library (libostrel.so), which
holds as many independent controllers as a process wants, and the
exported-record library (libOstrel_win64.so), one controller per loaded file
in its exported records.

A name (a Controller's library argument or the environment variable
OSTREL_LIBRARY) must name an existing file, whatever its spelling: a bare
"libostrel.so" is that file in the current folder, never a library of that
name on the loader's search path. It is made absolute before it is loaded.
"""
import os
import sys
import sysconfig
from pathlib import Path

from .errors import LibraryNotFoundError

if sys.platform == "win32":
    LIBRARY_FILE_NAME = "Ostrel_win64.dll"
    INSTANCE_LIBRARY_FILE_NAME = "ostrel.dll"
elif sys.platform == "darwin":
    LIBRARY_FILE_NAME = "libOstrel_win64.dylib"
    INSTANCE_LIBRARY_FILE_NAME = "libostrel.dylib"
else:
    LIBRARY_FILE_NAME = "libOstrel_win64.so"
    INSTANCE_LIBRARY_FILE_NAME = "libostrel.so"

ENVIRONMENT_VARIABLE = "OSTREL_LIBRARY"

_PACKAGE_DIR = Path(__file__).resolve().parent
# The source tree's root when the package runs from it: hosts/python/ostrel.
_SOURCE_ROOT = _PACKAGE_DIR.parent.parent.parent

# Build folders tried first, in this order: a plain `cmake -B build`, the main
# command's and the release build of the test script; then any other build,
# newest first.
_PREFERRED_BUILDS = ("build", "build/main", "build/gcc-release")


def resolve_named(name, source):
    """The absolute path of the file `name` names; LibraryNotFoundError,
    saying where it looked, when it names none. `source` says where the name
    came from, for the message."""
    path = Path(os.path.abspath(os.fspath(name)))
    if not path.is_file():
        raise LibraryNotFoundError("%s names %s, which is no file (looked at %s)" % (source, os.fspath(name), path))
    return str(path)


def installed_library_dirs(package_dir=_PACKAGE_DIR):
    """Where an installed prefix keeps its libraries, seen from the package:
    <prefix>/lib for a package in <prefix>/lib/pythonX.Y/site-packages (and
    the multiarch folder below it). Debian's pip installs `--prefix P` into
    P/local/lib/pythonX.Y/dist-packages, where `cmake --install --prefix P`
    puts the libraries into P/lib: for a package below a `local` folder, the
    library folder beside that `local` comes second."""
    multiarch = sysconfig.get_config_var("MULTIARCH")
    folders = []
    for ancestor in package_dir.parents:
        if ancestor.name in ("lib", "lib64"):
            libraries = [ancestor]
            if ancestor.parent.name == "local":
                libraries.append(ancestor.parent.parent / ancestor.name)
            for folder in libraries:
                folders.append(folder)
                if multiarch:
                    folders.append(folder / multiarch)
            break
    return folders


def candidate_paths(file_name=LIBRARY_FILE_NAME, root=_SOURCE_ROOT, package_dir=_PACKAGE_DIR):
    """The paths find_library() tries when no library is named, in order:
    beside the package, the installed prefix's library folder, then the
    source tree's build folders."""
    candidates = [package_dir / file_name]
    candidates += [folder / file_name for folder in installed_library_dirs(package_dir)]
    candidates += [Path(root) / build / "lib" / file_name for build in _PREFERRED_BUILDS]
    others = [path for path in Path(root).glob("build/*/lib/" + file_name) if path not in candidates]
    candidates += sorted(others, key=lambda path: path.stat().st_mtime, reverse=True)
    return candidates


def find_library(root=_SOURCE_ROOT, file_name=LIBRARY_FILE_NAME, package_dir=_PACKAGE_DIR):
    """The library to load when none is named: the file that OSTREL_LIBRARY
    names, else the first existing candidate_paths() entry."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return resolve_named(named, ENVIRONMENT_VARIABLE)
    candidates = candidate_paths(file_name, root, package_dir)
    for path in candidates:
        if path.is_file():
            return str(path)
    raise LibraryNotFoundError(
        "no %s found; build it (cmake --preset main && cmake --build --preset main), set %s, "
        "or pass its path. Looked at: %s" % (file_name, ENVIRONMENT_VARIABLE,
                                            ", ".join(str(path) for path in candidates)))


def find_instance_library(root=_SOURCE_ROOT, package_dir=_PACKAGE_DIR):
    """find_library() for the instance library."""
    return find_library(root, INSTANCE_LIBRARY_FILE_NAME, package_dir)


def instance_library_beside(path):
    """The instance library of the same build or installation as the
    exported-record library at `path`: the file beside it."""
    beside = Path(path).parent / INSTANCE_LIBRARY_FILE_NAME
    if not beside.is_file():
        raise LibraryNotFoundError(
            "an independent controller needs the instance library; %s is the exported-record library and "
            "there is no %s beside it (looked at %s)" % (path, INSTANCE_LIBRARY_FILE_NAME, beside))
    return str(beside)
