#!/usr/bin/env python3
"""Checks the tables of a Windows DLL against what it may contain.

  check_pe_tables.py --objdump OBJDUMP {--function NAME} {--data NAME}
                     {--read-only NAME} DLL

- Exports: exactly the names given, functions and data, nothing more.
- Imports: system DLLs only (KERNEL32 and the C runtime), so that the DLL can
  be copied alone into a simulation folder.
- Placement: every function lies in a code section, every --data record in a
  writable data section, every --read-only one in a data section without
  write access.

Prints what it found; exits 1 and names every fault otherwise.
"""
import argparse
import re
import subprocess
import sys

SYSTEM_DLLS = re.compile(r"^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$", re.IGNORECASE)


def objdump(tool, flag, dll):
    result = subprocess.run([tool, flag, dll], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{tool} {flag} {dll} failed: {result.stderr.strip()}")
    return result.stdout


def parse_private_headers(text):
    """Image base, exports {name: rva} and imported DLL names of `objdump -p`."""
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", text, re.MULTILINE).group(1), 16)
    table = {}
    names = {}
    section = None
    for line in text.splitlines():
        if line.startswith("Export Address Table --"):
            section = "addresses"
        elif line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
        elif not line.strip():
            section = None
        elif section == "addresses":
            m = re.match(r"\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)\s+Export RVA", line)
            if m:
                table[int(m.group(1))] = int(m.group(2), 16)
        elif section == "names":
            m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
            if m:
                names[m.group(2)] = table.get(int(m.group(1)))
    imports = re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.MULTILINE)
    return base, names, imports


def parse_sections(text):
    """[(name, start vma, end vma, flags)] of `objdump -h`."""
    sections = []
    lines = text.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"\s*\d+\s+(\S+)\s+([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+[0-9a-fA-F]+\s+[0-9a-fA-F]+\s+2\*\*\d+", line)
        if m and i + 1 < len(lines):
            start, size = int(m.group(3), 16), int(m.group(2), 16)
            flags = {f.strip() for f in lines[i + 1].split(",")}
            sections.append((m.group(1), start, start + size, flags))
    return sections


def section_of(address, sections):
    for s in sections:
        if s[1] <= address < s[2]:
            return s
    return None


def placement_faults(name, rva, base, sections, is_data, read_only):
    if rva is None:
        return [f"{name}: forwarded or without an address"]
    s = section_of(base + rva, sections)
    if s is None:
        return [f"{name}: RVA {rva:#x} lies in no section"]
    section, flags = s[0], s[3]
    if not is_data:
        return [] if "CODE" in flags else [f"{name}: function in {section}, which is not code"]
    if "CODE" in flags:
        return [f"{name}: data in the code section {section}"]
    if read_only and "READONLY" not in flags:
        return [f"{name}: in the writable section {section}, must be read-only"]
    if not read_only and "READONLY" in flags:
        return [f"{name}: in the read-only section {section}, must be writable"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--function", action="append", default=[], help="an exported function (repeatable)")
    parser.add_argument("--data", action="append", default=[], help="an exported writable record (repeatable)")
    parser.add_argument("--read-only", action="append", default=[], help="an exported read-only record (repeatable)")
    parser.add_argument("dll")
    args = parser.parse_args()

    # name: (is data, is read-only)
    expected = {name: (False, False) for name in args.function}
    expected.update({name: (True, False) for name in args.data})
    expected.update({name: (True, True) for name in args.read_only})
    base, exports, imports = parse_private_headers(objdump(args.objdump, "-p", args.dll))
    sections = parse_sections(objdump(args.objdump, "-h", args.dll))

    faults = [f"missing export {n}" for n in sorted(set(expected) - set(exports))]
    faults += [f"unexpected export {n}" for n in sorted(set(exports) - set(expected))]
    faults += [f"import of a non-system DLL: {d}" for d in imports if not SYSTEM_DLLS.match(d)]
    for name in sorted(set(expected) & set(exports)):
        faults += placement_faults(name, exports[name], base, sections, *expected[name])

    if faults:
        for fault in faults:
            print(f"{args.dll}: {fault}")
        return 1
    for name in args.read_only:
        print(f"{name}: in read-only {section_of(base + exports[name], sections)[0]}")
    print(f"{args.dll}: {len(exports)} exports as listed; imports {', '.join(imports) or 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
