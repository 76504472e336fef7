#include "qmx/strings/grep.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"

namespace qmx {

namespace detail {

// One pending call of the search: either "match item `item` at `pos`" or
// "try the rest of the pattern after each further repetition of item
// `item`, from `pos` on" (a chain). Items grow along the stack, so it never
// holds more than two frames per item.
struct GrepFrame {
  std::int64_t pos;
  std::int64_t start;  // chain: its first position
  std::int32_t item;   // 1-based
  std::int32_t depth;  // the deepest item that matched below this frame
  std::uint8_t chain;
  std::uint8_t stage;
};

}  // namespace detail

namespace {

using detail::GrepFrame;

constexpr Char kMember = u'*';
constexpr Char kNonMember = u' ';
constexpr Integer kMaxLiteral = 255;

constexpr const char* kErrorTexts[] = {
    "no errors",
    "reg.exp. must not start with $, *, ?, or +",
    "circumflex not allowed here",
    "no character allowed after end of line",
    "empty set",
    "circumflex has to be quoted in set",
    "mismatch of set brackets",
    "minus not allowed here",
    "mismatch of group brackets",
    "*, ?, + have to be applied to groups or sets only",
    "too many items (more than 64)",
    "string longer than 255 characters",
    "character not allowed in set",
};

// The set code of a character: its Windows-1252 byte, or -1 when it has
// none (such characters are members of negated sets only).
inline int SetCode(Char c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  if (!IsCp1252Char(c)) return -1;
  return CharToCp1252(c);
}

inline bool InSet(const TGrepToken& t, Char c) {
  const int code = SetCode(c);
  return code >= 0 ? t.Params[static_cast<std::size_t>(code)] == kMember : t.Negated;
}

int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The value of the (at most two) characters after "\#": a leading "$" and
// blanks are skipped, then hexadecimal digits are read up to the first
// other character; no digit gives 0.
int HexValue(const Char* p, std::size_t len) {
  std::size_t i = 0;
  if (len > 0 && p[0] == u'$') i = 1;
  while (i < len && p[i] == u' ') ++i;
  int value = 0;
  for (; i < len && HexDigit(p[i]) >= 0; ++i) value = value * 16 + HexDigit(p[i]);
  return value;
}

// Replaces every "\#hh" whose backslash does not follow another backslash
// by the character of Windows-1252 byte hh, leftmost first, as often as
// new ones appear (a produced backslash can start one). A "\#" with fewer
// than two characters after it takes what there is. Linear: after each
// replacement the scan steps back one character, the only place where the
// replacement can have made or unmade a candidate.
void ResolveHexEscapes(String& s) {
  const std::size_t n = s.size();
  std::size_t w = 0;  // s[0, w) is done
  std::size_t r = 0;  // s[r, n) is still to scan
  while (r < n) {
    if (s[r] == u'\\' && r + 1 < n && s[r + 1] == u'#' && (w == 0 || s[w - 1] != u'\\')) {
      const std::size_t avail = std::min<std::size_t>(2, n - (r + 2));
      const int value = HexValue(s.data() + r + 2, avail);
      r += 2 + avail;
      s[--r] = Cp1252ToChar(static_cast<std::uint8_t>(value));
      if (w > 0) {
        --r;
        --w;
        s[r] = s[w];
      }
      continue;
    }
    s[w++] = s[r++];
  }
  s.resize(w);
}

String LiteralOf(const TGrepToken& t) {
  return String(t.Params.data() + 1, static_cast<std::size_t>(std::max(0, t.NumChars)));
}

String MembersOf(const TGrepToken& t) {
  String out;
  for (int code = 0; code < 256; ++code) {
    if (t.Params[static_cast<std::size_t>(code)] == kMember) out.push_back(Cp1252ToChar(static_cast<std::uint8_t>(code)));
  }
  return out;
}

String UnitOf(const TGrepToken& t) {
  if (t.NumChars < 0) return u"(set) " + MembersOf(t);
  if (t.NumChars > 0) return u"(string) " + LiteralOf(t);
  return u"(anychar) ";
}

// The search over one text. Positions are 1-based as in the interface and
// 64 bits wide inside; L + 1 is the position just after the text.
//
// Matching item k at p ("Match") tests the item, records p in its
// ValidFrom and tries the rest of the pattern at each position the item can
// leave off at, fewest repetitions first. A repetition's positions form a
// chain p, p + |u|, ... as long as the unit u occurs; "Chain(q, k)" tries
// the rest of the pattern at q and then, if u occurs at q, Chain(q + |u|).
// Since Chain(q) fails exactly when every later link fails, a failed chain
// is remembered per link, and so is a failed Match at items that two
// different calls can reach (those after a "?"): every state is then
// expanded once, which bounds the work by (text length) x (items).
//
// For each failed state the memo holds 1 + the deepest item that matched
// below it. That is what restores the ValidFrom values a plain depth-first
// search would leave after a failed search: the last write to item j comes
// from the last root that reached j, within it from the last successor
// that reached j, and so on.
class Searcher {
 public:
  Searcher(TRegExp& items, int count, const Char* text, std::int64_t length, std::vector<std::uint8_t>& memo,
           std::vector<GrepFrame>& stack, std::uint64_t& steps)
      : items_(items), n_(count), t_(text), L_(length), memo_(memo), stack_(stack), steps_(steps) {
    int width = 0;
    for (int k = 1; k <= n_; ++k) {
      const TGrepTokenAct a = Item(k).Action;
      colC_[k] = (a == taMult0 || a == taMult1) ? width++ : -1;
      colM_[k] = (k > 1 && Item(k - 1).Action == taOpti) ? width++ : -1;
    }
    width_ = static_cast<std::size_t>(width);
  }

  // Runs the search from `start` (>= 1). On success returns true with the
  // end of the match in `endPos`.
  bool Run(std::int64_t start, std::int64_t& endPos);

 private:
  TGrepToken& Item(int k) { return items_[static_cast<std::size_t>(k - 1)]; }

  static std::int64_t UnitLength(const TGrepToken& t) { return t.NumChars > 0 ? t.NumChars : 1; }

  bool TextEquals(std::int64_t p, const TGrepToken& t) const {
    if (p + t.NumChars - 1 > L_) return false;
    return std::memcmp(t_ + (p - 1), t.Params.data() + 1, static_cast<std::size_t>(t.NumChars) * sizeof(Char)) == 0;
  }

  // Does the unit of repetition t occur at q?
  bool Occurs(const TGrepToken& t, std::int64_t q) const {
    if (t.NumChars == 0) return q <= L_;
    if (t.NumChars < 0) return q <= L_ && InSet(t, t_[q - 1]);
    return TextEquals(q, t);
  }

  bool Test(int k, std::int64_t p) {
    const TGrepToken& t = Item(k);
    switch (t.Action) {
      case taNormal: return t.NumChars == 0 || TextEquals(p, t);
      case taAnyByte: return p <= L_;
      case taSet: return p <= L_ && InSet(t, t_[p - 1]);
      case taBol: return p == 1;
      case taEol: return p == L_ + 1 && k == n_;
      case taMult0:
      case taOpti: return true;
      case taMult1: return Occurs(t, p);
    }
    return false;
  }

  // The last position of a match whose last item k matched at p: a final
  // repetition takes as many units as the text offers.
  std::int64_t EndOfLastItem(int k, std::int64_t p) {
    const TGrepToken& t = Item(k);
    const std::int64_t len = UnitLength(t);
    switch (t.Action) {
      case taNormal: return p + t.NumChars - 1;
      case taAnyByte:
      case taSet: return p;
      case taBol: return 1;
      case taEol: return L_;
      case taMult0:
      case taMult1: {
        std::int64_t q = t.Action == taMult0 ? p : p + len;
        while (Occurs(t, q)) {
          ++steps_;
          q += len;
        }
        return q - 1;
      }
      case taOpti: return Occurs(t, p) ? p + len - 1 : p - 1;
    }
    return p;
  }

  // The first root at or after p at which item 1 can pass its test; roots
  // where it fails leave no trace, so they are skipped in a tight loop.
  std::int64_t NextRoot(std::int64_t p, std::int64_t limit) {
    const TGrepToken& t = Item(1);
    Char first = 0;
    bool bySet = false;
    switch (t.Action) {
      case taNormal:
        if (t.NumChars == 0) return p;
        first = t.Params[1];
        break;
      case taSet:
        bySet = true;
        break;
      case taMult1:
        if (t.NumChars == 0) return p <= L_ ? p : limit + 1;
        if (t.NumChars < 0) {
          bySet = true;
        } else {
          first = t.Params[1];
        }
        break;
      case taAnyByte:
        return p <= L_ ? p : limit + 1;
      default:
        return p;
    }
    for (std::int64_t i = p; i <= L_; ++i) {
      ++steps_;
      const Char c = t_[i - 1];
      if (bySet ? InSet(t, c) : c == first) return i;
    }
    return limit + 1;
  }

  std::uint8_t MemoGet(std::int64_t pos, int col) const {
    const std::size_t idx = static_cast<std::size_t>(pos - base_) * width_ + static_cast<std::size_t>(col);
    return idx < memo_.size() ? memo_[idx] : 0;
  }

  void MemoSet(std::int64_t pos, int col, int value) {
    const std::size_t row = static_cast<std::size_t>(pos - base_);
    const std::size_t idx = row * width_ + static_cast<std::size_t>(col);
    if (idx >= memo_.size()) {
      // Grow geometrically, but never past the last position there is.
      const std::size_t rows = memo_.size() / width_;
      std::size_t want = std::max({row + 1, rows * 2, std::size_t{64}});
      want = std::min(want, maxRows_);
      memo_.resize(want * width_, 0);
    }
    memo_[idx] = static_cast<std::uint8_t>(value);
  }

  void PushMatch(std::int64_t pos, int item) { stack_.push_back({pos, pos, item, 0, 0, 0}); }
  void PushChain(std::int64_t pos, int item) { stack_.push_back({pos, pos, item, 0, 1, 0}); }

  // Ends the chain on top of the stack whose links from its start up to
  // `last` hold the depth of their own rest-of-pattern; `known` is the depth
  // of the failed chain after `last`, or -1. Turns each link into the depth
  // of the whole chain from there and returns the depth of the first.
  int FinishChain(std::int64_t last, int known) {
    const GrepFrame& f = stack_.back();
    const TGrepToken& t = Item(f.item);
    const std::int64_t len = UnitLength(t);
    const int col = colC_[f.item];
    int running = known;
    for (std::int64_t x = last; x >= f.start; x -= len) {
      ++steps_;
      running = std::max(running, MemoGet(x, col) - 1);
      MemoSet(x, col, running + 1);
    }
    stack_.pop_back();
    return running;
  }

  // Expands the calls on the stack until it is empty (returns false, the
  // depth reached in `depth`) or the last item matches (returns true).
  bool Expand(int& depth, std::int64_t& endPos);

  // Sets ValidFrom of items 2..maxDepth to what a plain depth-first search
  // would have left after failing.
  void RestoreValidFrom(int maxDepth, const std::int64_t* lastRoot);

  TRegExp& items_;
  const int n_;
  const Char* t_;
  const std::int64_t L_;
  std::vector<std::uint8_t>& memo_;
  std::vector<GrepFrame>& stack_;
  int colC_[kMaxRegExpTokens + 2];
  int colM_[kMaxRegExpTokens + 2];
  std::size_t width_ = 0;
  std::int64_t base_ = 1;
  std::size_t maxRows_ = 0;
  std::uint64_t& steps_;  // see TGrep::SearchSteps
};

bool Searcher::Expand(int& depth, std::int64_t& endPos) {
  int ret = 0;  // the depth reached by the call that just failed
  while (!stack_.empty()) {
    ++steps_;
    GrepFrame& f = stack_.back();
    const int k = f.item;
    TGrepToken& t = Item(k);
    if (f.chain == 0) {
      if (f.stage == 0) {
        const int colM = colM_[k];
        if (colM >= 0) {
          const std::uint8_t known = MemoGet(f.pos, colM);
          if (known != 0) {
            ret = known - 1;
            stack_.pop_back();
            continue;
          }
        }
        const std::int64_t p = f.pos;
        if (!Test(k, p)) {
          ret = k - 1;
          if (colM >= 0) MemoSet(p, colM, k);
          stack_.pop_back();
          continue;
        }
        t.ValidFrom = static_cast<Integer>(p);
        if (k == n_) {
          endPos = EndOfLastItem(k, p);
          return true;
        }
        f.depth = k;
        f.stage = 1;
        switch (t.Action) {
          case taNormal: PushMatch(p + t.NumChars, k + 1); break;
          case taAnyByte:
          case taSet: PushMatch(p + 1, k + 1); break;
          case taBol: PushMatch(1, k + 1); break;
          case taMult0: PushChain(p, k); break;
          case taMult1: PushChain(p + UnitLength(t), k); break;
          case taOpti:
            f.stage = 2;
            PushMatch(p, k + 1);
            break;
          case taEol:  // passes only as the last item
            ret = k;
            stack_.pop_back();
            break;
        }
        continue;
      }
      // A successor failed.
      f.depth = std::max(f.depth, ret);
      if (f.stage == 2 && Occurs(t, f.pos)) {
        f.stage = 1;
        PushMatch(f.pos + UnitLength(t), k + 1);
        continue;
      }
      ret = f.depth;
      if (colM_[k] >= 0) MemoSet(f.pos, colM_[k], ret + 1);
      stack_.pop_back();
      continue;
    }
    // A chain of item k at f.pos.
    const int col = colC_[k];
    const std::int64_t len = UnitLength(t);
    if (f.stage == 0) {
      const std::uint8_t known = MemoGet(f.pos, col);
      if (known != 0) {
        ret = FinishChain(f.pos - len, known - 1);
        continue;
      }
      f.stage = 1;
      PushMatch(f.pos, k + 1);
      continue;
    }
    // The rest of the pattern failed at f.pos; note its depth in the link
    // until the chain is done.
    MemoSet(f.pos, col, ret + 1);
    if (Occurs(t, f.pos)) {
      f.pos += len;
      f.stage = 0;
      continue;
    }
    ret = FinishChain(f.pos, -1);
  }
  depth = ret;
  return false;
}

void Searcher::RestoreValidFrom(int maxDepth, const std::int64_t* lastRoot) {
  for (int j = 2; j <= maxDepth; ++j) {
    std::int64_t p = lastRoot[j];
    for (int k = 1; k < j; ++k) {
      ++steps_;
      const TGrepToken& t = Item(k);
      const std::int64_t len = UnitLength(t);
      switch (t.Action) {
        case taNormal: p += t.NumChars; break;
        case taAnyByte:
        case taSet: p += 1; break;
        case taBol: p = 1; break;
        case taEol: break;
        case taOpti:
          if (Occurs(t, p) && MemoGet(p + len, colM_[k + 1]) > j) p += len;
          break;
        case taMult0:
        case taMult1: {
          std::int64_t c = t.Action == taMult0 ? p : p + len;
          while (Occurs(t, c) && MemoGet(c + len, colC_[k]) > j) {
            ++steps_;
            c += len;
          }
          p = c;
          break;
        }
      }
    }
    Item(j).ValidFrom = static_cast<Integer>(p);
  }
}

bool Searcher::Run(std::int64_t start, std::int64_t& endPos) {
  base_ = start;
  const std::int64_t limit = std::max(start, L_ + 1);
  maxRows_ = static_cast<std::size_t>(limit - start + 1);
  memo_.clear();
  stack_.clear();
  // lastRoot[j]: the last root from which item j matched.
  std::int64_t lastRoot[kMaxRegExpTokens + 1] = {};
  int maxDepth = 0;
  const bool anchored = Item(1).Action == taBol;
  for (std::int64_t p = start; p <= limit; ++p) {
    ++steps_;
    if (!anchored) {
      p = NextRoot(p, limit);
      if (p > limit) break;
    }
    PushMatch(p, 1);
    int depth = 0;
    if (Expand(depth, endPos)) return true;
    for (int j = 1; j <= depth; ++j) lastRoot[j] = p;
    maxDepth = std::max(maxDepth, depth);
    if (anchored) break;
  }
  if (maxDepth >= 2 && width_ > 0) RestoreValidFrom(maxDepth, lastRoot);
  return false;
}

}  // namespace

String GrepErrorText(Integer errorNumber) {
  if (errorNumber < 0 || errorNumber >= static_cast<Integer>(std::size(kErrorTexts))) return String();
  return Str(kErrorTexts[errorNumber]);
}

TGrep::TGrep(TComponent* owner) : TComponent(owner) {}

TGrep::~TGrep() = default;

void TGrep::SetRegExp(StringView pattern) {
  regExp_ = String(pattern);
  const Integer error = CompileRegExp(regExp_);
  if (stopOnError_ && error != 0) {
    RaiseError<EQMXStringlError>(u"error in regular expression - " + GrepErrorText(error));
  }
}

void TGrep::SetIgnoreCase(Boolean value) {
  ignoreCase_ = value;
  CompileRegExp(regExp_);
}

TGrepToken TGrep::GetRegExpToken(Integer regix) const {
  if (regix > count_) regix = count_;
  if (regix < 1) regix = 1;
  return items_[static_cast<std::size_t>(regix - 1)];
}

Integer TGrep::CompileRegExp(StringView patternIn) {
  enum Context { kStart, kAfterItem, kAfterSet, kAfterGroup, kSetStart, kInSet, kInGroup, kEnd };

  lastError_ = 0;
  String pattern = ignoreCase_ ? AsciiLowerCase(patternIn) : String(patternIn);
  ResolveHexEscapes(pattern);
  count_ = 0;
  // Every entry starts clean, so that no trace of an earlier pattern shows
  // through RegExpToken.
  items_.fill(TGrepToken{});

  Context ctx = kStart;
  bool negate = false;
  bool justNegated = false;  // "[^" was the last thing read
  Char anchor = u'A';        // the range's first bound
  auto fail = [this](Integer e) { lastError_ = e; };
  auto current = [this]() -> TGrepToken& { return items_[static_cast<std::size_t>(count_ - 1)]; };
  auto newItem = [&](TGrepTokenAct action) {
    if (count_ == kMaxRegExpTokens) {
      fail(kGrepTooManyItems);
      return false;
    }
    ++count_;
    TGrepToken& t = current();
    t = TGrepToken{};
    t.Action = action;
    if (action == taSet) {
      t.NumChars = -1;
      t.Params.fill(kNonMember);
    }
    return true;
  };
  auto append = [&](Char c) {
    if (count_ == 0 || current().Action != taNormal) {
      if (!newItem(taNormal)) return;
    }
    TGrepToken& t = current();
    if (t.NumChars >= kMaxLiteral) {
      fail(kGrepStringTooLong);
      return;
    }
    t.Params[static_cast<std::size_t>(++t.NumChars)] = c;
  };
  auto newLiteral = [&](Char c) {
    if (newItem(taNormal)) append(c);
  };
  auto add = [&](Char c) {
    const int code = SetCode(c);
    if (code < 0) {
      fail(kGrepCharNotInCodePage);
      return;
    }
    current().Params[static_cast<std::size_t>(code)] = kMember;
    anchor = c;
    justNegated = false;
  };
  auto range = [&](Char other) {
    int lo = SetCode(anchor);
    int hi = SetCode(other);
    if (lo < 0 || hi < 0) {
      fail(kGrepCharNotInCodePage);
      return;
    }
    if (hi < lo) {
      std::swap(lo, hi);
      anchor = other;
    }
    TGrepToken& t = current();
    for (int code = lo; code <= hi; ++code) t.Params[static_cast<std::size_t>(code)] = kMember;
  };
  auto repeat = [&](TGrepTokenAct q) {
    TGrepToken& t = current();
    switch (t.Action) {
      case taNormal:
        if (t.NumChars == 1 || ctx == kAfterGroup) {
          t.Action = q;  // a group keeps its whole string; "()" is any character
        } else {
          // "abc*" repeats the "c" only.
          if (count_ == kMaxRegExpTokens) {
            fail(kGrepTooManyItems);
            return;
          }
          const Char last = t.Params[static_cast<std::size_t>(t.NumChars)];
          t.Params[static_cast<std::size_t>(t.NumChars)] = 0;
          --t.NumChars;
          newItem(q);
          current().NumChars = 1;
          current().Params[1] = last;
        }
        break;
      case taSet:
        t.Action = q;
        t.NumChars = -1;
        break;
      case taAnyByte:
        t.Action = q;
        t.NumChars = 0;
        break;
      default:
        fail(kGrepBadRepeat);
        break;
    }
  };

  const std::size_t n = pattern.size();
  std::size_t i = 0;
  // The character after a backslash; a backslash at the very end escapes
  // the character with code 0.
  auto escaped = [&]() -> Char { return i < n ? pattern[i++] : Char{0}; };

  while (i < n && lastError_ == 0) {
    const Char c = pattern[i++];
    switch (ctx) {
      case kEnd:
        fail(kGrepAfterEol);
        break;

      case kStart:
      case kAfterItem:
      case kAfterSet:
      case kAfterGroup:
        switch (c) {
          case u'.':
            if (newItem(taAnyByte)) ctx = kAfterItem;
            break;
          case u'$':
            if (ctx == kStart) {
              fail(kGrepBadStart);
            } else if (newItem(taEol)) {
              ctx = kEnd;
            }
            break;
          case u'*':
          case u'+':
          case u'?':
            if (ctx == kStart) {
              fail(kGrepBadStart);
            } else {
              repeat(c == u'*' ? taMult0 : c == u'+' ? taMult1 : taOpti);
            }
            break;
          case u'(':
            if (newItem(taNormal)) ctx = kInGroup;
            break;
          case u')':
            fail(kGrepGroupBrackets);
            break;
          case u'[':
            if (newItem(taSet)) ctx = kSetStart;
            break;
          case u']':
            fail(kGrepSetBrackets);
            break;
          case u'\\': {
            const Char e = escaped();
            if (ctx == kAfterItem) {
              append(e);
            } else {
              newLiteral(e);
              ctx = kAfterItem;
            }
            break;
          }
          case u'^':
            if (ctx != kStart) {
              fail(kGrepCircumflex);
            } else if (newItem(taBol)) {
              ctx = kAfterItem;
            }
            break;
          case u'-':
            if (ctx == kAfterSet) {
              fail(kGrepMinus);
            } else if (ctx == kAfterItem) {
              append(c);
            } else {
              newLiteral(c);
              ctx = kAfterItem;
            }
            break;
          default:
            if (ctx == kAfterItem) {
              append(c);
            } else {
              newLiteral(c);
              ctx = kAfterItem;
            }
            break;
        }
        break;

      case kSetStart:
      case kInSet:
        switch (c) {
          case u']':
            if (ctx == kSetStart) {
              fail(kGrepEmptySet);
            } else {
              TGrepToken& t = current();
              if (negate) {
                for (Char& entry : t.Params) entry = entry == kMember ? kNonMember : kMember;
                t.Negated = true;
                negate = false;
              }
              justNegated = false;
              ctx = kAfterSet;
            }
            break;
          case u'-':
            // A "-" right after "[^" has no first bound, just as one right
            // after "[": rejected the same way.
            if (ctx == kSetStart || justNegated) {
              fail(kGrepMinus);
            } else if (i < n) {
              // The next character is the other bound, whatever it is.
              range(pattern[i++]);
            }
            // A "-" that ends the pattern inside an unclosed set adds nothing.
            break;
          case u'^':
            if (ctx == kSetStart) {
              negate = true;
              justNegated = true;
              ctx = kInSet;
            } else {
              fail(kGrepSetCircumflex);
            }
            break;
          case u'\\':
            add(escaped());
            ctx = kInSet;
            break;
          default:
            add(c);
            ctx = kInSet;
            break;
        }
        break;

      case kInGroup:
        switch (c) {
          case u'^':
            fail(kGrepCircumflex);
            break;
          case u'\\':
            append(escaped());
            break;
          case u')':
            ctx = kAfterGroup;
            break;
          default:
            append(c);
            break;
        }
        break;
    }
  }
  return lastError_;
}

Boolean TGrep::MatchString(StringView instring) {
  Integer matchPos = 0;
  return MatchString(instring, matchPos);
}

Boolean TGrep::MatchString(StringView instring, Integer& matchPos) {
  searchSteps_ = 0;
  // Positions must fit an Integer, including the one after the text.
  if (instring.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max()) - 1) return false;
  const std::int64_t L = static_cast<std::int64_t>(instring.size());
  // A start below 1 searches from the first character.
  const std::int64_t start = std::max<std::int64_t>(searchStartPos_, 1);

  if (count_ == 1 && items_[0].Action == taMult0) {
    // A lone "x*" matches every text as a whole, wherever the search starts
    // within it.
    if (L < searchStartPos_ && L != 0) return false;
    items_[0].ValidFrom = 1;
    matchPos = matchStartPos_ = 1;
    matchEndPos_ = static_cast<Integer>(L);
    return true;
  }
  if (count_ == 0) {
    // No items: an empty match where the search starts.
    items_[0].ValidFrom = static_cast<Integer>(start);
    matchPos = matchStartPos_ = static_cast<Integer>(start);
    matchEndPos_ = static_cast<Integer>(start - 1);
    return true;
  }

  const Char* text = instring.data();
  if (ignoreCase_) {
    lowered_.assign(instring);
    for (Char& c : lowered_) c = AsciiLower(c);
    text = lowered_.data();
  }
  Searcher searcher(items_, count_, text, L, memo_, stack_, searchSteps_);
  std::int64_t endPos = 0;
  const bool found = searcher.Run(start, endPos);
  matchPos = matchStartPos_ = items_[0].ValidFrom;
  if (found) matchEndPos_ = static_cast<Integer>(endPos);
  return found;
}

void TGrep::PrintRegExp(StringView fileName) const {
  TextFile f(fileName);
  f.Rewrite();
  for (Integer k = 1; k <= count_; ++k) {
    const TGrepToken& t = items_[static_cast<std::size_t>(k - 1)];
    String line;
    switch (t.Action) {
      case taNormal: line = u" taNormal: " + LiteralOf(t); break;
      case taAnyByte: line = u"taAnyByte: "; break;
      case taEol: line = u"    taEol: "; break;
      case taBol: line = u"    taBol: "; break;
      case taSet: line = u"    taSet: " + MembersOf(t); break;
      case taMult0: line = u"  taMult0: " + UnitOf(t); break;
      case taMult1: line = u"  taMult1: " + UnitOf(t); break;
      case taOpti: line = u"   taOpti: " + UnitOf(t); break;
    }
    f.WriteLn(line);
  }
  f.WriteLn(GrepErrorText(lastError_));
  f.Close();
}

}  // namespace qmx
