#!/usr/bin/env python3
"""Records and checks the type-level interface of ELF shared libraries (libabigail).

tools/abi_check.py compares exported symbol names: it catches a removed function, or one whose
parameters changed (its mangled name changes), but not a change of a type, a class layout, a
vtable or a return type, which keep the names.  This script keeps, beside each symbol list, the
interface as `abidw` reads it from the library's debug information -- every exported function
and variable with the types they reach, their sizes, members, offsets and vtables -- and
compares a build with it through `abidiff`:

  record BASELINE_DIR LIBRARY...   writes BASELINE_DIR/<name>.abi for each library (<name> is
                                   the file name up to ".so", as for the symbol lists:
                                   libKQStringArray.so.abi);
  check BASELINE_DIR LIBRARY...    compares each library with its BASELINE_DIR/<name>.abi.

The check fails on every change abidiff reports except added functions and variables: a
removed symbol, a changed return or parameter type, a changed layout of a class or structure
that an exported function reaches, a changed vtable.  Additions are left to abi_check.py, which
lists them.  (abidiff's exit status sets bit 8 only for changes it knows to be incompatible,
such as a removal; a changed return type sets bit 4 alone, so the check treats any set bit as a
failure, with added symbols kept out of the comparison.)

Changes that are no change of the interface (the libraries' own instantiations of the headers'
templates) are suppressed by abi/abidiff.suppr, the folder above BASELINE_DIR, when it exists.

--hd DIR (repeatable) names the folders of the public headers: types defined elsewhere (the
library's private ones) are left out of the record, so an internal change does not show.  The
same folders must be given to record and to check.  The libraries need debug information
(-g: the Debug, RelWithDebInfo and sanitizer builds have it; a Release build does not).

usage: abi_types.py {record|check} [--abidw ABIDW] [--abidiff ABIDIFF] [--hd DIR]...
                    BASELINE_DIR LIBRARY...
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# What abidw leaves out so that a record does not depend on where it was built: the paths of the
# library and of the compilation, full source locations and parameter names (which no client
# depends on).  Type identifiers are hashes, so that a small change changes few lines.
ABIDW_OPTIONS = ["--no-corpus-path", "--no-comp-dir-path", "--short-locs",
                 "--no-parameter-names", "--type-id-style", "hash", "--drop-private-types"]


def baseline_name(library):
    """libKQString.so.1.4.0 -> libKQString.so (as abi_check.py names its lists)."""
    return re.sub(r"(\.so)(\.\d+)*$", r"\1", os.path.basename(library))


def header_options(folders):
    options = []
    for folder in folders:
        options += ["--hd", folder]
    return options


def record(args):
    os.makedirs(args.baseline, exist_ok=True)
    for library in args.libraries:
        out = os.path.join(args.baseline, baseline_name(library) + ".abi")
        subprocess.run([args.abidw, *ABIDW_OPTIONS, *header_options(args.hd), "--out-file", out,
                        library], check=True)
        print(f"recorded {out} from {library}")
    return 0


def check(args):
    failed = []
    for library in args.libraries:
        baseline = os.path.join(args.baseline, baseline_name(library) + ".abi")
        if not os.path.exists(baseline):
            print(f"FAIL: no baseline {baseline} for {library}")
            failed.append(library)
            continue
        # The build is read with the same options as the baseline was recorded with.
        current = subprocess.run([args.abidw, *ABIDW_OPTIONS, *header_options(args.hd), library],
                                 check=True, capture_output=True, text=True).stdout
        scratch = os.path.join(args.scratch, baseline_name(library) + ".abi")
        with open(scratch, "w", encoding="utf-8") as handle:
            handle.write(current)
        suppressions = []
        if os.path.exists(os.path.join(args.baseline, "..", "abidiff.suppr")):
            suppressions = ["--suppressions", os.path.join(args.baseline, "..", "abidiff.suppr")]
        diff = subprocess.run([args.abidiff, "--no-added-syms", *suppressions, baseline, scratch],
                              capture_output=True, text=True)
        if diff.returncode != 0:
            kind = "incompatible" if diff.returncode & 8 else "changed"
            print(f"FAIL: {library}: the interface {kind} against {baseline} "
                  f"(abidiff exit status {diff.returncode}):")
            print(diff.stdout + diff.stderr)
            failed.append(library)
        else:
            print(f"{library}: no type-level change against {baseline} (additions aside)")
    if failed:
        print(f"{len(failed)} of {len(args.libraries)} libraries changed their interface.  An "
              "intended change needs a new major version and SONAME, or a new symbol beside the "
              "old one; then record the baseline again (README, Interface stability).")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["record", "check"])
    parser.add_argument("--abidw", default="abidw")
    parser.add_argument("--abidiff", default="abidiff")
    parser.add_argument("--hd", action="append", default=[], help="a folder of public headers")
    parser.add_argument("--scratch", default=None,
                        help="folder for the build's record (check; default: a temporary one)")
    parser.add_argument("baseline")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()
    if args.mode == "record":
        return record(args)
    if args.scratch:
        os.makedirs(args.scratch, exist_ok=True)
        return check(args)
    with tempfile.TemporaryDirectory() as scratch:
        args.scratch = scratch
        return check(args)


if __name__ == "__main__":
    sys.exit(main())
