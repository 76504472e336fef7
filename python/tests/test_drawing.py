import numpy as np
import pytest

import qmx

RED = qmx.rgb(255, 0, 0)


def test_pixels_share_the_bitmaps_memory():
    b = qmx.TBitmap(5, 3)
    px = b.pixels()
    assert px.shape == (3, 5, 4) and px.dtype == np.uint8
    assert px.base is b
    assert not px.flags.writeable and not px.flags.owndata
    b.canvas.set_pixel(4, 2, qmx.rgb(1, 2, 3))  # drawn after the array was made
    assert px[2, 4].tolist() == [1, 2, 3, 0]
    assert b.pixel(4, 2) == qmx.rgb(1, 2, 3)
    with pytest.raises(ValueError):
        px[0, 0, 0] = 9


def test_resizing_is_refused_while_an_array_views_the_pixels():
    b = qmx.TBitmap(4, 4)
    px = b.pixels()
    view = px[1:, ::2]  # a view of the view still points into the bitmap
    del px
    with pytest.raises(qmx.GraphicError):
        b.set_size(100, 100)
    assert (b.width, b.height) == (4, 4)
    del view
    b.set_size(100, 50)
    assert b.pixels().shape == (50, 100, 4)


def test_canvas_draws_with_the_library_rules():
    b = qmx.TBitmap(10, 10)
    c = b.canvas
    c.brush_color = qmx.rgb(255, 255, 255)
    c.fill_rect(0, 0, 10, 10)
    c.pen_color = RED
    c.brush_color = qmx.rgb(0, 0, 255)
    c.rectangle(2, 2, 6, 6)  # right and bottom edges at x2 - 1, y2 - 1
    px = b.pixels()
    assert px[2, 2].tolist()[:3] == [255, 0, 0] and px[5, 5].tolist()[:3] == [255, 0, 0]
    assert px[6, 6].tolist()[:3] == [255, 255, 255]
    assert px[3, 3].tolist()[:3] == [0, 0, 255]
    c.move_to(0, 9)
    c.line_to(9, 9)  # without its end point
    assert b.pixel(8, 9) == RED and b.pixel(9, 9) == qmx.rgb(255, 255, 255)
    c.polygon([(0, 0), (3, 0), (0, 3)])
    assert b.pixel(0, 0) == RED
    assert b.pixel(50, 50) == qmx.clNone


def test_marks_and_png(tmp_path):
    m = qmx.create_mark_as_bitmap(3, RED, qmx.rgb(255, 255, 255), margin=4)
    assert (m.width, m.height) == (15, 15)
    px = m.pixels()
    assert (px[..., 0] == 255).all()  # every pixel is red or white
    assert ((px[..., 1] == 0) & (px[..., 2] == 0)).any()  # and the mark is there
    b = qmx.TBitmap(20, 20)
    b.canvas.pen_color = RED
    b.canvas.draw_mark(1, 10, 10)
    assert (b.pixels()[..., 0] == 255).any()
    path = tmp_path / "mark.png"
    m.save_png(path)
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with pytest.raises(qmx.Error):
        m.save_png(tmp_path / "no" / "such" / "folder.png")


def test_text_needs_a_known_font():
    assert qmx.font_is_truetype("DejaVu Sans")
    b = qmx.TBitmap(100, 30)
    w, h = b.canvas.text_extent("Hello")
    assert w > 0 and h > 0
