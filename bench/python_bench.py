#!/usr/bin/env python3
"""StringArray from Python beside Python's own containers: five ratios in one run.

    w in arr            (exact, half the queries absent)   / w in a_set
    arr.index(w, no_case=True)                              / w.lower() in a_dict
    arr[i] at random i                                      / a_list[i]
    for w in arr                                            / for w in a_list
    StringArray(words, sorted=True)                         / sorted(words, key=str.lower)

Each row times both sides in turn, `--repetitions` times each, in one process, as CPU time; it
prints the medians, their spread ((slowest - fastest) / median) and the ratio of the medians, and
exits with status 1 when a ratio is above its target.  The words: `--words`
(10^5) distinct words of 3-14 letters, mixed case, one in eight with a non-ASCII letter.

usage: bench/python_bench.py [--words N] [--queries Q] [--repetitions R] [--engine native|ctypes]
With no installed package it takes the one in python/ with the libraries and module of a build
of this checkout (python/conftest.py: build/test, or build/demo); time a Release build, as
`pip install` makes (tools/python_package_check.sh leaves one in build/python/venv).
"""
import argparse
import os
import random
import statistics
import sys
import time


def import_package(engine):
    if engine:
        os.environ["KQSTRINGARRAY_ENGINE"] = engine
    try:
        import kqstringarray  # an installed package
    except ImportError:
        here = os.path.dirname(os.path.abspath(__file__))
        sys.path.insert(0, os.path.join(here, "..", "python"))
        import conftest  # noqa: F401  (points at a native build of this checkout)
        import kqstringarray
    return kqstringarray


def make_words(count, seed=2026):
    """`count` distinct words of 3-14 letters, mixed case, one in eight with a non-ASCII
    letter."""
    rng = random.Random(seed)
    plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    accents = "\u00e9\u00fc\u00df\u00c5\u0107\u0416\u03bb"
    words = set()
    while len(words) < count:
        word = [rng.choice(plain) for _ in range(rng.randint(3, 14))]
        if rng.random() < 0.125:
            word[rng.randrange(len(word))] = rng.choice(accents)
        words.add("".join(word))
    words = sorted(words)
    rng.shuffle(words)
    return words


def timed_pair(ours, theirs, repetitions):
    """The two calls timed in turn, `repetitions` times each (CPU time: on a shared machine wall
    time counts waits for a core); for each, the median and the spread."""
    times = ([], [])
    for _ in range(repetitions):
        for call, into in ((ours, times[0]), (theirs, times[1])):
            start = time.process_time()
            call()
            into.append(time.process_time() - start)
    result = []
    for series in times:
        median = statistics.median(series)
        result += [median, (max(series) - min(series)) / median]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--words", type=int, default=100_000)
    parser.add_argument("--queries", type=int, default=20_000)
    parser.add_argument("--repetitions", type=int, default=11)
    parser.add_argument("--engine", choices=["native", "ctypes"])
    args = parser.parse_args()
    kq = import_package(args.engine)
    StringArray = kq.StringArray

    rng = random.Random(7)
    words = make_words(args.words)
    absent = make_words(args.words + args.queries // 2, seed=99)
    known = set(words)
    absent = [w for w in absent if w not in known][: args.queries // 2]
    present = rng.sample(words, args.queries - len(absent))
    queries = present + absent
    rng.shuffle(queries)
    # index(no_case) queries, all present: the words with their case swapped (where that keeps
    # the length: Python's swapcase spells a sharp s as "SS").
    cased = [w.swapcase() if len(w.swapcase()) == len(w) else w for w in present]
    positions = [rng.randrange(len(words)) for _ in range(args.queries)]

    arr = StringArray(words)
    a_set = set(words)
    a_dict = {w.lower(): i for i, w in enumerate(words)}
    a_list = list(words)
    for w in queries[:2000]:  # the array builds its key index once searches repeat
        w in arr  # noqa: B015

    def arr_in():
        for w in queries:
            w in arr  # noqa: B015

    def set_in():
        for w in queries:
            w in a_set  # noqa: B015

    def arr_index():
        for w in cased:
            arr.index(w, no_case=True)

    def dict_lower():
        for w in cased:
            w.lower() in a_dict  # noqa: B015

    def arr_item():
        for i in positions:
            arr[i]  # noqa: B018

    def list_item():
        for i in positions:
            a_list[i]  # noqa: B018

    def arr_iter():
        for w in arr:
            pass

    def list_iter():
        for w in a_list:
            pass

    def arr_sorted():
        StringArray(words, sorted=True)

    def py_sorted():
        sorted(words, key=str.lower)

    rows = [
        ("w in arr / w in a_set", arr_in, set_in, 3.0),
        ("arr.index(w, no_case=True) / w.lower() in a_dict", arr_index, dict_lower, 3.0),
        ("arr[i] / a_list[i]", arr_item, list_item, 3.0),
        ("for w in arr / for w in a_list", arr_iter, list_iter, 5.0),
        ("StringArray(words, sorted=True) / sorted(words, key=str.lower)", arr_sorted,
         py_sorted, 1.0),
    ]
    print(f"kqstringarray {kq.__version__}, engine {kq.ENGINE}, Python "
          f"{sys.version.split()[0]}; {len(words)} words, {len(queries)} queries, "
          f"{args.repetitions} repetitions")
    print(f"{'row':64} {'StringArray':>18} {'Python':>18} {'ratio':>6} {'target':>6}")
    failed = False
    for name, ours, theirs, target in rows:
        # The two sides alternate, so that a change of machine load meets both.
        mine, spread_mine, other, spread_other = timed_pair(ours, theirs, args.repetitions)
        ratio = mine / other
        failed = failed or ratio > target
        print(f"{name:64} {mine * 1e3:8.2f} ms ±{spread_mine * 100:3.0f}% "
              f"{other * 1e3:8.2f} ms ±{spread_other * 100:3.0f}% {ratio:6.2f} {target:6.1f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
