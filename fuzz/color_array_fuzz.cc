// Fuzz target for the colour-array file reader, TColorArray::LoadFromFile.
//
// Input: byte 0 holds adjustSize (bit 0), the size of the array before
// loading (bits 1-3: 1, 2, 3, 4, 5, 8, 16 or 1000 entries, each entry set
// to a marker value) and whether the round trip stores through StoreOnFile
// (bit 4) or an open text file; the rest is the file, written to one
// temporary file per process.
//
// Properties:
//   - the result, the size, every entry and the number of OnChange calls
//     are those the file format gives (a model of it below): a first line
//     without two decimal integers, or one asking for more entries than the
//     file has bytes, changes nothing and fires nothing; a
//     Last above the size fails after one event; otherwise entries First..Last
//     are read from the lines that follow ("$" only as the very first
//     character, blanks before the digits, hexadecimal digits in 32-bit
//     arithmetic, missing lines black), one event per entry stored and one
//     at the end;
//   - after a successful load, storing the whole array writes the format
//     exactly ("1 Size", then eight upper-case hexadecimal digits per
//     entry, CR LF line ends), and loading that file with adjustSize into a
//     fresh array gives the same entries;
//   - nothing escapes as an exception, and sizes stated in the file
//     allocate no more than the array's limit (the fuzzer's malloc limit
//     stops the run otherwise).
// Files whose header is accepted but asks for more than kMaxModelled (4096)
// entry numbers (up to the file's size) are skipped: reading them is
// legitimately proportional to the numbers, and the refusal of larger ones
// is still checked.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/temp_file.h"
#include "qmx/colors/color_array.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace {

using qmx::Integer;
using qmx::TColor;
using qmx::TColorArray;

constexpr Integer kSizes[8] = {1, 2, 3, 4, 5, 8, 16, 1000};
constexpr std::int64_t kMaxModelled = 4096;

// The input file and the stored copy.
const qmx::fuzz::TempFile gInputFile("color-array.txt");
const qmx::fuzz::TempFile gStoredFile("color-array-stored.txt");

// The lines of a text file: each ends at CR LF, a lone LF or a lone CR.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end;
    if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
  }
  return lines;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// First and Last from the first line: two decimal integers (optional sign)
// after blanks or tabs, each ending at a blank, a tab or the line's end,
// each within 32 bits.
std::optional<std::pair<std::int64_t, std::int64_t>> Header(const std::string& line) {
  std::int64_t values[2];
  std::size_t pos = 0;
  for (std::int64_t& value : values) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    std::size_t end = pos;
    if (end < line.size() && (line[end] == '+' || line[end] == '-')) ++end;
    const std::size_t digits = end;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == digits || (end < line.size() && !IsSeparator(line[end]))) return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(line.substr(pos, end - pos).c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    value = v;
    pos = end;
  }
  return std::make_pair(values[0], values[1]);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// An entry line's value: "$" only as the very first character, otherwise
// leading blanks skipped; the hexadecimal digits up to the first other
// character, of which 32-bit arithmetic keeps the last eight.
TColor EntryValue(const std::string& line) {
  std::size_t pos = 0;
  if (!line.empty() && line[0] == '$') {
    pos = 1;
  } else {
    while (pos < line.size() && line[pos] == ' ') ++pos;
  }
  std::size_t end = pos;
  while (end < line.size() && IsHexDigit(line[end])) ++end;
  if (end == pos) return 0;
  const std::size_t from = std::max(pos, end >= 8 ? end - 8 : std::size_t{0});
  return static_cast<TColor>(std::strtoul(line.substr(from, end - from).c_str(), nullptr, 16));
}

TColor Marker(Integer ix) { return 0xA5000000u + static_cast<TColor>(ix); }

std::string Hex8(TColor c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool adjustSize = (data[0] & 1) != 0;
  const Integer initialSize = kSizes[(data[0] >> 1) & 7];
  const bool storeByName = (data[0] & 0x10) != 0;
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

  // What the load should give.
  const std::vector<std::string> lines = LinesOf(file);
  std::vector<TColor> entries;
  for (Integer ix = 1; ix <= initialSize; ++ix) entries.push_back(Marker(ix));
  bool expectedResult = false;
  int expectedEvents = 0;
  const auto header = Header(lines.empty() ? std::string() : lines[0]);
  if (header) {
    const auto [first, last] = *header;
    const std::int64_t sizeForReading = adjustSize && last >= 1 ? last : initialSize;
    // The file's bytes bound what it may ask for.
    const auto holds = static_cast<std::int64_t>(file.size());
    const bool refused = (adjustSize && last > std::max<std::int64_t>(initialSize, holds)) ||
                         (last <= sizeForReading && last - first + 1 > holds);
    if (!refused) {
      // Accepted but large: skipped (see above).
      if ((adjustSize && last > kMaxModelled) || (last <= sizeForReading && last - first + 1 > kMaxModelled)) return 0;
      if (adjustSize && last >= 1 && last != initialSize) {
        entries.resize(static_cast<std::size_t>(last), 0);
        ++expectedEvents;
      }
      if (last <= static_cast<std::int64_t>(entries.size())) {
        expectedResult = true;
        for (std::int64_t ix = first; ix <= last; ++ix) {
          const std::size_t lineNo = static_cast<std::size_t>(ix - first) + 1;
          const TColor value = EntryValue(lineNo < lines.size() ? lines[lineNo] : std::string());
          if (ix >= 1) {
            entries[static_cast<std::size_t>(ix - 1)] = value;
            ++expectedEvents;
          }
        }
      }
      ++expectedEvents;  // the event at the end
    }
  }

  gInputFile.Write(file);
  TColorArray array;
  array.Resize(initialSize);
  for (Integer ix = 1; ix <= initialSize; ++ix) array.SetColorElem(ix, Marker(ix));
  int events = 0;
  array.OnChange = [&](qmx::TObject* sender) {
    QMX_FUZZ_CHECK(sender == &array);
    ++events;
  };
  const bool result = array.LoadFromFile(gInputFile.Name(), adjustSize);
  QMX_FUZZ_CHECK(result == expectedResult);
  QMX_FUZZ_CHECK(events == expectedEvents);
  QMX_FUZZ_CHECK(array.Size() == static_cast<Integer>(entries.size()));
  for (Integer ix = 1; ix <= array.Size(); ++ix) {
    QMX_FUZZ_CHECK(array.ColorElem(ix) == entries[static_cast<std::size_t>(ix - 1)]);
  }
  if (!result) return 0;

  // Round trip: the whole array stored in the format and loaded back.
  // StoreOnFile makes its file durable (a sync to disk), which costs
  // milliseconds: most runs write through an open text file instead.
  const qmx::String storedName = gStoredFile.Name();
  if (storeByName) {
    QMX_FUZZ_CHECK(array.StoreOnFile(1, array.Size(), storedName));
  } else {
    qmx::TextFile out(storedName);
    out.Rewrite();
    QMX_FUZZ_CHECK(array.WriteToOpenTextFile(out, 1, array.Size()));
    out.Close();
  }
  std::string expectedFile = "1 " + std::to_string(array.Size()) + "\r\n";
  for (TColor c : entries) expectedFile += Hex8(c) + "\r\n";
  QMX_FUZZ_CHECK(gStoredFile.Read() == expectedFile);
  TColorArray back;
  QMX_FUZZ_CHECK(back.LoadFromFile(gStoredFile.Name(), true));
  QMX_FUZZ_CHECK(back.IsEqual(array));
  return 0;
}
