"""The DISCON adapter's parameter file as the openfast host gives it to a
case: `value  Name  ! comment` lines, of which the host sets ParameterSet,
Supervisor and DebugFile (the debug file's first line names the set's
fingerprint, its supervisor_trip column the trip).

A file is the adapter's when it names one of the adapter's settings, the
rule the adapter itself reads it by; another controller's input is left as
it is.
"""

import re

from .hosts import ADAPTER_DEBUG_FILE as DEBUG_FILE, ADAPTER_PARAMETER_FILE as PARAMETER_FILE

SETTINGS = ("GearboxRatio", "RotorSpeedSource", "StartMode", "DebugFile", "Supervisor", "ParameterSet")

_LINE = re.compile(r"""^\s*("[^"]*"|'[^']*'|\S+)\s+(\S+)""")


def _lines(text):
    return re.split(r"\r\n|\r|\n", text)


def _name(line):
    """The setting a line sets, or None for a comment or blank line."""
    stripped = line.lstrip("\ufeff").lstrip()
    if not stripped or stripped[0] in "!#":
        return None
    m = _LINE.match(line.lstrip("\ufeff"))
    return m.group(2) if m else None


def is_adapter_input(data):
    """Whether the bytes of an input file name one of the adapter's settings."""
    text = data.decode("utf-8", errors="replace")
    return any(_name(line) in SETTINGS for line in _lines(text))


def with_settings(data, settings):
    """The input file's bytes with each of `settings` ({Name: value text})
    set: its earlier lines removed, one line a setting at the end."""
    text = data.decode("utf-8", errors="replace")
    bom = "\ufeff" if text.startswith("\ufeff") else ""
    kept = [line for line in _lines(text[len(bom):]) if _name(line) not in settings]
    while kept and not kept[-1].strip():
        kept.pop()
    kept += [f"{value}  {name}  ! set by ostrel-campaign" for name, value in settings.items()]
    return (bom + "\n".join(kept) + "\n").encode("utf-8")


def setting_value(data, name):
    """The value the input file gives a setting (its last line for it), or None."""
    value = None
    for line in _lines(data.decode("utf-8", errors="replace")):
        if _name(line) == name:
            value = _LINE.match(line.lstrip("\ufeff")).group(1)
    return value
