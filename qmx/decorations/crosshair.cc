/*
 * Holds a chart crosshair's settings and tells listeners of each change through OnChange, leaving
 * the drawing to whoever reads them. Every setter writes its field before calling Changed, so a
 * handler already sees the new value, and SetPos moves both coordinates under one event. Assign
 * and AssignTo copy all seven fields and the handler between crosshairs, firing nothing.
 */
#include "qmx/decorations/crosshair.h"

#include "qmx/decorations/internal/assign_to.h"

namespace qmx {

void TCrossHair::Changed() { FireEvent(OnChange, this); }

void TCrossHair::SetCrossHPosX(Double value) {
  FPosX = value;
  Changed();
}

void TCrossHair::SetCrossHPosY(Double value) {
  FPosY = value;
  Changed();
}

void TCrossHair::SetCrossHColor(TColor value) {
  FColor = value;
  Changed();
}

void TCrossHair::SetCrossHMode(TCrossHMode value) {
  FMode = value;
  Changed();
}

void TCrossHair::SetCrossHLineType(TPenStyle value) {
  FLineType = value;
  Changed();
}

void TCrossHair::SetCrossHLineWid(Integer value) {
  FLineWid = value;
  Changed();
}

void TCrossHair::SetCrossHLayer(Integer value) {
  // Clamped before storing: 0 or -5 gives 1, 7 gives 2, and 1 or 2 stay as they are.
  FLayer = value < 1 ? 1 : (value > 2 ? 2 : value);
  Changed();
}

void TCrossHair::SetPos(Double xpos, Double ypos) {
  // Written as "not equal" so that a NaN coordinate counts as a change.
  if (!(xpos != FPosX || ypos != FPosY)) return;
  FPosX = xpos;
  FPosY = ypos;
  Changed();
}

void TCrossHair::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCrossHair*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  FPosX = other->FPosX;
  FPosY = other->FPosY;
  FColor = other->FColor;
  FMode = other->FMode;
  FLineType = other->FLineType;
  FLineWid = other->FLineWid;
  FLayer = other->FLayer;
  // The handler is copied too, so afterwards a change to either object notifies the same listener.
  OnChange = other->OnChange;
}

void TCrossHair::AssignTo(TPersistent& dest) const {
  if (!detail::AssignToOwnClass(*this, dest)) TPersistent::AssignTo(dest);
}

}  // namespace qmx
