#include "qmx/html/html_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::int8_t>(c - 'a' + 10);
  return t;
}();

inline int HexDigit(Char c) { return c < 256 ? kHexDigit[c] : -1; }

// The character of the escape made of the digits `hi` and `lo`, or -1 when
// either is no hex digit.
inline int EscapedChar(Char hi, Char lo) {
  const int h = HexDigit(hi);
  const int l = HexDigit(lo);
  return (h | l) < 0 ? -1 : h * 16 + l;
}

// The index of the first `c` in text[from, n), or n; eight characters at a
// time where the processor compares them at once.
std::size_t FindChar(const Char* text, std::size_t from, std::size_t n, Char c) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= n; i += 8) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < n; ++i) {
    if (text[i] == c) return i;
  }
  return n;
}

// The first decoding pass as a stream of characters, read on demand by the
// second pass; characters the second pass looked at and gave back are read
// again first (at most two are ever given back).
class FirstPass {
 public:
  FirstPass(const Char* text, std::size_t n) : text_(text), n_(n) {}

  bool HasPending() const { return pendingCount_ > 0; }
  std::size_t Position() const { return i_; }
  void Skip(std::size_t count) { i_ += count; }

  // The next character of the first pass's result; false at its end.
  bool Next(Char& c) {
    if (pendingCount_ > 0) {
      c = pending_[pendingFirst_];
      pendingFirst_ ^= 1;
      --pendingCount_;
      return true;
    }
    if (i_ >= n_) return false;
    c = text_[i_];
    if (c == u'%' && i_ + 2 < n_) {
      const int e = EscapedChar(text_[i_ + 1], text_[i_ + 2]);
      if (e >= 0) {
        c = static_cast<Char>(e);
        i_ += 3;
        return true;
      }
    }
    ++i_;
    return true;
  }

  // Gives back the characters `a` then `b` (the first `count` of them,
  // 0..2), which the next calls of Next return again, in that order. Called
  // only when nothing given back before is still pending: after three
  // characters were read, or at the end of the text.
  void GiveBack(Char a, Char b, int count) {
    pending_[0] = a;
    pending_[1] = b;
    pendingFirst_ = 0;
    pendingCount_ = count;
  }

 private:
  const Char* text_;
  std::size_t n_;
  std::size_t i_ = 0;
  Char pending_[2] = {0, 0};
  int pendingFirst_ = 0;
  int pendingCount_ = 0;
};

}  // namespace

// ---- THtmlProducer ----------------------------------------------------------

THtmlProducer::THtmlProducer(TComponent* owner) : TComponent(owner), FTemplate(std::make_shared<String>()) {}

THtmlProducer::~THtmlProducer() = default;

void THtmlProducer::SetTemplate(String value) { FTemplate = std::make_shared<String>(std::move(value)); }

String& THtmlProducer::TemplateForWriting() {
  if (FTemplate.use_count() > 1) FTemplate = std::make_shared<String>();
  return *FTemplate;
}

const String& THtmlProducer::Convert() {
  // The conversion holds on to the text it started with, so a handler that
  // sets a new template cannot pull the text from under the scan; the new
  // template serves the next Convert.
  const std::shared_ptr<const String> held = FTemplate;
  const String& source = *held;
  const std::size_t n = source.size();
  // The result is built in the buffer of the result before the last one and
  // then swapped in, so ConvertedHTML keeps the last result while a handler
  // runs and repeated conversions reuse their memory. The tag's name,
  // parameters and replacement reuse their texts from tag to tag as well.
  String& result = FNextHTML;
  result.clear();
  result.reserve(n);
  std::size_t pos = 0;  // 0-based index of the next character to look at
  FSPos = 0;
  while (pos < n) {
    // Plain text up to the next "<" goes over in one piece.
    const std::size_t lt = FindChar(source.data(), pos, n, u'<');
    if (lt == n) {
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
    const std::size_t gt = FindChar(source.data(), lt + 2, n, u'>');
    const std::size_t end = (gt == n) ? n : gt + 1;  // one past the tag text
    const std::size_t bodyEnd = gt;
    const StringView body = StringView(source).substr(lt + 2, bodyEnd - (lt + 2));
    const std::size_t blank = body.find(u' ');
    const StringView name = body.substr(0, blank);
    FTagName.assign(name.begin(), name.end());
    for (Char& c : FTagName) {
      if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    }
    if (blank == StringView::npos) {
      FTagParams.clear();
    } else {
      // The parameters without the blanks around them.
      std::size_t first = blank + 1;
      std::size_t last = body.size();
      while (first < last && body[first] == u' ') ++first;
      while (last > first && body[last - 1] == u' ') --last;
      FTagParams.assign(body.data() + first, last - first);
    }
    FTagReplacement.assign(source, lt, end - lt);
    FSPos = static_cast<Integer>(std::min<std::size_t>(end, std::numeric_limits<Integer>::max()));
    FireEvent(OnHTMLTag, this, FTagName, FTagParams, FTagReplacement);
    result += FTagReplacement;
    pos = end;
  }
  FSPos = static_cast<Integer>(std::min<std::size_t>(pos, std::numeric_limits<Integer>::max()));
  FConvertedHTML.swap(result);
  return FConvertedHTML;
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

String URLDecode(StringView text) {
  // Both decoding passes in one walk over the text: the second pass reads
  // the first one's characters as they come. Only a "%" of the text can
  // start an escape in either pass, so the runs between them are copied
  // whole.
  const Char* in = text.data();
  const std::size_t n = text.size();
  String out;
  out.reserve(n);
  FirstPass first(in, n);
  for (;;) {
    if (!first.HasPending()) {
      const std::size_t from = first.Position();
      const std::size_t percent = FindChar(in, from, n, u'%');
      out.append(in + from, percent - from);
      first.Skip(percent - from);
    }
    Char c;
    if (!first.Next(c)) break;
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // A "%" of the first pass's result, with two more characters after it
    // that are hex digits, is an escape of the second pass.
    Char c2 = 0, c3 = 0;
    const bool has2 = first.Next(c2);
    const bool has3 = has2 && first.Next(c3);
    if (has3) {
      const int e = EscapedChar(c2, c3);
      if (e >= 0) {
        out.push_back(static_cast<Char>(e));
        continue;
      }
    }
    out.push_back(u'%');
    first.GiveBack(c2, c3, has3 ? 2 : has2 ? 1 : 0);
  }
  return out;
}

}  // namespace qmx
