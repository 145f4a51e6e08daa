"""Runs one test module of the folder it is started in, for CTest:

    python3 tests/kit/run_test_module.py NAME      (runs test_NAME.py)

Exit 0 when its tests pass, 1 when one fails, 77 (the tests' SKIP_RETURN_CODE)
when every test was skipped, so that a missing OpenFAST shows as a skipped
test with its reason in the output."""

import os
import sys
import unittest

SKIPPED = 77


def main(name):
    sys.path.insert(0, os.getcwd())  # the module and its helpers lie in the test folder
    suite = unittest.defaultTestLoader.loadTestsFromName(f"test_{name}")
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun and len(result.skipped) == result.testsRun:
        for _, reason in result.skipped[:1]:
            print(f"skipped: {reason}")
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
