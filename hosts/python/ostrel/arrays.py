"""Arrays handed to the instance library's batch calls: numpy arrays when
numpy is there (the results come back as numpy arrays), else the standard
library's array('d'). No element passes through Python on the way; the
library gets each array's address."""
import ctypes
from array import array
from ctypes import c_double

try:
    import numpy
except ImportError:  # numpy stays optional
    numpy = None


def doubles_in(values, name, count=None):
    """A contiguous binary64 copy (or view) of `values`, its length checked
    against `count` when given, and the address of its first element."""
    if numpy is not None:
        data = numpy.ascontiguousarray(values, dtype=numpy.float64)
        if data.ndim != 1:
            raise ValueError("%s must be one-dimensional, not of shape %r" % (name, data.shape))
        pointer = data.ctypes.data
    else:
        data = values if isinstance(values, array) and values.typecode == "d" else array("d", values)
        pointer = data.buffer_info()[0]
    if count is not None and len(data) != count:
        raise ValueError("%s holds %d values; %d are needed" % (name, len(data), count))
    return data, pointer


def doubles_out(count):
    """A new array of `count` binary64 values and the address of its first element."""
    if numpy is not None:
        data = numpy.empty(count, dtype=numpy.float64)
        return data, data.ctypes.data
    data = array("d", bytes(8 * count))
    return data, data.buffer_info()[0]


def records_out(record_type, count):
    """Room for `count` records: a numpy structured array of the record's
    fields (numpy only), and its address."""
    if numpy is None:
        raise RuntimeError("every step's signals come as a numpy structured array: install numpy (python3-numpy)")
    dtype = numpy.dtype({"names": [name for name, _ in record_type._fields_],
                         "formats": [numpy.float64 if kind is c_double else numpy.int32
                                     for _, kind in record_type._fields_],
                         "offsets": [getattr(record_type, name).offset for name, _ in record_type._fields_],
                         "itemsize": ctypes.sizeof(record_type)})
    data = numpy.zeros(count, dtype=dtype)
    return data, data.ctypes.data
