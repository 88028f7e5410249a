#!/usr/bin/python3
"""Prints the application icon (an XPM, as the desktop reads it) as a PNG
data: URL for the page: one palette entry per XPM colour in the XPM's order,
"None" transparent black, 8 bits an index, unfiltered rows, at 96 dots per
inch.

    icon_png.py resources/kivora_icon.xpm
"""
import base64
import re
import struct
import sys
import zlib


def read_xpm(path):
    with open(path, encoding="ascii") as source:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', re.sub(r"/\*.*?\*/", "", source.read(), flags=re.S))
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette, index = [], {}
    for line in strings[1:1 + colours]:
        key, rest = line[:per_pixel], line[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette.append((0, 0, 0, 0))
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette.append(tuple(int(value[k:k + 2], 16) for k in (1, 3, 5)) + (255,))
        else:
            sys.exit(f"icon_png.py: {path}: colour {value!r} is neither None nor #RRGGBB")
        index[key] = len(palette) - 1
    rows = strings[1 + colours:1 + colours + height]
    if len(palette) > 256 or len(rows) != height or any(len(r) != width * per_pixel for r in rows):
        sys.exit(f"icon_png.py: {path}: not a {width} x {height} image of at most 256 colours")
    pixels = [[index[r[k:k + per_pixel]] for k in range(0, len(r), per_pixel)] for r in rows]
    return width, height, palette, pixels


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, palette, pixels):
    raw = b"".join(b"\0" + bytes(row) for row in pixels)
    # The smallest window that holds the whole image, as libpng picks it.
    window = 15
    while len(raw) + 262 <= 1 << (window - 1):
        window -= 1
    packer = zlib.compressobj(6, zlib.DEFLATED, window, 8, zlib.Z_DEFAULT_STRATEGY)
    alphas = [a for (_, _, _, a) in palette]
    transparent = max((k + 1 for k, a in enumerate(alphas) if a < 255), default=0)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
    if transparent:
        out += chunk(b"tRNS", bytes(alphas[:transparent]))
    dots_per_metre = 3780  # 96 dots per inch
    out += chunk(b"pHYs", struct.pack(">IIB", dots_per_metre, dots_per_metre, 1))
    out += chunk(b"IDAT", packer.compress(raw) + packer.flush())
    out += chunk(b"IEND", b"")
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icon_png.py ICON.xpm")
    print("data:image/png;base64," + base64.b64encode(png(*read_xpm(sys.argv[1]))).decode("ascii"))


if __name__ == "__main__":
    main()
