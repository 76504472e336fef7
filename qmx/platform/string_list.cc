/*
 * Keeps an ordered list of strings. Once sorting is turned on, the list stays in the order given
 * by LocaleCompareText: Insert finds each new item's place with SortedPlace, SetStrings re-sorts
 * after a change, and IndexOf switches from a linear scan to a binary search. Out-of-range indices
 * are ignored by the mutators and read as an empty string.
 */
#include "qmx/platform/string_list.h"

#include <algorithm>

#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {
// Returned by reference for out-of-range indices, so it lives for the whole program.
const String kEmpty;
}

TStringList::TStringList(std::initializer_list<String> items) : items_(items) {}

const String& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) return kEmpty;
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, String value) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<std::size_t>(index)] = std::move(value);
  // A new value can break the order, so a sorted list is re-sorted as a whole; the item may then
  // no longer be at index.
  if (sorted_) Sort();
}

int TStringList::SortedPlace(StringView value) const {
  // After the last item that is not greater, so equal items keep their order.
  auto it = std::upper_bound(items_.begin(), items_.end(), value, [](StringView v, const String& item) {
    return LocaleCompareText(v, item) < 0;
  });
  return static_cast<int>(it - items_.begin());
}

int TStringList::Add(String value) { return Insert(Count(), std::move(value)); }

int TStringList::Insert(int index, String value) {
  // In a sorted list the requested index is ignored; the return value is where the item actually
  // went.
  if (sorted_) index = SortedPlace(value);
  // Clamping turns a negative index into 0 and one past Count() into an append.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(value));
  return index;
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(StringView value) const {
  if (sorted_) {
    auto it = std::lower_bound(items_.begin(), items_.end(), value, [](const String& item, StringView v) {
      return LocaleCompareText(item, v) < 0;
    });
    // lower_bound stops at the first item not less than value, so among equal items the lowest
    // index is returned.
    if (it != items_.end() && LocaleCompareText(*it, value) == 0) return static_cast<int>(it - items_.begin());
    return -1;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (LocaleCompareText(items_[i], value) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TStringList::SetSorted(bool sorted) {
  // Only a change from unsorted to sorted sorts; turning sorting off keeps the current order.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::Sort() {
  // stable_sort keeps equal items in their current order, matching how SortedPlace puts a new item
  // after its equals.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const String& a, const String& b) { return LocaleCompareText(a, b) < 0; });
}

String TStringList::Text() const {
  String out;
  for (const String& s : items_) {
    out += s;
    // Every item, the last included, ends with CR LF, so an empty list gives empty text and a
    // single item "a" gives "a\r\n".
    out += u"\r\n";
  }
  return out;
}

}  // namespace qmx
