"""The ctypes engine: StringArray through the library's C interface (KQStringArrayC.h), for
where no native extension module is available (a Windows user with the 32-bit DLL, a Python the
extension was not built for).  Its primitives feed the shared list protocol of _common.py.

Threads: the library is loaded as a ctypes.PyDLL, so every call holds the interpreter's lock, as
the native engine's calls do.  (The library's searches and its size take no lock of their own and
leave it to the caller to keep writers away: with the interpreter's lock released around calls,
as ctypes.CDLL does, a search on one Python thread could read slots another thread's add was
moving or freeing.)  An element read beside another thread's writer gives a whole element or an
IndexError.
"""
import array
import ctypes
import ctypes.util
import glob
import itertools
import os
import re
import sys

from ._common import (ERROR_INVALID_INDEX, ERROR_INVALID_PARAMETER, ERROR_INVALID_STATE,
                      ERROR_OUTOFMEMORY, NO_INDEX, KQIndexError, KQMemoryError,
                      KQStringArrayError, KQValueError, SequenceMixin, check_text, holdable,
                      register, searchable)

_NO_LENGTH = ctypes.c_size_t(-1).value
_UNIT = 2  # bytes in a UTF-16 code unit

# --- Finding and loading the library ------------------------------------------------------------

def _library_names():
    if sys.platform == "win32":
        return ["KQStringArray.dll"]
    if sys.platform == "darwin":
        return ["libKQStringArray.1.dylib", "libKQStringArray.dylib"]
    return ["libKQStringArray.so.1", "libKQStringArray.so"]


# The folder inside the package that a pip-installed package carries the libraries in.
_PACKAGED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "_libs")


def _packaged_candidates():
    """The library inside this package."""
    for name in _library_names():
        yield os.path.join(_PACKAGED, name)


def _installed_candidates():
    """The library in the prefix this package is installed under (and in sys.prefix)."""
    here = os.path.dirname(os.path.abspath(__file__))
    prefixes = []
    directory = here
    for _ in range(4):  # <prefix>/share/KQStringArray/python/kqstringarray -> <prefix>
        directory = os.path.dirname(directory)
        prefixes.append(directory)
    prefixes.append(sys.prefix)
    for prefix in prefixes:
        for sub in ("bin", "lib", "lib64", os.path.join("lib", "*")):
            for name in _library_names():
                yield from sorted(glob.glob(os.path.join(prefix, sub, name)))


def _find_library():
    explicit = os.environ.get("KQSTRINGARRAY_LIBRARY")
    if explicit:
        if not os.path.isfile(explicit):
            raise OSError(f"KQSTRINGARRAY_LIBRARY names no file: {explicit}")
        return explicit
    for candidate in itertools.chain(_packaged_candidates(), _installed_candidates()):
        if os.path.isfile(candidate):
            return candidate
    found = ctypes.util.find_library("KQStringArray")
    if found:
        return found
    raise OSError("KQStringArray library not found: set KQSTRINGARRAY_LIBRARY to its path")


_Handle = ctypes.c_void_p
_Units = ctypes.POINTER(ctypes.c_uint16)


_size_t, _u32, _c_int = ctypes.c_size_t, ctypes.c_uint32, ctypes.c_int
_u32_out = ctypes.POINTER(_u32)
_Flat = ctypes.POINTER(ctypes.POINTER(_Units))

# The result and argument types of every function of KQStringArrayC.h, in the header's order.
# tests/capi/check_c_declarations.py holds this table to the header's own declarations.
SIGNATURES = {
    "kq_version": (ctypes.c_char_p, []),
    "kq_string_array_new": (_Handle, [_c_int]),
    "kq_string_array_free": (None, [_Handle]),
    "kq_string_array_is_sorted": (_c_int, [_Handle]),
    "kq_string_array_size": (_u32, [_Handle]),
    "kq_string_array_error": (_u32, [_Handle]),
    "kq_string_array_add_utf8": (_c_int, [_Handle, ctypes.c_char_p, _size_t, _u32_out]),
    "kq_string_array_add_utf16": (_c_int, [_Handle, _Units, _size_t, _u32_out]),
    "kq_string_array_add_many_utf8": (_c_int, [_Handle, ctypes.c_char_p,
                                               ctypes.POINTER(_size_t), _size_t]),
    "kq_string_array_add_many_utf16": (_c_int, [_Handle, _Units, ctypes.POINTER(_size_t),
                                                _size_t]),
    "kq_string_array_set_utf8": (_c_int, [_Handle, _u32, ctypes.c_char_p, _size_t]),
    "kq_string_array_set_utf16": (_c_int, [_Handle, _u32, _Units, _size_t]),
    "kq_string_array_find_utf8": (_u32, [_Handle, ctypes.c_char_p, _size_t, _c_int]),
    "kq_string_array_find_utf16": (_u32, [_Handle, _Units, _size_t, _c_int]),
    "kq_string_array_get_utf8": (_size_t, [_Handle, _u32, ctypes.c_char_p, _size_t]),
    "kq_string_array_get_utf16": (_size_t, [_Handle, _u32, _Units, _size_t]),
    "kq_string_array_remove_at": (_c_int, [_Handle, _u32]),
    "kq_string_array_remove_all": (_c_int, [_Handle]),
    "kq_string_array_append": (_c_int, [_Handle, _Handle]),
    "kq_string_array_create_memory_array": (_c_int, [_Handle, _Flat, _u32_out]),
    "kq_string_array_free_memory_array": (_c_int, [_Handle, _Flat]),
}


def _declare(lib):
    """Declares the argument and result types of every function of KQStringArrayC.h."""
    for name, (restype, argtypes) in SIGNATURES.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


_lib = None


def load_library():
    """The loaded library (found and loaded on first use)."""
    global _lib
    if _lib is None:
        # PyDLL: calls keep the interpreter's lock (see the module's notes on threads).
        _lib = _declare(ctypes.PyDLL(_find_library()))
    return _lib


def library_version():
    """The version of the library loaded, as its kq_version() gives it ("1.4.0")."""
    return load_library().kq_version().decode("ascii")



# A high surrogate code point followed by a low one: in UTF-16 the pair is one character.
_SURROGATE_PAIR = re.compile("[\ud800-\udbff][\udc00-\udfff]")
# A code point outside the BMP: two UTF-16 units.
_ASTRAL = re.compile("[\U00010000-\U0010FFFF]")

# The array typecode whose items are as wide as size_t.
_SIZE_CODE = next(code for code in "LQI" if array.array(code).itemsize == ctypes.sizeof(
    ctypes.c_size_t))


def _sizes(values):
    """`values` as a ctypes array of size_t (sharing the memory of an array.array)."""
    packed = array.array(_SIZE_CODE, values)
    return (ctypes.c_size_t * len(packed)).from_buffer(packed), packed


def _utf16(text):
    """`text` (checked) as UTF-16 units for the library: (buffer, unit count)."""
    data = check_text(text).encode("utf-16-le", "surrogatepass")
    length = len(data) // _UNIT
    buffer = (ctypes.c_uint16 * max(length, 1)).from_buffer_copy(data.ljust(_UNIT, b"\0"))
    return buffer, length


@register
class StringArray(SequenceMixin):
    """A KQStringArray string array (the ctypes engine): a sequence of str, in arrival order
    or, when `sorted`, in case-insensitive order.  See the package's documentation."""

    __slots__ = ("_lib", "_handle")

    def __init__(self, items=(), sorted=False):
        self.close()
        self._lib = load_library()
        self._handle = self._lib.kq_string_array_new(1 if sorted else 0)
        if not self._handle:
            raise KQMemoryError("cannot create a string array", ERROR_OUTOFMEMORY)
        self.extend(items)

    # Lifetime
    def close(self):
        """Releases the array now (the object is unusable afterwards)."""
        handle = getattr(self, "_handle", None)
        self._handle = None
        if handle:
            self._lib.kq_string_array_free(handle)

    def __del__(self):
        self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _closed(self):
        return not getattr(self, "_handle", None)

    def _live(self):
        if not getattr(self, "_handle", None):
            raise ValueError("the string array is closed")
        return self._handle

    # Failures are told by each call's own result, never by the array's recorded code, which
    # another thread's call may have replaced meanwhile.

    @property
    def sorted(self):
        """True when the array keeps case-insensitive order."""
        return self._lib.kq_string_array_is_sorted(self._live()) != 0

    @property
    def error(self):
        """The result code of the last operation that recorded one."""
        return self._lib.kq_string_array_error(self._live())

    def __len__(self):
        return self._lib.kq_string_array_size(self._live())

    def _item(self, position):
        # Each call tests the index and copies the element under one holding of the array's
        # lock, so an element that another thread removes or replaces meanwhile gives either an
        # index error or a whole text; a text longer than the buffer is read again.
        handle = self._live()
        if position >= NO_INDEX:
            raise KQIndexError(f"string array index {position} out of range", ERROR_INVALID_INDEX)
        capacity = 64
        while True:
            buffer = (ctypes.c_uint16 * capacity)()
            length = self._lib.kq_string_array_get_utf16(handle, position, buffer, capacity)
            if length == _NO_LENGTH:  # the only failure with a live array and a buffer
                raise KQIndexError(f"string array index {position} out of range",
                                   ERROR_INVALID_INDEX)
            if length < capacity:
                return ctypes.string_at(buffer, length * _UNIT).decode("utf-16-le",
                                                                        "surrogatepass")
            capacity = length + 1

    def _find(self, text, no_case):
        handle = self._live()
        if isinstance(text, (bytes, bytearray)):
            data = bytes(text)
            return self._lib.kq_string_array_find_utf8(handle, data, len(data), int(no_case))
        if not isinstance(text, str):
            check_text(text)  # raises the TypeError
        if not holdable(text):
            return NO_INDEX  # the array cannot hold it
        buffer, length = _utf16(text)
        return self._lib.kq_string_array_find_utf16(handle, buffer, length, int(no_case))

    def _decode_utf8(self, data):
        """`data` read as UTF-8 the way the library reads it (ill-formed sequences become
        U+FFFD exactly as they do in the array)."""
        scratch = StringArray([data])
        try:
            return scratch._item(0)
        finally:
            scratch.close()

    def add(self, text):
        """Adds `text` (str, or bytes as UTF-8) at its place (sorted) or at the end; returns its
        index."""
        handle = self._live()
        index = ctypes.c_uint32(NO_INDEX)
        if isinstance(text, (bytes, bytearray)):
            data = bytes(text)
            ok = self._lib.kq_string_array_add_utf8(handle, data, len(data), ctypes.byref(index))
        else:
            buffer, length = _utf16(text)
            ok = self._lib.kq_string_array_add_utf16(handle, buffer, length, ctypes.byref(index))
        if not ok:
            raise KQMemoryError(f"cannot add {text!r}", ERROR_OUTOFMEMORY)
        return index.value

    def _set(self, position, text):
        handle = self._live()
        if isinstance(text, (bytes, bytearray)):
            data = bytes(text)
            ok = self._lib.kq_string_array_set_utf8(handle, position, data, len(data))
        else:
            buffer, length = _utf16(text)
            ok = self._lib.kq_string_array_set_utf16(handle, position, buffer, length)
        if not ok:
            # The array tests the index first, then its order; what remains is memory.
            if position >= len(self):
                raise KQIndexError(f"string array index {position} out of range",
                                   ERROR_INVALID_INDEX)
            if self.sorted:
                raise KQStringArrayError("a sorted array refuses replacement", ERROR_INVALID_STATE)
            raise KQMemoryError(f"cannot replace element {position}", ERROR_OUTOFMEMORY)

    def _remove_at(self, position):
        if position >= NO_INDEX or not self._lib.kq_string_array_remove_at(self._live(),
                                                                            position):
            raise KQIndexError(f"string array index {position} out of range", ERROR_INVALID_INDEX)

    def _insert(self, position, text):
        # The C interface has no insertion: the elements from `position` on are added again.
        tail = self[position:]
        del self[position:]
        self._add_many([text] + tail)

    def _reverse(self):
        texts = self[:]
        texts.reverse()
        self._reload(texts)

    def clear(self):
        """Removes every element."""
        self._lib.kq_string_array_remove_all(self._live())

    def _append_array(self, other):
        if not self._lib.kq_string_array_append(self._live(), other._live()):
            raise KQMemoryError("cannot append the array", ERROR_OUTOFMEMORY)

    def _add_many(self, texts):
        """Adds the texts (str or bytes) in one call for each run of one kind, after checking
        every one of them."""
        for text in texts:
            check_text(text)
        handle = self._live()
        start = 0
        while start < len(texts):
            wide = isinstance(texts[start], str)
            end = start + 1
            while end < len(texts) and isinstance(texts[end], str) == wide:
                end += 1
            if wide:
                self._add_many_utf16(handle, texts[start:end])
            else:
                self._add_many_utf8(handle, [bytes(text) for text in texts[start:end]])
            start = end

    def _add_many_utf16(self, handle, texts):
        joined = "".join(texts)
        if not joined.isascii() and _ASTRAL.search(joined):
            lengths = [len(text.encode("utf-16-le", "surrogatepass")) // _UNIT for text in texts]
        else:
            lengths = map(len, texts)
        data = joined.encode("utf-16-le", "surrogatepass")
        units = (ctypes.c_uint16 * max(len(data) // _UNIT, 1)).from_buffer_copy(
            data.ljust(_UNIT, b"\0"))
        sizes, _keep = _sizes(lengths)
        if not self._lib.kq_string_array_add_many_utf16(handle, units, sizes, len(texts)):
            raise KQMemoryError("cannot add the texts", ERROR_OUTOFMEMORY)

    def _add_many_utf8(self, handle, texts):
        sizes, _keep = _sizes(map(len, texts))
        if not self._lib.kq_string_array_add_many_utf8(handle, b"".join(texts), sizes,
                                                       len(texts)):
            raise KQMemoryError("cannot add the texts", ERROR_OUTOFMEMORY)

    def to_flat(self):
        """The elements as the library's flat array hands them out (each up to its first zero
        unit), copied into a list; the flat array is released at once."""
        handle = self._live()
        flat = ctypes.POINTER(_Units)()
        count = ctypes.c_uint32(0)
        if not self._lib.kq_string_array_create_memory_array(handle, ctypes.byref(flat),
                                                             ctypes.byref(count)):
            raise KQMemoryError("cannot make the flat array", ERROR_OUTOFMEMORY)
        try:
            texts = []
            for i in range(count.value):
                entry = flat[i]
                length = 0
                while entry[length] != 0:
                    length += 1
                texts.append(ctypes.string_at(entry, length * _UNIT)
                             .decode("utf-16-le", "surrogatepass"))
            return texts
        finally:
            self._lib.kq_string_array_free_memory_array(handle, ctypes.byref(flat))
