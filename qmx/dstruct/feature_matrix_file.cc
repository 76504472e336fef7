// The text file of TFeatureMatrix: writing, reading, and the file-name
// forms with their safe replacement.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "qmx/dstruct/feature_matrix.h"
#include "qmx/dstruct/internal/numeric_text.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"
#include "qmx/strings/format.h"
#include "qmx/strings/string_utils.h"

namespace qmx {

namespace {

// The kind names of the file, indexed by TFeatKind.
constexpr std::array<StringView, 5> kKindNames = {u"fkUndefined", u"fkInteger", u"fkDouble", u"fkString",
                                                  u"fkTriState"};
// Written for a kind byte outside 0..4; not a kind name, so it reads back as
// the kind byte 255 and such a feature survives a save and load.
constexpr StringView kUnknownKindName = u"fkUnknown";
constexpr TFeatKind kUnknownKind = static_cast<TFeatKind>(255);

bool HasLineBreak(StringView text) {
  return std::any_of(text.begin(), text.end(), [](Char c) { return c == u'\r' || c == u'\n'; });
}

bool HasLineBreak(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos;
}

// Appends the decimal digits of a non-negative count (feature and object
// numbers) without a temporary text.
void AppendCount(String& out, Integer value) {
  Char digits[12];
  std::size_t n = 0;
  auto v = static_cast<std::uint32_t>(value);
  do {
    digits[n++] = static_cast<Char>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// Lines are gathered into blocks of about this many characters before they
// go to the text file, so the file sees one call per block, not per line.
constexpr std::size_t kWriteBlock = 32 * 1024;

// A count or number of a header or property: an IsIntText text within
// min..max.
bool StrictInteger(StringView text, std::int64_t min, std::int64_t max, std::int64_t& value) {
  if (!detail::IsIntText(text)) return false;
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v) || v < min || v > max) return false;
  value = v;
  return true;
}

// The most features a file's header may declare: every feature costs the
// file at least a byte (six property lines each, as written), so a file of
// B bytes never needs more than B descriptions. A pipe has no size: there
// the storage failing is the limit.
std::int64_t MaxFeaturesOf(const TextFile& f) {
  const std::int64_t size = f.FileSize();
  return size < 0 ? std::numeric_limits<Integer>::max() : size;
}

// A feature or object number of a value line, read as ScanIntText reads it
// from `pos` on; false when its digits overflow 32 bits (ScanIntText would
// wrap them into another, valid-looking number).
bool ScanIndex(StringView line, Integer& pos, Integer& value) {
  std::size_t p = static_cast<std::size_t>(std::max<Integer>(pos, 1));
  value = detail::ScanIntText(line, pos);
  while (p < line.size() && line[p - 1] == u' ') ++p;
  if (p <= line.size() && (line[p - 1] == u'-' || line[p - 1] == u'+')) ++p;
  std::int64_t magnitude = 0;
  for (; p < static_cast<std::size_t>(pos); ++p) {
    magnitude = magnitude * 10 + (line[p - 1] - u'0');
    if (magnitude > std::int64_t{1} << 31) return false;
  }
  return true;
}

TFeatKind KindFromName(StringView name) {
  const String folded = AsciiLowerCase(name);
  for (std::size_t k = 0; k < kKindNames.size(); ++k) {
    if (AsciiLowerCase(kKindNames[k]) == folded) return static_cast<TFeatKind>(k);
  }
  return kUnknownKind;
}

}  // namespace

// ---- Writing -----------------------------------------------------------------

void TFeatureMatrix::CheckSavable() const {
  for (Integer f = 1; f <= FNFeats; ++f) {
    const TFeatProps& p = FFeatProps[static_cast<std::size_t>(f - 1)];
    const char16_t* what = nullptr;
    if (HasLineBreak(p.FeatName.Bytes())) {
      what = u": the name holds a line break and cannot be saved";
    } else if (HasLineBreak(p.Comment.Bytes())) {
      what = u": the comment holds a line break and cannot be saved";
    } else if (HasLineBreak(p.PresetValues)) {
      what = u": the preset values hold a line break and cannot be saved";
    }
    if (what != nullptr) RaiseError<EQMXDStructError>(u"feature " + IntToStr(f) + what);
  }
  for (Integer o = 1; o <= StoredObjects(); ++o) {
    for (Integer f = 1; f <= FNFeats; ++f) {
      if (HasLineBreak(Cell(f, o))) {
        String what = u"feature " + IntToStr(f) + u", object " + IntToStr(o);
        what += u": the value holds a line break and cannot be saved";
        RaiseError<EQMXDStructError>(what);
      }
    }
  }
}

void TFeatureMatrix::WriteTo(TextFile& f) const {
  String line = u"#featdef ";
  AppendCount(line, FNFeats);
  line += u" 1";
  f.WriteLn(line);
  for (Integer i = 1; i <= FNFeats; ++i) {
    const TFeatProps& p = FFeatProps[static_cast<std::size_t>(i - 1)];
    const String prefix = IntToStr(i) + u' ';
    const StringView kind = p.FeatKind < kKindNames.size() ? kKindNames[p.FeatKind] : kUnknownKindName;
    f.WriteLn(prefix + u"fplFeatNum " + IntToStr(p.FeatNum));
    f.WriteLn(prefix + u"fplFeatName " + p.FeatName.ToString());
    f.WriteLn(prefix + u"fplFeatKind " + String(kind));
    f.WriteLn(prefix + u"fplComment " + p.Comment.ToString());
    f.WriteLn(prefix + u"fplPresets " + p.PresetValues);
    f.WriteLn(prefix + u"fplSorted " + BoolToStr(p.Sorted, 0));
  }
  line = u"#featvals ";
  AppendCount(line, FNFeats);
  line += u' ';
  AppendCount(line, FNObjs);
  f.WriteLn(line);
  // The value lines, "f o value" with CR LF, in blocks.
  String block;
  block.reserve(kWriteBlock + 256);
  for (Integer o = 1; o <= StoredObjects(); ++o) {  // objects without slots have no values
    for (Integer fi = 1; fi <= FNFeats; ++fi) {
      const String& value = Cell(fi, o);
      if (value.empty()) continue;
      AppendCount(block, fi);
      block.push_back(u' ');
      AppendCount(block, o);
      block.push_back(u' ');
      block += value;
      block += u"\r\n";
      if (block.size() >= kWriteBlock) {
        f.Write(StringView(block));
        block.clear();
      }
    }
  }
  f.Write(StringView(block));
  f.WriteLn(u"#featend");
}

void TFeatureMatrix::SaveToOpenFile(TextFile& f) const {
  CheckSavable();
  WriteTo(f);
}

void TFeatureMatrix::Save(StringView FName) const {
  CheckSavable();
  {
    // An existing file that may not be written is refused, as writing it
    // directly would be, instead of being replaced by the rename.
    TextFile probe(FName);
    try {
      probe.Append();
      probe.Close();
    } catch (const EInOutError& e) {
      if (e.ErrorCode != 2) throw;
    }
  }
  TFileReplacement replacement(FName);
  try {
    TextFile f(replacement.TemporaryName());
    f.Rewrite();
    WriteTo(f);
    f.Close();
  } catch (const EInOutError& e) {
    throw EInOutError(e.ErrorCode, replacement.Reworded(e.Message()));
  }
  replacement.Commit();
}

// ---- Reading -----------------------------------------------------------------

bool TFeatureMatrix::ReadDefinitions(TextFile& f, StringView header) {
  Integer pos = 1;
  const Integer n = detail::ScanIntText(header, pos);
  const Integer version = detail::ScanIntText(header, pos);
  if (n < 0 || n > MaxFeaturesOf(f)) return false;
  if (!ResizeStorage(n, FNObjs)) return false;
  // A definition section restarts the descriptions: all zero.
  std::fill(FFeatProps.begin(), FFeatProps.end(), TFeatProps{});
  // Another format version: the count is taken, and the property lines
  // that follow are skipped by the caller as lines without '#'.
  if (version != 1) return true;
  const std::int64_t lines = std::int64_t{6} * n;
  for (std::int64_t k = 0; k < lines; ++k) {
    // ReadInt gives 0 at the end of the file, so a section cut short is
    // caught by the range test.
    const Integer i = f.ReadInt();
    if (i < 1 || i > n) return false;
    const String rest = StripLTBlanks(f.ReadLn());
    const std::size_t blank = rest.find(u' ');
    if (blank == String::npos) continue;  // an empty value leaves no keyword
    const String keyword = AsciiLowerCase(StringView(rest).substr(0, blank));
    const String value = StripLTBlanks(StringView(rest).substr(blank + 1));
    TFeatProps& p = FFeatProps[static_cast<std::size_t>(i - 1)];
    if (keyword == u"fplfeatnum") {
      std::int64_t num = 0;
      if (!StrictInteger(value, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), num)) {
        return false;
      }
      p.FeatNum = static_cast<Integer>(num);
    } else if (keyword == u"fplfeatname") {
      p.FeatName = ShortString<20>(StringView(value));
    } else if (keyword == u"fplfeatkind") {
      p.FeatKind = KindFromName(value);
    } else if (keyword == u"fplcomment") {
      p.Comment = ShortString<60>(StringView(value));
    } else if (keyword == u"fplpresets") {
      p.PresetValues = value;
    } else if (keyword == u"fplsorted") {
      p.Sorted = AsciiLowerCase(value) == u"true";
    }
    // "fplGUIElem" and unknown keywords are ignored.
  }
  return true;
}

bool TFeatureMatrix::ReadValues(TextFile& f, StringView header) {
  const std::size_t blank = header.find(u' ');
  if (blank == StringView::npos) return false;
  std::int64_t n = 0;
  std::int64_t m = 0;
  if (!StrictInteger(header.substr(0, blank), 0, std::numeric_limits<Integer>::max(), n) ||
      !StrictInteger(StripLTBlanks(header.substr(blank + 1)), 0, std::numeric_limits<Integer>::max(), m)) {
    return false;
  }
  if (n > MaxFeaturesOf(f)) return false;
  // The counts rule: the descriptions follow the number of features here
  // (new ones all zero), whatever the definition section declared. The
  // objects cost nothing until their values arrive.
  if (!ResizeStorage(static_cast<Integer>(n), static_cast<Integer>(m))) return false;
  String line;  // one buffer for every line of the section
  while (!f.Eof()) {
    f.ReadLn(line);
    if (line.empty() || line[0] == u'#') break;
    Integer pos = 1;
    Integer fi = 0;
    Integer o = 0;
    if (!ScanIndex(line, pos, fi) || !ScanIndex(line, pos, o) || !InRange(fi, o)) return false;
    if (!StoreObjects(o)) return false;
    // The rest of the line without leading and trailing blanks (as
    // StripLTBlanks gives it, taken straight into the cell).
    std::size_t b = static_cast<std::size_t>(pos - 1);
    std::size_t e = line.size();
    while (b < e && line[b] == u' ') ++b;
    while (e > b && line[e - 1] == u' ') --e;
    Cell(fi, o).assign(line, b, e - b);
  }
  return true;
}

Integer TFeatureMatrix::LoadFromOpenFile(TextFile& f) {
  Clear();
  Integer result = -1;
  bool ok = true;
  try {
    while (ok && !f.Eof()) {
      const String line = f.ReadLn();
      if (line.empty() || line[0] != u'#') continue;  // a comment line
      const std::size_t blank = line.find(u' ');
      if (blank == String::npos) continue;  // "#featend" and the like
      const String keyword = AsciiLowerCase(StringView(line).substr(1, blank - 1));
      const String rest = StripLTBlanks(StringView(line).substr(blank + 1));
      if (keyword == u"featdef") {
        result = 0;
        ok = ReadDefinitions(f, rest);
      } else if (keyword == u"featvals") {
        result = 0;
        ok = ReadValues(f, rest);
        break;  // the value section ends the reading
      }
    }
  } catch (const EInOutError&) {
    ok = false;
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const EQMXDStructError&) {
    ok = false;  // out of memory for the values
  }
  if (!ok) result = -2;
  Changed();
  return result;
}

Integer TFeatureMatrix::Load(StringView FName, TTextEncoding encoding) {
  TextFile f(FName, encoding);
  try {
    f.Reset();
  } catch (const EInOutError& e) {
    // A missing file, or a missing folder on the way to it.
    if (e.ErrorCode == 2 || e.ErrorCode == 3) return -1;
    throw;
  }
  const Integer r = LoadFromOpenFile(f);
  f.Close();
  switch (r) {
    case 0: return 0;
    case -1: return -2;
    default: return -3;
  }
}

}  // namespace qmx
