#!/usr/bin/env python3
"""Checks scripts/check_layers.py on small trees written to a temporary folder: a file of engine/
or tests/engine/ beside the subfolders or in a subfolder the check does not name is reported, the
files of the subfolders are of the engine layer (they may use each other and the layers below, not
those above). Exit status 1 on a failure."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "scripts", "check_layers.py")

# A tree the check accepts: subfolders that include each other and a lower layer.
GOOD = {
    "engine/CMakeLists.txt": "orlavex_library(engine DEPS orlavex_dsp orlavex_platform)\n",
    "engine/frameworks/framework.h": '#include "engine/main_chain/stage.h"\n#include "dsp/block.h"\n',
    "engine/main_chain/stage.h": "struct Stage {};\n",
    "engine/main_chain/stage.cpp": '#include "engine/frameworks/framework.h"\n',
    "tests/engine/frameworks/framework_test.cpp": '#include "engine/frameworks/framework.h"\n',
    "tests/engine/multiplex/reference.py": "print(1)\n",
    "dsp/block.h": "struct Block {};\n",
}
# Each case: files added to the good tree, and the faults the check must name (path, words).
CASES = [
    ("a source beside the subfolders", {"engine/stray.cpp": "int x;\n"},
     [("engine/stray.cpp", "outside the subfolders of engine/")]),
    ("a subfolder the check does not name", {"engine/extras/odd.h": "\n"},
     [("engine/extras/odd.h", "outside the subfolders of engine/")]),
    ("a test beside the mirrored subfolders", {"tests/engine/flat_test.cpp": "\n"},
     [("tests/engine/flat_test.cpp", "outside the subfolders of engine/")]),
    ("a subfolder including a higher layer", {"engine/analysis/meter.h": '#include "params/param.h"\n'},
     [("engine/analysis/meter.h", "engine/ may not include params/")]),
]


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        write(root, files)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    failures = []
    code, out = run(GOOD)
    if code != 0:
        failures.append("the good tree is refused:\n" + out)
    for name, extra, expected in CASES:
        code, out = run({**GOOD, **extra})
        faults = [line for line in out.splitlines() if not line.startswith("layers:")]
        if code != 1:
            failures.append(f"{name}: exit {code}, not 1")
        for path, words in expected:
            if not any(line.startswith(path + ":") and words in line for line in faults):
                failures.append(f"{name}: no fault '{path}: ... {words}' in:\n{out}")
        if len(faults) != len(expected):
            failures.append(f"{name}: {len(faults)} faults named, {len(expected)} expected:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
