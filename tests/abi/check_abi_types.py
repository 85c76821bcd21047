#!/usr/bin/env python3
"""Shows that the type-level check (tools/abi_types.py) fails on a changed return type.

The same small library, built three times (tests/abi/tiny): as recorded, with the return type of
its two functions changed from int to long (the exported symbols stay exactly the same, so the
symbol check cannot see it), and with a function added.  A baseline is recorded from the first;
checking the second must fail and name the return type, checking the third and the first must
pass.

usage: check_abi_types.py ABI_TYPES SCRATCH_DIR HEADERS_DIR RECORDED CHANGED ADDED
                          [--abidw ABIDW] [--abidiff ABIDIFF]
"""
import argparse
import os
import shutil
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("abi_types")
    parser.add_argument("scratch")
    parser.add_argument("headers")
    parser.add_argument("recorded")
    parser.add_argument("changed")
    parser.add_argument("added")
    parser.add_argument("--abidw", default="abidw")
    parser.add_argument("--abidiff", default="abidiff")
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    baseline = os.path.join(args.scratch, "baseline")
    tools = ["--abidw", args.abidw, "--abidiff", args.abidiff, "--hd", args.headers]

    def run(mode, library):
        result = subprocess.run([sys.executable, args.abi_types, mode, *tools, baseline, library],
                                capture_output=True, text=True)
        print(f"--- abi_types.py {mode} {library}: exit status {result.returncode}")
        print(result.stdout + result.stderr)
        return result

    if run("record", args.recorded).returncode != 0:
        print("FAIL: could not record the baseline")
        return 1
    failures = []
    changed = run("check", args.changed)
    if changed.returncode == 0:
        failures.append("the changed return type passed the check")
    elif "return type changed" not in changed.stdout:
        failures.append("the check failed without naming the changed return type")
    if run("check", args.added).returncode != 0:
        failures.append("an added function failed the check")
    if run("check", args.recorded).returncode != 0:
        failures.append("the recorded library itself failed the check")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
