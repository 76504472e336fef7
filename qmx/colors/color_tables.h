// Named colour tables and the anchor palettes of the colour array.
//
// `PredefinedColors` lists the platform's standard colours: the sixteen
// basic colours, four further platform colours, then the special values
// (system colours $FF0000nn, clDefault, clNone). `AllQMXColors` and
// `AllQMXColorNames` are two parallel tables of 466 named colours: rows 0 to
// 18 the basic and platform colours, rows 19 to 465 the colours of the X
// Window System colour set in alphabetical order (generated from the X.Org
// rgb.txt by tools/gen_x11_colors.py). `X11Colors` holds the values of 145 of
// those names, the web colour set. Several values occur more than once
// ($00808080 is Gray and WebGray).
//
// The `ColorArray_*` tables are anchor colours for
// `TColorArray::FillByInterpolation`. `ObtainColorName` names a colour.
//
// All tables are constant data indexed from 0; values are `TColor` written
// as 0x00BBGGRR (red in the low byte).
#pragma once

#include <array>
#include <string_view>

#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// The platform's standard colours: 16 basic colours, money green, sky blue,
// cream, medium gray, then 27 special values.
inline constexpr std::array<TColor, 47> PredefinedColors = {{
    0x00000000, 0x00000080, 0x00008000, 0x00008080, 0x00800000, 0x00800080, 0x00808000, 0x00808080,
    0x00C0C0C0, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0x00C0DCC0, 0x00F0CAA6, 0x00F0FBFF, 0x00A4A0A0, 0xFF00000A, 0xFF000002, 0xFF00000C, 0xFF000001,
    0xFF00000F, 0xFF000014, 0xFF000010, 0xFF000012, 0xFF000009, 0x20000000, 0xFF000011, 0xFF00000D,
    0xFF00000E, 0xFF00000B, 0xFF000003, 0xFF000013, 0xFF000018, 0xFF000017, 0xFF000004, 0xFF000007,
    0x1FFFFFFF, 0xFF000000, 0xFF000015, 0xFF000016, 0xFF000005, 0xFF000006, 0xFF000008,
}};

// The colours of the web colour set (AliceBlue .. YellowGreen, 145 names in
// alphabetical order), each the value of the AllQMXColors row of that name.
extern const std::array<TColor, 145> X11Colors;

// 466 named colours; row i of AllQMXColorNames names row i of AllQMXColors.
extern const std::array<TColor, 466> AllQMXColors;
extern const std::array<std::u16string_view, 466> AllQMXColorNames;

// ---- Anchor palettes ---------------------------------------------------------

inline constexpr std::array<TColor, 11> ColorArray_Geo1 = {{
    0x00DED2BD, 0x00639F63, 0x0089BA88, 0x00A7CFAD, 0x00C5E5D2, 0x00CBF1F5,
    0x0096CEEA, 0x006CAED8, 0x003586BD, 0x00426594, 0x00F0FAFC,
}};

inline constexpr std::array<TColor, 11> ColorArray_Geo2 = {{
    0x00DFAE7F, 0x00DEB68C, 0x00E3BE9B, 0x00E2C9AD, 0x00DCCCBB, 0x0090BBAC,
    0x0099C9C6, 0x00A4D7DA, 0x00A1C8DA, 0x009AB6C5, 0x0096ACC8,
}};

inline constexpr std::array<TColor, 11> ColorArray_Geo3 = {{
    0x00FF8A2B, 0x00FF9C43, 0x00FFAF61, 0x00FFCA89, 0x00F9D1A8, 0x004AA885,
    0x005DCAC2, 0x0074EDF4, 0x006DC7F4, 0x005F9CC0, 0x005685C7,
}};

inline constexpr std::array<TColor, 11> ColorArray_Rainbow = {{
    0x00400020, 0x00800060, 0x00EF1200, 0x00F56E00, 0x00FFF400, 0x0000FF18,
    0x0000F6FF, 0x0000C1FF, 0x000013FF, 0x0000008D, 0x00000040,
}};

inline constexpr std::array<TColor, 7> ColorArray_Circle = {{
    0x000000FF, 0x0000FFFF, 0x0000FF00, 0x00FFFF00, 0x00FF0000, 0x00FF00FF, 0x000000FF,
}};

inline constexpr std::array<TColor, 7> ColorArray_MorgenStemning = {{
    0x00000000, 0x004E2F0E, 0x00742880, 0x00711BC2, 0x004C61EF, 0x002AFBFF, 0x00FFFFFF,
}};

inline constexpr std::array<TColor, 16> ColorArray_Contrast = {{
    0x00000000, 0x00FF0000, 0x00008000, 0x000000FF, 0x000080FF, 0x00808080, 0x00404080, 0x00FF00FF,
    0x00800000, 0x0000FF00, 0x00C5CD18, 0x00808000, 0x00FF0080, 0x0041E1EE, 0x00800080, 0x008000FF,
}};

// The name of the first AllQMXColors row equal to `color` as a full 32-bit
// value, or ColorToHexStr(color) when there is none (system colours, most
// RGB values): $00808080 gives "Gray", $00ABCDEF gives "00ABCDEF".
String ObtainColorName(TColor color);

}  // namespace qmx
