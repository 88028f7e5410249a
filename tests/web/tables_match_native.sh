#!/usr/bin/env bash
# The tables.json web/build printed under node is, byte for byte, what the
# same program built natively prints: the page's tables are the desktop's.
set -euo pipefail
root=$1 tables=$2 dist=$3
icon=$(/usr/bin/python3 "$root/web/icon_png.py" "$root/resources/kivora_icon.xpm")
"$tables" "$icon" | cmp - "$dist/tables.json"
