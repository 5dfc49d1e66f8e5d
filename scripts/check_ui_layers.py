#!/usr/bin/env python3
"""Checks the layers of the interface's folders (docs/architecture.md, "Test run").

The folders of ui/src, and the files at its top, sit in the layers of LAYERS,
lowest first. A file may import from its own folder and from the folders of
lower layers only; folders of one layer know nothing of each other. The check
fails when
  - an import (static, dynamic or of a style sheet) reaches a folder of the
    same or a higher layer,
  - the folders import each other in a cycle,
  - a folder or top file is in no layer, or a layer names one that is gone.
Tests are checked as the code beside them is. Imports of packages and of
files outside ui/src (the assets) are not checked.
Usage: check_ui_layers.py [ui/src folder]
"""

import os
import re
import sys

LAYERS = [
    # Nothing of the interface: web storage, the plan data, the version.
    ["base", "data", "version.ts", "styles.css", "cover-fonts.css"],
    ["i18n"],
    # The bridge, its records and commands.
    ["api"],
    ["lib"],
    # Controls, overlays and toasts shared by every view.
    ["components"],
    ["preview"],
    # Pieces that several screens share.
    ["authors", "fonts", "skills"],
    ["book", "planning"],
    ["cover"],
    ["screens"],
    ["main.tsx"],
]

SOURCE = (".ts", ".tsx", ".js", ".jsx", ".mjs")
# Only relative specifiers: a package name never names a folder of ours.
IMPORT = re.compile(r"""(?:\bfrom|\bimport)\s*\(?\s*['"](\.{1,2}/[^'"]*)['"]""")


def unit_of(src, path):
    """The folder (or top file) of ui/src that path lies in, or None outside ui/src."""
    rel = os.path.relpath(path, src)
    if rel == os.pardir or rel.startswith(os.pardir + os.sep):
        return None
    head = rel.split(os.sep)[0]
    if os.path.isdir(os.path.join(src, head)):
        return head
    # A top file is named with its extension; an import may leave it out.
    if os.path.isfile(os.path.join(src, head)):
        return head
    for ext in SOURCE:
        if os.path.isfile(os.path.join(src, head + ext)):
            return head + ext
    return head


def read_imports(src):
    """(file, specifier, importing unit, imported unit) for every import between units."""
    found = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE):
                continue
            path = os.path.join(folder, file)
            unit = unit_of(src, path)
            text = open(path, encoding="utf-8", errors="replace").read()
            for spec in IMPORT.findall(text):
                target = unit_of(src, os.path.normpath(os.path.join(folder, spec)))
                if target is not None and target != unit:
                    found.append((os.path.relpath(path, os.path.dirname(os.path.dirname(src))), spec, unit, target))
    return found


def find_cycle(edges):
    state, stack = {}, []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for other in sorted(edges.get(unit, ())):
            if state.get(other) == "open":
                return stack[stack.index(other):] + [other]
            if other not in state:
                cycle = visit(other)
                if cycle:
                    return cycle
        stack.pop()
        state[unit] = "done"
        return None

    for unit in sorted(edges):
        if unit not in state:
            cycle = visit(unit)
            if cycle:
                return cycle
    return None


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "src")
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default)
    layer = {unit: level for level, units in enumerate(LAYERS) for unit in units}
    present = {name for name in os.listdir(src) if os.path.isdir(os.path.join(src, name)) or name.endswith(SOURCE + (".css",))}
    problems = []
    for unit in sorted(present - layer.keys()):
        problems.append(f"ui/src/{unit} is in no layer; place it in LAYERS of scripts/check_ui_layers.py.")
    for unit in sorted(layer.keys() - present):
        problems.append(f"LAYERS of scripts/check_ui_layers.py names {unit}, which is not in ui/src.")
    edges = {}
    for file, spec, unit, target in read_imports(src):
        edges.setdefault(unit, set()).add(target)
        if unit in layer and target in layer and layer[target] >= layer[unit]:
            where = "the same layer as" if layer[target] == layer[unit] else "a layer above"
            problems.append(f"{file} imports '{spec}': {target} is in {where} {unit}.")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("The folders import each other in a cycle: " + " -> ".join(cycle) + ".")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(layer)} folders and files of ui/src in {len(LAYERS)} layers: every import goes down a layer, and no folders form a cycle.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
