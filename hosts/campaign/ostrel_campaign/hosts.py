"""What a worker runs for one case: a private scratch folder with what the
task brought (programs, case template, controller files as bytes), the host
run in it, the statistics of its output; the folder is removed afterwards.

sim       ostrel-sim with the case's wind condition.
openfast  a copy of the case template with TMax, the uniform hub-height wind
          written by ostrel-sim, and the controller library and its input
          file beside ServoDyn's file as controller.so and controller.in.
"""

import io
import os
import re
import shutil
import signal
import socket
import subprocess
import tarfile
import tempfile
import time as clock

import numpy

from .statistics import case_statistics, rate


class CaseError(Exception):
    """A case that did not run; the message says why."""


def wind_options(d):
    w = d["wind"]
    t = d["turbine"]
    speed = d["speed"]
    condition = w["condition"]
    options = ["--duration", repr(w["duration"]), "--seed", str(d["seed"]),
               "--hub-height", repr(t["hub_height"])]
    if condition in ("steady", "ntm", "etm", "eog", "ecd"):
        options += ["--wind-condition", f"{condition}:{speed!r}", "--wind-class", t["wind_class"],
                    "--turbulence-category", t["turbulence_category"], "--rotor-diameter", repr(t["rotor_diameter"])]
        if "event_start" in w:
            options += ["--event-start", repr(w["event_start"])]
    elif condition == "ramp":
        options += ["--wind-ramp", f"{speed!r}:{w['ramp_to']!r}"]
    elif condition == "steps":
        # ostrel-sim holds its first step's wind from 0 s: the bin's speed until the first step
        steps = ([] if w["steps"][0][0] == 0.0 else [f"0.0:{speed!r}"]) + [f"{a!r}:{speed + b!r}"
                                                                          for a, b in w["steps"]]
        options += ["--wind-steps", ",".join(steps)]
    return options


def _write(folder, name, data, mode=0o644):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    return path


def tail(output, lines=4):
    """The last lines of a program's output on one line, up to OpenFAST's
    closing words after a fatal error (the message is the lines before them)."""
    kept = [_cut(line.strip()) for line in output.splitlines() if line.strip()]
    for i, line in enumerate(kept):
        if "OpenFAST encountered an error" in line:
            before = line[:line.index("OpenFAST encountered an error")].strip()
            kept = kept[:i] + ([before] if before else [])
            break
    return " ".join(kept[-lines:])


LINE_CHARACTERS = 300


def _cut(line):
    """A program's output line as a case's error quotes it: a few hundred characters."""
    if len(line) <= LINE_CHARACTERS:
        return line
    return f"{line[:LINE_CHARACTERS]}... ({len(line) - LINE_CHARACTERS} characters more)"


def _prctl():
    """libc's prctl, looked up before any fork (no loader work in the child)."""
    try:
        import ctypes
        return ctypes.CDLL(None).prctl
    except (OSError, AttributeError):
        return None  # not Linux: the time limit still ends the program


_PRCTL = _prctl()
_PR_SET_PDEATHSIG = 1


def _die_with_parent(parent):
    """In the child before exec: SIGKILL when the worker that started it dies
    (Linux's parent-death signal), and gone at once if it died already."""
    if _PRCTL is not None:
        _PRCTL(_PR_SET_PDEATHSIG, int(signal.SIGKILL), 0, 0, 0)
    if os.getppid() != parent:
        os._exit(1)


def _run(command, cwd, timeout, what):
    """Runs a case's program in a process group of its own, which is killed
    whole on the time limit or any error here, and dies with the worker."""
    parent = os.getpid()
    try:
        p = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True, preexec_fn=lambda: _die_with_parent(parent))
    except OSError as e:
        raise CaseError(f"{what} could not start: {e}") from None
    try:
        stdout, _ = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise CaseError(f"{what} did not finish in {timeout:g} s") from None
    finally:
        _kill_group(p)
    output = stdout.decode(errors="replace").replace(cwd + os.sep, "")  # names in the case folder, not its path
    if p.returncode != 0:
        raise CaseError(f"{what} exited with status {p.returncode}: {tail(output)}")
    return output


def _kill_group(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    p.wait()


SCRATCH_PREFIX = "ostrel-case-"


def _scratch_folder():
    """A case folder named after this machine and worker process, so that the
    next case on the machine can tell the folders of dead workers."""
    return tempfile.mkdtemp(prefix=f"{SCRATCH_PREFIX}{socket.gethostname()}-{os.getpid()}-")


def remove_dead_scratch(folder=None):
    """Removes the case folders of worker processes on this machine that no longer run."""
    folder = folder or tempfile.gettempdir()
    mine = f"{SCRATCH_PREFIX}{socket.gethostname()}-"
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if not name.startswith(mine):
            continue
        pid = name[len(mine):].split("-", 1)[0]
        if pid.isdigit() and not _running(int(pid)):
            shutil.rmtree(os.path.join(folder, name), ignore_errors=True)


def _running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def run_case(definition, limits, sim_program, template=None, library=None, library_input=None, wind_file=None,
             turbsim_input=None, parameters=None):
    """The case's result dict (the statistics and where and how long it ran).
    limits: the host's time limit and program names on the worker, which do
    not enter the case's definition."""
    started = clock.perf_counter()
    remove_dead_scratch()
    scratch = _scratch_folder()
    try:
        sim = _write(scratch, "ostrel-sim", sim_program, 0o755)
        if definition["host"] == "sim":
            stats = _sim_case(definition, limits, sim, scratch, wind_file, parameters)
        else:
            stats = _openfast_case(definition, limits, sim, scratch, template, library, library_input, wind_file,
                                   turbsim_input, parameters)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    stats["run"] = dict(host=socket.gethostname(), pid=os.getpid(), seconds=clock.perf_counter() - started)
    return stats


# The supervisor's trips by their code (0: none), as ostrel-sim's trip column
# and the adapter's supervisor_trip column give them.
TRIP_NAMES = {1: "overspeed", 2: "reverse rotation", 3: "stall under load", 4: "measurement not finite",
              5: "pitch actuator stuck"}


def trip_of(time, codes):
    """{code, name, time} of the first step whose trip code is not 0, or None."""
    tripped = numpy.flatnonzero(codes != 0)
    if tripped.size == 0:
        return None
    code = int(codes[tripped[0]])
    return dict(code=code, name=TRIP_NAMES.get(code, f"trip {code}"), time=float(time[tripped[0]]))


def summary_fingerprint(path):
    """The set's fingerprint from the line `Parameters: FILE, fingerprint HEX`
    of ostrel-sim's summary; None for the built-in set (no such line)."""
    with open(path) as f:
        for line in f:
            m = re.match(r"Parameters: .*, fingerprint ([0-9a-f]{16})$", line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


def _sim_case(d, limits, sim, scratch, wind_file, parameters):
    out = os.path.join(scratch, "out")
    controller = d["controller"]
    command = [sim, "--no-plot", "-q", "--out", out] + wind_options(d) + controller.get("options", [])
    if d["wind"]["condition"] == "file":
        command += ["--wind-file", _write(scratch, "wind.hh", wind_file)]
    if parameters is not None:
        command += ["--parameters", _write(scratch, "parameters.toml", parameters)]
    if controller.get("supervisor"):
        command += ["--supervisor"]
    _run(command, scratch, limits["timeout"], "ostrel-sim")
    columns = (0, 1, 2, 4, 5, 7) + ((13,) if controller.get("supervisor") else ())  # 13: trip
    data = numpy.loadtxt(os.path.join(out, "ostrel-sim.csv"), delimiter=",", skiprows=1, usecols=columns, ndmin=2)
    time = data[:, 0]
    torque = data[:, 4] / 1000.0  # kN m
    channels = dict(wind=data[:, 1], rotor_speed=data[:, 2], pitch=data[:, 3], torque=torque,
                    electrical_power=data[:, 5] / 1000.0, torque_rate=rate(time, torque))
    result = case_statistics(time, channels, d["statistics"], d["wind"]["transient"])
    fingerprint = summary_fingerprint(os.path.join(out, "summary.txt"))
    if parameters is not None and fingerprint is None:
        raise CaseError("ostrel-sim's summary names no parameter set fingerprint")
    result["controller_run"] = dict(
        parameters="file" if parameters is not None else "built-in", fingerprint=fingerprint,
        supervisor=bool(controller.get("supervisor")),
        trip=trip_of(time, data[:, 6]) if controller.get("supervisor") else None)
    return result


# The files beside controller.in that the DISCON adapter's input names (the
# client writes these names into it).
ADAPTER_PARAMETER_FILE = "controller-parameters.toml"
ADAPTER_DEBUG_FILE = "controller-debug.csv"


# OpenFAST channels behind the campaign's (units: m/s, rpm, deg, kN m, kW).
OPENFAST_NAMES = dict(wind="Wind1VelX", rotor_speed="RotSpeed", pitch="BldPitch1", torque="GenTq",
                      electrical_power="GenPwr", blade_root_flap="RootMyb1", tower_base_fore_aft="TwrBsMyt")


def set_value(path, key, value):
    """Replaces the value of the input-file line whose key (second word) is `key`."""
    with open(path) as f:
        lines = f.readlines()
    pattern = re.compile(r"^(\s*)(\S+|\"[^\"]*\")(\s+" + re.escape(key) + r"\b.*)$", re.S)
    for i, line in enumerate(lines):
        m = pattern.match(line)
        if m:
            lines[i] = m.group(1) + value + m.group(3)
            break
    else:
        raise CaseError(f"{os.path.basename(path)}: no line for {key}")
    with open(path, "w") as f:
        f.writelines(lines)


def input_file(case_dir, fst, key):
    """The file that the .fst names for `key` (EDFile, InflowFile, ServoFile)."""
    with open(os.path.join(case_dir, fst)) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[1] == key:
                return os.path.join(case_dir, words[0].strip('"'))
    raise CaseError(f"{fst}: no {key}")


def _openfast_case(d, limits, sim, scratch, template, library, library_input, wind_file, turbsim_input,
                   parameters):
    with tarfile.open(fileobj=io.BytesIO(template)) as tar:
        tar.extractall(scratch, filter="data") if hasattr(tarfile, "data_filter") else tar.extractall(scratch)
    case_dir = os.path.join(scratch, d["openfast"]["case_name"])
    fst = d["openfast"]["fst"]
    w = d["wind"]
    inflow = input_file(case_dir, fst, "InflowFile")
    if "turbsim" in d["openfast"]:
        _turbsim_wind(d, limits, case_dir, turbsim_input)
        set_value(inflow, "WindType", "3")
        set_value(inflow, "FileName_BTS", '"wind.bts"')
    elif w["condition"] == "file":
        _write(case_dir, "wind.hh", wind_file)
    else:
        _run([sim, "-q", "--write-wind", os.path.join(case_dir, "wind.hh")] + wind_options(d), scratch, 600.0,
             "ostrel-sim --write-wind")
        if w.get("direction") == -1:
            turn_the_other_way(os.path.join(case_dir, "wind.hh"))
    _write(case_dir, "controller.so", library, 0o755)
    _write(case_dir, "controller.in", library_input)
    if parameters is not None:
        _write(case_dir, ADAPTER_PARAMETER_FILE, parameters)  # ParameterSet of controller.in
    set_value(os.path.join(case_dir, fst), "TMax", repr(w["duration"]))
    set_value(os.path.join(case_dir, fst), "OutFileFmt", "1")
    set_value(os.path.join(case_dir, fst), "OutFmt", '"ES16.8E3"')  # 9 digits for the statistics
    if "turbsim" not in d["openfast"]:
        set_value(inflow, "WindType", "2")
        set_value(inflow, "Filename_Uni", '"wind.hh"')
        set_value(inflow, "RefHt_Uni", repr(d["turbine"]["hub_height"]))
    servo = input_file(case_dir, fst, "ServoFile")
    set_value(servo, "DLL_FileName", '"controller.so"')
    set_value(servo, "DLL_InFile", '"controller.in"')
    output = _run([limits["program"], fst], case_dir, limits["timeout"], "openfast")
    if "OpenFAST terminated normally" not in output:
        raise CaseError("openfast did not terminate normally: " + tail(output))
    time, columns, units = read_openfast_output(os.path.join(case_dir, fst[:-4] + ".out"))
    channels = {}
    channel_units = {}
    for name in d["statistics"]["channels"] + ["pitch", "torque"]:
        if name == "torque_rate":
            continue
        column = OPENFAST_NAMES.get(name, name)
        if column not in columns:
            raise CaseError(f"openfast output has no channel {column}" + (f" (for {name})" if column != name else "")
                            + " (add it to an OutList of the case)")
        channels[name] = columns[column]
        channel_units[name] = units[column]
    channels["torque_rate"] = rate(time, channels["torque"])
    channel_units["torque_rate"] = channel_units["torque"] + "/s"
    result = case_statistics(time, channels, d["statistics"], w["transient"])
    result["units"] = {n: channel_units[n] for n in d["statistics"]["channels"]}
    if d["controller"].get("adapter"):
        result["controller_run"] = adapter_run(os.path.join(case_dir, ADAPTER_DEBUG_FILE), d["controller"],
                                               parameters is not None)
    return result


def adapter_run(path, controller, with_set):
    """What the DISCON adapter's debug file says of the run: the fingerprint
    of its first line (`# ostrel parameter set HEX`) and the first step of
    its supervisor_trip column that is not 0."""
    try:
        with open(path) as f:
            first = f.readline()
            header = f.readline().rstrip("\n").split(",")
            m = re.match(r"# ostrel parameter set ([0-9a-f]{16})$", first.rstrip("\n"))
            if not m or "time_s" not in header or "supervisor_trip" not in header:
                raise CaseError(f"the adapter's debug file {ADAPTER_DEBUG_FILE} has no fingerprint line or no "
                                "time_s and supervisor_trip columns")
            data = numpy.loadtxt(f, delimiter=",", usecols=(header.index("time_s"),
                                                            header.index("supervisor_trip")), ndmin=2)
    except OSError as e:
        raise CaseError(f"the adapter wrote no debug file {ADAPTER_DEBUG_FILE} ({e.strerror})") from None
    return dict(parameters="file" if with_set else "built-in", fingerprint=m.group(1),
                supervisor=bool(controller["supervisor"]), trip=trip_of(data[:, 0], data[:, 1]))


def turn_the_other_way(path):
    """The hub-height wind file with its direction (third column, degrees)
    negated: the coherent gust turning the other way."""
    with open(path) as f:
        lines = f.readlines()
    out = []
    for line in lines:
        words = line.split()
        if words and not line.lstrip().startswith(("!", "#")) and len(words) >= 3:
            try:
                direction = float(words[2])
            except ValueError:
                out.append(line)
                continue
            words[2] = repr(-direction + 0.0)  # -0.0 written 0.0: no direction change reads as none
            out.append(" ".join(words) + "\n")
        else:
            out.append(line)
    with open(path, "w") as f:
        f.writelines(out)


def _turbsim_wind(d, limits, case_dir, turbsim_input):
    """wind.bts in the case folder: TurbSim's IEC Kaimal field for the case's
    condition, class, hub wind and seed (edition 3 of the standard), on a grid
    1.1 rotor diameters wide from 1 m above the ground to as high above the
    hub, its hub-point sigma scaled to the model's (ScaleIEC 1)."""
    t = d["turbine"]
    if t["turbulence_category"] not in ("A", "B", "C"):
        raise CaseError(f"TurbSim's edition 3 models have no turbulence category {t['turbulence_category']}")
    path = _write(case_dir, "wind.inp", turbsim_input)
    grid = d["openfast"]["turbsim"]["grid"]
    width = 1.1 * t["rotor_diameter"]
    height = 2.0 * (t["hub_height"] - 1.0)  # down to 1 m above the ground, for the tower's aerodynamics
    if not height > t["rotor_diameter"]:
        raise CaseError(f"the rotor reaches the ground at hub height {t['hub_height']:g} m")
    condition = "NTM" if d["wind"]["condition"] == "ntm" else {"I": "1", "II": "2", "III": "3"}[t["wind_class"]] + "ETM"
    for key, value in (("RandSeed1", str(d["seed"])), ("WrADFF", "True"), ("NumGrid_Z", str(grid)),
                       ("NumGrid_Y", str(grid)), ("TimeStep", "0.05"), ("AnalysisTime", repr(d["wind"]["duration"])),
                       ("UsableTime", '"ALL"'), ("HubHt", repr(t["hub_height"])), ("GridHeight", repr(height)),
                       ("GridWidth", repr(width)), ("TurbModel", '"IECKAI"'), ("IECstandard", '"1-Ed3"'),
                       ("IECturbc", f'"{t["turbulence_category"]}"'), ("IEC_WindType", f'"{condition}"'),
                       ("RefHt", repr(t["hub_height"])), ("URef", repr(d["speed"])), ("WrACT", "False"),
                       # the hub point's sigma scaled to the model's exactly, every point by the same factor
                       ("ScaleIEC", "1")):
        set_value(path, key, value)
    _run([limits["turbsim"], "wind.inp"], case_dir, limits["timeout"], "turbsim")
    if not os.path.isfile(os.path.join(case_dir, "wind.bts")):
        raise CaseError("turbsim wrote no wind.bts")


def read_openfast_output(path):
    """(time, {channel: values}, {channel: unit}) of a text output file; the
    units without their parentheses, "kN-m" written "kN m"."""
    with open(path) as f:
        lines = f.readlines()
    for i, line in enumerate(lines):
        words = line.split()
        if words and words[0] == "Time":
            data = numpy.loadtxt(lines[i + 2:], ndmin=2)
            if data.shape[1] != len(words):
                raise CaseError(f"{path}: {len(words)} channel names but {data.shape[1]} columns")
            units = [u.strip("()").replace("-", " ") for u in lines[i + 1].split()]
            if len(units) != len(words):
                units = [""] * len(words)
            return data[:, 0], {n: data[:, k] for k, n in enumerate(words)}, dict(zip(words, units))
    raise CaseError(f"{path}: no channel header")
