import os

import pytest

import qmx


def test_text_file_is_a_context_manager_over_lines(tmp_path):
    path = tmp_path / "lines.txt"
    path.write_bytes(b"one\r\ntwo\nthree\rfour")
    with qmx.TextFile(path) as f:
        assert not f.closed and f.mode == "r"
        assert list(f) == ["one", "two", "three", "four"]
        assert f.eof
    assert f.closed
    with pytest.raises(ValueError, match="closed"):
        f.read_line()
    with qmx.TextFile(path) as f:
        assert [f.read_next_word() for _ in range(5)] == ["one", "two", "three", "four", ""]


def test_text_file_writes_crlf_and_appends(tmp_path):
    path = tmp_path / "out.txt"
    with qmx.TextFile(path, "w") as f:
        f.write("a")
        f.write_line("b")
    with qmx.TextFile(path, "a", encoding="utf-8") as f:
        f.write_line("é")
    assert path.read_bytes() == b"ab\r\n\xc3\xa9\r\n"
    assert "out.txt" in repr(f) and "closed" in repr(f)


@pytest.mark.parametrize("mode, code", [("r", 2), ("a", 2)])
def test_text_file_errors_carry_the_io_code(tmp_path, mode, code):
    with pytest.raises(qmx.InOutError) as info:
        qmx.TextFile(tmp_path / "missing.txt", mode)
    assert info.value.error_code == code
    assert isinstance(info.value, OSError) and isinstance(info.value, qmx.Error)
    with pytest.raises(qmx.InOutError) as info:
        qmx.TextFile(tmp_path / "no" / "dir.txt", "w")
    assert info.value.error_code == 3


def test_inspection(tmp_path):
    path = tmp_path / "t.txt"
    path.write_bytes(b"alpha\r\nBeta gamma\nlast")
    assert qmx.check_text_file_type(path) == qmx.tftUnknown
    (tmp_path / "u8").write_bytes(b"\xef\xbb\xbfx")
    assert qmx.check_text_file_type(tmp_path / "u8") == qmx.tftUTF8
    assert qmx.count_lines_in_text_file(path) == 3
    assert qmx.read_last_lines(path, 2) == (["Beta gamma", "last"], 3)
    assert qmx.read_last_lines(path, 5) == (["", "", "alpha", "Beta gamma", "last"], 3)
    assert qmx.detect_string_in_file(path, "gamma") == 11  # counted without the line ends
    assert qmx.detect_string_in_file(path, "gamma", max_position=10) == 0
    assert qmx.detect_string_in_file(path, "BETA", ignore_case=True) == 6
    assert qmx.find_first_match_in_text_file(path, "gam") == (6, "Beta gamma")
    assert qmx.find_first_match_in_text_file(path, "nothing") is None
    with pytest.raises(qmx.InOutError):
        qmx.count_lines_in_text_file(tmp_path / "missing")


def test_count_lines_progress_and_its_exception(tmp_path):
    path = tmp_path / "many.txt"
    path.write_bytes(b"x\n" * 3500)
    seen = []
    assert qmx.count_lines_in_text_file(path, seen.append) == 3500
    assert seen == [1000, 2000, 3000]

    def stop(count):
        raise RuntimeError("enough at %d" % count)

    with pytest.raises(RuntimeError, match="enough at 1000"):
        qmx.count_lines_in_text_file(path, stop)


def test_crlf_and_append(tmp_path):
    src = tmp_path / "in.txt"
    src.write_bytes(b"a\rb\nc\r")
    qmx.ensure_crlf_in_file(src, tmp_path / "out.txt")
    assert (tmp_path / "out.txt").read_bytes() == b"a\r\nb\nc\r\n"
    with pytest.raises(qmx.InOutError) as info:
        qmx.ensure_crlf_in_file(src, src)
    assert info.value.error_code == 5 and src.read_bytes() == b"a\rb\nc\r"
    log = tmp_path / "log.txt"
    qmx.append_to_text_file(log, "first")
    qmx.append_to_text_file(log, ["second", "third"])
    assert log.read_bytes() == b"first\r\nsecond\r\nthird\r\n"


@pytest.mark.parametrize(
    "content, status, first, second, flags",
    [
        (b"Measurement 12\n3\n1024\nTRUE FALSE FALSE TRUE\ndata", 0, 3, 1024, (True, False, False, True)),
        (b"T\r\n-5\r\n7\r\ntruefalsetrue\r\n", 0, -5, 7, (True, False, True, False)),
        (b"T\n12abc\n5\nTRUE TRUE TRUE\n", -1, 0, 0, (False, False, False, False)),
        (b"T\n1\n2\nTRUE MAYBE TRUE\n", -3, 1, 2, (True, False, False, False)),
    ],
)
def test_asc_header(tmp_path, content, status, first, second, flags):
    path = tmp_path / "h.asc"
    path.write_bytes(content)
    h = qmx.read_asc_header(path)
    assert (h.status, h.first, h.second, h.flags) == (status, first, second, flags)
    assert h.ok == (status == 0) and h.text == "T" if content.startswith(b"T\n") else True


def test_asc_header_from_bytes_gives_the_data_offset():
    data = b"Measurement 12\r\n3\r\n1024\r\nTRUE FALSE FALSE TRUE\r\n1 2 3\r\n"
    h, offset = qmx.read_asc_header_from_bytes(data)
    assert h.ok and h.text == "Measurement 12" and (h.first, h.second) == (3, 1024)
    assert data[offset:] == b"1 2 3\r\n"


@pytest.fixture
def source(tmp_path):
    path = tmp_path / "src.bin"
    path.write_bytes(os.urandom(10000))
    return path


def test_file_copy_reports_progress(tmp_path, source):
    calls = []
    assert qmx.file_copy(source, tmp_path / "dst.bin", progress=lambda done, size: calls.append((done, size)))
    assert calls == [(0, 10000), (0, 10000), (8192, 10000), (10000, 10000)]
    assert (tmp_path / "dst.bin").read_bytes() == source.read_bytes()


@pytest.fixture
def big_source(tmp_path):
    path = tmp_path / "src.bin"
    path.write_bytes(os.urandom(100_000))
    return path


def test_file_copy_aborts_when_progress_says_false(tmp_path, big_source):
    source = big_source
    dest = tmp_path / "dst.bin"
    dest.write_bytes(b"old")
    calls = []

    def progress(done, size):
        calls.append(done)
        return done < 8192

    assert qmx.file_copy(source, dest, progress=progress) is False
    assert calls == [0, 0, 8192]  # no call after the abort
    assert dest.read_bytes() == b"old"  # an existing destination stays as it was


def test_an_exception_in_copy_progress_aborts_and_propagates(tmp_path, big_source):
    source = big_source
    dest = tmp_path / "dst.bin"
    dest.write_bytes(b"old")

    def fail(done, size):
        if done >= 8192:
            raise ValueError("no more")

    with pytest.raises(ValueError, match="no more"):
        qmx.file_copy(source, dest, progress=fail)
    assert dest.read_bytes() == b"old"
    assert sorted(os.listdir(tmp_path)) == ["dst.bin", "src.bin"]  # nothing half-written left behind
    assert qmx.file_copy(source, dest)  # the abort does not stick to the next copy
    assert dest.read_bytes() == source.read_bytes()


def test_a_stop_at_the_last_report_does_not_stick_to_the_next_copy(tmp_path, big_source):
    assert qmx.file_copy(big_source, tmp_path / "a.bin", progress=lambda done, size: done < size) is False
    assert (tmp_path / "a.bin").read_bytes() == big_source.read_bytes()  # it was complete all the same
    assert qmx.file_copy(big_source, tmp_path / "b.bin")
    assert (tmp_path / "b.bin").read_bytes() == big_source.read_bytes()


def test_file_copy_failures(tmp_path, source):
    with pytest.raises(qmx.InOutError):
        qmx.file_copy(tmp_path / "missing", tmp_path / "x")
    with pytest.raises(OSError) as info:
        qmx.file_copy(source, tmp_path / "no" / "folder" / "x")
    assert info.value.status == -2
    os.mkfifo(tmp_path / "fifo")
    with pytest.raises(OSError, match="no regular file") as info:
        qmx.file_copy(tmp_path / "fifo", tmp_path / "y")
    assert info.value.status == -1 and not (tmp_path / "y").exists()


@pytest.fixture
def tree(tmp_path):
    root = tmp_path / "tree"
    (root / "sub").mkdir(parents=True)
    (root / "a.txt").write_bytes(b"a" * 100)
    (root / "sub" / "b.txt").write_bytes(b"b" * 20000)
    return root


def test_copy_tree_with_progress(tmp_path, tree):
    names = set()
    dest = tmp_path / "copy"
    assert qmx.copy_tree(tree, dest, progress=lambda done, size, name, files: names.add(os.path.basename(name)))
    assert (dest / "sub" / "b.txt").read_bytes() == b"b" * 20000
    assert names == {"a.txt", "b.txt"}


def test_copy_tree_abort_and_exception(tmp_path, tree):
    assert qmx.copy_tree(tree, tmp_path / "c1", progress=lambda *a: False) is False
    copied = [p for p in (tmp_path / "c1").rglob("*") if p.is_file()] if (tmp_path / "c1").exists() else []
    assert len(copied) < 2

    class Stop(Exception):
        pass

    def fail(*args):
        raise Stop()

    with pytest.raises(Stop):
        qmx.copy_tree(tree, tmp_path / "c2", progress=fail)
    assert qmx.copy_tree(tree, tmp_path / "c3")
    assert (tmp_path / "c3" / "sub" / "b.txt").exists()
    assert qmx.del_dir_tree(tmp_path / "c3") == "" and not (tmp_path / "c3").exists()


def test_encodings_of_the_named_file_functions(tmp_path):
    utf8 = tmp_path / "u.txt"
    utf8.write_bytes("\ufeffgrüße\nzweite Zeile\n".encode("utf-8"))
    latin = tmp_path / "l.txt"
    latin.write_bytes("grüße\n".encode("cp1252"))
    assert qmx.detect_text_encoding(utf8) == "utf-8" and qmx.detect_text_encoding(latin) == "cp1252"
    for path in (utf8, latin):
        assert qmx.find_first_match_in_text_file(path, "üß", encoding="auto") == (3, "grüße")
    assert qmx.read_last_lines(utf8, 2, encoding="utf-8") == (["grüße", "zweite Zeile"], 2)
    assert qmx.read_last_lines(utf8, 1)[0] == ["zweite Zeile"]
    with qmx.TextFile(utf8, encoding="auto") as f:
        assert f.read_line() == "grüße"  # the byte-order mark is skipped
    log = tmp_path / "log.txt"
    qmx.append_to_text_file(log, "€", encoding="utf-8")
    assert log.read_bytes() == "€\r\n".encode("utf-8")
    with pytest.raises(qmx.InOutError):
        qmx.append_to_text_file(log, "\u4e2d", encoding="cp1252")  # no byte for it: nothing written
    assert log.read_bytes() == "€\r\n".encode("utf-8")
    with pytest.raises(ValueError, match="encoding"):
        qmx.count_lines_in_text_file(utf8, encoding="latin-9")
    with pytest.raises(ValueError, match="encoding"):
        qmx.append_to_text_file(log, "x", encoding="auto")
