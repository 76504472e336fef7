// Fuzz target for the line and marker readers of the stream module:
// ReadLnStream in every line-end mode and ReadStreamUntil with a tag taken
// from the input, over the input bytes in a TMemoryStream and in one other
// kind of stream (read ahead in pieces, or forward only).
//
// Input: byte 0 picks the line-end mode (low 3 bits) and the other stream
// kind (the rest); byte 1 holds the tag length (low 4 bits) and whether the
// tag's last character is made one that no byte reads as (bit 4); then the
// tag; the rest is the stream.
//
// Properties, for each stream kind:
//   - every call leaves the position at or after where it started and
//     within the stream;
//   - ReadLnStream called until endOfStream gives exactly the lines the
//     mode defines: each line is the bytes consumed less at most two
//     trailing CR/LF when the line ended by its mode, all of them when the
//     stream ran out; endOfStream is set exactly when the stream ran out,
//     and the lines with their removed line ends make up the whole stream;
//   - ReadStreamUntil's status is 0 or -1; with 0 the text is the bytes
//     consumed and ends with the first occurrence of the tag (any ASCII
//     case); with -1 it is the whole rest and the stream is at its end; an
//     empty tag gives "" with status 0 and the stream unmoved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/stream_kinds.h"
#include "qmx/streams/stream_io.h"

namespace {

using qmx::Char;
using qmx::String;
using qmx::TStream;
using qmx::fuzz::AsciiFold;
using qmx::fuzz::BytesAsChars;

// Modes 0..4 and three that never end a line.
constexpr int kModes[8] = {0, 1, 2, 3, 4, 5, -1, 1000};

bool EndsLine(int mode, unsigned char b, unsigned char prev) {
  switch (mode) {
    case 0: return b == 10;
    case 1: return b == 13;
    case 2: return b == 10 || b == 13;
    case 3: return b == 13 && prev == 10;
    case 4: return b == 10 && prev == 13;
    default: return false;
  }
}

bool IsLineEnd(Char c) { return c == 10 || c == 13; }

void CheckLines(TStream& stream, const std::string& bytes, int mode) {
  const std::size_t size = bytes.size();
  String whole;  // lines with their removed line ends
  bool endOfStream = false;
  for (std::size_t calls = 0; !endOfStream; ++calls) {
    QMX_FUZZ_CHECK(calls <= size);  // every line but the last consumes a byte
    const std::int64_t start = stream.Position();
    const String line = qmx::ReadLnStream(stream, endOfStream, mode);
    const std::int64_t end = stream.Position();
    QMX_FUZZ_CHECK(start <= end && end <= static_cast<std::int64_t>(size));
    const auto from = static_cast<std::size_t>(start);

    // Where the line should end by the mode's rule, the previous byte
    // starting as 0 for every call.
    std::size_t stop = size;
    bool ranOut = true;
    unsigned char prev = 0;
    for (std::size_t i = from; i < size; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (EndsLine(mode, b, prev)) {
        stop = i + 1;
        ranOut = false;
        break;
      }
      prev = b;
    }
    QMX_FUZZ_CHECK(endOfStream == ranOut);
    QMX_FUZZ_CHECK(static_cast<std::size_t>(end) == stop);
    const String consumed = BytesAsChars(bytes, from, stop - from);
    String expected = consumed;
    if (!ranOut) {
      for (int k = 0; k < 2 && !expected.empty() && IsLineEnd(expected.back()); ++k) expected.pop_back();
    }
    QMX_FUZZ_CHECK(line == expected);
    // The line is the consumed bytes less what the mode removed.
    QMX_FUZZ_CHECK(consumed.compare(0, line.size(), line) == 0);
    whole += consumed;
  }
  QMX_FUZZ_CHECK(whole == BytesAsChars(bytes, 0, size));
  QMX_FUZZ_CHECK(stream.Position() == static_cast<std::int64_t>(size));
}

void CheckUntil(TStream& stream, const std::string& bytes, const String& tag) {
  const std::size_t size = bytes.size();
  bool findable = true;
  std::string lowered;
  for (Char c : tag) {
    findable = findable && c <= 0xFF;
    lowered.push_back(AsciiFold(static_cast<char>(c & 0xFF)));
  }
  for (std::size_t calls = 0;; ++calls) {
    QMX_FUZZ_CHECK(calls <= size + 1);
    const std::int64_t start = stream.Position();
    int status = 12345;
    const String text = qmx::ReadStreamUntil(stream, tag, status);
    const std::int64_t end = stream.Position();
    QMX_FUZZ_CHECK(status == 0 || status == -1);
    QMX_FUZZ_CHECK(start <= end && end <= static_cast<std::int64_t>(size));
    const auto from = static_cast<std::size_t>(start);
    if (tag.empty()) {
      QMX_FUZZ_CHECK(status == 0 && text.empty() && end == start);
      return;
    }
    // The first occurrence of the tag at or after the start.
    std::size_t hit = std::string::npos;
    if (findable) {
      for (std::size_t j = from; j + lowered.size() <= size && hit == std::string::npos; ++j) {
        bool same = true;
        for (std::size_t k = 0; k < lowered.size() && same; ++k) same = AsciiFold(bytes[j + k]) == lowered[k];
        if (same) hit = j;
      }
    }
    const std::size_t stop = hit == std::string::npos ? size : hit + lowered.size();
    QMX_FUZZ_CHECK(status == (hit == std::string::npos ? -1 : 0));
    QMX_FUZZ_CHECK(static_cast<std::size_t>(end) == stop);
    QMX_FUZZ_CHECK(text == BytesAsChars(bytes, from, stop - from));
    if (status == -1) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int mode = kModes[data[0] & 7];
  const std::uint8_t kind = static_cast<std::uint8_t>(data[0] >> 3);
  const std::size_t tagLength = std::min<std::size_t>(data[1] & 15, size - 2);
  const bool wideTagChar = (data[1] & 16) != 0;
  String tag;
  for (std::size_t i = 0; i < tagLength; ++i) tag.push_back(static_cast<Char>(data[2 + i]));
  // A character above 255 is written as its low byte but never read back.
  if (wideTagChar && !tag.empty()) tag.back() = static_cast<Char>(tag.back() + 0x100);
  const std::string bytes(reinterpret_cast<const char*>(data + 2 + tagLength), size - 2 - tagLength);

  CheckLines(*qmx::fuzz::MemoryStreamOf(bytes), bytes, mode);
  CheckLines(*qmx::fuzz::OtherStreamOf(bytes, kind), bytes, mode);
  CheckUntil(*qmx::fuzz::MemoryStreamOf(bytes), bytes, tag);
  CheckUntil(*qmx::fuzz::OtherStreamOf(bytes, kind), bytes, tag);
  return 0;
}
