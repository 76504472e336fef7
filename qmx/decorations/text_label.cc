/*
 * Implements the label's setters, its change notification and copying between labels. Each setter
 * writes its field and then calls Changed, which fires OnChange with the label as sender. The
 * layer setter rejects values outside 1..16 and the caption setter rewrites control characters
 * before storing. Assign copies fields directly rather than through the setters, so copying fires
 * no label event; sources that are not labels go to TPersistent.
 */
#include "qmx/decorations/text_label.h"

#include "qmx/decorations/internal/assign_to.h"

#include <utility>

namespace qmx {

TCustomTextLabel::TCustomTextLabel() = default;

TCustomTextLabel::~TCustomTextLabel() = default;

void TCustomTextLabel::Changed() { FireEvent(OnChange, this); }

void TCustomTextLabel::SetTxtLblPosX(Double value) {
  FPosX = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblPosY(Double value) {
  FPosY = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblLayer(Integer value) {
  // Out-of-range values such as 0 or 17 return before Changed, so FLayer keeps its value and no
  // event fires.
  if (value < 1 || value > 16) return;
  FLayer = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDx(Integer value) {
  FXShadow = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDy(Integer value) {
  FYShadow = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorShadow(TColor value) {
  FColorShadow = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblAlignment(TAlignment value) {
  FAlignment = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblVertAlignment(TVerticalAlignment value) {
  FVertAlign = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblScreenPos(TTxtLblAttachMode value) {
  FAttachDat = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBkg(TColor value) {
  FColorBkg = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBrd(TColor value) {
  FColorBrd = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblTranspar(Boolean value) {
  FTransPar = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblFont(const TFont& font) {
  FFont.Assign(font);
  Changed();
}

void TCustomTextLabel::SetTxtLblCaption(StringView text) {
  String caption(text);
  for (Char& c : caption) {
    // Tab (9) and CR (13) become blanks but line feed (10) is kept, so "Peak\r\nHi" is stored as
    // "Peak \nHi".
    if (c < 32 && c != 10) c = u' ';
  }
  FCaption = std::move(caption);
  Changed();
}

void TCustomTextLabel::SetTxtLblMode(TTxtLblMode value) {
  FMode = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblVisible(Boolean value) {
  FVisible = value;
  Changed();
}

void TCustomTextLabel::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCustomTextLabel*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Copying a label onto itself returns here, leaving every field untouched.
  if (other == this) return;
  FPosX = other->FPosX;
  FPosY = other->FPosY;
  FLayer = other->FLayer;
  FXShadow = other->FXShadow;
  FYShadow = other->FYShadow;
  FColorShadow = other->FColorShadow;
  FAlignment = other->FAlignment;
  FVertAlign = other->FVertAlign;
  FAttachDat = other->FAttachDat;
  FColorBkg = other->FColorBkg;
  FColorBrd = other->FColorBrd;
  FTransPar = other->FTransPar;
  // An assignment notifies nobody: the font's own handler is held back
  // while its attributes are copied.
  TNotifyEvent fontHandler = std::move(FFont.OnChange);
  FFont.OnChange = nullptr;
  FFont.Assign(other->FFont);
  FFont.OnChange = std::move(fontHandler);
  FCaption = other->FCaption;
  FMode = other->FMode;
  // The handler itself is copied, so both labels then notify the same target.
  OnChange = other->OnChange;
  FVisible = other->FVisible;
}

void TCustomTextLabel::AssignTo(TPersistent& dest) const {
  // When the helper does not copy into dest, the TPersistent fallback decides what happens.
  if (!detail::AssignToOwnClass(*this, dest)) TPersistent::AssignTo(dest);
}

}  // namespace qmx
