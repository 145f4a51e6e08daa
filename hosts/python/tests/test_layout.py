"""The binding's records have the C headers' layout (Ostrel.h and
ostrel/ostrel.h): field names in order, offsets and sizes as the C compiler
lays them out (record_layout_probe), and record sizes as the headers' plain,
padding-free structures give them."""
import ctypes
import os
import subprocess
import unittest

import ostrel

PROBE = os.environ.get("OSTREL_LAYOUT_PROBE", "")
# C name: ctypes record
RECORDS = {
    **{record.__name__: record
       for record in (ostrel.TableWork, ostrel.SplineWork, ostrel.Ostrel_Inputs, ostrel.Ostrel_Outputs,
                      ostrel.Ostrel_States, ostrel.Ostrel_Parameters, ostrel.Ostrel_ModelRecord)},
    "ostrel_inputs": ostrel.InstanceInputs,
    "ostrel_outputs": ostrel.InstanceOutputs,
}


def c_layouts():
    """{record: (size, [(field, offset, size), ...])} as the C compiler gives them."""
    layouts = {}
    output = subprocess.run([PROBE], check=True, stdout=subprocess.PIPE, text=True).stdout
    for line in output.splitlines():
        name, *numbers = line.split()
        if "." in name:
            record, field = name.split(".")
            layouts[record][1].append((field, int(numbers[0]), int(numbers[1])))
        else:
            layouts[name] = (int(numbers[0]), [])
    return layouts


def ctypes_layout(record):
    return ctypes.sizeof(record), [(name, getattr(record, name).offset, getattr(record, name).size)
                                   for name, _ in record._fields_]


class RecordLayout(unittest.TestCase):
    def test_every_field_where_the_c_compiler_puts_it(self):
        layouts = c_layouts()
        self.assertEqual(sorted(layouts), sorted(RECORDS))
        for name, record in RECORDS.items():
            with self.subTest(record=name):
                self.assertEqual(ctypes_layout(record), layouts[name])

    def test_record_sizes_from_the_header(self):
        pointer = ctypes.sizeof(ctypes.c_void_p)
        expected = {
            "TableWork": 6 * pointer,
            "SplineWork": 9 * pointer,
            "Ostrel_Inputs": 2 * 8,
            "Ostrel_Outputs": 2 * 8,
            # 258 reals, 3 breakpoint pointers and 3 x (6 + 9) record pointers, 6 indices
            "Ostrel_States": 258 * 8 + 48 * pointer + 6 * 4,
            # 543 reals, 6 u32
            "Ostrel_Parameters": 543 * 8 + 6 * 4,
            "Ostrel_ModelRecord": pointer,
            "ostrel_inputs": 2 * 8,
            # 11 reals, 4 int32
            "ostrel_outputs": 11 * 8 + 4 * 4,
        }
        for name, record in RECORDS.items():
            with self.subTest(record=name):
                self.assertEqual(ctypes.sizeof(record), expected[name])

    def test_fields_follow_one_another_without_padding(self):
        for name, record in RECORDS.items():
            with self.subTest(record=name):
                size, fields = ctypes_layout(record)
                end = 0
                for field, offset, field_size in fields:
                    self.assertEqual(offset, end, field)
                    end = offset + field_size
                self.assertEqual(size, end)


if __name__ == "__main__":
    unittest.main()
