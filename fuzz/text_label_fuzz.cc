// Fuzz target for the text label's XML reader,
// TCustomTextLabel::ReadFromOpenXMLFile, and its writer.
//
// Input: byte 0 holds the length of the id to look for (bits 0-2, 0..7
// bytes, taken next) and the round trip's header flag (bit 3) and indent
// (bits 4-7, times 20); the rest is the file, written to one temporary file
// per process.
//
// Properties:
//   - reading never raises, never hangs and ends at the end of the file:
//     elements are read one after another until none is found, and every
//     successful read fires OnChange exactly once, every failed one at most
//     once;
//   - the positions read are finite and within +/-uc_MaxDouble;
//   - every label read, written back with WriteToOpenXMLFile, reads back
//     from that file with the same values (positions as the writer's
//     four-digit form gives them, colours as their low 24 bits), and writing
//     the label read back gives the same bytes again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/temp_file.h"
#include "qmx/decorations/internal/label_xml.h"
#include "qmx/decorations/text_label.h"
#include "qmx/foundation/constants.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace {

using qmx::TCustomTextLabel;
using qmx::TextFile;

const qmx::fuzz::TempFile gInputFile("text-label.xml");
const qmx::fuzz::TempFile gWrittenFile("text-label-written.xml");

std::string WriteLabel(const TCustomTextLabel& label, bool header, int indent) {
  TextFile f(gWrittenFile.Name());
  f.Rewrite();
  label.WriteToOpenXMLFile(f, header, u"rt", indent);
  f.Close();
  return gWrittenFile.Read();
}

void CheckRoundTrip(const TCustomTextLabel& read, bool header, int indent) {
  const std::string first = WriteLabel(read, header, indent);
  TCustomTextLabel back;
  int events = 0;
  back.OnChange = [&](qmx::TObject*) { ++events; };
  {
    TextFile f(gWrittenFile.Name());
    f.Reset();
    QMX_FUZZ_CHECK(back.ReadFromOpenXMLFile(f, u"RT"));
    QMX_FUZZ_CHECK(f.Eof());
  }
  QMX_FUZZ_CHECK(events == 1);
  using qmx::detail::FormatLabelReal;
  using qmx::detail::ScanLabelReal;
  QMX_FUZZ_CHECK(back.PosX() == ScanLabelReal(FormatLabelReal(read.PosX())));
  QMX_FUZZ_CHECK(back.PosY() == ScanLabelReal(FormatLabelReal(read.PosY())));
  QMX_FUZZ_CHECK(back.Caption() == read.Caption());
  QMX_FUZZ_CHECK(back.ColorBrd() == (read.ColorBrd() & 0xFFFFFFu));
  QMX_FUZZ_CHECK(back.ColorBkg() == (read.ColorBkg() & 0xFFFFFFu));
  QMX_FUZZ_CHECK(back.ColorShadow() == (read.ColorShadow() & 0xFFFFFFu));
  QMX_FUZZ_CHECK(back.ShadowDx() == read.ShadowDx());
  QMX_FUZZ_CHECK(back.ShadowDy() == read.ShadowDy());
  QMX_FUZZ_CHECK(back.Layer() == read.Layer());
  QMX_FUZZ_CHECK(back.Transparent() == read.Transparent());
  QMX_FUZZ_CHECK(back.Visible() == read.Visible());
  QMX_FUZZ_CHECK(back.Alignment() == read.Alignment());
  QMX_FUZZ_CHECK(back.VertAlignment() == read.VertAlignment());
  // The written form is a fixed point: writing what was read back gives the
  // same bytes.
  QMX_FUZZ_CHECK(WriteLabel(back, header, indent) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t idLength = std::min<std::size_t>(flags & 7u, size - 1);
  const qmx::String id = qmx::fuzz::BytesAsChars(data + 1, idLength);
  const bool header = (flags & 8u) != 0;
  const int indent = (flags >> 4) * 20;
  const std::size_t fileStart = 1 + idLength;
  gInputFile.Write(std::string(reinterpret_cast<const char*>(data) + fileStart, size - fileStart));

  TextFile f(gInputFile.Name());
  f.Reset();
  const double limit = static_cast<double>(qmx::uc_MaxDouble);
  // Each successful read consumes at least its start line, so the number of
  // elements is bounded by the file's size.
  for (std::size_t round = 0; round <= size; ++round) {
    TCustomTextLabel label;
    int events = 0;
    label.OnChange = [&](qmx::TObject*) { ++events; };
    const bool ok = label.ReadFromOpenXMLFile(f, id);
    QMX_FUZZ_CHECK(std::isfinite(label.PosX()) && std::fabs(label.PosX()) <= limit);
    QMX_FUZZ_CHECK(std::isfinite(label.PosY()) && std::fabs(label.PosY()) <= limit);
    if (!ok) {
      QMX_FUZZ_CHECK(events <= 1);
      QMX_FUZZ_CHECK(f.Eof());
      return 0;
    }
    QMX_FUZZ_CHECK(events == 1);
    label.OnChange = nullptr;
    CheckRoundTrip(label, header, indent);
  }
  QMX_FUZZ_CHECK(false && "more elements than bytes");
  return 0;
}
