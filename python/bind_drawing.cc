// Bitmaps, their canvas and the plot marks. A bitmap's pixels are offered
// as a NumPy array that shares the bitmap's memory.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/bind_common.h"
#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/font.h"

namespace qmx::python {

namespace {

// A bitmap and the NumPy arrays that view its pixels. Resizing would move
// the pixels under those arrays, so it is refused while one is alive.
class PyBitmap {
 public:
  // Default construction owns an empty TBitmap, and the views list starts empty, so no resize is
  // blocked until pixels() is first called.
  PyBitmap() : bitmap_(std::make_unique<TBitmap>()) {}
  // Takes sole ownership of a bitmap made elsewhere, as create_mark_as_bitmap does.
  explicit PyBitmap(std::unique_ptr<TBitmap> bitmap) : bitmap_(std::move(bitmap)) {}

  TBitmap& Bitmap() { return *bitmap_; }
  const TBitmap& Bitmap() const { return *bitmap_; }

  // The view check runs before the resize, so a refused call leaves the old size and the old pixel
  // memory untouched.
  void SetSize(Integer width, Integer height) {
    if (PixelViewsAlive()) {
      RaiseWith(Errors().GraphicError,
                "the bitmap cannot change its size while a NumPy array views its pixels", py::dict());
    }
    bitmap_->SetSize(width, height);
  }

  // The pixels as a read-only (height, width, 4) uint8 array whose base is
  // the bitmap object `self`: bytes red, green, blue and 0 per pixel.
  static py::array Pixels(py::object self) {
    // The method takes the Python object rather than the C++ one because that object must become
    // the array's base; the cast recovers the wrapped PyBitmap from it.
    PyBitmap& b = self.cast<PyBitmap&>();
    const TBitmap& bm = b.Bitmap();
    const auto h = static_cast<py::ssize_t>(bm.Height());
    const auto w = static_cast<py::ssize_t>(bm.Width());
    // When the pixel storage gives a null pointer, the array is pointed at the static kNoPixels
    // instead, so NumPy never receives a null buffer.
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(bm.Pixels().data());
    static const std::uint8_t kNoPixels[4] = {};
    // Strides are in bytes: a row is w * 4, a pixel 4 and a channel 1. For width 3, pixel (x 2, y
    // 1) starts at byte 1 * 12 + 2 * 4 = 20. With self as base, the array does not copy the
    // pixels, and it keeps the bitmap and its memory alive while the array exists.
    py::array view(py::dtype::of<std::uint8_t>(), {h, w, py::ssize_t{4}}, {w * 4, py::ssize_t{4}, py::ssize_t{1}},
                   data != nullptr ? data : kNoPixels, self);
    // Python code cannot write into the bitmap through the view; drawing goes through the canvas
    // or set_pixel.
    view.attr("setflags")(py::arg("write") = false);
    b.PixelViewsAlive();  // drops the references of arrays gone, so the list stays short
    // A weak reference records the array without keeping it alive, so an array that Python drops
    // stops blocking SetSize.
    b.views_.append(py::weakref(view));
    return view;
  }

  // Keeps only the weak references whose array still exists (a dead weakref returns None when
  // called) and reports whether any remain, so it is both the query and the list's cleanup.
  bool PixelViewsAlive() {
    py::list alive;
    for (py::handle ref : views_) {
      if (!ref().is_none()) alive.append(ref);
    }
    views_ = alive;
    return py::len(views_) > 0;
  }

 private:
  std::unique_ptr<TBitmap> bitmap_;
  py::list views_;  // weak references to the arrays handed out
};

// Turns Python (x, y) pairs into the TPoint vector that the canvas takes; reserve sizes the vector
// once for long point lists.
std::vector<TPoint> Points(const std::vector<std::pair<Integer, Integer>>& points) {
  std::vector<TPoint> out;
  out.reserve(points.size());
  for (const auto& [x, y] : points) out.push_back(TPoint{x, y});
  return out;
}

void BindCanvas(py::module_& m) {
  // export_values also puts each style name, such as psSolid, directly on the module next to the
  // enum.
  py::enum_<TPenStyle>(m, "PenStyle")
      .value("psSolid", psSolid)
      .value("psDash", psDash)
      .value("psDot", psDot)
      .value("psDashDot", psDashDot)
      .value("psDashDotDot", psDashDotDot)
      .value("psClear", psClear)
      .value("psInsideFrame", psInsideFrame)
      .export_values();
  py::enum_<TBrushStyle>(m, "BrushStyle").value("bsSolid", bsSolid).value("bsClear", bsClear).export_values();
  py::enum_<TFrameStyle>(m, "FrameStyle")
      .value("fsNone", fsNone)
      .value("fsSimple", fsSimple)
      .value("fsLowered", fsLowered)
      .value("fsRaised", fsRaised)
      .value("fsEmbossed", fsEmbossed)
      .value("fsEngraved", fsEngraved)
      .export_values();

  // No constructor is bound, so from Python a TCanvas is reached only through a bitmap's canvas
  // property.
  py::class_<TCanvas>(m, "TCanvas",
                      "The drawing surface of a TBitmap (from bitmap.canvas; it keeps the bitmap alive). "
                      "Coordinates are pixels from the top-left corner (0, 0); rectangles and ellipses "
                      "exclude their right and bottom edge, lines their end point.")
      .def_property("pen_color", [](const TCanvas& c) { return c.Pen().Color(); },
                    [](TCanvas& c, TColor v) { c.Pen().SetColor(v); })
      .def_property("pen_width", [](const TCanvas& c) { return c.Pen().Width(); },
                    [](TCanvas& c, Integer v) { c.Pen().SetWidth(v); })
      .def_property("pen_style", [](const TCanvas& c) { return c.Pen().Style(); },
                    [](TCanvas& c, TPenStyle v) { c.Pen().SetStyle(v); })
      .def_property("brush_color", [](const TCanvas& c) { return c.Brush().Color(); },
                    [](TCanvas& c, TColor v) { c.Brush().SetColor(v); })
      .def_property("brush_style", [](const TCanvas& c) { return c.Brush().Style(); },
                    [](TCanvas& c, TBrushStyle v) { c.Brush().SetStyle(v); })
      .def_property("font_name", [](const TCanvas& c) { return c.Font().Name(); },
                    [](TCanvas& c, const String& v) { c.Font().SetName(v); })
      .def_property("font_size", [](const TCanvas& c) { return c.Font().Size(); },
                    [](TCanvas& c, int v) { c.Font().SetSize(v); })
      .def_property("font_color", [](const TCanvas& c) { return c.Font().Color(); },
                    [](TCanvas& c, TColor v) { c.Font().SetColor(v); })
      .def("pixel", &TCanvas::Pixel, py::arg("x"), py::arg("y"), "The colour at (x, y); clNone outside.")
      .def("set_pixel", &TCanvas::SetPixel, py::arg("x"), py::arg("y"), py::arg("color"))
      .def("move_to", &TCanvas::MoveTo, py::arg("x"), py::arg("y"))
      .def("line_to", &TCanvas::LineTo, py::arg("x"), py::arg("y"), "A line from the pen position, without its end point.")
      .def("rectangle", &TCanvas::Rectangle, py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
           "Filled with the brush, outlined with the pen; right and bottom edges at x2 - 1, y2 - 1.")
      .def("ellipse", &TCanvas::Ellipse, py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"))
      .def(
          "polygon",
          [](TCanvas& c, const std::vector<std::pair<Integer, Integer>>& points) {
            const std::vector<TPoint> p = Points(points);
            c.Polygon(p);
          },
          py::arg("points"), "A filled polygon through a sequence of (x, y).")
      .def(
          "fill_rect",
          [](TCanvas& c, Integer left, Integer top, Integer right, Integer bottom) {
            c.FillRect(TRect{left, top, right, bottom});
          },
          py::arg("left"), py::arg("top"), py::arg("right"), py::arg("bottom"), "Fills with the brush colour.")
      .def("text_out", [](TCanvas& c, Integer x, Integer y, const String& s) { c.TextOut(x, y, s); }, py::arg("x"),
           py::arg("y"), py::arg("text"), "Writes text with its top-left corner at (x, y).")
      .def(
          "text_extent",
          [](TCanvas& c, const String& s) {
            // Unpacks cx and cy into a plain tuple, so Python gets (width, height) without needing
            // a TSize type.
            const TSize size = c.TextExtent(s);
            return py::make_tuple(size.cx, size.cy);
          },
          py::arg("text"), "(width, height) of text in the current font.")
      .def("draw_mark", [](TCanvas& c, Byte mark, Integer x, Integer y) { DrawMarkOnCanvas(c, mark, x, y); },
           py::arg("mark"), py::arg("x"), py::arg("y"),
           "Draws plot mark 0..51 (or the character of code 52..255) centred on (x, y) in the pen colour.")
      .def(
          "draw_frame",
          [](TCanvas& c, TFrameStyle style, Integer left, Integer top, Integer right, Integer bottom, TColor highlight,
             TColor light, TColor shadow, TColor darkShadow, TColor simple) {
            // Forwards every argument unchanged; for any colour the caller leaves out, the
            // binding's default colour value is used.
            DrawFrame(c, style, left, top, right, bottom, highlight, light, shadow, darkShadow, simple);
          },
          py::arg("style"), py::arg("left"), py::arg("top"), py::arg("right"), py::arg("bottom"),
          py::arg("highlight") = 0x00FFFFFF, py::arg("light") = 0x00C0C0C0, py::arg("shadow") = 0x00808080,
          py::arg("dark_shadow") = 0x00404040, py::arg("simple") = 0x00000000,
          "A flat or 3-D frame inside the rectangle.")
      .def("__repr__", [](const TCanvas& c) {
        // The size shown is the clip rectangle's Right and Bottom, which match the bitmap's width
        // and height when the clip starts at (0, 0) and covers the whole bitmap.
        const TRect r = c.ClipRect();
        return "<qmx.TCanvas " + std::to_string(r.Right) + " x " + std::to_string(r.Bottom) + ">";
      });
}

}  // namespace

void BindDrawing(py::module_& m) {
  BindCanvas(m);
  // The Python TBitmap is the PyBitmap wrapper, so set_size reaches the TBitmap only through
  // PyBitmap::SetSize and its view check.
  py::class_<PyBitmap>(m, "TBitmap",
                       "A raster picture of 32-bit pixels with a canvas to draw on.\n\n"
                       "pixels() gives a read-only NumPy array of shape (height, width, 4), uint8 (red, "
                       "green, blue, 0), that shares the bitmap's memory (its base is the bitmap); the "
                       "bitmap refuses to change its size while such an array is alive.")
      .def(py::init([](Integer width, Integer height) {
             // No array can view a bitmap that is still being built, so this SetSize never meets a
             // live view; the defaults give a 0 by 0 bitmap.
             auto b = std::make_unique<PyBitmap>();
             b->SetSize(width, height);
             return b;
           }),
           py::arg("width") = 0, py::arg("height") = 0)
      .def_property_readonly("width", [](const PyBitmap& b) { return b.Bitmap().Width(); })
      .def_property_readonly("height", [](const PyBitmap& b) { return b.Bitmap().Height(); })
      .def("set_size", &PyBitmap::SetSize, py::arg("width"), py::arg("height"),
           "Changes the size (up to 65535 a side, 2^28 pixels); raises GraphicError while a pixels() array "
           "is alive.")
      .def_property_readonly(
          "canvas", [](PyBitmap& b) -> TCanvas& { return b.Bitmap().Canvas(); }, py::return_value_policy::reference_internal)
      .def("pixel", [](const PyBitmap& b, Integer x, Integer y) { return b.Bitmap().Pixel(x, y); }, py::arg("x"),
           py::arg("y"), "The colour at (x, y) as a TColor; clNone outside.")
      .def("pixels", &PyBitmap::Pixels,
           "The pixels as a read-only NumPy array (height, width, 4) of uint8 sharing the bitmap's memory.")
      .def("save_png", [](const PyBitmap& b, const PathArg& path) { b.Bitmap().SaveToPng(path.value); }, py::arg("path"),
           "Saves the picture as PNG (replacing the file only when the whole picture was written).")
      .def("__repr__", [](const PyBitmap& b) {
        return "<qmx.TBitmap " + std::to_string(b.Bitmap().Width()) + " x " + std::to_string(b.Bitmap().Height()) + ">";
      });

  m.def(
      "create_mark_as_bitmap",
      [](Byte mark, TColor markColor, TColor background, Integer margin) {
        // The new TBitmap is moved into a fresh PyBitmap that Python then owns. It has no pixel
        // views yet, so it can be resized at once. With the default margin the docstring's side is
        // 2 * 2 + 7 = 11 pixels.
        return std::make_unique<PyBitmap>(CreateMarkAsBitmap(mark, markColor, background, margin));
      },
      py::arg("mark"), py::arg("mark_color") = 0x00000000, py::arg("background") = 0x00FFFFFF, py::arg("margin") = 2,
      "A new bitmap of 2 margin + 7 pixels square with the plot mark drawn at its centre.");
  m.def("font_is_truetype", [](const String& name) { return FontIsTrueType(name); }, py::arg("font_name"),
        "True when the font is a TrueType font; raises Error for an unknown font.");
}

}  // namespace qmx::python
