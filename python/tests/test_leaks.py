# Exceptions raised inside library callbacks (and the library's own errors)
# must not leak: each exception here carries a 64 KiB payload, so a leaked
# exception object, traceback or frame would show in the resident size.
import gc
import os

import pytest

import qmx

PAYLOAD = 64 * 1024


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class Payload(Exception):
    def __init__(self):
        super().__init__("callback failed")
        self.blob = bytearray(PAYLOAD)


def raise_payload(*args):
    raise Payload()


@pytest.fixture
def workload(tmp_path):
    src = tmp_path / "src.bin"
    src.write_bytes(os.urandom(20000))
    lines = tmp_path / "lines.txt"
    lines.write_bytes(b"x\n" * 1500)
    (tmp_path / "tree").mkdir()
    (tmp_path / "tree" / "f").write_bytes(b"y" * 100)
    array = qmx.TStringArray(1, 50)
    for r in range(1, 51):
        array[1, r] = str(51 - r)
    html = qmx.THtmlProducer("<#a> <#b>", raise_payload)

    def once(i):
        for call in (
            lambda: array.sort(1, progress=raise_payload),
            html.convert,
            lambda: qmx.file_copy(src, tmp_path / "dst.bin", progress=raise_payload),
            lambda: qmx.copy_tree(tmp_path / "tree", tmp_path / ("t%d" % (i % 2)), progress=raise_payload),
            lambda: qmx.count_lines_in_text_file(lines, raise_payload),
        ):
            with pytest.raises(Payload):
                call()
        with pytest.raises(qmx.GrepError):
            qmx.TGrep("[]")
        with pytest.raises(qmx.InOutError):
            qmx.TextFile(tmp_path / "missing")

    return once


def test_exceptions_from_callbacks_do_not_leak(workload):
    for i in range(200):  # warm-up: allocator pools, caches
        workload(i)
    gc.collect()
    before = resident_bytes()
    rounds = 2000
    for i in range(rounds):
        workload(i)
    gc.collect()
    growth = resident_bytes() - before
    # One leaked payload per round would be 2000 * 5 * 64 KiB = 640 MiB.
    assert growth < 16 * 1024 * 1024, "resident size grew by %d bytes" % growth
