// TDTLabel: how a chart's time axis writes date and time values (time
// format, separators, year length, month names, date order, and which
// ticks carry the date).
//
// The object only stores, copies and announces its values. SetTimeFormat and
// SetDAteOrder always store and fire OnChange; the other setters do nothing
// when the value equals the current one. A new object has tfHHMMSS, both
// separators the character 0, ylNone, no month names, doMMDDYY and dtNone.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/string.h"

namespace qmx {

class TDTLabel : public TPersistent {
 public:
  TDTLabel() = default;
  TDTLabel(const TDTLabel&) = delete;
  TDTLabel& operator=(const TDTLabel&) = delete;

  TTimeFormat TimeFormat() const { return FTimeFormat; }
  Char DateSeparator() const { return FDateSeparator; }
  Char TimeSeparator() const { return FTimeSeparator; }
  TYearLength YearLength() const { return FYearLength; }
  Boolean MonthName() const { return FMonthName; }
  TDateOrder DateOrder() const { return FDateOrder; }
  TDateForTime DateForTime() const { return FDateForTime; }

  // Always store and fire OnChange.
  void SetTimeFormat(TTimeFormat value);
  void SetDAteOrder(TDateOrder value);
  // Store and fire OnChange only when the value changes.
  void SetDateSeparator(Char value);
  void SetTimeSeparator(Char value);
  void SetYearLength(TYearLength value);
  void SetMonthName(Boolean value);
  void SetDateForTime(TDateForTime value);

  // SetDAteOrder under the property's name.
  void SetDateOrder(TDateOrder value) { SetDAteOrder(value); }

  // From a TDTLabel (or derived): copies every field and the OnChange
  // handler, fires nothing. Other sources: TPersistent (EConvertError).
  void Assign(const TPersistent& source) override;
  // Into a TDTLabel, or an object of this one's own class: copies this
  // object into it as its Assign does. Other destinations: TPersistent
  // (EConvertError).
  void AssignTo(TPersistent& dest) const override;

  // Fires OnChange(this) when it is set.
  void Changed();

  TNotifyEvent OnChange;

 private:
  TTimeFormat FTimeFormat = tfHHMMSS;
  Char FDateSeparator = 0;
  Char FTimeSeparator = 0;
  TYearLength FYearLength = ylNone;
  Boolean FMonthName = false;
  TDateOrder FDateOrder = doMMDDYY;
  TDateForTime FDateForTime = dtNone;
};

}  // namespace qmx
