"""A small made-up turbine for the tests (a 5 MW rotor with a gearbox,
its C_p from a closed-form surface), and where the IEA-15 case is."""

import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import numpy  # noqa: E402

ELASTODYN = """------- ELASTODYN INPUT FILE (test rotor) -------
3                      NumBl       - Number of blades (-)
63.0                   TipRad      - (meters)
1.5                    HubRad      - (meters)
-2.5                   PreCone(1)  - (degrees)
-5.0                   ShftTilt    - (degrees)
97.0                   GBRatio     - (-)
115926                 HubIner     - (kg m^2)
534.116                GenIner     - (kg m^2)
"blade.dat"            BldFile1    - (quoted string)
"""

BLADE_HEAD = """------- BLADE FILE (test rotor) -------
{n}                      NBlInpSt    - Number of blade input stations (-)
1.0                    AdjBlMs     - Factor to adjust blade mass density (-)
    BlFract      PitchAxis      StrcTwst       BMassDen        FlpStff        EdgStff
      (-)           (-)          (deg)          (kg/m)         (Nm^2)         (Nm^2)
"""

TURBINE = """[case]
folder = "case"
elastodyn = "elastodyn.dat"
performance = "perf.txt"

[turbine]
name = "test rotor"
rated_power = {rated_power!r}
rated_rotor_speed = 12.1
minimum_rotor_speed = 6.9
generator_efficiency = 0.944
max_pitch_rate = 8.0
max_torque_rate = 15000.0
max_pitch = 90.0
cut_in = 3.0
cut_out = 25.0
notch_frequency = 0.32

[design]
pitch_natural_frequency = {pitch_wn!r}
pitch_damping = 0.7
torque_natural_frequency = 0.3
torque_damping = 0.8
above_rated = "constant-torque"
peak_shaving = false
"""

BLADE_STATIONS = [(0.0, 700.0), (0.25, 400.0), (0.5, 300.0), (0.75, 200.0), (1.0, 10.0)]


def cp_surface(tsr, pitch):
    """A closed-form power coefficient, 0.48 at its best, tsr 8 and pitch 0."""
    return 0.48 * (1.0 - ((tsr - 8.0) / 7.0) ** 2) * math.exp(-((pitch / 12.0) ** 2))


def performance_text(tsr=None, pitch=None, rows=None):
    tsr = numpy.arange(2.0, 14.01, 0.5) if tsr is None else tsr
    pitch = numpy.arange(-4.0, 30.01, 1.0) if pitch is None else pitch
    cp = numpy.array([[cp_surface(t, b) for b in pitch] for t in tsr])
    ct = numpy.array([[max(0.05, 1.2 * math.exp(-0.08 * b) * t / 10.0) for b in pitch] for t in tsr])
    cq = cp / tsr[:, None]
    out = ["# test rotor performance", "# pitch (deg)", "  ".join(f"{b:g}" for b in pitch), "# tsr",
           "  ".join(f"{t:g}" for t in tsr), "# wind", "10.0", ""]
    for name, m in (("Power", cp), ("Thrust", ct), ("Torque", cq)):
        out += [f"# {name} coefficient", ""] + ["  ".join(f"{x:.6f}" for x in row) for row in m] + [""]
    if rows is not None:
        out = rows(out)
    return "\n".join(out) + "\n"


def make_turbine(folder=None, rated_power=5.0e6, pitch_wn=0.6, elastodyn=ELASTODYN, performance=None, turbine=None):
    """A folder with case/ (ElastoDyn, blade, table) and turbine.toml; the
    turbine file's path."""
    folder = folder or tempfile.mkdtemp(prefix="ostrel-tune-test-")
    case = os.path.join(folder, "case")
    os.makedirs(case, exist_ok=True)
    with open(os.path.join(case, "elastodyn.dat"), "w") as f:
        f.write(elastodyn)
    with open(os.path.join(case, "blade.dat"), "w") as f:
        f.write(BLADE_HEAD.format(n=len(BLADE_STATIONS)))
        for frac, mass in BLADE_STATIONS:
            f.write(f" {frac:.6e}  0.25  0.0  {mass:.6e}  1e10  1e10\n")
    with open(os.path.join(case, "perf.txt"), "w") as f:
        f.write(performance if performance is not None else performance_text())
    path = os.path.join(folder, "turbine.toml")
    with open(path, "w") as f:
        f.write(turbine if turbine is not None else TURBINE.format(rated_power=rated_power, pitch_wn=pitch_wn))
    return path


def iea15_case():
    """The IEA-15 case folder, or None."""
    root = os.environ.get("OSTREL_OPENFAST") or os.path.join(HERE, "..", "..", "..", "..", "shared", "openfast")
    case = os.path.join(root, "case")
    return case if os.path.isfile(os.path.join(case, "IEA-15-240-RWT", "Cp_Ct_Cq.IEA15MW.txt")) else None


IEA15_TURBINE = os.path.join(HERE, "..", "turbines", "iea15.toml")
