"""The campaign file: presets, expansion, seeds and hashes, and every error
naming its key."""

import os
import unittest

from ostrel_campaign import config
from ostrel_campaign.cases import derived_seed, expand
from helpers import TURBINE, Scratch

import tomllib

BASE = """
[campaign]
name = "t"
host = "sim"
seed = 11

[controllers.a]
[controllers.b]
sim_options = ["--inertia", "4e8"]
""" + TURBINE

DIGESTS = {"sim": "0" * 64, "code": "2" * 64}


def parsed(extra, base=BASE):
    program = os.path.abspath(__file__)  # any existing file stands for the program
    return config.parse(tomllib.loads(base + extra), os.path.dirname(program), sim_program=program)


class Presets(unittest.TestCase):
    def test_each_preset_expands_over_its_bins(self):
        cases = {
            "dlc1.1": ("ntm", [4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0], 6),
            "dlc1.2": ("ntm", [4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0], 6),
            "dlc1.3": ("etm", [4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0], 6),
            "dlc1.4": ("ecd", [8.0, 10.0, 12.0], 1),
            "dlc2.3": ("eog", [8.0, 12.0, 24.0], 1),
            "dlc3.2": ("eog", [4.0, 8.0, 12.0, 24.0], 1),
            "dlc4.2": ("eog", [4.0, 8.0, 12.0, 24.0], 1),
        }
        for preset, (condition, speeds, seeds) in cases.items():
            with self.subTest(preset=preset):
                c = parsed(f'[[load_case]]\nname = "x"\npreset = "{preset}"\n')
                lc = c["load_cases"][0]
                self.assertEqual((lc["condition"], lc["speeds"], lc["seeds"]), (condition, speeds, seeds))
                self.assertEqual(len(expand(c, DIGESTS)), len(speeds) * seeds * 2)

    def test_own_keys_override_the_preset(self):
        c = parsed('[[load_case]]\nname = "x"\npreset = "dlc1.2"\nspeeds = [9, 7]\nseeds = 2\nduration = 100\n')
        lc = c["load_cases"][0]
        self.assertEqual((lc["condition"], lc["speeds"], lc["seeds"], lc["duration"], lc["transient"]),
                         ("ntm", [7.0, 9.0], 2, 100.0, 60.0))
        with self.assertRaises(config.ConfigError) as e:
            parsed('[[load_case]]\nname = "x"\npreset = "dlc1.2"\nduration = 60\n')
        self.assertIn("load_case[0].transient: 60 s leaves nothing of the 60 s run", str(e.exception))


class Seeds(unittest.TestCase):
    def test_seed_follows_the_wind_identity_not_the_order_or_controller(self):
        one = parsed('[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8, 12]\nseeds = 3\nduration = 60\n'
                     '[[load_case]]\nname = "y"\ncondition = "etm"\nspeeds = [10]\nduration = 60\n')
        two = parsed('[[load_case]]\nname = "y"\ncondition = "etm"\nspeeds = [10]\nduration = 60\n'
                     '[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [12, 8]\nseeds = 3\nduration = 60\n')
        by_id = lambda cases: {c["id"]: (c["definition"]["seed"], c["hash"]) for c in cases}
        self.assertEqual(by_id(expand(one, DIGESTS)), by_id(expand(two, DIGESTS)))
        cases = expand(one, DIGESTS)
        pair = [c["definition"]["seed"] for c in cases if c["id"].endswith("-v8-s2")]
        self.assertEqual(len(pair), 2)
        self.assertEqual(pair[0], pair[1], "both controllers see the same wind")
        self.assertEqual(len({c["definition"]["seed"] for c in cases}), 7)
        self.assertEqual(pair[0], derived_seed(11, "x", 8.0, 2))

    def test_the_hash_covers_the_definition(self):
        text = '[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n'
        base = {c["id"]: c["hash"] for c in expand(parsed(text), DIGESTS)}
        for changed in (parsed(text.replace("60", "61")), parsed(text, BASE.replace("seed = 11", "seed = 12")),
                        parsed(text, BASE.replace('"4e8"', '"5e8"'))):
            other = {c["id"]: c["hash"] for c in expand(changed, DIGESTS)}
            self.assertNotEqual(base, other)
        for key in DIGESTS:
            other = dict(DIGESTS, **{key: "1" * 64})
            self.assertNotEqual(base, {c["id"]: c["hash"] for c in expand(parsed(text), other)}, key)

    def test_the_hash_covers_the_code_and_a_parameter_set(self):
        """A change to a module that makes a case's result changes the code's
        digest; a controller's parameter set enters by its file's digest."""
        import shutil
        from ostrel_campaign import engine
        scratch = Scratch("code")
        self.addCleanup(scratch.remove)
        copy = os.path.join(scratch.path, "ostrel_campaign")
        shutil.copytree(os.path.dirname(engine.__file__), copy, ignore=shutil.ignore_patterns("__pycache__"))
        self.assertEqual(engine.code_digest(copy), engine.code_digest())
        with open(os.path.join(copy, "report.py"), "a") as f:  # the report makes no case's result
            f.write("\n")
        self.assertEqual(engine.code_digest(copy), engine.code_digest())
        for name in ("statistics.py", "rainflow.py", "hosts.py"):
            with open(os.path.join(copy, name), "a") as f:
                f.write("\n")
            self.assertNotEqual(engine.code_digest(copy), engine.code_digest(), name)
            shutil.copy(os.path.join(os.path.dirname(engine.__file__), name), os.path.join(copy, name))

        text = '[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n'
        campaign = parsed(text)
        campaign["controllers"][0]["parameters"] = "a.toml"
        hashes = [{c["id"]: c["hash"] for c in expand(campaign, dict(DIGESTS, **{"a.parameters": d * 64}))}
                  for d in "34"]
        self.assertNotEqual(hashes[0], hashes[1])
        self.assertEqual(hashes[0]["x-b-v8-s1"], hashes[1]["x-b-v8-s1"])


class SharedRuns(unittest.TestCase):
    def test_a_deterministic_wind_in_several_load_cases_is_one_run(self):
        from ostrel_campaign.cases import run_key
        text = ('[[load_case]]\nname = "2.3"\npreset = "dlc2.3"\n[[load_case]]\nname = "3.2"\npreset = "dlc3.2"\n'
                '[[load_case]]\nname = "n1"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n'
                '[[load_case]]\nname = "n2"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n')
        cases = expand(parsed(text), DIGESTS)
        keys = {}
        for c in cases:
            keys.setdefault(run_key(c["definition"]), []).append(c["id"])
        self.assertEqual(len(cases), 2 * (3 + 4 + 1 + 1))
        self.assertIn(["2.3-a-v8-s1", "3.2-a-v8-s1"], keys.values())
        self.assertIn(["2.3-b-v24-s1", "3.2-b-v24-s1"], keys.values())
        self.assertIn(["3.2-a-v4-s1"], keys.values())
        self.assertIn(["n1-a-v8-s1"], keys.values())  # turbulence: each load case its own seeds
        self.assertEqual(len(keys), 2 * (4 + 1 + 1))
        self.assertEqual(len({c["hash"] for c in cases}), len(cases))

    def test_the_coherent_gust_turns_both_ways_on_openfast(self):
        campaign = parsed('[[load_case]]\nname = "g"\npreset = "dlc1.4"\n')
        self.assertEqual([c["id"] for c in expand(campaign, DIGESTS)][:2], ["g-a-v8-s1", "g-b-v8-s1"])
        campaign["campaign"]["host"] = "openfast"
        campaign["openfast"] = dict(fst="t.fst", case="/case/t", turbsim=None, turbsim_grid=11)
        campaign["load_cases"][0]["directions"] = [1, -1]
        cases = expand(campaign, dict(DIGESTS, template="5" * 64))
        self.assertEqual([(c["id"], c["definition"]["wind"]["direction"]) for c in cases[:4]],
                         [("g-a-v8-s1-turn", 1), ("g-b-v8-s1-turn", 1), ("g-a-v10-s1-turn", 1),
                          ("g-b-v10-s1-turn", 1)])
        self.assertEqual(sum(c["definition"]["wind"]["direction"] == -1 for c in cases), 6)


class Errors(unittest.TestCase):
    def test_bad_files_name_the_key(self):
        lc = '[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n'
        cases = [
            (lc + "colour = 3\n", "load_case[0].colour: unknown key"),
            (lc.replace("ntm", "hurricane"), "load_case[0].condition: 'hurricane' is not one of"),
            (lc.replace("[8]", "[]"), "load_case[0].speeds: no wind speed"),
            (lc.replace("[8]", "[8, -1]"), "load_case[0].speeds[1]: -1 is not a wind speed above 0"),
            (lc.replace("[8]", "[8, 8]"), "load_case[0].speeds: a wind speed appears twice"),
            (lc.replace("speeds = [8]", "bins = { from = 9, to = 5, step = 2 }"), "load_case[0].bins.to"),
            (lc.replace("speeds = [8]", "bins = { from = 5, to = 9 }"), "load_case[0].bins.step: missing"),
            (lc.replace("speeds = [8]", "bins = { from = 5, to = 9, step = 0 }"), "load_case[0].bins.step"),
            (lc.replace("speeds = [8]\n", ""), "load_case[0].speeds: give either speeds or bins"),
            (lc + "seeds = 0\n", "load_case[0].seeds: 0 is below 1"),
            (lc + "seeds = 1.5\n", "load_case[0].seeds: 1.5 is not an integer"),
            (lc + "transient = 60\n", "load_case[0].transient: 60 s leaves nothing"),
            (lc.replace("60", "-5"), "load_case[0].duration: -5 must be above 0"),
            (lc.replace("60", "true"), "load_case[0].duration: True is not a number"),
            (lc + "preset = \"dlc9.9\"\n", "load_case[0].preset: 'dlc9.9' is not one of"),
            (lc.replace("ntm", "ramp"), "load_case[0].ramp_to: missing"),
            (lc.replace("ntm", "steps") + "steps = [[0, 1, 2]]\n", "load_case[0].steps[0]"),
            (lc.replace("ntm", "file") + 'file = "absent.hh"\n', "load_case[0].file: file"),
            (lc + lc, "load_case[1].name: 'x' is used twice"),
            ("", "load_case: missing"),
            (lc + "[statistics]\nchannels = [\"blade_root_flap\"]\n", "statistics.channels[0]: 'blade_root_flap'"),
            (lc + "[statistics]\nfatigue = { pitch = 0 }\n", "statistics.fatigue.pitch: 0 must be above 0"),
            (lc + "[statistics]\nchannels = [\"pitch\"]\nfatigue = { torque = 4 }\n",
             "statistics.fatigue.torque: not among statistics.channels"),
            (lc + "[sim]\ntimeout = 0\n", "sim.timeout"),
            (lc + "[openfast]\ncase = \".\"\n", "openfast: only for host"),
            (lc + "[extra]\n", "extra: unknown key"),
            (lc + "[sim]\nprogram = \"absent-sim\"\n", "sim.program: file"),
            (lc.replace("ntm", "eog") + "transient = 10\nevent_start = 5\n",
             "load_case[0].event_start: the gust from 5 s falls in the 10 s transient"),
            (lc.replace("ntm", "eog") + "event_start = 55\n",
             "load_case[0].event_start: the gust (10.5 s from 55 s) ends after the 60 s run"),
            (lc.replace("ntm", "ecd") + "event_start = 51\n",
             "load_case[0].event_start: the gust (10 s from 51 s) ends after the 60 s run"),
            (lc.replace("ntm", "eog").replace("[8]", "[8, 60]"),
             "load_case[0].speeds: 60 m/s is not below V_e1 = 56 m/s"),
            (lc.replace("ntm", "steps") + "steps = [[0, 0], [60, 1]]\n",
             "load_case[0].steps[1]: time 60 s is not within the 60 s run"),
            (lc.replace("ntm", "steps") + "steps = [[10, 0], [5, 1]]\n",
             "load_case[0].steps[1]: time 5 s does not follow 10 s"),
            (lc.replace("ntm", "steps") + "steps = [[0, -9]]\n",
             "load_case[0].steps[0]: -9 m/s from 8 m/s is a negative wind speed"),
            (lc.replace("ntm", "steady") + "seeds = 2\n",
             "load_case[0].seeds: 2 seeds of steady wind would run one case 2 times"),
            ('[[load_case]]\nname = "x"\npreset = "dlc1.4"\nseeds = 3\n', "load_case[0].seeds: 3 seeds of ecd wind"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(config.ConfigError) as e:
                    parsed(text)
                self.assertIn(message, str(e.exception))

    def test_bad_turbine_and_campaign_tables(self):
        lc = '[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8]\nduration = 60\n'
        cases = [
            (BASE.replace('"B"', '"D"'), "turbine.turbulence_category: 'D' is not one of"),
            (BASE.replace('wind_class = "I"', 'wind_class = "IV"'), "turbine.wind_class"),
            (BASE.replace("rated = 10.0", "rated = 30.0"), "turbine.rated: cut_in < rated < cut_out"),
            (BASE.replace("hub_height = 150.0\n", ""), "turbine.hub_height: missing"),
            (BASE.replace("hub_height = 150.0", "hub_height = 143.0"),
             "turbine.rotor_diameter: a rotor of 286.5 m reaches the ground at hub height 143 m"),
            (BASE.replace('host = "sim"', 'host = "bladed"'), "campaign.host: 'bladed' is not one of"),
            (BASE.replace("seed = 11", "seed = -1"), "campaign.seed: -1 is below 0"),
            (BASE.replace('name = "t"', 'name = "t"\ncontrollers = ["c"]'), "campaign.controllers: no [controllers.c]"),
            (BASE.replace('name = "t"', 'name = "t"\ncontrollers = []'), "campaign.controllers: empty"),
            (BASE.replace('name = "t"', 'name = "t"\ncontrollers = ["b", "a", "b"]'),
             "campaign.controllers: 'b' is listed twice"),
            (BASE.replace("[controllers.a]\n[controllers.b]\nsim_options = [\"--inertia\", \"4e8\"]\n",
                          "[controllers]\n"), "controllers: no controller"),
            (BASE.replace("sim_options", "options"), "controllers.b.options: unknown key"),
            (BASE.replace('"--inertia", "4e8"', '"--start-at-operating-point", "--inertia", "-1"'),
             "controllers.b.sim_options: --inertia '-1' is not a positive number"),
            (BASE.replace('"--inertia", "4e8"', '"--inertia", "--start-at-operating-point"'),
             "controllers.b.sim_options: --inertia '--start-at-operating-point' is not a positive number"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(config.ConfigError) as e:
                    parsed(lc, text)
                self.assertIn(message, str(e.exception))

    def test_openfast_tables(self):
        scratch = Scratch("config-openfast")
        self.addCleanup(scratch.remove)
        os.makedirs(os.path.join(scratch.path, "case"))
        os.makedirs(os.path.join(scratch.path, "blades"))
        for name in ("case/t.fst", "lib.so", "lib.in"):
            scratch.write(name, "x\n")
        good = TURBINE + """
[campaign]
host = "openfast"
[controllers.a]
library = "lib.so"
input = "lib.in"
[openfast]
case = "case"
fst = "t.fst"
support = ["blades"]
[[load_case]]
name = "x"
condition = "ntm"
speeds = [8]
duration = 60
"""
        program = os.path.abspath(__file__)
        c = config.parse(tomllib.loads(good), scratch.path, sim_program=program)
        self.assertEqual(c["openfast"]["support"], [os.path.join(scratch.path, "blades")])
        self.assertEqual(len(expand(c, dict(DIGESTS, a="1" * 64, template="2" * 64))), 1)
        for old, new, message in (
                ('fst = "t.fst"', 'fst = "u.fst"', "openfast.fst: 'u.fst' is not a file in"),
                ('fst = "t.fst"', 'fst = "../case/t.fst"', "openfast.fst"),
                ('["blades"]', '["gone"]', "openfast.support[0]: folder"),
                ('["blades"]', '["blades", "blades"]', "openfast.support[1]: a second folder named blades"),
                ('library = "lib.so"', 'library = "lib2.so"', "controllers.a.library: file"),
                ('input = "lib.in"\n', "", "controllers.a.input: missing"),
                ('support = ["blades"]', 'turbsim = "turbsim"', "openfast.turbsim: give both"),
                ("[openfast]\n", "[elsewhere]\n", "openfast: missing")):
            with self.subTest(message=message):
                with self.assertRaises(config.ConfigError) as e:
                    config.parse(tomllib.loads(good.replace(old, new)), scratch.path, sim_program=program)
                self.assertIn(message, str(e.exception))
        plus = good.replace('"B"', '"A+"').replace('support = ["blades"]',
                                                   'turbsim = "turbsim"\nturbsim_input = "lib.in"')
        with self.assertRaises(config.ConfigError) as e:
            config.parse(tomllib.loads(plus), scratch.path, sim_program=program)
        self.assertIn("turbine.turbulence_category: TurbSim's edition-3 models have no category A+ (load_case[0] "
                      "is NTM through TurbSim)", str(e.exception))
        steady = plus.replace('condition = "ntm"', 'condition = "steady"')
        self.assertEqual(config.parse(tomllib.loads(steady), scratch.path, sim_program=program)["turbine"]
                         ["turbulence_category"], "A+")

    def test_the_file_itself(self):
        scratch = Scratch("config")
        try:
            with self.assertRaises(config.ConfigError) as e:
                config.load(os.path.join(scratch.path, "absent.toml"))
            self.assertIn("absent.toml", str(e.exception))
            bad = scratch.write("bad.toml", "[campaign\n")
            with self.assertRaises(config.ConfigError) as e:
                config.load(bad)
            self.assertIn("bad.toml", str(e.exception))
        finally:
            scratch.remove()


if __name__ == "__main__":
    unittest.main()
