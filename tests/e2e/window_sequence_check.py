#!/usr/bin/python3
"""Plays window_sequence.json on the desktop window (kivora-window-sequence,
under Xvfb when it is installed) and holds what it wrote against kivora-render
and against what each step must do, worked out here from the step alone:

- SAVE's file is, byte for byte, what kivora-render renders of the recipe
  line the run ends with, and Ctrl+C copied that line;
- a list choice, a switch, a slider key and a template set what they say and
  nothing else; Random and Mutate change something and leave every locked
  setting as it was, and the first Random is kivora-render --random --seed
  with the locked settings given; Undo and Redo walk the changes back and
  forth; a good paste gives what kivora-render --describe makes of its text,
  a bad one changes nothing and opens a box; Play, Copy and the locks change
  nothing.

    window_sequence_check.py --runner R --render K --sequence S --out OUT.json
"""
import argparse
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

LISTS = {"Waveform": "--waveform", "Envelope": "--envelope", "PitchMode": "--pitch-mode"}
SWITCHES = {"WaveVariation": "--wave-variation", "BigChange": "--big-change", "Bpo": "--bpo", "Vcf": "--vcf",
            "Resonance": "--resonance"}
SLIDERS = {"Pitch": "--pitch", "VcfLevel": "--vcf-level"}
# minimum, maximum, small step (an arrow), large step (a click on the track)
RANGES = {"Pitch": (70, 210, 7, 50), "VcfLevel": (1, 500, 1, 50)}


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


class Render:
    def __init__(self, path):
        self.path = path
        listing = run([path, "--list"])
        self.entries = {}
        section = None
        for line in listing.splitlines():
            for name, option in LISTS.items():
                if f"({option}" in line:
                    section = name
                    self.entries[name] = []
            if line.startswith("Sound templates"):
                section = "templates"
                self.templates = []
            entry = re.match(r"\s+(\d+)\s+(.*) \(([^)]*)\)$", line)
            if section in LISTS and entry:
                self.entries[section].append(entry.group(2))
            template = re.match(r"\s+(Command\d+)\s", line)
            if section == "templates" and template:
                self.templates.append(template.group(1))

    def describe(self, words):
        return run([self.path, *words, "--describe"]).strip()

    def settings(self, words):
        return parse(self.describe(words))

    def render(self, recipe, folder):
        run([self.path, "--recipes", "-", "-o", folder + "/"], input=f"final: {recipe}\n")
        return os.path.join(folder, "final.wav")


def parse(line):
    """A recipe line as the window copies it, setting by setting."""
    words = shlex.split(line)
    out = {name: False for name in SWITCHES}
    k = 0
    while k < len(words):
        word = words[k]
        value = words[k + 1] if k + 1 < len(words) else None
        if word in LISTS.values() or word in SLIDERS.values():
            key = next(n for n, o in {**LISTS, **SLIDERS}.items() if o == word)
            out[key] = int(value) if key in SLIDERS else value
            k += 2
        elif word in SWITCHES.values():
            out[next(n for n, o in SWITCHES.items() if o == word)] = True
            k += 1
        else:
            raise ValueError(f"{word!r} in the recipe line {line!r}")
    return out


def words_of(settings):
    words = []
    for name, option in LISTS.items():
        words += [option, settings[name]]
    for name, option in SWITCHES.items():
        if settings[name]:
            words.append(option)
    for name, option in SLIDERS.items():
        words += [option, str(settings[name])]
    return words


class Checker:
    def __init__(self, render, sequence, out):
        self.render = render
        self.sequence = sequence
        self.out = out
        self.faults = []

    def fault(self, k, text):
        step = json.dumps(self.sequence["steps"][k], ensure_ascii=False) if k >= 0 else "the end"
        self.faults.append(f"step {k} {step}: {text}")

    def check(self):
        steps = self.sequence["steps"]
        lines = self.out["steps"]
        if len(lines) != len(steps):
            self.fault(-1, f"{len(lines)} recipe lines for {len(steps)} steps")
            return
        told = {}
        for message in self.out["messages"]:
            told.setdefault(message["step"], []).append(message["text"])
        start = self.render.settings([])
        history, at = [start], 0
        clipboard = None
        locks = set()
        drew = False
        before = start
        for k, step in enumerate(steps):
            now = parse(lines[k])
            kind = step["do"]
            expected = None  # the settings the step must leave; None: checked below
            if kind == "template":
                tmpl = self.render.settings(["--template", self.render.templates[step["index"]]])
                expected = dict(before, **{n: tmpl[n] for n in (*LISTS, "WaveVariation", "BigChange")})
            elif kind == "choose":
                expected = dict(before, **{step["setting"]: self.render.entries[step["setting"]][step["index"]]})
            elif kind == "switch":
                expected = dict(before, **{step["setting"]: step["on"]})
            elif kind == "slider":
                low, high, small, large = RANGES[step["setting"]]
                value = before[step["setting"]]
                value = {"SmallDown": value - small, "SmallUp": value + small, "LargeDown": value - large,
                         "LargeUp": value + large, "ToMinimum": low, "ToMaximum": high}[step["move"]]
                expected = dict(before, **{step["setting"]: min(max(value, low), high)})
            elif kind in ("play", "lock", "unlockAll"):
                expected = before
                if kind == "lock":
                    (locks.add if step["on"] else locks.discard)(step["setting"])
                if kind == "unlockAll":
                    locks.clear()
            elif kind == "paste" or (kind == "command" and step["command"] == "Paste"):
                text = step["text"] if kind == "paste" else clipboard
                try:
                    expected = self.render.settings(shlex.split(text))
                    if k in told:
                        self.fault(k, f"a good paste opened a box: {told[k]}")
                except subprocess.CalledProcessError:
                    expected = before
                    if k not in told:
                        self.fault(k, "a refused paste told the user nothing")
                if kind == "paste":
                    clipboard = text
            elif step["command"] == "Copy":
                expected = before
                clipboard = lines[k]
            elif step["command"] in ("Random", "Mutate"):
                if now == before:
                    self.fault(k, "changed nothing")
                for name in locks:
                    if now[name] != before[name]:
                        self.fault(k, f"changed the locked {name}")
                # kivora-render has no option for a switch that is off.
                sayable = all(name not in SWITCHES or before[name] for name in locks)
                if step["command"] == "Random" and not drew and sayable:
                    # The first draw takes seedStart: kivora-render's draw with the locked settings given.
                    options = [w for name in sorted(locks) for w in words_of_one(name, before)]
                    drawn = parse(self.render.describe(["--random", "--seed", self.sequence["seedStart"], *options])
                                  .replace(f" --seed {self.sequence['seedStart']}", ""))
                    if now != drawn:
                        self.fault(k, f"is {lines[k]}, kivora-render draws {drawn}")
                drew = True
            elif step["command"] == "Undo":
                expected = history[at - 1] if at > 0 else before
                at = max(at - 1, 0)
            elif step["command"] == "Redo":
                expected = history[at + 1] if at + 1 < len(history) else before
                at = min(at + 1, len(history) - 1)
            if expected is not None and now != expected:
                self.fault(k, f"left {lines[k]}, not {shlex.join(words_of(expected))}")
            if not (kind == "command" and step["command"] in ("Undo", "Redo")) and now != before:
                history = history[:at + 1] + [now]
                at += 1
            if kind != "paste" and not (kind == "command" and step["command"] == "Paste") and k in told:
                self.fault(k, f"opened a box: {told[k]}")
            before = now
        if self.out["recipe"] != lines[-1]:
            self.fault(-1, f"Ctrl+C copied {self.out['recipe']!r}, the window holds {lines[-1]!r}")


def words_of_one(name, settings):
    if name in LISTS:
        return [LISTS[name], settings[name]]
    if name in SLIDERS:
        return [SLIDERS[name], str(settings[name])]
    return [SWITCHES[name]]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--runner", "--render", "--sequence", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    command = [args.runner, args.sequence, args.out]
    env = dict(os.environ)
    if shutil.which("xvfb-run"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp"] + command
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
    ran = subprocess.run(command, env=env, capture_output=True, text=True, timeout=100)
    if ran.returncode != 0:
        sys.exit(f"the desktop run failed ({ran.returncode}):\n{ran.stdout}{ran.stderr}")
    with open(args.sequence, encoding="utf-8") as f:
        sequence = json.load(f)
    with open(args.out, encoding="utf-8") as f:
        out = json.load(f)

    render = Render(args.render)
    checker = Checker(render, sequence, out)
    checker.check()
    with tempfile.TemporaryDirectory() as folder:
        with open(render.render(out["recipe"], folder), "rb") as f:
            rendered = hashlib.sha256(f.read()).hexdigest()
    if rendered != out["save"]:
        checker.fault(-1, f"SAVE wrote {out['save']}, kivora-render renders {out['recipe']!r} as {rendered}")
    if checker.faults:
        sys.exit("\n".join(checker.faults))
    print(f"{len(sequence['steps'])} steps; ends with {out['recipe']}; SAVE {out['save']}")


if __name__ == "__main__":
    main()
