import pytest

import qmx


def test_colours_are_bgr_integers():
    c = qmx.rgb(0x12, 0x34, 0x56)
    assert c == 0x563412
    assert qmx.color_to_rgb(c) == (0x12, 0x34, 0x56)
    assert qmx.color_to_hex(0x00C0C0C0) == "00C0C0C0"
    assert qmx.hex_to_color("$00C0C0C0") == 0x00C0C0C0
    assert qmx.reverse_rgb_color(c) == 0x123456
    assert qmx.invert_color(qmx.rgb(0, 255, 10)) == qmx.rgb(255, 0, 245)


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: qmx.interpolate_color(qmx.rgb(0, 0, 0), qmx.rgb(200, 100, 50), 0.0), qmx.rgb(0, 0, 0)),
        (lambda: qmx.interpolate_color(qmx.rgb(0, 0, 0), qmx.rgb(200, 100, 50), 1.0), qmx.rgb(200, 100, 50)),
        (lambda: qmx.mean_color(qmx.rgb(0, 0, 0), qmx.rgb(200, 100, 50)), qmx.rgb(100, 50, 25)),
        (lambda: qmx.color_to_gray(qmx.rgb(255, 255, 255)), 255),
        (lambda: qmx.rgb_to_gray(0, 0, 0), 0),
        (lambda: qmx.cmy_to_rgb(0.0, 1.0, 1.0), (255, 0, 0)),
        (lambda: qmx.rgb_to_cmy(0, 255, 255), (1.0, 0.0, 0.0)),
        (lambda: qmx.cmy_to_cmyk(0.5, 0.75, 1.0)[3], 0.5),
        (lambda: qmx.color_distance(qmx.rgb(0, 0, 0), qmx.rgb(255, 255, 255)), 1.0),
        (lambda: qmx.color_distance(qmx.rgb(9, 9, 9), qmx.rgb(9, 9, 9)), 0.0),
        (lambda: qmx.wavelength_to_color(300), 0),
    ],
)
def test_conversions(call, expected):
    assert call() == pytest.approx(expected)


def test_hsi_round_trip():
    for r, g, b in [(255, 0, 0), (10, 200, 30), (90, 90, 200)]:
        h, s, i = qmx.rgb_to_hsi(r, g, b)
        back = qmx.hsi_to_rgb(h, s, i)
        assert all(abs(x - y) <= 1 for x, y in zip(back, (r, g, b)))


def test_tables_and_palettes():
    assert len(qmx.PREDEFINED_COLORS) == 47 and len(qmx.X11_COLORS) == 145
    assert len(qmx.NAMED_COLORS) >= 400
    assert set(qmx.PALETTES) == {"Geo1", "Geo2", "Geo3", "Rainbow", "Circle", "MorgenStemning", "Contrast"}
    assert qmx.PALETTES["Circle"][0] == qmx.rgb(255, 0, 0)
    name, colour = next(iter(qmx.NAMED_COLORS.items()))
    assert qmx.color_name(colour)


def test_color_array_is_one_based_and_round_trips_through_its_file(tmp_path):
    a = qmx.TColorArray()
    assert len(a) == 1000  # a new palette: Rainbow over 1000 entries
    assert a[1] == qmx.PALETTES["Rainbow"][0] and a[1000] == qmx.PALETTES["Rainbow"][-1]
    a.size = 5
    a.fill_by_interpolation([qmx.rgb(0, 0, 0), qmx.rgb(255, 255, 255)])
    assert a[5] == qmx.rgb(255, 255, 255)  # entry 1 lies just after the first anchor
    grey = [qmx.color_to_rgb(c)[0] for c in a]
    assert grey == sorted(grey) and grey[0] < 128
    a[3] = qmx.rgb(1, 2, 3)
    for bad in (0, 6, -1):
        with pytest.raises(IndexError):
            a[bad]
    assert a.color_to_index(qmx.rgb(1, 2, 3)) == (3, 0.0)
    path = tmp_path / "pal.txt"
    a.store(path)
    b = qmx.TColorArray(2)
    b.load(path)
    assert b == a and b.to_list() == list(a)
    a.mirror()
    assert a[1] == qmx.rgb(255, 255, 255) and not (a == b)
    with pytest.raises(OSError):
        b.load(tmp_path / "missing.txt")
    with pytest.raises(ValueError):
        qmx.TColorArray(0)
