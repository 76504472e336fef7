// The feature-matrix file reader on arbitrary files.
//
// Input: the file itself, byte for byte (read through the text file's
// default one-byte code page). It is written to one temporary file per
// process (in /dev/shm when it can be written, else /tmp), reused for every
// input and removed at exit; the saved copies go to a second one.
// Properties:
//   - LoadFromOpenFile returns 0, -1 or -2 and lets no exception escape;
//     it notifies exactly twice (the clearing and the end);
//   - the matrix is consistent: counts not negative, no more features than
//     the file has bytes, names of at most 20 and comments of at most 60
//     characters, kind bytes 0..4 or 255 (an unknown kind name), values and
//     property texts without line breaks and without blanks around them;
//   - Load on the same file gives the mapped code (0 -> 0, -1 -> -2,
//     -2 -> -3) and the same matrix;
//   - saving the matrix and loading the result gives the same matrix again
//     (names and comments cut in the middle of blanks lose those blanks, as
//     every text of the file loses its outer blanks), with result 0;
//     and that saved file is a fixed point: saving the reloaded matrix
//     writes the same bytes once the cut-off blanks are gone.
// Matrices of more than 2^20 cells (a short header may declare billions,
// which cost nothing until values arrive) are checked for their counts
// only, so that the fuzzer does not spend its time reading empty values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/temp_file.h"
#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/text_file.h"
#include "qmx/strings/string_utils.h"

namespace {

using qmx::Integer;
using qmx::String;
using qmx::TFeatProps;
using qmx::TFeatureMatrix;

constexpr std::int64_t kCheckedCells = std::int64_t{1} << 20;

const qmx::fuzz::TempFile gInputFile("featmat.in");
const qmx::fuzz::TempFile gOutputFile("featmat.out");

bool HasLineBreak(qmx::StringView s) { return s.find_first_of(u"\r\n") != qmx::StringView::npos; }
bool HasOuterBlank(qmx::StringView s) { return !s.empty() && (s.front() == u' ' || s.back() == u' '); }

// A matrix read back independently of the kinds: descriptions, and every
// value as its stored text.
struct Snapshot {
  Integer nFeats = 0;
  Integer nObjs = 0;
  std::vector<TFeatProps> props;
  std::vector<String> values;  // object by object
};

Snapshot Take(const TFeatureMatrix& fm) {
  Snapshot s;
  s.nFeats = fm.NFeatures();
  s.nObjs = fm.NObjects();
  TFeatureMatrix reader;
  reader.Assign(fm);
  for (Integer f = 1; f <= s.nFeats; ++f) {
    TFeatProps p = fm.GetFeatProps(f);
    s.props.push_back(p);
    p.FeatKind = qmx::fkString;  // so that every value reads as text
    reader.SetFeatProps(f, p);
  }
  for (Integer o = 1; o <= s.nObjs; ++o) {
    for (Integer f = 1; f <= s.nFeats; ++f) s.values.push_back(reader.GetFeatValStr(f, o));
  }
  return s;
}

// The reader declares no more features than the file has bytes.
void CheckConsistent(const TFeatureMatrix& fm, std::size_t fileSize) {
  QMX_FUZZ_CHECK(fm.NFeatures() >= 0 && fm.NObjects() >= 0);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(fm.NFeatures()) <= fileSize);
}

void CheckSnapshot(const Snapshot& s) {
  for (const TFeatProps& p : s.props) {
    QMX_FUZZ_CHECK(p.FeatName.Length() <= 20 && p.Comment.Length() <= 60);
    QMX_FUZZ_CHECK(p.FeatKind <= qmx::fkTriState || p.FeatKind == 255);
    QMX_FUZZ_CHECK(p.GUIElem == nullptr);
    const String name = p.FeatName.ToString();
    const String comment = p.Comment.ToString();
    QMX_FUZZ_CHECK(!HasLineBreak(name) && !HasLineBreak(comment) && !HasLineBreak(p.PresetValues));
    // Cutting may leave a blank at the end, never at the start.
    QMX_FUZZ_CHECK(name.empty() || name.front() != u' ');
    QMX_FUZZ_CHECK(comment.empty() || comment.front() != u' ');
    QMX_FUZZ_CHECK(!HasOuterBlank(p.PresetValues));
  }
  for (const String& v : s.values) QMX_FUZZ_CHECK(!HasLineBreak(v) && !HasOuterBlank(v));
}

// `b` equals `a`; when `throughFile`, `b` is `a` after a save and a load,
// which drops the blanks at the end of names and comments.
void CheckSame(const Snapshot& a, const Snapshot& b, bool throughFile) {
  auto outer = [throughFile](const String& s) { return throughFile ? qmx::StripLTBlanks(s) : s; };
  QMX_FUZZ_CHECK(a.nFeats == b.nFeats && a.nObjs == b.nObjs);
  for (std::size_t i = 0; i < a.props.size(); ++i) {
    const TFeatProps& p = a.props[i];
    const TFeatProps& q = b.props[i];
    QMX_FUZZ_CHECK(p.FeatNum == q.FeatNum);
    QMX_FUZZ_CHECK(outer(p.FeatName.ToString()) == q.FeatName.ToString());
    QMX_FUZZ_CHECK(p.FeatKind == q.FeatKind);
    QMX_FUZZ_CHECK(outer(p.Comment.ToString()) == q.Comment.ToString());
    QMX_FUZZ_CHECK(p.PresetValues == q.PresetValues);
    QMX_FUZZ_CHECK(p.Sorted == q.Sorted);
  }
  QMX_FUZZ_CHECK(a.values == b.values);
}

// Saves `fm` to the output file and returns the bytes written.
std::string SaveToBytes(const TFeatureMatrix& fm) {
  qmx::TextFile f(gOutputFile.Name());
  f.Rewrite();
  fm.SaveToOpenFile(f);
  f.Close();
  return gOutputFile.Read();
}

// Loads the file at `path` with LoadFromOpenFile, counting notifications.
Integer LoadFrom(const std::string& path, TFeatureMatrix& fm, int& changes) {
  changes = 0;
  fm.OnChange = [&changes](qmx::TObject*) { ++changes; };
  qmx::TextFile f(qmx::FromUtf8(path));
  f.Reset();
  const Integer r = fm.LoadFromOpenFile(f);
  f.Close();
  fm.OnChange = nullptr;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gInputFile.Write(std::string(reinterpret_cast<const char*>(data), size));

  TFeatureMatrix fm;
  fm.SetName(u"FM");
  int changes = 0;
  const Integer r = LoadFrom(gInputFile.Path(), fm, changes);
  QMX_FUZZ_CHECK(r == 0 || r == -1 || r == -2);
  QMX_FUZZ_CHECK(changes == 2);
  CheckConsistent(fm, size);
  if (r == -1) QMX_FUZZ_CHECK(fm.NFeatures() == 0 && fm.NObjects() == 0);
  if (static_cast<std::int64_t>(fm.NFeatures()) * fm.NObjects() > kCheckedCells ||
      fm.NFeatures() > kCheckedCells) {
    return 0;
  }
  const Snapshot loaded = Take(fm);
  CheckSnapshot(loaded);

  // The file-name form reads the same file the same way.
  {
    TFeatureMatrix byName;
    const Integer named = byName.Load(gInputFile.Name());
    QMX_FUZZ_CHECK(named == (r == 0 ? 0 : r == -1 ? -2 : -3));
    CheckSame(loaded, Take(byName), false);
  }

  // Save, load again: the same matrix.
  const std::string saved = SaveToBytes(fm);
  TFeatureMatrix again;
  const Integer r2 = LoadFrom(gOutputFile.Path(), again, changes);
  QMX_FUZZ_CHECK(r2 == 0);
  const Snapshot reloaded = Take(again);
  CheckSame(loaded, reloaded, true);

  // The reloaded matrix has lost what the file cannot hold; from there on a
  // save is a fixed point.
  const std::string savedAgain = SaveToBytes(again);
  TFeatureMatrix third;
  QMX_FUZZ_CHECK(LoadFrom(gOutputFile.Path(), third, changes) == 0);
  QMX_FUZZ_CHECK(SaveToBytes(third) == savedAgain);
  return 0;
}
