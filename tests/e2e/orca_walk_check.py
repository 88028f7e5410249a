"""Kivora's window walked by keyboard with Orca running, as a blind user
would: each step presses keys and lists what Orca must say before the next
step. Orca's debug log stamps every "SPEECH OUTPUT" line with the time it
was spoken; a line belongs to the step whose keys were pressed last before
it. Also checks that Return on Play played a sound."""
import datetime
import os
import re
import struct
import subprocess
import sys
import time

import pyatspi

LOG = os.environ["KIVORA_ORCA_LOG"]
PLAYED = os.environ["KIVORA_PLAYED"]

# keys (xdotool names), then the phrases Orca must say for them. The first
# step presses nothing: it is what Orca says when the window opens.
WALK = [
    ([], ["Play"]),
    (["Return"], []),  # plays; checked on the recording below
    (["Tab"], ["波形", "Square"]),
    (["Down"], ["Saw"]),
    (["Down"], ["Sine"]),
    (["Tab"], ["ピッチ", "70Hz"]),
    (["Right"], ["77Hz"]),
    (["Right"], ["84Hz"]),
    (["Tab"], ["音量の変化", "続く"]),
    (["Down"], ["フェードアウト"]),
    (["Tab"], ["ピッチ変化", "周波数固定"]),
    (["Tab"], ["波形変動"]),
    (["space"], ["checked"]),
    (["Tab"] * 8, ["電話", "プルルルル", "波形 Square", "ピッチ変化 周波数SQUARE変動"]),
    (["space"], []),
    # 電話 unchecked 波形変動, whose drawing was the last one made.
    (["Tab"] * 13, ["プレビュー図", "「波形変動」：上端から下端"]),
    (["Tab"], ["バージョン情報"]),
    (["Return"], ["Kivoraのﾊﾞｰｼﾞｮﾝ情報", "ﾊﾞｰｼﾞｮﾝ 1.0.2", "たくさんの種類の波形", "警告: 高速なコンピューター"]),
    (["Return"], ["バージョン情報"]),
]

# One utterance may run over several lines of the log.
SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{6}) - SPEECH OUTPUT: '(.*?)'\s*[\[{]", re.M | re.S)

failures = []


def fail(message):
    print("orca_walk_check:", message)
    sys.exit(1)


def wait_for(what, probe, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail(f"timed out after {seconds} s waiting for {what}")


def log_size():
    try:
        return os.path.getsize(LOG)
    except OSError:
        return 0


def settle(before, least=0.4, quiet=0.8, most=8.0):
    """Waits until Orca has logged the key (the log grew past `before`) and
    then written nothing for `quiet` seconds: it has handled the key's
    events. The log is line-buffered, so a quiet file is a quiet Orca."""
    start = time.monotonic()
    while log_size() == before and time.monotonic() - start < most:
        time.sleep(0.05)
    size, since = log_size(), time.monotonic()
    while time.monotonic() - start < most:
        time.sleep(0.05)
        now = log_size()
        if now != size:
            size, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet and time.monotonic() - start >= least:
            return


def seconds_of_day(h, m, s, us):
    return int(h) * 3600 + int(m) * 60 + int(s) + int(us) / 1e6


def now_of_day():
    t = datetime.datetime.now()  # the clock Orca stamps its lines with
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def spoken_lines():
    lines = []
    if not os.path.exists(LOG):
        return lines
    with open(LOG, encoding="utf-8", errors="replace") as log:
        text = log.read()
    for match in SPEECH.finditer(text):
        lines.append((seconds_of_day(*match.groups()[:4]), " ".join(match.group(5).split())))
    return lines


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kivora" and app.childCount > 0:
            return app
    return None


def focused_play(app):
    def walk(accessible):
        yield accessible
        for child in accessible:
            if child is not None:
                yield from walk(child)
    for accessible in walk(app):
        if accessible.getRoleName() == "push button" and accessible.name == "Play":
            return accessible.getState().contains(pyatspi.STATE_FOCUSED)
    return False


def played_sound():
    try:
        with open(PLAYED, "rb") as recording:
            data = recording.read()
    except OSError:
        return False
    samples = struct.unpack(f"<{len(data) // 4}f", data[: len(data) // 4 * 4])
    return any(abs(s) > 1e-3 for s in samples)


app = wait_for("kivora on the accessibility bus", application, 30)
wait_for("the focus on Play", lambda: focused_play(app), 20)
wait_for("Orca to speak", lambda: any(True for _ in spoken_lines()), 30)
settle(-1, least=1.0, quiet=1.0)

starts = []
for step, (keys, _) in enumerate(WALK):
    starts.append(now_of_day() if keys else 0.0)  # the opening was spoken before the walk
    for k, key in enumerate(keys):
        before = log_size()
        subprocess.run(["xdotool", "key", key], check=True)
        if k + 1 < len(keys):
            settle(before, least=0.15, quiet=0.3)
        else:
            settle(before)
    if keys == ["Return"] and step == 1:
        wait_for("a sound from Return on Play", played_sound, 10)
starts.append(float("inf"))

spoken = spoken_lines()
for step, (keys, phrases) in enumerate(WALK):
    said = " | ".join(text for at, text in spoken if starts[step] <= at < starts[step + 1])
    for phrase in phrases:
        if phrase not in said:
            failures.append(f"after {'+'.join(keys) or 'the start'} (step {step}): expected {phrase!r}, heard: {said!r}")

for failure in failures:
    print("orca_walk_check:", failure)
if failures:
    sys.exit(1)
print(f"orca_walk_check: {len(WALK)} steps, Orca said what each needs")
for step, (keys, _) in enumerate(WALK):
    said = " | ".join(text for at, text in spoken if starts[step] <= at < starts[step + 1])
    print(f"  {'+'.join(keys) or '(start)'}: {said}")
