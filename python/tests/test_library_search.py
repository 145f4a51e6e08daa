"""Which library a Controller loads when none is named, and the messages
when there is none."""
import os
import tempfile
import unittest
from pathlib import Path
from unittest import mock

from ostrel import LIBRARY_FILE_NAME, Controller, LibraryNotFoundError, find_library

LIBRARY = os.environ.get("OSTREL_LIBRARY")


class LibrarySearch(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="ostrel-search-test-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)

    def place(self, build, age):
        """An (empty) library file in build/BUILD/src, `age` seconds old."""
        path = self.root / build / "src" / LIBRARY_FILE_NAME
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
        self.assertIn(str(self.root / "build" / "main" / "src" / LIBRARY_FILE_NAME), str(raised.exception))

    def test_a_named_file_that_is_no_library(self):
        text = self.root / "text.so"
        text.write_text("not a library\n")
        for independent in (False, True):
            with self.subTest(independent=independent):
                with self.assertRaises(OSError):
                    Controller(text, independent=independent)

    def test_a_named_path_is_used(self):
        self.assertEqual(Controller(Path(LIBRARY)).library_path, LIBRARY)


if __name__ == "__main__":
    unittest.main()
