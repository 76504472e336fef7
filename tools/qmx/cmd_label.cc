// qmx label: writes a text label's XML element from command-line settings,
// and reads one back from a file.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/decorations/text_label.h"
#include "qmx/foundation/tables.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/font.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/arguments.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// $BBGGRR with 1 to 8 hexadecimal digits (system colours such as $FF00000F
// included).
TColor ParseColor(const std::string& token, const std::string& what) {
  // Only a word starting with '$' and having something after it yields digits. Anything else, "$"
  // included, leaves them empty and fails below.
  const std::string_view digits = token.size() > 1 && token[0] == '$' ? std::string_view(token).substr(1) : "";
  std::uint32_t v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  // Rejects empty or overlong digit runs, parse errors and trailing non-hex characters. "$FF8000"
  // gives 0xFF8000, while "$12G" stops at G and fails.
  if (digits.empty() || digits.size() > 8 || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
    throw BadArgument{"bad colour '" + token + "' for " + what + ": give $BBGGRR (1 to 8 hexadecimal digits)"};
  }
  return v;
}

// The value whose XML name is `token` in `table`.
template <std::size_t K>
int ParseName(const std::array<std::u16string_view, K>& table, const std::string& token, const std::string& what) {
  // A negative result means the name is not in the table. The message then lists every name of the
  // table, comma-separated.
  const int v = XmlValueOf(table, FromUtf8(token));
  if (v < 0) {
    std::string names;
    for (const auto& n : table) names += (names.empty() ? "" : ", ") + ToUtf8(String(n));
    throw BadArgument{"bad " + what + " '" + token + "': one of " + names};
  }
  return v;
}

// A comma-separated list of font style names ("fsBold,fsItalic"); empty for
// none.
TFontStyles ParseStyles(const std::string& token) {
  // Each comma-separated name is looked up and added to the set. An empty token gives the empty
  // set, and a trailing comma ends the loop without another lookup.
  TFontStyles styles;
  std::size_t from = 0;
  while (from < token.size()) {
    std::size_t end = token.find(',', from);
    if (end == std::string::npos) end = token.size();
    styles.Include(static_cast<TFontStyle>(ParseName(xmlFontStyle, token.substr(from, end - from), "font style")));
    from = end + 1;
  }
  return styles;
}

// Always prints eight upper-case hex digits, high nibble first, so 0xC0C0C0 prints "$00C0C0C0".
std::string Hex(TColor c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "$";
  for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(c >> shift) & 0xF];
  return s;
}

// The shortest text that reads back as the same double.
std::string Number(double v) {
  // to_chars without a format writes the shortest round-trip form, such as "0.1" or "100", and 40
  // characters hold any double written that way.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The caption on one line: backslash, line feed, carriage return and tab
// escaped as \\, \n, \r, \t; other control characters as \xHH.
std::string Escaped(const String& text) {
  std::string out;
  // Escaping works on the UTF-8 bytes. The unsigned cast keeps bytes of multi-byte characters,
  // which a signed char makes negative, from being taken for controls.
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          out += "\\x";
          out += kDigits[(c >> 4) & 0xF];
          out += kDigits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The value following option args[i]; advances i.
const std::string& Value(const Args& args, std::size_t& i) {
  // Throws BadArgument, which RunLabel turns into a message and exit 2.
  if (i + 1 >= args.size()) throw BadArgument{"option " + args[i] + " needs a value"};
  return args[++i];
}

int WriteLabel(const Args& args, std::ostream& out, std::ostream& err) {
  TCustomTextLabel label;
  String id;
  // The indent sent to the writer when --indent is not given.
  Integer indent = 2;
  bool header = false;
  std::string outFile;
  TFont font;
  bool fontGiven = false;
  // Index 0 is "write", so options start at 1; Value advances i past each consumed value.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--id") {
      id = FromUtf8(Value(args, i));
    } else if (a == "--indent") {
      indent = ParseInteger(Value(args, i), "--indent");
    } else if (a == "--header") {
      header = true;
    } else if (a == "--out") {
      outFile = Value(args, i);
    } else if (a == "--caption") {
      // "\n" in the text stands for a line feed, the only control
      // character a caption keeps.
      std::string text = Value(args, i);
      // Turns each literal backslash-n into a line feed. The search resumes just after the
      // inserted character, so "a\\nb\\nc" becomes three lines.
      for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
        text.replace(at, 2, "\n");
      }
      label.SetTxtLblCaption(FromUtf8(text));
    } else if (a == "--x") {
      label.SetTxtLblPosX(ParseDouble(Value(args, i), "--x"));
    } else if (a == "--y") {
      label.SetTxtLblPosY(ParseDouble(Value(args, i), "--y"));
    } else if (a == "--layer") {
      const Integer layer = ParseInteger(Value(args, i), "--layer");
      // Layers outside 1..16 are rejected here rather than passed to the label.
      if (layer < 1 || layer > 16) throw BadArgument{"--layer must be 1..16"};
      label.SetTxtLblLayer(layer);
    } else if (a == "--dx") {
      label.SetTxtLblShadowDx(ParseInteger(Value(args, i), "--dx"));
    } else if (a == "--dy") {
      label.SetTxtLblShadowDy(ParseInteger(Value(args, i), "--dy"));
    } else if (a == "--border") {
      label.SetTxtLblColorBrd(ParseColor(Value(args, i), "--border"));
    } else if (a == "--background") {
      label.SetTxtLblColorBkg(ParseColor(Value(args, i), "--background"));
    } else if (a == "--shadow") {
      label.SetTxtLblColorShadow(ParseColor(Value(args, i), "--shadow"));
    } else if (a == "--transparent") {
      label.SetTxtLblTranspar(true);
    } else if (a == "--hidden") {
      label.SetTxtLblVisible(false);
    } else if (a == "--align") {
      label.SetTxtLblAlignment(static_cast<TAlignment>(ParseName(xmlAlignment, Value(args, i), "--align")));
    } else if (a == "--valign") {
      label.SetTxtLblVertAlignment(
          static_cast<TVerticalAlignment>(ParseName(xmlVerticalAlignment, Value(args, i), "--valign")));
    } else if (a == "--attach") {
      label.SetTxtLblScreenPos(
          static_cast<TTxtLblAttachMode>(ParseName(xmlTxtLblAttachMode, Value(args, i), "--attach")));
    } else if (a == "--mode") {
      label.SetTxtLblMode(static_cast<TTxtLblMode>(ParseName(xmlTxtLblMode, Value(args, i), "--mode")));
    } else if (a == "--font") {
      font.SetName(FromUtf8(Value(args, i)));
      fontGiven = true;
    } else if (a == "--font-size") {
      font.SetSize(ParseInteger(Value(args, i), "--font-size"));
      fontGiven = true;
    } else if (a == "--font-color") {
      font.SetColor(ParseColor(Value(args, i), "--font-color"));
      fontGiven = true;
    } else if (a == "--font-style") {
      font.SetStyle(ParseStyles(Value(args, i)));
      fontGiven = true;
    } else {
      throw BadArgument{"unknown option '" + a + "' (see qmx label --help)"};
    }
  }
  // All font options build one TFont, applied only when at least one was given; otherwise the
  // label keeps its own font.
  if (fontGiven) label.SetTxtLblFont(font);

  // The element goes to the named file, or through a temporary file to
  // standard output, so that both get exactly the writer's bytes.
  const bool toStdout = outFile.empty();
  // Without --out, the writer's target is a temporary file in the system temp directory.
  const String fileName =
      toStdout ? TemporaryFileNameBeside(FromUtf8((std::filesystem::temp_directory_path() / "qmx-label").string()))
               : FromUtf8(outFile);
  try {
    TextFile f(fileName);
    f.Rewrite();
    label.WriteToOpenXMLFile(f, header, id, indent);
    f.Close();
  } catch (const EInOutError& e) {
    err << "qmx label: " << e.what() << "\n";
    // Only the temporary file is removed on failure; a named --out file is left as it is.
    if (toStdout) DeleteFile(fileName);
    return 1;
  }
  if (!toStdout) return 0;
  std::string bytes;
  {
    // The block closes the stream before the file is deleted.
    std::ifstream in(std::filesystem::path(ToUtf8(fileName)), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  DeleteFile(fileName);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return out ? 0 : 1;
}

int ReadLabel(const Args& args, std::ostream& out, std::ostream& err) {
  // args[0] is "read" and args[1] the file; only --id may follow.
  if (args.size() < 2) throw BadArgument{"read needs a FILE"};
  const std::string file = args[1];
  String id;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--id") {
      id = FromUtf8(Value(args, i));
    } else {
      throw BadArgument{"unknown option '" + args[i] + "' (see qmx label --help)"};
    }
  }
  TCustomTextLabel label;
  bool found = false;
  try {
    TextFile f(FromUtf8(file));
    f.Reset();
    // The reader reports whether a complete element with that id, or the first one for an empty
    // id, was found.
    found = label.ReadFromOpenXMLFile(f, id);
    f.Close();
  } catch (const EInOutError& e) {
    err << "qmx label: " << e.what() << "\n";
    return 1;
  }
  if (!found) {
    err << "qmx label: no complete text label element" << (id.empty() ? "" : " with id \"" + ToUtf8(id) + "\"")
        << " in '" << file << "'\n";
    return 1;
  }
  // Colours use Hex, positions Number and the caption Escaped, so each field fits on one "Name:
  // value" line.
  out << "PosX: " << Number(label.PosX()) << "\n"
      << "PosY: " << Number(label.PosY()) << "\n"
      << "Caption: " << Escaped(label.Caption()) << "\n"
      << "ColorBrd: " << Hex(label.ColorBrd()) << "\n"
      << "ColorBkg: " << Hex(label.ColorBkg()) << "\n"
      << "ColorShadow: " << Hex(label.ColorShadow()) << "\n"
      << "ShadowDx: " << label.ShadowDx() << "\n"
      << "ShadowDy: " << label.ShadowDy() << "\n"
      << "Layer: " << label.Layer() << "\n"
      << "Transparent: " << (label.Transparent() ? "true" : "false") << "\n"
      << "Visible: " << (label.Visible() ? "true" : "false") << "\n"
      << "Alignment: " << ToUtf8(String(XmlName(xmlAlignment, label.Alignment()))) << "\n"
      << "VertAlignment: " << ToUtf8(String(XmlName(xmlVerticalAlignment, label.VertAlignment()))) << "\n";
  return out ? 0 : 1;
}

// The help text handed to QMX_COMMAND for "qmx label".
constexpr const char* kLabelUsage =
    "usage: qmx label write [OPTIONS]\n"
    "       qmx label read FILE [--id ID]\n"
    "\n"
    "write  writes a text label's XML element (CR LF lines) to standard output\n"
    "       or to --out FILE. Options (defaults in brackets):\n"
    "         --id ID            the element's id [empty]\n"
    "         --indent N         blanks before each line, limited to 1..255 [2]\n"
    "         --header           start with the XML declaration line\n"
    "         --caption TEXT     the caption; \\n stands for a line feed [empty]\n"
    "         --x X, --y Y       the position [100, 10]\n"
    "         --layer N          1..16 [1]\n"
    "         --dx N, --dy N     the shadow offset [0, 0]\n"
    "         --border C, --background C, --shadow C\n"
    "                            colours as $BBGGRR [$000000, $C0C0C0, $808080]\n"
    "         --transparent      a transparent background\n"
    "         --hidden           an invisible label\n"
    "         --align A          taLeftJustify, taRightJustify or taCenter [taCenter]\n"
    "         --valign V         vaTop, vaCenter or vaBottom [vaBottom]\n"
    "         --attach M         tlamNone, tlamXOnly, tlamYOnly or tlamBoth [tlamNone]\n"
    "         --mode M           tlOff, tlsimple, tlBox, tlUnderline or tlShadow [tlsimple]\n"
    "         --font NAME, --font-size PT, --font-color C,\n"
    "         --font-style fsBold,fsItalic,fsUnderline,fsStrikeOut\n"
    "         --out FILE         write into FILE (created or replaced)\n"
    "read   finds the element (with the given id, letter case ignored, or the\n"
    "       first one) in FILE and prints the fields the element restores, one\n"
    "       per line as 'Name: value' (the caption with \\n, \\r, \\t, \\\\ and\n"
    "       \\xHH escapes).\n"
    "\n"
    "examples:\n"
    "  qmx label write --id lbl1 --caption Peak --font Arial > label.xml\n"
    "  qmx label read label.xml --id LBL1\n"
    "\n"
    "Exits 1 when the file cannot be read or written or holds no complete\n"
    "element with that id, 2 with a message when an argument is bad.\n";

// Dispatches on the first word. BadArgument thrown anywhere in parsing ends as exit 2, while I/O
// errors are handled inside WriteLabel and ReadLabel with exit 1.
int RunLabel(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    if (!args.empty() && args[0] == "write") return WriteLabel(args, out, err);
    if (!args.empty() && args[0] == "read") return ReadLabel(args, out, err);
    throw BadArgument{"expected 'write [OPTIONS]' or 'read FILE [--id ID]' (see qmx label --help)"};
  } catch (const BadArgument& e) {
    err << "qmx label: " << e.message << "\n";
    return 2;
  }
}

}  // namespace

QMX_COMMAND("label", "write a text label's XML element, or read one back", kLabelUsage, &RunLabel);

}  // namespace qmx::tool
