"""Kivora's window through AT-SPI: every control with its role, name and
description, the words a reader says for the lists' entries and the pitch,
and the preview's description following the VCF slider."""
import sys
import time

import pyatspi

# role, name, description (None: not checked); each must be shown once.
CONTROLS = [
    ("frame", "Kivora", None),
    ("push button", "Play", None),
    ("combo box", "波形", None),
    ("scroll bar", "ピッチ", "70Hz"),
    ("label", "", "ピッチの値（Hz）"),
    ("panel", "エフェクター", None),
    ("combo box", "音量の変化", None),
    ("combo box", "ピッチ変化", None),
    ("check box", "波形変動", None),
    ("check box", "大変化", None),
    ("check box", "b.po", None),
    ("panel", "音質", None),
    ("check box", "VCF", None),
    ("scroll bar", "VCFレベル", None),
    ("check box", "Resonance", None),
    ("panel", "テンプレート", None),
    ("panel", "設定プレビュー", None),
    ("image", "プレビュー図", "ピッチ変化「周波数固定」：上端の水平線"),
    ("panel", "その他", None),
    ("push button", "バージョン情報", None),
    ("panel", "その他のテンプレート", None),
    ("push button", "SAVE", None),
]

# Template buttons: caption, tooltip.
TEMPLATES = [
    ("三味線", "プーンととがったような音"), ("木琴", "コーン　とやわらかい"), ("電話", "プルルルル"),
    ("シンバル", "特別なノイズ"), ("ゴム", "ゴムを引っ張って・・・・、ボーン"), ("バウンド", "ﾎﾟﾖｰﾝ"),
    ("ピアノ", "とぉーん"), ("破裂", "ぱぁーん"), ("ﾌﾞﾚｽ ﾉｲｽﾞ", "ﾉｲｽﾞだよ。多分。"),
    ("ﾌﾞﾗｽ ｾｸｼｮﾝ", "ﾊﾟﾙｽ波の波形だ"), ("Sweep Pad", "やさしい。"), ("ハープ", "なめらか？急（ＡＭ変調）？"),
    ("fret noise", "ﾉｲｽﾞ＆???"), ("Goblins", "変だなぁ。"), ("SF", "TU-KAの音色みたいだ。"),
    ("フルート", "ふぉーん"), ("鉄", "キャイーン"), ("Machine", "ちゅいーん"), ("ｻｳﾝﾄﾞﾄﾗｯｸ", "ひぃーん"),
]

# A list is named for what it sets; its entry is its text, all of it selected.
LIST_ENTRIES = {"波形": "Square", "音量の変化": "続く", "ピッチ変化": "周波数固定"}

VCF_AT_200 = "VCFレベル 200：左端から200/500の位置まで上の線、そこから右端まで下の線。左に「低音」、右に「高音」"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def wait_for(what, probe, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    failures.append(f"timed out waiting for {what}")
    return None


def report():
    for failure in failures:
        print("screen_reader_check:", failure)
    if failures:
        sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kivora" and app.childCount > 0:
            return app
    return None


def shown(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def targets(accessible, relation):
    found = []
    for rel in accessible.getRelationSet():
        if rel.getRelationType() == relation:
            found += [rel.getTarget(k) for k in range(rel.getNTargets())]
    return found


def find(tree, role, name):
    matches = [a for a in tree if a.getRoleName() == role and a.name == name]
    check(len(matches) == 1, f"{role} {name!r}: found {len(matches)} times, expected once")
    return matches[0] if matches else None


app = wait_for("kivora on the accessibility bus", application)
report()
# The window is complete once the start-up has drawn the first preview.
wait_for("the first preview",
         lambda: any(a.getRoleName() == "image" and a.description for a in walk(app)))
tree = [a for a in walk(app) if shown(a)]

for role, name, description in CONTROLS:
    control = find(tree, role, name)
    if control is not None and description is not None:
        check(control.description == description,
              f"{role} {name!r}: description {control.description!r}, expected {description!r}")

for caption, tooltip in TEMPLATES:
    button = find(tree, "push button", caption)
    if button is not None:
        check(button.description.startswith(tooltip) and "、ピッチ変化 " in button.description,
              f"template {caption!r}: description {button.description!r}")


def spoken_text(accessible):
    text = accessible.queryText()
    return text.getText(0, -1), text.getNSelections() and text.getSelection(0)


for name, entry in LIST_ENTRIES.items():
    combo = find(tree, "combo box", name)
    if combo is not None:
        check(spoken_text(combo) == (entry, (0, len(entry))), f"list {name!r}: text {spoken_text(combo)}")
        labels = [t.getRoleName() for t in targets(combo, pyatspi.RELATION_LABELLED_BY)]
        check("label" not in labels, f"list {name!r}: labelled by {labels}")

pitch = find(tree, "scroll bar", "ピッチ")
vcf = find(tree, "scroll bar", "VCFレベル")
if pitch is not None:
    # A label would take the place of its name once it shows a value.
    labels = [t.getRoleName() for t in targets(pitch, pyatspi.RELATION_LABELLED_BY)]
    check("label" not in labels, f"pitch slider: labelled by {labels}")
    label = find(tree, "label", "")
    check(label is not None and label.description == "ピッチの値（Hz）", "Label1: not found by its description")
    # What it sets and its value: one utterance at each step.
    check(spoken_text(pitch) == ("ピッチ 70Hz", (0, 8)), f"pitch slider: text {spoken_text(pitch)}")
    value = pitch.queryValue()
    check((value.minimumValue, value.maximumValue, value.currentValue) == (70, 210, 70),
          f"pitch slider: {value.minimumValue}..{value.maximumValue} at {value.currentValue}")
    value.currentValue = 77  # as a reader's user would set it
    if label is not None:
        wait_for("Label1 to show 77Hz", lambda: label.name == "77Hz", 10)
    wait_for("the pitch slider to say 77Hz", lambda: pitch.description == "77Hz" and pitch.name == "ピッチ", 10)

if vcf is not None:
    vcf.queryValue().currentValue = 200
    preview = find([a for a in walk(app) if shown(a)], "image", "プレビュー図")
    if preview is not None:
        wait_for("the preview's description to follow the VCF slider",
                 lambda: preview.description == VCF_AT_200, 10)

report()
print(f"screen_reader_check: {len(CONTROLS) + len(TEMPLATES)} controls as expected")
