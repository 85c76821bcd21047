#!/usr/bin/env python3
"""Holds the Python package's ctypes declarations to the C header.

Every function that KQStringArrayC.h declares must be in the ctypes engine's table
(kqstringarray._ctypes.SIGNATURES), in the header's order, with the ctypes types that match the
header's result and parameter types (so that a size_t, a uint32_t or a pointer is passed at its
full width on every target), and the table may name no other function.

usage: check_c_declarations.py [KQStringArrayC.h]
"""
import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "python"))
os.environ["KQSTRINGARRAY_ENGINE"] = "ctypes"  # no native module, no library loaded

import c_header  # noqa: E402
from kqstringarray import _ctypes  # noqa: E402

UNITS = ctypes.POINTER(ctypes.c_uint16)
# The ctypes type for each C type the header spells (const does not change what is passed).
CTYPE_OF = {
    "void": None,
    "int": ctypes.c_int,
    "uint32_t": ctypes.c_uint32,
    "size_t": ctypes.c_size_t,
    "char*": ctypes.c_char_p,
    "uint16_t*": UNITS,
    "uint32_t*": ctypes.POINTER(ctypes.c_uint32),
    "size_t*": ctypes.POINTER(ctypes.c_size_t),
    "uint16_t***": ctypes.POINTER(ctypes.POINTER(UNITS)),
    "kq_string_array*": ctypes.c_void_p,
}


def expected(c_type):
    """The ctypes type for a C type of the header; KeyError for one this table does not know."""
    return CTYPE_OF[c_type.replace("const ", "")]


def same(a, b):
    """Whether two ctypes types pass the same way (POINTER types are cached, so `is` holds for
    equal ones; c_char_p and c_void_p are their own classes)."""
    return a is b


def main():
    header = sys.argv[1] if len(sys.argv) > 1 else c_header.HEADER
    declared = c_header.declarations(header)
    table = _ctypes.SIGNATURES
    failures = []
    if len(declared) < 10:
        failures.append(f"{header}: only {len(declared)} kq_ functions found")
    for name in declared.keys() - table.keys():
        failures.append(f"{name}: declared by the header, missing from SIGNATURES")
    for name in table.keys() - declared.keys():
        failures.append(f"{name}: in SIGNATURES, not declared by the header")
    if [n for n in declared if n in table] != [n for n in table if n in declared]:
        failures.append("SIGNATURES does not follow the header's order")
    for name in sorted(declared.keys() & table.keys()):
        result, parameters = declared[name]
        restype, argtypes = table[name]
        try:
            if not same(restype, expected(result)):
                failures.append(f"{name}: result {restype}, the header says {result}")
            if len(argtypes) != len(parameters):
                failures.append(f"{name}: {len(argtypes)} arguments, the header says "
                                f"{len(parameters)}")
            for i, (argtype, parameter) in enumerate(zip(argtypes, parameters)):
                if not same(argtype, expected(parameter)):
                    failures.append(f"{name}: argument {i} {argtype}, the header says "
                                    f"{parameter}")
        except KeyError as unknown:
            failures.append(f"{name}: no ctypes type known for {unknown} (extend CTYPE_OF)")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"the ctypes engine declares all {len(declared)} C functions as the header does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
