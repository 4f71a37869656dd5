#!/usr/bin/env python3
"""Prints the CTest numbers (for `ctest -I 0,0,0,N,...`) of the tests that the sanitizer runs do not
run: tests outside the folders those runs cover, and tests of those folders whose name matches the
given pattern (the tests against real sound servers, and checks made in the plain build only).

Usage: plain_rest.py BUILD_DIR --folders "engine dsp ..." --also REGEX [--label-exclude LABEL]

CTest counts the numbers of `-I` among the tests its label filters leave, so the listing is made
with the same `-LE` as the run that takes the numbers.

The address-checked run executes every other test of the covered folders, with the program's code
under both the address and the undefined-behaviour checks, so the plain suite need not run them a
second time. Prints nothing when no test is left over.
"""
import argparse
import json
import re
import subprocess


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--folders", required=True)
    ap.add_argument("--also", required=True)
    ap.add_argument("--label-exclude", default="")
    args = ap.parse_args()
    folders = set(args.folders.split())
    also = re.compile(args.also)
    listing_args = ["ctest", "--show-only=json-v1"]
    if args.label_exclude:
        listing_args += ["-LE", args.label_exclude]
    listing = subprocess.run(listing_args, cwd=args.build, capture_output=True,
                             text=True, check=True).stdout
    chosen = []
    for number, test in enumerate(json.loads(listing)["tests"], start=1):
        # A test program the plain build did not make stands in the listing as one placeholder
        # (its tests run in the address-checked build).
        if test["name"].endswith("_NOT_BUILT"):
            continue
        labels = set()
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels.update(prop["value"])
        if not (labels & folders) or also.search(test["name"]):
            chosen.append(str(number))
    if chosen:
        print("0,0,0," + ",".join(chosen))


if __name__ == "__main__":
    main()
