// The platform's font description: a plain value that says which face to
// draw text with (family name, size in points, colour, the four style flags)
// and the resolution that turns points into pixels.
//
// A `TFont` holds no system resources; whoever draws resolves the name
// through the drawing layer. Settings objects that own a font copy another
// font's attributes into their own object with `Assign`, so the owner keeps
// its object (and any handler hooked to it) for its whole life.
#pragma once

#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"

namespace qmx {

class TFont : public TPersistent {
 public:
  // The attributes of a new font.
  static constexpr char16_t kDefaultName[] = u"DejaVu Sans";
  static constexpr int kDefaultSize = 10;
  static constexpr TColor kDefaultColor = 0x000000;  // black
  static constexpr int kDefaultPixelsPerInch = 96;   // the screen's resolution

  TFont() = default;
  // Copies the attributes of `other`, not its OnChange handler.
  TFont(const TFont& other);
  TFont& operator=(const TFont&) = delete;

  const String& Name() const { return FName; }
  // Size in points. Any value is stored; drawing code treats sizes below 1
  // as the smallest size it can draw.
  int Size() const { return FSize; }
  TColor Color() const { return FColor; }
  TFontStyles Style() const { return FStyle; }
  // The resolution used to turn points into pixels; always at least 1.
  int PixelsPerInch() const { return FPixelsPerInch; }

  // The setters fire OnChange only when the value really changes.
  void SetName(String name);
  void SetSize(int size);
  void SetColor(TColor color);
  void SetStyle(TFontStyles style);
  // Values below 1 are ignored (the resolution is a divisor).
  void SetPixelsPerInch(int ppi);

  // The em height in pixels: the height fixed by SetHeight when there is
  // one, otherwise Size * PPI / 72 at PixelsPerInch, rounded to the nearest
  // pixel with halves away from zero, limited to the int range.
  int PixelHeight() const;

  // The em height in pixels fixed by SetHeight, 0 when the height follows
  // Size and PixelsPerInch.
  int Height() const { return FHeight; }
  // Fixes the em height at `pixels` whatever PixelsPerInch becomes later
  // (text sized for one resolution drawn on a device of another); values
  // below 1 return to sizing by points. SetSize also returns to sizing by
  // points.
  void SetHeight(int pixels);

  // From another TFont: copies Name, Size, Color, Style, PixelsPerInch and
  // Height (not OnChange) and fires OnChange once when any of them differed. Other
  // sources: the base behaviour (EConvertError).
  void Assign(const TPersistent& source) override;

  // True when every attribute (not the handler) is equal.
  bool SameAs(const TFont& other) const;

  // Fired with this font as Sender after an attribute changed.
  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  String FName = kDefaultName;
  int FSize = kDefaultSize;
  TColor FColor = kDefaultColor;
  TFontStyles FStyle;
  int FPixelsPerInch = kDefaultPixelsPerInch;
  int FHeight = 0;
};

}  // namespace qmx
