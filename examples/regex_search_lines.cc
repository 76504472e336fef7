// Regular-expression search: print the lines of a file that a TGrep pattern
// matches, with their numbers and the matched part.
//
//   usage: regex_search_lines PATTERN FILE [-i]
#include <iostream>

#include "qmx/qmx.h"

using namespace qmx;

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: regex_search_lines PATTERN FILE [-i]\n";
    return 2;
  }
  TGrep grep;
  grep.SetName(u"search");
  grep.SetIgnoreCase(argc == 4 && std::string(argv[3]) == "-i");
  grep.SetStopOnError(true);  // a bad pattern raises instead of searching with what compiled
  try {
    grep.SetRegExp(FromUtf8(argv[1]));  // a bad pattern raises EQMXStringlError
  } catch (const EQMXStringlError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }

  // The file is read line by line as UTF-8 text; a line ends at CR LF, LF
  // or CR.
  TextFile f(FromUtf8(argv[2]), teUtf8);
  try {
    f.Reset();
  } catch (const EInOutError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  int lineNumber = 0, matches = 0;
  String line;
  while (!f.Eof()) {
    f.ReadLn(line);
    ++lineNumber;
    if (!grep.MatchString(line)) continue;
    ++matches;
    // Positions are 1-based; MatchEndPos is the last matched character.
    const String found = line.substr(grep.MatchStartPos() - 1, grep.MatchEndPos() - grep.MatchStartPos() + 1);
    std::cout << lineNumber << ": " << ToUtf8(line) << "    [" << ToUtf8(found) << " at " << grep.MatchStartPos()
              << "]\n";
  }
  f.Close();
  std::cout << matches << " of " << lineNumber << " lines match\n";
  return matches > 0 ? 0 : 1;
}
