"""StringArray as a Python sequence: the list protocol against list itself, the sorted array's
refusals, copies and pickles, extend's checks, and threads.  The suite runs once per engine
(KQSTRINGARRAY_ENGINE=native or ctypes; see python/conftest.py and tests/capi/CMakeLists.txt)."""
import collections.abc
import copy
import os
import pickle
import threading

import pytest

import kqstringarray
from kqstringarray import (ERROR_INVALID_STATE, KQStateError, KQStringArrayError, KQValueError,
                           StringArray)

WORDS = ["pear", "Apple", "fig", "apple", "kiwi", "caf\u00e9", "\U0001F600", "", "a\0b", "fig"]


def test_the_engine_asked_for_is_the_one_in_use():
    wanted = os.environ.get("KQSTRINGARRAY_ENGINE")
    if wanted:
        assert kqstringarray.ENGINE == wanted
    assert kqstringarray.StringArray is StringArray
    assert type(StringArray()).__name__ == "StringArray"


def test_is_a_mutable_sequence():
    array = StringArray(["a"])
    assert isinstance(array, collections.abc.MutableSequence)
    assert isinstance(array, collections.abc.Sequence)
    with pytest.raises(TypeError):
        hash(array)


def _index(seq, *args):
    return seq.index(*args)


def _setitem(key, value):
    def change(seq):
        seq[key] = value
    return change


def _delitem(key):
    def change(seq):
        del seq[key]
    return change


def _iadd(other):
    def change(seq):
        seq += other
    return change


def _imul(times):
    def change(seq):
        seq *= times
    return change


# (name, what to do to a sequence): each is done to a list and to an unsorted StringArray holding
# the same texts; the results (or the exception types) and the contents afterwards must agree.
CASES = [
    ("len", len),
    ("item", lambda s: s[3]),
    ("negative item", lambda s: s[-1]),
    ("item past the end", lambda s: s[10]),
    ("item before the start", lambda s: s[-11]),
    ("slice", lambda s: list(s[2:5])),
    ("slice with step", lambda s: list(s[1::3])),
    ("slice with negative step", lambda s: list(s[8:1:-2])),
    ("whole slice reversed", lambda s: list(s[::-1])),
    ("empty slice", lambda s: list(s[7:2])),
    ("iteration", list),
    ("reversed", lambda s: list(reversed(s))),
    ("contains", lambda s: ("fig" in s, "FIG" in s, 3 in s)),
    ("index", lambda s: s.index("fig")),
    ("index from", lambda s: s.index("fig", 3)),
    ("index from negative", lambda s: s.index("fig", -2)),
    ("index in range", lambda s: s.index("fig", 2, 3)),
    ("index outside range", lambda s: s.index("fig", 3, 9)),
    ("index absent", lambda s: s.index("plum")),
    ("count", lambda s: (s.count("fig"), s.count("plum"), s.count("apple"))),
    ("set item", _setitem(2, "plum")),
    ("set negative item", _setitem(-1, "plum")),
    ("set item past the end", _setitem(10, "plum")),
    ("set slice same length", _setitem(slice(1, 3), ["x", "y"])),
    ("set slice longer", _setitem(slice(1, 3), ["x", "y", "z"])),
    ("set slice shorter", _setitem(slice(1, 6), ["x"])),
    ("set empty slice (insert)", _setitem(slice(4, 4), ["x", "y"])),
    ("set slice from array", _setitem(slice(0, 2), StringArray(["x"]))),
    ("set extended slice", _setitem(slice(0, 10, 3), ["w", "x", "y", "z"])),
    ("set extended slice reversed", _setitem(slice(None, None, -4), ["x", "y", "z"])),
    ("set extended slice wrong size", _setitem(slice(0, 10, 3), ["x"])),
    ("del item", _delitem(0)),
    ("del negative item", _delitem(-2)),
    ("del item past the end", _delitem(10)),
    ("del slice", _delitem(slice(2, 5))),
    ("del long slice", _delitem(slice(0, 9))),
    ("del extended slice", _delitem(slice(None, None, 2))),
    ("del extended slice reversed", _delitem(slice(8, 0, -3))),
    ("del all", _delitem(slice(None))),
    ("insert", lambda s: s.insert(2, "x")),
    ("insert at 0", lambda s: s.insert(0, "x")),
    ("insert negative", lambda s: s.insert(-3, "x")),
    ("insert far negative", lambda s: s.insert(-100, "x")),
    ("insert past the end", lambda s: s.insert(100, "x")),
    ("append", lambda s: s.append("x")),
    ("extend", lambda s: s.extend(["x", "y"])),
    ("extend from generator", lambda s: s.extend(t.upper() for t in ["x", "y"])),
    ("extend by itself", lambda s: s.extend(s)),
    ("pop", lambda s: s.pop()),
    ("pop first", lambda s: s.pop(0)),
    ("pop negative", lambda s: s.pop(-3)),
    ("pop past the end", lambda s: s.pop(10)),
    ("remove", lambda s: s.remove("fig")),
    ("remove absent", lambda s: s.remove("plum")),
    ("clear", lambda s: s.clear()),
    ("reverse", lambda s: s.reverse()),
    ("+= list", _iadd(["x", "y"])),
    ("*= 2", _imul(2)),
    ("*= 0", _imul(0)),
    ("+ list", lambda s: list(s + ["x"])),
    ("* 2", lambda s: list(s * 2)),
    ("2 *", lambda s: list(2 * s)),
    ("* -1", lambda s: list(s * -1)),
    ("== list", lambda s: (s == list(WORDS), s == WORDS[:-1], s != list(WORDS))),
    ("== tuple-free types", lambda s: (s == "pear", s == 5)),
]


def _outcome(seq, action):
    try:
        result = action(seq)
    except Exception as error:  # noqa: BLE001  (the exception type is the outcome)
        kinds = [kind for kind in (IndexError, ValueError, TypeError) if isinstance(error, kind)]
        return ("raised", kinds[0] if kinds else type(error)), list(seq)
    if isinstance(result, StringArray):
        result = list(result)
    return ("returned", result), list(seq)


@pytest.mark.parametrize("action", [case[1] for case in CASES], ids=[case[0] for case in CASES])
def test_unsorted_array_behaves_as_a_list(action):
    array = StringArray(WORDS)
    assert _outcome(array, action) == _outcome(list(WORDS), action)
    # The array's own searches still find every element where it now is.
    for position, text in enumerate(array):
        assert array.index(text) == list(array).index(text)
        assert text in array
        assert array[position] == text


@pytest.mark.parametrize("action", [_setitem(0, 5), _setitem(slice(0, 1), [5]),
                                    lambda s: s.insert(0, None), lambda s: s.append(5)])
def test_writes_take_texts_only(action):
    array = StringArray(["a"])
    with pytest.raises(TypeError):
        action(array)
    assert list(array) == ["a"]


def test_arithmetic_keeps_arrays_apart():
    a = StringArray(["x", "y"])
    b = a + StringArray(["z"])
    assert isinstance(b, StringArray) and list(b) == ["x", "y", "z"] and list(a) == ["x", "y"]
    c = a * 2
    assert isinstance(c, StringArray) and list(c) == ["x", "y", "x", "y"]
    a += ("w",)
    assert list(a) == ["x", "y", "w"] and list(b) == ["x", "y", "z"]
    assert a == StringArray(["x", "y", "w"]) and a == ("x", "y", "w")
    assert a != StringArray(["x", "y"])


def test_index_without_regard_to_case_with_bounds():
    array = StringArray(["Fig", "pear", "FIG", "fig"])
    assert array.index("fig", no_case=True) == 0
    assert array.index("fig", 1, no_case=True) == 2
    assert array.index("fIg", 3, 4, no_case=True) == 3
    with pytest.raises(ValueError):
        array.index("fig", 1, 2, no_case=True)
    assert array.index("fig", 1) == 3


# The sorted array keeps its order: each positional write is refused with a TypeError that says
# why, and the array is left as it was.
SORTED_REFUSALS = [
    ("set item", _setitem(0, "zz")),
    ("set slice", _setitem(slice(0, 2), ["a", "b"])),
    ("set extended slice", _setitem(slice(None, None, 2), ["a", "b"])),
    ("insert", lambda s: s.insert(0, "a")),
    ("reverse", lambda s: s.reverse()),
]


@pytest.mark.parametrize("action", [case[1] for case in SORTED_REFUSALS],
                         ids=[case[0] for case in SORTED_REFUSALS])
def test_sorted_array_refuses_positional_writes(action):
    array = StringArray(["pear", "Apple", "fig"], sorted=True)
    with pytest.raises(TypeError, match="sorted") as raised:
        action(array)
    assert isinstance(raised.value, KQStateError) and isinstance(raised.value, KQStringArrayError)
    assert raised.value.code == ERROR_INVALID_STATE
    assert list(array) == ["Apple", "fig", "pear"]


def test_sorted_array_takes_texts_at_their_place():
    array = StringArray(["pear", "Apple"], sorted=True)
    assert array.add("banana") == 1
    array.append("cherry")
    array.extend(["aa", "zz"])
    array += ["mango"]
    assert list(array) == ["aa", "Apple", "banana", "cherry", "mango", "pear", "zz"]
    assert array.pop(0) == "aa" and array.pop() == "zz"
    del array[1:3]
    array.remove("pear")
    assert list(array) == ["Apple", "mango"]
    assert list(array + ["b"]) == ["Apple", "b", "mango"]
    assert list(array * 2) == ["Apple", "Apple", "mango", "mango"] and (array * 2).sorted
    assert array.index("MANGO", no_case=True) == 1


# Texts equal without regard to case, and the texts UTF-16 needs care with.
COPY_CASES = [
    (["pear", "Apple", "fig"], False),
    (["apple", "Apple", "APPLE", "b", "B"], True),
    (["pear", "Apple", "apple", "\U0001F600", "\ud800", "a\0b", "", "'\"\\"], True),
    (["pear", "Apple", "apple", "\U0001F600", "\ud800", "a\0b", "", "'\"\\"], False),
    ([], True),
]


def _copies(array):
    yield "copy.copy", copy.copy(array)
    yield "copy.deepcopy", copy.deepcopy(array)
    yield "copy()", array.copy()
    for protocol in range(2, pickle.HIGHEST_PROTOCOL + 1):
        yield f"pickle {protocol}", pickle.loads(pickle.dumps(array, protocol))
    yield "repr", eval(repr(array), {"StringArray": type(array)})  # noqa: S307


@pytest.mark.parametrize("texts, sorted_", COPY_CASES)
def test_copies_are_independent_with_texts_order_and_flag(texts, sorted_):
    array = StringArray(sorted=sorted_)
    for text in texts:  # one by one: a sorted array then puts each before its equals
        array.add(text)
    expected = list(array)
    for how, duplicate in _copies(array):
        assert type(duplicate) is type(array), how
        assert list(duplicate) == expected, how
        assert duplicate.sorted == sorted_, how
        assert duplicate == array, how
        duplicate.add("zz-added")
        assert list(array) == expected, how
        del duplicate  # dropping the copy leaves the original whole
        assert list(array) == expected, how
    array.add("more")  # and usable
    assert "more" in array


def test_copy_outlives_its_original():
    array = StringArray(["a", "b"])
    duplicate = copy.copy(array)
    del array
    duplicate.add("c")
    assert list(duplicate) == ["a", "b", "c"]


@pytest.mark.parametrize("texts", [
    ["pear", b"fig", "\ud83d\ude00"],
    ["pear", "fig", 5],
    [b"pear", "fig", None],
    ["pear", "\ud800\udc00"],
])
@pytest.mark.parametrize("sorted_", [False, True])
def test_extend_checks_every_text_before_adding_any(texts, sorted_):
    array = StringArray(["x"], sorted=sorted_)
    with pytest.raises((TypeError, ValueError)) as raised:
        array.extend(texts)
    if isinstance(texts[-1], str):
        assert isinstance(raised.value, KQValueError)
    assert list(array) == ["x"]
    with pytest.raises((TypeError, ValueError)):
        StringArray(texts, sorted=sorted_)
    with pytest.raises((TypeError, ValueError)):
        array[0:1] = texts if not sorted_ else ["a"]
    assert list(array) == ["x"]


def test_threads_never_break_the_array():
    """Writers add, insert and remove while readers iterate, index and search the same array:
    no crash, every element read is a whole text that was put in, and the only exceptions are
    the documented ones (an IndexError or ValueError when an element went away meanwhile)."""
    array = StringArray([f"w{i}" for i in range(200)])
    loaded = StringArray(sorted=True)
    texts = {f"w{i}" for i in range(200)} | {f"n{i}" for i in range(50)}
    stop = threading.Event()
    wrong = []

    def writer():
        n = 0
        while not stop.is_set():
            array.append(f"n{n % 50}")
            array.insert(n % 7, f"w{n % 200}")
            del array[(n * 13) % max(len(array), 1)]
            if len(array) > 400:
                del array[100:300]
            loaded.extend([f"w{i}" for i in range(500)])  # a sorted merge (staged apart)
            loaded.clear()
            n += 1

    def reader():
        while not stop.is_set():
            try:
                for text in array:
                    if text not in texts:
                        wrong.append(text)
                if len(array):
                    array[len(array) // 2]
                array.index("w5") if "w5" in array else None
                array.count("n3")
                list(loaded)
                "w7" in loaded
            except (IndexError, ValueError):
                pass
            except Exception as error:  # noqa: BLE001
                wrong.append(error)

    threads = [threading.Thread(target=writer)] + [threading.Thread(target=reader)
                                                   for _ in range(2)]
    for thread in threads:
        thread.start()
    stop.wait(1.5)
    stop.set()
    for thread in threads:
        thread.join()
    assert wrong == []


@pytest.mark.skipif(kqstringarray.ENGINE != "native",
                    reason="the ctypes engine leaves close() beside other calls to the caller")
def test_close_beside_a_sorted_load_is_safe():
    """A sorted load orders its texts without the interpreter's lock; closing the array from
    another thread meanwhile gives ValueError (closed) in the loader, never freed memory."""
    texts = [f"w{i}" for i in range(20000)]
    outcomes = []
    for _ in range(20):
        array = StringArray(sorted=True)
        closer = threading.Thread(target=array.close)
        try:
            closer.start()
            array.extend(texts)
            outcomes.append("loaded")
        except ValueError:
            outcomes.append("closed")
        closer.join()
        with pytest.raises(ValueError):
            len(array)
    assert set(outcomes) <= {"loaded", "closed"}
