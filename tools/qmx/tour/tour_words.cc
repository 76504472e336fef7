// Tour step: words, tokens and the character scrambler.
#include <string>

#include "qmx/strings/scramble.h"
#include "qmx/strings/words.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

std::string Bracketed(StringView text) { return "[" + ToUtf8(text) + "]"; }

// The codes of a text as hexadecimal numbers, for scrambled text that holds
// control characters.
std::string HexCodes(StringView text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (Char c : text) {
    if (!out.empty()) out += ' ';
    if (c > 0xFF) out += std::string(1, kDigits[(c >> 12) & 15]) + kDigits[(c >> 8) & 15];
    out += kDigits[(c >> 4) & 15];
    out += kDigits[c & 15];
  }
  return out;
}

void RunWordsStep(TourContext& tour) {
  std::string report = "Words, tokens and the scrambler\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Counting words: only runs of two or more characters that a separator
  // follows are words.
  const String sample =
      u"The sample was measured at 20 \u00B0C (room temperature) and again after 2 h.\r\n"
      u"Results: see table 3, columns A-D.\r\n";
  const Integer words = CountWords(sample);
  note("sample text: " + Bracketed(sample.substr(0, sample.find(u'\r'))) + " ...");
  note("CountWords(sample) = " + std::to_string(words));
  // The, sample, was, measured, at, 20, °C (the degree sign is no
  // separator), room, temperature, and, again, after, Results, see, table,
  // columns; "2", "h", "3", "A" and "D" are single characters.
  tour.Check(words == 16, "CountWords counts the 16 words of the sample");
  tour.Check(CountWords(u"one two") == 1 && CountWords(u"one two.") == 2,
             "a word at the very end needs a separator after it");
  Integer startIx = 0;
  Integer endIx = 0;
  const String word = ExtractWordFromString(sample, 29, startIx, endIx);
  note("ExtractWordFromString(sample, 29) = " + Bracketed(word) + " at " + std::to_string(startIx) + ".." +
       std::to_string(endIx));
  tour.Check(word == u"20" && startIx == 28 && endIx == 29, "the word around a position");

  // Tokenising a parameter text; "\|" keeps a bar inside a piece.
  const String params = u"Text files|*.txt|Data a\\|b|*.dat;*.csv||last";
  TOpenStringArray tokens;
  const Integer n = Tokenize(params, u"|", u'\\', tokens);
  note("Tokenize(" + Bracketed(params) + ", \"|\", '\\') = " + std::to_string(n) + " tokens:");
  for (std::size_t i = 0; i < tokens.size(); ++i) note("  " + std::to_string(i) + ": " + Bracketed(tokens[i]));
  const TOpenStringArray expected = {u"Text files", u"*.txt", u"Data a|b", u"*.dat;*.csv", u"", u"last"};
  tour.Check(tokens == expected, "Tokenize keeps empty pieces and escaped delimiters");
  const String field = ExtractSubString(u"a,b,,c", 3, u",");
  note("ExtractSubString(\"a,b,,c\", 3, \",\") = " + Bracketed(field));
  tour.Check(field == u"c", "ExtractSubString counts empty fields");

  // Conversions.
  const String expanded = ExpandDiphthongs(u"\u00C4pfel und Gr\u00FC\u00DFe, \u00C4RGER");
  note("ExpandDiphthongs(\"\u00C4pfel und Gr\u00FC\u00DFe, \u00C4RGER\") = " + Bracketed(expanded));
  tour.Check(expanded == u"Aepfel und Gruesse, AERGER", "German special letters are expanded");
  const String hex = ProcessHexChars(u"A\\#41\\\\B");
  note("ProcessHexChars(\"A\\#41\\\\B\") = " + Bracketed(hex));
  tour.Check(hex == u"AA\\B", "backslash escapes are resolved");
  note("CapitalizeString(\"hello wORLD-x1y\") = " + Bracketed(CapitalizeString(u"hello wORLD-x1y")));
  note("ChangeCase(\"\u00C4rger\") = " + Bracketed(ChangeCase(u"\u00C4rger")));
  tour.Check(ChangeCase(u"\u00C4rger") == u"\u00E4RGER", "ChangeCase uses the locale's case tables");

  // Scrambling with the start-up tables, and the round trip.
  const String secret = u"Measured 2024-05-17, operator M\u00FCller";
  const String scrambled = Scramble(secret);
  const String restored = DeScramble(scrambled);
  note("Scramble(" + Bracketed(secret) + ") codes: " + HexCodes(scrambled));
  note("DeScramble(...) = " + Bracketed(restored));
  tour.Check(scrambled != secret && restored == secret, "DeScramble undoes Scramble");
  String all(256, u'\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<Char>(i);
  tour.Check(DeScramble(Scramble(all)) == all && Scramble(all)[0] == 0, "the round trip holds for all 256 codes");
  InitScramble(1);
  const String otherSeed = Scramble(secret);
  InitScramble(kDefaultScrambleSeed);
  tour.Check(otherSeed != scrambled && Scramble(secret) == scrambled,
             "another seed scrambles differently; the default seed restores the tables");

  tour.WriteFile("words.txt", report);
}

}  // namespace

QMX_TOUR_STEP(50, "Words, tokens and the scrambler", &RunWordsStep);

}  // namespace qmx::tool
