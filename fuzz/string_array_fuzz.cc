// The pooled string array driven by a sequence of operations, against a
// model of its physical rows and its row-order index.
//
// Input (FuzzedDataProvider): the first column and row counts, AllocRowsBy
// and a pool limit (most inputs keep the full 65535 pools; some allow only
// 1..3 so that the exhausted-storage path is reached), then up to 160
// operations, each an operation byte and its arguments: cell writes (text of
// one-byte or UTF-16 characters up to 300 long, raw bytes, empty texts, and
// out-of-range cells), Resize and the count setters, AddRow, InsertRow,
// RemoveRow, CopyRow, attributes, Sort on one or two columns in both orders
// (with no key hook or one of a few hooks), UnSort, CommitSorting, SortOrder
// writes (swaps, and now and then a raw write that breaks the permutation),
// GarbageCollection, Clear, Fill, the rectangle searches, the binary search,
// numeric reads, the emptiness tests and Assign.
// Sizes stay within 64 columns and 256 rows (skewed towards small ones) so
// that the fuzzer explores the logic rather than large tables.
// Properties after every operation (the whole table after every one on
// small arrays, every 16th on larger ones, and at the end):
//   - every cell reads what the model holds: the text written, turned into
//     Windows-1252 ('?' for a character the code page lacks) and cut to 255;
//     out-of-range reads are empty, out-of-range writes change nothing and
//     do not notify; counts, SortOrder, row and column attributes agree;
//   - every cell reference points at a whole record inside a pool in use,
//     below that pool's first free byte and never on offset 32768;
//   - Sort gives exactly the order of the documented comb sort over the
//     case-folded keys (gaps n*10/13 ... 1, equal keys never exchanged),
//     with or without a key hook; progress starts at 0, ends at 100, never
//     falls and never passes 100, once per pass; OnChange only when more
//     than one row was sorted;
//   - UnSort gives physical order, CommitSorting keeps the reading and makes
//     the order the identity (and changes nothing for a broken index);
//   - GarbageCollection keeps every text and sets each pool's first free
//     byte to 1 + the sizes of the records that live in it;
//   - FindCell, FindCellExact and FindCellInSortedColumn give exactly the
//     result and position of the documented scans;
//   - AsNumber and AsInteger agree with strtod on the documented grammar,
//     and raise EQMXDStructError with the documented message otherwise;
//   - when the pools run out, the write raises EQMXDStructError and a single
//     cell keeps its text (operations that write many cells are then read
//     back into the model, as they may stop half-way).
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/string_array.h"
#include "qmx/platform/exceptions.h"

namespace {

using qmx::Byte;
using qmx::Char;
using qmx::Integer;
using qmx::String;
using qmx::StringView;
using qmx::fuzz::AsciiFold;

constexpr Integer kMaxCols = 64;
constexpr Integer kMaxRows = 256;

// Exposes the pool limit, so that a few pools can run out.
class LimitedArray : public qmx::TStringArray {
 public:
  using TStringArray::SetPoolLimit;
};

// The Windows-1252 byte of each character, from the platform's byte-to-
// character table; -1 for characters the code page lacks.
const std::vector<int>& ByteOfChar() {
  static const std::vector<int> table = [] {
    std::vector<int> t(65536, -1);
    for (int b = 0; b < 256; ++b) t[qmx::Cp1252ToChar(static_cast<std::uint8_t>(b))] = b;
    return t;
  }();
  return table;
}

std::string ExpectedBytes(StringView s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < 255; ++i) {
    const int b = ByteOfChar()[s[i]];
    out.push_back(static_cast<char>(b < 0 ? '?' : b));
  }
  return out;
}

String AsText(const std::string& bytes) {
  String out;
  for (const char b : bytes) out.push_back(qmx::Cp1252ToChar(static_cast<std::uint8_t>(b)));
  return out;
}

struct Model {
  Integer nc = 1;
  Integer nr = 1;
  std::vector<std::vector<std::string>> phys{std::vector<std::string>(2)};  // [physical row - 1][column]
  std::vector<Byte> physAttr{0};
  std::vector<Byte> colAttr{0};  // columns 1..nc
  std::vector<Integer> sortIx{1};

  const std::string& Cell(Integer c, Integer r) const {
    return phys[static_cast<std::size_t>(sortIx[static_cast<std::size_t>(r - 1)] - 1)][static_cast<std::size_t>(c)];
  }
  std::string& Cell(Integer c, Integer r) {
    return phys[static_cast<std::size_t>(sortIx[static_cast<std::size_t>(r - 1)] - 1)][static_cast<std::size_t>(c)];
  }
  Byte& Attr(Integer r) { return physAttr[static_cast<std::size_t>(sortIx[static_cast<std::size_t>(r - 1)] - 1)]; }
  bool InRange(Integer c, Integer r) const { return c >= 0 && c <= nc && r >= 1 && r <= nr; }
  void Identity() {
    sortIx.resize(static_cast<std::size_t>(nr));
    std::iota(sortIx.begin(), sortIx.end(), 1);
  }
  bool IsPermutation() const {
    std::vector<bool> seen(static_cast<std::size_t>(nr), false);
    for (const Integer x : sortIx) {
      if (x < 1 || x > nr || seen[static_cast<std::size_t>(x - 1)]) return false;
      seen[static_cast<std::size_t>(x - 1)] = true;
    }
    return true;
  }
  // Resize as documented, for counts that differ and are valid.
  void Resize(Integer c, Integer r) {
    phys.resize(static_cast<std::size_t>(r));
    for (auto& row : phys) row.resize(static_cast<std::size_t>(c) + 1);
    physAttr.resize(static_cast<std::size_t>(r), 0);
    colAttr.resize(static_cast<std::size_t>(c), 0);
    nc = c;
    nr = r;
    Identity();
  }
};

struct Counters {
  int changes = 0;
};

// Reads the whole array into the model (after a write that stopped half-way
// because the pools ran out). False when the order index is not a
// permutation, so that the physical rows cannot all be seen.
bool Resync(const qmx::TStringArray& a, Model& m) {
  m.nc = a.NrOfColumns();
  m.nr = a.NrOfRows();
  m.sortIx.assign(static_cast<std::size_t>(m.nr), 0);
  for (Integer r = 1; r <= m.nr; ++r) m.sortIx[static_cast<std::size_t>(r - 1)] = a.GetSortOrder(r);
  if (!m.IsPermutation()) return false;
  m.phys.assign(static_cast<std::size_t>(m.nr), std::vector<std::string>(static_cast<std::size_t>(m.nc) + 1));
  m.physAttr.assign(static_cast<std::size_t>(m.nr), 0);
  for (Integer r = 1; r <= m.nr; ++r) {
    for (Integer c = 0; c <= m.nc; ++c) m.Cell(c, r) = std::string(a.GetString(c, r).Bytes());
    m.Attr(r) = a.GetRowAttrib(r);
  }
  m.colAttr.assign(static_cast<std::size_t>(m.nc), 0);
  for (Integer c = 1; c <= m.nc; ++c) m.colAttr[static_cast<std::size_t>(c - 1)] = a.GetColAttrib(c);
  return true;
}

void CheckAgainstModel(const qmx::TStringArray& a, const Model& m) {
  QMX_FUZZ_CHECK(a.NrOfColumns() == m.nc && a.NrOfRows() == m.nr);
  QMX_FUZZ_CHECK(a.RowsAllocated() >= m.nr && a.NumBuffers() >= 1);
  for (Integer j = 1; j <= a.NumBuffers(); ++j) QMX_FUZZ_CHECK(a.FirstFree(j) >= 1 && a.FirstFree(j) <= 32768);
  for (Integer r = 1; r <= m.nr; ++r) {
    QMX_FUZZ_CHECK(a.GetSortOrder(r) == m.sortIx[static_cast<std::size_t>(r - 1)]);
    QMX_FUZZ_CHECK(a.GetRowAttrib(r) ==
                   m.physAttr[static_cast<std::size_t>(m.sortIx[static_cast<std::size_t>(r - 1)] - 1)]);
    for (Integer c = 0; c <= m.nc; ++c) {
      const std::string& expected = m.Cell(c, r);
      QMX_FUZZ_CHECK(a.GetString(c, r).Bytes() == expected);
      const std::uint32_t ref = a.CellReference(c, r);
      if (ref == 0) {
        QMX_FUZZ_CHECK(expected.empty());
        continue;
      }
      const Integer pool = static_cast<Integer>(ref >> 16);
      const Integer offset = static_cast<Integer>(ref & 0xFFFFu);
      QMX_FUZZ_CHECK(pool >= 1 && pool <= a.NumBuffers() && offset >= 1);
      const Integer last = offset + static_cast<Integer>(expected.size());  // the record's last byte
      QMX_FUZZ_CHECK(last <= 32767 && last < a.FirstFree(pool));
    }
  }
  QMX_FUZZ_CHECK(a.GetSortOrder(0) == -1 && a.GetSortOrder(m.nr + 1) == -1);
  QMX_FUZZ_CHECK(a.GetRowAttrib(0) == 0 && a.GetRowAttrib(m.nr + 1) == 0);
  QMX_FUZZ_CHECK(a.GetColAttrib(0) == 0 && a.GetColAttrib(m.nc + 1) == 0);
  for (Integer c = 1; c <= m.nc; ++c) QMX_FUZZ_CHECK(a.GetColAttrib(c) == m.colAttr[static_cast<std::size_t>(c - 1)]);
  QMX_FUZZ_CHECK(a.GetString(-1, 1).Length() == 0 && a.GetString(m.nc + 1, 1).Length() == 0);
  QMX_FUZZ_CHECK(a.GetString(0, 0).Length() == 0 && a.GetString(0, m.nr + 1).Length() == 0);
}

// Each pool's first free byte after a compaction: 1 + the sizes of the
// records that live in it.
void CheckCompacted(const qmx::TStringArray& a, const Model& m) {
  std::vector<std::vector<std::uint32_t>> refs(static_cast<std::size_t>(a.NumBuffers()));
  std::vector<Integer> expected(static_cast<std::size_t>(a.NumBuffers()), 1);
  for (Integer r = 1; r <= m.nr; ++r) {
    for (Integer c = 0; c <= m.nc; ++c) {
      const std::uint32_t ref = a.CellReference(c, r);
      if (ref == 0) continue;
      expected[(ref >> 16) - 1] += static_cast<Integer>(m.Cell(c, r).size()) + 1;
    }
  }
  for (Integer j = 1; j <= a.NumBuffers(); ++j) QMX_FUZZ_CHECK(a.FirstFree(j) == expected[static_cast<std::size_t>(j - 1)]);
}

// The key hooks a sort may use.
String Hook(int kind, const String& in) {
  switch (kind) {
    case 1: return in;                                   // identity
    case 2: return u"k";                                 // every key the same
    case 3: return String(in.rbegin(), in.rend());      // reversed
    case 4: return in.empty() ? in : in.substr(1);       // without the first character
    default: return in;
  }
}

// The documented comb sort over the model's order index; returns the number
// of passes.
int ModelSort(Model& m, Integer col, Integer colSec, bool ascending, int hook) {
  const Integer n = m.nr;
  auto key = [&](Integer c, Integer position) {
    String text = c >= 0 && c <= m.nc ? AsText(m.Cell(c, position + 1)) : String();
    if (hook != 0) text = Hook(hook, text);
    return AsciiFold(text);
  };
  int passes = 0;
  if (n <= 1) return 0;
  // The hooks are pure, so each row's keys are fixed for the whole sort: they
  // are made once and travel with the index entries.
  std::vector<String> primary, secondary;
  for (Integer i = 0; i < n; ++i) {
    primary.push_back(key(col, i));
    secondary.push_back(colSec > 0 ? key(colSec, i) : String());
  }
  Integer gap = n;
  for (;;) {
    gap = (10 * gap) / 13;
    if (gap == 0) gap = 1;
    bool swapped = false;
    for (Integer i = 0; i + gap < n; ++i) {
      const auto x = static_cast<std::size_t>(i);
      const auto y = static_cast<std::size_t>(i + gap);
      const bool tie = primary[x] == primary[y] && colSec > 0;
      const String& a = tie ? secondary[x] : primary[x];
      const String& b = tie ? secondary[y] : primary[y];
      if (ascending ? a > b : a < b) {
        std::swap(m.sortIx[x], m.sortIx[y]);
        std::swap(primary[x], primary[y]);
        std::swap(secondary[x], secondary[y]);
        swapped = true;
      }
    }
    ++passes;
    if (gap == 1 && !swapped) break;
  }
  return passes;
}

// The documented rectangle search.
bool ModelFindCell(const Model& m, StringView findStr, bool matchCase, Integer colLow, Integer colHigh,
                   Integer rowLow, Integer rowHigh, bool wholeCell, Integer& col, Integer& row) {
  const String find = matchCase ? String(findStr) : AsciiFold(findStr);
  if (colLow == -1 || colHigh == -1) {
    colLow = 0;
    colHigh = m.nc;
  }
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = m.nr;
  }
  colLow = std::clamp(colLow, 0, m.nc);
  colHigh = std::clamp(colHigh, 0, m.nc);
  rowLow = std::clamp(rowLow, 1, m.nr);
  rowHigh = std::clamp(rowHigh, 1, m.nr);
  if (colLow > colHigh) std::swap(colLow, colHigh);
  if (rowLow > rowHigh) std::swap(rowLow, rowHigh);
  for (Integer r = rowLow; r <= rowHigh; ++r) {
    for (Integer c = colLow; c <= colHigh; ++c) {
      const String text = matchCase ? AsText(m.Cell(c, r)) : AsciiFold(AsText(m.Cell(c, r)));
      const bool hit = wholeCell ? text == find : (!find.empty() && text.find(find) != String::npos);
      if (hit) {
        col = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

// The documented binary search.
bool ModelFindSorted(const Model& m, StringView findStr, bool matchCase, Integer colIx, Integer rowLow,
                     Integer rowHigh, bool ascending, Integer& row) {
  const String find = matchCase ? String(findStr) : AsciiFold(findStr);
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = m.nr;
  }
  colIx = std::clamp(colIx, 0, m.nc);
  rowLow = std::clamp(rowLow, 1, m.nr);
  rowHigh = std::clamp(rowHigh, 1, m.nr);
  if (rowLow > rowHigh) std::swap(rowLow, rowHigh);
  auto text = [&](Integer r) { return matchCase ? AsText(m.Cell(colIx, r)) : AsciiFold(AsText(m.Cell(colIx, r))); };
  Integer lo = rowLow;
  Integer hi = rowHigh;
  row = (lo + hi) / 2;
  bool found = false;
  while (lo != hi) {
    row = (lo + hi) / 2;
    const String s = text(row);
    if (s == find) {
      found = true;
      break;
    }
    if ((find < s) == ascending) {
      hi = row;
    } else {
      lo = row + 1;
    }
  }
  if (!found) {
    row = lo;
    found = text(row) == find;
  }
  if (!found) return false;
  while (row > 1 && text(row - 1) == find) --row;
  return true;
}

// The numeric reading of a cell: blanks around it dropped, ',' read as '.',
// then [sign] digits [. digits] [(E|e) [sign] digits] with a mantissa digit.
// Returns false for text outside that grammar.
bool ModelNumber(const std::string& stored, bool& overflow, double& value) {
  std::string t = stored;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::replace(t.begin(), t.end(), ',', '.');
  overflow = false;
  value = 0;
  if (t.empty()) return true;
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++n;
    return n;
  };
  if (t[i] == '+' || t[i] == '-') ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != t.size()) return false;
  value = std::strtod(t.c_str(), nullptr);
  overflow = std::isinf(value);
  return true;
}

void CheckNumber(const qmx::TStringArray& a, const Model& m, Integer c, Integer r) {
  const std::string stored = m.InRange(c, r) ? m.Cell(c, r) : std::string();
  bool overflow = false;
  double expected = 0;
  const bool valid = ModelNumber(stored, overflow, expected) && !overflow;
  try {
    const double v = a.GetAsNumber(c, r);
    QMX_FUZZ_CHECK(valid);
    if (std::fabs(expected) < DBL_MIN) {
      QMX_FUZZ_CHECK(v == expected || v == 0);
    } else {
      QMX_FUZZ_CHECK(v == expected);
    }
    const Integer i = a.GetAsInteger(c, r);
    const double limited = std::clamp(v, -2147483647.0, 2147483647.0);
    QMX_FUZZ_CHECK(i == static_cast<Integer>(std::nearbyint(limited)));  // halves to even
  } catch (const qmx::EQMXDStructError& e) {
    QMX_FUZZ_CHECK(!valid);
    const String expectedMessage = u"Class TStringArray: invalid numeric string: [" +
                                   qmx::FromUtf8(std::to_string(c)) + u"," + qmx::FromUtf8(std::to_string(r)) +
                                   u"]: " + AsText(stored);
    QMX_FUZZ_CHECK(e.Message() == expectedMessage);
  }
}

// A count skewed towards small values: 1..max.
Integer SkewedCount(FuzzedDataProvider& fdp, Integer max) {
  const auto b = fdp.ConsumeIntegral<std::uint8_t>();
  return 1 + static_cast<Integer>((static_cast<std::int64_t>(b) * b * b * (max - 1)) / (255 * 255 * 255));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  LimitedArray a;
  a.SetName(u"SA");
  Counters counters;
  a.OnChange = [&counters](qmx::TObject*) { ++counters.changes; };
  Model m;
  const bool limited = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
  if (limited) a.SetPoolLimit(fdp.ConsumeIntegralInRange<Integer>(1, 3));
  a.SetAllocRowsBy(fdp.ConsumeIntegralInRange<Integer>(-1, 40));
  {
    const Integer nc = SkewedCount(fdp, kMaxCols);
    const Integer nr = SkewedCount(fdp, kMaxRows);
    QMX_FUZZ_CHECK(a.Resize(nc, nr));
    if (nc != 1 || nr != 1) m.Resize(nc, nr);
  }
  // Cells texts to search for and to write again, so that searches hit.
  std::vector<String> written;
  auto consumeText = [&]() -> String {
    if (!written.empty() && fdp.ConsumeIntegralInRange<int>(0, 3) == 0) {
      String t = written[fdp.ConsumeIntegralInRange<std::size_t>(0, written.size() - 1)];
      const auto from = fdp.ConsumeIntegralInRange<std::size_t>(0, t.size());
      return t.substr(from, fdp.ConsumeIntegralInRange<std::size_t>(0, t.size() - from));
    }
    String t = qmx::fuzz::ConsumeText(fdp, fdp.ConsumeBool() ? 300 : 6);
    if (written.size() < 32) written.push_back(t);
    return t;
  };
  // An exception from a write that may touch many cells: the pools ran out.
  // The array is read back; false ends the run.
  auto afterExhaustion = [&]() { return Resync(a, m); };

  for (int step = 0; step < 160 && fdp.remaining_bytes() > 0; ++step) {
    const auto op = fdp.ConsumeIntegralInRange<int>(0, 22);
    const int before = counters.changes;
    switch (op) {
      case 0:
      case 1:
      case 2: {  // a cell write
        const Integer c = fdp.ConsumeIntegralInRange<Integer>(-1, m.nc + 1);
        const Integer r = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        const int how = fdp.ConsumeIntegralInRange<int>(0, 2);
        std::string bytes;
        try {
          if (how == 2) {
            bytes = fdp.ConsumeRandomLengthString(300);
            a.SetStringBytes(c, r, bytes);
            bytes = bytes.substr(0, 255);
          } else {
            const String text = consumeText();
            bytes = ExpectedBytes(text);
            if (how == 0) {
              a.SetString(c, r, StringView(text));
            } else {
              a.SetString(c, r, qmx::TCellText(StringView(text)));
            }
          }
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited && m.InRange(c, r));
          QMX_FUZZ_CHECK(counters.changes == before);
          break;  // the cell keeps its text
        }
        if (m.InRange(c, r)) {
          m.Cell(c, r) = bytes;
          QMX_FUZZ_CHECK(counters.changes == before + 1);
        } else {
          QMX_FUZZ_CHECK(counters.changes == before);
        }
        break;
      }
      case 3: {  // Resize and the count setters
        const int how = fdp.ConsumeIntegralInRange<int>(0, 2);
        // Mostly small counts (0 included), sometimes any up to the caps.
        auto count = [&](Integer max) {
          return fdp.ConsumeBool() ? SkewedCount(fdp, max) - 1 : fdp.ConsumeIntegralInRange<Integer>(-1, max);
        };
        const Integer nc = how == 2 ? m.nc : count(kMaxCols);
        const Integer nr = how == 1 ? m.nr : count(kMaxRows);
        bool ok = true;
        const Integer oldCols = m.nc;
        const Integer oldAllocated = a.RowsAllocated();
        if (how == 0) {
          ok = a.Resize(nc, nr);
        } else if (how == 1) {
          a.SetNrOfColumns(nc);
        } else {
          a.SetNrOfRows(nr);
        }
        const bool same = nc == m.nc && nr == m.nr;
        const bool valid = nc > 0 && nr > 0;
        if (how == 0) QMX_FUZZ_CHECK(ok == (same || valid));
        if (!same && valid) m.Resize(nc, nr);
        QMX_FUZZ_CHECK(counters.changes == before + (!same && valid ? 1 : 0));
        if (!same && valid && (nc != oldCols || nr > oldAllocated)) {
          // Reallocated: the rows rounded up to a multiple of the step.
          const Integer step = std::max(a.AllocRowsBy(), 1);
          QMX_FUZZ_CHECK(a.RowsAllocated() == step * ((nr - 1) / step + 1));
        } else {
          QMX_FUZZ_CHECK(a.RowsAllocated() == oldAllocated);
        }
        break;
      }
      case 4: {  // AddRow
        if (m.nr >= kMaxRows) break;
        QMX_FUZZ_CHECK(a.AddRow() == m.nr + 1);
        m.Resize(m.nc, m.nr + 1);
        break;
      }
      case 5: {  // InsertRow
        const Integer r = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        if (m.nr >= kMaxRows) break;
        try {
          a.InsertRow(r);
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited);
          if (!afterExhaustion()) return 0;
          break;
        }
        if (r < 1 || r > m.nr) {
          QMX_FUZZ_CHECK(counters.changes == before);
          break;
        }
        const Integer p = m.sortIx[static_cast<std::size_t>(r - 1)];
        const std::vector<Integer> order = m.sortIx;
        m.phys.insert(m.phys.begin() + (p - 1), std::vector<std::string>(static_cast<std::size_t>(m.nc) + 1));
        m.physAttr.insert(m.physAttr.begin() + (p - 1), 0);
        ++m.nr;
        auto shifted = [p](Integer x) { return x >= p ? x + 1 : x; };
        m.sortIx.clear();
        for (Integer i = 0; i < r - 1; ++i) m.sortIx.push_back(shifted(order[static_cast<std::size_t>(i)]));
        m.sortIx.push_back(p);
        for (std::size_t i = static_cast<std::size_t>(r - 1); i < order.size(); ++i) m.sortIx.push_back(shifted(order[i]));
        break;
      }
      case 6: {  // RemoveRow
        const Integer r = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        try {
          a.RemoveRow(r);
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited);
          if (!afterExhaustion()) return 0;
          break;
        }
        if (r < 1 || r > m.nr) {
          QMX_FUZZ_CHECK(counters.changes == before);
          break;
        }
        if (m.nr == 1) {
          for (auto& cell : m.phys[static_cast<std::size_t>(m.sortIx[0] - 1)]) cell.clear();
          m.physAttr[static_cast<std::size_t>(m.sortIx[0] - 1)] = 0;
          break;
        }
        const Integer p = m.sortIx[static_cast<std::size_t>(r - 1)];
        const std::vector<Integer> order = m.sortIx;
        m.phys.erase(m.phys.begin() + (p - 1));
        m.physAttr.erase(m.physAttr.begin() + (p - 1));
        --m.nr;
        m.sortIx.clear();
        for (std::size_t i = 0; i < order.size(); ++i) {
          if (static_cast<Integer>(i) == r - 1) continue;
          m.sortIx.push_back(order[i] > p ? order[i] - 1 : order[i]);
        }
        break;
      }
      case 7: {  // CopyRow
        const Integer s = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        const Integer t = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        try {
          a.CopyRow(s, t);
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited);
          if (!afterExhaustion()) return 0;
          break;
        }
        if (s >= 1 && s <= m.nr && t >= 1 && t <= m.nr) {
          for (Integer c = 0; c <= m.nc; ++c) m.Cell(c, t) = std::string(m.Cell(c, s));
          m.Attr(t) = m.Attr(s);
          QMX_FUZZ_CHECK(counters.changes == before + m.nc + 2);
        } else {
          QMX_FUZZ_CHECK(counters.changes == before);
        }
        break;
      }
      case 8: {  // attributes
        const Integer x = fdp.ConsumeIntegralInRange<Integer>(-1, std::max(m.nc, m.nr) + 1);
        const auto b = fdp.ConsumeIntegral<Byte>();
        if (fdp.ConsumeBool()) {
          a.SetRowAttrib(x, b);
          const bool in = x >= 1 && x <= m.nr;
          if (in) m.Attr(x) = b;
          QMX_FUZZ_CHECK(counters.changes == before + (in ? 1 : 0));
        } else {
          a.SetColAttrib(x, b);
          const bool in = x >= 1 && x <= m.nc;
          if (in) m.colAttr[static_cast<std::size_t>(x - 1)] = b;
          QMX_FUZZ_CHECK(counters.changes == before + (in ? 1 : 0));
        }
        break;
      }
      case 9:
      case 10: {  // Sort
        const Integer col = fdp.ConsumeIntegralInRange<Integer>(-1, m.nc + 1);
        const Integer colSec = fdp.ConsumeIntegralInRange<Integer>(-1, m.nc + 1);
        const bool ascending = fdp.ConsumeBool();
        const int hook = fdp.ConsumeIntegralInRange<int>(0, 5) < 3 ? 0 : fdp.ConsumeIntegralInRange<int>(1, 4);
        std::vector<Integer> progress;
        a.OnPercentDone = [&progress](qmx::TObject*, Integer percent) { progress.push_back(percent); };
        if (hook != 0) {
          a.OnBeforeSortExchange = [hook](qmx::TObject*, String in, String& out) {
            QMX_FUZZ_CHECK(out == in);
            out = Hook(hook, in);
          };
        }
        a.Sort(col, colSec, ascending);
        a.OnPercentDone = nullptr;
        a.OnBeforeSortExchange = nullptr;
        const int passes = ModelSort(m, col, colSec, ascending, hook);
        QMX_FUZZ_CHECK(counters.changes == before + (m.nr > 1 ? 1 : 0));
        QMX_FUZZ_CHECK(progress.size() == static_cast<std::size_t>(passes) + 2);
        QMX_FUZZ_CHECK(progress.front() == 0 && progress.back() == 100);
        for (std::size_t i = 1; i < progress.size(); ++i) QMX_FUZZ_CHECK(progress[i] >= progress[i - 1]);
        for (const Integer p : progress) QMX_FUZZ_CHECK(p >= 0 && p <= 100);
        break;
      }
      case 11: {  // UnSort
        a.UnSort();
        m.Identity();
        QMX_FUZZ_CHECK(counters.changes == before + 1);
        break;
      }
      case 12: {  // CommitSorting
        a.CommitSorting();
        if (m.IsPermutation()) {
          std::vector<std::vector<std::string>> phys;
          std::vector<Byte> attr;
          for (Integer r = 1; r <= m.nr; ++r) {
            phys.push_back(m.phys[static_cast<std::size_t>(m.sortIx[static_cast<std::size_t>(r - 1)] - 1)]);
            attr.push_back(m.Attr(r));
          }
          m.phys.swap(phys);
          m.physAttr.swap(attr);
          m.Identity();
        }
        QMX_FUZZ_CHECK(counters.changes == before);
        break;
      }
      case 13: {  // SortOrder writes: a swap, or now and then a raw write
        const Integer i = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        const Integer j = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0) {
          a.SetSortOrder(i, j);
          if (i >= 1 && i <= m.nr && j >= 1 && j <= m.nr) m.sortIx[static_cast<std::size_t>(i - 1)] = j;
        } else if (i >= 1 && i <= m.nr && j >= 1 && j <= m.nr) {
          const Integer si = a.GetSortOrder(i);
          const Integer sj = a.GetSortOrder(j);
          a.SetSortOrder(i, sj);
          a.SetSortOrder(j, si);
          std::swap(m.sortIx[static_cast<std::size_t>(i - 1)], m.sortIx[static_cast<std::size_t>(j - 1)]);
        }
        QMX_FUZZ_CHECK(counters.changes == before);
        break;
      }
      case 14: {  // GarbageCollection
        const Integer pools = a.NumBuffers();
        a.GarbageCollection();
        QMX_FUZZ_CHECK(a.NumBuffers() == pools);
        QMX_FUZZ_CHECK(counters.changes == before);
        if (m.IsPermutation()) CheckCompacted(a, m);
        break;
      }
      case 15: {  // Clear
        a.Clear();
        for (auto& row : m.phys) {
          for (auto& cell : row) cell.clear();
        }
        std::fill(m.physAttr.begin(), m.physAttr.end(), 0);
        std::fill(m.colAttr.begin(), m.colAttr.end(), 0);
        m.Identity();
        QMX_FUZZ_CHECK(a.NumBuffers() == 1 && a.FirstFree(1) == 1);
        QMX_FUZZ_CHECK(counters.changes == before);
        break;
      }
      case 16: {  // Fill
        const String text = consumeText();
        try {
          a.Fill(StringView(text));
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited);
          if (!afterExhaustion()) return 0;
          break;
        }
        if (text.empty()) {
          for (auto& row : m.phys) {
            for (auto& cell : row) cell.clear();
          }
          std::fill(m.physAttr.begin(), m.physAttr.end(), 0);
          std::fill(m.colAttr.begin(), m.colAttr.end(), 0);
          m.Identity();
          QMX_FUZZ_CHECK(counters.changes == before);
        } else {
          const std::string bytes = ExpectedBytes(text);
          for (Integer r = 1; r <= m.nr; ++r) {
            for (Integer c = 0; c <= m.nc; ++c) m.Cell(c, r) = bytes;
          }
          QMX_FUZZ_CHECK(counters.changes == before + (m.nc + 1) * m.nr);
        }
        break;
      }
      case 17:
      case 18: {  // FindCell / FindCellExact
        const String find = consumeText();
        const bool matchCase = fdp.ConsumeBool();
        const bool whole = fdp.ConsumeBool();
        Integer bounds[4];
        for (Integer& b : bounds) {
          b = fdp.ConsumeIntegralInRange<int>(0, 3) == 0 ? -1
                                                            : fdp.ConsumeIntegralInRange<Integer>(-2, std::max(m.nc, m.nr) + 2);
        }
        Integer col = -7, row = -7, mcol = -7, mrow = -7;
        const bool hit = whole ? a.FindCellExact(find, matchCase, bounds[0], bounds[1], bounds[2], bounds[3], col, row)
                               : a.FindCell(find, matchCase, bounds[0], bounds[1], bounds[2], bounds[3], col, row);
        const bool expected =
            ModelFindCell(m, find, matchCase, bounds[0], bounds[1], bounds[2], bounds[3], whole, mcol, mrow);
        QMX_FUZZ_CHECK(hit == expected && col == mcol && row == mrow);
        break;
      }
      case 19: {  // FindCellInSortedColumn
        const String find = consumeText();
        const bool matchCase = fdp.ConsumeBool();
        const bool ascending = fdp.ConsumeBool();
        const Integer colIx = fdp.ConsumeIntegralInRange<Integer>(-1, m.nc + 1);
        Integer low = -1, high = -1;
        if (fdp.ConsumeBool()) {
          low = fdp.ConsumeIntegralInRange<Integer>(-2, m.nr + 2);
          high = fdp.ConsumeIntegralInRange<Integer>(-2, m.nr + 2);
        }
        Integer row = -7, mrow = -7;
        const bool hit = a.FindCellInSortedColumn(find, matchCase, colIx, low, high, ascending, row);
        const bool expected = ModelFindSorted(m, find, matchCase, colIx, low, high, ascending, mrow);
        QMX_FUZZ_CHECK(hit == expected && row == mrow);
        break;
      }
      case 20: {  // numeric reads and the emptiness tests
        const Integer c = fdp.ConsumeIntegralInRange<Integer>(-1, m.nc + 1);
        const Integer r = fdp.ConsumeIntegralInRange<Integer>(0, m.nr + 1);
        CheckNumber(a, m, c, r);
        bool rowEmpty = true;
        if (r >= 1 && r <= m.nr) {
          for (Integer k = 1; k <= m.nc; ++k) {
            if (m.Cell(k, r).find_first_not_of(' ') != std::string::npos) rowEmpty = false;
          }
        }
        QMX_FUZZ_CHECK(a.RowEmpty(r) == rowEmpty);
        bool columnEmpty = true;
        if (c >= 0 && c <= m.nc) {
          for (Integer k = 1; k <= m.nr; ++k) {
            if (m.Cell(c, k).find_first_not_of(' ') != std::string::npos) columnEmpty = false;
          }
        }
        QMX_FUZZ_CHECK(a.ColumnEmpty(c) == columnEmpty);
        break;
      }
      case 21: {  // Assign: an exact, independent copy
        LimitedArray copy;
        copy.Assign(a);
        QMX_FUZZ_CHECK(counters.changes == before);
        CheckAgainstModel(copy, m);
        QMX_FUZZ_CHECK(copy.NumBuffers() == a.NumBuffers() && copy.RowsAllocated() == a.RowsAllocated());
        for (Integer j = 1; j <= a.NumBuffers(); ++j) QMX_FUZZ_CHECK(copy.FirstFree(j) == a.FirstFree(j));
        QMX_FUZZ_CHECK(copy.AllocRowsBy() == a.AllocRowsBy());
        copy.OnChange = nullptr;
        try {
          copy.SetString(0, 1, u"changed in the copy only");
        } catch (const qmx::EQMXDStructError&) {
          QMX_FUZZ_CHECK(limited);
        }
        break;
      }
      default: {  // AllocRowsBy
        const Integer v = fdp.ConsumeIntegralInRange<Integer>(-2, 40);
        a.SetAllocRowsBy(v);
        QMX_FUZZ_CHECK(a.AllocRowsBy() == v);
        break;
      }
    }
    // The whole table after every operation on small arrays, every 16th
    // operation and at the end on larger ones (a full check reads every cell).
    if ((m.nc + 1) * m.nr <= 256 || step % 16 == 0) CheckAgainstModel(a, m);
  }
  CheckAgainstModel(a, m);
  return 0;
}
