// Tour step: an HTML page from a template, words outside tags, URL coding.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qmx/html/html_support.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

void RunHtmlStep(TourContext& tour) {
  std::string report = "HTML template, words outside tags, URL coding\n\n";
  // Each line goes both to the tour page and to `report`, which is saved as html.txt at the end.
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // The template is written as a file first and read back, as a program
  // would keep it.
  const std::string templ =
      "<html>\n"
      "<head><title><#title></title></head>\n"
      "<body>\n"
      "<h1><#Title upper></h1>\n"
      "<p>Measured on <#date format=iso> at <#temp unit=C> &deg;C.</p>\n"
      "<p>Unknown tags stay: <#unknown x=1></p>\n"
      "<p>A plain a<b stays as well.</p>\n"
      "</body>\n"
      "</html>";
  // The file is read back through the folder path at the ReadTemplateFromFile call, so both calls
  // must use the same name.
  tour.WriteFile("html-template.html", templ);
  const String folder = FromUtf8(tour.Folder().string());

  THtmlProducer producer;
  // The keys are lowercase. The check on the h1 line expects "<#Title upper>" to be filled too, so
  // it relies on the handler receiving a name that this map finds.
  const std::map<String, String> values = {
      {u"title", u"Tour page"}, {u"date", u"2026-12-13"}, {u"temp", u"21.5"}};
  std::string calls;
  std::vector<std::vector<std::string>> tagRows;
  // An unknown name leaves `replacement` untouched, which keeps the tag as written. Every tag,
  // known or not, adds one row to `tagRows`.
  producer.OnHTMLTag = [&](TObject*, const String& name, const String& params, String& replacement) {
    calls += "  <#" + ToUtf8(name) + "> params [" + ToUtf8(params) + "]\n";
    const auto it = values.find(name);
    if (it != values.end()) replacement = params == u"upper" ? AsciiUpperCase(it->second) : it->second;
    tagRows.push_back({ToUtf8(name), ToUtf8(params), it == values.end() ? "(left as it was)" : ToUtf8(replacement)});
  };
  producer.ReadTemplateFromFile(folder + u"/html-template.html");
  // The template has 9 lines and 8 LF. If every line ends in CR LF on reading, the 8 LF are
  // removed and 9 CR LF pairs are added, so the length grows by 10.
  tour.Check(producer.Template().size() == templ.size() - 8 + 2 * 9,  // 9 lines, 8 LF before
          
             "the template reads back with every line ending in CR LF, the last one too");
  const String page = producer.Convert();
  note("tags handed to the handler:\n" + calls);
  tour.Check(page.find(u"<title>Tour page</title>") != String::npos && page.find(u"<h1>TOUR PAGE</h1>") != String::npos,
             "the title tag is filled twice, once with the parameter upper");
  tour.Check(page.find(u"on 2026-12-13 at 21.5 &deg;C") != String::npos, "date and temperature are filled");
  tour.Check(page.find(u"<#unknown x=1>") != String::npos && page.find(u"a<b stays") != String::npos,
             "an unknown tag and a plain '<' are copied unchanged");

  producer.WriteConvertedHTMLToFile(folder + u"/html-page.html");
  std::ifstream in(tour.Folder() / "html-page.html", std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  // The written file is expected to be the page in Windows-1252 bytes, not UTF-8.
  tour.Check(written.str() == ToCp1252(page), "html-page.html holds the page byte for byte");
  THtmlProducer back;
  // A second producer reads the converted stream as its template, which checks that the stream
  // holds the page unchanged.
  back.ReadTemplateFromStream(*producer.ConvertedHTMLAsStream());
  tour.Check(back.Template() == page, "the producer's stream reads back as the same page");

  // `inTag` carries over between calls, so a tag left open at the end of one line is still open at
  // the start of the next.
  Boolean inTag = false;
  Integer words = 0;
  std::size_t from = 0;
  while (from < page.size()) {
    std::size_t to = page.find(u'\n', from);
    // Each slice includes its own LF. The last line, which has no LF, runs to the end of the page.
    to = (to == String::npos) ? page.size() : to + 1;
    words += CountWordsHTML(StringView(page).substr(from, to - from), false, inTag);
    from = to;
  }
  note("words outside tags, counted line by line: " + std::to_string(words));
  // Tour, page, TOUR, PAGE, Measured, on, 2026, 12, 13, at, 21, &deg, Unknown,
  // tags, stay, plain ("5" and "C" are single letters). The "<" of "a<b"
  // opens a tag for the counter, which runs to the ">" of "</p>".
  tour.Check(words == 16 && !inTag, "16 words stand outside the tags; \"a<b\" hides the rest of its line");

  const String query = u"name=caf\u00E9 & co/100%";
  const String encoded = URLEncode(query);
  note("URLEncode(\"" + ToUtf8(query) + "\") = \"" + ToUtf8(encoded) + "\"");
  // The "é" is expected to pass through unchanged. Only "=", space, "&", "/" and "%" become %XX.
  tour.Check(encoded == u"name%3Dcaf\u00E9%20%26%20co%2F100%25", "URLEncode escapes the reserved characters only");
  // Traced: "%2541" gives "%41" after one pass and "A" after a second; "%20" gives a space.
  tour.Check(URLDecode(u"%2541%20b") == u"A b", "URLDecode decodes twice: %2541 gives A");
  note("ExtractHTTPPath(\"HTTP://server/docs/index.html\") = \"" +
       ToUtf8(ExtractHTTPPath(u"HTTP://server/docs/index.html")) + "\"");
  // The scheme and the file name are dropped, and the trailing slash of the folder is kept.
  tour.Check(ExtractHTTPPath(u"HTTP://server/docs/index.html") == u"server/docs/", "the host and folder of an address");
  tour.Table({"Tags of html-template.html as the handler saw them", {"name", "parameters", "replaced by"}, tagRows});
  tour.Table({"Web texts",
              {"call", "result"},
              {{"URLEncode(\"" + ToUtf8(query) + "\")", ToUtf8(encoded)},
               {"URLDecode(\"%2541%20b\")", ToUtf8(URLDecode(u"%2541%20b"))},
               {"ExtractHTTPPath(\"HTTP://server/docs/index.html\")",
                ToUtf8(ExtractHTTPPath(u"HTTP://server/docs/index.html"))},
               {"CountWordsHTML of the page, line by line", std::to_string(words)}}});
  tour.WriteFile("html.txt", report);
}

}  // namespace

QMX_TOUR_STEP(130, "HTML templates and URL coding", &RunHtmlStep);

}  // namespace qmx::tool
