// A plain, recursive transcription of TGrep's search, for checking the
// component: the depth-first backtracking over the item table exactly as
// the component's documentation tells it, with no memory of failures.
//
// Exponential in the worst case (nested repetitions on a long run of
// matching characters), so only for short texts: the unit tests and the
// fuzz target compare the component against it on texts of a few dozen
// characters. Both the match and the ValidFrom value each item is left
// with are meant to agree with the component.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "qmx/platform/string.h"
#include "qmx/strings/grep.h"

namespace qmx::detail {

class GrepReferenceSearch {
 public:
  // `items` is the item table (item k is element k - 1), as copied out of a
  // compiled TGrep with GetRegExpToken.
  GrepReferenceSearch(std::vector<TGrepToken> items, String text) : items_(std::move(items)), text_(std::move(text)) {}

  // The items of `g` in a vector.
  static std::vector<TGrepToken> ItemsOf(const TGrep& g) {
    std::vector<TGrepToken> items;
    for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) items.push_back(g.GetRegExpToken(k));
    return items;
  }

  // Searches from searchStart. matchStart and matchEnd are only changed where
  // the component changes MatchStartPos and MatchEndPos. The items must not
  // be empty.
  bool Run(Integer searchStart, Integer& matchStart, Integer& matchEnd) {
    calls_ = 0;
    exhausted_ = false;
    const Integer L = static_cast<Integer>(text_.size());
    const Integer n = static_cast<Integer>(items_.size());
    if (n == 1 && items_[0].Action == taMult0) {
      if (L < searchStart && L != 0) return false;
      items_[0].ValidFrom = 1;
      matchStart = 1;
      matchEnd = L;
      return true;
    }
    Integer p = std::max(searchStart, 1);
    bool found = false;
    for (;;) {
      if (Match(p, 1)) {
        found = true;
        break;
      }
      if (items_[0].Action == taBol || p >= L + 1) break;
      ++p;
    }
    matchStart = items_[0].ValidFrom;
    if (found) matchEnd = end_;
    return found;
  }

  const std::vector<TGrepToken>& Items() const { return items_; }

  // Limits the calls of one Run to `budget`; when a search needs more it
  // gives up, BudgetExhausted() turns true and the results mean nothing.
  // Unlimited by default.
  void SetCallBudget(std::uint64_t budget) { budget_ = budget; }
  bool BudgetExhausted() const { return exhausted_; }

 private:
  Integer L() const { return static_cast<Integer>(text_.size()); }

  // Set codes are the Windows-1252 bytes; a character without one is a
  // member of the negated sets only.
  static bool Member(const TGrepToken& t, Char c) {
    if (!IsCp1252Char(c)) return t.Negated;
    return t.Params[CharToCp1252(c)] == u'*';
  }

  static Integer Len(const TGrepToken& t) { return t.NumChars > 0 ? t.NumChars : 1; }

  bool StringAt(const TGrepToken& t, Integer q) const {
    if (q + t.NumChars - 1 > L()) return false;
    for (Integer i = 0; i < t.NumChars; ++i) {
      if (text_[static_cast<std::size_t>(q - 1 + i)] != t.Params[static_cast<std::size_t>(i + 1)]) return false;
    }
    return true;
  }

  bool Occurs(const TGrepToken& t, Integer q) const {
    if (t.NumChars == 0) return q <= L();
    if (t.NumChars < 0) return q <= L() && Member(t, text_[static_cast<std::size_t>(q - 1)]);
    return StringAt(t, q);
  }

  bool Match(Integer p, Integer k) {
    if (++calls_ > budget_) exhausted_ = true;
    if (exhausted_) return false;
    TGrepToken& t = items_[static_cast<std::size_t>(k - 1)];
    const bool last = k == static_cast<Integer>(items_.size());
    bool pass = false;
    switch (t.Action) {
      case taNormal: pass = t.NumChars == 0 || StringAt(t, p); break;
      case taAnyByte: pass = p <= L(); break;
      case taSet: pass = p <= L() && Member(t, text_[static_cast<std::size_t>(p - 1)]); break;
      case taBol: pass = p == 1; break;
      case taEol: pass = p == L() + 1 && last; break;
      case taMult0:
      case taOpti: pass = true; break;
      case taMult1: pass = Occurs(t, p); break;
    }
    if (!pass) return false;
    t.ValidFrom = p;
    const Integer u = Len(t);
    if (last) {
      switch (t.Action) {
        case taNormal: end_ = p + t.NumChars - 1; break;
        case taAnyByte:
        case taSet: end_ = p; break;
        case taBol: end_ = 1; break;
        case taEol: end_ = L(); break;
        case taMult0:
        case taMult1: {
          Integer q = t.Action == taMult0 ? p : p + u;
          while (Occurs(t, q)) q += u;
          end_ = q - 1;
          break;
        }
        case taOpti: end_ = Occurs(t, p) ? p + u - 1 : p - 1; break;
      }
      return true;
    }
    switch (t.Action) {
      case taNormal: return Match(p + t.NumChars, k + 1);
      case taAnyByte:
      case taSet: return Match(p + 1, k + 1);
      case taBol: return Match(1, k + 1);
      case taEol: return false;
      case taMult0:
      case taMult1: {
        Integer q = t.Action == taMult0 ? p : p + u;
        for (;;) {
          if (Match(q, k + 1)) return true;
          if (!Occurs(t, q)) return false;
          q += u;
        }
      }
      case taOpti:
        if (Match(p, k + 1)) return true;
        return Occurs(t, p) && Match(p + u, k + 1);
    }
    return false;
  }

  std::vector<TGrepToken> items_;
  String text_;
  Integer end_ = 0;
  std::uint64_t calls_ = 0;
  std::uint64_t budget_ = UINT64_MAX;
  bool exhausted_ = false;
};

}  // namespace qmx::detail
