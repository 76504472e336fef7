#include "qmx/filesys/internal/line_byte_search.h"

#include <algorithm>
#include <cstring>

#include "qmx/filesys/internal/line_split.h"

namespace qmx::detail {

namespace {

constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCR = 13;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The index of the last CR or LF in p[from, to), or kNone.
std::size_t LastLineEnd(const std::uint8_t* p, std::size_t from, std::size_t to) {
  if (to <= from) return kNone;
  const void* lf = ::memrchr(p + from, kLF, to - from);
  const void* cr = ::memrchr(p + from, kCR, to - from);
  const void* last = lf == nullptr ? cr : (cr == nullptr ? lf : std::max(lf, cr));
  return last == nullptr ? kNone : static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - p);
}

const char* Chars(const std::uint8_t* p) { return reinterpret_cast<const char*>(p); }

}  // namespace

LineByteSearch::LineByteSearch(std::string needle, std::size_t maxLine, std::function<void()> tooLong,
                               bool countChars)
    : needle_(std::move(needle)), maxLine_(maxLine), tooLong_(std::move(tooLong)), countChars_(countChars) {}

void LineByteSearch::CheckLength(std::size_t length) const {
  if (length > maxLine_) tooLong_();
}

void LineByteSearch::CountText(const std::uint8_t* p, std::size_t from, std::size_t to) {
  const auto ends = std::count(p + from, p + to, kLF) + std::count(p + from, p + to, kCR);
  before_ += static_cast<std::int64_t>(to - from) - static_cast<std::int64_t>(ends);
}

bool LineByteSearch::Matched(const std::uint8_t* p, std::size_t n, std::size_t lineFrom, std::size_t r) {
  // The rest of the line runs to the next line end (none lies in the match).
  const std::size_t k = r + FindCrOrLf(p + r, n - r);
  CheckLength(line_.size() + (k - lineFrom));
  line_.append(Chars(p + lineFrom), k - lineFrom);
  matched_ = true;
  return k < n;
}

bool LineByteSearch::Feed(const std::uint8_t* p, std::size_t n) {
  // The LF of a CR LF split between two blocks needs no care: an empty
  // line between them has no bytes to count or search, and a matching line
  // that ends at a block's last byte is complete.
  if (matched_) {
    // The matching line goes on into this block.
    const std::size_t k = FindCrOrLf(p, n);
    CheckLength(line_.size() + k);
    line_.append(Chars(p), k);
    return k < n;
  }
  if (n == 0) return false;
  const std::size_t m = needle_.size();
  // A match that begins in the carried line and ends in this block.
  if (!carry_.empty() && m > 1) {
    const std::size_t tail = std::min(carry_.size(), m - 1);
    std::string joint = carry_.substr(carry_.size() - tail);
    joint.append(Chars(p), std::min(n, m - 1));
    const void* q = ::memmem(joint.data(), joint.size(), needle_.data(), m);
    const auto at = q == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(q) - joint.data());
    if (at < tail) {
      matchOffset_ = carry_.size() - tail + at;
      line_ = std::move(carry_);
      carry_.clear();
      return Matched(p, n, 0, 0);
    }
  }
  const void* hit = ::memmem(p, n, needle_.data(), m);
  if (hit != nullptr) {
    const auto r = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
    const std::size_t end = LastLineEnd(p, 0, r);
    if (end == kNone) {
      // The line began in an earlier block (or at this block's start).
      matchOffset_ = carry_.size() + r;
      line_ = std::move(carry_);
      carry_.clear();
      return Matched(p, n, 0, r);
    }
    if (countChars_) {
      before_ += static_cast<std::int64_t>(carry_.size());
      CountText(p, 0, end + 1);
    }
    carry_.clear();
    matchOffset_ = r - (end + 1);
    return Matched(p, n, end + 1, r);
  }
  const std::size_t end = LastLineEnd(p, 0, n);
  if (end == kNone) {
    CheckLength(carry_.size() + n);
    carry_.append(Chars(p), n);
    return false;
  }
  if (countChars_) {
    before_ += static_cast<std::int64_t>(carry_.size());
    CountText(p, 0, end + 1);
  }
  carry_.assign(Chars(p + end + 1), n - (end + 1));
  return false;
}

}  // namespace qmx::detail
