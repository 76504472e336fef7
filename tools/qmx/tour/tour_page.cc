// The tour's page: index.html in the tour folder, made by the library's
// HTML producer from the two templates compiled into the program
// (tour_page.html for the page, tour_section.html for each step). The page
// is plain HTML and CSS in UTF-8: no scripts, no network, links only to the
// tour's own files.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qmx/html/html_support.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/shared/command.h"
#include "tour_templates.h"

namespace qmx::tool {
namespace {

// Only the four characters that matter in text and double-quoted attributes are replaced. Single
// quotes are not, so every attribute on the page is written in double quotes. Other bytes pass
// through, which keeps UTF-8 intact.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsColorCell(std::string_view cell) {
  // A colour cell is exactly "#" followed by six hex digits in either case: "#1830C0" passes,
  // while "#12345" and "#GG0000" do not.
  if (cell.size() != 7 || cell[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = cell[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Cell(const std::string& text) {
  // The colour text goes into the style unescaped. That is sound here only because IsColorCell
  // lets through nothing but "#" and hex digits.
  if (IsColorCell(text)) return "<span class=\"swatch\" style=\"background:" + text + "\"></span><code>" + text + "</code>";
  // Text with line breaks keeps its layout in a pre block.
  if (text.find('\n') != std::string::npos) return "<pre>" + Escape(text) + "</pre>";
  return Escape(text);
}

std::string TableHtml(const TourTable& t) {
  std::string html = "<table>\n";
  // The caption and the header row are each left out when empty.
  if (!t.caption.empty()) html += "<caption>" + Escape(t.caption) + "</caption>\n";
  if (!t.header.empty()) {
    html += "<tr>";
    for (const std::string& h : t.header) html += "<th>" + Escape(h) + "</th>";
    html += "</tr>\n";
  }
  for (const auto& row : t.rows) {
    html += "<tr>";
    for (const std::string& c : row) html += "<td>" + Cell(c) + "</td>";
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

std::string ChecksHtml(const TourSectionRecord& s) {
  // A step without checks gets an empty string, so its section has no checks heading.
  if (s.checks.empty()) return {};
  int failed = 0;
  for (const auto& [ok, what] : s.checks) failed += ok ? 0 : 1;
  std::string html = "<h3>Checks: " + std::to_string(s.checks.size()) +
                     (failed == 0 ? ", all hold" : ", " + std::to_string(failed) + " FAILED") + "</h3>\n";
  html += "<ul class=\"checks\">\n";
  for (const bool wantFailed : {true, false}) {  // the failures first
    for (const auto& [ok, what] : s.checks) {
      // The first pass skips passing checks and the second skips failing ones, so the failures are
      // listed first.
      if (ok == wantFailed) continue;
      html += ok ? "<li><span class=\"ok\">ok</span>" + Escape(what) + "</li>\n"
                 : "<li class=\"failed\"><span class=\"failed-mark\">FAILED</span>" + Escape(what) + "</li>\n";
    }
  }
  return html + "</ul>\n";
}

std::string PicturesHtml(const TourSectionRecord& s) {
  std::string html;
  for (const TourPicture& p : s.pictures) {
    std::string img = "<img src=\"" + Escape(p.file) + "\" alt=\"" + Escape(p.caption) + "\"";
    // Size attributes are written only when both are known; otherwise the browser sizes the image
    // itself.
    if (p.width > 0 && p.height > 0) {
      img += " width=\"" + std::to_string(p.width) + "\" height=\"" + std::to_string(p.height) + "\"";
    }
    img += ">";
    if (!p.link.empty()) img = "<a href=\"" + Escape(p.link) + "\">" + img + "</a>";
    html += "<figure>" + img + "<figcaption>" + Escape(p.caption) + "</figcaption></figure>\n";
  }
  return html;
}

// The step's other lines: "name: value" and "name = value" as rows of two
// cells, anything else across the row.
std::string FiguresHtml(const TourSectionRecord& s) {
  if (s.lines.empty()) return {};
  std::string rows;
  for (const std::string& line : s.lines) {
    std::size_t at = std::string::npos, skip = 0;
    // The earliest separator wins: in "a: b = c" the ": " comes first, so the name is "a" and the
    // value is "b = c".
    for (const std::string_view sep : {std::string_view(" = "), std::string_view(": ")}) {
      const std::size_t i = line.find(sep);
      if (i != std::string::npos && i < at) {
        at = i;
        skip = sep.size();
      }
    }
    // A line becomes a two-cell row only when its name is 1 to 60 characters long, has no line
    // break before the separator and does not start with a space. An indented line such as "
    // forbidden folder ..." therefore spans the whole row.
    if (at != std::string::npos && at > 0 && at <= 60 && line.find('\n') > at && line[0] != ' ') {
      rows += "<tr><th>" + Escape(line.substr(0, at)) + "</th><td>" + Cell(line.substr(at + skip)) + "</td></tr>\n";
    } else {
      rows += "<tr><td colspan=\"2\"><pre>" + Escape(line) + "</pre></td></tr>\n";
    }
  }
  const std::string table = "<table>\n" + rows + "</table>\n";
  const std::string title = "Figures (" + std::to_string(s.lines.size()) + " lines)";
  // Up to 12 lines are shown openly. Longer lists are folded into a details element.
  if (s.lines.size() <= 12) return "<h3>" + title + "</h3>\n" + table;
  return "<details><summary>" + title + "</summary>\n" + table + "</details>\n";
}

// Fills `templ` through the producer's tag event from `values` (HTML text
// by tag name); a tag without a value stays as it is.
String Fill(const char* templ, const std::map<String, std::string>& values) {
  THtmlProducer producer;
  producer.SetTemplate(FromUtf8(templ));
  // The values are inserted as HTML without escaping, so callers must escape plain text
  // themselves, as WriteTourPage does for titles and the result.
  producer.OnHTMLTag = [&](TObject*, const String& name, const String&, String& replacement) {
    const auto it = values.find(name);
    if (it != values.end()) replacement = FromUtf8(it->second);
  };
  return producer.Convert();
}

}  // namespace

std::string CssColor(std::uint32_t color) {
  char text[8];
  // The low byte is written first, so 0x001830C0 becomes "#C03018". Seven characters plus the
  // terminating NUL fit the 8-byte buffer.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
  return text;
}

void WriteTourPage(const TourContext& tour) {
  std::string sections, contents;
  int checks = 0, failed = 0, number = 0;
  for (const TourSectionRecord& s : tour.Sections()) {
    // Skipped sections are not numbered, so the ids s1, s2, and so on stay consecutive among the
    // sections shown.
    if (s.title == "Result") continue;  // the page states the result at its top
    ++number;
    int sectionFailed = 0;
    for (const auto& [ok, what] : s.checks) sectionFailed += ok ? 0 : 1;
    checks += static_cast<int>(s.checks.size());
    failed += sectionFailed;
    const std::string id = "s" + std::to_string(number);
    std::string tables;
    for (const TourTable& t : s.tables) tables += TableHtml(t);
    sections += ToUtf8(Fill(kTourSectionTemplate, {{u"id", id},
                                                   {u"number", std::to_string(number)},
                                                   {u"title", Escape(s.title)},
                                                   {u"checks", ChecksHtml(s)},
                                                   {u"pictures", PicturesHtml(s)},
                                                   {u"tables", tables},
                                                   {u"figures", FiguresHtml(s)}}));
    // The table of contents links to each section's id and adds a red failure count only when a
    // check in that section failed.
    contents += "<li><a href=\"#" + id + "\">" + Escape(s.title) + "</a> &mdash; " + std::to_string(s.checks.size()) +
                " checks" +
                (sectionFailed == 0 ? std::string()
                                    : ", <span class=\"bad\">" + std::to_string(sectionFailed) + " FAILED</span>") +
                "</li>\n";
  }
  // The totals count only the sections shown, so a "Result" section's checks are left out of them.
  const std::string result = failed == 0 ? "All " + std::to_string(checks) + " checks passed."
                                         : std::to_string(failed) + " of " + std::to_string(checks) +
                                               " checks FAILED (marked in red, first in their steps).";
  const String page = Fill(kTourPageTemplate, {{u"title", "QMX BasePack: the tour"},
                                               {u"version", "Version " + Escape(QMX_VERSION) + "."},
                                               {u"result", Escape(result)},
                                               {u"resultclass", failed == 0 ? "pass" : "fail"},
                                               {u"contents", contents},
                                               {u"sections", sections}});
  // Rewrite empties the file before the page is written as UTF-8.
  TextFile f(FromUtf8((tour.Folder() / "index.html").string()), teUtf8);
  f.Rewrite();
  f.Write(StringView(page));
  f.Close();
}

}  // namespace qmx::tool
