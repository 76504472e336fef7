/*
 * Holds the date and time label settings of a chart axis and reports changes through OnChange.
 * SetTimeFormat and SetDAteOrder fire on every call, while the other five setters return early
 * when the new value equals the stored one, so repeating a value raises no event. Assign copies
 * all seven fields and the handler without firing, and AssignTo hands a destination of a matching
 * class to that Assign.
 */
#include "qmx/decorations/dt_label.h"

#include "qmx/decorations/internal/assign_to.h"

namespace qmx {

void TDTLabel::Changed() { FireEvent(OnChange, this); }

void TDTLabel::SetTimeFormat(TTimeFormat value) {
  FTimeFormat = value;
  Changed();
}

void TDTLabel::SetDAteOrder(TDateOrder value) {
  FDateOrder = value;
  Changed();
}

void TDTLabel::SetDateSeparator(Char value) {
  // An equal value stores nothing and fires nothing: setting '/' twice in a row fires once.
  if (value == FDateSeparator) return;
  FDateSeparator = value;
  Changed();
}

void TDTLabel::SetTimeSeparator(Char value) {
  if (value == FTimeSeparator) return;
  FTimeSeparator = value;
  Changed();
}

void TDTLabel::SetYearLength(TYearLength value) {
  if (value == FYearLength) return;
  FYearLength = value;
  Changed();
}

void TDTLabel::SetMonthName(Boolean value) {
  if (value == FMonthName) return;
  FMonthName = value;
  Changed();
}

void TDTLabel::SetDateForTime(TDateForTime value) {
  if (value == FDateForTime) return;
  FDateForTime = value;
  Changed();
}

void TDTLabel::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TDTLabel*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  FTimeFormat = other->FTimeFormat;
  FDateSeparator = other->FDateSeparator;
  FTimeSeparator = other->FTimeSeparator;
  FYearLength = other->FYearLength;
  FMonthName = other->FMonthName;
  FDateOrder = other->FDateOrder;
  FDateForTime = other->FDateForTime;
  OnChange = other->OnChange;
}

void TDTLabel::AssignTo(TPersistent& dest) const {
  if (!detail::AssignToOwnClass(*this, dest)) TPersistent::AssignTo(dest);
}

}  // namespace qmx
