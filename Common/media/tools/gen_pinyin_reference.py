#!/usr/bin/env python3
"""Writes the pinyin test reference: real Chinese text (the zh_CN message
catalogues of apt and dpkg, and every zh_CN catalogue on the machine for the
rarer level-2 characters) and, for each distinct GB2312 character in it,
every reading that pinyin_simp.dict.yaml (rime-data-pinyin-simp) lists.

Usage: gen_pinyin_reference.py > tests/Common/data/pinyin_reference.txt
"""
import gettext
import glob
import sys
from collections import defaultdict

DICT = "/usr/share/rime-data/pinyin_simp.dict.yaml"
CATALOGUES = ["/usr/share/locale/zh_CN/LC_MESSAGES/apt.mo",
              "/usr/share/locale/zh_CN/LC_MESSAGES/dpkg.mo"]
LIMIT = 600
LEVEL2_LIMIT = 200

readings = defaultdict(set)
started = False
for line in open(DICT, encoding="utf-8"):
    line = line.rstrip("\n")
    if not started:
        started = line == "..."
        continue
    parts = line.split("\t")
    if len(parts) >= 2 and len(parts[0]) == 1 and parts[1].isalpha():
        readings[parts[0]].add(parts[1].upper().replace("V", "\u00dc"))



def messages(path):
    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)._catalog
    for key in sorted(catalogue, key=str):
        if isinstance(catalogue[key], str):
            yield catalogue[key]


def collect(paths, first_byte, limit):
    found = []
    for path in paths:
        for msg in messages(path):
            for ch in msg:
                try:
                    b = ch.encode("gb2312")
                except UnicodeEncodeError:
                    continue
                if len(b) == 2 and first_byte(b[0]) and ch not in found and ch in readings:
                    found.append(ch)
                    if len(found) >= limit:
                        return found
    return found


seen = collect(CATALOGUES, lambda b: 0xB0 <= b < 0xD8, LIMIT)
seen += collect(sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo")),
                lambda b: b >= 0xD8, LEVEL2_LIMIT)

out = sys.stdout
out.write("# character<TAB>readings (space separated); from pinyin_simp.dict.yaml\n")
for ch in seen:
    out.write("%s\t%s\n" % (ch, " ".join(sorted(readings[ch]))))
level2 = sum(1 for ch in seen if ch.encode("gb2312")[0] >= 0xD8)
sys.stderr.write("%d characters, %d of level 2\n" % (len(seen), level2))
