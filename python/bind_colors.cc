// Colours: arithmetic and conversions on TColor integers (0x00BBGGRR), the
// named tables and palettes, and TColorArray.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/bind_common.h"
#include "qmx/colors/color_array.h"
#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"
#include "qmx/platform/graphics_types.h"

namespace qmx::python {

namespace {

// N is fixed by the table's array type, so each table gives a tuple of exactly its length, with
// each TColor as a Python int.
template <std::size_t N>
py::tuple ColorTuple(const std::array<TColor, N>& colors) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = py::int_(colors[i]);
  return t;
}

// Entries run 1..Size(). With 1000 entries, 0 and 1001 raise IndexError and 1000 passes. The index
// is returned unchanged so the check can wrap the argument of the accessor call.
Integer CheckedIndex(const TColorArray& a, Integer ix) {
  if (ix < 1 || ix > a.Size()) {
    throw py::index_error("entry " + std::to_string(ix) + " outside 1.." + std::to_string(a.Size()));
  }
  return ix;
}

// Builds a fresh list of entries 1..Size(), so __iter__ walks over a snapshot and later changes to
// the array do not show during iteration.
py::list Entries(const TColorArray& a) {
  py::list list;
  for (Integer i = 1; i <= a.Size(); ++i) list.append(py::int_(a.ColorElem(i)));
  return list;
}

void BindColorArray(py::module_& m) {
  py::class_<TColorArray>(m, "TColorArray",
                          "A palette: entries are 1-based, as in the library (a[1] .. a[len(a)]), each "
                          "a TColor integer. A new array holds 1000 entries interpolated from the Rainbow "
                          "palette. Entries outside raise IndexError. The palette's text file is written by "
                          "store() and read by load().")
      .def(py::init([](py::object size) {
             // With size None, the array keeps its default contents. Otherwise Resize decides, and
             // a false result raises ValueError.
             auto a = std::make_unique<TColorArray>();
             if (!size.is_none() && !a->Resize(size.cast<Integer>())) throw py::value_error("size must be at least 1");
             return a;
           }),
           py::arg("size") = py::none())
      .def("__len__", &TColorArray::Size)
      .def_property("size", &TColorArray::Size,
                    [](TColorArray& a, Integer n) {
                      // The same Resize rule as the constructor, so assigning a rejected size
                      // leaves Python with ValueError.
                      if (!a.Resize(n)) throw py::value_error("size must be at least 1");
                    })
      .def("__getitem__", [](const TColorArray& a, Integer ix) { return a.ColorElem(CheckedIndex(a, ix)); })
      .def("__setitem__", [](TColorArray& a, Integer ix, TColor c) { a.SetColorElem(CheckedIndex(a, ix), c); })
      .def("__iter__", [](const TColorArray& a) { return py::iter(Entries(a)); })
      .def("to_list", &Entries, "The entries 1..size as a list.")
      .def("fill", &TColorArray::Fill, py::arg("color"), "Every entry set to color.")
      .def(
          "fill_by_interpolation",
          [](TColorArray& a, const std::vector<TColor>& anchors, Integer levels) {
            // An empty list is rejected here, before FillByInterpolation runs. levels is passed
            // through unchanged, with 0 as the default.
            if (anchors.empty()) throw py::value_error("at least one anchor colour");
            a.FillByInterpolation(levels, anchors);
          },
          py::arg("anchors"), py::arg("levels") = 0,
          "Entries blended between the anchor colours (entry 1 just after the first anchor, the last "
          "entry the last anchor); "
          "levels > 0 makes that many bands of constant colour.")
      .def(
          "color_to_index",
          [](const TColorArray& a, TColor color) {
            // ColorToIndex writes the distance through its reference argument, so it starts at 0
            // and is returned with the index.
            Double distance = 0;
            const Integer ix = a.ColorToIndex(color, distance);
            return py::make_tuple(ix, distance);
          },
          py::arg("color"), "The (1-based index, distance) of the entry nearest to color.")
      .def("mirror", &TColorArray::MirrorColors, "Reverses the order of the entries.")
      .def("invert", &TColorArray::InvertColors, "Inverts every entry's colour.")
      .def("__eq__", [](const TColorArray& a, const TColorArray& b) { return a.IsEqual(b); })
      .def(
          "store",
          [](const TColorArray& a, const PathArg& path, Integer first, py::object last) {
            // With last None, the range runs to the current Size(). first defaults to 1, so
            // store(path) writes every entry.
            const Integer upTo = last.is_none() ? a.Size() : last.cast<Integer>();
            if (!a.StoreOnFile(first, upTo, path.value)) {
              // Setting the interpreter's error and then throwing error_already_set raises a
              // built-in OSError carrying this message and the path as UTF-8.
              PyErr_SetString(PyExc_OSError, ("cannot write the palette file " + ToUtf8(path.value)).c_str());
              throw py::error_already_set();
            }
          },
          py::arg("path"), py::arg("first") = 1, py::arg("last") = py::none(),
          "Writes entries first..last (1-based; default all) to a palette file; raises OSError on failure.")
      .def(
          "load",
          [](TColorArray& a, const PathArg& path, bool adjustSize) {
            // adjust_size is passed through as it stands, and a false result from LoadFromFile
            // becomes OSError in the same way as in store().
            if (!a.LoadFromFile(path.value, adjustSize)) {
              PyErr_SetString(PyExc_OSError, ("cannot read the palette file " + ToUtf8(path.value)).c_str());
              throw py::error_already_set();
            }
          },
          py::arg("path"), py::arg("adjust_size") = true,
          "Reads a palette file (with adjust_size the array takes the file's size); raises OSError when "
          "the file cannot be read or is damaged.")
      .def("__repr__", [](const TColorArray& a) {
        return "<qmx.TColorArray size=" + std::to_string(a.Size()) + ">";
      });
}

}  // namespace

void BindColors(py::module_& m) {
  // The two special values are exported as plain ints, so Python can compare them with any TColor.
  m.attr("clNone") = py::int_(clNone);
  m.attr("clDefault") = py::int_(clDefault);
  m.def("rgb", [](Integer r, Integer g, Integer b) { return RGBToColor(r, g, b); }, py::arg("r"), py::arg("g"),
        py::arg("b"), "The TColor of red, green and blue 0..255: r | g << 8 | b << 16.");
  m.def("color_to_rgb", [](TColor c) { return py::make_tuple(RedOf(c), GreenOf(c), BlueOf(c)); }, py::arg("color"),
        "(red, green, blue) of a TColor.");
  m.def("interpolate_color", &InterpolateColor, py::arg("color1"), py::arg("color2"), py::arg("fraction"),
        "The colour at fraction 0..1 between two colours.");
  m.def("interpolate_3_colors", &Interpolate3Colors, py::arg("color1"), py::arg("color2"), py::arg("color3"),
        py::arg("fraction"), "The colour at fraction 0..1 along three colours.");
  m.def("mean_color", &MeanColor, py::arg("color1"), py::arg("color2"), "The colour halfway between two colours.");
  m.def("reverse_rgb_color", &ReverseRGBColor, py::arg("color"), "Red and blue swapped.");
  m.def("invert_color", &InvertColor, py::arg("color"), "Each of red, green and blue replaced by 255 minus it.");
  m.def("color_to_hex", &ColorToHexStr, py::arg("color"), "The colour as hexadecimal text.");
  m.def("hex_to_color", [](const String& s) { return HexStrToColor(s); }, py::arg("text"),
        "The colour of a hexadecimal text (as color_to_hex writes it).");
  m.def(
      "hsi_to_rgb",
      [](Double h, Double s, Double i) {
        // The outputs start at 0 and are filled through the reference arguments of the conversion.
        Integer r = 0, g = 0, b = 0;
        HSItoRGB(h, s, i, r, g, b);
        return py::make_tuple(r, g, b);
      },
      py::arg("hue"), py::arg("saturation"), py::arg("intensity"), "(r, g, b) of hue, saturation, intensity.");
  m.def(
      "rgb_to_hsi",
      [](Integer r, Integer g, Integer b) {
        Double h = 0, s = 0, i = 0;
        RGBtoHSI(r, g, b, h, s, i);
        return py::make_tuple(h, s, i);
      },
      py::arg("r"), py::arg("g"), py::arg("b"), "(hue, saturation, intensity) of r, g, b.");
  m.def(
      "cmy_to_rgb",
      [](Double c, Double mm, Double y) {
        // The outputs are Byte, so each component comes back as an int 0..255.
        Byte r = 0, g = 0, b = 0;
        CMYtoRGB(c, mm, y, r, g, b);
        return py::make_tuple(r, g, b);
      },
      py::arg("c"), py::arg("m"), py::arg("y"), "(r, g, b) of cyan, magenta, yellow 0..1.");
  m.def(
      "rgb_to_cmy",
      [](Byte r, Byte g, Byte b) {
        Double c = 0, mm = 0, y = 0;
        RGBtoCMY(r, g, b, c, mm, y);
        return py::make_tuple(c, mm, y);
      },
      py::arg("r"), py::arg("g"), py::arg("b"), "(c, m, y) 0..1 of r, g, b.");
  m.def(
      "cmy_to_cmyk",
      [](Double c, Double mm, Double y) {
        // The tuple returns c, mm and y as they stand after the call, together with the computed
        // k.
        Double k = 0;
        CMYtoCMYK(c, mm, y, k);
        return py::make_tuple(c, mm, y, k);
      },
      py::arg("c"), py::arg("m"), py::arg("y"), "(c, m, y, k) with the black part taken out.");
  m.def(
      "cmyk_to_cmy",
      [](Double c, Double mm, Double y, Double k) {
        // As in cmy_to_cmyk, the tuple carries the three components as they stand after the call.
        CMYKtoCMY(c, mm, y, k);
        return py::make_tuple(c, mm, y);
      },
      py::arg("c"), py::arg("m"), py::arg("y"), py::arg("k"), "(c, m, y) with the black part put back.");
  m.def("rgb_to_gray", &RGBtoGray, py::arg("r"), py::arg("g"), py::arg("b"), "The grey level 0..255.");
  m.def("color_to_gray", &ColorToGray, py::arg("color"), "The grey level 0..255 of a colour.");
  m.def("color_to_gray_color", &ColorToGrayColor, py::arg("color"), "The grey colour of a colour.");
  m.def("color_distance", &RGBColorDistance, py::arg("color1"), py::arg("color2"),
        "The distance of two colours in RGB space, 0..1 (1 for black against white).");
  // overload_cast picks the overload of RandomColor that takes no arguments.
  m.def("random_color", py::overload_cast<>(&RandomColor), "A colour from the library's seeded generator.");
  m.def("wavelength_to_color", &WavelengthToColor, py::arg("wavelength"), py::arg("gamma") = 0.8,
        "The colour of light of a wavelength in nm (380..780; black outside).");
  m.def("color_name", &ObtainColorName, py::arg("color"), "The name of a colour in the named tables.");

  // The tables become tuples once, when the module loads, so a later change on the Python side
  // cannot reach the library's arrays.
  m.attr("PREDEFINED_COLORS") = ColorTuple(PredefinedColors);
  m.attr("X11_COLORS") = ColorTuple(X11Colors);
  py::dict named;
  // Pairs names and colours by index across the two arrays. If a name appears twice, the later
  // entry overwrites the earlier one in the dict.
  for (std::size_t i = 0; i < AllQMXColors.size(); ++i) named[TextToPy(AllQMXColorNames[i])] = py::int_(AllQMXColors[i]);
  m.attr("NAMED_COLORS") = named;
  py::dict palettes;
  // Each palette becomes a tuple of its anchor colours, under the key given here.
  palettes["Geo1"] = ColorTuple(ColorArray_Geo1);
  palettes["Geo2"] = ColorTuple(ColorArray_Geo2);
  palettes["Geo3"] = ColorTuple(ColorArray_Geo3);
  palettes["Rainbow"] = ColorTuple(ColorArray_Rainbow);
  palettes["Circle"] = ColorTuple(ColorArray_Circle);
  palettes["MorgenStemning"] = ColorTuple(ColorArray_MorgenStemning);
  palettes["Contrast"] = ColorTuple(ColorArray_Contrast);
  m.attr("PALETTES") = palettes;

  // Registers TColorArray after the functions and tables.
  BindColorArray(m);
}

}  // namespace qmx::python
