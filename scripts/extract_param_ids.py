#!/usr/bin/env python3
"""Writes params/param_ids.def from the declaration documents named on the command line.

Every identifier that a document gives with its number, as `NAME` (number), `NAME` + k
(number + k), ID number + k (`NAME` ...), or a table row | `NAME` | number | or
| code | number | `NAME` |, becomes one row PARAM_ID(NAME, number).
Rows already in the existing table keep their names. In the documents a name is sometimes
followed by another number in brackets (a level, a value), so each name takes the number it is
given most often, and each number the name that is given it most often (the earlier document
on a tie: documents are read in the order given); the pairs left out are reported.
The AF method B flag grids have named first items only; their other numbers get names that
continue the first item's frequency suffix (PARAM_RDS_AFB_SAME_876 ... _1079).

Identifiers that the documents name without a number, or number only by a rule (base + band),
come from the OURS blocks below: each block's names take consecutive numbers from its first
number, and the table marks each block with its comment. A block whose number is taken by another name, or whose
name already has another number, stops the script.

Usage: extract_param_ids.py OUTPUT.def [--keep EXISTING.def] DOCUMENT...
       extract_param_ids.py --check EXISTING.def
The second form regenerates the table from itself and fails when that changes it (a row
edited by hand, a block of our own whose numbers collide, or one that is missing).
"""
import re
import sys

NAME = r"[A-Za-z][A-Za-z0-9_]*_[A-Za-z0-9_]+|[A-Z][A-Z0-9]+_[A-Za-z0-9_]*"
PATTERNS = [
    re.compile(r"`(" + NAME + r")`\s*\+\s*[a-z]\s*\((\d+)\s*\+\s*[a-z]\)"),
    re.compile(r"`(" + NAME + r")`\s*\((?:ID\s+)?(\d+)[,)]"),
    re.compile(r"ID\s+(\d+)\s*\+\s*[a-z]\s*\(`(" + NAME + r")`"),
    re.compile(r"\|\s*`(" + NAME + r")`\s*\|\s*(\d+)\s*\|"),
    # | code | number | `NAME` |: a leading single number column is a row number, not an identifier.
    re.compile(r"\|\s*-?\d+\s*\|\s*(\d+)\s*\|\s*`(" + NAME + r")`\s*\|"),
]
# A row of a code table names an identifier outright and outweighs a number in brackets.
WEIGHTS = [1, 1, 1, 1, 3]
PREFIXES = ("PARAM_", "NOSAVEPARAM_", "NOSAFEPARAM_", "ID_", "OUTPUT_", "INPUT_", "INPUT2_", "FMOUTPUT_", "LOCK_",
            "DISABLED_", "NOPARAM_", "DUMMY_PARAM_", "DEBUG_PARAM_", "UNUSED_PARAM_", "OBSOLETE_", "obsolete__",
            "HERBRUIKBAAR_")
# Numbered grids whose first item alone is named: (first name, first number, count, name format).
GRIDS = [
    ("PARAM_RDS_AFB_SAME_875", 5916, 205, "PARAM_RDS_AFB_SAME_{}"),
    ("PARAM_RDS_AFB_LOCAL_875", 6122, 205, "PARAM_RDS_AFB_LOCAL_{}"),
]
LAST = 14649
# Numbers the documents give only as a rule, or not at all: (comment, first number, names in order).
OURS = [
    ("Ours: numbers assigned here for the phase effects settings, which have none of their own.", 2456, [
        "ID_OPEN_PHASE_EFFECTS", "ID_OPEN_PHASE_ALL", "PARAM_AllPhase_Enabled", "ID_OPEN_PR_GEN",
        "PARAM_PhaseRotator_Enabled", "PARAM_phaseRotator_hear", "ID_OPEN_PR_BEHAV", "ID_OPEN_PR_BEHAV_MORE",
        "PARAM_PhaseRotator_StartFreq", "PARAM_PhaseRotator_StartSpeed", "PARAM_PhaseRotator_Rotations",
        "PARAM_PhaseRotator_Smoothness", "ID_OPEN_PR_OUTPUT", "OUTPUT_PHASEROTATOR", "ID_OPEN_PR_LL",
        "PARAM_PhaseRotation_Impulse_History_LookBack", "PARAM_PhaseRotation_Impulse_History_LookAhead",
        "ID_SUBLEVEL_PHEQ", "ID_PHEQ_MAIN", "PARAM_phaseequalizer_on", "PARAM_phaseEqualizer_hear",
        "ID_MORE_PHASE_EQ_SETTINGS", "PARAM_PhaseEqualizer_lookahead_quality",
        "PARAM_PhaseEqualizer_lookahead_slope", "PARAM_PhaseEqualizer_force_traditional_method",
        "PARAM_phaseequalizer_peq"]),
    ("Ours: numbers assigned here for the bandpass and equalizer settings, which have none of their own.", 2482, [
        "ID_OPEN_OUTPUT_GEN", "PARAM_LowpassFilterEnabled", "PARAM_bandpass_hear", "ID_OPEN_OUTPUT_HI",
        "ID_OPEN_OUTPUT_HI_INSANE_SETTINGS", "PARAM_highpass_precise_filter_2019", "PARAM_highpass_in_side_chains",
        "PARAM_highpass_sidechain_offset", "PARAM_highpass_sidechain_offset_bigstep",
        "PARAM_highpass_force_post_filter", "PARAM_highpass_force_post_filter_avoid_artifacts",
        "PARAM_highpass_diff", "ID_OPEN_OUTPUT_LOW", "ID_OPEN_OUTPUT_LOW_INSANE_SETTINGS",
        "ID_Lowpass_Overridden_By_FM", "PARAM_LowpassBeforeProcessing", "PARAM_lowpass_diff", "ID_OPEN_EQ",
        "PARAM_equalizer_peq", "ID_EQ_MAIN", "PARAM_equalizer_on", "PARAM_equalizer_diff", "PARAM_equalizer_hear",
        "ID_EQ_PEQ", "PARAM_EQ_PEQ_legacy",
        "PARAM_EQ_PEQ_Gain_LF", "PARAM_EQ_PEQ_Frequency_LF", "PARAM_EQ_PEQ_Q_LF",
        "PARAM_EQ_PEQ_Gain_HF", "PARAM_EQ_PEQ_Frequency_HF", "PARAM_EQ_PEQ_Q_HF",
        "PARAM_EQ_PEQ_Gain_LF_SLOPE", "PARAM_EQ_PEQ_Frequency_LF_SLOPE", "PARAM_EQ_PEQ_Q_LF_SLOPE"]),
    ("The parametric equalizer's gains, 4518 + band.", 4519, [f"PARAM_EQ_PEQ_Gain_{k}" for k in range(6)]),
    ("The parametric equalizer's frequencies, 4528 + band.", 4529,
     [f"PARAM_EQ_PEQ_Frequency_{k}" for k in range(6)]),
    ("The parametric equalizer's Q values, 4538 + band.", 4539, [f"PARAM_EQ_PEQ_Q_{k}" for k in range(6)]),
    ("Ours: numbers assigned here for the frequency control pages, which have none of their own.", 10224, ["ID_SUBLEVEL_FREQUENCY_BEHAVIOR", "ID_SUBLEVEL_BANDPASS_METERBAR"]),
]


def read_existing(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        m = re.match(r"PARAM_ID\((\w+),\s*(-?\d+)\)", line)
        if m:
            rows.append((m.group(1), int(m.group(2))))
    return rows


def check(path):
    import os
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "param_ids.def")
        if main(["extract_param_ids.py", fresh, "--keep", path]) != 0:
            return 1
        if open(fresh, encoding="utf-8").read() != open(path, encoding="utf-8").read():
            print(f"{path} is not what the extractor makes of it", file=sys.stderr)
            return 1
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        return check(argv[2])
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    docs = argv[2:]
    by_number, by_name = {}, {}

    ours = {name: number + k for _, number, names in OURS for k, name in enumerate(names)}

    def add(name, number, origin):
        if not name.startswith(PREFIXES) or name.endswith("_") or not -1 <= number <= LAST:
            return
        # Pages are numbered from ID_SUBLEVEL_TOP1 (10177) upward (the older numbers of our own
        # excepted).
        if name.startswith("ID_SUBLEVEL_") and number < 10177 and ours.get(name) != number:
            return
        if number in by_number:
            if by_number[number] != name:
                print(f"{origin}: {name} ({number}) is already {by_number[number]}", file=sys.stderr)
            return
        if name in by_name:
            if by_name[name] != number:
                print(f"{origin}: {name} is {by_name[name]}, not {number}", file=sys.stderr)
            return
        by_number[number] = name
        by_name[name] = number

    if docs and docs[0] == "--keep":
        for name, number in read_existing(docs[1]):
            add(name, number, docs[1])
        docs = docs[2:]
    votes = {}
    order = 0
    for doc in docs:
        text = open(doc, encoding="utf-8").read()
        for weight, pattern in zip(WEIGHTS, PATTERNS):
            for m in pattern.finditer(text):
                a, b = m.group(1), m.group(2)
                name, number = (b, a) if a.isdigit() else (a, b)
                # (0) and (1) after a name are offsets and values in the documents, never its number.
                if int(number) < 2:
                    continue
                count, first = votes.get((name, int(number)), (0, order))
                votes[(name, int(number))] = (count + weight, first)
                order += 1
    ranked = sorted(votes.items(), key=lambda kv: (-kv[1][0], kv[1][1]))
    for (name, number), (count, _) in ranked:
        add(name, number, f"{count} mention(s)")
    for first, number, count, fmt in GRIDS:
        if by_name.get(first) != number:
            continue
        for n in range(1, count):
            add(fmt.format(875 + n), number + n, "grid")
    for name, number in (("ID_NONE", -1), ("ID_IDCOUNT", LAST)):
        add(name, number, "fixed")
    marks = {}
    failed = False
    for what, first, names in OURS:
        marks[first] = what
        for k, name in enumerate(names):
            number = first + k
            if by_name.get(name, number) != number or by_number.get(number, name) != name:
                print(f"ours: {name} ({number}) collides with {by_number.get(number)} / {by_name.get(name)}",
                      file=sys.stderr)
                failed = True
                continue
            add(name, number, "ours")
    if failed:
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("// The parameter identifier table: one row per identifier, PARAM_ID(name, number).\n")
        f.write("// Generated by scripts/extract_param_ids.py; do not edit by hand. Numbers are fixed\n")
        f.write("// (layout documents, web pages and override files name them); every number appears once,\n")
        f.write("// which param_ids.cpp checks at compile time. Rows are in ascending order of number.\n")
        for number in sorted(by_number):
            if number in marks:
                f.write(f"// {marks[number]}\n")
            f.write(f"PARAM_ID({by_number[number]}, {number})\n")
    print(f"{len(by_number)} identifiers", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
