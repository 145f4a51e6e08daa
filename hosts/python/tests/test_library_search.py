"""Which library a Controller loads: when none is named, the places it looks
(the source tree's builds, an installed prefix, beside the package); when one
is named, exactly that file; and after loading, only Ostrel."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import process_memory
from ostrel import (INSTANCE_LIBRARY_FILE_NAME, LIBRARY_FILE_NAME, Controller, IndependentController,
                    LibraryNotFoundError, NotOstrelError, SharedController, find_library)
from ostrel.library import installed_library_dirs

LIBRARY = os.environ.get("OSTREL_LIBRARY")


class LibrarySearch(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="ostrel-search-test-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)

    def place(self, build, age):
        """An (empty) library file in build/BUILD/lib, `age` seconds old."""
        path = self.root / build / "lib" / LIBRARY_FILE_NAME
        path.parent.mkdir(parents=True)
        path.write_bytes(b"")
        then = path.stat().st_mtime - age
        os.utime(path, (then, then))
        return str(path)

    def test_build_folders_in_order(self):
        with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": ""}):
            order = [self.place("build", 400), self.place("build/main", 300), self.place("build/gcc-release", 200),
                     self.place("build/newer", 0), self.place("build/older", 100)]
            for path in order:
                self.assertEqual(find_library(self.root), path)
                os.remove(path)

    def test_environment_variable_comes_first(self):
        self.place("build", 0)
        with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": LIBRARY}):
            self.assertEqual(find_library(self.root), LIBRARY)

    def test_environment_variable_naming_no_file(self):
        absent = str(self.root / "absent.so")
        with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": absent}):
            with self.assertRaisesRegex(LibraryNotFoundError, "OSTREL_LIBRARY names .*absent.so"):
                find_library(self.root)

    def test_nothing_found_lists_the_places(self):
        with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": ""}):
            with self.assertRaises(LibraryNotFoundError) as raised:
                find_library(self.root)
        self.assertIn(str(self.root / "build" / "main" / "lib" / LIBRARY_FILE_NAME), str(raised.exception))

    def test_a_named_file_that_is_no_library(self):
        text = self.root / "text.so"
        text.write_text("not a library\n")
        for independent in (False, True):
            with self.subTest(independent=independent):
                with self.assertRaises(OSError):
                    Controller(text, independent=independent)

    def test_a_named_path_is_used(self):
        self.assertEqual(Controller(Path(LIBRARY)).library_path, LIBRARY)




INSTANCE_LIBRARY = os.environ.get("OSTREL_INSTANCE_LIBRARY")
STAND_IN_DIR = Path(os.environ.get("OSTREL_STAND_IN_DIR", ""))


class InCurrentFolder(unittest.TestCase):
    """A test run in an empty temporary folder as the current folder."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="ostrel-names-test-")
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name).resolve()
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(self.folder)


class NamesNameFiles(InCurrentFolder):
    def test_any_spelling_of_an_existing_file_loads_that_file(self):
        (self.folder / "sub").mkdir()
        for library, name, kind in ((INSTANCE_LIBRARY, INSTANCE_LIBRARY_FILE_NAME, IndependentController),
                                    (LIBRARY, LIBRARY_FILE_NAME, SharedController)):
            shutil.copyfile(library, self.folder / name)
            for spelling in (name, "./" + name, "sub/../" + name, str(self.folder / name)):
                with self.subTest(spelling=spelling):
                    controller = Controller(spelling)
                    self.assertIsInstance(controller, kind)
                    self.assertEqual(controller.library_path, str(self.folder / name))
                    with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": spelling}):
                        self.assertEqual(Controller().library_path, str(self.folder / name))

    def test_a_name_of_no_file_is_an_error_saying_where_it_looked(self):
        for name in (INSTANCE_LIBRARY_FILE_NAME, LIBRARY_FILE_NAME):
            looked_at = re.escape(str(self.folder / name))
            for independent in (False, True):
                with self.subTest(name=name, independent=independent):
                    with self.assertRaisesRegex(LibraryNotFoundError, "library argument names %s.*looked at %s"
                                                % (re.escape(name), looked_at)):
                        Controller(name, independent=independent)
                    with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": name}):
                        with self.assertRaisesRegex(LibraryNotFoundError, "OSTREL_LIBRARY names .*looked at %s"
                                                    % looked_at):
                            Controller(independent=independent)

    def test_a_library_on_the_loaders_search_path_is_not_taken_for_a_name(self):
        # The loader would find both names through LD_LIBRARY_PATH; the binding must not.
        script = ("import ostrel, sys\n"
                  "for name in sys.argv[1:]:\n"
                  "    try:\n"
                  "        ostrel.Controller(name)\n"
                  "    except ostrel.LibraryNotFoundError as error:\n"
                  "        print('refused', name)\n")
        environment = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(LIBRARY),
                           PYTHONPATH=os.environ.get("OSTREL_PYTHON_PACKAGE_DIR", ""))
        environment.pop("OSTREL_LIBRARY")
        result = subprocess.run([sys.executable, "-c", script, LIBRARY_FILE_NAME, INSTANCE_LIBRARY_FILE_NAME],
                                env=environment, cwd=self.folder, stdout=subprocess.PIPE, text=True, check=True)
        self.assertEqual(result.stdout.splitlines(),
                         ["refused " + LIBRARY_FILE_NAME, "refused " + INSTANCE_LIBRARY_FILE_NAME])

    def test_independent_controllers_of_an_exported_record_library_need_the_instance_library_beside_it(self):
        shutil.copyfile(LIBRARY, self.folder / LIBRARY_FILE_NAME)
        with self.assertRaisesRegex(LibraryNotFoundError, "no %s beside it \\(looked at %s\\)"
                                    % (re.escape(INSTANCE_LIBRARY_FILE_NAME),
                                       re.escape(str(self.folder / INSTANCE_LIBRARY_FILE_NAME)))):
            Controller(LIBRARY_FILE_NAME, independent=True)
        shutil.copyfile(INSTANCE_LIBRARY, self.folder / INSTANCE_LIBRARY_FILE_NAME)
        self.assertEqual(Controller(LIBRARY_FILE_NAME, independent=True).library_path,
                         str(self.folder / INSTANCE_LIBRARY_FILE_NAME))

    def test_a_shared_controller_of_the_instance_library_is_refused(self):
        with self.assertRaisesRegex(NotOstrelError, "instance library, whose controllers are all independent"):
            SharedController(INSTANCE_LIBRARY)


class StandIns(InCurrentFolder):
    """Libraries with Ostrel's file names that are not Ostrel are refused
    after loading, and released again."""

    CASES = (
        ("instance_api_version", INSTANCE_LIBRARY_FILE_NAME, "answers API version 4; this binding maps version 3"),
        ("instance_version_text", INSTANCE_LIBRARY_FILE_NAME, "answers the version 'stand-in'"),
        ("instance_missing_restore", INSTANCE_LIBRARY_FILE_NAME, "not Ostrel's instance library: it lacks ostrel_restore"),
        ("instance_no_fingerprint", INSTANCE_LIBRARY_FILE_NAME, "answers no fingerprint for its built-in parameter set"),
        ("instance_nothing", INSTANCE_LIBRARY_FILE_NAME, "not an Ostrel library: it exports neither"),
        ("exported_other_tables", LIBRARY_FILE_NAME, "exports Ostrel's names but carries no parameter-set fingerprint"),
        ("exported_missing_name", LIBRARY_FILE_NAME, "not Ostrel's exported-record library: it lacks intrp_NSpld"),
    )

    def test_each_stand_in_is_refused_with_its_reason(self):
        for stand_in, name, reason in self.CASES:
            path = self.folder / stand_in / name
            path.parent.mkdir()
            shutil.copyfile(STAND_IN_DIR / ("lib%s.so" % stand_in), path)
            makers = [lambda: Controller(path), lambda: Controller(path, independent=True)]
            if name == LIBRARY_FILE_NAME:
                makers = [lambda: Controller(path), lambda: SharedController(path)]
            for k, make in enumerate(makers):
                with self.subTest(stand_in=stand_in, maker=k):
                    with self.assertRaisesRegex(NotOstrelError, "%s .*%s" % (re.escape(str(path)), reason)):
                        make()
                    if process_memory.available():
                        self.assertEqual(process_memory.mappings_of(path), [], "released after the refusal")
            with self.subTest(stand_in=stand_in, named_by="OSTREL_LIBRARY"):
                with mock.patch.dict(os.environ, {"OSTREL_LIBRARY": str(path)}):
                    with self.assertRaisesRegex(NotOstrelError, reason):
                        Controller()


class InstalledPrefix(InCurrentFolder):
    """An installed package finds the libraries in its prefix's lib folder,
    or beside itself, with no name given."""

    def install(self, site, libraries):
        shutil.copytree(os.path.join(os.environ["OSTREL_PYTHON_PACKAGE_DIR"], "ostrel"), site / "ostrel",
                        ignore=shutil.ignore_patterns("__pycache__"))
        libraries.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(INSTANCE_LIBRARY, libraries / INSTANCE_LIBRARY_FILE_NAME)
        shutil.copyfile(LIBRARY, libraries / LIBRARY_FILE_NAME)

    def found_paths(self, site):
        script = ("import ostrel\n"
                  "print(ostrel.Controller(independent=True).library_path)\n"
                  "print(ostrel.Controller().library_path)\n")
        environment = dict(os.environ, PYTHONPATH=str(site))
        environment.pop("OSTREL_LIBRARY")
        return subprocess.run([sys.executable, "-B", "-c", script], env=environment, cwd=self.folder,
                              stdout=subprocess.PIPE, text=True, check=True).stdout.splitlines()

    def test_the_prefix_lib_folder(self):
        prefix = self.folder / "prefix"
        site = prefix / "lib" / "python3" / "site-packages"
        self.install(site, prefix / "lib")
        self.assertEqual(self.found_paths(site), [str(prefix / "lib" / INSTANCE_LIBRARY_FILE_NAME),
                                                  str(prefix / "lib" / LIBRARY_FILE_NAME)])

    def test_the_prefix_lib_folder_of_a_debian_pip(self):
        # pip --prefix P on Debian: P/local/lib/python3.X/dist-packages; cmake --install --prefix P: P/lib
        prefix = self.folder / "debian-prefix"
        site = prefix / "local" / "lib" / "python3" / "dist-packages"
        self.install(site, prefix / "lib")
        self.assertEqual(self.found_paths(site), [str(prefix / "lib" / INSTANCE_LIBRARY_FILE_NAME),
                                                  str(prefix / "lib" / LIBRARY_FILE_NAME)])

    def test_beside_the_package(self):
        site = self.folder / "site"
        self.install(site, site / "ostrel")
        self.assertEqual(self.found_paths(site), [str(site / "ostrel" / INSTANCE_LIBRARY_FILE_NAME),
                                                  str(site / "ostrel" / LIBRARY_FILE_NAME)])

    def test_library_folders_of_a_prefix(self):
        package = Path("/opt/turbine/lib/python3.11/site-packages/ostrel")
        folders = installed_library_dirs(package)
        self.assertEqual(folders[0], Path("/opt/turbine/lib"))
        self.assertNotIn(Path("/opt/lib"), folders)
        debian = installed_library_dirs(Path("/opt/turbine/local/lib/python3.11/dist-packages/ostrel"))
        self.assertEqual(debian[0], Path("/opt/turbine/local/lib"))
        self.assertIn(Path("/opt/turbine/lib"), debian)
        self.assertLess(debian.index(Path("/opt/turbine/local/lib")), debian.index(Path("/opt/turbine/lib")))
        self.assertEqual(installed_library_dirs(Path("/srv/ostrel")), [])


if __name__ == "__main__":
    unittest.main()
