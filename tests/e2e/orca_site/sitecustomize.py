"""Loaded by Orca's Python in the screen-reader test: opens the debug log
named by KIVORA_ORCA_LOG line-buffered, so that the test reads each line as
Orca writes it."""
import builtins
import os

_log = os.environ.get("KIVORA_ORCA_LOG")
_open = builtins.open


def _line_buffered_log(file, mode="r", *args, **kwargs):
    if _log and isinstance(file, str) and os.path.abspath(file) == _log and "w" in mode:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered_log
