#!/usr/bin/env python3
"""Writes every copy of the step's outputs from src/signals/step_signals.toml:
the C++ records, the instance API's record and its copy, the Fortran type,
the Python fields and result, the layout probe's list, the docs' tables and
the DISCON debug file's appended columns.

    /usr/bin/python3 src/signals/generate_signals.py            rewrites them in the tree
    /usr/bin/python3 src/signals/generate_signals.py --into DIR writes them under DIR instead

Files that are generated whole are written whole; in the others only the
lines between a BEGIN and an END marker line are rewritten. Either way the
relative paths written are printed, one per line. Standard library only.
"""
import argparse
import os
import re
import sys

try:
    import tomllib
except ImportError:  # before Python 3.11
    sys.exit("generate_signals.py needs Python 3.11 or later (tomllib): run it with /usr/bin/python3")
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIST = "src/signals/step_signals.toml"
COMMAND = "/usr/bin/python3 src/signals/generate_signals.py"
BEGIN = "BEGIN generated from " + LIST
END = "END generated from " + LIST
NOTE = ["Written by src/signals/generate_signals.py from " + LIST + ":",
        "edit the list and run the script, not this file."]

TYPES = {"double", "int32", "bool"}
KEYS = {"cpp", "c", "type", "unit", "comment", "debug"}


class ListError(Exception):
    pass


@dataclass(frozen=True)
class Output:
    group: str  # "commands" or "signals": the C++ record that holds it
    cpp: str
    c: str
    type: str
    unit: str
    comment: str
    debug: str  # "own" or "" (appended)

    @property
    def is_double(self):
        return self.type == "double"


def load(path):
    """The outputs in the list's order, commands first; ListError for a bad entry."""
    with open(path, "rb") as f:
        try:
            table = tomllib.load(f)
        except tomllib.TOMLDecodeError as error:
            raise ListError("%s: %s" % (path, error))
    unknown = set(table) - {"commands", "signals"}
    if unknown:
        raise ListError("%s: unknown table(s) %s" % (path, ", ".join(sorted(unknown))))
    outputs = []
    for group in ("commands", "signals"):
        for number, entry in enumerate(table.get(group, []), 1):
            outputs.append(_output(path, group, number, entry))
    _check_unique(path, outputs)
    if not any(o.group == "signals" and o.debug == "" for o in outputs):
        raise ListError("%s: the debug file appends no signal" % path)
    return outputs


def _output(path, group, number, entry):
    where = "%s: %s entry %d" % (path, group, number)
    unknown = set(entry) - KEYS
    if unknown:
        raise ListError("%s: unknown key(s) %s" % (where, ", ".join(sorted(unknown))))
    for key in ("cpp", "c", "type", "unit", "comment"):
        if not isinstance(entry.get(key), str):
            raise ListError("%s: needs %s as a string" % (where, key))
    if not re.fullmatch(r"[a-z][A-Za-z0-9]*", entry["cpp"]):
        raise ListError("%s: cpp %r is no camelCase name" % (where, entry["cpp"]))
    if not re.fullmatch(r"[a-z][a-z0-9_]*", entry["c"]):
        raise ListError("%s: c %r is no snake_case name" % (where, entry["c"]))
    if entry["type"] not in TYPES:
        raise ListError("%s: type %r is none of %s" % (where, entry["type"], ", ".join(sorted(TYPES))))
    debug = entry.get("debug", "")
    if debug not in ("", "own") or (debug and group != "signals"):
        raise ListError("%s: debug may only be \"own\", and only for a signal" % where)
    if group == "commands" and entry["type"] != "double":
        raise ListError("%s: a command is a double" % where)
    if "\n" in entry["comment"] or "*/" in entry["comment"]:
        raise ListError("%s: the comment is one line of plain text" % where)
    return Output(group, entry["cpp"], entry["c"], entry["type"], entry["unit"], entry["comment"], debug)


def _check_unique(path, outputs):
    for attribute in ("cpp", "c"):
        seen = set()
        for o in outputs:
            name = getattr(o, attribute)
            if name in seen:
                raise ListError("%s: %s name %r twice" % (path, attribute, name))
            seen.add(name)


def record_order(outputs):
    """ostrel_outputs' order: the doubles, then the 32-bit fields, each in the list's order."""
    return [o for o in outputs if o.is_double] + [o for o in outputs if not o.is_double]


def group_of(outputs, group):
    return [o for o in outputs if o.group == group]


def aligned(pairs, gap=2):
    """Lines of `code` padded so that the comments after them line up."""
    width = max(len(code) for code, _ in pairs)
    return [(code + " " * (width - len(code) + gap) + comment).rstrip() if comment else code
            for code, comment in pairs]


# --- whole files ------------------------------------------------------------

CPP_TYPES = {"double": "double", "int32": "int32_t", "bool": "bool"}


def step_result_hpp(outputs):
    def record(name, group):
        fields = aligned([("  %s %s;" % (CPP_TYPES[o.type], o.cpp), "// " + o.comment)
                          for o in group_of(outputs, group)])
        return ["struct %s {" % name, *fields, "};", ""]

    return "\n".join([
        "// What one control step gives a host: the two commands and the signals the",
        "// law computed on the way, so that no host has to recompute any part of it.",
        "//",
        *("// " + line for line in NOTE),
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace ostrel {",
        "",
        *record("Commands", "commands"),
        *record("StepSignals", "signals"),
        "struct StepResult {",
        "  Commands commands;",
        "  StepSignals signals;",
        "};",
        "",
        "}  // namespace ostrel",
        "",
    ])


def output_copy_hpp(outputs):
    def source(o):
        value = "r.%s.%s" % (o.group, o.cpp)
        return "%s ? 1 : 0" % value if o.type == "bool" else value

    return "\n".join([
        "// The step's result copied into the instance API's record, field for field;",
        "// a flag becomes 1 or 0.",
        "//",
        *("// " + line for line in NOTE),
        "#pragma once",
        "",
        "#include \"ostrel/ostrel.h\"",
        "#include \"ostrel/step_result.hpp\"",
        "",
        "namespace ostrel::capi {",
        "",
        "inline ostrel_outputs to_outputs(const StepResult &r) {",
        "  ostrel_outputs out;",
        *("  out.%s = %s;" % (o.c, source(o)) for o in record_order(outputs)),
        "  return out;",
        "}",
        "",
        "}  // namespace ostrel::capi",
        "",
    ])


PYTHON_CTYPES = {"double": "c_double", "int32": "c_int32", "bool": "c_int32"}
PYTHON_TYPES = {"double": "float", "int32": "int", "bool": "bool"}


def python_signals(outputs):
    ordered = record_order(outputs)
    flags = [o.c for o in ordered if o.type == "bool"]
    pitch, torque = (o.c for o in group_of(outputs, "commands"))
    return "\n".join([
        '"""The step\'s outputs as ostrel_outputs of include/ostrel/ostrel.h holds them:',
        "the record's ctypes fields and the result a step gives, field for field.",
        "",
        *NOTE,
        '"""',
        "from ctypes import c_double, c_int32",
        "from dataclasses import dataclass",
        "",
        "# ostrel_outputs: (field, ctypes type) in the record's order; StepResult says what each is",
        "OUTPUT_FIELDS = [",
        *('    ("%s", %s),' % (o.c, PYTHON_CTYPES[o.type]) for o in ordered),
        "]",
        "",
        "# The fields that are flags: 1 or 0 in the record, bool in StepResult.",
        "FLAGS = (%s%s)" % (", ".join('"%s"' % name for name in flags), "," if len(flags) == 1 else ""),
        "",
        "",
        "@dataclass(frozen=True)",
        "class StepResult:",
        '    """What one step gives: the two commands and the signals of the law."""',
        *aligned([("    %s: %s" % (o.c, PYTHON_TYPES[o.type]), "# " + o.comment) for o in ordered]),
        "",
        "    @property",
        "    def commands(self):",
        '        """(pitch command in degrees, torque command in N m)."""',
        "        return self.%s, self.%s" % (pitch, torque),
        "",
    ])


def debug_signal_columns_hpp(outputs):
    appended = [o for o in group_of(outputs, "signals") if o.debug == ""]

    def value(o):
        field = "s.%s" % o.cpp
        return "int32_t{%s ? 1 : 0}" % field if o.type == "bool" else field

    puts = ["  at = put(at, %s, '%s');" % (value(o), "\\n" if o is appended[-1] else ",") for o in appended]
    return "\n".join([
        "// The step's signals that the DISCON debug file appends after its own",
        "// columns: their names in the header and their values in a line, a flag",
        "// as 1 or 0.",
        "//",
        *("// " + line for line in NOTE),
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "#include \"ostrel/step_result.hpp\"",
        "",
        "// The header's names of the appended columns, each after a comma.",
        "#define OSTREL_DEBUG_SIGNAL_COLUMNS \"%s\"" % "".join("," + o.c for o in appended),
        "",
        "namespace ostrel::discon {",
        "",
        "constexpr int kDebugSignalColumns = %d;" % len(appended),
        "",
        "// Writes the appended columns with put(at, value, separator), which returns",
        "// where the next column starts; the last one ends the line.",
        "template <typename Put>",
        "char *put_signal_columns(char *at, const ostrel::StepSignals &s, Put put) {",
        *puts,
        "  return at;",
        "}",
        "",
        "}  // namespace ostrel::discon",
        "",
    ])


# --- sections between markers -----------------------------------------------

C_TYPES = {"double": "double", "int32": "int32_t", "bool": "int32_t"}


def c_comment(o):
    return "1 or 0: " + o.comment if o.type == "bool" else o.comment


def ostrel_h_fields(outputs):
    return aligned([("  %s %s;" % (C_TYPES[o.type], o.c), "/* %s */" % c_comment(o)) for o in record_order(outputs)],
                   gap=1)


FORTRAN_TYPES = {"double": "real(c_double)", "int32": "integer(c_int32_t)", "bool": "integer(c_int32_t)"}


def fortran_fields(outputs):
    # no comments: the C header beside the module carries them
    return ["    %s :: %s" % (FORTRAN_TYPES[o.type], o.c) for o in record_order(outputs)]


def probe_fields(outputs):
    return ["  FIELD(ostrel_outputs, %s);" % o.c for o in record_order(outputs)]


def markdown_cell(text):
    return text.replace("|", "\\|")


def interfaces_table(outputs):
    def types(o):
        if o.type == "bool":
            return "`bool`; `int32_t` 1 or 0"
        return "`%s`" % CPP_TYPES[o.type]

    return ["| `StepResult` field | `ostrel_outputs` field | Type | Unit | Meaning |",
            "|---|---|---|---|---|",
            *("| `%s.%s` | `%s` | %s | %s | %s |" % (o.group, o.cpp, o.c, types(o), o.unit, markdown_cell(o.comment))
              for o in outputs)]


def discon_table(outputs):
    appended = [o for o in group_of(outputs, "signals") if o.debug == ""]
    return ["| Column | Unit | Meaning |",
            "|---|---|---|",
            *("| `%s` | %s | %s |" % (o.c, o.unit or ("1 or 0" if o.type == "bool" else ""),
                                     markdown_cell(o.comment)) for o in appended)]


WHOLE = {
    "include/ostrel/step_result.hpp": step_result_hpp,
    "src/capi/output_copy.hpp": output_copy_hpp,
    "hosts/python/ostrel/_signals.py": python_signals,
    "hosts/discon/debug_signal_columns.hpp": debug_signal_columns_hpp,
}

SECTIONS = {
    "include/ostrel/ostrel.h": ostrel_h_fields,
    "examples/ostrel_instance.f90": fortran_fields,
    "hosts/python/tests/record_layout_probe.c": probe_fields,
    "docs/interfaces.md": interfaces_table,
    "docs/discon.md": discon_table,
}


def spliced(path, text, lines):
    """`text` with the lines between its BEGIN and END marker lines replaced."""
    old = text.split("\n")
    begins = [i for i, line in enumerate(old) if BEGIN in line]
    ends = [i for i, line in enumerate(old) if END in line]
    if len(begins) != 1 or len(ends) != 1 or ends[0] < begins[0]:
        raise ListError("%s: needs one line with %r and after it one with %r" % (path, BEGIN, END))
    return "\n".join(old[:begins[0] + 1] + lines + old[ends[0]:])


def mirrors(outputs):
    """{relative path: the file's text as generated}."""
    files = {path: write(outputs) for path, write in WHOLE.items()}
    for path, write in SECTIONS.items():
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            files[path] = spliced(path, f.read(), write(outputs))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--into", help="write the files under this folder instead of the tree")
    args = parser.parse_args()
    try:
        files = mirrors(load(os.path.join(ROOT, LIST)))
    except (ListError, OSError) as error:
        print("generate_signals.py: %s" % error, file=sys.stderr)
        return 1
    into = os.path.abspath(args.into) if args.into else ROOT
    for path, text in files.items():
        target = os.path.join(into, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
