// A reader for simple XML-like markup, element by element.
//
// `ReadNextTagInStream` (from a byte stream) and `ReadNextTagInTextFile`
// (from a text file open for reading) skip to the next tag, split it into
// its name and attribute text, read the element's content up to its closing
// tag and report which entry of the caller's list of tag names it was.
// `ScanForXMLAttrib` then picks one value out of an attribute text.
//
// The syntax is deliberately small and is not XML:
//   - A tag is "<", a tag text without ">", and ">". Text outside tags, up
//     to the next "<", is skipped. A tag text starting with "!" (a comment
//     or declaration) is skipped; it ends at its first ">".
//   - A tag text ending in "/>" is an empty element: the name is the text
//     before the first blank (or, without a blank, before that "/"), the
//     attributes the trimmed text between the first blank and the "/".
//   - Any other tag: the name is the text before the first blank (or all of
//     it), the attributes the trimmed text after it. A name that is not
//     empty and does not begin with "/" opens an element: its content is
//     the raw text (nested tags included) up to the first "</name>" in any
//     letter case, which is consumed. Same-named nested elements therefore
//     end at the inner closing tag, and an element that is never closed
//     takes everything to the end of the input (a "<?xml ... ?>" line is
//     such an element, named "?xml").
//   - A closing tag read on its own ("</name>") gives the name "/name".
//   - Blanks are the character 32 only; letter case is ASCII only. There is
//     no entity decoding and no character set beyond one byte per character.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// Reads the next element from the stream's position and returns the 0-based
// index of the first `tagList` entry equal to its lower-cased name, or the
// last index when no entry is (tagList holds lower-case names; closing tags
// may be listed as "/name"). `attributes` and `content` are cleared and then
// filled; an empty element has no content. The stream is left after the
// element's closing tag, after the tag itself for an empty element or a
// closing tag, or at its end. Malformed input is never an error: when no
// tag remains, the name is empty (its index, or the last index) and
// attributes and content stay empty; a tag or element cut off by the end of
// the input gives what was read. With an empty `tagList` the element is
// read all the same and the result is -1. Linear in the bytes read.
int ReadNextTagInStream(TStream& stream, const TStrArray& tagList, String& attributes, String& content);

// The same from a text file open for reading, character by character
// (through the file's codec). Raises the file's EInOutError when it is not
// open for reading or a read fails; the end of the file is not an error.
int ReadNextTagInTextFile(TextFile& file, const TStrArray& tagList, String& attributes, String& content);

// The value of the attribute `name` (any letter case) in `params`, a
// sequence of pairs name=value or name="value" separated by blanks:
//   - a pair's name is everything up to its "=", trimmed of blanks; a pair
//     without "=" (at the end) has the empty value;
//   - blanks after "=" are skipped; a quoted value runs to the next double
//     quote and may hold blanks and "="; an unquoted value ends at a blank
//     or a double quote;
//   - a double quote inside a name, or an "=" right after "=" or inside an
//     unquoted value, is a syntax error.
// The value of the first pair with that name is returned as written
// (quotes removed, nothing trimmed or decoded); "" when no pair has the
// name or a syntax error comes first.
String ScanForXMLAttrib(StringView params, StringView name);

}  // namespace qmx
