#!/usr/bin/env python3
"""The functions that KQStringArrayC.h declares, read from the header itself.

The header is the one list of the C interface: the export checks (tests/capi/check_c_exports.py,
tests/win32/check_exports.py) and the test of the Python package's ctypes declarations
(python/test_c_declarations.py) all read it through this module, so adding a C function is the
header, the implementation and its tests.

usage: c_header.py [KQStringArrayC.h]   prints each declaration as  name: result (parameters)
"""
import os
import re
import sys

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include",
                      "KQStringArrayC.h")

# A declaration: the export macro, the result type, the calling-convention macro, the name and
# the parameter list (comments are removed first).
_DECLARATION = re.compile(
    r"KQSTRINGARRAY_EXPORT\s+(?P<result>[^;()]*?)\s*KQ_C_CALL\s+(?P<name>kq_\w+)\s*"
    r"\((?P<parameters>[^)]*)\)\s*;")


def _plain(text):
    """`text` with its comments removed."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def _type_of(parameter):
    """The type of one parameter, its name dropped, spaced as 'const uint16_t***'."""
    parameter = " ".join(parameter.split())
    match = re.fullmatch(r"(?P<type>.*?[\s*])(?P<name>\w+)", parameter)
    spelled = match.group("type") if match and match.group("type").strip() else parameter
    return re.sub(r"\s*\*", "*", spelled.strip())


def declarations(header=HEADER):
    """{name: (result type, [parameter types])} for every kq_ function the header declares, in
    the header's order.  Types are spelt as in the header, without parameter names: 'int',
    'const char*', 'kq_string_array*', 'const uint16_t***'."""
    with open(header, encoding="utf-8") as f:
        text = _plain(f.read())
    found = {}
    for match in _DECLARATION.finditer(text):
        parameters = match.group("parameters").strip()
        types = [] if parameters in ("", "void") else [
            _type_of(p) for p in parameters.split(",")]
        found[match.group("name")] = (_type_of(match.group("result") + " x"), types)
    return found


def names(header=HEADER):
    """The names of the kq_ functions the header declares, as a set."""
    return set(declarations(header))


def main():
    header = sys.argv[1] if len(sys.argv) > 1 else HEADER
    for name, (result, parameters) in declarations(header).items():
        print(f"{name}: {result} ({', '.join(parameters)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
