import array
import hashlib
import os
import zlib

import numpy as np
import pytest

import qmx

CHECK = b"123456789"


@pytest.mark.parametrize(
    "func, expected",
    [
        (lambda b: qmx.crc16(b), 0x31C3),
        (lambda b: qmx.crc16(b, qmx.crcZModem), 0x31C3),
        (lambda b: qmx.crc16(b, qmx.crcCCITT), 0x29B1),
        (lambda b: qmx.crc32(b), 0xCBF43926),
    ],
)
def test_crc_check_values(func, expected):
    assert func(CHECK) == expected


@pytest.mark.parametrize(
    "make",
    [bytes, bytearray, memoryview, lambda b: array.array("B", b), lambda b: np.frombuffer(b, dtype=np.uint8)],
)
def test_every_bytes_like_object_gives_the_same_checksums(make):
    data = os.urandom(100_003)
    obj = make(data)
    assert qmx.crc32(obj) == zlib.crc32(data)
    assert qmx.sha1(obj) == hashlib.sha1(data).digest()
    assert qmx.crc16(obj, qmx.crcCCITT) == qmx.crc16(data, qmx.crcCCITT)


def test_crc_running_values_continue_over_pieces():
    data = os.urandom(200_000)
    for cut in (0, 1, 77, 65_536, 199_999):
        assert qmx.crc32(data[cut:], qmx.crc32(data[:cut])) == zlib.crc32(data)
        for mode in (qmx.crcZModem, qmx.crcCCITT):
            assert qmx.crc16(data[cut:], mode, qmx.crc16(data[:cut], mode)) == qmx.crc16(data, mode)


def test_non_contiguous_and_non_buffer_inputs_are_refused():
    strided = np.arange(100, dtype=np.uint8)[::2]
    with pytest.raises((BufferError, ValueError)):
        qmx.crc32(strided)
    with pytest.raises(TypeError):
        qmx.crc32("text is not bytes")


@pytest.mark.parametrize(
    "message, digest",
    [
        (b"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"),
        (b"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"),
        (b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"),
        (b"a" * 1_000_000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"),
    ],
)
def test_sha1_standard_messages(message, digest):
    assert qmx.sha1(message).hex() == digest
    assert qmx.SHA1(message).hexdigest() == digest.upper()


def test_sha1_object_is_incremental_and_digest_does_not_end_it():
    s = qmx.SHA1()
    s.update(b"ab")
    early = s.copy()
    assert s.digest() == hashlib.sha1(b"ab").digest()
    s.update(b"c")  # digest() left the computation going
    assert s.digest() == hashlib.sha1(b"abc").digest()
    assert early.digest() == hashlib.sha1(b"ab").digest()
    assert qmx.sha1_hex(s.digest()) == s.hexdigest()


def test_sha1_of_text_hashes_utf16le_code_units():
    for text in ["", "abc", "Grüße", "\U0001F600"]:
        assert qmx.sha1_of_text(text) == hashlib.sha1(text.encode("utf-16-le")).digest()


def test_file_checksums(tmp_path):
    data = os.urandom(50_000)
    p = tmp_path / "data.bin"
    p.write_bytes(data)
    assert qmx.crc32_of_file(p) == zlib.crc32(data)
    assert qmx.crc32_of_file(str(tmp_path / "missing")) == 0
    assert qmx.sha1_of_file(p) == hashlib.sha1(data).digest()
    with pytest.raises(qmx.StreamError):
        qmx.sha1_of_file(tmp_path / "missing")


@pytest.mark.parametrize(
    "data, text",
    [
        (b"", b"~>"),
        (b"\0\0\0\0", b"z~>"),
        (b"Man ", b"9jqo^~>"),
        (b"Man", b")6m>~>"),  # a short last group keeps its value, not zero-filled
    ],
)
def test_ascii85_known_texts(data, text):
    assert qmx.a85_encode(data) == text
    assert qmx.a85_decode(text) == data


def test_ascii85_and_rle_round_trips():
    samples = [b"", b"\xa5", b"\xa5" * 3, b"x" * 300, os.urandom(70_001), bytes(200_000) + b"\xa5\x01"]
    for data in samples:
        assert qmx.a85_decode(qmx.a85_encode(data)) == data
        assert qmx.rle_decode(qmx.rle_encode(data)) == data
    assert len(qmx.rle_encode(b"q" * 100_000)) < 2_000  # runs are coded as runs


@pytest.mark.parametrize("bad", [b"ab cd~>", b"abzcd~>"])
def test_ascii85_bad_groups_raise_unless_ignored(bad):
    with pytest.raises(ValueError):
        qmx.a85_decode(bad)
    assert isinstance(qmx.a85_decode(bad, errors="ignore"), bytes)


def test_rle_decode_of_a_cut_token_raises():
    encoded = qmx.rle_encode(b"y" * 50)
    assert encoded[0] == 0xA5
    with pytest.raises(ValueError, match="run token"):
        qmx.rle_decode(encoded[:2])
