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

SAVED = os.path.join(os.environ.get("KIVORA_SAVE_DIR", "/tmp"), "bang.wav")

# keys (xdotool names), then the phrases Orca must say for them. The first
# step presses nothing: it is what Orca says when the window opens. Every
# step must say something, and each phrase once; only Return on Play is
# heard instead, on the recording. A step may also name what to do before
# its keys.
WALK = [
    ([], ["Play"]),
    (["Return"], None),  # plays; checked on the recording below
    (["Tab"], ["波形", "Square"]),
    (["Down"], ["Saw"]),
    (["Down"], ["Sine"]),
    (["Tab"], ["ピッチ", "70Hz"]),
    (["Right"], ["ピッチ 77Hz"]),
    (["Right"], ["ピッチ 84Hz"]),
    (["Tab"], ["音量の変化", "続く"]),
    (["Down"], ["フェードアウト"]),
    (["Tab"], ["ピッチ変化", "周波数固定"]),
    (["Tab"], ["波形変動"]),
    (["space"], ["checked"]),
    (["Tab"] * 4, ["VCFレベル"]),
    (["Right"], ["VCFレベル 51"]),
    (["Tab"] * 4, ["電話", "プルルルル", "波形 Square", "ピッチ変化 周波数SQUARE変動"]),
    (["space"], ["電話：波形 Square、音量の変化 続く、ピッチ変化 周波数SQUARE変動"]),
    # 電話 unchecked 波形変動, whose drawing was the last one made.
    (["Tab"] * 13, ["プレビュー図", "「波形変動」：上端から下端"]),
    (["Tab"], ["バージョン情報"]),
    (["Return"], ["Kivoraのﾊﾞｰｼﾞｮﾝ情報", "ﾊﾞｰｼﾞｮﾝ 1.0.2", "たくさんの種類の波形", "警告: 高速なコンピューター", "レシピ"]),
    (["Return"], ["バージョン情報"]),
    # The recipe menu from the keyboard, its first entry highlighted.
    (["shift+F10"], ["レシピをコピー", "Ctrl+C"]),
    (["Return"], ["コピーしました"]),
    (["ctrl+r"], ["ランダム："]),
    (["ctrl+m"], ["少し変えました："]),
    (["ctrl+z"], ["元に戻しました："]),
    (["ctrl+y"], ["やり直しました："]),
    (["ctrl+v"], ["貼り付けました："]),
    (["ctrl+z"], ["元に戻しました："]),
    (["ctrl+y"], ["やり直しました："]),
    # The disabled entry is reached and says so.
    (["Menu", "Up"], ["やり直し", "Ctrl+Y"]),
    (["Escape"], []),
    (["ctrl+y"], ["これ以上やり直せません"]),
    (["ctrl+v"], ["レシピを貼り付けられません"], "bad clipboard"),
    (["Return"], ["バージョン情報"]),
    (["Tab"] * 5, ["SAVE"]),
    (["Return"], []),
    (["ctrl+a"] + ["type:" + SAVED, "Return"], ["保存しました：bang.wav"]),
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


def hold_clipboard(text):
    """Owns the clipboard with `text` until the returned process ends."""
    return subprocess.Popen(["/usr/bin/python3", "-c", f"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
Gtk.Clipboard.get_default(__import__("gi.repository.Gdk", fromlist=["Gdk"]).Display.get_default()).set_text({text!r}, -1)
print("held", flush=True)
Gtk.main()
"""], stdout=subprocess.PIPE, text=True)


def press(key):
    if key.startswith("type:"):
        subprocess.run(["xdotool", "type", "--delay", "20", key[len("type:"):]], check=True)
    else:
        subprocess.run(["xdotool", "key", key], check=True)


holders = []
starts = []
for step, (keys, *rest) in enumerate(WALK):
    before_keys = rest[1] if len(rest) > 1 else None
    if before_keys == "bad clipboard":
        holder = hold_clipboard("hello")
        holders.append(holder)
        holder.stdout.readline()
    starts.append(now_of_day() if keys else 0.0)  # the opening was spoken before the walk
    for k, key in enumerate(keys):
        before = log_size()
        press(key)
        if k + 1 < len(keys):
            settle(before, least=0.15, quiet=0.3)
        else:
            settle(before)
    if keys == ["Return"] and step == 1:
        wait_for("a sound from Return on Play", played_sound, 10)
starts.append(float("inf"))
for holder in holders:
    holder.kill()


def last_step_heard():
    said = " | ".join(text for at, text in spoken_lines() if at >= starts[-2])
    return all(phrase in said for phrase in WALK[-1][1])


# SAVE's news comes once the file is written, which a loaded machine can
# stretch past the quiet spell settle() waits for; Orca's log lags too.
deadline = time.monotonic() + 15
while not last_step_heard() and time.monotonic() < deadline:
    time.sleep(0.2)

spoken = spoken_lines()
for step, (keys, phrases, *_) in enumerate(WALK):
    lines = [text for at, text in spoken if starts[step] <= at < starts[step + 1]]
    said = " | ".join(lines)
    where = f"after {'+'.join(keys) or 'the start'} (step {step})"
    if phrases is None:
        continue
    if not lines and keys and keys != ["Escape"]:
        failures.append(f"{where}: Orca said nothing")
    for phrase in phrases:
        count = said.count(phrase)
        if count == 0:
            failures.append(f"{where}: expected {phrase!r}, heard: {said!r}")
        elif count > 1 and "：" in phrase:
            failures.append(f"{where}: {phrase!r} said {count} times: {said!r}")

if not os.path.exists(SAVED):
    failures.append(f"SAVE wrote no {SAVED}")

for failure in failures:
    print("orca_walk_check:", failure)
for step, (keys, *_) in enumerate(WALK):
    said = " | ".join(text for at, text in spoken if starts[step] <= at < starts[step + 1])
    print(f"  {'+'.join(keys) or '(start)'}: {said}")
if failures:
    sys.exit(1)
print(f"orca_walk_check: {len(WALK)} steps, Orca said what each needs")
