#!/usr/bin/python3
"""Builds the small fonts the lettering tests read, into the folder given.

kern-gpos.ttf      GPOS "kern" feature: glyph pairs (PairPos format 1), class
                   pairs (format 2), an extension lookup, a lookup only the
                   "latn" script's kern feature lists, a pair lookup under
                   "mark" that must be ignored, and a legacy kern table that
                   must be ignored too.
kern-legacy.ttf    GPOS without a "kern" feature and a Microsoft kern table.
kern-apple.ttf     An Apple kern table: vertical and variation subtables
                   first, then the horizontal one.
lato-kern-only.ttf, dejavu-kern-only.ttf
                   Real fonts with their GPOS removed, so only the kern table
                   (which FreeType reads too) kerns.
"""
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

out = Path(sys.argv[1])
source_fonts = Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)

GLYPHS = [".notdef", "space", "A", "V", "W", "T", "o", "e", "a"]
CMAP = {32: "space", 65: "A", 86: "V", 87: "W", 84: "T", 111: "o", 101: "e", 97: "a"}

FEA_KERN = """
languagesystem DFLT dflt;
languagesystem latn dflt;
lookup PAIRS { pos A V -80; pos T o -60; } PAIRS;
lookup CLASSES { pos [A] [V W] -30; pos [T] [o e a] -20; } CLASSES;
lookup EXT useExtension { pos A V -5; } EXT;
lookup LATNONLY { pos T o -7; } LATNONLY;
lookup MARKPAIR { pos A V -1000; } MARKPAIR;
feature kern {
  lookup PAIRS; lookup CLASSES; lookup EXT;
  script latn;
  lookup LATNONLY;
} kern;
feature mark { lookup MARKPAIR; } mark;
"""

FEA_NO_KERN = """
languagesystem DFLT dflt;
lookup MARKPAIR { pos A V -1000; } MARKPAIR;
feature mark { lookup MARKPAIR; } mark;
"""


def box(width):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((width - 50, 700))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def base_font(name):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(CMAP)
    glyf = {g: box(600) for g in GLYPHS}
    glyf["space"] = TTGlyphPen(None).glyph()
    glyf[".notdef"] = box(500)
    fb.setupGlyf(glyf)
    metrics = {g: (600, 50) for g in GLYPHS}
    metrics[".notdef"] = (500, 50)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb


def kern_table(version, subtables):
    kern = newTable("kern")
    kern.version = version
    kern.kernTables = []
    for coverage, pairs in subtables:
        sub = KernTable_format_0(apple=version == 1.0)
        sub.format = 0
        sub.coverage = coverage
        sub.tupleIndex = 0
        sub.version = 0
        sub.kernTable = pairs
        kern.kernTables.append(sub)
    return kern


def wrap_in_extension(font, index):
    lookup = font["GPOS"].table.LookupList.Lookup[index]
    wrapped = []
    for sub in lookup.SubTable:
        ext = otTables.ExtensionPos()
        ext.Format = 1
        ext.ExtensionLookupType = lookup.LookupType
        ext.ExtSubTable = sub
        wrapped.append(ext)
    lookup.SubTable = wrapped
    lookup.LookupType = 9


fb = base_font("KernGpos")
fb.addOpenTypeFeatures(FEA_KERN)
wrap_in_extension(fb.font, 2)  # EXT
fb.font["kern"] = kern_table(0, [(1, {("A", "V"): -999})])
fb.save(out / "kern-gpos.ttf")

fb = base_font("KernLegacy")
fb.addOpenTypeFeatures(FEA_NO_KERN)
fb.font["kern"] = kern_table(0, [(1, {("A", "V"): -33, ("T", "o"): -12})])
fb.save(out / "kern-legacy.ttf")

fb = base_font("KernApple")
fb.font["kern"] = kern_table(1.0, [
    (0x80, {("A", "V"): -999}),  # vertical
    (0x20, {("A", "V"): -888}),  # variation
    (0x00, {("A", "V"): -40, ("T", "o"): -12}),
])
fb.save(out / "kern-apple.ttf")

for source, target in ((source_fonts / "Lato-Bold.ttf", "lato-kern-only.ttf"),
                       (Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "dejavu-kern-only.ttf")):
    font = TTFont(source)
    del font["GPOS"]
    font.save(out / target)
