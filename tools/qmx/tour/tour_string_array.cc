// Tour step: the pooled string array: filling, sorting by two columns,
// searching, numeric access and pool compaction.
#include <cmath>
#include <memory>
#include <string>

#include "qmx/dstruct/string_array.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// GetString follows the sort order: after sorting, row 1 reads the text of physical row 7.
std::string Cell(const TStringArray& sa, Integer c, Integer r) { return ToUtf8(sa.GetString(c, r).ToString()); }

// Pads on the right to width; a longer text is returned whole, not cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void RunStringArrayStep(TourContext& tour) {
  // Mineral samples: name, laboratory, density (some written with a comma).
  struct Sample {
    const char16_t* name;
    const char16_t* lab;
    const char16_t* density;
  };
  // Some densities have a decimal comma or blanks at one end, to exercise AsNumber below.
  const Sample samples[] = {
      {u"Quartz", u"Basel", u"2.65"},     {u"calcite", u"Zurich", u"2,71"}, {u"Gypsum", u"Basel", u" 2.32"},
      {u"halite", u"Bern", u"2.17"},      {u"Pyrite", u"Zurich", u"5.01"},  {u"galena", u"Bern", u"7.58"},
      {u"Fluorite", u"Basel", u"3.18 "},  {u"Talc", u"Bern", u"2.75"},
  };
  auto sa = std::make_unique<TStringArray>();
  sa->SetName(u"Samples");
  // Columns 1..3 and rows 1..8 hold the sample data; column 0 is filled as well and carries the
  // sample ids.
  sa->Resize(3, 8);
  Integer row = 0;
  for (const Sample& s : samples) {
    ++row;
    // The ids S1..S8 record each sample's physical row, so the ids keep showing where a row came
    // from after sorting.
    sa->SetString(0, row, FromUtf8("S" + std::to_string(row)));
    sa->SetString(1, row, s.name);
    sa->SetString(2, row, s.lab);
    sa->SetString(3, row, s.density);
  }
  tour.Line("filled " + std::to_string(sa->NrOfRows()) + " rows x " + std::to_string(sa->NrOfColumns()) +
            " columns (plus column 0 with the sample ids); pool 1 holds " + std::to_string(sa->FirstFree(1) - 1) +
            " bytes");

  // Sort by laboratory, ties by name; the comparison folds A-Z only.
  int percentCalls = 0;
  Integer lastPercent = -1;
  // Records how often progress is reported and the last percentage passed.
  sa->OnPercentDone = [&](TObject*, Integer p) {
    ++percentCalls;
    lastPercent = p;
  };
  // Sorts by column 2 (lab) and breaks ties by column 1 (name). Basel gives Fluorite, Gypsum,
  // Quartz; Bern gives galena, halite, Talc; Zurich gives calcite, Pyrite. Lower-case names fall
  // among the others only because case is folded.
  sa->Sort(2, 1, true);
  std::string names;
  for (Integer r = 1; r <= sa->NrOfRows(); ++r) names += (r > 1 ? ", " : "") + Cell(*sa, 1, r);
  tour.Line("sorted by lab, then name: " + names);
  tour.Check(names == "Fluorite, Gypsum, Quartz, galena, halite, Talc, calcite, Pyrite",
             "Sort by two columns with case folding");
  tour.Check(lastPercent == 100 && percentCalls >= 3, "OnPercentDone ends at 100");
  // Fluorite was the seventh sample, so sorted row 1 maps to physical row 7 and shows id S7.
  tour.Check(sa->SortOrder(1) == 7 && Cell(*sa, 0, 1) == "S7", "the order index maps row 1 to physical row 7");

  // Binary search in the sorted lab column, and a rectangle search.
  Integer found = 0;
  // "BERN" matches "Bern" in sorted rows 4 to 6; the expected result is 4, the first row of that
  // run.
  const bool inBern = sa->FindCellInSortedColumn(u"BERN", false, 2, -1, -1, true, found);
  tour.Line("first row of lab Bern: " + std::to_string(found));
  tour.Check(inBern && found == 4, "FindCellInSortedColumn returns the first row of the run");
  Integer col = 0;
  Integer at = 0;
  // "ALEN" occurs inside "galena", which is sorted row 4 of column 1.
  const bool hasAlen = sa->FindCell(u"ALEN", false, -1, -1, -1, -1, col, at);
  tour.Check(hasAlen && col == 1 && at == 4, "FindCell finds a folded substring (galena)");
  tour.Check(!sa->FindCellExact(u"ALEN", false, -1, -1, -1, -1, col, at), "FindCellExact needs the whole cell");

  // Numeric access accepts blanks around the number and a decimal comma.
  double sum = 0;
  // The densities add up to 2.65+2.71+2.32+2.17+5.01+7.58+3.18+2.75 = 28.37; the check allows 1e-9
  // because these decimals are not exact in binary.
  for (Integer r = 1; r <= sa->NrOfRows(); ++r) sum += sa->AsNumber(3, r);
  tour.Line("sum of the densities: " + std::to_string(sum));
  tour.Check(std::fabs(sum - 28.37) < 1e-9, "AsNumber reads every density");
  bool raised = false;
  // Sorted row 8 is Pyrite. Its density is saved here and restored after the failed conversion,
  // because the listing below calls AsNumber on every row.
  const String density = sa->GetString(3, 8);
  sa->SetString(3, 8, u"n/a");
  try {
    (void)sa->AsNumber(3, 8);
  } catch (const EQMXDStructError& e) {
    raised = true;
    tour.Line("AsNumber of \"n/a\": " + std::string(e.what()));
    // The expected message names the class, the cell as [column,row] and the offending text.
    tour.Check(e.Message() == u"Class TStringArray: invalid numeric string: [3,8]: n/a", "the message names the cell");
  }
  tour.Check(raised, "text that is no number raises EQMXDStructError");
  sa->SetString(3, 8, density);

  // The sorted listing.
  std::string listing = "Mineral samples sorted by laboratory and name\r\n\r\n";
  listing += Padded("Row", 5) + Padded("Id", 5) + Padded("Sample", 10) + Padded("Lab", 8) + "Density\r\n";
  for (Integer r = 1; r <= sa->NrOfRows(); ++r) {
    // std::to_string prints six decimals, for example "2.650000", and the first 4 characters give
    // "2.65"; this cut fits only because every density is below 10.
    listing += Padded(std::to_string(r), 5) + Padded(Cell(*sa, 0, r), 5) + Padded(Cell(*sa, 1, r), 10) +
               Padded(Cell(*sa, 2, r), 8) + std::to_string(sa->AsNumber(3, r)).substr(0, 4) + "\r\n";
  }
  tour.WriteFile("string_array.txt", listing);

  // CommitSorting makes the order physical without moving text.
  const Integer usedBefore = sa->FirstFree(1);
  // The check expects the same reading order afterwards (row 1 is Fluorite and maps to itself) and
  // an unchanged FirstFree, so no text was moved in the pool.
  sa->CommitSorting();
  tour.Check(sa->SortOrder(1) == 1 && Cell(*sa, 1, 1) == "Fluorite" && sa->FirstFree(1) == usedBefore,
             "CommitSorting keeps the reading and the pools");

  // Overwriting with longer texts leaves dead space; compaction removes it.
  for (Integer r = 1; r <= sa->NrOfRows(); ++r) sa->SetString(1, r, FromUtf8(Cell(*sa, 1, r) + " (checked)"));
  const Integer withDeadSpace = sa->FirstFree(1);
  sa->GarbageCollection();
  tour.Line("pool 1 before and after GarbageCollection: " + std::to_string(withDeadSpace - 1) + " -> " +
            std::to_string(sa->FirstFree(1) - 1) + " bytes");
  // After CommitSorting, row 8 is Pyrite, so its text shows that compaction kept the new strings.
  tour.Check(sa->FirstFree(1) < withDeadSpace && Cell(*sa, 1, 8) == "Pyrite (checked)",
             "GarbageCollection compacts the pool and keeps every text");
}

}  // namespace

QMX_TOUR_STEP(70, "Pooled string array", &RunStringArrayStep);

}  // namespace qmx::tool
