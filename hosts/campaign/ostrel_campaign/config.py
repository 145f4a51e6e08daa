"""The campaign file (TOML): reading, checking and the load-case presets.

Every key is known: an unknown key, a value of the wrong type or outside its
range, and a load case that expands to no case are errors that name the key.
"""

import math
import os
import re
import subprocess
import tempfile
import tomllib

from . import iec
from .adapter_input import SETTINGS as ADAPTER_SETTINGS, is_adapter_input, setting_value

HOSTS = ("sim", "openfast")
CONDITIONS = ("steady", "ntm", "etm", "eog", "ecd", "ramp", "steps", "file")
TURBULENT = ("ntm", "etm")

# Channels every host gives, and the loads only the aeroelastic host has.
COMMON_CHANNELS = ["wind", "rotor_speed", "pitch", "torque", "electrical_power", "torque_rate"]
OPENFAST_CHANNELS = COMMON_CHANNELS + ["blade_root_flap", "tower_base_fore_aft"]
DEFAULT_FATIGUE = {
    "sim": {"torque": 4.0},
    "openfast": {"torque": 4.0, "blade_root_flap": 10.0, "tower_base_fore_aft": 4.0},
}


class ConfigError(Exception):
    """A bad campaign file; the message names the key."""


SHOWN_CHARACTERS = 200


def _shown(value):
    """A value as an error message quotes it, cut to a few hundred characters."""
    text = repr(value)
    if len(text) <= SHOWN_CHARACTERS:
        return text
    return f"{text[:SHOWN_CHARACTERS]}... ({len(text) - SHOWN_CHARACTERS} characters more)"


# Bounds of the work, checked before any of it starts.
MAX_SPEED = 100.0            # m/s, any wind of a case
MAX_DURATION = 86400.0       # s, one case
MAX_SEEDS = 1000             # per wind speed
MAX_BINS = 1000              # wind speeds of a load case
LARGE_CAMPAIGN = 20000       # cases; more only with --large
MAX_CASES = 1000000          # cases, even with --large

# The ostrel-sim options a controller may set (the rest are the campaign's:
# the wind, the duration, the output), and the values each takes.
SIM_OPTIONS = {"--inertia": "positive", "--pitch-time-constant": "positive", "--pitch-rate-limit": "positive",
               "--speed-sensor-lag": "non-negative", "--wind-sensor-lag": "non-negative",
               "--initial-rpm": "non-negative", "--initial-pitch": "finite"}
SIM_FLAGS = ("--start-at-operating-point",)  # options without a value


def _check_size(load_cases, controllers, large):
    total = sum(len(lc["speeds"]) * lc["seeds"] for lc in load_cases) * controllers
    if total > MAX_CASES:
        raise ConfigError(f"load_case: {total} cases is more than {MAX_CASES} (the most a campaign runs)")
    if total > LARGE_CAMPAIGN and not large:
        raise ConfigError(f"load_case: {total} cases is more than {LARGE_CAMPAIGN}; give --large to run them")


def _preset_bins(step):
    return lambda t: {"from": t["cut_in"], "to": t["cut_out"], "step": step}


def _around_rated(t):
    return [t["rated"] - 2.0, t["rated"], t["rated"] + 2.0]


def _gust_speeds(t, with_cut_in):
    speeds = [t["rated"] - 2.0, t["rated"] + 2.0, t["cut_out"]]
    return [t["cut_in"]] + speeds if with_cut_in else speeds


# Wind and timing of the design load cases run for the power-production
# controller; a load case's own keys override its preset's. The gust cases
# set the wind only (the start-up, shutdown or grid loss is not simulated).
PRESETS = {
    "dlc1.1": lambda t: dict(condition="ntm", bins=_preset_bins(2.0)(t), seeds=6, duration=600.0, transient=60.0),
    "dlc1.2": lambda t: dict(condition="ntm", bins=_preset_bins(2.0)(t), seeds=6, duration=600.0, transient=60.0),
    "dlc1.3": lambda t: dict(condition="etm", bins=_preset_bins(2.0)(t), seeds=6, duration=600.0, transient=60.0),
    "dlc1.4": lambda t: dict(condition="ecd", speeds=_around_rated(t), seeds=1, duration=120.0, transient=30.0,
                             event_start=40.0),
    "dlc2.3": lambda t: dict(condition="eog", speeds=_gust_speeds(t, False), seeds=1, duration=120.0,
                             transient=30.0, event_start=40.0),
    "dlc3.2": lambda t: dict(condition="eog", speeds=_gust_speeds(t, True), seeds=1, duration=120.0,
                             transient=30.0, event_start=40.0),
    "dlc4.2": lambda t: dict(condition="eog", speeds=_gust_speeds(t, True), seeds=1, duration=120.0,
                             transient=30.0, event_start=40.0),
}


class Table:
    """One TOML table; every key read is marked, the rest are unknown."""

    def __init__(self, data, where):
        if not isinstance(data, dict):
            raise ConfigError(f"{where}: must be a table")
        self.data = data
        self.where = where
        self.used = set()

    def name(self, key):
        return f"{self.where}.{key}" if self.where else key

    def has(self, key):
        return key in self.data

    def get(self, key, default=None, required=False):
        if key not in self.data:
            if required:
                raise ConfigError(f"{self.name(key)}: missing")
            return default
        self.used.add(key)
        return self.data[key]

    def number(self, key, default=None, required=False, minimum=None, above=None, maximum=None):
        value = self.get(key, default, required)
        if value is None:
            return None
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not a number")
        value = float(value)
        if value != value or value in (float("inf"), float("-inf")):
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not finite")
        if minimum is not None and value < minimum:
            raise ConfigError(f"{self.name(key)}: {value:g} is below {minimum:g}")
        if above is not None and not value > above:
            raise ConfigError(f"{self.name(key)}: {value:g} must be above {above:g}")
        if maximum is not None and value > maximum:
            raise ConfigError(f"{self.name(key)}: {value:g} is above {maximum:g}")
        return value

    def integer(self, key, default=None, required=False, minimum=None, maximum=None):
        value = self.get(key, default, required)
        if value is None:
            return None
        if isinstance(value, bool) or not isinstance(value, int):
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not an integer")
        if minimum is not None and value < minimum:
            raise ConfigError(f"{self.name(key)}: {value} is below {minimum}")
        if maximum is not None and value > maximum:
            raise ConfigError(f"{self.name(key)}: {value} is above {maximum}")
        return value

    def text(self, key, default=None, required=False, choices=None):
        value = self.get(key, default, required)
        if value is None:
            return None
        if not isinstance(value, str):
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not a string")
        if choices is not None and value not in choices:
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not one of {', '.join(choices)}")
        return value

    def boolean(self, key, default=None):
        value = self.get(key, default)
        if value is not None and not isinstance(value, bool):
            raise ConfigError(f"{self.name(key)}: {_shown(value)} is not true or false")
        return value

    def path(self, key, base, default=None, required=False, kind="file"):
        value = self.text(key, default, required)
        if value is None:
            return None
        path = os.path.normpath(os.path.join(base, os.path.expanduser(value)))
        exists = {"file": os.path.isfile, "folder": os.path.isdir, "any": os.path.exists}[kind](path)
        if not exists:
            raise ConfigError(f"{self.name(key)}: {'file' if kind == 'any' else kind} {path} does not exist")
        return path

    def table(self, key, required=False):
        value = self.get(key, None, required)
        return Table({} if value is None else value, self.name(key))

    def done(self):
        unknown = sorted(set(self.data) - self.used)
        if unknown:
            raise ConfigError(f"{self.name(unknown[0])}: unknown key")


def load(path, sim_program=None, large=False):
    """The campaign in the file, as a dict; raises ConfigError."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise ConfigError(f"{path}: {e.strerror}") from None
    try:
        text = raw.decode("utf-8")
        data = tomllib.loads(text[1:] if text.startswith("\ufeff") else text)  # a UTF-8 byte-order mark is read
    except UnicodeDecodeError as e:
        raise ConfigError(f"{path}: not UTF-8 text (byte {e.start})") from None
    except tomllib.TOMLDecodeError as e:
        raise ConfigError(f"{path}: {e}") from None
    try:
        return parse(data, os.path.dirname(os.path.abspath(path)), sim_program, large)
    except ConfigError as e:
        raise ConfigError(f"{path}: {e}") from None


def parse(data, base, sim_program=None, large=False):
    root = Table(data, "")
    campaign = _campaign(root.table("campaign", required=True))
    host = campaign["host"]
    turbine = _turbine(root.table("turbine", required=True))
    controllers = _controllers(root.table("controllers", required=True), host, base, campaign)
    sim = _sim(root.table("sim"), base, sim_program)
    _check_parameter_sets(controllers, sim["program"])
    openfast = _openfast(root.table("openfast", required=host == "openfast"), base) if host == "openfast" else None
    if host != "openfast" and root.has("openfast"):
        raise ConfigError("openfast: only for host = \"openfast\"")
    statistics = _statistics(root.table("statistics"), host)
    cases = root.get("load_case", required=True)
    if not isinstance(cases, list) or not cases:
        raise ConfigError("load_case: needs at least one [[load_case]]")
    load_cases = [_load_case(Table(c, f"load_case[{i}]"), turbine, base, host) for i, c in enumerate(cases)]
    if openfast is not None and openfast["turbsim"] and turbine["turbulence_category"] == "A+":
        for i, lc in enumerate(load_cases):
            if lc["condition"] in ("ntm", "etm"):
                raise ConfigError(f"turbine.turbulence_category: TurbSim's edition-3 models have no category A+ "
                                  f"(load_case[{i}] is {lc['condition'].upper()} through TurbSim)")
    _check_size(load_cases, len(controllers), large)
    names = [c["name"] for c in load_cases]
    for i, n in enumerate(names):
        if n in names[:i]:
            raise ConfigError(f"load_case[{i}].name: {_shown(n)} is used twice")
    root.done()
    return dict(campaign=campaign, turbine=turbine, controllers=controllers, sim=sim, openfast=openfast,
                statistics=statistics, load_cases=load_cases)


def _campaign(t):
    c = dict(name=t.text("name", "campaign"), host=t.text("host", required=True, choices=HOSTS),
             seed=t.integer("seed", 1, minimum=0), controller_order=t.get("controllers"))
    order = c["controller_order"]
    if order is not None and (not isinstance(order, list) or not all(isinstance(n, str) for n in order)):
        raise ConfigError("campaign.controllers: must be a list of controller names")
    t.done()
    return c


def _turbine(t):
    wind_class = t.text("wind_class", required=True, choices=tuple(iec.REFERENCE_SPEEDS))
    category = t.text("turbulence_category", required=True, choices=tuple(iec.TURBULENCE_INTENSITIES))
    turbine = dict(wind_class=wind_class, turbulence_category=category,
                   reference_speed=iec.REFERENCE_SPEEDS[wind_class],
                   annual_mean_speed=iec.annual_mean_speed(wind_class),
                   reference_intensity=iec.TURBULENCE_INTENSITIES[category],
                   hub_height=t.number("hub_height", required=True, above=0.0),
                   rotor_diameter=t.number("rotor_diameter", required=True, above=0.0),
                   cut_in=t.number("cut_in", required=True, above=0.0),
                   rated=t.number("rated", required=True, above=0.0),
                   cut_out=t.number("cut_out", required=True, above=0.0),
                   design_life=t.number("design_life", 20.0, above=0.0))
    if not turbine["cut_in"] < turbine["rated"] < turbine["cut_out"]:
        raise ConfigError("turbine.rated: cut_in < rated < cut_out does not hold")
    if not turbine["hub_height"] > 0.5 * turbine["rotor_diameter"]:
        raise ConfigError(f"turbine.rotor_diameter: a rotor of {turbine['rotor_diameter']:g} m reaches the ground "
                          f"at hub height {turbine['hub_height']:g} m")
    t.done()
    return turbine


def _controllers(t, host, base, campaign):
    names = list(t.data)
    order = campaign.pop("controller_order")
    if order is not None:
        if not order:
            raise ConfigError("campaign.controllers: empty, no controller to run")
        for i, n in enumerate(order):
            if n not in t.data:
                raise ConfigError(f"campaign.controllers: no [controllers.{n}]")
            if n in order[:i]:
                raise ConfigError(f"campaign.controllers: {_shown(n)} is listed twice")
        names = order
    if not names:
        raise ConfigError("controllers: no controller")
    result = []
    for name in names:
        c = t.table(name)
        parameters = c.path("parameters", base, kind="any")  # a folder or a FIFO is left to the reader to refuse
        supervisor = c.boolean("supervisor")
        if host == "openfast":
            controller = _openfast_controller(c, name, base, parameters, supervisor)
        else:
            controller = dict(name=name, options=_sim_options(c), supervisor=bool(supervisor))
        if parameters:
            controller["parameters"] = parameters
        result.append(controller)
        c.done()
    for n in t.data:
        t.used.add(n)
    return result


def _openfast_controller(c, name, base, parameters, supervisor):
    """A library and its input file. The DISCON adapter's input (a file that
    names one of its settings) gets the set file and the supervisor setting
    (given, else the file's own, else on); another controller's input is
    passed as it is and takes neither."""
    controller = dict(name=name, library=c.path("library", base, required=True),
                      input=c.path("input", base, required=True))
    with open(controller["input"], "rb") as f:
        data = f.read()
    if not is_adapter_input(data):
        if parameters or supervisor is not None:
            key = "parameters" if parameters else "supervisor"
            raise ConfigError(f"{c.name(key)}: {controller['input']} is not a parameter file of Ostrel's DISCON "
                              f"adapter (it names none of {', '.join(ADAPTER_SETTINGS)}), so the controller "
                              "takes no parameter set or supervisor setting")
        controller["supervisor"] = None
        return controller
    own_set = (setting_value(data, "ParameterSet") or "").strip("\"'")
    if own_set and not parameters:  # the set the file names, shipped with the case as the campaign's
        path = os.path.normpath(os.path.join(os.path.dirname(controller["input"]), own_set))
        if not os.path.isfile(path):
            raise ConfigError(f"{c.name('input')}: its ParameterSet {path} does not exist")
        controller["parameters"] = path
    if supervisor is None:
        own = setting_value(data, "Supervisor")
        supervisor = own is None or own.strip("\"'").lower() != "off"
    controller["adapter"] = True
    controller["supervisor"] = supervisor
    return controller


def _check_parameter_sets(controllers, sim_program):
    """Each controller's set file read by the controller's own reader (that of
    ostrel-sim, the same as the DISCON adapter's): a file it refuses is an
    error with the reader's message (file, line, key)."""
    for c in controllers:
        if "parameters" not in c:
            continue
        with tempfile.TemporaryDirectory(prefix="ostrel-campaign-check-") as out:
            try:
                p = subprocess.run([sim_program, "--parameters", c["parameters"], "--duration", "0.01", "-q",
                                    "--no-plot", "--out", out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   timeout=60)
            except (OSError, subprocess.TimeoutExpired) as e:
                raise ConfigError(f"controllers.{c['name']}.parameters: ostrel-sim could not read it ({e})") from None
        if p.returncode != 0:
            message = p.stdout.decode(errors="replace").strip().removeprefix("ostrel-sim: ")
            raise ConfigError(f"controllers.{c['name']}.parameters: {message}")


def _string_list(t, key):
    value = t.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise ConfigError(f"{t.name(key)}: must be a list of strings")
    return value


def _sim_options(t):
    """A controller's ostrel-sim options: each one of SIM_OPTIONS with its value."""
    options = _string_list(t, "sim_options")
    words = []
    for o in options:
        words += o.split("=", 1) if o.startswith("--") and "=" in o else [o]
    i = 0
    while i < len(words):
        name = words[i]
        if name in SIM_FLAGS:
            i += 1
            continue
        if name not in SIM_OPTIONS:
            raise ConfigError(f"{t.name('sim_options')}: {_shown(name)} is not an option a controller sets "
                              f"({', '.join(list(SIM_OPTIONS) + list(SIM_FLAGS))})")
        if i + 1 == len(words):
            raise ConfigError(f"{t.name('sim_options')}: {name} has no value")
        kind = SIM_OPTIONS[name]
        try:
            value = float(words[i + 1])
        except ValueError:
            value = float("nan")
        if not (math.isfinite(value) and (kind == "finite" or value >= 0.0) and (kind != "positive" or value > 0.0)):
            raise ConfigError(f"{t.name('sim_options')}: {name} {_shown(words[i + 1])} is not a {kind} number")
        i += 2
    return options


def _sim(t, base, sim_program):
    program = t.path("program", base) or sim_program
    if program is None or not os.path.isfile(program):
        raise ConfigError("sim.program: no ostrel-sim program (set it, or run through the ostrel-campaign launcher)")
    s = dict(program=program, timeout=t.number("timeout", 3600.0, above=0.0))
    t.done()
    return s


def _openfast(t, base):
    case = t.path("case", base, required=True, kind="folder")
    fst = t.text("fst", required=True)
    if os.path.basename(fst) != fst or not os.path.isfile(os.path.join(case, fst)):
        raise ConfigError(f"openfast.fst: {_shown(fst)} is not a file in {case}")
    support = []
    for i, p in enumerate(_string_list(t, "support")):
        path = os.path.normpath(os.path.join(base, p))
        if not os.path.isdir(path):
            raise ConfigError(f"openfast.support[{i}]: folder {path} does not exist")
        if os.path.basename(path) in [os.path.basename(x) for x in support + [case]]:
            raise ConfigError(f"openfast.support[{i}]: a second folder named {os.path.basename(path)}")
        support.append(path)
    o = dict(case=case, fst=fst, support=support, program=t.text("program", "openfast"),
             timeout=t.number("timeout", 7200.0, above=0.0), turbsim=t.text("turbsim"),
             turbsim_input=t.path("turbsim_input", base), turbsim_grid=t.integer("turbsim_grid", 11, minimum=2))
    if (o["turbsim"] is None) != (o["turbsim_input"] is None):
        raise ConfigError("openfast.turbsim: give both turbsim (the program on the workers) and turbsim_input "
                          "(a TurbSim input file to start from), or neither")
    t.done()
    return o


def _statistics(t, host):
    """The channels (on OpenFAST also any output channel by its name), the
    fatigue channels with their Woehler exponent (and, for Goodman's mean-load
    correction, the channel's ultimate load), the energy method and the
    fatigue safety factor."""
    known = OPENFAST_CHANNELS if host == "openfast" else COMMON_CHANNELS
    channels = t.get("channels", known)
    if not isinstance(channels, list) or not channels:
        raise ConfigError("statistics.channels: must be a non-empty list")
    for i, c in enumerate(channels):
        if host == "openfast" and isinstance(c, str) and re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", c):
            continue  # an output channel of the OpenFAST case, checked against its output
        if c not in known:
            raise ConfigError(f"statistics.channels[{i}]: {_shown(c)} is not a channel of the {host} host "
                              f"({', '.join(known)})")
    if len(set(channels)) != len(channels):
        raise ConfigError("statistics.channels: a channel appears twice")
    fatigue_table = t.table("fatigue")
    fatigue = dict(DEFAULT_FATIGUE[host]) if not t.has("fatigue") else {}
    goodman = {}
    for c in list(fatigue_table.data):
        if c not in channels:
            raise ConfigError(f"{fatigue_table.name(c)}: not among statistics.channels")
        if isinstance(fatigue_table.data[c], dict):
            entry = fatigue_table.table(c)
            fatigue[c] = entry.number("m", required=True, above=0.0)
            ultimate = entry.number("ultimate", above=0.0)
            if ultimate is not None:
                goodman[c] = ultimate
            entry.done()
        else:
            fatigue[c] = fatigue_table.number(c, above=0.0)
    fatigue = {c: m for c, m in fatigue.items() if c in channels}
    s = dict(channels=list(channels), fatigue=fatigue,
             reference_cycles=t.number("reference_cycles", 1e7, above=0.0),
             energy=t.text("energy", "iec", choices=("iec", "bins")),
             fatigue_safety_factor=t.number("fatigue_safety_factor", 1.0, above=0.0))
    if goodman:
        s["goodman"] = goodman
    t.done()
    return s


def _speeds(t):
    if t.has("speeds") == t.has("bins"):
        raise ConfigError(f"{t.name('speeds')}: give either speeds or bins")
    if t.has("speeds"):
        speeds = t.get("speeds")
        if not isinstance(speeds, list):
            raise ConfigError(f"{t.name('speeds')}: must be a list of wind speeds")
        if not speeds:
            raise ConfigError(f"{t.name('speeds')}: no wind speed")
        if len(speeds) > MAX_BINS:
            raise ConfigError(f"{t.name('speeds')}: {len(speeds)} wind speeds is more than {MAX_BINS}")
        for i, v in enumerate(speeds):
            if isinstance(v, bool) or not isinstance(v, (int, float)) or not 0 < v <= MAX_SPEED:
                raise ConfigError(f"{t.name('speeds')}[{i}]: {_shown(v)} is not a wind speed above 0 and up to "
                                  f"{MAX_SPEED:g} m/s")
        speeds = [float(v) for v in speeds]
    else:
        b = t.table("bins")
        first = b.number("from", required=True, above=0.0, maximum=MAX_SPEED)
        last = b.number("to", required=True, above=0.0, maximum=MAX_SPEED)
        step = b.number("step", required=True, above=0.0)
        b.done()
        count = int((last - first) / step + 1e-9) + 1 if last >= first else 0
        if count > MAX_BINS:
            raise ConfigError(f"{b.name('step')}: {count} wind speeds is more than {MAX_BINS}")
        if count == 0:
            raise ConfigError(f"{b.name('to')}: {last:g} is below from = {first:g}, no wind speed")
        speeds = [round(first + i * step, 9) for i in range(count)]
    if len(set(speeds)) != len(speeds):
        raise ConfigError(f"{t.name('speeds')}: a wind speed appears twice")
    return sorted(speeds)


def _load_case(t, turbine, base, host="sim"):
    name = t.text("name", required=True)
    if not name.strip():
        raise ConfigError(f"{t.name('name')}: empty")
    preset = t.text("preset", choices=tuple(PRESETS))
    if preset:
        for key, value in PRESETS[preset](turbine).items():
            if key not in t.data and not (key in ("speeds", "bins") and ("speeds" in t.data or "bins" in t.data)):
                t.data[key] = value
    case = dict(name=name, preset=preset,
                condition=t.text("condition", required=True, choices=CONDITIONS),
                speeds=_speeds(t),
                seeds=t.integer("seeds", 1, minimum=1, maximum=MAX_SEEDS),
                duration=t.number("duration", required=True, above=0.0, maximum=MAX_DURATION),
                transient=t.number("transient", 0.0, minimum=0.0),
                safety_factor=t.number("safety_factor", 1.0, above=0.0))
    if not case["transient"] < case["duration"]:
        raise ConfigError(f"{t.name('transient')}: {case['transient']:g} s leaves nothing of the "
                          f"{case['duration']:g} s run")
    condition = case["condition"]
    if case["seeds"] > 1 and condition not in TURBULENT:
        raise ConfigError(f"{t.name('seeds')}: {case['seeds']} seeds of {condition} wind would run one case "
                          f"{case['seeds']} times (only ntm and etm winds have seeds)")
    if condition in ("eog", "ecd"):
        case["event_start"] = t.number("event_start", case["transient"], minimum=0.0)
        _check_event(t, case, turbine)
    if condition == "ecd":
        case["directions"] = _directions(t, host)
    if condition == "ramp":
        case["ramp_to"] = t.number("ramp_to", required=True, minimum=0.0, maximum=MAX_SPEED)
    if condition == "steps":
        steps = t.get("steps", required=True)
        if not isinstance(steps, list) or not steps:
            raise ConfigError(f"{t.name('steps')}: must be a non-empty list of [time, speed change]")
        for i, s in enumerate(steps):
            if (not isinstance(s, list) or len(s) != 2 or
                    any(isinstance(x, bool) or not isinstance(x, (int, float)) or not math.isfinite(x) for x in s)):
                raise ConfigError(f"{t.name('steps')}[{i}]: {_shown(s)} is not [time, speed change]")
        case["steps"] = [[float(a), float(b)] for a, b in steps]
        _check_steps(t, case)
    if condition == "file":
        case["file"] = t.path("file", base, required=True)
        if len(case["speeds"]) != 1:
            raise ConfigError(f"{t.name('speeds')}: a wind file case has one wind speed (its label)")
    t.done()
    return case


def _directions(t, host):
    """The coherent gust's turn: 1 as the wind model writes it, -1 the other
    way. OpenFAST runs both by default; the sim host's rotor sees the speed only."""
    directions = t.get("directions", [1, -1] if host == "openfast" else [1])
    if (not isinstance(directions, list) or not directions or len(set(directions)) != len(directions)
            or any(isinstance(d, bool) or d not in (1, -1) for d in directions)):
        raise ConfigError(f"{t.name('directions')}: must be [1], [-1] or [1, -1]")
    if host != "openfast" and directions != [1]:
        raise ConfigError(f"{t.name('directions')}: the {host} host's rotor sees no wind direction (only [1])")
    return directions


def _check_event(t, case, turbine):
    """The whole gust inside the statistics window; an operating gust only
    below the 1-year extreme V_e1 = 0.8 * 1.4 V_ref (above it the gust's
    amplitude is negative)."""
    start = case["event_start"]
    length = iec.EVENT_LENGTHS[case["condition"]]
    if start < case["transient"]:
        raise ConfigError(f"{t.name('event_start')}: the gust from {start:g} s falls in the {case['transient']:g} s "
                          "transient dropped from the statistics")
    if start + length > case["duration"]:
        raise ConfigError(f"{t.name('event_start')}: the gust ({length:g} s from {start:g} s) ends after the "
                          f"{case['duration']:g} s run")
    if case["condition"] == "eog":
        limit = iec.one_year_extreme(turbine["wind_class"])
        for v in case["speeds"]:
            if not v < limit:
                raise ConfigError(f"{t.name('speeds')}: {v:g} m/s is not below V_e1 = {limit:g} m/s, the 1-year "
                                  "extreme of the operating gust")


def _check_steps(t, case):
    """Step times from 0 s, increasing, inside the run; no negative wind at
    any of the case's speeds."""
    previous = None
    for i, (time, change) in enumerate(case["steps"]):
        where = f"{t.name('steps')}[{i}]"
        if time < 0.0 or not time < case["duration"]:
            raise ConfigError(f"{where}: time {time:g} s is not within the {case['duration']:g} s run")
        if previous is not None and not time > previous:
            raise ConfigError(f"{where}: time {time:g} s does not follow {previous:g} s")
        previous = time
        lowest = min(case["speeds"])
        if lowest + change < 0.0:
            raise ConfigError(f"{where}: {change:g} m/s from {lowest:g} m/s is a negative wind speed")
        highest = max(case["speeds"])
        if highest + change > MAX_SPEED:
            raise ConfigError(f"{where}: {change:g} m/s from {highest:g} m/s is above {MAX_SPEED:g} m/s")
