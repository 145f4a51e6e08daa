"""From the cases' results to the campaign's tables.

Per load case, controller and wind bin over the seeds: the mean of the
means, the mean of the maxima (the extreme where six or more seeds are run)
and the maximum of the maxima, the minimum of the minima, the seeds' spread
of the mean, the design maxima (times the load case's partial safety
factor), and the bin's DEL as a damage equivalent: the seeds' damage summed
over their windows' summed length, DEL = (sum D / sum T)^(1/m). Per
controller, from the DLC 1.2 load case (else the first NTM one, else the
first): the power curve, the annual energy yield for the class's Rayleigh
distribution (the IEC 61400-12 bin method between cut-in and cut-out, or the
bins' weights), and the lifetime DEL of each fatigue channel, each bin's
damage rate scaled by its Rayleigh weight and the design life.
"""

import csv
import io
import math

from . import iec

SECONDS_PER_YEAR = iec.HOURS_PER_YEAR * 3600.0


def mean(values):
    return math.fsum(values) / len(values)


def result_rows(campaign, records):
    """One row a case: its identity and every statistic."""
    channels = campaign["statistics"]["channels"]
    rows = []
    for r in records:
        d = r["definition"]
        row = dict(case=r["id"], load_case=d["load_case"], controller=d["controller"]["name"],
                   condition=d["wind"]["condition"], speed=d["speed"], seed_number=d["seed_number"], seed=d["seed"],
                   status=r["status"])
        run = r.get("controller_run")
        if run is not None:
            trip = run["trip"] or {}
            row.update(parameters=run["parameters"], fingerprint=run["fingerprint"] or "",
                       supervisor="on" if run["supervisor"] else "off", trip=trip.get("name", ""),
                       trip_time=trip.get("time", ""))
        for c in channels:
            for k, v in r.get("channels", {}).get(c, {}).items():
                row[f"{c}_{k}"] = v
        for k, v in r.get("scalars", {}).items():
            row[k] = v
        if r["status"] != "ok":
            row["error"] = r.get("error", "")
        rows.append(row)
    return rows


def group(records):
    """{(load case, controller, speed): [ok records]}, in the campaign's order."""
    groups = {}
    for r in records:
        if r["status"] != "ok":
            continue
        d = r["definition"]
        groups.setdefault((d["load_case"], d["controller"]["name"], d["speed"]), []).append(r)
    return groups


def summary_rows(campaign, records):
    channels = campaign["statistics"]["channels"]
    fatigue = campaign["statistics"]["fatigue"]
    factors = {lc["name"]: lc.get("safety_factor", 1.0) for lc in campaign["load_cases"]}
    rows = []
    for (lc, controller, speed), rs in group(records).items():
        factor = factors.get(lc, 1.0)
        row = dict(load_case=lc, controller=controller, speed=speed, seeds=len(rs))
        for c in channels:
            stats = [r["channels"][c] for r in rs]
            means = [s["mean"] for s in stats]
            row[f"{c}_mean"] = mean(means)
            row[f"{c}_mean_spread_min"] = min(means)
            row[f"{c}_mean_spread_max"] = max(means)
            row[f"{c}_mean_of_max"] = mean([s["max"] for s in stats])
            row[f"{c}_max_of_max"] = max(s["max"] for s in stats)
            row[f"{c}_min_of_min"] = min(s["min"] for s in stats)
            row[f"{c}_mean_of_min"] = mean([s["min"] for s in stats])
            row[f"{c}_std_mean"] = mean([s["std"] for s in stats])
            row[f"{c}_design_mean_of_max"] = factor * row[f"{c}_mean_of_max"]
            row[f"{c}_design_max_of_max"] = factor * row[f"{c}_max_of_max"]
            row[f"{c}_design_mean_of_min"] = factor * row[f"{c}_mean_of_min"]
            row[f"{c}_design_min_of_min"] = factor * row[f"{c}_min_of_min"]
            if c in fatigue:
                seconds = math.fsum(r["scalars"]["window_seconds"] for r in rs)
                row[f"{c}_del"] = (math.fsum(s["damage"] for s in stats) / seconds) ** (1.0 / fatigue[c])
        row["pitch_travel_mean"] = mean([r["scalars"]["pitch_travel"] for r in rs])
        rows.append(row)
    return rows


def power_curve_case(campaign):
    """The load case of the power curve, the energy yield and the lifetime
    loads: the DLC 1.2 one, else the first NTM one, else the first."""
    cases = campaign["load_cases"]
    for pick in (lambda lc: lc["preset"] == "dlc1.2", lambda lc: lc["condition"] == "ntm", lambda lc: True):
        for lc in cases:
            if pick(lc):
                return lc["name"]


def fatigue_cases(campaign):
    return [power_curve_case(campaign)]


def controller_totals(campaign, records):
    """{controller: {aep_mwh, lifetime_del: {channel: value}}}; a figure whose
    bins are not all complete is left out."""
    groups = group(records)
    turbine = campaign["turbine"]
    v_ave = turbine["annual_mean_speed"]
    fatigue = campaign["statistics"]["fatigue"]
    life_seconds = turbine["design_life"] * SECONDS_PER_YEAR
    totals = {}
    for c in campaign["controllers"]:
        name = c["name"]
        t = dict(aep_mwh=None, lifetime_del={})
        pc = next(lc for lc in campaign["load_cases"] if lc["name"] == power_curve_case(campaign))
        if all((pc["name"], name, v) in groups for v in pc["speeds"]):
            power = {v: mean([r["channels"]["electrical_power"]["mean"] for r in groups[(pc["name"], name, v)]])
                     for v in pc["speeds"]}
            t["aep_mwh"] = annual_energy(power, turbine, campaign["statistics"].get("energy", "iec"))
        for channel, m in fatigue.items():
            damage = []
            complete = True
            for lc in campaign["load_cases"]:
                if lc["name"] not in fatigue_cases(campaign):
                    continue
                w = iec.bin_weights(lc["speeds"], v_ave)
                for v in lc["speeds"]:
                    rs = groups.get((lc["name"], name, v))
                    if not rs or len(rs) != lc["seeds"]:
                        complete = False
                        continue
                    per_second = mean([r["channels"][channel]["damage"] / r["scalars"]["window_seconds"] for r in rs])
                    damage.append(w[v] * life_seconds * per_second)
            if complete and damage:
                t["lifetime_del"][channel] = (math.fsum(damage) / campaign["statistics"]["reference_cycles"]) ** (1.0 / m)
        totals[name] = t
    return totals


def annual_energy(power, turbine, method="iec"):
    """MW h a year from the mean power of each bin (kW).

    iec: the IEC 61400-12 bin method between cut-in and cut-out, AEP = N_h
    sum_i (F(V_i) - F(V_i-1)) (P_i-1 + P_i) / 2 over consecutive bins, the
    bins outside [cut_in, cut_out] left out (no energy below cut-in or above
    cut-out). bins: each bin's power times its Rayleigh weight, the outer bins
    reaching half a bin beyond the first and last."""
    v_ave = turbine["annual_mean_speed"]
    speeds = sorted(power)
    if method == "bins":
        weights = iec.bin_weights(speeds, v_ave)
        energy = [weights[v] * power[v] for v in speeds]
    else:
        inside = [v for v in speeds if turbine["cut_in"] <= v <= turbine["cut_out"]]
        energy = [(iec.rayleigh_probability(b, v_ave) - iec.rayleigh_probability(a, v_ave)) * (power[a] + power[b])
                  / 2.0 for a, b in zip(inside, inside[1:])]
    return math.fsum(energy) * iec.HOURS_PER_YEAR / 1000.0  # kW h -> MW h


def csv_text(rows):
    columns = []
    for row in rows:
        for k in row:
            if k not in columns:
                columns.append(k)
    out = io.StringIO()
    writer = csv.DictWriter(out, columns, lineterminator="\n")
    writer.writeheader()
    for row in rows:
        writer.writerow({k: repr(v) if isinstance(v, float) else v for k, v in row.items()})
    return out.getvalue()
