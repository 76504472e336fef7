// qmx color and qmx palette: the colour conversions, the named colours and
// the colour-array file format from the command line.
#include <charconv>
#include <cstdint>
#include <exception>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "qmx/colors/color_array.h"
#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

// Drops blanks and lowers only ASCII A to Z: "Sky Blue" becomes "skyblue". Other bytes stay as
// they are, so non-ASCII letters still compare case-sensitively.
std::string Folded(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == ' ') continue;
    r += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return r;
}

std::string Narrow(const String& s) { return ToUtf8(s); }

// "$00BBGGRR": the colour's full 32-bit value in the library's notation.
std::string DollarHex(TColor c) { return "$" + Narrow(ColorToHexStr(c)); }

// "#RRGGBB": the RGB part in the web notation.
std::string WebHex(TColor c) { return "#" + Narrow(ColorToHexStr(ReverseRGBColor(c))).substr(2); }

// All HSI, CMY and CMYK figures go through this, so they share one number format.
std::string Number(double v) { return Narrow(FloatToStrGeneral(v, 6)); }

// Returns true for an empty view, so each caller checks the length itself.
bool AllHexDigits(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A colour given as $BBGGRR (up to eight hexadecimal digits: the full
// 32-bit value), as #RRGGBB, or as a name of the named table (any letter
// case, blanks ignored: "sky blue" is SkyBlue).
TColor ParseColor(const std::string& text) {
  // After the 1 to 8 digits are checked, the whole text, "$" included, is handed to HexStrToColor.
  if (!text.empty() && text[0] == '$') {
    const std::string_view digits = std::string_view(text).substr(1);
    if (digits.empty() || digits.size() > 8 || !AllHexDigits(digits)) {
      throw BadArgument{"bad colour '" + text + "': after $ come 1 to 8 hexadecimal digits ($BBGGRR)"};
    }
    return HexStrToColor(FromUtf8(text));
  }
  // Web notation puts red first, so the six digits are read as $RRGGBB and then reversed:
  // "#FF8000" is read as $FF8000 and becomes $0080FF.
  if (!text.empty() && text[0] == '#') {
    const std::string_view digits = std::string_view(text).substr(1);
    if (digits.size() != 6 || !AllHexDigits(digits)) {
      throw BadArgument{"bad colour '" + text + "': after # come exactly 6 hexadecimal digits (#RRGGBB)"};
    }
    return ReverseRGBColor(HexStrToColor(FromUtf8(digits)));
  }
  // A linear scan that folds every table name on each call; the first match returns the colour at
  // the same index, so the name and colour tables must stay parallel.
  const std::string key = Folded(text);
  for (std::size_t i = 0; i < AllQMXColorNames.size(); ++i) {
    if (Folded(Narrow(String(AllQMXColorNames[i]))) == key) return AllQMXColors[i];
  }
  throw BadArgument{"unknown colour '" + text + "': give $BBGGRR, #RRGGBB or a colour name such as SkyBlue"};
}

void PrintColorInfo(TColor c, std::ostream& out) {
  const Integer r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  out << "name:       " << Narrow(ObtainColorName(c)) << "\n";
  out << "value:      " << DollarHex(c) << "  (" << WebHex(c) << ")\n";
  // Any bit above the low 24 counts as special, for example $FF00000F.
  if ((c >> 24) != 0) out << "note:       a special value; the conversions use its low 24 bits\n";
  out << "RGB:        " << r << " " << g << " " << b << "\n";
  double hue, sat, intens;
  // A negative hue is printed as "undefined" instead of a number.
  RGBtoHSI(r, g, b, hue, sat, intens);
  out << "HSI:        hue " << (hue < 0 ? std::string("undefined") : Number(hue)) << ", saturation " << Number(sat)
      << ", intensity " << Number(intens) << "\n";
  double cy, ma, ye, k;
  // The channels are narrowed to Byte for RGBtoCMY.
  RGBtoCMY(static_cast<Byte>(r), static_cast<Byte>(g), static_cast<Byte>(b), cy, ma, ye);
  out << "CMY:        " << Number(cy) << " " << Number(ma) << " " << Number(ye) << "\n";
  // cy, ma and ye are printed again after this call, so the CMYK line shows whatever values
  // CMYtoCMYK leaves in them, next to k.
  CMYtoCMYK(cy, ma, ye, k);
  out << "CMYK:       " << Number(cy) << " " << Number(ma) << " " << Number(ye) << " " << Number(k) << "\n";
  const Integer grey = ColorToGray(c);
  out << "grey:       " << grey << "  (" << DollarHex(ColorToGrayColor(c)) << ")\n";
}

constexpr const char* kColorUsage =
    "usage: qmx color info VALUE\n"
    "       qmx color wavelength NM [GAMMA]\n"
    "\n"
    "info        prints the colour's name (from the table of 466 named colours, or\n"
    "            its hexadecimal value when it has none), its hexadecimal forms,\n"
    "            RGB channels, HSI (hexcone hue in degrees, saturation, intensity),\n"
    "            CMY, CMYK and grey level.\n"
    "wavelength  prints the display colour of light of NM nanometres (black\n"
    "            outside 380..779), each channel 255 x (F x base)^GAMMA, GAMMA 0.8\n"
    "            unless given.\n"
    "\n"
    "VALUE is $BBGGRR (the library's notation, red in the low byte; up to eight\n"
    "digits, so system colours such as $FF00000F can be given), #RRGGBB (the web\n"
    "notation) or a colour name in any letter case (\"SkyBlue\", \"sky blue\").\n"
    "\n"
    "examples:\n"
    "  qmx color info '#FF8000'\n"
    "  qmx color info LightGoldenRod\n"
    "  qmx color wavelength 550 1     prints $0000FF92 (#92FF00)\n"
    "\n"
    "Exits 2 with a message on standard error when an argument is bad.\n";

int RunColor(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    if (args.size() == 2 && args[0] == "info") {
      PrintColorInfo(ParseColor(args[1]), out);
      return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "wavelength") {
      // NM and GAMMA are parsed inside the same try, and GAMMA falls back to 0.8 when only NM is
      // given.
      const Integer nm = ParseInteger(args[1], "NM");
      const double gamma = args.size() == 3 ? ParseDouble(args[2], "GAMMA") : 0.8;
      const TColor c = WavelengthToColor(nm, gamma);
      out << DollarHex(c) << " (" << WebHex(c) << ")  RGB " << RedOf(c) << " " << GreenOf(c) << " " << BlueOf(c)
          << "  " << Narrow(ObtainColorName(c)) << "\n";
      return 0;
    }
    // Reached by every other shape, including "info" with a wrong count or "wavelength" with four
    // words.
    throw BadArgument{"expected 'info VALUE' or 'wavelength NM [GAMMA]' (see qmx color --help)"};
  } catch (const BadArgument& e) {
    err << "qmx color: " << e.message << "\n";
    return 2;
  }
}

// ---- qmx palette ---------------------------------------------------------------

struct Palette {
  // Matched after folding, so the spelling here is only for messages.
  const char* name;
  // The anchor colours FillByInterpolation spreads over the array.
  std::span<const TColor> colors;
};

// Names are folded before comparing, so their letter case here does not affect lookup.
const Palette kPalettes[] = {
    {"Geo1", ColorArray_Geo1},       {"Geo2", ColorArray_Geo2},   {"Geo3", ColorArray_Geo3},
    {"Rainbow", ColorArray_Rainbow}, {"Circle", ColorArray_Circle}, {"MorgenStemning", ColorArray_MorgenStemning},
    {"Contrast", ColorArray_Contrast},
};

const Palette& FindPalette(const std::string& name) {
  std::string key = Folded(name);
  // "colorarray_" has 11 characters; stripping it after folding lets "ColorArray_Rainbow" find
  // Rainbow.
  if (key.rfind("colorarray_", 0) == 0) key = key.substr(11);
  for (const Palette& p : kPalettes) {
    if (Folded(p.name) == key) return p;
  }
  throw BadArgument{"unknown palette '" + name + "'; the palettes are Geo1, Geo2, Geo3, Rainbow, Circle, " +
                    "MorgenStemning and Contrast"};
}

int ShowPalette(const std::string& file, EncodingChoice choice, std::ostream& out, std::ostream& err) {
  const String name = FromUtf8(file);
  TColorArray colors;
  long long first = 0, last = 0;
  try {
    TextFile f(name, EncodingOfFile(choice, name));
    // The first Reset reads only the header line; if its fields do not parse, last stays 0 and no
    // entry is listed.
    f.Reset();
    // The entry range as the file states it, so that only the entries it
    // holds are listed.
    std::istringstream fields(ToUtf8(f.ReadLn()));
    fields >> first >> last;
    // Rewinds again so that ReadFromOpenTextFile sees the header itself.
    f.Reset();
    const bool read = colors.ReadFromOpenTextFile(f, true);
    f.Close();
    if (!read) {
      err << "qmx palette: cannot read '" << file << "' as a colour-array file\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << "qmx palette: " << DescribeError(e, file) << "\n";
    return 1;
  }
  // Only the lower bound is clamped: a header "0 5" lists entries 1..5, while last is used as
  // read.
  if (first < 1) first = 1;
  out << "entries " << first << ".." << last << " of '" << file << "'\n";
  for (long long ix = first; ix <= last; ++ix) {
    const TColor c = colors.ColorElem(static_cast<Integer>(ix));
    const String colorName = ObtainColorName(c);
    out << ix << "  " << DollarHex(c) << "  " << WebHex(c);
    // A colour without a name gets its hex value as its name, so this comparison keeps that value
    // from being printed twice.
    if (colorName != ColorToHexStr(c)) out << "  " << Narrow(colorName);
    out << "\n";
  }
  return 0;
}

// args are the operands: [1] the palette name, [2] SIZE, [3] LEVELS when given.
int MakePalette(const Args& args, TTextEncoding encoding, std::ostream& out) {
  const Palette& palette = FindPalette(args[1]);
  const Integer size = ParseInteger(args[2], "SIZE");
  // SIZE is checked against the array's file limit before Resize allocates anything.
  if (size < 1 || size > TColorArray::kMaxFileEntries) {
    throw BadArgument{"SIZE must be 1.." + std::to_string(TColorArray::kMaxFileEntries) + ", not " + args[2]};
  }
  const Integer levels = args.size() == 4 ? ParseInteger(args[3], "LEVELS") : 0;
  // args[3] is read only when levels is negative, which needs a fourth operand, so the index
  // exists.
  if (levels < 0) throw BadArgument{"LEVELS must be 0 (smooth) or more, not " + args[3]};

  TColorArray colors;
  colors.Resize(size);
  colors.FillByInterpolation(levels, palette.colors);
  // The palette is built in memory, in the array's file format (the header
  // "FIRST LAST", then eight hexadecimal digits per entry, CR LF), and goes
  // to standard output block by block: no temporary file is involved.
  TMemoryStream block;
  // Writes what the block holds and empties it, so the block never holds more than one flush's
  // worth.
  auto send = [&block, &out] {
    out.write(reinterpret_cast<const char*>(block.Memory()), static_cast<std::streamsize>(block.Size()));
    block.Clear();
  };
  auto writeLine = [&](const String& line) {
    const std::string text = EncodeText(line, encoding) + "\r\n";
    block.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // Flushes once 65536 bytes have gathered, so memory stays bounded for the largest SIZE.
    if (block.Size() >= 1 << 16) send();
  };
  // The header always states the range 1..SIZE.
  writeLine(IntToStr(1) + u" " + IntToStr(size));
  for (Integer ix = 1; ix <= size; ++ix) writeLine(ColorToHexStr(colors.ColorElem(ix)));
  // Sends the remainder below 64 KiB that the last line left behind.
  send();
  return 0;
}

constexpr const char* kPaletteUsage =
    "usage: qmx palette [--encoding E] show FILE\n"
    "       qmx palette [--encoding E] make NAME SIZE [LEVELS]\n"
    "\n"
    "show  reads a colour-array file and lists the entries it holds: number,\n"
    "      $BBGGRR value, #RRGGBB and the colour's name if it has one.\n"
    "make  writes the colour-array file of an anchor palette spread over SIZE\n"
    "      entries to standard output. LEVELS > 0 makes that many bands of\n"
    "      constant colour; 0 (the default) blends smoothly.\n"
    "\n"
    "NAME is one of Geo1, Geo2, Geo3, Rainbow, Circle, MorgenStemning, Contrast\n"
    "(any letter case). SIZE is 1..16777216.\n"
    "\n"
    "The file format: a first line \"FIRST LAST\" (entry numbers in decimal),\n"
    "then one line per entry with eight upper-case hexadecimal digits of its\n"
    "value ($BBGGRR without the $); lines end with CR LF.\n"
    "\n"
    "--encoding E is auto (the default), utf8 or cp1252. make writes the\n"
    "library's bytes, Windows-1252, unless utf8 is given (a palette file holds\n"
    "only ASCII, which is the same in both). show reads FILE as UTF-8 when it\n"
    "starts with a UTF-8 byte-order mark or its first 64 KiB are valid UTF-8,\n"
    "as Windows-1252 otherwise; a byte-order mark is skipped. After -- every\n"
    "argument is an operand.\n"
    "\n"
    "example:\n"
    "  qmx palette make Rainbow 256 8 > rainbow.pal && qmx palette show rainbow.pal\n"
    "\n"
    "Exits 1 when the file cannot be read or written, 2 on a usage error.\n";

constexpr Option kPaletteOptions[] = {kEncodingOption};

// Any BadArgument from parsing, palette lookup or the SIZE and LEVELS checks ends here with exit
// 2; file errors in show exit 1 on their own.
int RunPalette(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    const ParsedArguments parsed = ReadArguments("palette", args, kPaletteOptions);
    const EncodingChoice choice = EncodingChoiceOf(parsed);
    const Args& ops = parsed.operands;
    if (ops.size() == 2 && ops[0] == "show") return ShowPalette(ops[1], choice, out, err);
    if ((ops.size() == 3 || ops.size() == 4) && ops[0] == "make") {
      // With no input file to inspect, make takes its encoding from EncodingOfStoredFormat instead
      // of EncodingOfFile.
      return MakePalette(ops, EncodingOfStoredFormat(choice), out);
    }
    throw BadArgument{"expected 'show FILE' or 'make NAME SIZE [LEVELS]' (see qmx palette --help)"};
  } catch (const BadArgument& e) {
    err << "qmx palette: " << e.message << "\n";
    return 2;
  }
}

}  // namespace

QMX_COMMAND("color", "colour conversions, names and the colour of a wavelength", kColorUsage, &RunColor);
// The palette command passes its value options, while color takes none.
QMX_COMMAND("palette", "show or make colour-array (palette) files", kPaletteUsage, &RunPalette,
            ValueOptionsOf(kPaletteOptions));

}  // namespace qmx::tool
