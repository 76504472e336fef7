// Fuzz target for the tag reader: ReadNextTagInStream over the markup in a
// TMemoryStream and in one other kind of stream, ReadNextTagInTextFile over
// the same bytes in a temporary file, and ScanForXMLAttrib on the attribute
// texts read and on the markup itself.
//
// Input: byte 0 picks the other stream kind; then the tag list as one line,
// entries separated by "," (up to the first LF; without an LF the list is
// empty and the input after byte 0 is the markup); the rest is the markup.
// The readers are called again and again from where the last call left the
// input, until it is exhausted, and once more there.
//
// Properties:
//   - the result lies in 0 .. list size - 1 (-1 only for an empty list) and
//     is the first entry equal to the lower-cased tag name, or the last;
//   - name, attributes, content and where the input is left are those the
//     documented syntax gives (a model of it below): attributes are the
//     trimmed text after the name in the tag, content the raw text up to
//     the first closing tag of the element in any letter case; both occur
//     in the bytes the call consumed; the position only moves forward;
//   - every stream kind gives the same, and the text file (one Windows-1252
//     character per byte) gives the same characters read through its codec;
//   - ScanForXMLAttrib gives the value the documented pair rules give,
//     which is empty or occurs in the parameter text.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/stream_kinds.h"
#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/tag_reader.h"

namespace {

using qmx::Char;
using qmx::String;
using qmx::TStrArray;
using qmx::TStream;
using qmx::fuzz::AsciiFold;

// No more list entries than this are taken from the input.
constexpr std::size_t kMaxEntries = 16;

// One temporary file per process, removed at exit. A plain array, so that
// it outlives the exit handler.
char gTempFile[64];

void RemoveTempFile() { std::remove(gTempFile); }

const char* TempFileName() {
  if (gTempFile[0] == '\0') {
    // Memory-backed when there is such a folder: on a disk file system,
    // emptying and rewriting a file forces it out to disk on every run.
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(gTempFile, sizeof gTempFile, "%s/qmx_tag_reader_fuzz_%d.xml", folder, static_cast<int>(::getpid()));
    std::atexit(RemoveTempFile);
  }
  return gTempFile;
}

String Chars(const std::string& bytes) { return qmx::fuzz::BytesAsChars(bytes); }

// Each character 0..255 as the Windows-1252 character its byte reads as in
// a text file.
String ThroughCodec(const String& text) {
  String out;
  for (Char c : text) out.push_back(qmx::Cp1252ToChar(static_cast<std::uint8_t>(c)));
  return out;
}

std::string TrimBlanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = AsciiFold(c);
  return s;
}

struct Element {
  int result;
  std::string attributes;
  std::string content;
  std::size_t end;
};

// The documented reading of the next element from bytes[from..].
Element ExpectedElement(const std::string& bytes, std::size_t from, const TStrArray& tagList) {
  const std::size_t size = bytes.size();
  std::size_t i = from;
  std::string tagText;
  bool found = false;
  for (;;) {
    const std::size_t lt = bytes.find('<', i);
    if (lt == std::string::npos) {
      i = size;
      break;
    }
    const std::size_t gt = bytes.find('>', lt + 1);
    const std::size_t stop = gt == std::string::npos ? size : gt + 1;
    tagText = bytes.substr(lt + 1, stop - lt - 1);
    i = stop;
    if (!tagText.empty() && tagText[0] == '!') continue;  // comment or declaration
    found = true;
    break;
  }
  Element e{0, "", "", i};
  std::string name;
  if (found) {
    const std::size_t slash = tagText.find("/>");
    const std::size_t blank = tagText.find(' ');
    if (slash != std::string::npos) {
      if (blank != std::string::npos && blank < slash) {
        name = tagText.substr(0, blank);
        e.attributes = TrimBlanks(tagText.substr(blank + 1, slash - blank - 1));
      } else {
        name = tagText.substr(0, slash);
      }
    } else {
      std::string inner = tagText;
      if (!inner.empty() && inner.back() == '>') inner.pop_back();
      if (blank != std::string::npos && blank < inner.size()) {
        name = inner.substr(0, blank);
        e.attributes = TrimBlanks(inner.substr(blank + 1));
      } else {
        name = inner;
      }
    }
    name = Lower(name);
    if (slash == std::string::npos && !name.empty() && name[0] != '/') {
      // Content up to the first "</name>" in any case, checked at each ">".
      const std::string closing = "</" + name + ">";
      std::string lowered;
      std::size_t checked = 0;  // occurrences ending before this are ruled out
      std::size_t j = i;
      bool closed = false;
      while (j < size && !closed) {
        const char c = bytes[j++];
        lowered.push_back(AsciiFold(c));
        if (c != '>') continue;
        const std::size_t searchFrom = checked + 1 > closing.size() ? checked + 1 - closing.size() : 0;
        const std::size_t at = lowered.find(closing, searchFrom);
        checked = lowered.size();
        if (at != std::string::npos) {
          e.content = bytes.substr(i, at);
          closed = true;
        }
      }
      if (!closed) e.content = bytes.substr(i);
      e.end = j;
    }
  }
  e.result = static_cast<int>(tagList.size()) - 1;
  const String wanted = Chars(name);
  for (std::size_t k = 0; k < tagList.size(); ++k) {
    if (tagList[k] == wanted) {
      e.result = static_cast<int>(k);
      break;
    }
  }
  return e;
}

// The documented pair rules of the attribute lookup.
String ExpectedAttrib(const String& params, const String& name) {
  enum { kInName, kAfterEquals, kQuoted, kUnquoted } state = kInName;
  const String wanted = qmx::AsciiLowerCase(name);
  String pairName;
  String value;
  auto matches = [&]() {
    std::size_t a = 0;
    std::size_t b = pairName.size();
    while (a < b && pairName[a] == u' ') ++a;
    while (b > a && pairName[b - 1] == u' ') --b;
    return qmx::AsciiLowerCase(pairName.substr(a, b - a)) == wanted;
  };
  for (Char c : params) {
    bool pairEnds = false;
    switch (state) {
      case kInName:
        if (c == u'"') return String();
        if (c == u'=') state = kAfterEquals;
        else pairName.push_back(c);
        break;
      case kAfterEquals:
        if (c == u'"') state = kQuoted;
        else if (c == u'=') return String();
        else if (c != u' ') {
          value.push_back(c);
          state = kUnquoted;
        }
        break;
      case kQuoted:
        if (c == u'"') pairEnds = true;
        else value.push_back(c);
        break;
      case kUnquoted:
        if (c == u' ' || c == u'"') pairEnds = true;
        else if (c == u'=') return String();
        else value.push_back(c);
        break;
    }
    if (pairEnds) {
      if (matches()) return value;
      pairName.clear();
      value.clear();
      state = kInName;
    }
  }
  return matches() ? value : String();
}

void CheckAttrib(const String& params, const String& name) {
  const String value = qmx::ScanForXMLAttrib(params, name);
  QMX_FUZZ_CHECK(value == ExpectedAttrib(params, name));
  QMX_FUZZ_CHECK(value.empty() || params.find(value) != String::npos);
}

// The lookups for one parameter text: every list entry, and the name of
// its first pair so that some lookups find something.
void CheckAttribs(const String& params, const TStrArray& tagList) {
  for (const String& entry : tagList) CheckAttrib(params, entry);
  const std::size_t equals = params.find(u'=');
  if (equals != String::npos) CheckAttrib(params, params.substr(0, equals));
}

// Reads the whole markup element by element from `stream`, checking every
// call against the model; returns the elements read.
std::vector<Element> CheckStream(TStream& stream, const std::string& bytes, const TStrArray& tagList,
                                 bool lookUpAttributes) {
  std::vector<Element> elements;
  const std::size_t size = bytes.size();
  for (std::size_t calls = 0;; ++calls) {
    QMX_FUZZ_CHECK(calls <= size + 1);
    const std::int64_t start = stream.Position();
    const auto from = static_cast<std::size_t>(start);
    String attributes = u"stale";
    String content = u"stale";
    const int result = qmx::ReadNextTagInStream(stream, tagList, attributes, content);
    const std::int64_t end = stream.Position();
    QMX_FUZZ_CHECK(start <= end && end <= static_cast<std::int64_t>(size));
    QMX_FUZZ_CHECK(result >= -1 && result < static_cast<int>(tagList.size()));
    QMX_FUZZ_CHECK((result == -1) == tagList.empty());

    const Element expected = ExpectedElement(bytes, from, tagList);
    QMX_FUZZ_CHECK(result == expected.result);
    QMX_FUZZ_CHECK(attributes == Chars(expected.attributes));
    QMX_FUZZ_CHECK(content == Chars(expected.content));
    QMX_FUZZ_CHECK(static_cast<std::size_t>(end) == expected.end);
    const String consumed = Chars(bytes.substr(from, expected.end - from));
    QMX_FUZZ_CHECK(consumed.find(attributes) != String::npos);
    QMX_FUZZ_CHECK(consumed.find(content) != String::npos);
    if (lookUpAttributes) CheckAttribs(attributes, tagList);
    elements.push_back(expected);
    if (from == size) {
      QMX_FUZZ_CHECK(attributes.empty() && content.empty() && end == start);
      return elements;
    }
    QMX_FUZZ_CHECK(end > start);
  }
}

void CheckTextFile(const std::string& bytes, const TStrArray& tagList, const std::vector<Element>& elements) {
  {
    std::ofstream out(TempFileName(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The file reads byte b as Cp1252ToChar(b): the list is mapped the same
  // way, so that the same entries match.
  TStrArray fileList;
  for (const String& entry : tagList) fileList.push_back(ThroughCodec(entry));
  qmx::TextFile file(qmx::FromUtf8(TempFileName()));
  file.Reset();
  for (const Element& expected : elements) {
    String attributes = u"stale";
    String content = u"stale";
    const int result = qmx::ReadNextTagInTextFile(file, fileList, attributes, content);
    QMX_FUZZ_CHECK(result == expected.result);
    QMX_FUZZ_CHECK(attributes == ThroughCodec(Chars(expected.attributes)));
    QMX_FUZZ_CHECK(content == ThroughCodec(Chars(expected.content)));
    QMX_FUZZ_CHECK(file.Eof() == (expected.end == bytes.size()));
  }
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t kind = data[0];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  TStrArray tagList;
  std::string markup = input;
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd != std::string::npos) {
    markup = input.substr(lineEnd + 1);
    std::size_t at = 0;
    while (tagList.size() < kMaxEntries) {
      const std::size_t comma = std::min(input.find(',', at), lineEnd);
      tagList.push_back(Chars(input.substr(at, comma - at)));
      if (comma == lineEnd) break;
      at = comma + 1;
    }
  }

  const std::vector<Element> elements = CheckStream(*qmx::fuzz::MemoryStreamOf(markup), markup, tagList, true);
  CheckStream(*qmx::fuzz::OtherStreamOf(markup, kind), markup, tagList, false);
  CheckTextFile(markup, tagList, elements);
  CheckAttribs(Chars(markup), tagList);
  return 0;
}
