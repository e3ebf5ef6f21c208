#!/usr/bin/env python3
"""Makes the balance table of data/README.md from the built levels and the day bot's runs.

Usage: scripts/balance-table.py --levels <data>/properties/levels.xml
           --instant <kv_daybot output> [...] --human <kv_daybot --human output> [...]
           [--write data/README.md]

Per day: the clock, the maker's estimate, goal and expert as built; the funds of the
bot that acts at once and of the human-paced bot per seed, each against the expert
mark; the time the human-paced bot used of the clock; the thief's deeds and how often
he was chased. Without --write the table goes to standard output; with it, the table
between the file's two marker lines is replaced and nothing else is touched.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

BEGIN = "<!-- balance table: made by scripts/balance-table.py, do not edit by hand -->"
END = "<!-- end of the balance table -->"

ROW = re.compile(
    r"^(LEVEL\d+_\d+)\s+(\d+)\s+(\S+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+%\s+(\d+)/\s*(\d+) s\s+(\d+)\s+(\d+)/(\d+)(?:\s+(\d+))?\s*$"
)
ESTIMATE = re.compile(r"about (\d+) s of work.*best score about (\d+)")


def read_levels(path):
    """Per level: clock, goal, expert and the maker's estimate from its comment."""
    text = open(path, encoding="utf-8").read()
    levels = {}
    estimates = {}
    for match in re.finditer(r"<!--(.*?)-->\s*<SceneGame id=\"(LEVEL\d+_\d+)\"", text, re.S):
        found = ESTIMATE.search(match.group(1))
        if found:
            estimates[match.group(2)] = (int(found.group(1)), int(found.group(2)))
    for node in ET.fromstring(text).iter("SceneGame"):
        values = {}
        for item in node.iter():
            if item.get("id") and item.get("value") is not None:
                values[item.get("id")] = item.get("value")
        name = node.get("id")
        est = estimates.get(name, (None, None))
        levels[name] = {
            "clock": int(values["total_seconds"]),
            "goal": int(values["points_win"]),
            "expert": int(values["points_expert"]),
            "estimate": est[0],
            "best": est[1],
        }
    return levels


def read_runs(paths):
    """Per level, the runs by seed: end, funds, used and clock seconds, deeds, chased."""
    runs = {}
    for path in paths:
        for line in open(path, encoding="utf-8"):
            m = ROW.match(line.rstrip("\n"))
            if not m:
                continue
            runs.setdefault(m.group(1), {})[int(m.group(2))] = {
                "end": m.group(3),
                "funds": int(m.group(4)),
                "used": int(m.group(7)),
                "limit": int(m.group(8)),
                "deeds": int(m.group(10)),
                "chased": int(m.group(11)),
            }
    return runs


def day_key(name):
    w, d = name[len("LEVEL"):].split("_")
    return int(w), int(d)


def span(values):
    lo, hi = min(values), max(values)
    return f"{lo}" if lo == hi else f"{lo}-{hi}"


def table(levels, instant, human):
    lines = [
        "| Day | Clock | Estimate | Goal | Expert | At once: funds | Of expert | Human pace: funds by seed | Of expert | Used (most) | Expert reached | Deeds / chased |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    totals = {"days": 0, "human_runs": 0, "human_won": 0, "human_expert": 0, "days_expert_some": 0,
              "days_expert_all": 0, "days_expert_none": 0, "instant_runs": 0, "instant_expert": 0,
              "deeds": 0, "min_goal_margin": None}
    for name in sorted(levels, key=day_key):
        lv = levels[name]
        w, d = day_key(name)
        fast = instant.get(name, {})
        slow = human.get(name, {})
        goal, expert = lv["goal"], lv["expert"]

        def of_expert(runs):
            if not runs:
                return "-"
            return span([round(100 * r["funds"] / expert) for r in runs.values()]) + " %"

        fast_funds = span([r["funds"] for r in fast.values()]) if fast else "-"
        slow_funds = ", ".join(str(slow[s]["funds"]) for s in sorted(slow)) if slow else "-"
        used = "-"
        reached = "-"
        deeds = "-"
        if slow:
            most = max(slow.values(), key=lambda r: r["used"])
            used = f"{most['used']} s ({round(100 * most['used'] / max(1, most['limit']))} %)"
            hits = sum(1 for r in slow.values() if r["funds"] >= expert)
            reached = f"{hits} of {len(slow)}"
            deeds = span([r["deeds"] for r in slow.values()]) + " / " + span([r["chased"] for r in slow.values()])
            totals["human_runs"] += len(slow)
            totals["human_won"] += sum(1 for r in slow.values() if r["end"] == "won")
            totals["human_expert"] += hits
            totals["days_expert_some"] += 1 if 0 < hits < len(slow) else 0
            totals["days_expert_all"] += 1 if hits == len(slow) else 0
            totals["days_expert_none"] += 1 if hits == 0 else 0
            totals["deeds"] += sum(r["deeds"] for r in slow.values())
            margin = min(r["funds"] / goal for r in slow.values())
            if totals["min_goal_margin"] is None or margin < totals["min_goal_margin"][0]:
                totals["min_goal_margin"] = (margin, name)
        totals["days"] += 1
        totals["instant_runs"] += len(fast)
        totals["instant_expert"] += sum(1 for r in fast.values() if r["funds"] >= expert)
        estimate = f"{lv['estimate']} s" if lv["estimate"] is not None else "-"
        lines.append(
            f"| {w}_{d} | {lv['clock']} s | {estimate} | {goal} | {expert} | {fast_funds} | {of_expert(fast)} "
            f"| {slow_funds} | {of_expert(slow)} | {used} | {reached} | {deeds} |"
        )
    summary = (
        f"Human pace: {totals['human_won']} of {totals['human_runs']} runs won; the expert mark reached in "
        f"{totals['human_expert']} runs, on {totals['days_expert_all']} days by every seed, on "
        f"{totals['days_expert_some']} by some and on {totals['days_expert_none']} by none; "
        f"{totals['deeds']} thief's deeds done. At once: the expert mark reached in "
        f"{totals['instant_expert']} of {totals['instant_runs']} runs."
    )
    if totals["min_goal_margin"]:
        margin, day = totals["min_goal_margin"]
        summary += f" The tightest human-paced day against its goal: {day[len('LEVEL'):]} at {round(100 * margin)} %."
    return "\n".join(lines) + "\n\n" + summary + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", required=True)
    parser.add_argument("--instant", nargs="*", default=[])
    parser.add_argument("--human", nargs="*", default=[])
    parser.add_argument("--write")
    args = parser.parse_args()
    made = table(read_levels(args.levels), read_runs(args.instant), read_runs(args.human))
    if not args.write:
        sys.stdout.write(made)
        return 0
    text = open(args.write, encoding="utf-8").read()
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        sys.stderr.write(f"{args.write}: needs one line {BEGIN!r} and, after it, one {END!r}\n")
        return 1
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    open(args.write, "w", encoding="utf-8").write(head + BEGIN + "\n\n" + made + "\n" + END + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main())
