// Text tools: the TGrep engine with match objects and iteration, number
// formatting, words and tokens, and the scrambler.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "python/bind_common.h"
#include "qmx/strings/format.h"
#include "qmx/strings/grep.h"
#include "qmx/strings/scramble.h"
#include "qmx/strings/words.h"

namespace qmx::python {

namespace {

// One match: 1-based first and last position (last = first - 1 for an
// empty match) and the matched text.
struct GrepMatch {
  Integer start = 0;
  Integer end = 0;
  py::str text;
  // Holds the very str object the caller passed, not a converted copy, so match.string is that
  // object.
  py::str string;  // the text searched
};

// Wraps one TGrep engine. Stop-on-error stays on outside SetPattern, so a pattern that does not
// compile throws EQMXStringlError, which SetPattern turns into GrepError. The search start
// position is engine state shared by every method, so each search sets it before matching.
class PyGrep {
 public:
  // If the first pattern does not compile, GrepError leaves the constructor and no object is
  // created.
  PyGrep(const py::object& pattern, bool ignoreCase) {
    grep_.SetStopOnError(true);
    grep_.SetIgnoreCase(ignoreCase);
    SetPattern(pattern);
  }

  py::str Pattern() const { return TextToPy(grep_.RegExp()); }

  // Compiles `pattern`; when it does not compile, GrepError is raised and
  // the previous pattern is compiled again, so the object never searches
  // with half a pattern.
  void SetPattern(const py::object& pattern) {
    const String text = TextFromPy(pattern);
    const String previous = grep_.RegExp();
    try {
      grep_.SetRegExp(text);
    } catch (const EQMXStringlError& e) {
      // The number is taken before the previous pattern is compiled again, so it describes the
      // failed pattern and not the restored one.
      const Integer number = grep_.LastError();
      // Stop-on-error is switched off while restoring, so compiling the previous pattern cannot
      // throw again inside this handler; it is switched back on before raising.
      grep_.SetStopOnError(false);
      grep_.SetRegExp(previous);
      grep_.SetStopOnError(true);
      py::dict attributes;
      attributes["number"] = number;
      attributes["text"] = TextToPy(GrepErrorText(number));
      RaiseWith(Errors().GrepError, e.what(), attributes);
    }
  }

  bool IgnoreCase() const { return grep_.IgnoreCase(); }
  void SetIgnoreCase(bool value) { grep_.SetIgnoreCase(value); }
  Integer ItemCount() const { return grep_.NrOfRegExpTokens(); }

  // The first match in `text` at or after position `start` (1-based).
  std::optional<GrepMatch> Search(const py::str& text, Integer start) {
    // The original str goes along with the converted text so that the match's string is the
    // caller's object.
    const String s = TextFromPy(text);
    return SearchIn(s, text, start);
  }

  bool Matches(const py::handle& text) {
    const String s = TextFromPy(text);
    // The start is reset to 1 because an earlier search or findall may have left the engine's
    // start further on; without the reset, match_string could miss an occurrence near the front.
    grep_.SetSearchStartPos(1);
    return grep_.MatchString(s);
  }

  py::list Matching(const py::iterable& lines) {
    py::list result;
    // The start is set once for all lines. The original items, not their converted copies, are
    // appended, so the caller gets its own objects back in order.
    grep_.SetSearchStartPos(1);
    String s;
    for (py::handle line : lines) {
      s = TextFromPy(line);
      if (grep_.MatchString(s)) result.append(line);
    }
    return result;
  }

  std::vector<GrepMatch> FindAll(const py::str& text, Integer start) {
    const String s = TextFromPy(text);
    std::vector<GrepMatch> all;
    ForEachMatch(s, text, start, [&](GrepMatch m) {
      all.push_back(std::move(m));
      return true;
    });
    return all;
  }

  // Positions below 1 are clamped to 1. The matched text is cut with a 0-based substr: a match at
  // 3..5 gives substr(2, 3). An empty match has end = start - 1, so its length is 0 and its text
  // is ''.
  std::optional<GrepMatch> SearchIn(const String& s, const py::str& original, Integer start) {
    grep_.SetSearchStartPos(start < 1 ? 1 : start);
    Integer at = 0;
    if (!grep_.MatchString(s, at)) return std::nullopt;
    GrepMatch m;
    m.start = grep_.MatchStartPos();
    m.end = grep_.MatchEndPos();
    m.text = TextToPy(StringView(s).substr(static_cast<std::size_t>(m.start - 1),
                                            static_cast<std::size_t>(m.end - m.start + 1)));
    m.string = original;
    return m;
  }

  // Calls `take` for each match from `start` on, non-overlapping; an empty
  // match moves the next search one position on.
  template <class F>
  void ForEachMatch(const String& s, const py::str& original, Integer start, F take) {
    // The loop runs up to length + 1, so an empty match just after the last character (for example
    // from '$') is still found. A match starting before from ends the walk, so from only grows and
    // the loop cannot repeat.
    Integer from = start < 1 ? 1 : start;
    const Integer length = static_cast<Integer>(s.size());
    while (from <= length + 1) {
      std::optional<GrepMatch> m = SearchIn(s, original, from);
      if (!m || m->start < from) return;
      // Non-overlapping advance. A match at 3..4 moves on to 5, while an empty match at 3 (end 2)
      // moves on to 4 so it is not found again.
      const Integer next = m->end >= m->start ? m->end + 1 : m->start + 1;
      // take returning false stops the walk early; the match it was given still counts.
      if (!take(std::move(*m))) return;
      from = next;
    }
  }

  TGrep& Engine() { return grep_; }

 private:
  TGrep grep_;
};

// The iterator of finditer: holds the text converted once.
class GrepIterator {
 public:
  // The TGrep Python object is held, which keeps the engine alive for the iterator's life. Because
  // it is cast again on every step, a pattern or ignore_case change made between steps applies to
  // the following matches. The text is converted only once, and a start below 1 is clamped to 1.
  GrepIterator(py::object grep, py::str text, Integer start)
      : grepObject_(std::move(grep)), original_(std::move(text)), text_(TextFromPy(original_)),
        from_(start < 1 ? 1 : start) {}

  GrepMatch Next() {
    PyGrep& grep = grepObject_.cast<PyGrep&>();
    // done_ latches after the last match, so further next() calls raise StopIteration without
    // searching. from_ past length + 1 also ends the iteration.
    if (done_ || from_ > static_cast<Integer>(text_.size()) + 1) throw py::stop_iteration();
    std::optional<GrepMatch> m = grep.SearchIn(text_, original_, from_);
    if (!m || m->start < from_) {
      done_ = true;
      throw py::stop_iteration();
    }
    // Same advance rule as ForEachMatch: after the match's last character, or one position on for
    // an empty match.
    from_ = m->end >= m->start ? m->end + 1 : m->start + 1;
    return std::move(*m);
  }

 private:
  py::object grepObject_;
  py::str original_;
  String text_;
  Integer from_;
  bool done_ = false;
};

py::list TokensToList(const TOpenStringArray& tokens) {
  py::list list;
  for (const String& t : tokens) list.append(TextToPy(t));
  return list;
}

}  // namespace

void BindStrings(py::module_& m) {
  py::enum_<TTriState>(m, "TriState", "Three-valued logic: tsFalse, tsTrue, tsUndefined.")
      .value("tsFalse", tsFalse)
      .value("tsTrue", tsTrue)
      .value("tsUndefined", tsUndefined)
      .export_values();

  py::class_<GrepMatch>(m, "GrepMatch",
                        "A match of TGrep.search or finditer. start and end are the 1-based positions of "
                        "the first and last matched character (end == start - 1 for an empty match); "
                        "text is the matched text.")
      .def_readonly("start", &GrepMatch::start, "1-based position of the first matched character.")
      .def_readonly("end", &GrepMatch::end, "1-based position of the last matched character.")
      .def_readonly("text", &GrepMatch::text, "The matched text.")
      .def_readonly("string", &GrepMatch::string, "The text that was searched.")
      .def("group", [](const GrepMatch& g) { return g.text; }, "The matched text (as re.Match.group()).")
      .def("__repr__", [](const GrepMatch& g) {
        return py::str("<qmx.GrepMatch start={} end={} text={!r}>").format(g.start, g.end, g.text);
      });

  py::class_<PyGrep>(m, "TGrep",
                     "A compiled regular expression of the library's TGrep engine: literals, '.', sets "
                     "'[a-z]' and '[^...]', groups holding a literal '(abc)', the repetitions '*', '+', "
                     "'?', the anchors '^' and '$' (start and end of the text), '\\' for a literal "
                     "character and '\\#hh' for a character by hexadecimal code.\n\n"
                     "Compile once, search many. Positions are 1-based, as in the library. A pattern "
                     "that does not compile raises GrepError with the engine's number and text.")
      .def(py::init<const py::object&, bool>(), py::arg("pattern"), py::arg("ignore_case") = false)
      .def_property("pattern", &PyGrep::Pattern, &PyGrep::SetPattern,
                    "The pattern. Setting it compiles it; on GrepError the previous pattern stays.")
      .def_property("ignore_case", &PyGrep::IgnoreCase, &PyGrep::SetIgnoreCase,
                    "Compare with ASCII letters folded (characters from '\\#hh' keep their case).")
      .def_property_readonly("item_count", &PyGrep::ItemCount, "The number of items the pattern compiled to.")
      .def("search", &PyGrep::Search, py::arg("text"), py::arg("start") = 1,
           "The first match at or after the 1-based position start, or None.")
      .def("match_string", &PyGrep::Matches, py::arg("text"), "True when the pattern occurs in text.")
      .def("matching", &PyGrep::Matching, py::arg("lines"),
           "The items of an iterable of str in which the pattern occurs, in order (one call for many "
           "lines: the fast way to filter).")
      .def("findall", &PyGrep::FindAll, py::arg("text"), py::arg("start") = 1,
           "Every non-overlapping match from the 1-based position start on, as a list of GrepMatch.")
      .def(
          "finditer",
          [](py::object self, py::str text, Integer start) { return GrepIterator(self, std::move(text), start); },
          py::arg("text"), py::arg("start") = 1,
          "An iterator over the non-overlapping matches from the 1-based position start on.")
      .def("__repr__", [](PyGrep& g) {
        return py::str("qmx.TGrep({!r}, ignore_case={})").format(g.Pattern(), g.IgnoreCase());
      });

  py::class_<GrepIterator>(m, "GrepIterator", "The iterator that TGrep.finditer returns.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &GrepIterator::Next);

  m.def("grep_error_text", [](Integer n) { return GrepErrorText(n); }, py::arg("number"),
        "The engine's fixed text for a compile-error number ('no errors' for 0, '' for no such number).");

  // ---- formatting --------------------------------------------------------
  m.def("strff", [](long double x, Integer w, Integer d) { return strff(x, w, d); }, py::arg("x"), py::arg("width"),
        py::arg("decimals"),
        "x in a field of width characters with decimals decimals; decimals -1 and -2 ask for exponent "
        "notation; a negative width fills with zeros ('00003.14' for 3.14159, -8, 2).");
  m.def("strff_force_plus", [](long double x, Integer w, Integer d) { return strffForcePlus(x, w, d); },
        py::arg("x"), py::arg("width"), py::arg("decimals"), "As strff, with a '+' before positive values.");
  m.def("format_data", &FormatData, py::arg("x"), py::arg("width"), py::arg("decimals"),
        "x fixed with decimals (0..8) decimals while it fits, else in exponent notation.");
  // overload_cast selects the SigDigStr overload with a width, a digit count and a strip flag,
  // because the name is overloaded.
  m.def("sig_dig_str", py::overload_cast<Double, Integer, Integer, Boolean>(&SigDigStr), py::arg("x"),
        py::arg("width"), py::arg("digits"), py::arg("strip") = false,
        "x with digits significant digits in a field of width; strip removes the blanks.");
  // overload_cast selects the AutoFormatData overload taking a value, a digit count and the comma
  // flag.
  m.def("auto_format_data", py::overload_cast<Double, Integer, Boolean>(&AutoFormatData), py::arg("x"),
        py::arg("digits"), py::arg("comma") = false,
        "x with digits (2..16) significant digits, fixed or in exponent notation, without blanks.");
  m.def("time_string", &TimeString, py::arg("seconds"), py::arg("format"),
        "A duration as text: format 0 '01:02:03.45', 1 '01:02:03', 2 ' 1h02', 3 ' 1h02'03\"', 4 '01:02', "
        "5 ' 1:02a'.");
  m.def("bool_to_str", &BoolToStr, py::arg("value"), py::arg("style") = 0,
        "One of eight text pairs: 0 TRUE/FALSE, 1 T/F, 2 .T./.F., 3 1/0, 4 -1/0, 5 FF/00, 6 YES/NO, 7 GOOD/BAD.");
  m.def("str_to_tristate", [](const String& s) { return StrToTriState(s); }, py::arg("text"),
        "tsTrue for 'true', '1', '+1', 'yes'; tsFalse for 'false', '-1', 'no'; otherwise tsUndefined.");
  m.def("tristate_to_str", &TriStateToStr, py::arg("value"), py::arg("style") = 0,
        "Style 0 false/true/'', 1 -1/1/0, 2 no/yes/unknown.");

  // ---- words and tokens --------------------------------------------------
  m.def("count_words", [](const String& s) { return CountWords(s); }, py::arg("text"),
        "The number of words: runs of two or more non-separators followed by a separator.");
  m.def(
      "extract_word",
      [](const String& s, Integer pos) {
        // Filled in by ExtractWordFromString with the word's 1-based bounds; they stay 0 when pos
        // lies outside the text.
        Integer startIx = 0, endIx = 0;
        String word = ExtractWordFromString(s, pos, startIx, endIx);
        return py::make_tuple(TextToPy(word), startIx, endIx);
      },
      py::arg("text"), py::arg("pos"),
      "The word around the 1-based position pos, with its 1-based first and last position: "
      "(word, start, end); ('', 0, 0) outside the text.");
  m.def("extract_substring", [](const String& s, Integer index, const String& delimiter) {
        return ExtractSubString(s, index, delimiter);
      }, py::arg("text"), py::arg("index"), py::arg("delimiter"),
        "Field number index (0-based, as the library counts fields) of text split at delimiter.");
  m.def(
      "tokenize",
      [](const String& s, const String& delimiter, std::optional<std::u16string> escape) {
        // With no escape the two-delimiter-argument Tokenize is used. An escape must be exactly
        // one UTF-16 unit, so a character outside the Basic Multilingual Plane, which takes two
        // units, is rejected with ValueError.
        TOpenStringArray tokens;
        if (escape) {
          if (escape->size() != 1) throw py::value_error("escape must be one character");
          Tokenize(s, delimiter, (*escape)[0], tokens);
        } else {
          Tokenize(s, delimiter, tokens);
        }
        return TokensToList(tokens);
      },
      py::arg("text"), py::arg("delimiter"), py::arg("escape") = py::none(),
      "text split at every delimiter (at most 1000 tokens, the last holding the rest); with escape, "
      "escape+delimiter stands for a delimiter inside a token.");
  m.def("change_case", [](const String& s) { return ChangeCase(s); }, py::arg("text"),
        "Every letter's case swapped (locale-aware).");
  m.def("capitalize_string", [](const String& s) { return CapitalizeString(s); }, py::arg("text"),
        "The first letter a-z of every word upper-cased.");
  m.def("is_abbreviation", [](const String& s) { return IsAbbreviation(s); }, py::arg("text"),
        "True for a text that looks like an abbreviation: \"NASA\" true, \"Nasa\" and \"USBstick\" false.");
  m.def("reduce_to_az09", [](const String& s) { return ReduceStringToAZ09(s); }, py::arg("text"),
        "Only the letters A-Z, a-z and digits kept.");
  m.def("expand_diphthongs", [](const String& s) { return ExpandDiphthongs(s); }, py::arg("text"),
        "German special letters expanded: 'ä' -> 'ae', 'ß' -> 'ss', ...");
  m.def("process_hex_chars", [](const String& s) { return ProcessHexChars(s); }, py::arg("text"),
        "Backslash escapes of hexadecimal character codes replaced by the characters.");

  // ---- scrambler ---------------------------------------------------------
  m.def("scramble", [](const String& s) { return Scramble(s); }, py::arg("text"),
        "Each character 1..255 replaced through the scrambling table; descramble undoes it.");
  m.def("descramble", [](const String& s) { return DeScramble(s); }, py::arg("text"), "Undoes scramble.");
  // Reseeding also changes the shared random generator, so later random draws elsewhere in the
  // library follow from this seed.
  m.def("init_scramble", &InitScramble, py::arg("seed"),
        "Rebuilds the scrambling tables from seed (7396 at start-up); reseeds the shared random generator.");
}

}  // namespace qmx::python
