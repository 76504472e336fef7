// Fuzzes the regular-expression component: compilation of any pattern and
// the search of any text.
//
// Input: byte 0 holds options, byte 1 the search start, the rest is the
// pattern up to the first line feed and the text after it.
//   bit 0  IgnoreCase
//   bit 1  StopOnError
//   bit 2  pattern and text are UTF-8 (characters beyond code 255 reach
//          literals, sets and the text); otherwise one character per byte
//   bits 3-4  how many further searches follow the first, each starting
//          just after the previous match
// SearchStartPos is byte 1 minus 3 (-3..252), so starts before the text,
// inside it and past its end all occur.
//
// Properties:
//  - compiling raises nothing, or with StopOnError exactly
//    EQMXStringlError with the component's message for the error number;
//    the pattern is kept either way;
//  - LastError is one of the documented numbers (0..12), the item count is
//    0..64, and every item is well formed (NumChars in the range of its
//    kind, set entries "*" or blank, ValidFrom 0 after compiling);
//  - a reported match lies within the text: the start is 1..L + 1 and not
//    before SearchStartPos (except for the lone "x*" pattern, which always
//    reports 1), and the end is start - 1..L (an empty match may also lie
//    at a SearchStartPos beyond the text); MatchPos equals
//    MatchStartPos; a pattern that starts with "^" matches only at 1;
//  - the search takes at most (items + 6)^2 * (L + 2) elementary steps
//    (TGrep::SearchSteps, derived in grep.h);
//  - on texts of at most 40 characters, found, MatchStartPos, MatchEndPos
//    and every item's ValidFrom agree with the plain recursive search;
//  - on every text they agree with a second component that searches
//    without its shortcuts (start scan, absent-literal check, stepping over
//    links), which is also held to the step bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/platform/exceptions.h"
#include "qmx/strings/grep.h"
#include "qmx/strings/internal/grep_reference.h"

namespace {

using qmx::Integer;
using qmx::String;
using qmx::TGrep;
using qmx::TGrepToken;

// The recursive reference is exponential; it runs on short texts only and
// gives up after this many calls (the comparison is then skipped).
constexpr std::size_t kMaxReferenceText = 40;
constexpr std::uint64_t kReferenceCallBudget = 200000;

void CheckItems(const TGrep& g) {
  QMX_FUZZ_CHECK(g.NrOfRegExpTokens() >= 0 && g.NrOfRegExpTokens() <= qmx::kMaxRegExpTokens);
  for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) {
    const TGrepToken t = g.GetRegExpToken(k);
    QMX_FUZZ_CHECK(t.ValidFrom == 0);
    switch (t.Action) {
      case qmx::taNormal: QMX_FUZZ_CHECK(t.NumChars >= 0 && t.NumChars <= 255); break;
      case qmx::taSet: QMX_FUZZ_CHECK(t.NumChars == -1); break;
      case qmx::taAnyByte:
      case qmx::taEol:
      case qmx::taBol: QMX_FUZZ_CHECK(t.NumChars == 0); break;
      case qmx::taMult0:
      case qmx::taMult1:
      case qmx::taOpti: QMX_FUZZ_CHECK(t.NumChars >= -1 && t.NumChars <= 255); break;
      default: QMX_FUZZ_CHECK(false);  // no such kind
    }
    if (t.NumChars == -1) {
      for (qmx::Char c : t.Params) QMX_FUZZ_CHECK(c == u'*' || c == u' ');
    }
  }
}

String Decode(const std::string& bytes, bool utf8) {
  return utf8 ? qmx::FromUtf8(bytes) : qmx::fuzz::BytesAsChars(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[0];
  const Integer searchStart = static_cast<Integer>(data[1]) - 3;
  const bool ignoreCase = (options & 1) != 0;
  const bool stopOnError = (options & 2) != 0;
  const bool utf8 = (options & 4) != 0;
  const int extraSearches = (options >> 3) & 3;

  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.find('\n');
  const String pattern = Decode(rest.substr(0, split), utf8);
  const String text = Decode(split == std::string::npos ? std::string() : rest.substr(split + 1), utf8);

  TGrep g;
  g.SetName(u"G");
  g.SetStopOnError(stopOnError);
  g.SetIgnoreCase(ignoreCase);
  TGrep plain;
  plain.SetStopOnError(false);
  plain.SetIgnoreCase(ignoreCase);
  plain.SetShortcuts(false);
  plain.SetRegExp(pattern);
  QMX_FUZZ_CHECK(g.LastError() == 0);
  bool raised = false;
  try {
    g.SetRegExp(pattern);
  } catch (const qmx::EQMXStringlError& e) {
    raised = true;
    QMX_FUZZ_CHECK(e.Message() == u"Component \"G\": error in regular expression - " + qmx::GrepErrorText(g.LastError()));
  }
  QMX_FUZZ_CHECK(g.RegExp() == pattern);
  QMX_FUZZ_CHECK(g.LastError() >= 0 && g.LastError() <= qmx::kGrepCharNotInCodePage);
  QMX_FUZZ_CHECK(!qmx::GrepErrorText(g.LastError()).empty());
  QMX_FUZZ_CHECK(raised == (stopOnError && g.LastError() != 0));
  CheckItems(g);

  const Integer n = g.NrOfRegExpTokens();
  const Integer L = static_cast<Integer>(text.size());
  const bool loneStar = n == 1 && g.GetRegExpToken(1).Action == qmx::taMult0;
  const bool anchored = n >= 1 && g.GetRegExpToken(1).Action == qmx::taBol;
  String searched = text;
  if (ignoreCase) searched = qmx::AsciiLowerCase(text);

  Integer start = searchStart;
  for (int round = 0; round <= extraSearches; ++round) {
    g.SetSearchStartPos(start);
    // What the reference starts from: the items (their ValidFrom values
    // carry over from the last search) and the reported positions.
    qmx::detail::GrepReferenceSearch reference(qmx::detail::GrepReferenceSearch::ItemsOf(g), searched);
    Integer refStart = g.MatchStartPos();
    Integer refEnd = g.MatchEndPos();

    Integer matchPos = g.MatchStartPos();
    const bool found = g.MatchString(text, matchPos);
    plain.SetSearchStartPos(start);
    const bool plainFound = plain.MatchString(text);
    QMX_FUZZ_CHECK(found == plainFound);
    QMX_FUZZ_CHECK(g.MatchStartPos() == plain.MatchStartPos());
    QMX_FUZZ_CHECK(g.MatchEndPos() == plain.MatchEndPos());
    for (Integer k = 1; k <= n; ++k) QMX_FUZZ_CHECK(g.GetRegExpToken(k).ValidFrom == plain.GetRegExpToken(k).ValidFrom);
    QMX_FUZZ_CHECK(g.SearchStartPos() == start);
    QMX_FUZZ_CHECK(matchPos == g.MatchStartPos());
    const std::uint64_t bound = static_cast<std::uint64_t>(n + 6) * static_cast<std::uint64_t>(n + 6) *
                                (static_cast<std::uint64_t>(L) + 2);
    QMX_FUZZ_CHECK(g.SearchSteps() <= bound);
    QMX_FUZZ_CHECK(plain.SearchSteps() <= bound);
    if (found) {
      const Integer s = g.MatchStartPos();
      const Integer e = g.MatchEndPos();
      QMX_FUZZ_CHECK(s >= 1);
      if (loneStar) {
        QMX_FUZZ_CHECK(s == 1 && e == L);
      } else {
        QMX_FUZZ_CHECK(s >= std::max(start, 1));
        QMX_FUZZ_CHECK(s <= std::max(L + 1, start));
      }
      QMX_FUZZ_CHECK(e >= s - 1);
      // Past the end of the text only an empty match at a start beyond it,
      // or the lone "^", which reports end 1 even on the empty text.
      QMX_FUZZ_CHECK(e <= L || e == s - 1 || (anchored && n == 1 && e == 1));
      if (anchored) QMX_FUZZ_CHECK(s == 1);
    }

    if (n > 0 && text.size() <= kMaxReferenceText) {
      reference.SetCallBudget(kReferenceCallBudget);
      const bool refFound = reference.Run(start, refStart, refEnd);
      if (!reference.BudgetExhausted()) {
        QMX_FUZZ_CHECK(found == refFound);
        QMX_FUZZ_CHECK(g.MatchStartPos() == refStart);
        QMX_FUZZ_CHECK(g.MatchEndPos() == refEnd);
        for (Integer k = 1; k <= n; ++k) {
          QMX_FUZZ_CHECK(g.GetRegExpToken(k).ValidFrom == reference.Items()[static_cast<std::size_t>(k - 1)].ValidFrom);
        }
      }
    }
    if (!found) break;
    start = std::max(g.MatchEndPos(), g.MatchStartPos()) + 1;
  }
  return 0;
}
