// Tour step: the regular-expression component.
#include <chrono>
#include <fstream>
#include <string>

#include "qmx/platform/exceptions.h"
#include "qmx/strings/grep.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Converts to UTF-8 and wraps the text in double quotes for the report lines; quotes inside the
// text are not escaped.
std::string Quote(StringView s) { return "\"" + ToUtf8(s) + "\""; }

// Searches `text` and reports the outcome as a summary line; returns
// whether it matched at [start, end].
bool ShowSearch(TourContext& tour, TGrep& grep, StringView text, bool expectFound, Integer start, Integer end) {
  // Search positions are 1-based, so each demonstration starts at the first character whatever
  // start position an earlier search left behind.
  grep.SetSearchStartPos(1);
  Integer pos = 0;
  const bool found = grep.MatchString(text, pos);
  const std::string what = Quote(grep.RegExp()) + " in " + Quote(text) + ": " +
                           (found ? "match at " + std::to_string(grep.MatchStartPos()) + ".." +
                                        std::to_string(grep.MatchEndPos())
                                  : std::string("no match"));
  // When no match is expected, `start` and `end` are ignored, so the callers pass 0, 0. When a
  // match is expected, both ends must agree exactly.
  const bool ok = found == expectFound && (!found || (grep.MatchStartPos() == start && grep.MatchEndPos() == end));
  tour.Check(ok, what);
  return ok;
}

void Run(TourContext& tour) {
  TGrep grep;
  grep.SetName(u"Grep1");

  tour.Line("A repetition inside a pattern takes as few repetitions as it can,");
  tour.Line("one at the end as many as the text offers:");
  // The match stops at the first "b": "a.*b" on "axbyb" is expected at 1..3, while "a.*" with
  // nothing after the repetition takes the whole text, 1..5.
  grep.SetRegExp(u"a.*b");
  ShowSearch(tour, grep, u"axbyb", true, 1, 3);
  grep.SetRegExp(u"a.*");
  ShowSearch(tour, grep, u"axbyb", true, 1, 5);
  // An empty match reports an end one before its start: "x*$" on the 3-character "abc" matches
  // nothing just past the end, so the expected result is 4..3.
  grep.SetRegExp(u"x*$");
  ShowSearch(tour, grep, u"abc", true, 4, 3);

  tour.Line("Anchors, groups and sets:");
  grep.SetRegExp(u"^(ab)?[0-9]*$");
  ShowSearch(tour, grep, u"ab123", true, 1, 5);
  ShowSearch(tour, grep, u"123", true, 1, 3);
  // The "x" keeps "$" from matching after the digits, and the optional group cannot absorb it, so
  // the whole search fails.
  ShowSearch(tour, grep, u"ab12x", false, 0, 0);
  grep.SetRegExp(u"colou?r");
  ShowSearch(tour, grep, u"the colour red", true, 5, 10);
  grep.SetRegExp(u"[^a-z ]+");
  ShowSearch(tour, grep, u"costs 42 euros", true, 7, 8);

  tour.Line("Escapes and ignoring case:");
  grep.SetRegExp(u"a\\*b");
  ShowSearch(tour, grep, u"a*b", true, 1, 3);
  // The expected result is 2..4: the escape together with "BC" is expected to cover "ABC" in
  // "xABC".
  grep.SetRegExp(u"\\#41BC");
  ShowSearch(tour, grep, u"xABC", true, 2, 4);
  grep.SetIgnoreCase(true);
  grep.SetRegExp(u"abc");
  ShowSearch(tour, grep, u"xABC", true, 2, 4);
  grep.SetRegExp(u"\\#41");
  ShowSearch(tour, grep, u"A", false, 0, 0);  // the escape keeps its upper case
  // Case sensitivity goes back on so that the later patterns are matched exactly.
  grep.SetIgnoreCase(false);

  tour.Line("Searching on from the last match:");
  grep.SetRegExp(u"[0-9]+");
  const String prices = u"3 apples, 12 pears, 250 plums";
  std::string found;
  // Each search starts one past the end of the previous match and stops at the first failure.
  // "[0-9]+" cannot match empty, so `start` always moves forward and the loop ends.
  for (Integer start = 1;;) {
    grep.SetSearchStartPos(start);
    if (!grep.MatchString(prices)) break;
    // The 1-based inclusive positions become a 0-based substring: "12" at 11..12 gives substr(10,
    // 2).
    found += (found.empty() ? "" : " ") + ToUtf8(prices.substr(static_cast<std::size_t>(grep.MatchStartPos() - 1),
                                                             static_cast<std::size_t>(grep.MatchEndPos() - grep.MatchStartPos() + 1)));
    start = grep.MatchEndPos() + 1;
  }
  tour.Check(found == "3 12 250", "numbers in " + Quote(prices) + ": " + found);

  tour.Line("Compilation errors:");
  try {
    // With StopOnError in its starting state, a compile error throws. The message carries the
    // component name set on `grep` above.
    grep.SetRegExp(u"a[]");
    tour.Check(false, "\"a[]\" raised no error");
  } catch (const EQMXStringlError& e) {
    tour.Check(e.Message() == u"Component \"Grep1\": error in regular expression - empty set",
               std::string("\"a[]\" raises: ") + e.what());
  }
  // With StopOnError off, a compile error is only recorded in LastError, and 9 is the code this
  // pattern is expected to give. StopOnError is switched back on afterwards so later errors throw
  // again.
  grep.SetStopOnError(false);
  grep.SetRegExp(u"a**");
  tour.Check(grep.LastError() == 9, "\"a**\" without StopOnError: LastError " + std::to_string(grep.LastError()) +
                                        " (" + ToUtf8(GrepErrorText(grep.LastError())) + ")");
  grep.SetStopOnError(true);

  tour.Line("A pattern that makes a plain backtracking search explode:");
  // The check only requires no match. The time is printed to show how long the search took on the
  // 100000-character run.
  grep.SetRegExp(u"a*a*a*a*a*a*b");
  const String run(100000, u'a');
  const auto t0 = std::chrono::steady_clock::now();
  const bool matched = grep.MatchString(run);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  tour.Check(!matched, "\"a*a*a*a*a*a*b\" on 100000 a's: no match, " + std::to_string(static_cast<long>(ms)) + " ms");

  tour.Line("The item table of a pattern, as PrintRegExp writes it:");
  grep.SetRegExp(u"^(ab)?[0-9]*x.y+$");
  const std::filesystem::path dump = tour.Folder() / "grep_items.txt";
  // The dump is compared byte for byte: one CR LF line per item in pattern order, followed by a
  // final "no errors" line.
  grep.PrintRegExp(FromUtf8(dump.string()));
  std::ifstream in(dump, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tour.Check(content ==
                 "    taBol: \r\n   taOpti: (string) ab\r\n  taMult0: (set) 0123456789\r\n"
                 " taNormal: x\r\ntaAnyByte: \r\n  taMult1: (string) y\r\n    taEol: \r\nno errors\r\n",
             "wrote grep_items.txt (7 items of " + Quote(grep.RegExp()) + ")");
}

}  // namespace

QMX_TOUR_STEP(60, "Regular expressions", &Run);

}  // namespace qmx::tool
