#include "qmx/colors/color_array.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"

namespace qmx {

namespace {

constexpr Char kBlank = u' ';

bool IsHeaderSeparator(Char c) { return c == kBlank || c == u'\t'; }

// Reads the next decimal integer (optional sign, digits) of the first line,
// after blanks or tabs. The number must end at a blank, a tab or the end of
// the line and fit 32 bits.
bool NextHeaderInteger(StringView line, std::size_t& pos, Integer& value) {
  while (pos < line.size() && IsHeaderSeparator(line[pos])) ++pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == u'+' || line[pos] == u'-')) {
    negative = line[pos] == u'-';
    ++pos;
  }
  const std::size_t digitsStart = pos;
  std::int64_t magnitude = 0;
  for (; pos < line.size() && line[pos] >= u'0' && line[pos] <= u'9'; ++pos) {
    magnitude = magnitude * 10 + (line[pos] - u'0');
    if (magnitude > std::int64_t{1} << 31) return false;
  }
  if (pos == digitsStart) return false;
  if (pos < line.size() && !IsHeaderSeparator(line[pos])) return false;
  const std::int64_t v = negative ? -magnitude : magnitude;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<Integer>(v);
  return true;
}

// The value of an entry line: leading blanks skipped, one "$" accepted only
// as the very first character, then hexadecimal digits up to the first
// other character in 32-bit arithmetic; no digits give 0.
TColor ScanEntryLine(StringView line) {
  std::size_t pos = 0;
  if (!line.empty() && line[0] == u'$') {
    pos = 1;
  } else {
    while (pos < line.size() && line[pos] == kBlank) ++pos;
  }
  std::uint32_t value = 0;
  for (; pos < line.size(); ++pos) {
    const Char c = line[pos];
    std::uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10u;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10u;
    } else {
      break;
    }
    value = value * 16u + digit;
  }
  return value;
}

}  // namespace

TColorArray::TColorArray(TComponent* owner) : TComponent(owner) {
  try {
    FColArray.assign(static_cast<std::size_t>(FNColors), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXColArrayError>(u"not enough memory on heap");
  }
  FillByInterpolation(0, ColorArray_Rainbow);
}

void TColorArray::SetSize(Integer value) {
  if (value > 0 && value != FNColors) Resize(value);
}

bool TColorArray::Resize(Integer newSize) {
  if (newSize == FNColors) return true;
  if (newSize < 1) return false;
  try {
    // resize keeps the old contents when it fails.
    FColArray.resize(static_cast<std::size_t>(newSize), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXColArrayError>(u"not enough memory");
  }
  FNColors = newSize;
  Changed();
  return true;
}

TColor TColorArray::ColorElem(Integer ix) const {
  ix = std::clamp(ix, 1, FNColors);
  return FColArray[static_cast<std::size_t>(ix - 1)];
}

void TColorArray::SetColorElem(Integer ix, TColor value) {
  if (ix < 1 || ix > FNColors) return;
  FColArray[static_cast<std::size_t>(ix - 1)] = value;
  Changed();
}

void TColorArray::CopyStateFrom(const TColorArray& source) {
  if (&source == this) return;
  std::vector<TColor> entries;
  try {
    entries = source.FColArray;
  } catch (const std::exception&) {
    RaiseError<EQMXColArrayError>(u"not enough memory");
  }
  FColArray = std::move(entries);
  FNColors = source.FNColors;
}

void TColorArray::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TColorArray*>(&source)) {
    CopyStateFrom(*other);
    return;
  }
  TPersistent::Assign(source);
}

void TColorArray::AssignTo(TPersistent& dest) const {
  if (auto* other = dynamic_cast<TColorArray*>(&dest)) {
    other->CopyStateFrom(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TColorArray::Changed() { FireEvent(OnChange, this); }

void TColorArray::Fill(TColor color) {
  std::fill(FColArray.begin(), FColArray.end(), color);
  Changed();
}

void TColorArray::FillByInterpolation(Integer discreteLevels, std::span<const TColor> colors) {
  // Nothing to spread: the entries stay as they are.
  if (colors.empty()) return;
  const std::int64_t n = FNColors;
  const std::int64_t h = static_cast<std::int64_t>(colors.size()) - 1;
  for (std::int64_t i = 1; i <= n; ++i) {
    TColor value;
    if (h == 0) {
      value = InterpolateColor(colors[0], colors[0], 0);
    } else {
      std::int64_t k = i;
      if (discreteLevels > 0) {
        // Snap i to the nearest of discreteLevels band ends.
        const Extended band = std::nearbyint(static_cast<Extended>(i) / n * discreteLevels);
        k = static_cast<std::int64_t>(std::nearbyint(band * (static_cast<Extended>(n) / discreteLevels)));
      }
      // For small arrays with levels, k can be 0, which would put idx below
      // the first anchor; idx is kept within the anchors, and for every k in
      // 1..n it is there already.
      std::int64_t idx = static_cast<std::int64_t>(static_cast<Extended>((k - 1) * h) / n);
      idx = std::clamp<std::int64_t>(idx, 0, h - 1);
      const Extended frac = static_cast<Extended>(k * h) / n - idx;
      value = InterpolateColor(colors[static_cast<std::size_t>(idx)], colors[static_cast<std::size_t>(idx + 1)],
                               static_cast<Double>(frac));
    }
    FColArray[static_cast<std::size_t>(i - 1)] = value;
  }
  Changed();
}

Integer TColorArray::ColorToIndex(TColor cl, Double& distance) const {
  distance = 1;
  Integer best = 1;
  for (Integer i = 1; i <= FNColors; ++i) {
    const Double d = RGBColorDistance(cl, FColArray[static_cast<std::size_t>(i - 1)]);
    if (d < distance) {
      distance = d;
      best = i;
    }
  }
  return best;
}

void TColorArray::CopyFrom(const TColorArray* colArraySource, Integer sourceElemLo, Integer sourceElemHi,
                           Integer destElem) {
  if (colArraySource == nullptr) return;
  const Integer sourceSize = colArraySource->Size();
  Integer lo = std::clamp(sourceElemLo, 1, sourceSize);
  Integer hi = std::clamp(sourceElemHi, 1, sourceSize);
  if (hi < lo) std::swap(lo, hi);
  // Taken first, so that an overlapping copy within this array reads the
  // entries as they were.
  const std::vector<TColor> taken(colArraySource->FColArray.begin() + (lo - 1),
                                  colArraySource->FColArray.begin() + hi);
  for (std::int64_t ix = lo; ix <= hi; ++ix) {
    const std::int64_t dest = static_cast<std::int64_t>(destElem) + (ix - lo);
    if (dest >= 1 && dest <= FNColors) {
      FColArray[static_cast<std::size_t>(dest - 1)] = taken[static_cast<std::size_t>(ix - lo)];
    }
  }
  Changed();
}

void TColorArray::MirrorColors() {
  std::reverse(FColArray.begin(), FColArray.end());
  Changed();
}

void TColorArray::InvertColors() {
  for (TColor& c : FColArray) c = InvertColor(c);
  Changed();
}

bool TColorArray::IsEqual(const TColorArray& otherColorArray) const {
  return FNColors == otherColorArray.FNColors && FColArray == otherColorArray.FColArray;
}

bool TColorArray::WriteToOpenTextFile(TextFile& f, Integer firstElem, Integer lastElem) const {
  if (firstElem > lastElem) std::swap(firstElem, lastElem);
  if (firstElem < 1) firstElem = 1;
  if (lastElem > FNColors) lastElem = FNColors;
  try {
    f.WriteLn(IntToStr(firstElem) + u" " + IntToStr(lastElem));
    for (Integer ix = firstElem; ix <= lastElem; ++ix) {
      f.WriteLn(ColorToHexStr(FColArray[static_cast<std::size_t>(ix - 1)]));
    }
  } catch (const Exception&) {
    // A failed write is a failed store, whatever the caller does next.
    return false;
  }
  return true;
}

bool TColorArray::ReadFromOpenTextFile(TextFile& f, bool adjustSize) {
  Integer first = 0;
  Integer last = 0;
  try {
    const String header = f.ReadLn();
    std::size_t pos = 0;
    if (!NextHeaderInteger(header, pos, first) || !NextHeaderInteger(header, pos, last)) return false;
  } catch (const Exception&) {
    return false;
  }
  // Numbers the file cannot back are refused before anything is allocated
  // or read: a size beyond what it holds, or more entry lines than that.
  const std::int64_t fileSize = f.FileSize();
  const std::int64_t holds = fileSize < 0 ? kMaxFileEntries : fileSize;
  if (adjustSize && last > std::max<std::int64_t>(FNColors, holds)) return false;
  const Integer sizeForReading = adjustSize && last >= 1 ? last : FNColors;
  const std::int64_t count = static_cast<std::int64_t>(last) - first + 1;
  if (last <= sizeForReading && count > holds) return false;

  if (adjustSize) {
    try {
      Resize(last);  // a Last below 1 keeps the size
    } catch (const EQMXColArrayError&) {
      return false;
    }
  }
  bool result = false;
  if (last <= FNColors) {
    result = true;
    for (std::int64_t ix = first; ix <= last; ++ix) {
      String line;
      try {
        line = f.ReadLn();  // empty past the end of the file: black
      } catch (const Exception&) {
        continue;  // this entry is skipped; the next line may read
      }
      SetColorElem(static_cast<Integer>(ix), ScanEntryLine(line));
    }
  }
  Changed();
  return result;
}

bool TColorArray::StoreOnFile(Integer firstElem, Integer lastElem, StringView fileName) const {
  if (fileName.empty()) return false;
  // The named file is replaced only by a complete one: the entries go to a
  // temporary file beside it, which is renamed over it at the end.
  try {
    TFileReplacement replacement(fileName);
    TextFile f(replacement.TemporaryName());
    f.Rewrite();
    bool ok = WriteToOpenTextFile(f, firstElem, lastElem);
    f.Close();
    if (ok) replacement.Commit();
    return ok;
  } catch (const Exception&) {
    return false;
  }
}

bool TColorArray::LoadFromFile(StringView fileName, bool adjustSize) {
  TextFile f;
  try {
    f.Assign(fileName);
    f.Reset();
  } catch (const Exception&) {
    return false;
  }
  const bool result = ReadFromOpenTextFile(f, adjustSize);
  try {
    f.Close();
  } catch (const Exception&) {
    // Reading is done; a failing close changes nothing that was read.
  }
  return result;
}

}  // namespace qmx
