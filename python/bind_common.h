// Shared pieces of the Python module: text and path conversions, the
// exception classes, and the guard that carries a Python exception raised
// inside a library callback out of the library call.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx::python {

namespace py = pybind11;

// A text from a Python `str`, without the detour through an encoded bytes
// object: one- and two-byte strings are widened or copied straight, others
// become surrogate pairs. Lone surrogates (file names decoded with
// "surrogateescape") are kept as code units. Raises TypeError for a non-str.
String TextFromPy(py::handle object);

// A Python `str` from a text; lone surrogates are kept ("surrogatepass").
py::str TextToPy(StringView text);

// A host file name as the library takes it: a `str`, `bytes` or
// `os.PathLike` object, encoded as the file system encodes names.
struct PathArg {
  String value;
};

// The host path (a `str`, as os.fsdecode gives it) of a library name
// ("X:\..."); the name itself when it has no host path.
py::str LibNameToPy(StringView name);

// The text encoding named by `name`: "cp1252" (or "windows-1252": one byte
// per character, every byte kept), "utf-8" (or "utf8"), or, where
// `fileForAuto` is given, "auto": judged from the file's first bytes.
// Raises ValueError for other names.
TTextEncoding EncodingArg(const std::string& name, const PathArg* fileForAuto = nullptr);

// The module's exception classes, made by RegisterErrors.
struct ErrorClasses {
  py::handle Error;          // qmx.Error, the library's own errors (EQMXError)
  py::handle ColArrayError;  // colours
  py::handle StringlError;   // string library
  py::handle DStructError;   // data structures
  py::handle CpuIdError;     // CPU identification
  py::handle FileSysError;   // file system
  py::handle GrepError;      // a pattern that does not compile
  py::handle ConvertError;   // a conversion or assignment that cannot be made
  py::handle InOutError;     // file input/output, with the I/O code
  py::handle StreamError;    // byte streams
  py::handle VariantError;   // variant values
  py::handle GraphicError;   // drawing
};
const ErrorClasses& Errors();

// Raises `cls(message)` with the given extra attributes already set.
[[noreturn]] void RaiseWith(py::handle cls, const std::string& message, py::dict attributes);

// Catches a Python exception raised by a callback the library calls, so
// that the callback can answer the library harmlessly (abort, skip) and the
// exception is raised again once the library call has returned.
class CallbackErrors {
 public:
  // Runs `call`; a Python exception is kept (the first one wins) and false
  // returned.
  template <class F>
  bool Run(F&& call) {
    if (failed()) return false;
    try {
      call();
      return true;
    } catch (py::error_already_set& e) {
      pending_ = std::current_exception();
      return false;
    }
  }
  bool failed() const { return static_cast<bool>(pending_); }
  // Raises the kept exception, if any.
  void Rethrow() {
    if (pending_) {
      std::exception_ptr e = std::move(pending_);
      pending_ = nullptr;
      std::rethrow_exception(e);
    }
  }

 private:
  std::exception_ptr pending_;
};

void RegisterErrors(py::module_& m);
void BindChecksums(py::module_& m);
void BindStrings(py::module_& m);
void BindDataStructures(py::module_& m);
void BindColors(py::module_& m);
void BindDrawing(py::module_& m);
void BindFiles(py::module_& m);
void BindWeb(py::module_& m);

}  // namespace qmx::python

namespace pybind11::detail {

template <>
struct type_caster<qmx::python::PathArg> {
  PYBIND11_TYPE_CASTER(qmx::python::PathArg, const_name("str | bytes | os.PathLike[str]"));
  bool load(handle src, bool);
  static handle cast(const qmx::python::PathArg& path, return_value_policy, handle) {
    return qmx::python::TextToPy(path.value).release();
  }
};

}  // namespace pybind11::detail
