#!/usr/bin/env python3
"""Speed goals of the Python module, each against a named anchor in the same run.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_speed.py

CPU time (time.process_time), the best of several repetitions. Goals:
  - CRC-32 of a 64 MiB bytes object at least 2x faster than zlib.crc32;
  - TGrep over 10 MiB of 80-character lines no slower than Python's re, for
    the four patterns of the C++ speed goals (every line asked whether the
    pattern occurs in it; both engines must find the same lines);
  - a bitmap's pixels as NumPy without a copy: the array's base is the
    bitmap, it shares the bitmap's memory, and taking it costs the same for
    a 16-megapixel bitmap as for a tiny one.
Exits 1 when a goal is missed.
"""
import random
import re
import sys
import time
import zlib

import qmx

REPEAT = 5


def cpu_time(func, repeat=REPEAT):
    best = float("inf")
    result = None
    for _ in range(repeat):
        start = time.process_time()
        result = func()
        best = min(best, time.process_time() - start)
    return best, result


results = []


def goal(label, project, anchor, limit):
    ratio = project / anchor if anchor > 0 else float("inf")
    met = ratio <= limit
    results.append(met)
    print("%-62s %9.4f s %9.4f s  ratio %6.3f  goal <= %-5g %s"
          % (label, project, anchor, ratio, limit, "met" if met else "MISSED"))


def crc32_goal():
    data = random.Random(1).randbytes(64 * 1024 * 1024)
    t_qmx, c1 = cpu_time(lambda: qmx.crc32(data))
    t_zlib, c2 = cpu_time(lambda: zlib.crc32(data))
    assert c1 == c2, "qmx.crc32 and zlib.crc32 disagree"
    goal("CRC-32 of 64 MiB bytes: qmx.crc32 vs zlib.crc32 (2x faster)", t_qmx, t_zlib, 0.5)


def grep_corpus():
    # 10 MiB of random lower-case letters with a few planted matches, as the
    # C++ benchmark builds it, cut into lines of 80 characters.
    rng = random.Random(4711)
    size, width = 10 * 1024 * 1024, 80
    text = bytearray(rng.choices(b"abcdefghijklmnopqrstuvwxyz", k=size))
    for i in range(12):
        line = (i * 7919 + 13) * (size // width) // (12 * 7919 + 13)
        at = line * width + 20
        text[at:at + 5] = b"4711x"
        text[at + 30:at + 42] = b"find-me-here"
    s = text.decode("ascii")
    return [s[i:i + width] for i in range(0, size, width)]


def grep_goals():
    lines = grep_corpus()
    for pattern in ["find-me-here", "a.*b", "[0-9]+x", "q[aeiou]+z"]:
        g = qmx.TGrep(pattern)
        rx = re.compile(pattern)
        t_qmx, found = cpu_time(lambda: g.matching(lines), 3)
        t_loop, count = cpu_time(lambda: sum(1 for line in lines if g.match_string(line)), 3)
        t_re, expected = cpu_time(lambda: [line for line in lines if rx.search(line)], 3)
        assert found == expected and count == len(expected), "TGrep and re disagree on " + pattern
        goal("TGrep.matching vs re, 10 MiB of 80-char lines: %s" % pattern, t_qmx, t_re, 1.0)
        print("%-62s %9.4f s (one match_string call per line, for comparison)" % ("", t_loop))


def pixels_goal():
    import numpy as np

    big = qmx.TBitmap(4096, 4096)
    small = qmx.TBitmap(4, 4)
    px = big.pixels()
    ok = px.base is big and not px.flags.owndata and px.shape == (4096, 4096, 4)
    big.canvas.set_pixel(4095, 4095, qmx.rgb(7, 8, 9))  # drawn after the array was taken
    ok = ok and px[4095, 4095].tolist() == [7, 8, 9, 0]
    del px

    def take(b, n=200):
        for _ in range(n):
            b.pixels()

    t_big, _ = cpu_time(lambda: take(big))
    t_small, _ = cpu_time(lambda: take(small))
    copy_time, _ = cpu_time(lambda: np.array(big.pixels()), 3)
    print("pixels(): 16 Mpixel bitmap %.2f us, 16-pixel bitmap %.2f us per call; a copy would take %.0f us"
          % (t_big / 200 * 1e6, t_small / 200 * 1e6, copy_time * 1e6))
    if not ok:
        print("pixels(): the array is not a view of the bitmap: MISSED")
    results.append(ok)
    goal("TBitmap.pixels() on 4096 x 4096 vs on 4 x 4 (no copy)", t_big, t_small, 3.0)


if __name__ == "__main__":
    print("qmx module:", qmx.__file__, " python:", sys.executable)
    crc32_goal()
    grep_goals()
    pixels_goal()
    sys.exit(0 if all(results) else 1)
