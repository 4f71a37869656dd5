#!/usr/bin/env python3
"""Checks the layering of the source folders.

A folder may include only from the folders below it (system and third-party headers are free):

    platform < dsp < codec, fmrds, audio_io < engine < params < settings < web, gui < window < app

Folders on one level do not include each other. The check reads every `#include "..."` of every
source file below the top folders and every `orlavex_library(<folder> DEPS ...)` line of their
CMakeLists.txt, and names each include and each link that runs upward or sideways.

engine/ is kept in subfolders (SUBFOLDERS), all of the engine layer and in no order among
themselves; the check also names every file of engine/ and of tests/engine/ outside them.

It also names every hand-off between threads written outside the platform helpers that hold its
memory-order reasoning: a raw POSIX semaphore (`sem_t`, `sem_post(`, `sem_wait(`, ...) anywhere but
platform/semaphore.*, and a ring position kept as a
loose integer atomic (`std::atomic<int32_t> readPosition`, `writeIndex`, `ring_position_`, ...)
instead of platform/spsc_ring.h's RingPosition. Sources, tests and benchmarks are read. Exit 0
when there is none of either, 1 otherwise. Usage: check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

LEVELS = [
    ["platform"],
    ["dsp"],
    ["codec", "fmrds", "audio_io"],
    ["engine"],
    ["params"],
    ["settings"],
    ["web", "gui"],
    ["window"],
    ["app"],
]
RANK = {folder: level for level, folders in enumerate(LEVELS) for folder in folders}
# The folders kept in subfolders, each subfolder of its folder's layer. engine/'s have no order
# among themselves, as the code keeps none: the frameworks declare the stages that the chain runs
# (main_chain/, low_latency/) implement, the engine object (instance/) owns the frameworks and the
# chains, analysis/ and multiplex/ read the engine object and the frameworks, and the block
# settings hold records of the chain's stages. Every file of such a folder and of its tests lies
# in one of the subfolders named here (the folder's own CMakeLists.txt excepted): a file put
# beside them, or in a subfolder not named here, is reported. A new subfolder is named here and in
# the README's layout table.
SUBFOLDERS = {
    "engine": (
        "instance",
        "block_settings",
        "frameworks",
        "chain_blocks",
        "main_chain",
        "low_latency",
        "analysis",
        "multiplex",
    ),
}

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".def", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LIBRARY = re.compile(r"orlavex_library\(\s*(\w+)(.*?)\)", re.S)


def allowed(source, target):
    return target == source or RANK[target] < RANK[source]


def include_target(root, path, name):
    """The top folder an include names: by its first component, or by where a relative include lands."""
    if name.startswith("."):
        landed = os.path.relpath(os.path.normpath(os.path.join(os.path.dirname(path), name)), root)
        first = landed.split(os.sep)[0]
    else:
        first = name.split("/")[0]
        if "/" not in name:
            return None  # a header beside the file, or a system-style name
    return first if first in RANK else None


def check_includes(root):
    faults = []
    for top in sorted(RANK):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = include_target(root, path, m.group(1))
                        if target and not allowed(top, target):
                            rel = os.path.relpath(path, root)
                            faults.append(f'{rel}:{number}: #include "{m.group(1)}": {top}/ may not include {target}/')
    return faults


def check_links(root):
    faults = []
    for top in sorted(RANK):
        cmake = os.path.join(root, top, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in LIBRARY.finditer(text):
            for dep in re.findall(r"\borlavex_(\w+)", m.group(2)):
                if dep in RANK and not allowed(m.group(1), dep):
                    faults.append(f"{top}/CMakeLists.txt: orlavex_{m.group(1)} links orlavex_{dep}: "
                                  f"{m.group(1)}/ may not use {dep}/")
    return faults


HANDOFF_FOLDERS = sorted(RANK) + ["tests", "bench"]
HANDOFF_HELPERS = ("platform/semaphore.",)
RAW_SEMAPHORE = re.compile(r"\bsem_t\b|\bsem_(?:init|destroy|post|wait|trywait|timedwait|clockwait|getvalue|open|close|unlink)\s*\(")
LOOSE_RING_POSITION = re.compile(
    r"std::atomic\s*<\s*(?:u?int(?:8|16|32|64)?_t|int|unsigned|long|size_t)\s*>\s*\*?\s*"
    r"\w*(?:[Rr]ead|[Ww]rite|[Rr]ing)_?(?:[Pp]osition|[Pp]os|[Ii]ndex)\w*")
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"', re.S)


def blank(match):
    """A comment or string literal blanked out, its line breaks kept so that line numbers hold."""
    return "".join("\n" if c == "\n" else " " for c in match.group(0))


def check_handoffs(root):
    faults = []
    for top in HANDOFF_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel.startswith(HANDOFF_HELPERS):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = COMMENT_OR_TEXT.sub(blank, f.read())
                for number, line in enumerate(code.split("\n"), 1):
                    if RAW_SEMAPHORE.search(line):
                        faults.append(f"{rel}:{number}: a raw semaphore: use Semaphore (platform/semaphore.h)")
                    if LOOSE_RING_POSITION.search(line):
                        faults.append(f"{rel}:{number}: a ring position as a loose atomic: use RingPosition "
                                      "(platform/spsc_ring.h)")
    return faults


def check_subfolders(root):
    """The files of a folder kept in subfolders (and of its tests) that lie outside them."""
    faults = []
    for top, subfolders in sorted(SUBFOLDERS.items()):
        for base in (top, "tests/" + top):
            start = os.path.join(root, base)
            for folder, dirs, files in os.walk(start):
                dirs[:] = [d for d in dirs if d != "__pycache__"]
                rel = os.path.relpath(folder, start).replace(os.sep, "/")
                for file in sorted(files):
                    if rel == "." and file == "CMakeLists.txt":
                        continue
                    if rel.split("/")[0] not in subfolders:
                        where = file if rel == "." else rel + "/" + file
                        faults.append(f"{base}/{where}: outside the subfolders of {top}/ "
                                      f"({', '.join(subfolders)})")
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check_includes(root) + check_links(root)
    handoffs = check_handoffs(root)
    placement = check_subfolders(root)
    for fault in faults + handoffs + placement:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} upward or sideways dependencies (see README, Layout)")
    if handoffs:
        print(f"layers: {len(handoffs)} thread hand-offs outside the platform helpers")
    if placement:
        print(f"layers: {len(placement)} files outside their folder's subfolders (see README, Layout)")
    if faults or handoffs or placement:
        return 1
    print("layers: every folder depends only on the folders below it; every hand-off goes through the platform helpers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
