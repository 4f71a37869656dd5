#!/usr/bin/env python3
"""Checks the object files compiled for AVX (those named on the command line whose source ends in
_avx.cpp): each gives the program only the names listed for it below, the entry points the
program calls once it has found AVX2, and holds no section group (a copy of an inline function or
template that the linker could keep in place of another file's plain one). Exit status 1 on a
failure."""
import subprocess
import sys

# Object file name (its source's) and the global symbols it may define, demangled.
ENTRY_POINTS = {
    "band_loop_avx.cpp.o": {
        "band_loop::WalkSegmentEightWide(bool, bool, band_loop::Path, bool, bool, band_loop::Chain* const*, int, int)"
    },
}


def main(objects):
    failures = []
    checked = 0
    for path in objects:
        name = path.rsplit("/", 1)[-1]
        if not name.endswith("_avx.cpp.o"):
            continue
        checked += 1
        allowed = ENTRY_POINTS.get(name)
        if allowed is None:
            failures.append(f"{path}: no entry points listed for it")
            continue
        lines = subprocess.run(["nm", "-C", "-g", "--defined-only", path], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        defined = {line.split(" ", 2)[2] for line in lines if line.strip()}
        for symbol in sorted(defined - allowed):
            failures.append(f"{path}: global symbol {symbol}")
        for symbol in sorted(allowed - defined):
            failures.append(f"{path}: entry point {symbol} missing")
        groups = subprocess.run(["readelf", "-g", "-W", path], check=True, capture_output=True, text=True).stdout
        if "COMDAT group section" in groups:
            failures.append(f"{path}: section groups:\n{groups}")
    if checked == 0:
        failures.append("no object compiled for AVX among the arguments")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
