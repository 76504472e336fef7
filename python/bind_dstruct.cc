// The string array (a sequence of rows), the feature matrix (cells and
// NumPy columns, its text file) and the associative array (a mapping).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/bind_common.h"
#include "qmx/dstruct/assoc_array.h"
#include "qmx/dstruct/feature_matrix.h"
#include "qmx/dstruct/string_array.h"
#include "qmx/platform/variant.h"

namespace qmx::python {

namespace {

// ---- TStringArray -----------------------------------------------------------

void CheckCell(const TStringArray& a, Integer c, Integer r) {
  // Columns run 0..NrOfColumns, because column 0 is the extra one, and rows run 1..NrOfRows. With
  // 3 columns and 5 rows, (0, 1) and (3, 5) pass, while (4, 1) and (1, 0) raise IndexError.
  if (c < 0 || c > a.NrOfColumns() || r < 1 || r > a.NrOfRows()) {
    throw py::index_error("cell (" + std::to_string(c) + ", " + std::to_string(r) + ") outside columns 0.." +
                          std::to_string(a.NrOfColumns()) + " and rows 1.." + std::to_string(a.NrOfRows()));
  }
}

// Uses the same row range as CheckCell, for places where a single integer names a whole row.
void CheckRow(const TStringArray& a, Integer r) {
  if (r < 1 || r > a.NrOfRows()) {
    throw py::index_error("row " + std::to_string(r) + " outside 1.." + std::to_string(a.NrOfRows()));
  }
}

// Only columns 1..NrOfColumns go into the tuple, so the extra column 0 never appears in a row.
// Column c lands at index c - 1: 3 columns give (col 1, col 2, col 3).
py::tuple Row(const TStringArray& a, Integer r) {
  py::tuple row(static_cast<std::size_t>(a.NrOfColumns()));
  for (Integer c = 1; c <= a.NrOfColumns(); ++c) {
    row[static_cast<std::size_t>(c - 1)] = TextToPy(a.GetString(c, r).ToString());
  }
  return row;
}

// Sets the array's progress event for the length of one call.
class PercentDoneScope {
 public:
  // With progress None the event is not set here; in both cases the destructor empties it.
  PercentDoneScope(TStringArray& a, const py::object& progress) : array_(a) {
    if (!progress.is_none()) {
      // The lambda holds its own copy of the py::object, which keeps the callable alive for as
      // long as the array may call it.
      array_.OnPercentDone = [progress](TObject*, Integer percent) { progress(percent); };
    }
  }
  // Runs on a normal return and also while an exception from Sort unwinds. Afterwards the event is
  // always empty, even if it held a handler before the call.
  ~PercentDoneScope() { array_.OnPercentDone = nullptr; }
  // Copying is deleted because two scopes would both clear the same array's event.
  PercentDoneScope(const PercentDoneScope&) = delete;
  PercentDoneScope& operator=(const PercentDoneScope&) = delete;

 private:
  TStringArray& array_;
};

void BindStringArray(py::module_& m) {
  py::class_<TStringArray>(m, "TStringArray",
                           "A two-dimensional array of short texts (up to 255 characters of Windows-1252 "
                           "each; longer texts are cut, characters without a byte become '?').\n\n"
                           "Numbering is the library's, 1-based: a[c, r] is the cell of column c (0.."
                           "columns, column 0 being the extra one) and row r (1..rows); a[r] is row r as a "
                           "tuple of columns 1..columns; len(a) is the number of rows and iteration gives "
                           "the rows in order. Cells outside raise IndexError.")
      .def(py::init([](Integer columns, Integer rows) {
             // A false Resize, which per resize's docstring means counts below 1, becomes
             // ValueError before the object reaches Python.
             auto a = std::make_unique<TStringArray>();
             if (!a->Resize(columns, rows)) throw py::value_error("columns and rows must be at least 1");
             return a;
           }),
           py::arg("columns") = 1, py::arg("rows") = 1)
      .def_property("columns", &TStringArray::NrOfColumns,
                    [](TStringArray& a, Integer n) {
                      // Changes the column count and keeps the row count. A refused resize raises
                      // ValueError here, whereas resize() returns False.
                      if (!a.Resize(n, a.NrOfRows())) throw py::value_error("cannot resize to that many columns");
                    })
      .def_property("rows", &TStringArray::NrOfRows,
                    [](TStringArray& a, Integer n) {
                      if (!a.Resize(a.NrOfColumns(), n)) throw py::value_error("cannot resize to that many rows");
                    })
      .def("resize", &TStringArray::Resize, py::arg("columns"), py::arg("rows"),
           "Sets both counts; False (nothing changed) for counts below 1.")
      .def("__len__", &TStringArray::NrOfRows)
      .def("__getitem__",
           [](const TStringArray& a, std::pair<Integer, Integer> cell) {
             // pybind11 tries the overloads in the order they are defined: a two-element tuple key
             // reaches this cell overload, and a plain int falls through to the row overload
             // below.
             CheckCell(a, cell.first, cell.second);
             return TextToPy(a.GetString(cell.first, cell.second).ToString());
           })
      .def("__getitem__",
           [](const TStringArray& a, Integer r) {
             CheckRow(a, r);
             return Row(a, r);
           })
      .def("__setitem__",
           [](TStringArray& a, std::pair<Integer, Integer> cell, const py::str& text) {
             CheckCell(a, cell.first, cell.second);
             a.SetString(cell.first, cell.second, TextFromPy(text));
           })
      .def("__iter__",
           [](const py::object& self) {
             // Every row is copied into a list before iteration starts, so the iterator is a
             // snapshot: edits or resizes made during a running loop are not seen by it.
             const auto& a = self.cast<const TStringArray&>();
             py::list rows;
             for (Integer r = 1; r <= a.NrOfRows(); ++r) rows.append(Row(a, r));
             return py::iter(rows);
           })
      .def("as_number", &TStringArray::GetAsNumber, py::arg("column"), py::arg("row"),
           "The cell read as a number ('1.5', ',' as '.', exponents); 0 for an empty or outside cell.")
      .def("add_row", &TStringArray::AddRow, "Adds an empty row at the end; returns the new number of rows.")
      .def("insert_row", &TStringArray::InsertRow, py::arg("row"), "Inserts an empty row before row (1-based).")
      .def("remove_row", &TStringArray::RemoveRow, py::arg("row"), "Removes row (1-based).")
      .def("clear", &TStringArray::Clear, "Empties every cell.")
      .def("fill", [](TStringArray& a, const String& s) { a.Fill(s); }, py::arg("text"),
           "Writes text into every cell.")
      .def(
          "sort",
          [](TStringArray& a, Integer column, Integer secondary, bool ascending, const py::object& progress) {
            // The scope is built before Sort and destroyed after it, also when progress raises, so
            // the callback is attached only for this one sort.
            PercentDoneScope scope(a, progress);
            a.Sort(column, secondary, ascending);
          },
          py::arg("column"), py::arg("secondary") = 0, py::arg("ascending") = true, py::arg("progress") = py::none(),
          "Orders the rows by column (then by secondary, 0 for none), ignoring case. The rows are "
          "re-indexed, not moved (unsort() restores the original order). progress(percent), when given, "
          "sees 0, the progress after each pass and 100; an exception it raises stops the sort and "
          "propagates, the rows then in a partly sorted order.")
      .def("unsort", &TStringArray::UnSort, "Back to the order the rows were stored in.")
      .def("commit_sorting", &TStringArray::CommitSorting, "Makes the current order the stored one.")
      .def(
          "find",
          [](const TStringArray& a, const String& text, bool matchCase, bool whole) -> std::optional<py::tuple> {
            // c and r start at 0 and are filled in by the search when it finds a cell; the four -1
            // arguments go unchanged to either search method.
            Integer c = 0, r = 0;
            const bool found = whole ? a.FindCellExact(text, matchCase, -1, -1, -1, -1, c, r)
                                     : a.FindCell(text, matchCase, -1, -1, -1, -1, c, r);
            // An empty std::optional reaches Python as None through pybind11's stl casters.
            if (!found) return std::nullopt;
            return py::make_tuple(c, r);
          },
          py::arg("text"), py::arg("match_case") = false, py::arg("whole_cell") = false,
          "The (column, row) of the first cell, row by row, that contains text (equals it with "
          "whole_cell); None when there is none.")
      .def("__repr__", [](const TStringArray& a) {
        return "<qmx.TStringArray columns=" + std::to_string(a.NrOfColumns()) +
               " rows=" + std::to_string(a.NrOfRows()) + ">";
      });
}

// ---- TFeatureMatrix -----------------------------------------------------------

void CheckFeatureCell(const TFeatureMatrix& fm, Integer fix, Integer obj) {
  // Unlike TStringArray there is no column 0 here: features and objects both run from 1 to their
  // count. With 4 features, (0, 1) and (5, 1) raise IndexError.
  if (fix < 1 || fix > fm.NFeatures() || obj < 1 || obj > fm.NObjects()) {
    throw py::index_error("cell (" + std::to_string(fix) + ", " + std::to_string(obj) + ") outside features 1.." +
                          std::to_string(fm.NFeatures()) + " and objects 1.." + std::to_string(fm.NObjects()));
  }
}

void CheckFeature(const TFeatureMatrix& fm, Integer fix) {
  if (fix < 1 || fix > fm.NFeatures()) {
    throw py::index_error("feature " + std::to_string(fix) + " outside 1.." + std::to_string(fm.NFeatures()));
  }
}

// The stored text decides whether a cell is empty. For integer and double features an empty text
// gives None, so an empty cell is never reported as a number.
py::object FeatureValue(const TFeatureMatrix& fm, Integer fix, Integer obj) {
  const String text = fm.GetFeatValStr(fix, obj);
  switch (fm.GetFeatProps(fix).FeatKind) {
    case fkInteger:
      if (text.empty()) return py::none();
      return py::int_(fm.GetFeatValInt(fix, obj));
    case fkDouble:
      if (text.empty()) return py::none();
      return py::float_(fm.GetFeatValDouble(fix, obj));
    case fkTriState:
      // Tri-state cells have no empty case; the value goes out through py::cast as a TTriState.
      return py::cast(fm.GetFeatValTriState(fix, obj));
    default:
      // String features and any other kind return the stored text as it is.
      return TextToPy(text);
  }
}

// The kind is read once and affects only bool values. The order of the checks matters because a
// Python bool is also an int.
void SetFeatureValue(TFeatureMatrix& fm, Integer fix, Integer obj, const py::handle& value) {
  const TFeatKind kind = fm.GetFeatProps(fix).FeatKind;
  if (value.is_none()) {
    // None empties the cell, for every kind, by storing an empty text.
    fm.SetFeatValStr(fix, obj, u"");
  } else if (py::isinstance<py::str>(value)) {
    // A str is stored as text whatever the feature's kind; the matrix decides whether that kind
    // accepts it.
    fm.SetFeatValStr(fix, obj, TextFromPy(value));
  } else if (py::isinstance<TTriState>(value)) {
    fm.SetFeatValTriState(fix, obj, value.cast<TTriState>());
  } else if (py::isinstance<py::bool_>(value) && (kind == fkTriState || kind == fkString)) {
    fm.SetFeatValTriState(fix, obj, value.cast<bool>() ? tsTrue : tsFalse);
  } else if (py::isinstance<py::int_>(value) || (py::isinstance<py::bool_>(value))) {
    // An int beyond the 64-bit range fails this cast with pybind11's cast error.
    fm.SetFeatValint(fix, obj, value.cast<std::int64_t>());
  } else if (py::isinstance<py::float_>(value)) {
    const double x = value.cast<double>();
    // NaN empties the cell, which matches column() returning NaN for empty double cells, so a
    // column read and written back keeps its empty cells.
    if (std::isnan(x)) {
      fm.SetFeatValStr(fix, obj, u"");
    } else {
      fm.SetFeatValDouble(fix, obj, x);
    }
  } else {
    // Lists, tuples and other types end here; set_column turns array elements into plain Python
    // values with tolist() before they arrive.
    throw py::type_error("a feature value is None, str, int, float, bool or TriState");
  }
}

// A feature's values as a NumPy array: int64 (integer features), float64
// (double features, empty cells NaN), int8 (tri-state: 0 false, 1 true, 2
// undefined), or an object array of str (other kinds).
py::object Column(const TFeatureMatrix& fm, Integer fix, const py::object& empty) {
  // Only the feature is checked. With no objects, n is 0 and the result is an empty array of the
  // kind's dtype.
  CheckFeature(fm, fix);
  const auto n = static_cast<py::ssize_t>(fm.NObjects());
  switch (fm.GetFeatProps(fix).FeatKind) {
    case fkInteger: {
      py::array_t<std::int64_t> out(n);
      // Unchecked access skips bounds checks; o - 1 runs over 0..n-1, exactly the array's length.
      auto v = out.mutable_unchecked<1>();
      for (Integer o = 1; o <= fm.NObjects(); ++o) {
        if (fm.GetFeatValStr(fix, o).empty()) {
          // int64 has no empty marker, so an empty cell either raises ValueError naming the object
          // or takes the value of empty. With empty=-1 and object 2 empty, a 3-object column reads
          // [v1, -1, v3].
          if (empty.is_none()) {
            throw py::value_error("feature " + std::to_string(fix) + " is empty for object " + std::to_string(o) +
                                  "; pass empty= for such cells");
          }
          v(o - 1) = empty.cast<std::int64_t>();
        } else {
          v(o - 1) = fm.GetFeatValInt(fix, o);
        }
      }
      return out;
    }
    case fkDouble: {
      py::array_t<double> out(n);
      auto v = out.mutable_unchecked<1>();
      // The fill value is fixed once before the loop: NaN by default, otherwise empty converted to
      // double, so empty=0 turns empty cells into 0.0.
      const double fill = empty.is_none() ? std::numeric_limits<double>::quiet_NaN() : empty.cast<double>();
      for (Integer o = 1; o <= fm.NObjects(); ++o) {
        v(o - 1) = fm.GetFeatValStr(fix, o).empty() ? fill : fm.GetFeatValDouble(fix, o);
      }
      return out;
    }
    case fkTriState: {
      py::array_t<std::int8_t> out(n);
      auto v = out.mutable_unchecked<1>();
      // Each TTriState is narrowed to int8, giving the codes listed in the comment above Column.
      for (Integer o = 1; o <= fm.NObjects(); ++o) v(o - 1) = static_cast<std::int8_t>(fm.GetFeatValTriState(fix, o));
      return out;
    }
    default: {
      // An object array holds Python str objects and has no raw buffer to fill, so each element is
      // set through the array's own __setitem__.
      py::array out(py::dtype("O"), std::vector<py::ssize_t>{n});
      for (Integer o = 1; o <= fm.NObjects(); ++o) {
        out.attr("__setitem__")(o - 1, TextToPy(fm.GetFeatValStr(fix, o)));
      }
      return out;
    }
  }
}

void SetColumn(TFeatureMatrix& fm, Integer fix, const py::object& values) {
  CheckFeature(fm, fix);
  // asarray followed by tolist turns any array-like, NumPy arrays included, into plain Python
  // objects. A NumPy int64 thus becomes an int that the isinstance checks below and in
  // SetFeatureValue recognise.
  const py::sequence seq = py::module_::import("numpy").attr("asarray")(values).attr("tolist")();
  // The length must equal the object count exactly, and nothing is written when it differs: 4
  // values for 5 objects raise ValueError.
  if (static_cast<Integer>(py::len(seq)) != fm.NObjects()) {
    throw py::value_error("the column has " + std::to_string(py::len(seq)) + " values, the matrix " +
                          std::to_string(fm.NObjects()) + " objects");
  }
  const TFeatKind kind = fm.GetFeatProps(fix).FeatKind;
  // Each cell is written as soon as its value is checked, so an error at object k leaves objects
  // 1..k-1 already changed.
  for (Integer o = 1; o <= fm.NObjects(); ++o) {
    py::object v = seq[static_cast<std::size_t>(o - 1)];
    // Plain ints 0, 1 and 2 are read as the tri-state codes that column() returns, so [0, 2, 1]
    // stores false, undefined, true. Bools are excluded here and go to SetFeatureValue, which maps
    // them to tsTrue or tsFalse.
    if (kind == fkTriState && py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
      const auto t = v.cast<std::int64_t>();
      if (t < 0 || t > 2) throw py::value_error("a tri-state value is 0, 1 or 2");
      fm.SetFeatValTriState(fix, o, static_cast<TTriState>(t));
    } else if (kind == fkDouble && py::isinstance<py::int_>(v)) {
      fm.SetFeatValDouble(fix, o, v.cast<double>());
    } else {
      SetFeatureValue(fm, fix, o, v);
    }
  }
}

// Copies the feature's properties into a plain dict, with the name and comment converted from
// their ShortString form to Python text.
py::dict FeatureProps(const TFeatureMatrix& fm, Integer fix) {
  CheckFeature(fm, fix);
  const TFeatProps p = fm.GetFeatProps(fix);
  py::dict d;
  d["number"] = p.FeatNum;
  d["name"] = TextToPy(p.FeatName.ToString());
  d["kind"] = p.FeatKind;
  d["comment"] = TextToPy(p.Comment.ToString());
  d["preset_values"] = TextToPy(p.PresetValues);
  // The cast makes Python see True or False rather than the stored flag's own type.
  d["sorted"] = static_cast<bool>(p.Sorted);
  return d;
}

void BindFeatureMatrix(py::module_& m) {
  // export_values also puts fkInteger and the other kinds directly on the module.
  py::enum_<TFeatKind>(m, "FeatKind", "The kind of a feature's values.")
      .value("fkUndefined", fkUndefined)
      .value("fkInteger", fkInteger)
      .value("fkDouble", fkDouble)
      .value("fkString", fkString)
      .value("fkTriState", fkTriState)
      .export_values();

  py::class_<TFeatureMatrix>(m, "TFeatureMatrix",
                             "A table of objects and their typed features, with its own text file.\n\n"
                             "Features and objects are 1-based, as in the library: fm[f, o] is the "
                             "value of feature f for object o (int, float, TriState or str by the feature's "
                             "kind; None for an empty numeric cell). Cells outside raise IndexError; values "
                             "the kind does not take raise DStructError.")
      .def(py::init([](Integer features, Integer objects) {
             auto fm = std::make_unique<TFeatureMatrix>();
             if (!fm->Resize(features, objects)) throw py::value_error("cannot make a matrix of that size");
             return fm;
           }),
           py::arg("features") = 0, py::arg("objects") = 0)
      .def_property("features", &TFeatureMatrix::NFeatures, &TFeatureMatrix::SetNFeatures)
      .def_property("objects", &TFeatureMatrix::NObjects, &TFeatureMatrix::SetNObjects)
      .def("resize", &TFeatureMatrix::Resize, py::arg("features"), py::arg("objects"))
      .def("clear", &TFeatureMatrix::Clear)
      .def(
          "set_feature",
          [](TFeatureMatrix& fm, Integer fix, const String& name, TFeatKind kind, const String& comment,
             const String& presetValues, bool sorted, Integer number) {
            // The feature number is checked before anything is built, so a bad number raises
            // IndexError and changes nothing.
            CheckFeature(fm, fix);
            TFeatProps p;
            p.FeatNum = number;
            // The name and comment are held in ShortString<20> and ShortString<60>; per the
            // docstring, only that many characters are kept.
            p.FeatName = ShortString<20>(name);
            p.FeatKind = kind;
            p.Comment = ShortString<60>(comment);
            p.PresetValues = presetValues;
            p.Sorted = sorted;
            // The whole property record is replaced, so an argument left out resets that property
            // to its default instead of keeping the old value.
            fm.SetFeatProps(fix, p);
          },
          py::arg("feature"), py::arg("name"), py::arg("kind"), py::arg("comment") = u"",
          py::arg("preset_values") = u"", py::arg("sorted") = false, py::arg("number") = 0,
          "Describes feature (1-based): name (20 characters kept), kind, comment (60), free preset text, "
          "sorted flag and a number of the caller's.")
      .def("feature", &FeatureProps, py::arg("feature"),
           "The description of feature (1-based) as a dict: number, name, kind, comment, preset_values, sorted.")
      .def("find_feature", [](const TFeatureMatrix& fm, const String& name) { return fm.FindFeatName(name); },
           py::arg("name"), "The 1-based number of the feature called name, 0 when none is.")
      .def("__getitem__",
           [](const TFeatureMatrix& fm, std::pair<Integer, Integer> cell) {
             CheckFeatureCell(fm, cell.first, cell.second);
             return FeatureValue(fm, cell.first, cell.second);
           })
      .def("__setitem__",
           [](TFeatureMatrix& fm, std::pair<Integer, Integer> cell, const py::object& value) {
             CheckFeatureCell(fm, cell.first, cell.second);
             SetFeatureValue(fm, cell.first, cell.second, value);
           })
      .def("text", [](const TFeatureMatrix& fm, Integer f, Integer o) {
             // Returns the raw stored string, unlike [] which converts by kind: an empty numeric
             // cell gives '' here and None there.
             CheckFeatureCell(fm, f, o);
             return TextToPy(fm.GetFeatValStr(f, o));
           }, py::arg("feature"), py::arg("object"), "The stored text of a cell.")
      .def("column", &Column, py::arg("feature"), py::arg("empty") = py::none(),
           "The values of feature (1-based) for objects 1..objects as a NumPy array: int64 for integer "
           "features (empty cells need empty=), float64 for double features (empty cells NaN, or empty=), "
           "int8 for tri-state ones (0 false, 1 true, 2 undefined), an object array of str otherwise.")
      .def("set_column", &SetColumn, py::arg("feature"), py::arg("values"),
           "Stores one value per object from an array-like of the matrix's object count (NaN and None "
           "empty a cell).")
      .def("save", [](const TFeatureMatrix& fm, const PathArg& path) { fm.Save(path.value); }, py::arg("path"),
           "Writes the matrix to its text file. Raises InOutError when the file cannot be written.")
      .def(
          "load",
          [](TFeatureMatrix& fm, const PathArg& path) {
            // Load reports through its status: 0 is success, -1 a missing file, -2 no feature
            // data, and any other value a malformed file.
            const Integer status = fm.Load(path.value);
            if (status == -1) {
              // An (errno, message, filename) tuple gives the FileNotFoundError its errno,
              // strerror and filename attributes; error_already_set then passes that pending
              // exception on to Python.
              PyErr_SetObject(PyExc_FileNotFoundError,
                              py::make_tuple(ENOENT, "No such file", TextToPy(path.value)).ptr());
              throw py::error_already_set();
            }
            if (status == -2) throw py::value_error("no feature data in the file");
            if (status != 0) throw py::value_error("the file is malformed; the matrix holds what was read before the error");
          },
          py::arg("path"),
          "Reads the matrix from its text file. Raises FileNotFoundError for a missing file (the matrix "
          "unchanged), ValueError for a file without feature data or a malformed one (the matrix then "
          "holds what was read).")
      .def("__repr__", [](const TFeatureMatrix& fm) {
        return "<qmx.TFeatureMatrix features=" + std::to_string(fm.NFeatures()) +
               " objects=" + std::to_string(fm.NObjects()) + ">";
      });
}

// ---- TAssocArray ---------------------------------------------------------------

py::object VariantToPy(const Variant& v) {
  // Empty and Null both become None; the callers test for Null beforehand, because there it means
  // a missing key.
  switch (v.VarType()) {
    case varEmpty:
    case varNull:
      return py::none();
    case varBoolean:
      return py::bool_(*v.As<bool>());
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return py::float_(v.ToDouble());
    // UInt64 is read as unsigned so that values above the int64 range keep their size; every other
    // type goes through ToInt64 in the default branch.
    case varUInt64:
      return py::int_(*v.As<std::uint64_t>());
    case varString:
      return TextToPy(*v.As<String>());
    default:
      return py::int_(v.ToInt64());
  }
}

Variant VariantFromPy(const py::handle& value) {
  if (value.is_none()) return Variant();  // Empty: Resolve gives Null only for a missing key
  // bool is tested before int because a Python bool is also an int; otherwise True would be stored
  // as the integer 1.
  if (py::isinstance<py::bool_>(value)) return Variant(value.cast<bool>());
  // An int outside the int64 range fails the cast. It is rethrown as std::overflow_error, which
  // pybind11 turns into OverflowError, for example for 2**63.
  if (py::isinstance<py::int_>(value)) {
    try {
      return Variant(value.cast<std::int64_t>());
    } catch (const py::cast_error&) {
      throw std::overflow_error("an integer value must fit 64 bits");
    }
  }
  if (py::isinstance<py::float_>(value)) return Variant(value.cast<double>());
  // A str becomes a String variant; anything else, such as a list, raises TypeError.
  if (py::isinstance<py::str>(value)) return Variant(TextFromPy(value));
  throw py::type_error("a value is None, bool, int, float or str");
}

// Entries are numbered 1..NumEntries, and the keys come out in that order.
py::list KeysOf(const TAssocArray& a) {
  py::list keys;
  for (Integer i = 1; i <= a.NumEntries(); ++i) keys.append(TextToPy(a.Keys(i)));
  return keys;
}

void BindAssocArray(py::module_& m) {
  py::class_<TAssocArray>(m, "TAssocArray",
                          "A mapping of text keys to values (None, bool, int, float, str), keys compared "
                          "without regard to A-Z case while ignore_case is set (the default). Supports the "
                          "mapping protocol: a[key], a[key] = v, del a[key], key in a, len(a), iteration "
                          "over the keys in order of addition (a removal moves the last entry into the "
                          "removed one's place).")
      .def(py::init([](bool ignoreCase) {
             auto a = std::make_unique<TAssocArray>();
             // ignore_case is set before any key is added, so every later comparison uses it.
             a->SetIgnoreCase(ignoreCase);
             return a;
           }),
           py::arg("ignore_case") = true)
      .def_property("ignore_case", &TAssocArray::IgnoreCase, &TAssocArray::SetIgnoreCase)
      .def("__len__", &TAssocArray::NumEntries)
      .def("__getitem__",
           [](const TAssocArray& a, const py::str& key) {
             const Variant v = a.Resolve(TextFromPy(key));
             if (v.IsNull()) throw py::key_error(key);  // Null only for a missing key: None is stored as Empty
             return VariantToPy(v);
           })
      .def("__setitem__", [](TAssocArray& a, const py::str& key,
                             const py::handle& value) { a.Add(TextFromPy(key), VariantFromPy(value)); })
      .def("__delitem__",
           [](TAssocArray& a, const py::str& key) {
             // A false Remove means the key was absent, and it is reported as KeyError, as a dict
             // would.
             if (!a.Remove(TextFromPy(key))) throw py::key_error(key);
           })
      .def("__contains__",
           [](const TAssocArray& a, const py::handle& key) {
             // A key that is not a str is never present, so `5 in a` gives False rather than
             // raising TypeError.
             return py::isinstance<py::str>(key) && !a.Resolve(TextFromPy(key)).IsNull();
           })
      .def("__iter__", [](const TAssocArray& a) { return py::iter(KeysOf(a)); })
      .def("keys", &KeysOf, "The keys in order of addition.")
      .def("values",
           [](const TAssocArray& a) {
             // Values follow the same 1-based order as keys(), so zip(a.keys(), a.values()) pairs
             // each key with its value.
             py::list values;
             for (Integer i = 1; i <= a.NumEntries(); ++i) values.append(VariantToPy(a.Values(i)));
             return values;
           })
      .def("items",
           [](const TAssocArray& a) {
             py::list items;
             for (Integer i = 1; i <= a.NumEntries(); ++i) {
               items.append(py::make_tuple(TextToPy(a.Keys(i)), VariantToPy(a.Values(i))));
             }
             return items;
           })
      .def(
          "get",
          [](const TAssocArray& a, const py::str& key, const py::object& fallback) {
            // A missing key gives the fallback. A stored None comes back as None rather than the
            // fallback, because it is stored as Empty and not Null.
            const Variant v = a.Resolve(TextFromPy(key));
            return v.IsNull() ? fallback : VariantToPy(v);
          },
          py::arg("key"), py::arg("default") = py::none())
      .def("as_string", [](const TAssocArray& a, const String& key) { return a.ResolveAsString(key); }, py::arg("key"),
           "The value of key as text; '' when the key is missing.")
      .def("as_number", [](const TAssocArray& a, const String& key) { return a.ResolveAsNumber(key); }, py::arg("key"),
           "The value of key as a number (a text is scanned from its start: ' 2,5 kg' gives 2.5).")
      .def("clear", &TAssocArray::Clear)
      .def("__repr__", [](const TAssocArray& a) {
        // Shows the entries as a dict literal in key order. With ignore_case set, two keys that
        // differ only in case cannot both be stored, so each shown key stands for one entry.
        py::dict d;
        for (Integer i = 1; i <= a.NumEntries(); ++i) d[TextToPy(a.Keys(i))] = VariantToPy(a.Values(i));
        return py::str("qmx.TAssocArray({!r})").format(d);
      });
}

}  // namespace

void BindDataStructures(py::module_& m) {
  BindStringArray(m);
  BindFeatureMatrix(m);
  BindAssocArray(m);
}

}  // namespace qmx::python
