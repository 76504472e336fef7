#include "qmx/strings/grep.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"
#include "qmx/strings/internal/char_scan.h"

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
  std::uint8_t chain;
  std::uint8_t stage;
};

}  // namespace detail

namespace {

using detail::GrepFrame;

// The explicit call stack of one search. Items grow along it and each item
// has at most a Match frame and a chain frame on it at a time, so it never
// holds more than two frames per item: a fixed array inside the searcher.
class FrameStack {
 public:
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  GrepFrame& back() { return frames_[size_ - 1]; }
  void push_back(const GrepFrame& f) { frames_[size_++] = f; }
  void pop_back() { --size_; }

 private:
  GrepFrame frames_[2 * kMaxRegExpTokens + 2];
  std::size_t size_ = 0;
};

constexpr Char kMember = u'*';
constexpr Char kNonMember = u' ';
constexpr Integer kMaxLiteral = 255;
// Below this many characters after the first start position the search
// does not first check that the pattern's literals occur in the text.
constexpr std::int64_t kShortText = 256;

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

// Failure marks of the search: one bit per text position in each column.
// A column's bits are cleared on its first use in a search (it is live
// when its stamp equals the search's), so a search pays only for the
// columns it marks in.
class BitMemo {
 public:
  BitMemo(std::vector<std::vector<std::uint64_t>>& columns, std::vector<std::uint32_t>& stamps, std::uint32_t& stamp)
      : cols_(columns), stamps_(stamps), stamp_(stamp) {}

  // Positions base..limit, `columns` columns, all bits clear.
  [[gnu::always_inline]] void Reset(std::size_t columns, std::int64_t base, std::int64_t limit) {
    if (cols_.size() < columns || stamp_ == ~std::uint32_t{0}) Prepare(columns);
    ++stamp_;
    base_ = base;
    bits_ = static_cast<std::uint64_t>(limit - base + 1);
  }

  bool Get(int col, std::int64_t pos) const {
    const std::uint64_t i = static_cast<std::uint64_t>(pos - base_);
    if (!Live(col) || i >= bits_) return false;
    return (cols_[static_cast<std::size_t>(col)][i >> 6] >> (i & 63)) & 1;
  }

  void Set(int col, std::int64_t pos) {
    const std::uint64_t i = static_cast<std::uint64_t>(pos - base_);
    if (i >= bits_) return;
    Words(col)[i >> 6] |= std::uint64_t{1} << (i & 63);
  }

  // The first marked position in from..to, to + 1 when there is none.
  std::int64_t NextSet(int col, std::int64_t from, std::int64_t to) const {
    if (!Live(col) || to < from) return to + 1;
    std::uint64_t i = static_cast<std::uint64_t>(from - base_);
    const std::uint64_t end = std::min(static_cast<std::uint64_t>(to - base_) + 1, bits_);
    const std::uint64_t* w = cols_[static_cast<std::size_t>(col)].data();
    while (i < end) {
      const std::uint64_t word = w[i >> 6] >> (i & 63);
      if (word != 0) {
        const std::uint64_t at = i + static_cast<std::uint64_t>(__builtin_ctzll(word));
        return at < end ? base_ + static_cast<std::int64_t>(at) : to + 1;
      }
      i = (i | 63) + 1;
    }
    return to + 1;
  }

  // Sets the bits of positions from..to (inclusive).
  void SetRange(int col, std::int64_t from, std::int64_t to) {
    if (to < from) return;
    std::uint64_t lo = static_cast<std::uint64_t>(from - base_);
    const std::uint64_t hi = std::min(static_cast<std::uint64_t>(to - base_), bits_ - 1);
    if (lo > hi) return;
    std::uint64_t* w = Words(col);
    while (lo <= hi) {
      const std::uint64_t bit = lo & 63;
      const std::uint64_t span = std::min<std::uint64_t>(64 - bit, hi - lo + 1);
      const std::uint64_t mask = span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1) << bit;
      w[lo >> 6] |= mask;
      lo += span;
    }
  }

 private:
  std::uint64_t* Words(int col) {
    const std::size_t c = static_cast<std::size_t>(col);
    if (stamps_[c] != stamp_) {
      std::vector<std::uint64_t>& v = cols_[c];
      const std::size_t words = static_cast<std::size_t>((bits_ + 63) / 64);
      if (v.size() < words) v.resize(words);
      // Short lines need a word or two: cheaper than a call to memset.
      if (words <= 4) {
        for (std::size_t w = 0; w < words; ++w) v[w] = 0;
      } else {
        std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(words), 0);
      }
      stamps_[c] = stamp_;
    }
    return cols_[c].data();
  }

  std::vector<std::vector<std::uint64_t>>& cols_;
  // Grows the columns; before the stamp wraps, clears the old stamps (they
  // could look live again).
  [[gnu::noinline]] void Prepare(std::size_t columns) {
    if (cols_.size() < columns) {
      cols_.resize(columns);
      stamps_.resize(columns, 0);
    }
    if (stamp_ == ~std::uint32_t{0}) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      stamp_ = 0;
    }
  }

  bool Live(int col) const { return stamps_[static_cast<std::size_t>(col)] == stamp_; }

  std::vector<std::uint32_t>& stamps_;
  std::uint32_t& stamp_;
  std::int64_t base_ = 1;
  std::uint64_t bits_ = 0;
};

// The search over one text. Positions are 1-based as in the interface and
// 64 bits wide inside; L + 1 is the position just after the text. kFold
// lower-cases each ASCII letter of the text as it is read (IgnoreCase), so
// that no folded copy of the text is made.
//
// Matching item k at p ("Match") tests the item, records p in its
// ValidFrom and tries the rest of the pattern at each position the item can
// leave off at, fewest repetitions first. A repetition's positions form a
// chain p, p + |u|, ... as long as the unit u occurs; "Chain(q, k)" tries
// the rest of the pattern at q and then, if u occurs at q, Chain(q + |u|).
// Since Chain(q) fails exactly when every later link fails, a failed chain
// marks its links, and so does a failed Match at the items that two calls
// can reach (those after a "?"): every state is then expanded once, which
// bounds the work by (text length) x (items). A call whose item fails its
// own test leaves no trace, so the shortcuts step over such calls: start
// positions where item 1 cannot start, links of a one-character repetition
// where the next item cannot start, and the whole search when an item that
// every match must pass (a literal string, a set, a "+" of either) does not
// occur in the text at all.
//
// A failed search must leave in each item's ValidFrom the position of the
// last call that passed its test in a plain depth-first search. Skipping a
// marked state skips calls that would have set those values again, so when
// that happened (or the search was not run at all) the values are found by
// a second search in the reverse order (start positions from the last,
// most repetitions first): the first call of item j that passes its test
// there is the last one of the plain search. A state from which item j
// cannot be reached cannot reach item j + 1 either, so one set of marks
// serves the items in increasing order.
template <bool kFold>
class Searcher {
 public:
  Searcher(TRegExp& items, int count, const Char* text, std::int64_t length, BitMemo& memo, bool shortcuts)
      : items_(items), n_(count), t_(text), L_(length), memo_(memo), shortcuts_(shortcuts) {
    int width = 0;
    for (int k = 1; k <= n_; ++k) {
      const TGrepTokenAct a = Item(k).Action;
      colC_[k] = (a == taMult0 || a == taMult1) ? width++ : -1;
      colM_[k] = (k > 1 && Item(k - 1).Action == taOpti) ? width++ : -1;
    }
    width_ = static_cast<std::size_t>(width);
  }

  // The elementary steps taken so far (see TGrep::SearchSteps).
  std::uint64_t Steps() const { return steps_; }

  // Runs the search from `start` (>= 1). On success returns true with the
  // end of the match in `endPos`.
  bool Run(std::int64_t start, std::int64_t& endPos) {
    start_ = start;
    limit_ = std::max(start, L_ + 1);
    anchored_ = Item(1).Action == taBol;
    stack_.clear();
    need1_ = NeedOf(1, first1_);
    maskBase_ = -64;
    std::int64_t first = start_;
    if (shortcuts_) {
      if (!anchored_) {
        first = NextRoot(start_);
        // Item 1 passes nowhere: no call passes, nothing changes.
        if (first > limit_) return false;
      }
      // On a short stretch the search costs less than the check.
      const int absent = L_ - first < kShortText ? n_ + 1 : FirstAbsentItem(anchored_ ? 1 : first);
      if (absent <= n_) {
        // No call of that item can pass, so none after it is made.
        Restore(1, absent - 1);
        return false;
      }
    }
    memo_.Reset(width_, start_, limit_);
    stale_ = n_ + 1;
    const std::int64_t w1 = FixedWidthOfFirstItem();
    for (std::int64_t p = first; p <= limit_; ++p) {
      ++steps_;
      if (shortcuts_ && !anchored_) {
        // `first` is where item 1 can start first.
        if (p != first) p = NextRoot(p);
        if (p > limit_) break;
        // A start where item 1 passes and item 2 fails its test sets
        // item 1's ValidFrom and nothing else.
        if (w1 > 0 && !Test(2, p + w1)) {
          Item(1).ValidFrom = static_cast<Integer>(p);
          continue;
        }
      }
      PushMatch(p, 1);
      if (Expand(endPos)) return true;
      if (anchored_) break;
    }
    // The last item never passes in a failed search.
    Restore(stale_, n_ - 1);
    return false;
  }

 private:
  TGrepToken& Item(int k) { return items_[static_cast<std::size_t>(k - 1)]; }

  static std::int64_t UnitLength(const TGrepToken& t) { return t.NumChars > 0 ? t.NumChars : 1; }

  Char At(std::int64_t p) const {
    const Char c = t_[p - 1];
    return kFold ? AsciiLower(c) : c;
  }

  bool TextEquals(std::int64_t p, const TGrepToken& t) const {
    if (p + t.NumChars - 1 > L_) return false;
    if (t.NumChars == 1) return At(p) == t.Params[1];
    if constexpr (!kFold) {
      return std::memcmp(t_ + (p - 1), t.Params.data() + 1, static_cast<std::size_t>(t.NumChars) * sizeof(Char)) == 0;
    } else {
      for (Integer i = 0; i < t.NumChars; ++i) {
        if (At(p + i) != t.Params[static_cast<std::size_t>(i + 1)]) return false;
      }
      return true;
    }
  }

  // Does the unit of repetition t occur at q?
  bool Occurs(const TGrepToken& t, std::int64_t q) const {
    if (t.NumChars == 0) return q <= L_;
    if (t.NumChars < 0) return q <= L_ && InSet(t, At(q));
    return TextEquals(q, t);
  }

  // Inlined: the start scan and the link skipping call it for nearly
  // every position they look at.
  [[gnu::always_inline]] bool Test(int k, std::int64_t p) {
    const TGrepToken& t = Item(k);
    switch (t.Action) {
      case taNormal: return t.NumChars == 0 || TextEquals(p, t);
      case taAnyByte: return p <= L_;
      case taSet: return p <= L_ && InSet(t, At(p));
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

  // What item k needs where it starts: a first character (`first`), a set
  // member, any character, or nothing that can be scanned for.
  enum class Need { kNothing, kChar, kSet, kAny };
  Need NeedOf(int k, Char& first) {
    const TGrepToken& t = Item(k);
    switch (t.Action) {
      case taNormal:
        if (t.NumChars == 0) return Need::kNothing;
        first = t.Params[1];
        return Need::kChar;
      case taSet: return Need::kSet;
      case taMult1:
        if (t.NumChars == 0) return Need::kAny;
        if (t.NumChars < 0) return Need::kSet;
        first = t.Params[1];
        return Need::kChar;
      case taAnyByte: return Need::kAny;
      default: return Need::kNothing;
    }
  }

  // The first start position at or after p at which item 1 can pass its
  // test (limit + 1 when there is none); exact for a literal string, a set
  // and "." and their "+".
  std::int64_t NextRoot(std::int64_t p) {
    const Char first = first1_;
    const Need need = need1_;
    if (need == Need::kNothing) return p;
    if (need == Need::kAny) return p <= L_ ? p : limit_ + 1;
    const TGrepToken& t = Item(1);
    if (need == Need::kSet) {
      const std::int64_t i = FindMember(p, t);
      return i <= L_ ? i : limit_ + 1;
    }
    // The positions of the first character, 64 at a time.
    for (;;) {
      if (p > L_) return limit_ + 1;
      if (p < maskBase_ || p >= maskBase_ + 64) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(64, L_ - p + 1));
        rootMask_ = detail::CharMask64(t_ + (p - 1), n, first, kFold);
        maskBase_ = p;
        steps_ += n;
      }
      const std::uint64_t m = rootMask_ >> (p - maskBase_);
      if (m == 0) {
        p = maskBase_ + 64;
        continue;
      }
      const std::int64_t i = p + __builtin_ctzll(m);
      if (t.NumChars <= 1 || TextEquals(i, t)) return i;
      p = i + 1;
    }
  }

  // The last start position at or before p (and not before the search
  // start) at which item 1 can pass its test, start - 1 when there is none.
  std::int64_t PrevRoot(std::int64_t p) {
    Char first = 0;
    const Need need = NeedOf(1, first);
    if (need == Need::kNothing) return p;
    const TGrepToken& t = Item(1);
    for (std::int64_t i = std::min(p, L_); i >= start_; --i) {
      ++steps_;
      if (need == Need::kAny || (need == Need::kChar ? At(i) == first : InSet(t, At(i)))) return i;
    }
    return start_ - 1;
  }

  // The first position at or after p holding c (L + 1 when none does).
  std::int64_t FindChar(std::int64_t p, Char c) { return FindCharBefore(p, L_ + 1, c); }

  // The same within p..end - 1 (end when none does).
  std::int64_t FindCharBefore(std::int64_t p, std::int64_t end, Char c) {
    if (p >= end) return end;
    const std::size_t n = static_cast<std::size_t>(end - p);
    const std::size_t i = kFold ? detail::FindChar16Folded(t_ + (p - 1), n, c) : detail::FindChar16(t_ + (p - 1), n, c);
    // One step per character looked at.
    steps_ += std::min(i + 1, n);
    return p + static_cast<std::int64_t>(i);
  }

  std::int64_t FindMember(std::int64_t p, const TGrepToken& t) {
    for (std::int64_t i = p; i <= L_; ++i) {
      ++steps_;
      if (InSet(t, At(i))) return i;
    }
    return L_ + 1;
  }

  // The first item that every match must pass with a character of the
  // text and that cannot pass anywhere in it (n + 1 when there is none):
  // a literal string that does not occur, a set none of whose members
  // does, or a "+" of either. Items from 2 on are looked for from `from`,
  // the first position at which item 1 can start (1 after a "^"); item 1
  // is NextRoot's business.
  int FirstAbsentItem(std::int64_t from) {
    for (int k = 2; k <= n_; ++k) {
      const TGrepToken& t = Item(k);
      const bool literal = (t.Action == taNormal || t.Action == taMult1) && t.NumChars > 0;
      const bool set = t.Action == taSet || (t.Action == taMult1 && t.NumChars < 0);
      if (literal) {
        bool found = false;
        for (std::int64_t i = FindChar(from, t.Params[1]); i + t.NumChars - 1 <= L_; i = FindChar(i + 1, t.Params[1])) {
          if (TextEquals(i, t)) {
            found = true;
            break;
          }
        }
        if (!found) return k;
      } else if (set && FindMember(from, t) > L_) {
        return k;
      }
    }
    return n_ + 1;
  }

  // The width of item 1 when it is a literal string, a set or "." followed
  // by another item, else 0.
  std::int64_t FixedWidthOfFirstItem() {
    if (n_ < 2) return 0;
    const TGrepToken& t = Item(1);
    switch (t.Action) {
      case taNormal: return t.NumChars;
      case taAnyByte:
      case taSet: return 1;
      default: return 0;
    }
  }

  void PushMatch(std::int64_t pos, int item) { stack_.push_back({pos, pos, item, 0, 0}); }
  void PushChain(std::int64_t pos, int item) { stack_.push_back({pos, pos, item, 1, 0}); }

  // Notes that the calls of items from k on may have been skipped.
  void Stale(int k) { stale_ = std::min(stale_, k); }

  // Marks the links of a chain from `from` to `to` (stride len) in column col.
  void MarkLinks(int col, std::int64_t from, std::int64_t to, std::int64_t len) {
    if (len == 1) {
      ++steps_;
      memo_.SetRange(col, from, to);
      return;
    }
    for (std::int64_t x = from; x <= to; x += len) {
      ++steps_;
      memo_.Set(col, x);
    }
  }

  // Ends the chain on top of the stack, all of whose links up to `last`
  // failed.
  void FinishChain(std::int64_t last) {
    const GrepFrame& f = stack_.back();
    const std::int64_t from = f.start;
    const int item = f.item;
    stack_.pop_back();
    MarkLinks(colC_[item], from, last, UnitLength(Item(item)));
  }

  // Expands the calls on the stack until it is empty (returns false) or
  // the last item matches (returns true).
  bool Expand(std::int64_t& endPos) {
    while (!stack_.empty()) {
      ++steps_;
      GrepFrame& f = stack_.back();
      const int k = f.item;
      TGrepToken& t = Item(k);
      if (f.chain == 0) {
        const int colM = colM_[k];
        if (f.stage == 0) {
          if (colM >= 0 && memo_.Get(colM, f.pos)) {
            Stale(k);
            stack_.pop_back();
            continue;
          }
          const std::int64_t p = f.pos;
          if (!Test(k, p)) {
            if (colM >= 0) memo_.Set(colM, p);
            stack_.pop_back();
            continue;
          }
          t.ValidFrom = static_cast<Integer>(p);
          if (k == n_) {
            endPos = EndOfLastItem(k, p);
            return true;
          }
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
              stack_.pop_back();
              break;
          }
          continue;
        }
        // A successor failed.
        if (f.stage == 2 && Occurs(t, f.pos)) {
          f.stage = 1;
          PushMatch(f.pos + UnitLength(t), k + 1);
          continue;
        }
        if (colM >= 0) memo_.Set(colM, f.pos);
        stack_.pop_back();
        continue;
      }
      // A chain of item k at f.pos.
      const int col = colC_[k];
      const std::int64_t len = UnitLength(t);
      if (f.stage == 0) {
        if (shortcuts_) {
          // Links where the next item fails its test leave no trace.
          Char first = 0;
          if (t.NumChars == 0 && NeedOf(k + 1, first) == Need::kChar) {
            // Every position up to L + 1 is a link of ".*"; the next item
            // can only start at its first character.
            const std::int64_t mark = std::min(memo_.NextSet(col, f.pos, L_ + 1), L_ + 1);
            for (;;) {
              const std::int64_t q = FindCharBefore(f.pos, mark, first);
              f.pos = q;
              if (q >= mark || Test(k + 1, q)) break;
              f.pos = q + 1;
            }
          } else {
            while (!memo_.Get(col, f.pos) && !Test(k + 1, f.pos) && Occurs(t, f.pos)) {
              ++steps_;
              f.pos += len;
            }
          }
        }
        if (memo_.Get(col, f.pos)) {
          Stale(k + 1);
          FinishChain(f.pos - len);
          continue;
        }
        f.stage = 1;
        PushMatch(f.pos, k + 1);
        continue;
      }
      // The rest of the pattern failed at f.pos.
      if (Occurs(t, f.pos)) {
        f.pos += len;
        f.stage = 0;
        continue;
      }
      FinishChain(f.pos);
    }
    return false;
  }

  // Sets ValidFrom of items jlo..jhi (in this order) to what the plain
  // search leaves after failing, stopping at the first item it never
  // reaches (that one and the later ones keep their values).
  void Restore(int jlo, int jhi) {
    if (jlo > jhi) return;
    // The reverse search marks every item's states (column k - 1) and the
    // links of every repetition (after those).
    int chains = 0;
    for (int k = 1; k <= n_; ++k) {
      const TGrepTokenAct a = Item(k).Action;
      revC_[k] = (a == taMult0 || a == taMult1) ? n_ + chains++ : -1;
    }
    memo_.Reset(static_cast<std::size_t>(n_ + chains), start_, limit_);
    // The last start from which item j is reached is not after the one of
    // item j - 1.
    std::int64_t rootHi = anchored_ ? start_ : limit_;
    for (int j = jlo; j <= jhi; ++j) {
      target_ = j;
      bool found = false;
      for (std::int64_t p = rootHi; p >= start_; --p) {
        ++steps_;
        if (shortcuts_ && !anchored_) {
          p = PrevRoot(p);
          if (p < start_) break;
        }
        if (Reverse(p, 1)) {
          Item(j).ValidFrom = static_cast<Integer>(found_);
          rootHi = p;
          found = true;
          break;
        }
        if (anchored_) break;
      }
      if (!found) return;
    }
  }

  // Match(q, k) of the reverse search: true when a call of the target item
  // that passes its test is reached, its position in found_.
  bool Reverse(std::int64_t q, int k) {
    ++steps_;
    const int col = k - 1;
    if (memo_.Get(col, q)) return false;
    if (!Test(k, q)) {
      memo_.Set(col, q);
      return false;
    }
    if (k == target_) {
      found_ = q;
      return true;
    }
    const TGrepToken& t = Item(k);
    const std::int64_t len = UnitLength(t);
    bool ok = false;
    switch (t.Action) {
      case taNormal: ok = Reverse(q + t.NumChars, k + 1); break;
      case taAnyByte:
      case taSet: ok = Reverse(q + 1, k + 1); break;
      case taBol: ok = Reverse(1, k + 1); break;
      case taEol: break;
      case taOpti: ok = (Occurs(t, q) && Reverse(q + len, k + 1)) || Reverse(q, k + 1); break;
      case taMult0: ok = ReverseChain(q, k); break;
      case taMult1: ok = ReverseChain(q + len, k); break;
    }
    if (!ok) memo_.Set(col, q);
    return ok;
  }

  // The links of a repetition from c0 on, last link first. A marked link
  // means that every link from it to the end of the chain failed.
  bool ReverseChain(std::int64_t c0, int k) {
    const TGrepToken& t = Item(k);
    const std::int64_t len = UnitLength(t);
    const int col = revC_[k];
    std::int64_t c = c0;
    while (!memo_.Get(col, c) && Occurs(t, c)) {
      ++steps_;
      c += len;
    }
    const std::int64_t top = memo_.Get(col, c) ? c - len : c;
    for (std::int64_t x = top; x >= c0; x -= len) {
      if (Reverse(x, k + 1)) {
        if (x + len <= top) MarkLinks(col, x + len, top, len);
        return true;
      }
    }
    if (top >= c0) MarkLinks(col, c0, top, len);
    return false;
  }

  TRegExp& items_;
  int n_;
  const Char* t_;
  std::int64_t L_;
  BitMemo& memo_;
  FrameStack stack_;
  bool shortcuts_;
  // Memo columns: a repetition's links (colC_), the Match states of an
  // item after a "?" (colM_), a repetition's links in the reverse search
  // (revC_; the reverse search marks item k's states in column k - 1).
  int colC_[kMaxRegExpTokens + 2];
  int colM_[kMaxRegExpTokens + 2];
  int revC_[kMaxRegExpTokens + 2];
  std::size_t width_ = 0;
  std::int64_t start_ = 1;
  std::int64_t limit_ = 1;
  bool anchored_ = false;
  Need need1_ = Need::kNothing;  // what item 1 needs where it starts
  Char first1_ = 0;
  std::int64_t maskBase_ = -64;  // rootMask_ holds positions maskBase_..+63
  std::uint64_t rootMask_ = 0;
  int stale_ = 0;  // the first item whose calls a marked state skipped
  int target_ = 0;
  std::int64_t found_ = 0;
  std::uint64_t steps_ = 0;  // see TGrep::SearchSteps
};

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

  BitMemo memo(memo_, memoStamps_, memoStamp_);
  std::int64_t endPos = 0;
  bool found = false;
  if (ignoreCase_) {
    Searcher<true> searcher(items_, count_, instring.data(), L, memo, shortcuts_);
    found = searcher.Run(start, endPos);
    searchSteps_ = searcher.Steps();
  } else {
    Searcher<false> searcher(items_, count_, instring.data(), L, memo, shortcuts_);
    found = searcher.Run(start, endPos);
    searchSteps_ = searcher.Steps();
  }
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
