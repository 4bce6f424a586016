#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the bundled UI fonts from Inter (OFL-1.1, no Reserved Font Name).

"Sondrelix Sans" is Inter renamed, so that an Inter installed on the system can never be mixed in.
"Sondrelix Numbers" is the same face with the tabular digit glyphs written into the cmap: Qt 6.4
has no API for OpenType features, so this is the only way to get digits of equal width (a changing
read-out does not jitter) in every QFont, QLabel and QPainter::drawText.

Needs Debian's python3-fonttools (run it with /usr/bin/python3). The generated files are committed,
so the build itself needs no fontTools.

    /usr/bin/python3 scripts/make_fonts.py [/usr/share/fonts/opentype/inter] [main/ui/design/resources/fonts]
"""
import os
import sys

from fontTools.ttLib import TTFont

SANS = "Sondrelix Sans"
NUMBERS = "Sondrelix Numbers"
# (source file, style name, families to make)
FACES = [
    ("Inter-Light.otf", "Light", (SANS, NUMBERS)),
    ("Inter-Regular.otf", "Regular", (SANS, NUMBERS)),
    ("Inter-Medium.otf", "Medium", (SANS, NUMBERS)),
    ("Inter-SemiBold.otf", "SemiBold", (SANS, NUMBERS)),
]
DIGITS = range(0x30, 0x3A)


def tnum_substitutions(font):
    """Single substitutions of every lookup under the GSUB feature 'tnum'."""
    subs = {}
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:  # extension
                    sub = sub.ExtSubTable
                mapping = getattr(sub, "mapping", None)
                if mapping:
                    subs.update(mapping)
    return subs


def freeze_tabular_digits(font):
    subs = tnum_substitutions(font)
    changed = 0
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for cp in DIGITS:
            glyph = table.cmap.get(cp)
            if glyph in subs:
                table.cmap[cp] = subs[glyph]
                changed += 1
    if changed == 0:
        raise SystemExit("no tabular digits found in the font's tnum feature")


def rename(font, family, style):
    full = f"{family} {style}"
    postscript = f"{family.replace(' ', '')}-{style}"
    names = font["name"]
    # Typographic family/subfamily (16/17) carry the weight; legacy family (1) keeps the RIBBI rule.
    legacy_family = family if style in ("Regular",) else f"{family} {style}"
    for record in list(names.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    for name_id, text in (
        (1, legacy_family),
        (2, "Regular"),
        (3, f"{postscript};derived from Inter"),
        (4, full),
        (6, postscript),
        (16, family),
        (17, style),
    ):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = full
        top.FamilyName = family


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/opentype/inter"
    dst = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(__file__), "..", "main", "ui", "design", "resources", "fonts")
    os.makedirs(dst, exist_ok=True)
    for filename, style, families in FACES:
        for family in families:
            font = TTFont(os.path.join(src, filename))
            if family == NUMBERS:
                freeze_tabular_digits(font)
            rename(font, family, style)
            out = os.path.join(os.path.normpath(dst), f"{family.replace(' ', '')}-{style}.otf")
            font.save(out)
            print(out)


if __name__ == "__main__":
    main()
