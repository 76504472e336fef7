// HTML templates and web-text helpers.
//
// `THtmlProducer` fills a template that holds placeholder tags of the form
// <#name parameters>: `Convert` copies the template and hands every tag to
// the `OnHTMLTag` handler, which may give the text that takes its place.
// The free functions count the words of HTML text outside its tags, cut the
// host-and-directory part out of an HTTP address, and percent-encode and
// decode text for URLs.
//
// Text encoding. The producer works on `String` values; where its text
// becomes bytes (the stream of `ConvertedHTMLAsStream`, the template read by
// `ReadTemplateFromStream` and `ReadTemplateFromFile`, the file written by
// `WriteConvertedHTMLToFile`) it is one byte per character in
// Windows-1252, the code page of the library's text files and string
// streams, unless the file functions are given another `TTextEncoding`
// (UTF-8: a byte-order mark at the start of a template is skipped, a page
// is written without one). Every byte reads as a character and back, so a
// stream or file made by the producer reads back as the same text. A page
// holding a character its encoding has no bytes for (CJK text or emoji in
// Windows-1252) is not written: ETextEncodingError names the character, its
// line and its position; a page that needs such characters in Windows-1252
// should carry them as HTML character references (&#8364;). The stream of
// ConvertedHTMLAsStream writes such a character as '?'.
#pragma once

#include <functional>
#include <memory>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// The tag handler: `TagName` is the tag's name in lower case, `Params` its
// parameters without surrounding blanks; `Replacement` arrives holding the
// whole tag text (from "<#" to ">") and the handler may set it to the text
// that takes the tag's place.
using TOnHTMLTagEvent =
    std::function<void(TObject* Sender, const String& TagName, const String& Params, String& Replacement)>;

// A template converter. Tag syntax:
//   - a tag starts with "<#" and ends at the first ">" after it, or at the
//     end of the template when there is none; the tag text includes both;
//   - the body is the tag text after "<#" without the closing ">";
//   - the name is the body up to its first blank (code 32), or the whole
//     body, in ASCII lower case; the parameters are the body after that
//     blank with leading and trailing blanks removed ("" without a blank);
//   - any other "<" is ordinary text; tags do not nest (a ">" inside the
//     parameters ends the tag).
// One producer converts one template at a time; a handler must not start a
// conversion on the producer that called it.
class THtmlProducer : public TComponent {
 public:
  // Empty template and result, no handler, no stream.
  explicit THtmlProducer(TComponent* owner = nullptr);
  // Also frees the stream handed out last by ConvertedHTMLAsStream.
  ~THtmlProducer() override;

  const String& Template() const { return *FTemplate; }
  void SetTemplate(String value);

  // The result of the last Convert ("" before the first).
  const String& ConvertedHTML() const { return FConvertedHTML; }

  // Copies the template, passing every tag to OnHTMLTag and putting the
  // Replacement it leaves in the tag's place; without a handler the tags
  // are copied unchanged. A replacement is not scanned for tags again. The
  // result is kept as ConvertedHTML, which is what is returned: the
  // reference stays valid until the producer converts again or is
  // destroyed. Linear in the template's length plus the replacements'
  // lengths; repeated conversions reuse the memory of earlier results.
  const String& Convert();

  // A string stream holding ConvertedHTML (the last result; no new
  // conversion) as Windows-1252 bytes, at position 0. The producer owns it:
  // it stays valid until the next call of this function or the producer's
  // destruction, and the caller must not free it. Never null.
  TStringStream* ConvertedHTMLAsStream();

  // The template becomes the lines of the file `FName` (a host path), each
  // followed by CR LF, the last one too; a line ends at CR LF, LF or a lone
  // CR. The file is read in `encoding`. Raises EInOutError when the file
  // cannot be opened (the template is then unchanged) or read (the template
  // then holds the lines read so far).
  void ReadTemplateFromFile(StringView FName, TTextEncoding encoding = teCp1252);

  // The template becomes the whole content of `InStream`, read from its
  // start (the position is set to 0 first) as Windows-1252 text; the stream
  // is left at its end.
  void ReadTemplateFromStream(TStream& InStream);

  // Writes ConvertedHTML unchanged (no line break added) to the file `FName`
  // (a host path), creating or replacing it. The page is written to a
  // temporary file beside it, flushed to disk and renamed over the old one,
  // so a failure never leaves a truncated page: it raises EInOutError, the
  // old file stays whole and the temporary file is removed. An existing
  // file that may not be written is refused (EInOutError 5) as writing it
  // in place would be. A symbolic link is followed (the link stays) and the
  // old file's mode is kept. The page is written in `encoding`; a character
  // that `encoding` cannot write raises ETextEncodingError (Line: the
  // page's line, counted by LF; Position: the character in that line)
  // before any file is touched.
  void WriteConvertedHTMLToFile(StringView FName, TTextEncoding encoding = teCp1252) const;

  TOnHTMLTagEvent OnHTMLTag;

 private:
  // Shared with a running Convert, which keeps the text it started with
  // without copying it; changes during a conversion go to a new text.
  std::shared_ptr<String> FTemplate;
  Integer FSPos = 0;  // the conversion's position in the template
  String FConvertedHTML;
  // Working texts of Convert, kept for their memory: the result being built
  // (the one before last, once swapped out) and the current tag's parts.
  String FNextHTML;
  String FTagName;
  String FTagParams;
  String FTagReplacement;
  std::unique_ptr<TStringStream> FStrStream;

  // The template, to be changed: a fresh text when a conversion holds the
  // current one.
  String& TemplateForWriting();
};

// The number of words of `text` outside HTML tags. A "<" sets `inTag`, a
// ">" clears it (and then counts as an ordinary character); characters
// while `inTag` is set are skipped. A word is a run of characters that are
// not separators (members of WordSeps) and counts when a separator follows
// it and it has at least 2 characters, and, when `skipNumbers` is true, its
// first character is not a digit 0-9. A word still open at the end of the
// text is not counted. `inTag` is read at the start and left at its final
// value, so a text can be counted in pieces, passing the same flag on: the
// counts add up to the whole text's count when each piece ends with a
// separator that stands outside a tag (lines with their line ends, say). A
// "<" does not close a word (the word before a tag runs on to the ">"), so a
// cut inside a tag that directly follows a word loses that word.
Integer CountWordsHTML(StringView text, Boolean skipNumbers, Boolean& inTag);

// The host-and-directory part of an HTTP address: everything up to and
// including the first "http://" (in any letter case) is removed, then
// everything after the last "/". "HTTP://server/docs/index.html" gives
// "server/docs/", "http://server" gives "server". Other schemes are kept:
// "ftp://host/a/b.txt" gives "ftp://host/a/".
String ExtractHTTPPath(StringView address);

// Replaces each of the 20 characters  blank ! # $ % & ' ( ) * + , / : ; = ?
// @ [ ]  by "%" and two upper-case hex digits ("a b" gives "a%20b"). All
// other characters, '"', '<', '>' and characters above 127 included, are
// copied as they are.
String URLEncode(StringView text);

// Decodes percent escapes twice over: a pass replaces each "%" followed by
// two hex digits (either case) by the character of that code (0..255) and
// copies everything else, a stray "%" included; the second pass decodes the
// first one's result again, so "%2541" gives "A". "+" stays "+".
//
// Because of the second pass, a doubly encoded "%252e%252e%252f" becomes
// "../": check a decoded text for path separators and ".." only after
// decoding it, never before.
String URLDecode(StringView text);

}  // namespace qmx
