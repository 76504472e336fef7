// An HTML page filled from a template: THtmlProducer hands every
// placeholder tag <#name parameters> to its OnHTMLTag event, which returns
// the text to put in its place.
//
//   usage: html_from_template TEMPLATE OUT
#include <iostream>
#include <map>

#include "qmx/qmx.h"

using namespace qmx;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: html_from_template TEMPLATE OUT\n";
    return 2;
  }
  // The values the tags ask for, by tag name (the producer gives names in
  // lower case).
  const std::map<String, String> values = {
      {u"title", u"Run 42"}, {u"operator", u"M. Keller"}, {u"temperature", u"21.5"}};

  THtmlProducer producer;
  int filled = 0, unknown = 0;
  producer.OnHTMLTag = [&](TObject*, const String& name, const String& params, String& replacement) {
    const auto it = values.find(name);
    if (it == values.end()) {
      ++unknown;  // an unknown tag stays in the page as it was
      return;
    }
    ++filled;
    replacement = it->second;
    if (params == u"upper") replacement = AsciiUpperCase(replacement);
  };
  try {
    producer.ReadTemplateFromFile(FromUtf8(argv[1]));  // each line ends in CR LF
    producer.Convert();
    producer.WriteConvertedHTMLToFile(FromUtf8(argv[2]));  // replaced whole or not at all
  } catch (const EInOutError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::cout << filled << " tags filled, " << unknown << " left as they were\n";
  std::cout << ToUtf8(producer.ConvertedHTML());
  return 0;
}
