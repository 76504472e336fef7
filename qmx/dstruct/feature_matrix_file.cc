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
#include "qmx/dstruct/numeric_text.h"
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

TFeatKind KindFromName(StringView name) {
  const String folded = AsciiLowerCase(name);
  for (std::size_t k = 0; k < kKindNames.size(); ++k) {
    if (AsciiLowerCase(kKindNames[k]) == folded) return static_cast<TFeatKind>(k);
  }
  return kUnknownKind;
}

// "<lead>"<name>" (I/O error <code>)", built by appending (g++ 12 warns
// falsely about chained operator+ on strings at -O3).
std::string ReplaceFailure(const char* lead, StringView name, int code) {
  std::string m(lead);
  m.append("\"").append(ToUtf8(name)).append("\" (I/O error ").append(std::to_string(code)).append(")");
  return m;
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
  for (Integer o = 1; o <= FNObjs; ++o) {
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
  for (Integer o = 1; o <= FNObjs; ++o) {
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
  const String temp = TemporaryFileNameBeside(FName);
  try {
    {
      TextFile f(temp);
      f.Rewrite();
      WriteTo(f);
      f.Close();
    }
    if (!SyncFileToDisk(temp)) throw EInOutError(101, ReplaceFailure("Write error in ", FName, 101));
    if (!RenameFileReplacing(temp, FName)) throw EInOutError(5, ReplaceFailure("Cannot replace ", FName, 5));
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
}

// ---- Reading -----------------------------------------------------------------

bool TFeatureMatrix::ReadDefinitions(TextFile& f, StringView header) {
  Integer pos = 1;
  const Integer n = detail::ScanIntText(header, pos);
  const Integer version = detail::ScanIntText(header, pos);
  if (n < 0 || n > kMaxFileFeatures) return false;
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
  if (n > kMaxFileFeatures || n * m > kMaxFileCells) return false;
  // The counts rule: the descriptions follow the number of features here
  // (new ones all zero), whatever the definition section declared.
  if (!ResizeStorage(static_cast<Integer>(n), static_cast<Integer>(m))) return false;
  String line;  // one buffer for every line of the section
  while (!f.Eof()) {
    f.ReadLn(line);
    if (line.empty() || line[0] == u'#') break;
    Integer pos = 1;
    const Integer fi = detail::ScanIntText(line, pos);
    const Integer o = detail::ScanIntText(line, pos);
    if (!InRange(fi, o)) return false;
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
  }
  if (!ok) result = -2;
  Changed();
  return result;
}

Integer TFeatureMatrix::Load(StringView FName) {
  TextFile f(FName);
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
