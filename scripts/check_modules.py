#!/usr/bin/env python3
"""Checks the module layers of the back end (docs/architecture.md, "Build").

Every folder src/<module>/ with a CMakeLists.txt calling folvyn_module(<module>
DEPS ...) is a module. The check fails when
  - a file under src/<module>/ includes "<other>/..." of a module that the
    DEPS list does not name itself (being reachable through another module
    is not enough),
  - the DEPS list names a module that no file of the module includes, or a
    folder that is not a module,
  - the module's library is linked to another module's library outside DEPS,
  - the DEPS lists form a cycle.
Tests (tests/<module>/) are not checked. Usage: check_modules.py [source root]
"""

import os
import re
import sys

KEYWORDS = {"DEPS", "LIBS", "PCH"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/', re.M)


def read_modules(src):
    deps, problems = {}, []
    for name in sorted(os.listdir(src)):
        path = os.path.join(src, name, "CMakeLists.txt")
        if not os.path.isfile(path):
            continue
        text = re.sub(r"#.*", "", open(path, encoding="utf-8").read())
        call = re.search(r"folvyn_module\(\s*" + re.escape(name) + r"\b([^)]*)\)", text)
        if not call:
            continue
        words, section, listed = call.group(1).split(), None, []
        for word in words:
            if word in KEYWORDS:
                section = word
            elif section == "DEPS":
                listed.append(word)
        deps[name] = listed
        for link in re.finditer(r"target_link_libraries\(\s*folvyn_" + re.escape(name) + r"\s([^)]*)\)", text):
            for other in re.findall(r"\bfolvyn_([A-Za-z0-9_]+)", link.group(1)):
                problems.append(f"src/{name}/CMakeLists.txt links folvyn_{other} outside DEPS; name {other} in DEPS.")
    return deps, problems


def included_modules(src, module, modules):
    found = {}
    for folder, _, files in os.walk(os.path.join(src, module)):
        for file in sorted(files):
            if not file.endswith((".cpp", ".hpp", ".h")):
                continue
            path = os.path.join(folder, file)
            for other in INCLUDE.findall(open(path, encoding="utf-8", errors="replace").read()):
                if other != module and other in modules:
                    found.setdefault(other, os.path.relpath(path, os.path.dirname(src)))
    return found


def find_cycle(deps):
    state, stack = {}, []

    def visit(module):
        state[module] = "open"
        stack.append(module)
        for dep in deps.get(module, []):
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep in deps and dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        stack.pop()
        state[module] = "done"
        return None

    for module in sorted(deps):
        if module not in state:
            cycle = visit(module)
            if cycle:
                return cycle
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    deps, problems = read_modules(src)
    for module, listed in deps.items():
        used = included_modules(src, module, deps)
        for other, file in sorted(used.items()):
            if other not in listed:
                problems.append(f"{file} includes {other}/ but src/{module}/CMakeLists.txt does not name {other} in DEPS.")
        for other in listed:
            if other not in deps:
                problems.append(f"src/{module}/CMakeLists.txt names {other} in DEPS, which is not a module.")
            elif other not in used:
                problems.append(f"src/{module}/CMakeLists.txt names {other} in DEPS, but no file of {module} includes it.")
    cycle = find_cycle(deps)
    if cycle:
        problems.append("The module DEPS form a cycle: " + " -> ".join(cycle) + ".")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(deps)} modules: every include of another module is declared in DEPS, and the DEPS have no cycle.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
