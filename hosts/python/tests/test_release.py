"""Every path of the binding releases what it takes: 100,000 independent
controllers made and dropped (closed, dropped unclosed, or freed by the
cycle collector) leave the process's mapped memory flat, and an
exported-record library file is unloaded when its last controller goes."""
import gc
import os
import shutil
import tempfile
import unittest

import process_memory
from ostrel import LIBRARY_FILE_NAME, Controller, IndependentController, SharedController

LIBRARY = os.environ.get("OSTREL_LIBRARY")
CONTROLLERS = 100000
# Slack for the interpreter's own allocator: a leak of one 2.5 KB instance
# per controller would be 250 MB; one mapping per controller, 100,000 lines.
MAPPED_SLACK_KIB = 16 * 1024
MAPPINGS_SLACK = 8
# Under AddressSanitizer (preloaded into the interpreter by the sanitizer
# build) freed memory waits in its quarantine before reuse, so the process's
# size says nothing about the binding; the mappings still must stay flat.
SIZES_MEANINGFUL = "asan" not in os.environ.get("LD_PRELOAD", "")


def assert_size_flat(test, kib):
    if SIZES_MEANINGFUL:
        test.assertLess(kib, MAPPED_SLACK_KIB)


def close_it(controller):
    controller.close()


def drop_it(controller):
    pass


def leave_it_to_the_collector(controller):
    controller.cycle = controller  # only the cycle collector can free it now


@unittest.skipUnless(process_memory.available(), "needs /proc/self/maps and /proc/self/status")
class ManyIndependentControllers(unittest.TestCase):
    def measure(self):
        gc.collect()
        return (process_memory.status_kib("VmSize"), process_memory.status_kib("VmRSS"),
                len(process_memory.mappings()))

    def check_flat(self, ending):
        for _ in range(1000):  # the allocator's pools and the library's first load
            ending(self.make_and_use())
        gc.collect()
        size, rss, mapping_count = self.measure()
        for k in range(CONTROLLERS):
            ending(self.make_and_use())
            if k % 10000 == 9999:
                gc.collect()
        after_size, after_rss, after_count = self.measure()
        print("\n%s: VmSize %+d KiB, VmRSS %+d KiB, mappings %+d after %d controllers"
              % (ending.__name__, after_size - size, after_rss - rss, after_count - mapping_count, CONTROLLERS))
        assert_size_flat(self, after_size - size)
        assert_size_flat(self, after_rss - rss)
        self.assertLess(after_count - mapping_count, MAPPINGS_SLACK)

    def make_and_use(self):
        controller = IndependentController(LIBRARY)
        controller.initialize()
        controller.step(5.0, 12.0)
        return controller

    def test_closed_explicitly(self):
        self.check_flat(close_it)

    def test_dropped_without_close(self):
        self.check_flat(drop_it)

    def test_freed_by_the_cycle_collector(self):
        self.check_flat(leave_it_to_the_collector)

    def test_all_alive_at_once_then_released_twice(self):
        # The C library's allocator keeps freed memory for reuse rather than
        # unmapping it: the first round sets the level, the second must
        # stay at it.
        levels = []
        for _ in range(2):
            controllers = [self.make_and_use() for _ in range(CONTROLLERS)]
            self.assertEqual(len({c._memory.instance for c in controllers}), CONTROLLERS, "each its own instance")
            del controllers
            levels.append(self.measure())
        (size, rss, mapping_count), (after_size, after_rss, after_count) = levels
        print("\nall alive at once, second round: VmSize %+d KiB, VmRSS %+d KiB, mappings %+d"
              % (after_size - size, after_rss - rss, after_count - mapping_count))
        assert_size_flat(self, after_size - size)
        assert_size_flat(self, after_rss - rss)
        self.assertLess(after_count - mapping_count, MAPPINGS_SLACK)


@unittest.skipUnless(process_memory.available(), "needs /proc/self/maps")
class ExportedRecordLibraryFile(unittest.TestCase):
    def setUp(self):
        # a file of this test's own, so that no other load of it is in the process
        folder = tempfile.mkdtemp(prefix="ostrel-release-test-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.path = os.path.join(folder, LIBRARY_FILE_NAME)
        shutil.copyfile(LIBRARY, self.path)

    def test_loaded_once_for_all_its_controllers(self):
        first, second = SharedController(self.path), Controller(self.path)
        self.assertTrue(process_memory.mappings_of(self.path))
        self.assertIsInstance(second, SharedController)
        mapped = process_memory.mappings_of(self.path)
        third = SharedController(self.path)
        self.assertEqual(process_memory.mappings_of(self.path), mapped)
        for controller in (first, second, third):
            controller.close()

    def test_unloaded_when_the_last_controller_goes(self):
        for ending in (close_it, drop_it, leave_it_to_the_collector):
            with self.subTest(ending=ending.__name__):
                first, second = SharedController(self.path), SharedController(self.path)
                first.initialize()
                first.step(5.0, 12.0)
                ending(first)
                del first
                gc.collect()
                self.assertTrue(process_memory.mappings_of(self.path), "the second controller still holds it")
                ending(second)
                del second
                gc.collect()
                self.assertEqual(process_memory.mappings_of(self.path), [])
                fresh = SharedController(self.path)
                self.assertEqual(bytes(fresh.states), bytes(len(bytes(fresh.states))), "a fresh load")
                fresh.close()
                del fresh

    def test_a_record_kept_after_close_keeps_the_file_loaded(self):
        controller = SharedController(self.path)
        controller.initialize()
        pitch, torque = controller.step(5.0, 12.0)
        outputs = controller.outputs
        controller.close()
        del controller
        gc.collect()
        self.assertEqual((outputs.PitchCmd, outputs.TorqueCmd), (pitch, torque))  # readable, no crash
        del outputs
        gc.collect()
        self.assertEqual(process_memory.mappings_of(self.path), [])

    def test_load_and_unload_cycles_leave_the_mappings_flat(self):
        def cycle():
            controller = SharedController(self.path)
            controller.initialize()
            controller.step(5.0, 12.0)
            controller.close()

        for _ in range(20):
            cycle()
        gc.collect()
        before = (process_memory.status_kib("VmSize"), len(process_memory.mappings()))
        for _ in range(2000):
            cycle()
        gc.collect()
        after = (process_memory.status_kib("VmSize"), len(process_memory.mappings()))
        assert_size_flat(self, after[0] - before[0])
        self.assertLess(after[1] - before[1], MAPPINGS_SLACK)
        self.assertEqual(process_memory.mappings_of(self.path), [])


if __name__ == "__main__":
    unittest.main()
