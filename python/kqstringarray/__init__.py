"""KQStringArray from Python: the string array as a Python list of str.

    from kqstringarray import StringArray

    words = StringArray(sorted=True)
    words.add("banana")
    words.add("Apple")              # returns its index: 0, case-insensitive order
    list(words)                     # ['Apple', 'banana']
    words.index("APPLE", no_case=True)   # 0; ValueError when absent
    "banana" in words               # True (exact match)

StringArray is a collections.abc.MutableSequence: indexing and slices (with steps; a slice reads
as a list), slice assignment and deletion, insert, append, pop, remove, clear, reverse,
index(x, start, stop, no_case=False), count, +, +=, *, ==/!= with arrays, lists and tuples, and
a repr that evaluates back to an equal array.  A sorted array keeps its own order: append() and
extend() put each text at its place, and the positional writes (item and slice assignment,
insert, reverse) raise KQStateError, a TypeError.  copy.copy, copy.deepcopy and pickle give
independent arrays with the same texts, order and sorted flag.

Two engines give the same behaviour (the list protocol is written once, in _common.py): the
native extension module kqstringarray._native, whose type calls the C++ library directly, and,
where it is not built (a Windows user with the 32-bit DLL), the ctypes engine over the C
interface.  ENGINE names the one in use; KQSTRINGARRAY_ENGINE=ctypes (or =native, which then
must load) chooses before the import.  Threads: with the native engine every operation runs
under the interpreter's lock (only work on private staging data, as sorting texts being loaded,
releases it), so another thread's change never meets a read half way; iteration reads element i
while i is below the length at that step, so beside a writer it gives whole elements, one that
moved may be skipped or seen twice, as with a list.

The ctypes engine loads the library named by the environment variable KQSTRINGARRAY_LIBRARY (a path to the
shared library: libKQStringArray.so.1, KQStringArray.dll, ...), or else the one inside this
package (kqstringarray/_libs, where `pip install` puts it with its two companions), or else the
one installed in the same prefix (CMake installs the package in
<prefix>/share/KQStringArray/python/kqstringarray, the library in <prefix>/lib or, on Windows,
<prefix>/bin), or else the one the system's loader finds.  Text passes as UTF-16, so a str
round-trips exactly, lone surrogates included, with one exception that UTF-16 cannot hold: a
lone high surrogate directly followed by a lone low one ("\ud83d\ude00", two code points) would
come back as the one character they encode, so such a str is refused with KQValueError
(ERROR_INVALID_PARAMETER) and is never found.  bytes are read as UTF-8 (ill-formed sequences
become U+FFFD).  Searches (`in`, index(), count()) take str, bytes and bytearray alike.

`__version__` is the release this package belongs to ("1.4.0"), written by the build; in a
source checkout, where no build wrote it, it is the version of the library loaded.
library_version() is always the library's own (kq_version()).

Failures raise exceptions that carry the library's result code as `code`: KQIndexError (an
IndexError), KQValueError (a ValueError), KQMemoryError (a MemoryError), all of them
KQStringArrayError.
"""
import os as _os

from ._common import (ERROR_INVALID_INDEX, ERROR_INVALID_PARAMETER, ERROR_INVALID_STATE,
                      ERROR_NOT_FOUND, ERROR_OUTOFMEMORY, ERROR_SUCCESS, NO_INDEX, KQIndexError,
                      KQMemoryError, KQStateError, KQStringArrayError, KQValueError)
from ._ctypes import _find_library, load_library  # noqa: F401  (the library finder)

__all__ = [
    "StringArray", "KQStringArrayError", "KQIndexError", "KQValueError", "KQMemoryError",
    "KQStateError", "ERROR_SUCCESS", "ERROR_OUTOFMEMORY", "ERROR_INVALID_PARAMETER",
    "ERROR_NOT_FOUND", "ERROR_INVALID_INDEX", "ERROR_INVALID_STATE", "NO_INDEX", "ENGINE",
    "load_library", "library_version",
]


def _load_native():
    """The native module: the one installed in this package, or the file that
    KQSTRINGARRAY_NATIVE names (a build tree's module, for the tests)."""
    import importlib
    import importlib.machinery
    import importlib.util
    import sys
    path = _os.environ.get("KQSTRINGARRAY_NATIVE")
    if not path:
        return importlib.import_module(__name__ + "._native")
    loader = importlib.machinery.ExtensionFileLoader(__name__ + "._native", path)
    spec = importlib.util.spec_from_file_location(__name__ + "._native", path, loader=loader)
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module
    loader.exec_module(module)
    globals()["_native"] = module
    return module


_wanted = _os.environ.get("KQSTRINGARRAY_ENGINE", "")
if _wanted not in ("", "native", "ctypes"):
    raise ImportError(f"KQSTRINGARRAY_ENGINE={_wanted!r}: expected 'native' or 'ctypes'")
_native_module = None
if _wanted != "ctypes":
    try:
        _native_module = _load_native()
    except ImportError:
        if _wanted == "native":
            raise

if _native_module is not None:
    ENGINE = "native"
    StringArray = _native_module.StringArray

    def library_version():
        """The version of the library in use, as its kq_version() gives it ("1.4.0")."""
        return _native_module.library_version()
else:
    ENGINE = "ctypes"
    from ._ctypes import StringArray, library_version  # noqa: F401

try:
    from ._version import __version__  # written by the build from the project version
except ImportError:  # a source checkout: the version of the library, read when first asked for
    def __getattr__(name):
        if name == "__version__":
            return library_version()
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
