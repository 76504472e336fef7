// Drives the save dialog's parameter extractors with any parameter text and
// any name: the string form is the attribute scanner's value, a missing or
// empty value raises the documented error, the integer form agrees with a
// plain reading of the value, and the floating-point form is finite, within
// ±1.7e308, and agrees with strtod on plain decimal values.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/filesys/save_dialog.h"
#include "qmx/platform/exceptions.h"
#include "qmx/streams/tag_reader.h"

namespace {

using qmx::String;

// Blanks, an optional sign, digits up to the first other character;
// saturating at the Integer limits.
long long PlainInteger(const String& v) {
  std::size_t i = 0;
  while (i + 1 < v.size() && v[i] == u' ') ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) negative = v[i++] == u'-';
  long long n = 0;
  while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') n = std::min(n * 10 + (v[i++] - u'0'), 1LL << 31);
  n = negative ? -n : n;
  return std::max(std::min(n, 2147483647LL), -2147483648LL);
}

// "  -123.456" and the like: blanks, '-', 1-15 digits, optionally '.' and
// 1-15 digits, nothing else. Gives the text for strtod, or "" otherwise.
std::string PlainDecimal(const String& v) {
  std::size_t i = 0;
  while (i < v.size() && v[i] == u' ') ++i;
  std::string out;
  if (i < v.size() && v[i] == u'-') out += static_cast<char>(v[i++]);
  auto digits = [&] {
    std::size_t n = 0;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9' && n < 16) out += static_cast<char>(v[i++]), ++n;
    return n;
  };
  const std::size_t whole = digits();
  if (whole == 0 || whole > 15) return "";
  if (i < v.size() && v[i] == u'.') {
    out += static_cast<char>(v[i++]);
    const std::size_t frac = digits();
    if (frac == 0 || frac > 15) return "";
  }
  return i == v.size() ? out : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const String name = qmx::fuzz::ConsumeText(fdp, 16);
  const String params = qmx::fuzz::ConsumeText(fdp, 512);
  qmx::TUnivSaveDialog dialog;
  dialog.SetName(u"F");
  dialog.SetParameters(params);

  const String value = dialog.ExtractParamAsString(name);
  QMX_FUZZ_CHECK(value == qmx::ScanForXMLAttrib(params, name));
  if (value.empty()) {
    const String expected = u"Component \"F\": " + name + u" is not specified in property Parameters";
    for (int which = 0; which < 2; ++which) {
      bool raised = false;
      try {
        if (which == 0) {
          dialog.ExtractParamAsInt(name);
        } else {
          dialog.ExtractParamAsDouble(name);
        }
      } catch (const qmx::EQMXFileSysError& e) {
        raised = e.Message() == expected;
      }
      QMX_FUZZ_CHECK(raised);
    }
    return 0;
  }
  QMX_FUZZ_CHECK(dialog.ExtractParamAsInt(name) == PlainInteger(value));
  const double d = dialog.ExtractParamAsDouble(name);
  QMX_FUZZ_CHECK(std::isfinite(d) && std::fabs(d) <= 1.7e308);
  const std::string plain = PlainDecimal(value);
  if (!plain.empty()) QMX_FUZZ_CHECK(d == std::strtod(plain.c_str(), nullptr));
  return 0;
}
