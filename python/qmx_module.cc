// The module `qmx`: conversions shared by every part, the exception
// hierarchy, and the module's entry point.
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "python/bind_common.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/path_mapper.h"

namespace qmx::python {

// Converts according to the str's storage kind. The 1-byte kind holds code points 0..255, which
// are widened one by one. The 2-byte kind holds only BMP code points, which are copied as code
// units. The 4-byte kind needs surrogate pairs for code points above 0xFFFF.
String TextFromPy(py::handle object) {
  PyObject* o = object.ptr();
  if (!PyUnicode_Check(o)) throw py::type_error("expected str, got " + std::string(Py_TYPE(o)->tp_name));
  const Py_ssize_t n = PyUnicode_GET_LENGTH(o);
  const void* data = PyUnicode_DATA(o);
  String text;
  switch (PyUnicode_KIND(o)) {
    case PyUnicode_1BYTE_KIND: {
      const auto* bytes = static_cast<const Py_UCS1*>(data);
      text.resize(static_cast<std::size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) text[static_cast<std::size_t>(i)] = bytes[i];
      break;
    }
    case PyUnicode_2BYTE_KIND:
      text.resize(static_cast<std::size_t>(n));
      if (n > 0) std::memcpy(text.data(), data, static_cast<std::size_t>(n) * sizeof(Char));
      break;
    default: {
      const auto* units = static_cast<const Py_UCS4*>(data);
      // Worst case: every code point needs a pair.
      text.reserve(static_cast<std::size_t>(n) * 2);
      for (Py_ssize_t i = 0; i < n; ++i) {
        const Py_UCS4 c = units[i];
        // U+1F600 gives 0xF600 after subtracting 0x10000, so the high unit is 0xD800 + 0x3D =
        // 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00. A 4-byte str can still hold BMP
        // characters, which take the else branch.
        if (c > 0xFFFF) {
          text.push_back(static_cast<Char>(0xD800 + ((c - 0x10000) >> 10)));
          text.push_back(static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
          text.push_back(static_cast<Char>(c));
        }
      }
    }
  }
  return text;
}

// "surrogatepass" lets a lone surrogate through as a code point instead of raising, so any String
// converts. A valid pair such as D83D DE00 becomes the single code point U+1F600.
py::str TextToPy(StringView text) {
  int byteOrder = -1;  // little-endian, as the code units lie in memory
  PyObject* o = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.data()),
                                      static_cast<Py_ssize_t>(text.size() * sizeof(Char)), "surrogatepass",
                                      &byteOrder);
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

// When HostPathOf gives a host name, it is decoded with Python's file-system encoding; an empty
// result falls back to the plain UTF-16 text.
py::str LibNameToPy(StringView name) {
  const std::string host = HostPathOf(name);
  if (host.empty()) return TextToPy(name);
  PyObject* o = PyUnicode_DecodeFSDefaultAndSize(host.data(), static_cast<Py_ssize_t>(host.size()));
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

namespace {

// Filled by RegisterErrors and read through Errors(); the handles stay empty until the module is
// initialised.
ErrorClasses errorClasses;

// The dotted name makes Python report the class as qmx.<name>. Raises error_already_set when the
// class cannot be created.
py::handle NewError(py::module_& m, const char* name, const char* doc, py::handle bases) {
  const std::string qualified = std::string("qmx.") + name;
  PyObject* cls = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
  if (cls == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(cls));  // the module keeps its own reference
  return py::handle(cls);               // and this one lives as long as the process
}

// Used inside the exception translator, where nothing may propagate. If building the instance or
// setting an attribute fails, that Python error is restored instead, so an error is always pending
// afterwards.
void SetError(py::handle cls, const Exception& e, py::dict attributes = py::dict()) {
  try {
    py::object instance = cls(py::str(e.what()));
    for (auto item : attributes) py::setattr(instance, item.first, item.second);
    PyErr_SetObject(cls.ptr(), instance.ptr());
  } catch (py::error_already_set& failure) {
    failure.restore();
  }
}

}  // namespace

const ErrorClasses& Errors() { return errorClasses; }

// Same steps as SetError, but throws error_already_set so C++ unwinds and pybind11 hands the
// pending exception to Python.
void RaiseWith(py::handle cls, const std::string& message, py::dict attributes) {
  py::object instance = cls(py::str(message));
  for (auto item : attributes) py::setattr(instance, item.first, item.second);
  PyErr_SetObject(cls.ptr(), instance.ptr());
  throw py::error_already_set();
}

void RegisterErrors(py::module_& m) {
  ErrorClasses& c = errorClasses;
  // Multiple bases must be given to PyErr_NewExceptionWithDoc as a tuple, and each borrowed handle
  // gets its own reference in it.
  auto bases = [](std::initializer_list<py::handle> list) {
    py::tuple t(list.size());
    std::size_t i = 0;
    for (py::handle h : list) t[i++] = py::reinterpret_borrow<py::object>(h);
    return t;
  };
  // Error is created first because every later class derives from it, and StringlError comes
  // before GrepError for the same reason.
  c.Error = NewError(m, "Error", "Base class of every error the library raises.",
                     bases({py::handle(PyExc_Exception)}));
  c.ColArrayError = NewError(m, "ColArrayError", "An error of the colour module.", bases({c.Error}));
  c.StringlError = NewError(m, "StringlError", "An error of the string library.", bases({c.Error}));
  c.DStructError = NewError(m, "DStructError", "An error of the data structures.", bases({c.Error}));
  c.CpuIdError = NewError(m, "CpuIdError", "An error of the CPU identification.", bases({c.Error}));
  c.FileSysError = NewError(m, "FileSysError", "An error of the file-system module.", bases({c.Error}));
  // With two bases, GrepError is caught both by except qmx.Error and by except ValueError.
  c.GrepError = NewError(m, "GrepError",
                         "A regular expression that does not compile. Attributes: number (the error "
                         "number, 1..12) and text (the engine's fixed text for it).",
                         bases({c.StringlError, py::handle(PyExc_ValueError)}));
  c.ConvertError = NewError(m, "ConvertError", "A conversion or assignment that cannot be made.",
                            bases({c.Error, py::handle(PyExc_ValueError)}));
  c.InOutError = NewError(m, "InOutError",
                          "A file input/output error. Attribute error_code: 2 file not found, 3 path not "
                          "found, 5 access denied, 100 read past end, 101 disk full, 103 file not open, "
                          "106 invalid number.",
                          bases({c.Error, py::handle(PyExc_OSError)}));
  c.StreamError = NewError(m, "StreamError", "A byte-stream error (reading, writing, opening, creating).",
                           bases({c.Error, py::handle(PyExc_OSError)}));
  c.VariantError = NewError(m, "VariantError", "A variant value that cannot be converted.",
                            bases({c.Error, py::handle(PyExc_TypeError)}));
  c.GraphicError = NewError(m, "GraphicError", "A drawing operation that cannot be done.", bases({c.Error}));

  // In a catch list the first matching clause wins. The specific EQMX classes therefore stand
  // before EQMXError, and Exception comes last as the catch-all for library errors; other C++
  // exceptions fall through to pybind11's own translators.
  py::register_exception_translator([](std::exception_ptr p) {
    // A null pointer carries nothing to translate.
    if (!p) return;
    const ErrorClasses& k = errorClasses;
    try {
      std::rethrow_exception(p);
    } catch (const EQMXColArrayError& e) {
      SetError(k.ColArrayError, e);
    } catch (const EQMXStringlError& e) {
      SetError(k.StringlError, e);
    } catch (const EQMXDStructError& e) {
      SetError(k.DStructError, e);
    } catch (const EQMXCpuIdError& e) {
      SetError(k.CpuIdError, e);
    } catch (const EQMXFileSysError& e) {
      SetError(k.FileSysError, e);
    } catch (const EQMXError& e) {
      SetError(k.Error, e);
    } catch (const EInOutError& e) {
      py::dict attributes;
      attributes["error_code"] = e.ErrorCode;
      SetError(k.InOutError, e, attributes);
    } catch (const EConvertError& e) {
      SetError(k.ConvertError, e);
    } catch (const EStreamError& e) {
      SetError(k.StreamError, e);
    } catch (const EVariantError& e) {
      SetError(k.VariantError, e);
    } catch (const EInvalidGraphicOperation& e) {
      // Both graphics failures map to the one GraphicError class.
      SetError(k.GraphicError, e);
    } catch (const EOutOfResources& e) {
      SetError(k.GraphicError, e);
    } catch (const Exception& e) {
      SetError(k.Error, e);
    }
  });
}

}  // namespace qmx::python

namespace pybind11::detail {

// PyOS_FSPath accepts str, bytes and os.PathLike objects. For anything else its error is cleared
// and false is returned, so pybind11 tries other overloads or raises its own TypeError.
bool type_caster<qmx::python::PathArg>::load(handle src, bool) {
  PyObject* path = PyOS_FSPath(src.ptr());
  if (path == nullptr) {
    PyErr_Clear();
    return false;
  }
  object owned = reinterpret_steal<object>(path);
  if (PyBytes_Check(path)) {
    value.value = qmx::HostNameToString(std::string_view(PyBytes_AS_STRING(path), static_cast<std::size_t>(PyBytes_GET_SIZE(path))));
  } else {
    value.value = qmx::python::TextFromPy(path);
  }
  // Raised rather than returning false, so a path such as 'a\0b' gives ValueError instead of a
  // type mismatch.
  if (value.value.find(u'\0') != qmx::String::npos) throw value_error("embedded null character in path");
  return true;
}

}  // namespace pybind11::detail

PYBIND11_MODULE(qmx, m) {
  namespace qp = qmx::python;
  m.doc() =
      "QMX BasePack from Python: checksums and coders, text tools and the TGrep engine, the string "
      "array, feature matrix and associative array, colours and palettes, bitmaps and plot marks, "
      "text files, copies and the HTML producer.\n\n"
      "Strings are str. Positions, rows, columns, features and objects keep the library's 1-based "
      "numbering (0 means 'not found'); each docstring says where that applies. The library's errors "
      "are subclasses of qmx.Error.";
  // Runs before every Bind call, so the exception classes and the translator exist before any
  // binding can raise.
  qp::RegisterErrors(m);
  qp::BindChecksums(m);
  qp::BindStrings(m);
  qp::BindDataStructures(m);
  qp::BindColors(m);
  qp::BindDrawing(m);
  qp::BindFiles(m);
  qp::BindWeb(m);
}
