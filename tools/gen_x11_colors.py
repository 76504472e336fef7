#!/usr/bin/env python3
"""Writes qmx/colors/color_tables_rgb.cc, the large named-colour table.

The table has 466 rows. Rows 0 to 18 are the sixteen basic colours and three
further platform colours, with the values given below. Rows 19 to 465 are
named colours of the X Window System in case-insensitive alphabetical order;
their values come from the X.Org colour file rgb.txt (Debian package
x11-common: /usr/share/X11/rgb.txt), where a name is looked up without
regard to letter case and blanks ("LightGoldenRod" is "light goldenrod").
Nine names that the classic rgb.txt lacks get fixed values, and SkyBlue and
SkyBlue1 take the values the library has always used for them (the
platform's sky blue, and rgb.txt's "sky blue").

The same file also holds X11Colors: the values of 145 rows of the large
table, picked by name.

Values are written as TColor literals 0x00BBGGRR (red in the low byte).

Usage: tools/gen_x11_colors.py [RGB_TXT [OUTPUT]]
       (defaults: /usr/share/X11/rgb.txt and the file in the tree)
"""

import pathlib
import sys

DEFAULT_RGB_TXT = pathlib.Path("/usr/share/X11/rgb.txt")
DEFAULT_OUTPUT = (pathlib.Path(__file__).resolve().parent.parent / "qmx" / "colors" /
                  "color_tables_rgb.cc")

# Rows 0..18: (name, TColor).
BASE_ROWS = [
    ("Black", 0x000000), ("Maroon", 0x000080), ("Green", 0x008000),
    ("Olive", 0x008080), ("Navy", 0x800000), ("Purple", 0x800080),
    ("Teal", 0x808000), ("Gray", 0x808080), ("Silver", 0xC0C0C0),
    ("Red", 0x0000FF), ("Lime", 0x00FF00), ("Yellow", 0x00FFFF),
    ("Blue", 0xFF0000), ("Fuchsia", 0xFF00FF), ("Aqua", 0xFFFF00),
    ("White", 0xFFFFFF), ("MoneyGreen", 0xC0DCC0), ("Cream", 0xF0FBFF),
    ("MedGray", 0xA4A0A0),
]

# Rows 19..465, in this order.
X11_NAMES = [
    "AliceBlue", "AntiqueWhite", "AntiqueWhite1", "AntiqueWhite2",
    "AntiqueWhite3", "AntiqueWhite4", "Aquamarine", "Aquamarine1",
    "Aquamarine2", "Aquamarine3", "Aquamarine4", "Azure", "Azure1", "Azure2",
    "Azure3", "Azure4", "Beige", "Bisque", "Bisque1", "Bisque2", "Bisque3",
    "Bisque4", "BlanchedAlmond", "Blue1", "Blue2", "Blue3", "Blue4",
    "BlueViolet", "Bronze", "Brown", "Brown1", "Brown2", "Brown3", "Brown4",
    "BurlyWood", "BurlyWood1", "BurlyWood2", "BurlyWood3", "BurlyWood4",
    "CadetBlue", "CadetBlue1", "CadetBlue2", "CadetBlue3", "CadetBlue4",
    "Carbon", "Chartreuse", "Chartreuse1", "Chartreuse2", "Chartreuse3",
    "Chartreuse4", "Chocolate", "Chocolate1", "Chocolate2", "Chocolate3",
    "Chocolate4", "Coral", "Coral1", "Coral2", "Coral3", "Coral4",
    "CornflowerBlue", "CornSilk", "CornSilk1", "CornSilk2", "CornSilk3",
    "CornSilk4", "Crimson", "Cyan", "Cyan1", "Cyan2", "Cyan3", "Cyan4",
    "DarkBlue", "DarkCyan", "DarkGoldenRod", "DarkGoldenRod1",
    "DarkGoldenRod2", "DarkGoldenRod3", "DarkGoldenRod4", "DarkGray",
    "DarkGreen", "DarkKhaki", "DarkMagenta", "DarkOliveGreen",
    "DarkOliveGreen1", "DarkOliveGreen2", "DarkOliveGreen3", "DarkOliveGreen4",
    "DarkOrange", "DarkOrange1", "DarkOrange2", "DarkOrange3", "DarkOrange4",
    "DarkOrchid", "DarkOrchid1", "DarkOrchid2", "DarkOrchid3", "DarkOrchid4",
    "DarkRed", "DarkSalmon", "DarkSeaGreen", "DarkSeaGreen1", "DarkSeaGreen2",
    "DarkSeaGreen3", "DarkSeaGreen4", "DarkSlateBlue", "DarkSlateGray",
    "DarkSlateGray1", "DarkSlateGray2", "DarkSlateGray3", "DarkSlateGray4",
    "DarkTurquoise", "DarkViolet", "DeepPink", "DeepPink1", "DeepPink2",
    "DeepPink3", "DeepPink4", "DeepSkyBlue", "DeepSkyBlue1", "DeepSkyBlue2",
    "DeepSkyBlue3", "DeepSkyBlue4", "DimGray", "DodgerBlue", "DodgerBlue1",
    "DodgerBlue2", "DodgerBlue3", "DodgerBlue4", "FireBrick", "FireBrick1",
    "FireBrick2", "FireBrick3", "FireBrick4", "FloralWhite", "ForestGreen",
    "Gainsboro", "GhostWhite", "Gold", "Gold1", "Gold2", "Gold3", "Gold4",
    "GoldenRod", "GoldenRod1", "GoldenRod2", "GoldenRod3", "GoldenRod4",
    "Green1", "Green2", "Green3", "Green4", "GreenYellow", "HoneyDew",
    "HoneyDew1", "HoneyDew2", "HoneyDew3", "HoneyDew4", "HotPink", "HotPink1",
    "HotPink2", "HotPink3", "HotPink4", "IndianRed", "IndianRed1",
    "IndianRed2", "IndianRed3", "IndianRed4", "Indigo", "Ivory", "Ivory1",
    "Ivory2", "Ivory3", "Ivory4", "Khaki", "Khaki1", "Khaki2", "Khaki3",
    "Khaki4", "Lavender", "LavenderBlush", "LavenderBlush1", "LavenderBlush2",
    "LavenderBlush3", "LavenderBlush4", "LawnGreen", "LemonChiffon",
    "LemonChiffon1", "LemonChiffon2", "LemonChiffon3", "LemonChiffon4",
    "LightBlue", "LightBlue1", "LightBlue2", "LightBlue3", "LightBlue4",
    "LightCoral", "LightCyan", "LightCyan1", "LightCyan2", "LightCyan3",
    "LightCyan4", "LightGoldenRod", "LightGoldenRod1", "LightGoldenRod2",
    "LightGoldenRod3", "LightGoldenRod4", "LightGoldenRodYellow", "LightGray",
    "LightGreen", "LightPink", "LightPink1", "LightPink2", "LightPink3",
    "LightPink4", "LightSalmon", "LightSalmon1", "LightSalmon2",
    "LightSalmon3", "LightSalmon4", "LightSeaGreen", "LightSkyBlue",
    "LightSkyBlue1", "LightSkyBlue2", "LightSkyBlue3", "LightSkyBlue4",
    "LightSlateBlue", "LightSlateGray", "LightSteelBlue", "LightSteelBlue1",
    "LightSteelBlue2", "LightSteelBlue3", "LightSteelBlue4", "LightYellow",
    "LightYellow1", "LightYellow2", "LightYellow3", "LightYellow4",
    "LimeGreen", "Linen", "Magenta", "Magenta1", "Magenta2", "Magenta3",
    "Magenta4", "Maroon1", "Maroon2", "Maroon3", "Maroon4", "MediumAquamarine",
    "MediumBlue", "MediumOrchid", "MediumOrchid1", "MediumOrchid2",
    "MediumOrchid3", "MediumOrchid4", "MediumPurple", "MediumPurple1",
    "MediumPurple2", "MediumPurple3", "MediumPurple4", "MediumSeaGreen",
    "MediumSlateBlue", "MediumSpringGreen", "MediumTurquoise",
    "MediumVioletRed", "MidnightBlue", "MintCream", "MistyRose", "MistyRose1",
    "MistyRose2", "MistyRose3", "MistyRose4", "Moccasin", "NavajoWhite",
    "NavajoWhite1", "NavajoWhite2", "NavajoWhite3", "NavajoWhite4", "NavyBlue",
    "OldLace", "OliveDrab", "OliveDrab1", "OliveDrab2", "OliveDrab3",
    "OliveDrab4", "Orange", "Orange1", "Orange2", "Orange3", "Orange4",
    "OrangeRed", "OrangeRed1", "OrangeRed2", "OrangeRed3", "OrangeRed4",
    "Orchid", "Orchid1", "Orchid2", "Orchid3", "Orchid4", "PaleGoldenRod",
    "PaleGreen", "PaleGreen1", "PaleGreen2", "PaleGreen3", "PaleGreen4",
    "PaleTurquoise", "PaleTurquoise1", "PaleTurquoise2", "PaleTurquoise3",
    "PaleTurquoise4", "PaleVioletRed", "PaleVioletRed1", "PaleVioletRed2",
    "PaleVioletRed3", "PaleVioletRed4", "PapayaWhip", "PeachPuff",
    "PeachPuff1", "PeachPuff2", "PeachPuff3", "PeachPuff4", "Peru", "Pink",
    "Pink1", "Pink2", "Pink3", "Pink4", "Plum", "Plum1", "Plum2", "Plum3",
    "Plum4", "PowderBlue", "Purple1", "Purple2", "Purple3", "Purple4",
    "RebeccaPurple", "Red1", "Red2", "Red3", "Red4", "RosyBrown", "RosyBrown1",
    "RosyBrown2", "RosyBrown3", "RosyBrown4", "RoyalBlue", "RoyalBlue1",
    "RoyalBlue2", "RoyalBlue3", "RoyalBlue4", "SaddleBrown", "Salmon",
    "Salmon1", "Salmon2", "Salmon3", "Salmon4", "SandyBrown", "SeaGreen",
    "SeaGreen1", "SeaGreen2", "SeaGreen3", "SeaGreen4", "SeaShell",
    "SeaShell1", "SeaShell2", "SeaShell3", "SeaShell4", "Sienna", "Sienna1",
    "Sienna2", "Sienna3", "Sienna4", "SkyBlue", "SkyBlue1", "SkyBlue2",
    "SkyBlue3", "SkyBlue4", "SlateBlue", "SlateBlue1", "SlateBlue2",
    "SlateBlue3", "SlateBlue4", "SlateGray", "SlateGray1", "SlateGray2",
    "SlateGray3", "SlateGray4", "Snow", "Snow1", "Snow2", "Snow3", "Snow4",
    "SpringGreen", "SpringGreen1", "SpringGreen2", "SpringGreen3",
    "SpringGreen4", "SteelBlue", "SteelBlue1", "SteelBlue2", "SteelBlue3",
    "SteelBlue4", "Tan", "Tan1", "Tan2", "Tan3", "Tan4", "Thistle", "Thistle1",
    "Thistle2", "Thistle3", "Thistle4", "Tomato", "Tomato1", "Tomato2",
    "Tomato3", "Tomato4", "Turquoise", "Turquoise1", "Turquoise2",
    "Turquoise3", "Turquoise4", "Violet", "VioletRed", "VioletRed1",
    "VioletRed2", "VioletRed3", "VioletRed4", "WebGray", "WebGreen",
    "WebMaroon", "WebPurple", "Wheat", "Wheat1", "Wheat2", "Wheat3", "Wheat4",
    "WhiteSmoke", "Yellow1", "Yellow2", "Yellow3", "Yellow4", "YellowGreen"
]

# Rows whose names are not in the classic rgb.txt, and the two rows that
# keep the library's own values.
FIXED_VALUES = {
    "Bronze": 0x778899, "Carbon": 0x222222, "Crimson": 0x3C14DC,
    "Indigo": 0x82004B, "RebeccaPurple": 0x993366, "WebGray": 0x808080,
    "WebGreen": 0x008000, "WebMaroon": 0x000080, "WebPurple": 0x800080,
    "SkyBlue": 0xF0CAA6, "SkyBlue1": 0xEBCE87,
}

# The names whose values make up X11Colors, in order.
X11_COLOR_SET = [
    "AliceBlue", "AntiqueWhite", "Aqua", "Aquamarine", "Azure", "Beige",
    "Bisque", "Black", "BlanchedAlmond", "Blue", "BlueViolet", "Brown",
    "BurlyWood", "CadetBlue", "Chartreuse", "Chocolate", "Coral",
    "CornflowerBlue", "CornSilk", "Crimson", "Cyan", "DarkBlue", "DarkCyan",
    "DarkGoldenRod", "DarkGray", "DarkGreen", "DarkKhaki", "DarkMagenta",
    "DarkOliveGreen", "DarkOrange", "DarkOrchid", "DarkRed", "DarkSalmon",
    "DarkSeaGreen", "DarkSlateBlue", "DarkSlateGray", "DarkTurquoise",
    "DarkViolet", "DeepPink", "DeepSkyBlue", "DimGray", "DodgerBlue",
    "FireBrick", "FloralWhite", "ForestGreen", "Fuchsia", "Gainsboro",
    "GhostWhite", "Gold", "GoldenRod", "Gray", "Green", "GreenYellow",
    "HoneyDew", "HotPink", "IndianRed", "Indigo", "Ivory", "Khaki", "Lavender",
    "LavenderBlush", "LawnGreen", "LemonChiffon", "LightBlue", "LightCoral",
    "LightCyan", "LightGoldenRod", "LightGray", "LightGreen", "LightPink",
    "LightSalmon", "LightSeaGreen", "LightSkyBlue", "LightSlateBlue",
    "LightSlateGray", "LightSteelBlue", "LightYellow", "Lime", "LimeGreen",
    "Linen", "Magenta", "Maroon", "MediumAquamarine", "MediumBlue",
    "MediumOrchid", "MediumPurple", "MediumSeaGreen", "MediumSlateBlue",
    "MediumSpringGreen", "MediumTurquoise", "MediumVioletRed", "MidnightBlue",
    "MintCream", "MistyRose", "Moccasin", "NavajoWhite", "Navy", "OldLace",
    "Olive", "OliveDrab", "Orange", "OrangeRed", "Orchid", "PaleGoldenRod",
    "PaleGreen", "PaleTurquoise", "PaleVioletRed", "PapayaWhip", "PeachPuff",
    "Peru", "Pink", "Plum", "PowderBlue", "Purple", "RebeccaPurple", "Red",
    "RosyBrown", "RoyalBlue", "SaddleBrown", "Salmon", "SandyBrown",
    "SeaGreen", "SeaShell", "Sienna", "Silver", "SkyBlue", "SlateBlue",
    "SlateGray", "Snow", "SpringGreen", "SteelBlue", "Tan", "Thistle",
    "Tomato", "Turquoise", "Violet", "WebGray", "WebGreen", "WebMaroon",
    "WebPurple", "Wheat", "White", "WhiteSmoke", "Yellow", "YellowGreen"
]

ROWS = 466
X11_SET_SIZE = 145


def normalised(name):
    return name.replace(" ", "").lower()


def read_rgb_txt(path):
    """Maps each normalised name of rgb.txt to its TColor value."""
    colours = {}
    with open(path, encoding="ascii") as f:
        for lineno, line in enumerate(f, 1):
            if not line.strip() or line.startswith("!"):
                continue
            parts = line.split(None, 3)
            if len(parts) < 4:
                sys.exit(f"{path}:{lineno}: not a colour line: {line!r}")
            r, g, b = (int(p) for p in parts[:3])
            if not all(0 <= c <= 255 for c in (r, g, b)):
                sys.exit(f"{path}:{lineno}: channel out of range")
            key = normalised(parts[3].strip())
            value = r | (g << 8) | (b << 16)
            if colours.get(key, value) != value:
                sys.exit(f"{path}:{lineno}: {key} has two different values")
            colours[key] = value
    return colours


def build_rows(colours):
    rows = list(BASE_ROWS)
    for name in X11_NAMES:
        if name in FIXED_VALUES:
            rows.append((name, FIXED_VALUES[name]))
        elif normalised(name) in colours:
            rows.append((name, colours[normalised(name)]))
        else:
            sys.exit(f"{name} is missing from rgb.txt")
    if len(rows) != ROWS:
        sys.exit(f"{len(rows)} rows instead of {ROWS}")
    if len({normalised(n) for n, _ in rows}) != ROWS:
        sys.exit("two rows have the same name")
    if [n.lower() for n in X11_NAMES] != sorted(n.lower() for n in X11_NAMES):
        sys.exit("rows 19..465 are not in alphabetical order")
    return rows


def write(out, rows):
    by_name = {n: v for n, v in rows}
    x11 = []
    for name in X11_COLOR_SET:
        if name not in by_name:
            sys.exit(f"X11Colors: {name} is not a row of the table")
        x11.append((name, by_name[name]))
    if len(x11) != X11_SET_SIZE:
        sys.exit(f"X11Colors has {len(x11)} entries instead of {X11_SET_SIZE}")

    lines = [
        "// GENERATED by tools/gen_x11_colors.py from the X.Org rgb.txt -- do not edit",
        "// by hand; change the script and run it again.",
        "//",
        "// Values are TColor literals 0x00BBGGRR (red in the low byte).",
        '#include "qmx/colors/color_tables.h"',
        "",
        "namespace qmx {",
        "",
        f"constexpr std::array<TColor, {ROWS}> AllQMXColors = {{{{",
    ]
    for i, (name, value) in enumerate(rows):
        lines.append(f"    0x{value:08X},  // {i:3d} {name}")
    lines += [
        "}};",
        "",
        f"constexpr std::array<std::u16string_view, {ROWS}> AllQMXColorNames = {{{{",
    ]
    for i, (name, _) in enumerate(rows):
        lines.append(f'    u"{name}",  // {i}')
    lines += [
        "}};",
        "",
        f"constexpr std::array<TColor, {X11_SET_SIZE}> X11Colors = {{{{",
    ]
    for i, (name, value) in enumerate(x11):
        lines.append(f"    0x{value:08X},  // {i:3d} {name}")
    lines += ["}};", "", "}  // namespace qmx", ""]
    out.write_text("\n".join(lines), encoding="ascii")


def main(argv):
    rgb_txt = pathlib.Path(argv[1]) if len(argv) > 1 else DEFAULT_RGB_TXT
    output = pathlib.Path(argv[2]) if len(argv) > 2 else DEFAULT_OUTPUT
    write(output, build_rows(read_rgb_txt(rgb_txt)))


if __name__ == "__main__":
    main(sys.argv)
