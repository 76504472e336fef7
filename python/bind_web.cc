// The HTML producer with a Python tag handler, URL coding, passwords and
// the processor's identification.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "python/bind_common.h"
#include "qmx/cpuid/cpuid.h"
#include "qmx/filesys/password.h"
#include "qmx/html/html_support.h"

namespace qmx::python {

namespace {

// The producer and the Python handler it calls for each tag.
class PyHtmlProducer {
 public:
  // The template is stored in the wrapped producer at once; the handler is kept here and installed
  // only while convert() runs.
  PyHtmlProducer(const String& text, py::object handler) : handler_(std::move(handler)) {
    producer_.SetTemplate(text);
  }

  // The callback is rebuilt on each call from the current handler_, so assigning on_html_tag
  // between calls takes effect on the next convert().
  py::str Convert() {
    // With no handler the producer has no callback, and tags are copied unchanged.
    if (handler_.is_none()) {
      producer_.OnHTMLTag = nullptr;
    } else {
      // An exception of the handler leaves Convert at once and propagates;
      // the previous result stays.
      producer_.OnHTMLTag = [this](TObject*, const String& name, const String& params, String& replacement) {
        // The handler gets the tag name, its parameters and the current replacement text. A None
        // answer leaves replacement as the producer set it, and any other answer must be a str, or
        // TextFromPy raises TypeError.
        py::object answer = handler_(TextToPy(name), TextToPy(params), TextToPy(replacement));
        if (!answer.is_none()) replacement = TextFromPy(answer);
      };
    }
    // Clears the callback on every exit from Convert, also when the handler's exception unwinds
    // through producer_.Convert. This keeps a lambda that captures this from staying installed
    // between calls.
    struct Unhook {
      THtmlProducer& p;
      ~Unhook() { p.OnHTMLTag = nullptr; }
    } unhook{producer_};
    return TextToPy(producer_.Convert());
  }

  THtmlProducer& Producer() { return producer_; }
  // Public so that def_readwrite can bind it by member pointer as on_html_tag.
  py::object handler_;

 private:
  THtmlProducer producer_;
};

// Only cpuid_supported is always present. Without CPUID support the result is just
// {'cpuid_supported': False}.
py::dict CpuInfo() {
  py::dict d;
  d["cpuid_supported"] = static_cast<bool>(CPU_IDSupport());
  if (!CPU_IDSupport()) return d;
  // Read once; all the type, family, model and stepping fields are decoded from this one value.
  const std::uint32_t signature = CPU_Signature();
  d["vendor"] = TextToPy(CPU_VendorString());
  d["signature"] = signature;
  d["type"] = CPU_Type(signature);
  d["family"] = CPU_Family(signature);
  d["ex_family"] = CPU_ExFamily(signature);
  d["model"] = CPU_Model(signature);
  d["ex_model"] = CPU_ExModel(signature);
  d["stepping"] = CPU_Stepping(signature);
  d["feature_set"] = CPU_FeatureSet();
  d["extended_feature_set"] = CPU_ExtendedFeatureSet();
  py::list features;
  const std::uint32_t set = CPU_FeatureSet();
  // Bit b of the feature set is tested for each enumerator b from cpuft_fpu to cpuft_3dnow, and
  // the name of every set bit is appended in enumerator order.
  for (int bit = cpuft_fpu; bit <= cpuft_3dnow; ++bit) {
    if ((set >> bit) & 1u) features.append(TextToPy(CPUFeatureNames[static_cast<TCPUFeatures>(bit)]));
  }
  d["features"] = features;
  d["brand"] = TextToPy(CPU_MarketName());
  d["serial_number"] = TextToPy(CPU_SerialNumber());
  d["fdiv_bug"] = static_cast<bool>(CPU_FDIVBugPresent());
  d["count"] = CPU_Count();
  return d;
}

}  // namespace

void BindWeb(py::module_& m) {
  py::class_<PyHtmlProducer>(m, "THtmlProducer",
                             "Fills an HTML template: convert() copies it and hands each tag <#name params> "
                             "to on_html_tag(name, params, tag_text), whose str result replaces the tag (None "
                             "keeps the tag text). The name comes in lower case. An exception the handler "
                             "raises ends convert() and propagates.")
      .def(py::init<const String&, py::object>(), py::arg("template") = u"", py::arg("on_html_tag") = py::none())
      .def_property(
          "template", [](PyHtmlProducer& p) { return TextToPy(p.Producer().Template()); },
          [](PyHtmlProducer& p, const py::str& t) { p.Producer().SetTemplate(TextFromPy(t)); })
      .def_readwrite("on_html_tag", &PyHtmlProducer::handler_, "The tag handler, or None (tags copied unchanged).")
      .def("convert", &PyHtmlProducer::Convert, "The converted page (also kept as converted_html).")
      .def_property_readonly("converted_html",
                             [](PyHtmlProducer& p) { return TextToPy(p.Producer().ConvertedHTML()); })
      .def(
          "read_template",
          [](PyHtmlProducer& p, const PathArg& path, const std::string& encoding) {
            // Unlike write, the path is passed to EncodingArg too; the read docstring lists 'auto'
            // among its encodings.
            p.Producer().ReadTemplateFromFile(path.value, EncodingArg(encoding, &path));
          },
          py::arg("path"), py::arg("encoding") = "cp1252",
          "The template becomes the lines of a file, each with CR LF (encoding 'cp1252', 'utf-8' or 'auto').")
      .def(
          "write",
          [](PyHtmlProducer& p, const PathArg& path, const std::string& encoding) {
            p.Producer().WriteConvertedHTMLToFile(path.value, EncodingArg(encoding));
          },
          py::arg("path"), py::arg("encoding") = "cp1252",
          "Writes converted_html to a file ('cp1252' or 'utf-8'), replaced only when complete; a character the "
          "encoding cannot write raises InOutError before anything is written.")
      .def("__repr__", [](PyHtmlProducer& p) {
        // The size counts UTF-16 code units, so one character outside the BMP, such as U+1F600,
        // counts as 2.
        return "<qmx.THtmlProducer template of " + std::to_string(p.Producer().Template().size()) + " characters>";
      });

  m.def("count_words_html", [](const String& text, bool skipNumbers) {
        // Counting starts outside a tag, and the final tag state is discarded, so each call stands
        // alone.
        Boolean inTag = false;
        return CountWordsHTML(text, skipNumbers, inTag);
      }, py::arg("text"), py::arg("skip_numbers") = false, "The number of words of text outside HTML tags.");
  m.def("extract_http_path", [](const String& s) { return ExtractHTTPPath(s); }, py::arg("address"),
        "The host-and-directory part of an HTTP address: 'HTTP://server/docs/index.html' gives 'server/docs/'.");
  m.def("url_encode", [](const String& s) { return URLEncode(s); }, py::arg("text"),
        "Each of the 20 characters blank ! # $ % & ' ( ) * + , / : ; = ? @ [ ] as %XX.");
  m.def("url_decode", [](const String& s) { return URLDecode(s); }, py::arg("text"),
        "Percent escapes decoded twice over ('%2541' gives 'A'); check for '..' and separators only after.");

  m.def(
      "invent_password",
      [](Integer length, bool mixedCase, bool symbols) { return InventPassword(length, mixedCase, symbols); },
      py::arg("length") = 8, py::arg("mixed_case") = false, py::arg("symbols") = false,
      "A pronounceable password of length (4..14) characters from the system's secure random source.");

  py::list names;
  // Uses the same bit range as CpuInfo, so entry i names bit cpuft_fpu + i. It is stored as a
  // tuple, so Python code cannot change it.
  for (int bit = cpuft_fpu; bit <= cpuft_3dnow; ++bit) names.append(TextToPy(CPUFeatureNames[static_cast<TCPUFeatures>(bit)]));
  m.attr("CPU_FEATURE_NAMES") = py::tuple(names);
  m.def("cpu_info", &CpuInfo,
        "The processor's identification through CPUID as a dict: vendor, signature and its fields, the "
        "feature set with the names of its bits, brand, serial number, FDIV test, logical processor count.");
  // Bound directly; period_ms defaults to 100 milliseconds.
  m.def("cpu_speed", &CPU_Speed, py::arg("period_ms") = 100,
        "The clock rate in MHz measured against the tick over period_ms milliseconds (raises CpuIdError for 0).");
}

}  // namespace qmx::python
