// TStringList: an ordered list of texts.
//
// Comparisons ignore case under the locale-aware case tables (so "Äpfel"
// and "äPFEL" are equal). When `Sorted` is set the list keeps its items in
// that order: `Add` inserts at the sorted place and `IndexOf` searches by
// halving; otherwise `Add` appends and `IndexOf` scans.
#pragma once

#include <vector>

#include "qmx/platform/string.h"

namespace qmx {

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<String> items);

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at a 0-based index; the empty text outside 0..Count()-1.
  const String& Strings(int index) const;
  const String& operator[](int index) const { return Strings(index); }
  // Replaces the item at index; ignored outside the range. A sorted list
  // re-sorts.
  void SetStrings(int index, String value);

  // Adds an item and returns its index.
  int Add(String value);
  // Inserts before index (clamped to 0..Count()); a sorted list ignores the
  // index and inserts at the sorted place. Returns the index used.
  int Insert(int index, String value);
  // Removes the item at index; ignored outside the range.
  void Delete(int index);
  void Clear() { items_.clear(); }

  // The index of the first item equal to value ignoring case, or -1.
  int IndexOf(StringView value) const;

  bool Sorted() const { return sorted_; }
  // Setting Sorted sorts the list at once.
  void SetSorted(bool sorted);
  // Sorts ignoring case; equal items keep their order.
  void Sort();

  // The items, one per line, each followed by CR LF.
  String Text() const;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  int SortedPlace(StringView value) const;

  std::vector<String> items_;
  bool sorted_ = false;
};

}  // namespace qmx
