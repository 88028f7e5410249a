#!/usr/bin/python3
# Writes FILE.gz and FILE.br beside each FILE whose text or code shrinks,
# so web/serve (or any server that looks for them) sends them as they are.
# Reproducible: no names or times in the gzip header.
#
#   precompress.py FILE...
import gzip
import sys

import brotli


def main():
    for path in sys.argv[1:]:
        with open(path, 'rb') as f:
            data = f.read()
        for suffix, packed in (('.gz', gzip.compress(data, 9, mtime=0)),
                               ('.br', brotli.compress(data, quality=11))):
            if len(packed) < len(data):
                with open(path + suffix, 'wb') as f:
                    f.write(packed)


if __name__ == '__main__':
    main()
