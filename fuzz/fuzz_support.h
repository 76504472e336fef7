// Helpers shared by the fuzz targets: a property check that stops the run
// with a message (libFuzzer then keeps the input as a crash file), and ways
// to turn the fuzzer's bytes into the library's text.
//
// A target catches the library's documented errors (qmx::Exception and its
// descendants) where bad input is allowed to raise them; anything else that
// escapes (std::bad_alloc, std::out_of_range, ...) is a finding.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qmx/platform/string.h"

// Stops the run when a property does not hold.
#define QMX_FUZZ_CHECK(cond)                                                         \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

namespace qmx::fuzz {

// Each byte becomes one character 0..255 (the library's one-byte range).
inline String BytesAsChars(const std::uint8_t* data, std::size_t size) {
  String s(size, u'\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<Char>(data[i]);
  return s;
}

// `count` bytes of `bytes` from `from` on (all of them by default).
inline String BytesAsChars(const std::string& bytes, std::size_t from = 0, std::size_t count = std::string::npos) {
  const std::size_t n = std::min(count, bytes.size() - std::min(from, bytes.size()));
  return BytesAsChars(reinterpret_cast<const std::uint8_t*>(bytes.data()) + std::min(from, bytes.size()), n);
}

// Pairs of bytes become UTF-16 units, low byte first: any unit at all,
// unpaired surrogates included. An odd last byte becomes one unit.
inline String BytesAsUtf16(const std::uint8_t* data, std::size_t size) {
  String s;
  s.reserve(size / 2 + 1);
  std::size_t i = 0;
  for (; i + 1 < size; i += 2) s.push_back(static_cast<Char>(data[i] | (data[i + 1] << 8)));
  if (i < size) s.push_back(static_cast<Char>(data[i]));
  return s;
}

// Text of at most maxLength characters from the provider. When the next
// Boolean is true the characters are full UTF-16 units, otherwise single
// bytes, so most inputs stay in the range where the library's tables act.
inline String ConsumeText(FuzzedDataProvider& fdp, std::size_t maxLength) {
  const bool wide = fdp.ConsumeBool();
  if (wide) {
    const std::string bytes = fdp.ConsumeRandomLengthString(maxLength * 2);
    return BytesAsUtf16(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  return BytesAsChars(fdp.ConsumeRandomLengthString(maxLength));
}

// A-Z lowered, nothing else: the letter case the library's case-blind
// comparisons ignore, written out here so that models do not lean on the
// library's own folding.
inline String AsciiFold(StringView s) {
  String out(s);
  for (Char& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  }
  return out;
}

// The byte with A-Z lowered.
inline char AsciiFold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The rest of the input as one-byte characters.
inline String RemainingAsChars(FuzzedDataProvider& fdp) {
  return BytesAsChars(fdp.ConsumeRemainingBytesAsString());
}

}  // namespace qmx::fuzz
