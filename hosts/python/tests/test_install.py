"""pip installs the package from its pyproject.toml (offline, into a
temporary prefix, and into a virtual environment as docs/python.md says),
and the installed package runs controllers: with OSTREL_LIBRARY set, and
with the libraries in the prefix's lib folder."""
import functools
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PACKAGE_SOURCE = Path(os.environ.get("OSTREL_PYTHON_PACKAGE_DIR", Path(__file__).resolve().parent.parent))
LIBRARY = os.environ.get("OSTREL_LIBRARY")
INSTANCE_LIBRARY = os.environ.get("OSTREL_INSTANCE_LIBRARY")

# Initialize and 100 steps at 5.0 rpm and 10.0 m/s; prints the package's
# file, the library's path and the pitch and torque commands' bit patterns.
RUN_ON = """
import struct, sys
import ostrel
controller = ostrel.Controller(%s)
controller.initialize()
for _ in range(100):
    commands = controller.step(5.0, 10.0)
print(ostrel.__file__)
print(controller.library_path)
print(" ".join("%%016x" %% struct.unpack("<Q", struct.pack("<d", value))[0] for value in commands))
"""
RUN = RUN_ON % "independent=True"


@functools.lru_cache(maxsize=None)
def expected_bits():
    """The same run on the exported library's own records through the source
    tree's package: the law's commands, which an installed package's
    independent controller must give."""
    result = subprocess.run([sys.executable, "-B", "-c", RUN_ON % ("library=%r" % LIBRARY)], cwd=tempfile.gettempdir(),
                            env=dict(os.environ, PYTHONPATH=str(PACKAGE_SOURCE)), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, check=True)
    return result.stdout.splitlines()[2].split()


def python_that_builds_wheels():
    """An interpreter with pip, setuptools and wheel (offline builds need all three)."""
    for python in (sys.executable, "/usr/bin/python3"):
        if os.path.exists(python) and subprocess.run(
                [python, "-c", "import setuptools, wheel, pip"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            return python
    return None


PYTHON = python_that_builds_wheels()


@unittest.skipIf(PYTHON is None, "no Python with pip, setuptools and wheel (Debian: python3-pip python3-wheel)")
class PipInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="ostrel-install-test-"))
        # built from a copy, so that the build leaves nothing in the source tree
        source = cls.folder / "source"
        shutil.copytree(PACKAGE_SOURCE, source, ignore=shutil.ignore_patterns("tests", "__pycache__", "build",
                                                                               "*.egg-info", "CMakeLists.txt"))
        cls.prefix = cls.folder / "prefix"
        subprocess.run([PYTHON, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--no-index",
                        "--disable-pip-version-check", "--quiet", "--prefix", str(cls.prefix), str(source)],
                       check=True, cwd=cls.folder, env=dict(os.environ, PIP_ROOT_USER_ACTION="ignore"))
        packages = glob.glob(str(cls.prefix / "**" / "ostrel" / "__init__.py"), recursive=True)
        cls.package = Path(packages[0]).parent if len(packages) == 1 else None
        cls.site = cls.package.parent if cls.package else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_installed(self, environment_changes):
        environment = dict(os.environ, PYTHONPATH=str(self.site), **environment_changes)
        for name, value in environment_changes.items():
            if value is None:
                environment.pop(name)
        result = subprocess.run([PYTHON, "-B", "-c", RUN], env=environment, cwd=self.folder,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_installed_as_one_package(self):
        self.assertIsNotNone(self.package, "exactly one installed ostrel package under %s" % self.prefix)
        self.assertTrue((self.package / "controller.py").is_file())

    def test_runs_with_the_library_named(self):
        for named in (INSTANCE_LIBRARY, LIBRARY):
            with self.subTest(OSTREL_LIBRARY=named):
                package_file, library, bits = self.run_installed({"OSTREL_LIBRARY": named})
                self.assertTrue(package_file.startswith(str(self.prefix)), package_file)
                self.assertEqual(library, INSTANCE_LIBRARY)
                self.assertEqual(bits.split(), expected_bits())

    def test_finds_the_library_in_the_prefix(self):
        libraries = self.site
        while libraries.name not in ("lib", "lib64"):
            libraries = libraries.parent
        shutil.copyfile(INSTANCE_LIBRARY, libraries / os.path.basename(INSTANCE_LIBRARY))
        _, library, bits = self.run_installed({"OSTREL_LIBRARY": None})
        self.assertEqual(library, str(libraries / os.path.basename(INSTANCE_LIBRARY)))
        self.assertEqual(bits.split(), expected_bits())


@unittest.skipIf(PYTHON is None, "no Python with pip, setuptools and wheel (Debian: python3-pip python3-wheel)")
class VirtualEnvironmentInstall(unittest.TestCase):
    """The documented install: a virtual environment that sees Debian's
    packages, and pip without build isolation (nothing to download)."""

    def test_documented_commands(self):
        with tempfile.TemporaryDirectory(prefix="ostrel-venv-test-") as folder:
            folder = Path(folder)
            source = folder / "source"
            shutil.copytree(PACKAGE_SOURCE, source, ignore=shutil.ignore_patterns("tests", "__pycache__", "build",
                                                                                   "*.egg-info", "CMakeLists.txt"))
            environment = folder / "env"
            subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", str(environment)], check=True)
            python = environment / "bin" / "python"
            subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
                            "--disable-pip-version-check", "--quiet", str(source)],
                           check=True, cwd=folder, env=dict(os.environ, PIP_ROOT_USER_ACTION="ignore"))
            environment_variables = dict(os.environ, OSTREL_LIBRARY=INSTANCE_LIBRARY)
            environment_variables.pop("PYTHONPATH", None)  # the installed package, not the source tree's
            result = subprocess.run([str(python), "-B", "-c", RUN], cwd=folder, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True, env=environment_variables)
            self.assertEqual(result.returncode, 0, result.stderr)
            package_file, _, bits = result.stdout.splitlines()
            self.assertTrue(package_file.startswith(str(environment)), package_file)
            self.assertEqual(bits.split(), expected_bits())


if __name__ == "__main__":
    unittest.main()
