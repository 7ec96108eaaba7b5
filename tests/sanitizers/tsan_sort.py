#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports by where their two accesses come from.

Run the TSan build's tests with TSAN_OPTIONS=log_path=/tmp/tsan/r (each process writes r.<pid>), then:

    tests/sanitizers/tsan_sort.py /tmp/tsan/r

It prints how many reports have a frame of our code on neither, one or both accesses, and then the
reports with our code on both accesses, grouped by the first frame of ours on each side, with one file
that holds an example. Those are the ones to read: a report with our code on one side only is data
handed over inside a library (for Qt 5: queued calls, posted events and the scene graph's
synchronisation, whose locks ThreadSanitizer cannot see).
"""
import collections
import glob
import re
import sys

OUR_FRAME = re.compile(r" (\.\./)?(src|zsdk|standins|sim|tests|wire|fuzz|bench|tools)/(?!libsanitizer)")
ACCESS = re.compile(r"^  (Previous )?(atomic )?(read|write|Read|Write) of size", re.M)
FRAME = re.compile(r"^\s+#\d+ (.*)$", re.M)


def first_of_ours(section):
    for frame in FRAME.findall(section):
        if OUR_FRAME.search(frame):
            place = re.search(r"(\.\./)?[a-z]+/[^ ]*:\d+", frame)
            return place.group(0) if place else frame
    return None


def reports(prefix):
    for path in sorted(glob.glob(prefix + "*")):
        with open(path, errors="replace") as log:
            for block in log.read().split("==================\n"):
                if "WARNING: ThreadSanitizer" not in block:
                    continue
                sides = [first_of_ours(s) for s in block.split("\n\n") if ACCESS.search(s)]
                yield path, sides


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    counts = collections.Counter()
    both = collections.Counter()
    example = {}
    for path, sides in reports(sys.argv[1]):
        ours = sum(1 for side in sides if side)
        counts[ours] += 1
        if ours >= 2:
            key = tuple(sorted(side for side in sides if side))
            both[key] += 1
            example.setdefault(key, path)
    total = sum(counts.values())
    print(f"{total} reports: our code on no access {counts[0]}, on one {counts[1]}, on both "
          f"{sum(v for k, v in counts.items() if k >= 2)}")
    for key, count in both.most_common():
        print(f"{count:5d}  {' | '.join(key)}  ({example[key]})")


if __name__ == "__main__":
    main()
