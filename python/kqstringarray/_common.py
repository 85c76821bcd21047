"""What both engines share: the result codes, the exceptions, and the list protocol itself.

An engine (the native extension module kqstringarray._native, or the ctypes module
kqstringarray._ctypes over the C interface) supplies a StringArray class with the primitives
listed in SequenceMixin's docstring; SequenceMixin turns them into the Python sequence
(collections.abc.MutableSequence) that users see.  Every rule of the protocol (index
normalisation, slice arithmetic, the sorted array's refusals, copies and pickles, the checks of
extend) lives here once; the native engine overrides only the hot reads (len, item, slice, `in`,
iteration, index without bounds) with slots that call the library directly, and those follow the
same rules.
"""
import operator
import re
import sys

# The result codes (Windows system error codes) and the "no index" value of KQStringArrayC.h.
ERROR_SUCCESS = 0
ERROR_OUTOFMEMORY = 14
ERROR_INVALID_PARAMETER = 87
ERROR_NOT_FOUND = 1168
ERROR_INVALID_INDEX = 1413
ERROR_INVALID_STATE = 5023
NO_INDEX = 0xFFFFFFFF


class KQStringArrayError(Exception):
    """A failed operation; `code` is the result code the array recorded."""

    def __init__(self, message, code):
        super().__init__(f"{message} (result code {code})")
        self.code = code

    def __reduce__(self):
        return type(self), (str(self).rsplit(" (result code ", 1)[0], self.code)


class KQIndexError(KQStringArrayError, IndexError):
    """An index outside the array (ERROR_INVALID_INDEX)."""


class KQValueError(KQStringArrayError, ValueError):
    """A text that is not there (ERROR_NOT_FOUND) or a refused argument."""


class KQMemoryError(KQStringArrayError, MemoryError):
    """The library ran out of memory (ERROR_OUTOFMEMORY)."""


class KQStateError(KQStringArrayError, TypeError):
    """A positional write (item or slice assignment, insert, reverse) on a sorted array, which
    keeps its own order (ERROR_INVALID_STATE)."""


# A high surrogate code point followed by a low one: in UTF-16 the pair is one character.
_SURROGATE_PAIR = re.compile("[\ud800-\udbff][\udc00-\udfff]")


def holdable(text):
    """True when the str `text` survives UTF-16 unchanged (it holds no two code points that
    UTF-16 would join into one character)."""
    return text.isascii() or _SURROGATE_PAIR.search(text) is None


def searchable(value):
    """True for the types the searches take: str, and bytes or bytearray as UTF-8."""
    return isinstance(value, (str, bytes, bytearray))


def check_text(value):
    """Raises TypeError for a value that is no text, KQValueError for a str UTF-16 cannot keep;
    returns the value."""
    if isinstance(value, str):
        if not holdable(value):
            raise KQValueError(f"{value!r} holds a surrogate pair as two code points, which "
                               "UTF-16 cannot keep apart", ERROR_INVALID_PARAMETER)
        return value
    if isinstance(value, (bytes, bytearray)):
        return value
    raise TypeError(f"a string array holds str (or bytes as UTF-8), not {type(value).__name__}")


def _refuse_sorted(what):
    raise KQStateError(f"{what} on a sorted StringArray: it keeps its elements in "
                       "case-insensitive order, so positions are its own; use add() or extend()",
                       ERROR_INVALID_STATE)


class SequenceMixin:
    """The list protocol over an engine's primitives.

    An engine class provides: __len__(); _item(i) (element i, 0 <= i, KQIndexError past the
    end); _find(text, no_case) (first index or NO_INDEX; str, bytes, bytearray, TypeError for
    anything else); add(text) (its index); _add_many(texts) (a list of str/bytes: checks every
    text before adding any, then adds them all, merging into a sorted array); _append_array(other)
    (another array of the same engine, in one call); _set(i, text), _insert(i, text) and
    _reverse() (unsorted arrays only); _remove_at(i); clear(); the `sorted` property;
    _decode_utf8(data) (bytes read as the library reads them).

    Compound operations (slice assignment and deletion, insert where the engine rebuilds, +=
    of a list) are each a run of primitive calls: another thread changing the same array in
    between sees or makes a state in between, never a broken array.
    """

    __slots__ = ()

    # --- reads (the native engine replaces the hot ones with slots) ---------------------------

    def _position(self, index):
        """`index` (negative from the end) as a position inside the array; KQIndexError."""
        if not isinstance(index, int):
            try:
                index = operator.index(index)
            except TypeError:
                raise TypeError("string array indices must be integers or slices, not "
                                f"{type(index).__name__}") from None
        size = len(self)
        position = index + size if index < 0 else index
        if not 0 <= position < size:
            raise KQIndexError(f"string array index {index} out of range", ERROR_INVALID_INDEX)
        return position

    def __getitem__(self, index):
        """Element `index` as str; a slice (steps too) gives a list of str."""
        if isinstance(index, slice):
            return [self._item(i) for i in range(*index.indices(len(self)))]
        return self._item(self._position(index))

    def __iter__(self):
        # Reads element i while i is below the length at that moment: beside a writer each step
        # gives a whole element (one that may have moved), as iterating a list does.
        i = 0
        while i < len(self):
            try:
                yield self._item(i)
            except IndexError:  # removed meanwhile
                return
            i += 1

    def __reversed__(self):
        i = len(self) - 1
        while i >= 0:
            if i < len(self):
                yield self._item(i)
            i -= 1

    def __contains__(self, text):
        return searchable(text) and self._find(text, False) != NO_INDEX

    def index(self, text, start=0, stop=sys.maxsize, no_case=False):
        """Index of the first element equal to `text` (exactly, or without regard to case) at
        or after `start` and before `stop` (as list.index); KQValueError (a ValueError, code
        ERROR_NOT_FOUND) when there is none."""
        return self._index_range(text, start, stop, no_case)

    def _index_range(self, text, start, stop, no_case):
        size = len(self)
        start, stop, _ = slice(start, stop).indices(size)
        found = self._find(text, no_case)
        if found != NO_INDEX and start <= found < stop:
            return found  # the first match of all, so the first of the range too
        if found != NO_INDEX and found < start:
            # A later match: each element from `start` on is tested by the library itself
            # (a one-text array searched for it), so "equal without regard to case" is its own.
            probe = type(self)([text])
            for i in range(start, stop):
                if probe._find(self._item(i), no_case) == 0:
                    return i
        raise KQValueError(f"{text!r} is not in the string array", ERROR_NOT_FOUND)

    def count(self, text):
        """How many elements equal `text` exactly (str, or bytes as UTF-8, as for `in`)."""
        if isinstance(text, (bytes, bytearray)):
            text = self._decode_utf8(bytes(text))
        elif not isinstance(text, str):
            raise TypeError(f"a string array holds str (or bytes as UTF-8), not "
                            f"{type(text).__name__}")
        if not holdable(text) or self._find(text, False) == NO_INDEX:
            return 0
        return sum(1 for element in self if element == text)

    def to_flat(self):
        """The elements as C clients get them through a flat array (each up to its first zero
        unit), as a list of str."""
        return [text.split("\0", 1)[0] for text in self]

    # --- comparison, representation, arithmetic ----------------------------------------------

    def __eq__(self, other):
        if isinstance(other, (SequenceMixin, list, tuple)):
            return len(self) == len(other) and self[:] == list(other)
        return NotImplemented

    def __ne__(self, other):
        equal = self.__eq__(other)
        return equal if equal is NotImplemented else not equal

    __hash__ = None  # changeable, as list

    def __repr__(self):
        # Evaluates back to an equal array.  A sorted array loads a text before those equal to
        # it without regard to case, so its texts, shown in order, are loaded back reversed.
        if self._closed():
            return "StringArray(<closed>)"
        if self.sorted:
            return f"StringArray(reversed({self[:]!r}), sorted=True)"
        return f"StringArray({self[:]!r}, sorted=False)"

    def _new(self, texts=()):
        """A new array of this class and order holding `texts`."""
        return type(self)(texts, sorted=self.sorted)

    def __add__(self, other):
        """A new array: this one's texts, then `other`'s (an array, list or tuple), in this
        array's order (a sorted array merges them)."""
        if not isinstance(other, (SequenceMixin, list, tuple)):
            return NotImplemented
        result = self.__copy__()
        result.extend(other)
        return result

    def __iadd__(self, items):
        self.extend(items)
        return self

    def __mul__(self, times):
        if not isinstance(times, int):
            return NotImplemented
        result = self.__copy__()
        result *= times
        return result

    __rmul__ = __mul__

    def __imul__(self, times):
        if not isinstance(times, int):
            return NotImplemented
        if times <= 0:
            self.clear()
        elif times > 1:
            texts = self[:]
            self._add_many(texts * (times - 1))
        return self

    # --- copies and pickles ------------------------------------------------------------------

    def _load_order(self):
        """The texts in an order that, loaded into a new array of this order, gives this
        array's order back: a sorted array puts a text before those equal to it without regard
        to case, so it is loaded backwards."""
        texts = self[:]
        if self.sorted:
            texts.reverse()
        return texts

    def __copy__(self):
        return type(self)(self._load_order(), sorted=self.sorted)

    def __deepcopy__(self, memo):
        return self.__copy__()  # str is immutable: a copy of the array is a deep copy

    def copy(self):
        """An independent array with the same texts, order and sorted flag."""
        return self.__copy__()

    def __reduce__(self):
        return type(self), (self._load_order(), bool(self.sorted))

    # --- changes -----------------------------------------------------------------------------

    def append(self, text):
        """Adds `text` at the end; a sorted array puts it at its place (as add())."""
        self.add(text)

    def extend(self, items):
        """Adds every text of `items` (str, or bytes as UTF-8) in one call into the library: a
        sorted array orders them all at once and merges them in, far faster than one add() per
        text.  Another StringArray is appended in one call (itself: the elements present at the
        start, once each).  Every text is checked before any is added (TypeError, KQValueError);
        out of memory, KQMemoryError with a prefix of `items` added."""
        if type(items) is type(self):
            self._append_array(items)
            return
        texts = items[:] if isinstance(items, SequenceMixin) else list(items)
        if texts:
            self._add_many(texts)

    def _reload(self, texts):
        """Replaces every element by `texts` (already in this array's order)."""
        for text in texts:
            check_text(text)
        self.clear()
        if texts:
            self._add_many(texts[::-1] if self.sorted else texts)

    def insert(self, index, text):
        """Inserts `text` before position `index` (clamped as list.insert); unsorted arrays
        only."""
        if self.sorted:
            _refuse_sorted("insert()")
        check_text(text)
        size = len(self)
        index = operator.index(index)
        if index < 0:
            index = max(index + size, 0)
        self._insert(min(index, size), text)

    def reverse(self):
        """Reverses the elements in place; unsorted arrays only."""
        if self.sorted:
            _refuse_sorted("reverse()")
        self._reverse()

    def pop(self, index=-1):
        """Removes element `index` (the last by default) and returns it."""
        position = self._position(index)
        text = self._item(position)
        self._remove_at(position)
        return text

    def remove(self, text):
        """Removes the first element equal to `text`; KQValueError when there is none."""
        self._remove_at(self.index(text))

    def __setitem__(self, index, value):
        if self.sorted:
            _refuse_sorted("item assignment")
        if not isinstance(index, slice):
            self._set(self._position(index), check_text(value))
            return
        texts = value[:] if isinstance(value, SequenceMixin) else list(value)
        for text in texts:
            check_text(text)
        size = len(self)
        start, stop, step = index.indices(size)
        if step == 1:
            stop = max(start, stop)
            if len(texts) == stop - start:
                for offset, text in enumerate(texts):
                    self._set(start + offset, text)
            else:
                current = self[:]
                current[start:stop] = texts
                self._reload(current)
            return
        positions = range(start, stop, step)
        if len(positions) != len(texts):
            raise ValueError(f"attempt to assign sequence of size {len(texts)} to extended "
                             f"slice of size {len(positions)}")
        for position, text in zip(positions, texts):
            self._set(position, text)

    def __delitem__(self, index):
        if not isinstance(index, slice):
            self._remove_at(self._position(index))
            return
        positions = range(*index.indices(len(self)))
        if len(positions) <= 8:  # a few removals, from the back so positions stay
            for position in sorted(positions, reverse=True):
                self._remove_at(position)
        elif positions:
            doomed = set(positions)
            self._reload([text for i, text in enumerate(self[:]) if i not in doomed])


def register(cls):
    """Registers an engine's StringArray as a MutableSequence."""
    from collections.abc import MutableSequence
    MutableSequence.register(cls)
    return cls
