#!/usr/bin/env python3
"""The walls between the project's folders, checked over the sources.

Every #include "..." of a project file names a file of another part (or of
its own). The table RULES says which parts each part may include; an
include that crosses a wall fails the check, named with its file and line.
Needs no build: it reads the sources.

    include_rules.py [--root DIR] [--no-exceptions] [--graph]

--no-exceptions checks without the table of known exceptions. --graph
prints the include graph between the parts (who includes whom, and
how many times) instead of checking.
"""

import argparse
import pathlib
import re
import sys
from collections import defaultdict

# A part is a folder (a prefix of the path); a file belongs to the longest
# prefix that names it. platform/*.h are the interfaces the core calls, the
# folders below platform/ what each back end and all of them share. Tests
# kept beside what they test (editions/*/..._test.cpp, service/tests/) are
# tests.
PARTS = [
    "common",
    "base",
    "platform",
    "platform/shared",
    "platform/posix",
    "platform/win32",
    "platform/win32/ui",
    "platform/gtk",
    "app",
    "app/main",  # the program entries, app/main_<platform>.cpp: they pick the back end
    "login",
    "game",
    "update",
    "tools",
    "desktop",
    "browser",
    "editions",
    "service",
    "devsite",
    "release",
    "bench",
    "fuzz",
    "tests/support",
    "tests",
]

CORE_BELOW = {"common", "base", "platform"}
# The windows' folders: a window sees its own folder and what lies below the
# windows, never app/ nor another window's folder.
WINDOWS = {"login", "game", "update", "tools", "desktop", "browser"}
BACK_ENDS = {"platform/posix", "platform/win32", "platform/win32/ui", "platform/gtk"}
NATIVE = {"platform/shared", "platform/posix", "platform/win32"}
ALL = set(PARTS)

# Which parts each part may include besides itself. The portable core
# (common/, base/, platform/*.h, the windows and app/) never includes a back
# end or the tests' fake; the back ends never include a window. The
# service, the development site and the release tool are programs of their
# own on the native services.
RULES = {
    "common": set(),
    "platform": set(),
    "base": {"common", "platform"},
    "platform/shared": {"common", "platform"},
    "platform/posix": {"common", "base", "platform", "platform/shared"},
    "platform/win32": {"common", "base", "platform", "platform/shared"},
    "platform/win32/ui": {"common", "base", "platform", "platform/shared", "platform/win32"},
    "platform/gtk": {"common", "base", "platform", "platform/shared", "platform/posix"},
    **{w: CORE_BELOW for w in WINDOWS},
    "app": CORE_BELOW | WINDOWS,
    "app/main": CORE_BELOW | WINDOWS | BACK_ENDS | {"app", "platform/shared"},
    "editions": {"common"},
    "service": {"common", "platform"} | NATIVE,
    "devsite": CORE_BELOW | {"platform/posix"},
    "release": CORE_BELOW | {"update", "platform/posix"},
    "bench": ALL - {"tests"},
    "fuzz": ALL - {"tests", "tests/support"},
    "tests/support": ALL,
    "tests": ALL,
}

# Includes let through against the rules, each named (the including file
# and the file it includes) with its reason. The check names an exception
# that no longer occurs, so the table cannot outlive its reason.
KNOWN_EXCEPTIONS = set()

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}
SKIPPED_FOLDERS = {"build", ".git", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def part_of(path):
    """The part a project-relative path belongs to, or None."""
    name = path.rsplit("/", 1)[-1]
    if path.startswith("service/tests/") or (path.startswith("editions/") and
                                              name.endswith("_test.cpp")):
        return "tests"
    if path.startswith("app/main_"):
        return "app/main"
    best = None
    for part in PARTS:
        if part == "app/main":
            continue
        if path == part or path.startswith(part + "/"):
            if part == "platform" and "/" in path[len("platform/"):]:
                continue  # platform/<folder>/... is not an interface
            if best is None or len(part) > len(best):
                best = part
    return best


def sources(root):
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root)
        if rel.parts and rel.parts[0] in SKIPPED_FOLDERS:
            continue
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield rel.as_posix()


def includes(root):
    """(file, line number, included path, part of the file, part included)."""
    for rel in sources(root):
        source_part = part_of(rel)
        if source_part is None:
            continue
        text = (root / rel).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            # An include of a file beside the source (no folder) is its own part.
            if "/" not in target:
                continue
            if not (root / target).exists() and not any(
                    target.startswith(part + "/") for part in PARTS):
                continue  # not a project file (a generated header, a library's)
            target_part = part_of(target)
            if target_part is None:
                continue
            yield rel, number, target, source_part, target_part


def broken(root, exceptions):
    """The includes that break a rule, as lines to print."""
    found = []
    for rel, number, target, source_part, target_part in includes(root):
        if target_part == source_part or target_part in RULES[source_part]:
            continue
        if (rel, target) in exceptions:
            continue
        found.append(f"{rel}:{number}: {source_part}/ may not include {target} ({target_part}/)")
    return found


def graph(root):
    edges = defaultdict(int)
    for _, _, _, source_part, target_part in includes(root):
        if source_part != target_part:
            edges[(source_part, target_part)] += 1
    lines = []
    for part in PARTS:
        out = [f"{t} {n}" for (s, t), n in sorted(edges.items()) if s == part]
        if out:
            lines.append(f"{part}/ -> " + ", ".join(out))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path)
    parser.add_argument("--graph", action="store_true")
    parser.add_argument("--no-exceptions", action="store_true",
                        help="check without the table of known exceptions")
    args = parser.parse_args()
    exceptions = set() if args.no_exceptions else KNOWN_EXCEPTIONS
    if args.graph:
        print("\n".join(graph(args.root)))
        return 0
    found = broken(args.root, exceptions)
    for line in found:
        print(line)
    stale = [f"{rel} -> {target}" for rel, target in sorted(exceptions)
             if not any(r == rel and t == target for r, _, t, _, _ in includes(args.root))]
    for line in stale:
        print(f"an exception that no longer occurs, to take out of the table: {line}")
    if found or stale:
        print(f"include rules: {len(found)} wrong-way includes, {len(stale)} stale exceptions")
        return 1
    print("include rules: every include keeps to its folder's rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
