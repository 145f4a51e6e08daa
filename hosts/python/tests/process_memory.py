"""The process's mapped memory, as the kernel reports it (Linux /proc)."""
import os


def status_kib(field):
    """A VmXXX line of /proc/self/status, in KiB."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def mappings():
    """The lines of /proc/self/maps."""
    with open("/proc/self/maps") as maps:
        return maps.read().splitlines()


def mappings_of(path):
    """The mappings of one file."""
    real = os.path.realpath(path)
    return [line for line in mappings() if line.endswith(" " + real)]


def available():
    return os.path.exists("/proc/self/maps") and os.path.exists("/proc/self/status")


def file_mappings():
    """The mappings of files (the anonymous ones, the heap among them, left out)."""
    return [line for line in mappings() if len(line.split(None, 5)) == 6 and line.split(None, 5)[5].startswith("/")]
