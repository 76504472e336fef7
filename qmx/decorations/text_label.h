// TCustomTextLabel: the settings of a text placed on a chart (position,
// layer, shadow, colours, alignment, attach mode, transparency, font,
// caption, display mode, visibility), and its XML element.
//
// The label only stores, copies and announces its values; the chart that
// owns it draws it. Every setter stores its value and then fires OnChange,
// even when the value did not change, with three exceptions: the layer
// setter ignores values outside 1..16, the caption setter first turns
// control characters (other than line feed) into blanks, and the font setter
// copies the given font's attributes into the label's own font object.
//
// The element ("custtextlbl") is a block of CR LF lines, one tag per line:
//
//   <?xml version="1.0"?>                      (only with a header)
//                                              (an empty line)
//   <!-- TCustomTextLabel / QMX Component Suite -->
//   <custtextlbl sig="QMXCSuite" vers="1.0" id="lbl1">
//     <posxy x= 1.000E+0002 y= 1.000E+0001 />
//     <caption>Peak</caption>
//     <colors brd=$000000 bg=$C0C0C0 shdw=$808080 />
//     <shadowofs dx=0 dy=0 />
//     <layer val=1 />
//     <transparent val=0 />
//     <visible val=1 />
//     <alignment horiz=taCenter vert=vaBottom />
//     <attachmode val=tlamNone />
//     <font name="Arial" size=10 color=$000000 style="" />
//     <style val=tlsimple />
//   </custtextlbl>
//
// Every non-empty line starts with the indentation (1 to 255 blanks). The
// reader restores position (to the four significant digits the writer
// keeps), caption, colours, shadow offset, layer, transparency, visibility
// and alignment; attach mode, font and display mode are written for the
// reader's information only and keep their values when read back.
#pragma once

#include <cstdint>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/font.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// What ReadXMLElement found: a complete element, no element with the id,
// or an element that the file's end cut short.
enum TTxtLblReadResult : std::uint8_t { trrRead, trrNoElement, trrCutShort };

class TCustomTextLabel : public TPersistent {
 public:
  // A label at (100, 10) on layer 1, no shadow offset, grey shadow, centred
  // and bottom-aligned, not attached to data, silver background, black
  // border, opaque, a new font, empty caption, simple mode, visible.
  TCustomTextLabel();
  ~TCustomTextLabel() override;

  TCustomTextLabel(const TCustomTextLabel&) = delete;
  TCustomTextLabel& operator=(const TCustomTextLabel&) = delete;

  Double PosX() const { return FPosX; }
  Double PosY() const { return FPosY; }
  Integer Layer() const { return FLayer; }
  Integer ShadowDx() const { return FXShadow; }
  Integer ShadowDy() const { return FYShadow; }
  TColor ColorShadow() const { return FColorShadow; }
  TAlignment Alignment() const { return FAlignment; }
  TVerticalAlignment VertAlignment() const { return FVertAlign; }
  TTxtLblAttachMode AttachDat() const { return FAttachDat; }
  TColor ColorBkg() const { return FColorBkg; }
  TColor ColorBrd() const { return FColorBrd; }
  Boolean Transparent() const { return FTransPar; }
  // The label's own font object, alive as long as the label. Changing it
  // directly does not fire the label's OnChange; SetTxtLblFont does.
  const TFont& Font() const { return FFont; }
  TFont& Font() { return FFont; }
  const String& Caption() const { return FCaption; }
  TTxtLblMode Mode() const { return FMode; }
  Boolean Visible() const { return FVisible; }

  // Store and fire OnChange unconditionally.
  void SetTxtLblPosX(Double value);
  void SetTxtLblPosY(Double value);
  void SetTxtLblShadowDx(Integer value);
  void SetTxtLblShadowDy(Integer value);
  void SetTxtLblColorShadow(TColor value);
  void SetTxtLblAlignment(TAlignment value);
  void SetTxtLblVertAlignment(TVerticalAlignment value);
  // Sets which coordinates are tied to the chart's data (AttachDat).
  void SetTxtLblScreenPos(TTxtLblAttachMode value);
  void SetTxtLblColorBkg(TColor value);
  void SetTxtLblColorBrd(TColor value);
  void SetTxtLblTranspar(Boolean value);
  void SetTxtLblMode(TTxtLblMode value);
  void SetTxtLblVisible(Boolean value);
  // Stores and fires OnChange only for 1 <= value <= 16; other values are
  // ignored without an event.
  void SetTxtLblLayer(Integer value);
  // Replaces every character below code 32 except line feed by a blank,
  // then stores and fires OnChange.
  void SetTxtLblCaption(StringView text);
  // Copies the attributes of `font` into the label's own font object (which
  // fires that object's OnChange when they differ), then fires OnChange.
  void SetTxtLblFont(const TFont& font);

  // The same setters under the property names.
  void SetPosX(Double value) { SetTxtLblPosX(value); }
  void SetPosY(Double value) { SetTxtLblPosY(value); }
  void SetLayer(Integer value) { SetTxtLblLayer(value); }
  void SetShadowDx(Integer value) { SetTxtLblShadowDx(value); }
  void SetShadowDy(Integer value) { SetTxtLblShadowDy(value); }
  void SetColorShadow(TColor value) { SetTxtLblColorShadow(value); }
  void SetAlignment(TAlignment value) { SetTxtLblAlignment(value); }
  void SetVertAlignment(TVerticalAlignment value) { SetTxtLblVertAlignment(value); }
  void SetAttachDat(TTxtLblAttachMode value) { SetTxtLblScreenPos(value); }
  void SetColorBkg(TColor value) { SetTxtLblColorBkg(value); }
  void SetColorBrd(TColor value) { SetTxtLblColorBrd(value); }
  void SetTransparent(Boolean value) { SetTxtLblTranspar(value); }
  void SetFont(const TFont& font) { SetTxtLblFont(font); }
  void SetCaption(StringView text) { SetTxtLblCaption(text); }
  void SetMode(TTxtLblMode value) { SetTxtLblMode(value); }
  void SetVisible(Boolean value) { SetTxtLblVisible(value); }

  // From a TCustomTextLabel (or a class derived from it): copies every field,
  // the OnChange handler included, the caption as it stands and the font's
  // attributes into this label's own font object; fires no event (neither
  // the label's nor its font's). Other sources: TPersistent (EConvertError).
  void Assign(const TPersistent& source) override;
  // Into a TCustomTextLabel, or an object of this one's own class: copies this
  // object into it as its Assign does. Other destinations: TPersistent
  // (EConvertError).
  void AssignTo(TPersistent& dest) const override;

  // Fires OnChange(this) when it is set.
  void Changed();

  // Writes the label's element into `f`, which the caller has opened for
  // writing (and closes). `indent` is limited to 1..255; `createHeader`
  // adds the XML declaration line; `dataID` is written as it is. Positions
  // take the 12-character form " d.dddE+dddd" (a blank sign for values >= 0,
  // -0 included; four significant digits); the form has no room for
  // infinities and NaN, so +/-infinity is written as +/-9.999E+9999, which
  // reads back as the largest allowed value, and NaN as 0.000E+0000. Colours
  // are written as their low 24 bits. An EInOutError of the file propagates
  // from the line where it happens; the lines before it stay written.
  void WriteToOpenXMLFile(TextFile& f, Boolean CreateHeader, StringView DataID, Integer Indent) const;

  // Reads an element from `f`, opened by the caller for reading: first line
  // by line up to the start line holding "<custtextlbl" and "qmxcsuite"
  // (and, unless `dataID` is empty, an id equal to `dataID` in any letter
  // case), then tag by tag up to the closing tag, storing the values it
  // finds directly into the fields (no range checks, no per-field events).
  // Returns true after the closing tag, with one OnChange; the file then
  // stands just past the first ">" after the closing tag, so the next call
  // finds the next element.
  //
  // Returns false, leaving the label and firing nothing, when no start line
  // is found. When the file ends inside the element the result is false as
  // well: the tags read before the end keep their values, and OnChange
  // fires once if any of them was stored (so a host never misses a change
  // to its label). Malformed values become 0 (numbers and colours) or leave
  // the field unchanged (alignment names). Never reads past the end of the
  // file; an EInOutError of the file propagates.
  bool ReadFromOpenXMLFile(TextFile& f, StringView DataID);
  // Reads as ReadFromOpenXMLFile and tells why nothing complete was read:
  // trrNoElement when no start line was found, trrCutShort when the file
  // ended inside the element (the tags read before the end are stored).
  TTxtLblReadResult ReadXMLElement(TextFile& f, StringView DataID);

  // Fired with the label as Sender after a change.
  TNotifyEvent OnChange;

 private:
  Double FPosX = 100;
  Double FPosY = 10;
  Integer FLayer = 1;
  Integer FXShadow = 0;
  Integer FYShadow = 0;
  TColor FColorShadow = 0x808080;
  TAlignment FAlignment = taCenter;
  TVerticalAlignment FVertAlign = vaBottom;
  TTxtLblAttachMode FAttachDat = tlamNone;
  TColor FColorBkg = 0xC0C0C0;
  TColor FColorBrd = 0x000000;
  Boolean FTransPar = false;
  TFont FFont;
  String FCaption;
  TTxtLblMode FMode = tlsimple;
  Boolean FVisible = true;
};

}  // namespace qmx
