"""Starts Orca for this test alone: /usr/bin/orca itself, but it neither
refuses to start beside another Orca of the user nor, as --replace would,
kills it, and its process is named so that other Orcas' searches for one
(pgrep -x orca) never find it. The test stops it by its own pid, and it
speaks on the test's own D-Bus session only.

usage: python3 own_orca.py ORCA-OPTIONS..."""
import sys

ORCA = "/usr/bin/orca"

with open(ORCA, encoding="utf-8") as script:
    code = compile(script.read(), ORCA, "exec")
orca = {"__name__": "own_orca", "__file__": ORCA}
exec(code, orca)
name_process = orca["setProcessName"]
orca["otherOrcas"] = lambda: []
orca["setProcessName"] = lambda _name: name_process("kivora-orca")
sys.argv[0] = ORCA
sys.exit(orca["main"]())
