// TCrossHair: the settings of a crosshair cursor on a chart (position,
// colour, shape, line style and width, layer).
//
// The crosshair only stores, copies and announces its values; the chart
// draws it. Every setter stores its value and fires OnChange, even when the
// value did not change; the layer setter clamps into 1..2 first, and SetPos
// moves both coordinates with one event, and only when the position
// changes. A new crosshair has every field zero: position (0, 0), black,
// chOff, psSolid, line width 0 and layer 0 (outside what the setter admits).
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/graphics_types.h"

namespace qmx {

class TCrossHair : public TPersistent {
 public:
  TCrossHair() = default;
  TCrossHair(const TCrossHair&) = delete;
  TCrossHair& operator=(const TCrossHair&) = delete;

  Double PosX() const { return FPosX; }
  Double PosY() const { return FPosY; }
  TColor Color() const { return FColor; }
  TCrossHMode Mode() const { return FMode; }
  TPenStyle LineType() const { return FLineType; }
  Integer LineWid() const { return FLineWid; }
  Integer Layer() const { return FLayer; }

  // Store and fire OnChange unconditionally.
  void SetCrossHPosX(Double value);
  void SetCrossHPosY(Double value);
  void SetCrossHColor(TColor value);
  void SetCrossHMode(TCrossHMode value);
  void SetCrossHLineType(TPenStyle value);
  void SetCrossHLineWid(Integer value);
  // Clamps into 1..2 (below 1 gives 1, above 2 gives 2), stores, fires.
  void SetCrossHLayer(Integer value);
  // Sets both coordinates and fires OnChange once, only when at least one
  // of them differs from the current value (a NaN always differs).
  void SetPos(Double xpos, Double ypos);

  // The same setters under the property names.
  void SetPosX(Double value) { SetCrossHPosX(value); }
  void SetPosY(Double value) { SetCrossHPosY(value); }
  void SetColor(TColor value) { SetCrossHColor(value); }
  void SetMode(TCrossHMode value) { SetCrossHMode(value); }
  void SetLineType(TPenStyle value) { SetCrossHLineType(value); }
  void SetLineWid(Integer value) { SetCrossHLineWid(value); }
  void SetLayer(Integer value) { SetCrossHLayer(value); }

  // From a TCrossHair (or derived): copies every field and the OnChange
  // handler, fires nothing. Other sources: TPersistent (EConvertError).
  void Assign(const TPersistent& source) override;
  // Into a TCrossHair, or an object of this one's own class: copies this
  // object into it as its Assign does. Other destinations: TPersistent
  // (EConvertError).
  void AssignTo(TPersistent& dest) const override;

  // Fires OnChange(this) when it is set.
  void Changed();

  TNotifyEvent OnChange;

 private:
  Double FPosX = 0;
  Double FPosY = 0;
  TColor FColor = 0;
  TCrossHMode FMode = chOff;
  TPenStyle FLineType = psSolid;
  Integer FLineWid = 0;
  Integer FLayer = 0;
};

}  // namespace qmx
