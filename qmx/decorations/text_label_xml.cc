// The text label's XML element: the writer and the reader.
#include <string_view>

#include "qmx/decorations/internal/label_xml.h"
#include "qmx/decorations/text_label.h"
#include "qmx/foundation/tables.h"

namespace qmx {

namespace {

// The low 24 bits of `color` as six upper-case hexadecimal digits.
String Hex6(TColor color) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  String out(6, u'0');
  for (int i = 5; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[color & 0xFu];
    color >>= 4;
  }
  return out;
}

String Decimal(Integer value) {
  const std::string text = std::to_string(value);
  return String(text.begin(), text.end());
}

String StyleList(TFontStyles style) {
  String out;
  for (std::size_t i = 0; i < xmlFontStyle.size(); ++i) {
    if (!style.Contains(static_cast<TFontStyle>(i))) continue;
    if (!out.empty()) out += u' ';
    out += xmlFontStyle[i];
  }
  return out;
}

}  // namespace

void TCustomTextLabel::WriteToOpenXMLFile(TextFile& f, Boolean CreateHeader, StringView DataID,
                                          Integer Indent) const {
  const int blanks = Indent < 1 ? 1 : (Indent > 255 ? 255 : Indent);
  const String p(static_cast<std::size_t>(blanks), u' ');
  auto line = [&](StringView text) { f.WriteLn(p + String(text)); };

  if (CreateHeader) line(u"<?xml version=\"1.0\"?>");
  f.WriteLn();
  line(u"<!-- TCustomTextLabel / QMX Component Suite -->");
  line(u"<custtextlbl sig=\"QMXCSuite\" vers=\"1.0\" id=\"" + String(DataID) + u"\">");
  line(u"  <posxy x=" + detail::FormatLabelReal(FPosX) + u" y=" + detail::FormatLabelReal(FPosY) + u" />");
  line(u"  <caption>" + FCaption + u"</caption>");
  line(u"  <colors brd=$" + Hex6(FColorBrd) + u" bg=$" + Hex6(FColorBkg) + u" shdw=$" + Hex6(FColorShadow) +
       u" />");
  line(u"  <shadowofs dx=" + Decimal(FXShadow) + u" dy=" + Decimal(FYShadow) + u" />");
  line(u"  <layer val=" + Decimal(FLayer) + u" />");
  line(String(u"  <transparent val=") + (FTransPar ? u"1" : u"0") + u" />");
  line(String(u"  <visible val=") + (FVisible ? u"1" : u"0") + u" />");
  line(u"  <alignment horiz=" + String(XmlName(xmlAlignment, FAlignment)) + u" vert=" +
       String(XmlName(xmlVerticalAlignment, FVertAlign)) + u" />");
  line(u"  <attachmode val=" + String(XmlName(xmlTxtLblAttachMode, FAttachDat)) + u" />");
  line(u"  <font name=\"" + FFont.Name() + u"\" size=" + Decimal(FFont.Size()) + u" color=$" + Hex6(FFont.Color()) +
       u" style=\"" + StyleList(FFont.Style()) + u"\" />");
  line(u"  <style val=" + String(XmlName(xmlTxtLblMode, FMode)) + u" />");
  line(u"</custtextlbl>");
}

namespace {

// True for the element's start line (already in lower case): it names the
// element and the suite and, when `id` (lower case) is not empty, carries
// that id.
bool IsStartLine(StringView line, StringView id) {
  if (line.find(u"<custtextlbl") == StringView::npos || line.find(u"qmxcsuite") == StringView::npos) return false;
  if (id.empty()) return true;
  StringView lineId;
  const std::size_t open = line.find(u"id=\"");
  if (open != StringView::npos) {
    const std::size_t from = open + 4;
    const std::size_t close = line.find(u'"', from);
    if (close != StringView::npos) lineId = detail::TrimBlanks(line.substr(from, close - from));
  }
  return lineId == id;
}

// One tag as the reader sees it.
struct Tag {
  String name;
  String attributes;
  String content;
};

// Reads characters up to and including the next `stop` into `text` (when
// given). False when the file ends first.
bool ReadThrough(TextFile& f, Char stop, String* text) {
  Char c = 0;
  while (!f.Eof()) {
    f.Read(c);
    if (text != nullptr) *text += c;
    if (c == stop) return true;
  }
  return false;
}

// Reads the next tag. False when the file ends before the tag is complete;
// the closing tag counts as complete once its ">" is read, even when the
// file ends while the text after it is passed over.
bool ReadTag(TextFile& f, Tag& tag) {
  tag = Tag();
  if (!ReadThrough(f, u'<', nullptr)) return false;
  String t;
  if (!ReadThrough(f, u'>', &t)) return false;
  // t ends with its only ">".
  const std::size_t blank = t.find(u' ');
  if (t.find(u"/>") != String::npos) {
    if (blank == String::npos) {
      tag.name = t;
      return true;
    }
    tag.name = t.substr(0, blank);
    tag.attributes = String(detail::TrimBlanks(StringView(t).substr(blank + 1, t.size() - 2 - (blank + 1))));
    return true;
  }
  if (blank == String::npos) {
    tag.name = t.substr(0, t.size() - 1);
  } else {
    tag.name = t.substr(0, blank);
    tag.attributes = String(detail::TrimBlanks(StringView(t).substr(blank + 1, t.size() - 1 - (blank + 1))));
  }
  // A closing tag has no content: reading one would swallow the next tag
  // (for </caption> after a caption holding ">"). Only the element's own
  // closing tag passes over the text up to the next ">", which leaves the
  // file where the next element's search can start.
  const bool closing = detail::LabelTagNumber(tag.name) == detail::kLabelTagClosing;
  if (!tag.name.empty() && tag.name[0] == u'/' && !closing) return true;
  String content;
  if (!ReadThrough(f, u'>', &content)) return closing;
  const std::size_t end = content.find(u"</");
  tag.content = end != String::npos ? content.substr(0, end) : content.substr(0, content.size() - 1);
  return true;
}

}  // namespace

bool TCustomTextLabel::ReadFromOpenXMLFile(TextFile& f, StringView DataID) {
  return ReadXMLElement(f, DataID) == trrRead;
}

TTxtLblReadResult TCustomTextLabel::ReadXMLElement(TextFile& f, StringView DataID) {
  const String id = AsciiLowerCase(DataID);
  bool found = false;
  String line;
  while (!found && !f.Eof()) {
    f.ReadLn(line);
    found = IsStartLine(AsciiLowerCase(line), id);
  }
  if (!found) return trrNoElement;

  using detail::LabelXmlAttribute;
  bool stored = false;
  Tag tag;
  for (;;) {
    if (!ReadTag(f, tag)) {
      if (stored) Changed();
      return trrCutShort;
    }
    const StringView a = tag.attributes;
    switch (detail::LabelTagNumber(tag.name)) {
      case 0:  // posxy
        FPosX = detail::ScanLabelReal(LabelXmlAttribute(a, u"x"));
        FPosY = detail::ScanLabelReal(LabelXmlAttribute(a, u"y"));
        break;
      case 1:  // colors
        FColorBrd = detail::ScanLabelHex(LabelXmlAttribute(a, u"brd"));
        FColorBkg = detail::ScanLabelHex(LabelXmlAttribute(a, u"bg"));
        FColorShadow = detail::ScanLabelHex(LabelXmlAttribute(a, u"shdw"));
        break;
      case 2:  // shadowofs
        FXShadow = detail::ScanLabelInteger(LabelXmlAttribute(a, u"dx"));
        FYShadow = detail::ScanLabelInteger(LabelXmlAttribute(a, u"dy"));
        break;
      case 3:  // layer, deliberately without the setter's range check
        FLayer = detail::ScanLabelInteger(LabelXmlAttribute(a, u"val"));
        break;
      case 4:  // transparent
        FTransPar = detail::ScanLabelInteger(LabelXmlAttribute(a, u"val")) == 1;
        break;
      case 5:  // visible
        FVisible = detail::ScanLabelInteger(LabelXmlAttribute(a, u"val")) == 1;
        break;
      case 6: {  // alignment: exact names only; others leave the field
        const int horiz = XmlValueOf(xmlAlignment, LabelXmlAttribute(a, u"horiz"));
        if (horiz >= 0) FAlignment = static_cast<TAlignment>(horiz);
        const int vert = XmlValueOf(xmlVerticalAlignment, LabelXmlAttribute(a, u"vert"));
        if (vert >= 0) FVertAlign = static_cast<TVerticalAlignment>(vert);
        break;
      }
      case 10:  // caption, stored as read
        FCaption = tag.content;
        break;
      case detail::kLabelTagClosing:
        Changed();
        return trrRead;
      default:  // attachmode, font, style and unknown tags
        continue;
    }
    stored = true;
  }
}

}  // namespace qmx
