// TStringArray: rows, the row-order index, sorting and searching.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "qmx/dstruct/internal/cp1252_order.h"
#include "qmx/dstruct/string_array.h"

namespace qmx {

namespace {

// k of `total` comparisons in percent, halves to the even neighbour. The
// total covers the passes down to gap 1 plus one more; a sort that needs
// more passes would pass 100, so the figure stops there.
Integer Percent(std::int64_t k, std::int64_t total) {
  const std::int64_t scaled = k * 100;
  std::int64_t q = scaled / total;
  const std::int64_t twiceRem = 2 * (scaled % total);
  if (twiceRem > total || (twiceRem == total && q % 2 != 0)) ++q;
  return static_cast<Integer>(std::min<std::int64_t>(q, 100));
}

// The comb sort over positions 0..n-1: gaps shrink by 10/13 down to 1, and
// passes repeat until a pass with gap 1 exchanges nothing. `compare(i, j)`
// orders the keys at two positions, `exchange(i, j)` swaps them, and
// `passDone(k)` hears the number of comparisons made so far.
template <class Compare, class Exchange, class PassDone>
void CombSort(std::int64_t n, bool ascending, Compare compare, Exchange exchange, PassDone passDone) {
  std::int64_t k = 0;
  std::int64_t gap = n;
  for (;;) {
    gap = (10 * gap) / 13;
    if (gap == 0) gap = 1;
    bool swapped = false;
    for (std::int64_t i = 0; i + gap < n; ++i) {
      const int c = compare(i, i + gap);
      if (ascending ? c > 0 : c < 0) {
        exchange(i, i + gap);
        swapped = true;
      }
    }
    if (gap < n) k += n - gap;
    passDone(k);
    if (gap == 1 && !swapped) break;
  }
}

int CompareStrings(const String& a, const String& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// True when `find` (folded already when `units` folds) occurs in `bytes`.
bool ContainsText(std::string_view bytes, StringView find, const Char* units) {
  if (find.empty() || find.size() > bytes.size()) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t start = 0; start + find.size() <= bytes.size(); ++start) {
    std::size_t i = 0;
    while (i < find.size() && units[p[start + i]] == find[i]) ++i;
    if (i == find.size()) return true;
  }
  return false;
}

// Dense ranks of the keys at positions 0..n-1: rank i < rank j exactly when
// key i sorts before key j, equal keys sharing one rank. A key is made of
// `columns` code-page texts (text(column, position)) compared in turn by
// their folded code units. The positions are sorted by the texts' folded
// characters eight at a time, packed into integers; only the positions that
// tie on a packed group go on to the next one, so a long prefix that all
// keys share costs a few passes and no character-by-character comparisons.
template <class TextAt>
std::vector<std::uint32_t> FoldedRanks(std::int64_t n, TextAt text, int columns, const std::uint8_t* rank) {
  struct Item {
    std::uint64_t key;
    std::uint32_t position;
  };
  std::vector<Item> items(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < items.size(); ++i) items[i].position = static_cast<std::uint32_t>(i);
  // same[k]: the key at sorted place k equals the one before it.
  std::vector<std::uint8_t> same(items.size(), 0);
  struct Range {
    std::size_t first, last;  // sorted places [first, last)
    int column;
    std::size_t offset;       // characters of the column already ordered
  };
  std::vector<Range> work{{0, items.size(), 0, 0}};
  while (!work.empty()) {
    const Range r = work.back();
    work.pop_back();
    for (std::size_t k = r.first; k < r.last; ++k) {
      const std::string_view t = text(r.column, items[k].position);
      items[k].key = detail::PackedFoldedPrefix(t.substr(std::min(r.offset, t.size())), rank);
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(r.first), items.begin() + static_cast<std::ptrdiff_t>(r.last),
              [](const Item& a, const Item& b) { return a.key < b.key; });
    for (std::size_t a = r.first; a < r.last;) {
      std::size_t b = a + 1;
      while (b < r.last && items[b].key == items[a].key) ++b;
      if (b - a > 1) {
        if ((items[a].key & 0xFF) != 0) {
          // All eight characters present: the next eight decide.
          work.push_back({a, b, r.column, r.offset + 8});
        } else if (r.column + 1 < columns) {
          work.push_back({a, b, r.column + 1, 0});
        } else {
          for (std::size_t k = a + 1; k < b; ++k) same[k] = 1;
        }
      }
      a = b;
    }
  }
  std::vector<std::uint32_t> ranks(items.size());
  std::uint32_t current = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0 && same[k] == 0) ++current;
    ranks[items[k].position] = current;
  }
  return ranks;
}

// True when the primary keys often tie on their packed first eight folded
// characters in a way that leaves a comparison to the texts (more
// characters follow, or a secondary key decides). Up to 4096 evenly spread
// keys are looked at; one tie in sixteen counts as often.
template <class TextAt>
bool OftenTiedOnPackedPrefix(std::int64_t n, TextAt text, bool secondary, const std::uint8_t* rank) {
  const std::int64_t m = std::min<std::int64_t>(n, 4096);
  std::vector<std::uint64_t> sample(static_cast<std::size_t>(m));
  for (std::int64_t i = 0; i < m; ++i) {
    sample[static_cast<std::size_t>(i)] = detail::PackedFoldedPrefix(text(0, i * n / m), rank);
  }
  std::sort(sample.begin(), sample.end());
  std::int64_t ties = 0;
  for (std::size_t i = 1; i < sample.size(); ++i) {
    if (sample[i] == sample[i - 1] && ((sample[i] & 0xFF) != 0 || secondary)) ++ties;
  }
  return ties * 16 > m;
}

}  // namespace

// ---- Rows -------------------------------------------------------------------

Integer TStringArray::AddRow() {
  if (FNRow < std::numeric_limits<Integer>::max()) Resize(FNCol, FNRow + 1);
  return FNRow;
}

void TStringArray::CopyPhysicalRow(Integer from, Integer to) {
  char buffer[255];
  for (Integer c = 0; c <= FNCol; ++c) {
    const std::string_view text = PhysicalCell(c, from);
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
    StorePhysical(c, to, std::string_view(buffer, text.size()));
  }
  FRowAttrib[static_cast<std::size_t>(to - 1)] = FRowAttrib[static_cast<std::size_t>(from - 1)];
  Changed();
}

void TStringArray::InsertRow(Integer r) {
  if (r < 1 || r > FNRow || FNRow == std::numeric_limits<Integer>::max()) return;
  const Integer p = FSortIx[static_cast<std::size_t>(r - 1)];
  const std::vector<Integer> order(FSortIx.begin(), FSortIx.begin() + FNRow);
  // When the rows cannot be grown (out of memory) the array stays as it is.
  if (!Resize(FNCol, FNRow + 1)) return;
  const Integer n = FNRow;
  for (Integer a = n; a >= p + 1; --a) CopyPhysicalRow(a - 1, a);
  for (Integer c = 0; c <= FNCol; ++c) StorePhysical(c, p, {});
  FRowAttrib[static_cast<std::size_t>(p - 1)] = 0;
  Changed();
  // The remembered order with the physical rows from p on shifted by one and
  // the new row at position r.
  auto shifted = [p](Integer x) { return x >= p ? x + 1 : x; };
  for (Integer i = 0; i < r - 1; ++i) FSortIx[static_cast<std::size_t>(i)] = shifted(order[static_cast<std::size_t>(i)]);
  FSortIx[static_cast<std::size_t>(r - 1)] = p;
  for (Integer i = r - 1; i < n - 1; ++i) {
    FSortIx[static_cast<std::size_t>(i + 1)] = shifted(order[static_cast<std::size_t>(i)]);
  }
}

void TStringArray::RemoveRow(Integer r) {
  if (r < 1 || r > FNRow) return;
  if (FNRow == 1) {
    const Integer p = FSortIx[0];
    for (Integer c = 0; c <= FNCol; ++c) StorePhysical(c, p, {});
    FRowAttrib[static_cast<std::size_t>(p - 1)] = 0;
    Changed();
    return;
  }
  const Integer p = FSortIx[static_cast<std::size_t>(r - 1)];
  const std::vector<Integer> order(FSortIx.begin(), FSortIx.begin() + FNRow);
  const Integer n = FNRow;
  for (Integer a = p + 1; a <= n; ++a) CopyPhysicalRow(a, a - 1);
  Resize(FNCol, n - 1);  // a shrink within the allocation: it cannot fail
  Integer at = 0;
  for (Integer i = 0; i < n; ++i) {
    if (i == r - 1) continue;
    const Integer x = order[static_cast<std::size_t>(i)];
    FSortIx[static_cast<std::size_t>(at++)] = x > p ? x - 1 : x;
  }
}

void TStringArray::CopyRow(Integer Source, Integer Target) {
  if (Source < 1 || Source > FNRow || Target < 1 || Target > FNRow) return;
  for (Integer c = 0; c <= FNCol; ++c) SetString(c, Target, GetString(c, Source));
  SetRowAttrib(Target, GetRowAttrib(Source));
}

Boolean TStringArray::RowEmpty(Integer ARow) const {
  for (Integer c = 1; c <= FNCol; ++c) {
    for (char ch : CellBytes(c, ARow)) {
      if (ch != ' ') return false;
    }
  }
  return true;
}

Boolean TStringArray::ColumnEmpty(Integer ACol) const {
  for (Integer r = 1; r <= FNRow; ++r) {
    for (char ch : CellBytes(ACol, r)) {
      if (ch != ' ') return false;
    }
  }
  return true;
}

// ---- Sorting ----------------------------------------------------------------

void TStringArray::BeforeSortExchange(const String& InString, String& OutString) {
  OutString = InString;
  FireEvent(OnBeforeSortExchange, this, InString, OutString);
}

void TStringArray::Sort(Integer Col, Integer ColSec, Boolean Ascending) {
  FireEvent(OnPercentDone, this, 0);
  const std::int64_t n = FNRow;
  std::int64_t total = 0;
  for (std::int64_t g = n;;) {
    g = (10 * g) / 13;
    if (g == 0) g = 1;
    total += n - g;
    if (g == 1) break;
  }
  total += n;
  if (n > 1) {
    auto passDone = [&](std::int64_t k) {
      if (OnPercentDone) FireEvent(OnPercentDone, this, Percent(k, total));
    };
    auto exchangeIndex = [&](std::int64_t i, std::int64_t j) {
      std::swap(FSortIx[static_cast<std::size_t>(i)], FSortIx[static_cast<std::size_t>(j)]);
    };
    if (OnBeforeSortExchange) {
      // The hook may depend on anything, so every comparison fetches its keys
      // afresh: primary keys of both rows, then the secondary ones on a tie.
      auto key = [&](Integer c, std::int64_t position) {
        String out;
        BeforeSortExchange(GetString(c, static_cast<Integer>(position + 1)).ToString(), out);
        return AsciiLowerCase(out);
      };
      auto compare = [&](std::int64_t i, std::int64_t j) {
        const String a = key(Col, i);
        const String b = key(Col, j);
        int c = CompareStrings(a, b);
        if (c == 0 && ColSec > 0) {
          const String a2 = key(ColSec, i);
          const String b2 = key(ColSec, j);
          c = CompareStrings(a2, b2);
        }
        return c;
      };
      CombSort(n, Ascending, compare, exchangeIndex, passDone);
    } else {
      // Without a hook a key is the folded text of a cell (primary, then
      // secondary), fixed for the whole sort, and the comb sort compares
      // integers that stand for the keys, in one of two ways:
      //  - packed keys: the first eight folded characters of every key in an
      //    integer that travels with the index entry; only equal integers
      //    leave the comparison to the texts. Best when that is rare.
      //  - ranks: the distinct keys are ranked once (sorted eight characters
      //    at a time), so that no comparison touches a text. Best when many
      //    keys share their first eight characters.
      // Either way the outcome of every comparison, and hence the exchanges
      // and the progress reports, are those of comparing the texts.
      const detail::TCp1252Order& order = detail::Cp1252Order();
      const Char* folded = order.folded.data();
      const std::uint8_t* foldedRank = order.foldedRank.data();
      const bool primary = Col >= 0 && Col <= FNCol;
      const bool secondary = ColSec > 0 && ColSec <= FNCol;
      auto cell = [&](Integer c, std::int64_t position) {
        return PhysicalCell(c, FSortIx[static_cast<std::size_t>(position)]);
      };
      auto textAt = [&](int column, std::int64_t position) -> std::string_view {
        if (column == 0) return primary ? cell(Col, position) : std::string_view();
        return secondary ? cell(ColSec, position) : std::string_view();
      };
      enum class Method { kTexts, kRanks, kPacked } method = Method::kTexts;
      std::vector<std::uint32_t> ranks;
      std::vector<std::uint64_t> primaryKeys, secondaryKeys;
      try {
        if (OftenTiedOnPackedPrefix(n, textAt, secondary, foldedRank)) {
          ranks = FoldedRanks(n, textAt, secondary ? 2 : 1, foldedRank);
          method = Method::kRanks;
        } else {
          primaryKeys.assign(static_cast<std::size_t>(n), 0);
          if (secondary) secondaryKeys.assign(static_cast<std::size_t>(n), 0);
          for (std::int64_t i = 0; i < n; ++i) {
            if (primary) primaryKeys[static_cast<std::size_t>(i)] = detail::PackedFoldedPrefix(cell(Col, i), foldedRank);
            if (secondary) {
              secondaryKeys[static_cast<std::size_t>(i)] = detail::PackedFoldedPrefix(cell(ColSec, i), foldedRank);
            }
          }
          method = Method::kPacked;
        }
      } catch (const std::bad_alloc&) {
        method = Method::kTexts;  // out of memory for the keys: compare the texts as they stand
      }
      if (method == Method::kRanks) {
        std::uint32_t* rank = ranks.data();
        Integer* index = FSortIx.data();
        auto compare = [rank](std::int64_t i, std::int64_t j) {
          const std::uint32_t a = rank[i];
          const std::uint32_t b = rank[j];
          return a < b ? -1 : (a > b ? 1 : 0);
        };
        auto exchange = [rank, index](std::int64_t i, std::int64_t j) {
          std::swap(index[i], index[j]);
          std::swap(rank[i], rank[j]);
        };
        CombSort(n, Ascending, compare, exchange, passDone);
      } else if (method == Method::kPacked) {
        auto comparePacked = [&](const std::vector<std::uint64_t>& keys, Integer c, std::int64_t i,
                                 std::int64_t j) {
          const std::uint64_t a = keys[static_cast<std::size_t>(i)];
          const std::uint64_t b = keys[static_cast<std::size_t>(j)];
          if (a != b) return a < b ? -1 : 1;
          if ((a & 0xFF) == 0) return 0;  // both shorter than 8 characters
          return detail::CompareCp1252(cell(c, i).substr(8), cell(c, j).substr(8), folded);
        };
        auto compare = [&](std::int64_t i, std::int64_t j) {
          int c = comparePacked(primaryKeys, Col, i, j);
          if (c == 0 && secondary) c = comparePacked(secondaryKeys, ColSec, i, j);
          return c;
        };
        auto exchange = [&](std::int64_t i, std::int64_t j) {
          const auto a = static_cast<std::size_t>(i);
          const auto b = static_cast<std::size_t>(j);
          std::swap(FSortIx[a], FSortIx[b]);
          std::swap(primaryKeys[a], primaryKeys[b]);
          if (secondary) std::swap(secondaryKeys[a], secondaryKeys[b]);
        };
        CombSort(n, Ascending, compare, exchange, passDone);
      } else {
        auto compare = [&](std::int64_t i, std::int64_t j) {
          int c = primary ? detail::CompareCp1252(cell(Col, i), cell(Col, j), folded) : 0;
          if (c == 0 && secondary) c = detail::CompareCp1252(cell(ColSec, i), cell(ColSec, j), folded);
          return c;
        };
        CombSort(n, Ascending, compare, exchangeIndex, passDone);
      }
    }
    Changed();
  }
  FireEvent(OnPercentDone, this, 100);
}

void TStringArray::UnSort() {
  SetIdentityOrder(FNRow);
  Changed();
}

void TStringArray::CommitSorting() {
  const std::size_t n = static_cast<std::size_t>(FNRow);
  // Only a permutation can be made physical: with a repeated entry two rows
  // would share the same records (and one row's text would be lost), so such
  // an index leaves everything as it is. The check marks each value seen by
  // negating the entry at its position.
  bool permutation = true;
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(std::abs(FSortIx[i]) - 1);
    if (FSortIx[at] < 0) {
      permutation = false;
      break;
    }
    FSortIx[at] = -FSortIx[at];
  }
  for (std::size_t i = 0; i < n; ++i) FSortIx[i] = std::abs(FSortIx[i]);
  if (!permutation) return;
  // Physical row i takes what row i shows, row by row along the cycles of
  // the permutation (a visited position is marked by a negative entry), so
  // only one row is held aside at a time.
  const std::size_t columns = FPoiArray.size();
  std::vector<std::uint32_t> held(columns);
  for (std::size_t s = 0; s < n; ++s) {
    if (FSortIx[s] < 0) continue;
    for (std::size_t c = 0; c < columns; ++c) held[c] = FPoiArray[c][s];
    const Byte heldAttrib = FRowAttrib[s];
    std::size_t i = s;
    for (;;) {
      const auto j = static_cast<std::size_t>(FSortIx[i] - 1);
      FSortIx[i] = -FSortIx[i];
      if (j == s) {
        for (std::size_t c = 0; c < columns; ++c) FPoiArray[c][i] = held[c];
        FRowAttrib[i] = heldAttrib;
        break;
      }
      for (std::size_t c = 0; c < columns; ++c) FPoiArray[c][i] = FPoiArray[c][j];
      FRowAttrib[i] = FRowAttrib[j];
      i = j;
    }
  }
  SetIdentityOrder(FNRow);
}

Integer TStringArray::GetSortOrder(Integer ix) const {
  if (ix < 1 || ix > FNRow) return -1;
  return FSortIx[static_cast<std::size_t>(ix - 1)];
}

void TStringArray::SetSortOrder(Integer ix, Integer position) {
  if (ix < 1 || ix > FNRow || position < 1 || position > FNRow) return;
  FSortIx[static_cast<std::size_t>(ix - 1)] = position;
}

// ---- Searching --------------------------------------------------------------

Boolean TStringArray::FindCellIntern(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh,
                                     Integer RowLow, Integer RowHigh, Integer& Col, Integer& row,
                                     Boolean WholeCell) const {
  const detail::TCp1252Order& order = detail::Cp1252Order();
  const Char* units = MatchCase ? order.plain.data() : order.folded.data();
  const String find = MatchCase ? String(FindStr) : AsciiLowerCase(FindStr);
  // Either column bound at -1 selects all columns; the rows need both.
  if (ColLow == -1 || ColHigh == -1) {
    ColLow = 0;
    ColHigh = FNCol;
  }
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  ColLow = std::clamp(ColLow, 0, FNCol);
  ColHigh = std::clamp(ColHigh, 0, FNCol);
  RowLow = std::clamp(RowLow, 1, FNRow);
  RowHigh = std::clamp(RowHigh, 1, FNRow);
  if (ColLow > ColHigh) std::swap(ColLow, ColHigh);
  if (RowLow > RowHigh) std::swap(RowLow, RowHigh);
  for (Integer r = RowLow; r <= RowHigh; ++r) {
    for (Integer c = ColLow; c <= ColHigh; ++c) {
      const std::string_view text = CellBytes(c, r);
      const bool hit = WholeCell ? detail::CompareTextWithCp1252(find, text, units) == 0
                                 : ContainsText(text, find, units);
      if (hit) {
        Col = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

Boolean TStringArray::FindCell(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh,
                               Integer RowLow, Integer RowHigh, Integer& Col, Integer& row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, row, false);
}

Boolean TStringArray::FindCellExact(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh,
                                    Integer RowLow, Integer RowHigh, Integer& Col, Integer& row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, row, true);
}

Boolean TStringArray::FindCellInSortedColumn(StringView FindStr, Boolean MatchCase, Integer ColIx, Integer RowLow,
                                             Integer RowHigh, Boolean ColIsAscending, Integer& row) const {
  const detail::TCp1252Order& order = detail::Cp1252Order();
  const Char* units = MatchCase ? order.plain.data() : order.folded.data();
  const String find = MatchCase ? String(FindStr) : AsciiLowerCase(FindStr);
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  ColIx = std::clamp(ColIx, 0, FNCol);
  RowLow = std::clamp(RowLow, 1, FNRow);
  RowHigh = std::clamp(RowHigh, 1, FNRow);
  if (RowLow > RowHigh) std::swap(RowLow, RowHigh);
  // find against the cell: negative when find sorts first.
  auto compareAt = [&](Integer r) { return detail::CompareTextWithCp1252(find, CellBytes(ColIx, r), units); };
  Integer lo = RowLow;
  Integer hi = RowHigh;
  row = lo + (hi - lo) / 2;
  bool found = false;
  while (lo != hi) {
    row = lo + (hi - lo) / 2;
    const int c = compareAt(row);
    if (c == 0) {
      found = true;
      break;
    }
    if ((c < 0) == ColIsAscending) {
      hi = row;
    } else {
      lo = row + 1;
    }
  }
  if (!found) {
    row = lo;
    found = compareAt(row) == 0;
  }
  if (!found) return false;
  while (row > 1 && compareAt(row - 1) == 0) --row;
  return true;
}

}  // namespace qmx
