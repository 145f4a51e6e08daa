"""The campaign's cases: every load case over its wind bins and seeds, for
every controller.

A case's turbulence seed comes from the campaign seed and the wind's
identity (load case, wind speed, seed number), never from its place in the
list, so the controllers see the same wind and a case gives the same result
on any worker, in any order, on a rerun. A case's hash covers everything its
result depends on (the programs and files sent to the worker included), so a
rerun keeps a result only for the same definition.
"""

import hashlib
import json
import os
import re


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def derived_seed(campaign_seed, load_case, speed, seed_number):
    """A 31-bit seed (what every turbulence generator accepts)."""
    identity = json.dumps([campaign_seed, load_case, repr(float(speed)), seed_number])
    return int.from_bytes(hashlib.sha256(identity.encode()).digest()[:4], "big") & 0x7FFFFFFF


def slug(text):
    return re.sub(r"[^A-Za-z0-9.]+", "_", text).strip("_") or "case"


def case_id(load_case, controller, speed, seed_number):
    return f"{slug(load_case)}-{slug(controller)}-v{speed:g}-s{seed_number}"


def definition_hash(definition):
    return hashlib.sha256(json.dumps(definition, sort_keys=True).encode()).hexdigest()


def run_key(definition):
    """What makes a run: the definition without its load case's name, so a
    deterministic wind that several load cases share runs once."""
    return definition_hash({k: v for k, v in definition.items() if k != "load_case"})


def expand(campaign, digests):
    """[{id, hash, definition}]; digests holds the sha256 of what makes a
    result: this package's code ("code"), what each host sends to its workers
    ("sim", "template", each controller's files), the OpenFAST programs as
    found here, and each controller's parameter set ("NAME.parameters")."""
    cases = []
    openfast = campaign["campaign"]["host"] == "openfast"
    for lc in campaign["load_cases"]:
        wind = {k: lc[k] for k in ("condition", "duration", "transient", "event_start", "ramp_to", "steps")
                if k in lc}
        if "file" in lc:
            wind["file_sha256"] = file_digest(lc["file"])
        for direction in (lc.get("directions") if openfast else None) or [None]:
            cases += _load_case_cases(campaign, lc, wind, direction, digests)
    ids = [c["id"] for c in cases]
    if len(set(ids)) != len(ids):
        seen = set()
        for i in ids:
            if i in seen:
                raise ValueError(f"two cases would share the result file {i}.json: give the load cases or "
                                 "controllers names that differ in letters or digits")
            seen.add(i)
    return cases


def _load_case_cases(campaign, lc, wind, direction, digests):
    """The cases of one load case (and one turn of its coherent gust)."""
    cases = []
    turbine = campaign["turbine"]
    host = campaign["campaign"]["host"]
    if direction is not None:
        wind = dict(wind, direction=direction)
    for speed in lc["speeds"]:
        for number in range(1, lc["seeds"] + 1):
            # a deterministic wind has no seed: the same wind in several load cases is one run
            seed = (derived_seed(campaign["campaign"]["seed"], lc["name"], speed, number)
                    if lc["condition"] in ("ntm", "etm") else 0)
            for controller in campaign["controllers"]:
                definition = dict(
                    host=host, load_case=lc["name"], speed=speed, seed_number=number, seed=seed,
                    wind=wind, controller=dict(controller, sha256=digests.get(controller["name"])),
                    turbine=turbine, statistics=campaign["statistics"], sim_sha256=digests["sim"],
                    code_sha256=digests["code"])
                definition["controller"].pop("library", None)
                definition["controller"].pop("input", None)
                if definition["controller"].pop("parameters", None):
                    definition["controller"]["parameters_sha256"] = digests[controller["name"] + ".parameters"]
                if host == "openfast":
                    o = campaign["openfast"]
                    definition["openfast"] = dict(fst=o["fst"], case_name=os.path.basename(o["case"]),
                                                  template_sha256=digests["template"],
                                                  program_sha256=digests.get("openfast_program"))
                    if o["turbsim"] and lc["condition"] in ("ntm", "etm"):
                        definition["openfast"]["turbsim"] = dict(grid=o["turbsim_grid"],
                                                                 input_sha256=digests["turbsim_input"],
                                                                 program_sha256=digests.get("openfast_turbsim"))
                suffix = "" if direction is None else ("-turn" if direction == 1 else "-turnback")
                cases.append(dict(id=case_id(lc["name"], controller["name"], speed, number) + suffix,
                                  hash=definition_hash(definition), definition=definition))
    return cases
