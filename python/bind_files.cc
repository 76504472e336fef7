// Files: text files as context managers, text-file inspection, the ASC
// header, and file and tree copies with a progress callback that can abort.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>

#include "python/bind_common.h"
#include "python/byte_view.h"
#include "qmx/filesys/asc_header.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/string_list.h"
#include "qmx/platform/text_file.h"

namespace qmx::python {

// Maps a Python encoding name to the library's TTextEncoding. 'auto' is accepted only when a file
// is given, and then the choice comes from reading that file. Any other name raises ValueError,
// whose message offers 'auto' only where it would have been accepted. For example, "utf8" gives
// teUtf8, while "auto" with a null file raises.
TTextEncoding EncodingArg(const std::string& name, const PathArg* fileForAuto) {
  if (name == "cp1252" || name == "windows-1252") return teCp1252;
  if (name == "utf-8" || name == "utf8") return teUtf8;
  if (name == "auto" && fileForAuto != nullptr) return DetectTextEncoding(fileForAuto->value);
  throw py::value_error(std::string("encoding must be 'cp1252', 'utf-8'") + (fileForAuto ? " or 'auto'" : "") +
                        ", not '" + name + "'");
}

namespace {

// A text file opened by name; closed by close(), by the end of a with
// block, or when the object goes away.
class PyTextFile {
 public:
  // The encoding is set before Assign and before the file is opened, so the mode's open call
  // already uses it. Only mode 'r' passes the path to EncodingArg, so 'auto' with 'w' or 'a'
  // raises ValueError. An unknown encoding raises before the mode is checked, and an unknown mode
  // raises after Assign with nothing opened.
  PyTextFile(const PathArg& path, const std::string& mode, const std::string& encoding) : mode_(mode) {
    file_.SetEncoding(EncodingArg(encoding, mode == "r" ? &path : nullptr));
    file_.Assign(path.value);
    if (mode == "r") {
      file_.Reset();
    } else if (mode == "w") {
      file_.Rewrite();
    } else if (mode == "a") {
      file_.Append();
    } else {
      throw py::value_error("mode must be 'r', 'w' or 'a'");
    }
  }

  // Every I/O method reaches the library file through this guard, so a closed file raises
  // ValueError the way Python's own file objects do instead of calling the library.
  TextFile& File() {
    if (!file_.IsOpen()) throw py::value_error("I/O operation on closed file");
    return file_;
  }
  bool Closed() const { return !file_.IsOpen(); }
  // Testing IsOpen first lets close() run any number of times, including from __exit__ after an
  // explicit close().
  void Close() {
    if (file_.IsOpen()) file_.Close();
  }
  const std::string& Mode() const { return mode_; }
  const String& Name() const { return file_.FileName(); }

 private:
  TextFile file_;
  std::string mode_;
};

// Python-facing copy of what ReadHeaderOfASC fills in. text and flags are kept as Python objects,
// so the read-only properties hand them out without converting again on each access.
struct AscHeader {
  Integer status = 0;
  py::str text;
  Integer first = 0;
  Integer second = 0;
  py::tuple flags;
};

// Packs the reader's output parameters into one value; the four flags keep their order f1..f4 in
// the tuple.
AscHeader MakeHeader(Integer status, const String& text, Integer first, Integer second, bool f1, bool f2, bool f3,
                     bool f4) {
  AscHeader h;
  h.status = status;
  h.text = TextToPy(text);
  h.first = first;
  h.second = second;
  h.flags = py::make_tuple(f1, f2, f3, f4);
  return h;
}

// Calls a copy's Python progress callback; a False result or an exception
// aborts the copy (the exception is raised once the copy has returned).
class CopyProgress {
 public:
  explicit CopyProgress(py::object callback) : callback_(std::move(callback)) {}

  // A template, so one class serves both file_copy's two-argument reports and copy_tree's
  // four-argument reports. After an abort, later reports are dropped and the callback is not
  // called again. Only a real bool False aborts: a callback returning None or 0 lets the copy
  // continue, because 0 is an int and not a py::bool_.
  template <class... A>
  void operator()(A&&... args) {
    if (callback_.is_none() || aborted_) return;
    py::object answer;
    // Run catches a Python exception instead of letting it unwind through the library's copy loop;
    // the exception is kept for Finish, and the failed run counts as an abort.
    const bool ran = errors_.Run([&] { answer = callback_(std::forward<A>(args)...); });
    if (!ran || (py::isinstance<py::bool_>(answer) && !answer.cast<bool>())) {
      aborted_ = true;
      // Stops the running copy after its current block, through the copy code's own abort request.
      AbortAnyFileCopying();
    }
  }
  bool Aborted() const { return aborted_; }
  // Must be called after the copy returns. In file_copy it comes before the status check, so a
  // callback's exception wins over a copy error.
  void Finish() { errors_.Rethrow(); }

 private:
  py::object callback_;
  CallbackErrors errors_;
  bool aborted_ = false;
};

// Builds the OSError message from the status. Statuses -1..-4 index kWhat by their negation (-3
// gives kWhat[3], "writing the destination failed"), and any other nonzero status gives "failed".
// A non-empty reason is appended in parentheses.
[[noreturn]] void RaiseCopyError(Integer status, const String& source, const String& dest, const String& reason) {
  // Entry 0 is never chosen, because status 0 is success and callers raise only on a nonzero
  // status.
  static const char* const kWhat[] = {"", "the source is no regular file", "the destination could not be created",
                                      "writing the destination failed", "reading the source failed"};
  py::dict attributes;
  attributes["status"] = status;
  const std::string message = std::string("copy ") + ToUtf8(source) + " -> " + ToUtf8(dest) + ": " +
                              (status >= -4 && status <= -1 ? kWhat[-status] : "failed") +
                              (reason.empty() ? std::string() : " (" + ToUtf8(reason) + ")");
  RaiseWith(py::handle(PyExc_OSError), message, attributes);
}

}  // namespace

void BindFiles(py::module_& m) {
  // __exit__ returns None, so an exception raised in the with block is not suppressed; the file is
  // closed either way.
  py::class_<PyTextFile>(m, "TextFile",
                         "A text file of the library, opened by name: mode 'r' (read), 'w' (create or empty, "
                         "then write), 'a' (append to an existing file); encoding 'cp1252' (one byte per "
                         "character, every byte kept), 'utf-8', or for reading 'auto' (judged from the "
                         "first 64 KiB). Lines end at CR LF, LF or a lone CR when "
                         "read; write_line ends them with CR LF. A context manager; iteration gives the lines. "
                         "Failures raise InOutError with the I/O code.")
      .def(py::init<const PathArg&, const std::string&, const std::string&>(), py::arg("path"), py::arg("mode") = "r",
           py::arg("encoding") = "cp1252")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyTextFile& f, py::args) { f.Close(); })
      .def("close", &PyTextFile::Close, "Writes what is buffered and closes the file (a second call does nothing).")
      .def_property_readonly("closed", &PyTextFile::Closed)
      .def_property_readonly("mode", &PyTextFile::Mode)
      .def_property_readonly("name", [](const PyTextFile& f) { return TextToPy(f.Name()); })
      .def("read_line", [](PyTextFile& f) { return TextToPy(f.File().ReadLn()); },
           "The next line without its line end; '' at the end (see eof).")
      .def("read_next_word", [](PyTextFile& f) { return TextToPy(ReadNextWordInTextFile(f.File())); },
           "The next run of characters above code 32; '' when none is left.")
      .def_property_readonly("eof", [](PyTextFile& f) { return f.File().Eof(); })
      .def("write", [](PyTextFile& f, const String& s) { f.File().Write(StringView(s)); }, py::arg("text"))
      .def("write_line", [](PyTextFile& f, const String& s) { f.File().WriteLn(StringView(s)); }, py::arg("text"),
           "Writes text and CR LF.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__",
           [](PyTextFile& f) {
             // Eof is tested before each ReadLn, so iteration stops when the file reports its end.
             // File() raises ValueError if the file was closed during iteration.
             TextFile& file = f.File();
             if (file.Eof()) throw py::stop_iteration();
             return TextToPy(file.ReadLn());
           })
      .def("__repr__", [](const PyTextFile& f) {
        return py::str("<qmx.TextFile {!r} mode={!r}{}>")
            .format(TextToPy(f.Name()), f.Mode(), f.Closed() ? " closed" : "");
      });

  py::enum_<TTextfileType>(m, "TextfileType", "What a file's first bytes say about its encoding.")
      .value("tftUnicode_le", tftUnicode_le)
      .value("tftUnicode_be", tftUnicode_be)
      .value("tftUnicode4_le", tftUnicode4_le)
      .value("tftUnicode4_be", tftUnicode4_be)
      .value("tftRTF", tftRTF)
      .value("tftUTF8", tftUTF8)
      .value("tftUnknown", tftUnknown)
      .export_values();
  // Collapses the detected encoding to two names: anything other than teUtf8 is reported as
  // 'cp1252'.
  m.def(
      "detect_text_encoding",
      [](const PathArg& p) { return DetectTextEncoding(p.value) == teUtf8 ? "utf-8" : "cp1252"; }, py::arg("path"),
      "'utf-8' when the file has a UTF-8 byte-order mark or its first 64 KiB are valid UTF-8, else "
      "'cp1252'. The functions that read a named file take encoding='auto' for this choice.");
  m.def("check_text_file_type", [](const PathArg& p) { return CheckTextFileType(p.value); }, py::arg("path"),
        "The encoding the first four bytes of a file show (byte-order marks, RTF).");
  m.def(
      "count_lines_in_text_file",
      [](const PathArg& p, py::object progress, const std::string& encoding) {
        // An empty feedback is passed when progress is None. Otherwise the lambda drops the sender
        // and the third value and hands progress the count as an Integer.
        TFeedbackProc feedback;
        if (!progress.is_none()) feedback = [progress](TObject*, Double count, Double) { progress(static_cast<Integer>(count)); };
        return CountLinesInTextFile(p.value, feedback, EncodingArg(encoding, &p));
      },
      py::arg("path"), py::arg("progress") = py::none(), py::arg("encoding") = "cp1252",
      "The number of lines (a last line without line end counts). progress(count) is called at every "
      "1000 lines; an exception it raises ends the count and propagates.");
  m.def(
      "read_last_lines",
      [](const PathArg& p, Integer n, const std::string& encoding) {
        // Filled in by the read with the file's line count, which is returned next to the lines.
        Integer total = 0;
        const TStrArray lines = ReadLastNLinesOfTextFile(p.value, n, total, EncodingArg(encoding, &p));
        py::list out;
        for (const String& s : lines) out.append(TextToPy(s));
        return py::make_tuple(out, total);
      },
      py::arg("path"), py::arg("n"), py::arg("encoding") = "cp1252",
      "(the last n lines, oldest first, padded in front with '' when the file has fewer; the file's line count).");
  // The default max_position is the largest 32-bit signed integer, so by default a match at any
  // position counts.
  m.def(
      "detect_string_in_file",
      [](const PathArg& p, const String& text, bool ignoreCase, Integer maxPosition, const std::string& encoding) {
        return DetectStringInFile(p.value, text, ignoreCase, maxPosition, EncodingArg(encoding, &p));
      },
      py::arg("path"), py::arg("text"), py::arg("ignore_case") = false, py::arg("max_position") = 0x7FFFFFFF,
      py::arg("encoding") = "cp1252",
      "The 1-based position of text counted over the characters of the lines without line ends, when it "
      "starts at or before max_position; 0 otherwise.");
  m.def(
      "find_first_match_in_text_file",
      [](const PathArg& p, const String& text, bool ignoreCase, const std::string& encoding) -> py::object {
        String line;
        const Integer pos = FindFirstMatchInTextFile(p.value, text, ignoreCase, line, EncodingArg(encoding, &p));
        // A position of 0 means text was not found, which becomes None instead of a tuple.
        if (pos == 0) return py::none();
        return py::make_tuple(pos, TextToPy(line));
      },
      py::arg("path"), py::arg("text"), py::arg("ignore_case") = false, py::arg("encoding") = "cp1252",
      "(1-based position within its line, the line) of the first occurrence of text; None when there is none.");
  m.def("ensure_crlf_in_file", [](const PathArg& in, const PathArg& out) { EnsureCRLFInFile(in.value, out.value); },
        py::arg("input"), py::arg("output"),
        "Copies input to output with every CR followed by LF; the output is replaced only when complete. "
        "Raises InOutError (code 5) when both name the same file.");
  m.def(
      "append_to_text_file",
      [](const PathArg& p, const py::object& lines, const std::string& encoding) {
        // No file is passed here, so 'auto' raises ValueError for appends.
        const TTextEncoding e = EncodingArg(encoding);
        // A str is itself iterable by characters, so it is tested first; without this test each
        // character of a single line would be appended as its own line.
        if (py::isinstance<py::str>(lines)) {
          AppendToTextFile(p.value, TextFromPy(lines), e);
          return;
        }
        TStringList list;
        // Any iterable is accepted; each item goes through TextFromPy, so a non-str item raises
        // during the loop.
        for (py::handle line : lines) list.Add(TextFromPy(line));
        AppendToTextFile(p.value, list, e);
      },
      py::arg("path"), py::arg("lines"), py::arg("encoding") = "cp1252",
      "Appends a line (a str) or each line of an iterable, each with CR LF; creates a missing file, never "
      "empties an existing one.");

  py::class_<AscHeader>(m, "AscHeader",
                        "The header of an ASC data file: status (0 read; -1 and -2 line 2 or 3 holds no "
                        "integer; -3 a flag is neither TRUE nor FALSE), text, first, second and four flags.")
      .def_readonly("status", &AscHeader::status)
      .def_readonly("text", &AscHeader::text)
      .def_readonly("first", &AscHeader::first)
      .def_readonly("second", &AscHeader::second)
      .def_readonly("flags", &AscHeader::flags)
      .def_property_readonly("ok", [](const AscHeader& h) { return h.status == 0; })
      .def("__repr__", [](const AscHeader& h) {
        return py::str("<qmx.AscHeader status={} text={!r} first={} second={} flags={}>")
            .format(h.status, h.text, h.first, h.second, h.flags);
      });
  m.def(
      "read_asc_header",
      [](const PathArg& p) {
        // The outputs start at defined values, so the header is complete even when the reader
        // stops early with a nonzero status.
        String text;
        Integer first = 0, second = 0;
        bool f1 = false, f2 = false, f3 = false, f4 = false;
        const Integer status = ReadHeaderOfASC(p.value, text, first, second, f1, f2, f3, f4);
        return MakeHeader(status, text, first, second, f1, f2, f3, f4);
      },
      py::arg("path"), "Reads the four header lines of an ASC file. Raises InOutError when it cannot be read.");
  m.def(
      "read_asc_header_from_bytes",
      [](const py::buffer& data) {
        // The view holds the buffer for the whole read. The stream's position after the header is
        // returned as the offset, so the caller can slice off the data that follows.
        ByteView view(data);
        SpanStream stream(view.Bytes());
        String text;
        Integer first = 0, second = 0;
        bool f1 = false, f2 = false, f3 = false, f4 = false;
        const Integer status = ReadHeaderOfASC(stream, text, first, second, f1, f2, f3, f4);
        return py::make_tuple(MakeHeader(status, text, first, second, f1, f2, f3, f4), stream.Position());
      },
      py::arg("data"),
      "Reads an ASC header from a bytes-like object; returns (header, offset of the data after it).");

  m.def(
      "file_copy",
      [](const PathArg& source, const PathArg& dest, bool keepAttributes, py::object progress) {
        // The callback is moved into CopyProgress, which takes every report and keeps any
        // exception until Finish.
        CopyProgress call(std::move(progress));
        String reason;
        const Integer status = FileCopyFeedBk(
            source.value, dest.value, keepAttributes,
            [&call](std::int64_t done, std::int64_t size) { call(done, size); }, reason);
        call.Finish();
        // Raising happens only after Finish, so an exception from the callback takes precedence
        // over this OSError.
        if (status != 0) RaiseCopyError(status, source.value, dest.value, reason);
        // A copy the callback stopped that still reports status 0 returns False.
        return !call.Aborted();
      },
      py::arg("source"), py::arg("dest"), py::arg("keep_attributes") = false, py::arg("progress") = py::none(),
      "Copies a file (into dest when it is a folder). progress(bytes_copied, size) is called before each "
      "8 KiB block and at the end; returning False aborts the copy, and an exception it raises aborts it "
      "and propagates. Returns True when copied, False when the callback stopped it (a partial file is kept "
      "only where no destination existed; a stop asked for at the last report leaves the copy complete). Raises OSError (attribute status -1..-4) when the copy fails and InOutError "
      "for a missing source.");
  m.def(
      "copy_tree",
      [](const PathArg& source, const PathArg& dest, bool keepAttributes, py::object progress) {
        CopyProgress call(std::move(progress));
        // CopyFileTree returns no status here, so per-file failures raise nothing. The result only
        // tells whether the callback aborted the walk.
        CopyFileTree(source.value, dest.value, keepAttributes,
                     [&call](std::int64_t done, std::int64_t size, const String& name, Integer files) {
                       call(done, size, LibNameToPy(name), files);
                     });
        call.Finish();
        return !call.Aborted();
      },
      py::arg("source"), py::arg("dest"), py::arg("keep_attributes") = false, py::arg("progress") = py::none(),
      "Copies a folder tree into dest. progress(bytes_copied, size, dest_file, files_so_far) sees every "
      "block of every file; returning False aborts, an exception aborts and propagates. Returns True when "
      "the walk completed, False when aborted. A file that fails to copy does not stop the walk.");
  m.def("abort_any_file_copying", &AbortAnyFileCopying,
        "Stops a running copy after its current block (callable from a progress callback or another thread).");
  // DelDirTree's text result passes through unchanged: empty on success, otherwise the entry it
  // could not delete.
  m.def("del_dir_tree", [](const PathArg& dir) { return LibNameToPy(DelDirTree(dir.value)); }, py::arg("path"),
        "Deletes a folder with everything in it; '' on success, else the first entry that could not be deleted.");
}

}  // namespace qmx::python
