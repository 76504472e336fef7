#include "qmx/html/html_support.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/stream_io.h"
#include "qmx/strings/string_utils.h"
#include "qmx/strings/words.h"

namespace qmx {

namespace {

// The 20 characters URLEncode escapes.
constexpr TByteCharSet kUrlEscaped = {' ', '!', '#', '$', '%', '&', '\'', '(', ')', '*',
                                      '+', ',', '/', ':', ';', '=', '?', '@', '[', ']'};

int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return c - u'a' + 10;  // callers check IsHexChar first
}

String DecodePercentOnce(StringView text) {
  String out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const Char c = text[i];
    if (c == u'%' && i + 2 < n && IsHexChar(text[i + 1]) && IsHexChar(text[i + 2])) {
      out.push_back(static_cast<Char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 3;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

// ---- THtmlProducer ----------------------------------------------------------

THtmlProducer::THtmlProducer(TComponent* owner) : TComponent(owner), FTemplate(std::make_shared<String>()) {}

THtmlProducer::~THtmlProducer() = default;

void THtmlProducer::SetTemplate(String value) { FTemplate = std::make_shared<String>(std::move(value)); }

String& THtmlProducer::TemplateForWriting() {
  if (FTemplate.use_count() > 1) FTemplate = std::make_shared<String>();
  return *FTemplate;
}

String THtmlProducer::Convert() {
  // The conversion holds on to the text it started with, so a handler that
  // sets a new template cannot pull the text from under the scan; the new
  // template serves the next Convert.
  const std::shared_ptr<const String> held = FTemplate;
  const String& source = *held;
  const std::size_t n = source.size();
  String result;
  result.reserve(n);
  std::size_t pos = 0;  // 0-based index of the next character to look at
  FSPos = 0;
  while (pos < n) {
    // Plain text up to the next "<" goes over in one piece.
    const std::size_t lt = source.find(u'<', pos);
    if (lt == String::npos) {
      result.append(source, pos, n - pos);
      pos = n;
      break;
    }
    result.append(source, pos, lt - pos);
    if (lt + 1 >= n || source[lt + 1] != u'#') {
      result.push_back(u'<');
      pos = lt + 1;
      continue;
    }
    // A tag: up to the first ">" after the "<", or to the end. Each ">" is
    // looked for once, so a "<#" without ">" does not make the scan quadratic.
    const std::size_t gt = source.find(u'>', lt + 2);
    const std::size_t end = (gt == String::npos) ? n : gt + 1;  // one past the tag text
    const std::size_t bodyEnd = (gt == String::npos) ? n : gt;
    const StringView body = StringView(source).substr(lt + 2, bodyEnd - (lt + 2));
    const std::size_t blank = body.find(u' ');
    const String tagName = AsciiLowerCase(body.substr(0, blank));
    const String params = (blank == StringView::npos) ? String() : StripLTBlanks(body.substr(blank + 1));
    String replacement(source, lt, end - lt);
    FSPos = static_cast<Integer>(std::min<std::size_t>(end, std::numeric_limits<Integer>::max()));
    FireEvent(OnHTMLTag, this, tagName, params, replacement);
    result += replacement;
    pos = end;
  }
  FSPos = static_cast<Integer>(std::min<std::size_t>(pos, std::numeric_limits<Integer>::max()));
  FConvertedHTML = result;
  return result;
}

TStringStream* THtmlProducer::ConvertedHTMLAsStream() {
  FStrStream.reset();
  FStrStream = std::make_unique<TStringStream>(StringView(FConvertedHTML));
  FStrStream->SetPosition(0);
  return FStrStream.get();
}

void THtmlProducer::ReadTemplateFromFile(StringView FName, TTextEncoding encoding) {
  TextFile f(FName, encoding);
  f.Reset();  // raises before the template is touched
  String& templ = TemplateForWriting();
  templ.clear();
  String line;
  while (!f.Eof()) {
    f.ReadLn(line);
    templ += line;
    templ += u"\r\n";
  }
  f.Close();
}

void THtmlProducer::ReadTemplateFromStream(TStream& InStream) {
  InStream.SetPosition(0);
  // StreamAsString gives each byte as the character of the same code; the
  // producer's bytes are Windows-1252, the code page its streams and files
  // are written in.
  String text = StreamAsString(InStream);
  for (Char& c : text) c = Cp1252ToChar(static_cast<std::uint8_t>(c));
  SetTemplate(std::move(text));
}

void THtmlProducer::WriteConvertedHTMLToFile(StringView FName, TTextEncoding encoding) const {
  if (const std::size_t at = FirstUnencodableChar(FConvertedHTML, encoding); at != 0) {
    // Named by its line and its place in that line.
    const StringView page(FConvertedHTML);
    const std::size_t lineStart = page.find_last_of(u'\n', at - 1) + 1;  // 0 when there is no LF before
    const std::size_t lineEnd = std::min(page.find(u'\n', at - 1), page.size());
    const auto lineNumber = static_cast<std::size_t>(std::count(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(lineStart), u'\n')) + 1;
    CheckEncodable(page.substr(lineStart, lineEnd - lineStart), encoding, FName, lineNumber);
  }
  // The page goes to a temporary file beside the old one, which one rename
  // replaces: a failure leaves the old page whole. The replacement keeps the
  // old file's mode, writes behind a symbolic link and refuses a file the
  // caller may not write.
  TFileReplacement replacement(FName);
  try {
    TextFile f(replacement.TemporaryName(), encoding);
    f.Rewrite();
    f.Write(StringView(FConvertedHTML));
    f.Close();
  } catch (const EInOutError& e) {
    throw EInOutError(e.ErrorCode, replacement.Reworded(e.Message()));
  }
  replacement.Commit();
}

// ---- Free functions -----------------------------------------------------------

Integer CountWordsHTML(StringView text, Boolean skipNumbers, Boolean& inTag) {
  std::int64_t count = 0;
  std::size_t wordLength = 0;
  Char first = 0;
  for (const Char c : text) {
    if (c == u'<') inTag = true;
    if (c == u'>') inTag = false;
    if (inTag) continue;
    if (WordSeps.Contains(c)) {
      if (wordLength >= 2 && (!skipNumbers || !IsDigit(first))) ++count;
      wordLength = 0;
    } else {
      if (wordLength == 0) first = c;
      ++wordLength;
    }
  }
  return static_cast<Integer>(std::min<std::int64_t>(count, std::numeric_limits<Integer>::max()));
}

String ExtractHTTPPath(StringView address) {
  String result(address);
  const String folded = AsciiLowerCase(address);
  const std::size_t at = folded.find(u"http://");
  if (at != String::npos) result.erase(0, at + 7);
  const std::size_t slash = result.rfind(u'/');
  if (slash != String::npos) result.erase(slash + 1);
  return result;
}

String URLEncode(StringView text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String out;
  out.reserve(text.size());
  for (const Char c : text) {
    if (kUrlEscaped.Contains(c)) {
      out.push_back(u'%');
      out.push_back(static_cast<Char>(kHex[c >> 4]));
      out.push_back(static_cast<Char>(kHex[c & 15]));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

String URLDecode(StringView text) { return DecodePercentOnce(DecodePercentOnce(text)); }

}  // namespace qmx
