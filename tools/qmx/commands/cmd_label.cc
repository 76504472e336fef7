// qmx label: writes a text label's XML element from command-line settings,
// and reads one back from a file.
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/decorations/text_label.h"
#include "qmx/foundation/tables.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/font.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

// $BBGGRR with 1 to 8 hexadecimal digits (system colours such as $FF00000F
// included).
TColor ParseColor(const std::string& token, const std::string& what) {
  // Only a token of at least two characters that starts with '$' yields digits. Otherwise the view
  // is empty and the check below rejects it, so both "$" alone and "FF0000" without the sign fail.
  const std::string_view digits = token.size() > 1 && token[0] == '$' ? std::string_view(token).substr(1) : "";
  std::uint32_t v = 0;
  // from_chars in base 16 takes digits in either case, with no sign and no 0x prefix. It stops at
  // the first non-digit, so "$12G4" leaves ptr short of the end and is refused. The limit of eight
  // digits also refuses zero-padded forms such as $000000001.
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  if (digits.empty() || digits.size() > 8 || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
    throw BadArgument{"bad colour '" + token + "' for " + what + ": give $BBGGRR (1 to 8 hexadecimal digits)"};
  }
  return v;
}

// The value whose XML name is `token` in `table`.
template <std::size_t K>
int ParseName(const std::array<std::u16string_view, K>& table, const std::string& token, const std::string& what) {
  // A negative result is taken as "not found". Any other value is returned, and the callers cast
  // it to the matching enumeration.
  const int v = XmlValueOf(table, FromUtf8(token));
  if (v < 0) {
    std::string names;
    // The message lists every name in the table, joined with ", ", so the user sees each accepted
    // spelling.
    for (const auto& n : table) names += (names.empty() ? "" : ", ") + ToUtf8(String(n));
    throw BadArgument{"bad " + what + " '" + token + "': one of " + names};
  }
  return v;
}

// A comma-separated list of font style names ("fsBold,fsItalic"); empty for
// none.
TFontStyles ParseStyles(const std::string& token) {
  TFontStyles styles;
  std::size_t from = 0;
  // Each pass takes the text up to the next comma (or the end) as one name and then steps past the
  // comma, so "fsBold,fsItalic" takes two passes. An empty token skips the loop and gives the
  // empty set. An unknown name throws BadArgument from ParseName.
  while (from < token.size()) {
    std::size_t end = token.find(',', from);
    if (end == std::string::npos) end = token.size();
    styles.Include(static_cast<TFontStyle>(ParseName(xmlFontStyle, token.substr(from, end - from), "font style")));
    from = end + 1;
  }
  return styles;
}

std::string Hex(TColor c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "$";
  // Always eight upper-case digits after "$", high nibble first (shift 28 down to 0). For example,
  // 0xC0C0C0 prints as $00C0C0C0, a form ParseColor reads back.
  for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(c >> shift) & 0xF];
  return s;
}

// The shortest text that reads back as the same double.
std::string Number(double v) {
  char buf[40];
  // Without a format argument, to_chars writes the shortest form that round-trips, for example
  // 100.0 as "100" and 0.1 as "0.1". 40 bytes are more than any such text of a double needs.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The caption on one line: backslash, line feed, carriage return and tab
// escaped as \\, \n, \r, \t; other control characters as \xHH.
std::string Escaped(const String& text) {
  std::string out;
  // Works on the UTF-8 bytes. Bytes of multibyte characters are 128 or more, so they reach the
  // default branch and pass through unchanged, which keeps those characters whole.
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Only bytes 0 to 31 are escaped, as two upper-case digits: byte 7 becomes \x07 and byte
        // 27 becomes \x1B. Byte 127 is copied as it is.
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

// Each entry names an option and says whether it takes a value; --header, --transparent and
// --hidden are flags. ReadArguments checks both actions against this list, and ValueOptionsOf
// hands it to the command table.
constexpr Option kOptions[] = {
    {"--id", true},          {"--indent", true},     {"--header", false},      {"--out", true},
    {"--caption", true},     {"--x", true},          {"--y", true},            {"--layer", true},
    {"--dx", true},          {"--dy", true},         {"--border", true},       {"--background", true},
    {"--shadow", true},      {"--transparent", false}, {"--hidden", false},    {"--align", true},
    {"--valign", true},      {"--attach", true},     {"--mode", true},         {"--font", true},
    {"--font-size", true},   {"--font-color", true}, {"--font-style", true},   kEncodingOption,
};

// The element's bytes, built in an anonymous file in memory (no name in
// any folder, so nothing another user could foresee or replace, and no
// temporary folder needed) through the library's own writer.
std::string ElementBytes(const TCustomTextLabel& label, bool header, const String& id, Integer indent,
                         TTextEncoding encoding) {
  // MFD_CLOEXEC keeps the descriptor from passing to any program started later. A failure is
  // reported as EInOutError, carrying the system's reason.
  const int fd = ::memfd_create("qmx-label", MFD_CLOEXEC);
  if (fd < 0) throw EInOutError(101, "Cannot create the element in memory: " + std::string(std::strerror(errno)));
  // Closer closes the descriptor on every exit from here, including an exception thrown by the
  // writer or by the read loop.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  {
    // The memory file is opened again through its /proc path, so the library's own TextFile does
    // the encoding. The inner block ends f before the bytes are read back.
    TextFile f(FromUtf8("/proc/self/fd/" + std::to_string(fd)), encoding);
    f.Rewrite();
    label.WriteToOpenXMLFile(f, header, id, indent);
    f.Close();
  }
  std::string bytes;
  char block[1 << 16];
  // pread reads from offset 0 at an explicit position on the original descriptor, so the result
  // does not depend on any file position the writer left. EINTR retries the same offset, and a
  // read of 0 bytes marks the end.
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EInOutError(100, "Cannot read the element back: " + std::string(std::strerror(errno)));
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
  return bytes;
}

int WriteLabel(const ParsedArguments& parsed, std::ostream& out, std::ostream& err) {
  // operands[0] is the action word itself, so exactly one operand means no further text was given.
  if (parsed.operands.size() != 1) throw BadArgument{"write takes options only (see qmx label --help)"};
  TCustomTextLabel label;
  String id;
  Integer indent = 2;
  bool header = false;
  std::string outFile;
  TFont font;
  bool fontGiven = false;
  // Options are applied in the order given, so the last value of a repeated option wins. Values
  // are checked as they come: the first bad one throws BadArgument, which RunLabel turns into exit
  // 2.
  for (const auto& [a, value] : parsed.options) {
    if (a == "--id") {
      id = FromUtf8(value);
    } else if (a == "--indent") {
      indent = ParseInteger(value, "--indent");
    } else if (a == "--header") {
      header = true;
    } else if (a == "--out") {
      if (value.empty()) throw BadArgument{"--out needs a file name"};
      outFile = value;
    } else if (a == "--caption") {
      // "\n" in the text stands for a line feed, the only control
      // character a caption keeps.
      std::string text = value;
      // Each "\n" pair becomes one line feed. The search resumes after the inserted character, so
      // "a\nb\nc" gives two line feeds. Other backslashes stay as typed.
      for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
        text.replace(at, 2, "\n");
      }
      label.SetTxtLblCaption(FromUtf8(text));
    } else if (a == "--x") {
      label.SetTxtLblPosX(ParseDouble(value, "--x"));
    } else if (a == "--y") {
      label.SetTxtLblPosY(ParseDouble(value, "--y"));
    } else if (a == "--layer") {
      const Integer layer = ParseInteger(value, "--layer");
      // Layers outside 1..16 are refused here, before the label receives them.
      if (layer < 1 || layer > 16) throw BadArgument{"--layer must be 1..16"};
      label.SetTxtLblLayer(layer);
    } else if (a == "--dx") {
      label.SetTxtLblShadowDx(ParseInteger(value, "--dx"));
    } else if (a == "--dy") {
      label.SetTxtLblShadowDy(ParseInteger(value, "--dy"));
    } else if (a == "--border") {
      label.SetTxtLblColorBrd(ParseColor(value, "--border"));
    } else if (a == "--background") {
      label.SetTxtLblColorBkg(ParseColor(value, "--background"));
    } else if (a == "--shadow") {
      label.SetTxtLblColorShadow(ParseColor(value, "--shadow"));
    } else if (a == "--transparent") {
      label.SetTxtLblTranspar(true);
    } else if (a == "--hidden") {
      label.SetTxtLblVisible(false);
    } else if (a == "--align") {
      label.SetTxtLblAlignment(static_cast<TAlignment>(ParseName(xmlAlignment, value, "--align")));
    } else if (a == "--valign") {
      label.SetTxtLblVertAlignment(static_cast<TVerticalAlignment>(ParseName(xmlVerticalAlignment, value, "--valign")));
    } else if (a == "--attach") {
      label.SetTxtLblScreenPos(static_cast<TTxtLblAttachMode>(ParseName(xmlTxtLblAttachMode, value, "--attach")));
    } else if (a == "--mode") {
      label.SetTxtLblMode(static_cast<TTxtLblMode>(ParseName(xmlTxtLblMode, value, "--mode")));
    } else if (a == "--font") {
      // Font settings are collected in a separate TFont rather than applied to the label one by
      // one.
      font.SetName(FromUtf8(value));
      fontGiven = true;
    } else if (a == "--font-size") {
      font.SetSize(ParseInteger(value, "--font-size"));
      fontGiven = true;
    } else if (a == "--font-color") {
      font.SetColor(ParseColor(value, "--font-color"));
      fontGiven = true;
    } else if (a == "--font-style") {
      font.SetStyle(ParseStyles(value));
      fontGiven = true;
    }
  }
  // With no font option the label keeps its own font. With any font option the label gets this
  // TFont, whose other settings are TFont's defaults.
  if (fontGiven) label.SetTxtLblFont(font);

  // The element keeps the library's bytes unless UTF-8 is asked for; a text
  // that they cannot hold stops the command before anything is written.
  const TTextEncoding encoding = EncodingOfStoredFormat(EncodingChoiceOf(parsed));
  // These checks run before --out is opened, so an existing file there is left as it was. The font
  // name checked is the one just set on the label.
  try {
    RequireEncodable(label.Caption(), encoding, "the caption");
    RequireEncodable(id, encoding, "the id");
    RequireEncodable(label.Font().Name(), encoding, "the font name");
  } catch (const UnencodableText& e) {
    // The hint about --encoding utf8 appears only when another encoding was in use. The exit code
    // is 1, not the 2 used for a bad argument.
    err << "qmx label: " << e.message << (encoding == teUtf8 ? "" : " (--encoding utf8 writes UTF-8)")
        << "; nothing was written\n";
    return 1;
  }
  try {
    // With --out the library writes straight into the file and out receives nothing, so out's
    // state is not consulted on this path.
    if (!outFile.empty()) {
      TextFile f(FromUtf8(outFile), encoding);
      f.Rewrite();
      label.WriteToOpenXMLFile(f, header, id, indent);
      f.Close();
      return 0;
    }
    // Otherwise the whole element is built in memory first and then written to out in one call, so
    // an error while building writes none of it.
    const std::string bytes = ElementBytes(label, header, id, indent, encoding);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (const std::exception& e) {
    // outFile is empty when writing to standard output; DescribeError receives it as it is.
    err << "qmx label: " << DescribeError(e, outFile) << "\n";
    return 1;
  }
  out.flush();
  // A failed write or flush leaves out in a failed state, which gives exit 1.
  return out ? 0 : 1;
}

int ReadLabel(const ParsedArguments& parsed, std::ostream& out, std::ostream& err) {
  // Any option other than --id and --encoding is refused here, even though ReadArguments accepted
  // the whole write list.
  for (const auto& o : parsed.options) {
    if (o.first != "--id" && o.first != kEncodingOption.name) {
      throw BadArgument{"read takes only --id and --encoding, not " + std::string(o.first)};
    }
  }
  // operands[1] is FILE, after the action word. No file, or more than one, is a usage error.
  if (parsed.operands.size() != 2) throw BadArgument{"read needs one FILE"};
  const std::string& file = parsed.operands[1];
  // With no --id the id is the empty string, and the messages below then name no id.
  const String id = FromUtf8(parsed.Last("--id"));
  const EncodingChoice choice = EncodingChoiceOf(parsed);
  TCustomTextLabel label;
  TTxtLblReadResult result = trrNoElement;
  try {
    const String name = FromUtf8(file);
    // EncodingOfFile turns the user's choice into this file's encoding; for auto it is given the
    // file's name to look at.
    TextFile f(name, EncodingOfFile(choice, name));
    f.Reset();
    result = label.ReadXMLElement(f, id);
    f.Close();
  } catch (const std::exception& e) {
    err << "qmx label: " << DescribeError(e, file) << "\n";
    return 1;
  }
  // For example, ' with id "lbl1"'. This text goes into both messages below and is empty when no
  // id was asked for.
  const std::string withId = id.empty() ? "" : " with id \"" + ToUtf8(id) + "\"";
  if (result == trrNoElement) {
    err << "qmx label: no text label element" << withId << " in '" << file << "'\n";
    return 1;
  }
  if (result == trrCutShort) {
    err << "qmx label: the text label element" << withId << " in '" << file
        << "' is cut short: the file ends before its closing tag\n";
    return 1;
  }
  // The fields print in a fixed order as "Name: value". Positions use the shortest round-trip
  // form, colours use $ plus eight hex digits that --border and the other colour options read
  // back, and enumerations use their XML names.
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
  // Exit 1 only when writing to out has failed.
  return out ? 0 : 1;
}

constexpr const char* kLabelUsage =
    "usage: qmx label write [OPTIONS]\n"
    "       qmx label read [--id ID] [--encoding E] FILE\n"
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
    "         --encoding E       auto or cp1252 (the default, the library's\n"
    "                            bytes: Windows-1252), or utf8; a caption, id\n"
    "                            or font name the encoding cannot hold is an\n"
    "                            error and nothing is written\n"
    "read   finds the element (with the given id, letter case ignored, or the\n"
    "       first one) in FILE and prints the fields the element restores, one\n"
    "       per line as 'Name: value' (the caption with \\n, \\r, \\t, \\\\ and\n"
    "       \\xHH escapes). --encoding E (auto, utf8 or cp1252) says how FILE's\n"
    "       bytes are characters; auto takes UTF-8 when FILE starts with a\n"
    "       UTF-8 byte-order mark or its first 64 KiB are valid UTF-8,\n"
    "       Windows-1252 otherwise. Output is UTF-8.\n"
    "\n"
    "The element goes to standard output or FILE in the library's bytes,\n"
    "Windows-1252, unless --encoding utf8 is given. Options may stand among\n"
    "the operands; an option's value is never taken for an option, and after\n"
    "-- every argument is an operand.\n"
    "\n"
    "examples:\n"
    "  qmx label write --id lbl1 --caption Peak --font Arial > label.xml\n"
    "  qmx label read label.xml --id LBL1\n"
    "\n"
    "Exits 1 when the file cannot be read or written, holds no element with\n"
    "that id or only one cut short (each with its own message), or a text\n"
    "cannot be written in the encoding; 2 with a message when an argument is\n"
    "bad.\n";

int RunLabel(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    // ReadArguments checks every option against kOptions whichever action follows, and ReadLabel
    // narrows the set afterwards.
    const ParsedArguments parsed = ReadArguments("label", args, kOptions);
    const std::string action = parsed.operands.empty() ? "" : parsed.operands[0];
    if (action == "write") return WriteLabel(parsed, out, err);
    if (action == "read") return ReadLabel(parsed, out, err);
    // An empty or unknown action word is a usage error.
    throw BadArgument{"expected 'write [OPTIONS]' or 'read [--id ID] FILE' (see qmx label --help)"};
  } catch (const BadArgument& e) {
    // Only BadArgument is caught here, giving exit 2. The actions report file and encoding
    // failures themselves, with exit 1.
    err << "qmx label: " << e.message << "\n";
    return 2;
  }
}

}  // namespace

// Registers "label" with its usage text, its entry point and the options that take a value.
QMX_COMMAND("label", "write a text label's XML element, or read one back", kLabelUsage, &RunLabel,
            ValueOptionsOf(kOptions));

}  // namespace qmx::tool
