#!/usr/bin/python3
# Cuts the window's font down to the characters the page can show: every
# text of the window's tables, the page's own texts and printable ASCII (the
# numbers, recipes and messages). Writes the cut as woff2 and as TrueType,
# under a name of its own, since a changed font may not keep the original's.
#
#   font_subset.py FONT TABLES_JSON OUT_STEM PAGE_FILE...
#   -> OUT_STEM.woff2, OUT_STEM.ttf
import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

kFamily = 'Kivora Page Gothic'


def table_texts(value, key=''):
    if isinstance(value, dict):
        for k, v in value.items():
            if k != 'icon':  # a data: address, never shown
                yield from table_texts(v, k)
    elif isinstance(value, list):
        for v in value:
            yield from table_texts(v, key)
    elif isinstance(value, str):
        yield value


def characters(tables_path, page_files):
    with open(tables_path, encoding='utf-8') as f:
        tables = json.load(f)
    shown = set(''.join(table_texts(tables)))
    shown.update(chr(c) for c in range(0x20, 0x7f))
    for path in page_files:
        with open(path, encoding='utf-8') as f:
            shown.update(c for c in f.read() if ord(c) > 0x7f)
    return shown


def rename(font):
    names = font['name']
    for record in list(names.names):
        if record.nameID in (1, 16):
            record.string = kFamily
        elif record.nameID in (3, 4):
            record.string = f'{kFamily} Regular'
        elif record.nameID == 6:
            record.string = kFamily.replace(' ', '')


def main():
    font_path, tables_path, out_stem, *page_files = sys.argv[1:]
    shown = characters(tables_path, page_files)
    options = subset.Options()
    options.name_languages = ['*']
    options.notdef_outline = True
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in shown))
    subsetter.subset(font)
    rename(font)
    font.flavor = None
    font.save(f'{out_stem}.ttf')
    font.flavor = 'woff2'
    font.save(f'{out_stem}.woff2')
    print(f'font_subset: {len(shown)} characters, {len(font.getGlyphOrder())} glyphs')


if __name__ == '__main__':
    main()
