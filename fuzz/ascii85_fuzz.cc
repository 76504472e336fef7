// The ASCII85 coder on arbitrary text and arbitrary bytes.
//
// Input: a flags byte, then the payload.
//   flags bit 0    0: decode the payload as text;
//                  1: encode the payload, then decode the text.
//   flags bits 1-2 the source: 0 a memory stream, otherwise a stream that
//                  hands out 1, 2 or 5 bytes per read.
//   flags bit 3    the destination already holds bytes and is written at its
//                  end.
//   flags bit 4    (encode) line breaks are put into the text before it is
//                  decoded, at places the remaining flag bits choose.
// Properties: the decoder writes exactly the bytes and returns exactly the
// result (0, -1 or -2) of an independent reading of the group rules, never
// more than four bytes per character; it leaves a source just after the last
// character it took; the encoder writes exactly the group rules' text, made
// of the digits '!'..'u' and 'z' only, ending in "~>" with no other '~' and
// no line breaks; and decoding that text, with or without line breaks, gives
// the bytes back with result 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/ascii85.h"
#include "qmx/platform/stream.h"
#include "qmx/testing/byte_streams.h"

namespace {

using qmx::Integer;

// A stream that hands out a few bytes per read, as a pipe would; it can
// seek, so the decoder can give back what it read ahead.
using PieceStream = qmx::testing::ChunkStream;

struct Decoded {
  std::string bytes;
  Integer result = 0;
  std::size_t position = 0;  // just after the last character taken
};

bool IsDigit(unsigned char c) { return c >= '!' && c <= 'u'; }

// The group rules read directly, one character at a time.
Decoded ReferenceDecode(std::string_view text) {
  Decoded d;
  std::size_t at = 0;
  auto next = [&](int& c) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    if (at == text.size()) return false;
    c = static_cast<unsigned char>(text[at++]);
    return true;
  };
  for (;;) {
    int c = 0;
    if (!next(c)) break;
    if (c == 'z') {
      d.bytes.append(4, '\0');
      continue;
    }
    std::string group(1, static_cast<char>(c));
    bool ended = false;
    while (group.size() < 5) {
      if (!next(c)) {
        ended = true;
        break;
      }
      group.push_back(static_cast<char>(c));
    }
    std::size_t k = group.size();
    bool stop = ended;
    const std::size_t tilde = group.rfind('~');
    if (tilde != std::string::npos) {
      k = tilde;
      stop = true;
    }
    std::uint32_t v = 0;
    std::uint64_t exact = 0;
    bool valid = true;
    for (std::size_t i = 0; i < k; ++i) {
      const unsigned char digit = static_cast<unsigned char>(group[i]);
      v = v * 85u + (static_cast<std::uint32_t>(digit) - 33u);
      exact = exact * 85u + (static_cast<std::uint64_t>(digit) - 33u);
      if (!IsDigit(digit)) {
        d.result = digit == 'z' ? -2 : -1;
        valid = false;
      }
    }
    // A whole group of valid digits beyond 32 bits is bad data.
    if (valid && k == 5 && exact > 0xFFFFFFFFu) d.result = -1;
    for (std::size_t i = 1; i < k; ++i) d.bytes.push_back(static_cast<char>(v >> (8 * (k - 1 - i))));
    if (stop) break;
  }
  d.position = at;
  return d;
}

// The encoding rules read directly.
std::string ReferenceEncode(std::string_view bytes) {
  std::string text;
  std::size_t at = 0;
  for (;;) {
    const std::size_t n = std::min<std::size_t>(4, bytes.size() - at);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (n == 4 && v == 0) {
      text.push_back('z');
    } else if (n > 0) {
      std::string digits(n + 1, '!');
      for (std::size_t i = n + 1; i-- > 0;) {
        digits[i] = static_cast<char>('!' + v % 85);
        v /= 85;
      }
      text += digits;
    }
    at += n;
    if (n < 4) break;
  }
  return text + "~>";
}

constexpr std::string_view kHead = "head";

Decoded Decode(std::string_view text, std::uint8_t flags) {
  const int sourceKind = (flags >> 1) & 3;
  const bool withHead = flags & 0x08;
  qmx::TStringStream destination{withHead ? kHead : std::string_view()};
  destination.Seek(0, qmx::soFromEnd);
  Decoded d;
  if (sourceKind == 0) {
    qmx::TStringStream source{text};
    d.result = DecodeASCII85(source, destination);
    d.position = static_cast<std::size_t>(source.Position());
  } else {
    const std::int64_t pieces[] = {1, 2, 5};
    PieceStream source(std::string(text), pieces[sourceKind - 1]);
    d.result = DecodeASCII85(source, destination);
    d.position = static_cast<std::size_t>(source.Position());
  }
  std::string all = destination.Bytes();
  if (withHead) {
    QMX_FUZZ_CHECK(all.compare(0, kHead.size(), kHead) == 0);
    all.erase(0, kHead.size());
  }
  d.bytes = std::move(all);
  return d;
}

void CheckDecode(std::string_view text, std::uint8_t flags) {
  const Decoded got = Decode(text, flags);
  QMX_FUZZ_CHECK(got.result == 0 || got.result == -1 || got.result == -2);
  // Four bytes at most per character taken ('z' or a group of five).
  const std::size_t characters = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c != '\r' && c != '\n'; }));
  QMX_FUZZ_CHECK(got.bytes.size() <= 4 * characters);
  QMX_FUZZ_CHECK(got.position <= text.size());
  const Decoded expected = ReferenceDecode(text);
  QMX_FUZZ_CHECK(got.bytes == expected.bytes);
  QMX_FUZZ_CHECK(got.result == expected.result);
  QMX_FUZZ_CHECK(got.position == expected.position);
}

void RoundTrip(std::string_view bytes, std::uint8_t flags) {
  std::string text;
  {
    const int sourceKind = (flags >> 1) & 3;
    qmx::TStringStream destination;
    if (sourceKind == 0) {
      qmx::TStringStream source{bytes};
      EncodeASCII85(source, destination);
      QMX_FUZZ_CHECK(source.Position() == static_cast<std::int64_t>(bytes.size()));
    } else {
      const std::int64_t pieces[] = {1, 3, 5};
      PieceStream source(std::string(bytes), pieces[sourceKind - 1]);
      EncodeASCII85(source, destination);
      QMX_FUZZ_CHECK(source.Position() == static_cast<std::int64_t>(bytes.size()));
    }
    text = destination.Bytes();
  }
  // The layout: digits and 'z' only, then the terminator; no line breaks.
  QMX_FUZZ_CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, "~>") == 0);
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    QMX_FUZZ_CHECK(IsDigit(c) || c == 'z');
  }
  // Five characters per four bytes at most, plus the terminator.
  QMX_FUZZ_CHECK(text.size() <= (bytes.size() + 3) / 4 * 5 + 2);
  QMX_FUZZ_CHECK(text == ReferenceEncode(bytes));

  const Decoded back = Decode(text, flags);
  QMX_FUZZ_CHECK(back.result == 0);
  QMX_FUZZ_CHECK(back.bytes == bytes);

  if (flags & 0x10) {
    // Line breaks anywhere, in a pattern the flags choose, change nothing.
    const std::size_t every = 1 + ((flags >> 5) & 7);
    std::string broken;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i % every == 0) broken += (i / every) % 3 == 0 ? "\r\n" : (i / every) % 3 == 1 ? "\n" : "\r";
      broken += text[i];
    }
    const Decoded again = Decode(broken, flags);
    QMX_FUZZ_CHECK(again.result == 0);
    QMX_FUZZ_CHECK(again.bytes == bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
  if (flags & 1) {
    RoundTrip(payload, flags);
  } else {
    CheckDecode(payload, flags);
  }
  return 0;
}
