/*
 * Holds a font's name, point size, colour, style, resolution and an optional fixed pixel height.
 * Each setter and Assign raises OnChange through Changed only when a stored value actually
 * changes. PixelHeight returns the fixed height when one is set; otherwise it rounds size times
 * resolution over 72.
 */
#include "qmx/platform/font.h"

#include <cstdint>
#include <utility>

namespace qmx {

// Copies only the font values; the base part is default-constructed rather than copied.
TFont::TFont(const TFont& other)
    : TPersistent(),
      FName(other.FName),
      FSize(other.FSize),
      FColor(other.FColor),
      FStyle(other.FStyle),
      FPixelsPerInch(other.FPixelsPerInch),
      FHeight(other.FHeight) {}

void TFont::SetName(String name) {
  if (name == FName) return;
  FName = std::move(name);
  Changed();
}

void TFont::SetSize(int size) {
  // Setting the same size still clears a fixed height, so the point size takes effect again.
  if (size == FSize && FHeight == 0) return;
  FSize = size;
  FHeight = 0;
  Changed();
}

void TFont::SetHeight(int pixels) {
  // Values below 1 store 0, which means no fixed height.
  if (pixels < 1) pixels = 0;
  if (pixels == FHeight) return;
  FHeight = pixels;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

void TFont::SetPixelsPerInch(int ppi) {
  // Non-positive resolutions are ignored without an event.
  if (ppi < 1 || ppi == FPixelsPerInch) return;
  FPixelsPerInch = ppi;
  Changed();
}

int TFont::PixelHeight() const {
  if (FHeight > 0) return FHeight;
  // 64-bit product: no overflow for any int size and resolution.
  const std::int64_t scaled = static_cast<std::int64_t>(FSize) * FPixelsPerInch;
  // Adding half of 72 toward the sign rounds half away from zero. Example: 10 pt at 96 ppi gives
  // (960 + 36) / 72 = 13.
  const std::int64_t half = scaled >= 0 ? 36 : -36;
  const std::int64_t pixels = (scaled + half) / 72;
  if (pixels > INT32_MAX) return INT32_MAX;
  if (pixels < INT32_MIN) return INT32_MIN;
  return static_cast<int>(pixels);
}

bool TFont::SameAs(const TFont& other) const {
  return FName == other.FName && FSize == other.FSize && FColor == other.FColor &&
         FStyle == other.FStyle && FPixelsPerInch == other.FPixelsPerInch &&
         FHeight == other.FHeight;
}

void TFont::Assign(const TPersistent& source) {
  const auto* font = dynamic_cast<const TFont*>(&source);
  if (font == nullptr) {
    // Sources that are not fonts go to the base implementation.
    TPersistent::Assign(source);
    return;
  }
  // Self-assignment or equal values fire no change event.
  if (font == this || SameAs(*font)) return;
  FName = font->FName;
  FSize = font->FSize;
  FColor = font->FColor;
  FStyle = font->FStyle;
  FPixelsPerInch = font->FPixelsPerInch;
  FHeight = font->FHeight;
  Changed();
}

void TFont::Changed() { FireEvent(OnChange, this); }

}  // namespace qmx
