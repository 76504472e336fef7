// Looking into text files without loading them whole.
//
// These functions guess a file's encoding from its first bytes, count its
// lines, fetch its last lines, read it word by word, search it for a text,
// make every CR in it a CR LF and append lines to it. Files are read and
// written through the platform's text files (`TextFile`). A line ends at
// CR LF, a lone LF or a lone CR, and a last line without a line break still
// counts as a line.
//
// Encodings. Each function that opens a file by name takes a trailing
// `TTextEncoding`; without it the file is Windows-1252, one byte per
// character, so every byte goes through unchanged and stored formats stay
// as they are. With `teUtf8` the bytes are read as UTF-8 (malformed
// sequences read as U+FFFD) and a byte-order mark at the start of the file
// is skipped: it is never returned and never counted in positions, nor is
// a file holding only the mark a line. `DetectTextEncoding` chooses the
// encoding from the file's first bytes. Writing checks the text first: a
// character the encoding cannot write raises `ETextEncodingError` (see
// qmx/platform/text_file.h) and nothing is written, never a silent '?'.
// The functions on an open `TextFile` use the encoding the caller set on it.
//
// Some functions work on a `TextFile` the caller has bound and may already
// have open, so that they mix with the caller's own reading; they never
// close it. The others take a file name and open and close the file
// themselves. A file that cannot be opened, read or written raises
// `EInOutError` with the text file's I/O code.
//
// Memory stays bounded whatever the file's size: the counter holds a block
// of bytes, the last-lines reader N lines, the searches one line, the CR LF
// converter and the appender a block of output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// What the first bytes of a file say about its encoding.
enum TTextfileType : std::uint8_t {
  tftUnicode_le,
  tftUnicode_be,
  tftUnicode4_le,
  tftUnicode4_be,
  tftRTF,
  tftUTF8,
  tftUnknown
};

// Looks at the first four bytes of `fileName` (missing bytes of a shorter
// file count as zeros) and returns, checking in this order: EF BB BF
// tftUTF8; FF FE 00 00 tftUnicode4_le; 00 00 FE FF tftUnicode4_be; FF FE
// tftUnicode_le; FE FF tftUnicode_be; 7B 5C 72 (the characters "{\r" that
// open an RTF file) tftRTF; anything else tftUnknown. Because of the zero
// fill the two-byte file FF FE gives tftUnicode4_le, and an empty file
// tftUnknown. Raises EInOutError when the file cannot be opened (a missing
// file included).
TTextfileType CheckTextFileType(StringView fileName);

// How many bytes DetectTextEncoding looks at.
constexpr std::size_t kTextEncodingProbeSize = 64 * 1024;

// The encoding of `fileName` judged by its first bytes: teUtf8 when
// CheckTextFileType finds a UTF-8 byte-order mark, or when the first 64 KiB
// (kTextEncodingProbeSize bytes, or the whole of a smaller file) are valid
// UTF-8 (plain ASCII and an empty file included; a sequence cut by the
// 64 KiB border counts as valid, one cut by the end of the file does not);
// teCp1252 otherwise. Valid means what a strict decoder accepts: no
// overlong forms, no surrogates, nothing above U+10FFFF. Raises EInOutError
// when the file cannot be opened or read. The bytes are read from the
// start of the file, so on a pipe they are gone afterwards: choose the
// encoding of a pipe otherwise.
TTextEncoding DetectTextEncoding(StringView fileName);

// The number of lines of `file`, which is rewound first and rewound again
// at the end (it is left open for reading). An empty file has 0 lines.
// `feedback`, when set, is called with (nullptr, count, 0) each time the
// count reaches a multiple of 1000. A count beyond 2^31 - 1 gives
// 2^31 - 1. Raises EInOutError when the file cannot be opened or read.
// Runs at the speed of reading the file: the line ends are counted in the
// bytes without decoding the lines.
Integer CountLinesInTextFile(TextFile& file, const TFeedbackProc& feedback = nullptr);
// As above for the file `fileName`, which is opened and closed and read in
// `encoding` (which matters only for a UTF-8 byte-order mark, not a line).
Integer CountLinesInTextFile(StringView fileName, const TFeedbackProc& feedback = nullptr,
                             TTextEncoding encoding = teCp1252);

// The last `n` lines of `file` in file order, oldest first, always exactly
// `n` elements: when the file has M < n lines, n - M empty texts come first.
// `numberOfLines` receives the number of lines of the whole file (held at
// 2^31 - 1). The file is rewound first and rewound again at the end. For
// n < 1 the result is empty; the lines are still counted. Keeps at most n
// lines in memory: a first pass over the bytes notes where the last n lines
// begin, a second decodes just those. Raises EInOutError when the file cannot be opened or
// read, EQMXFileSysError when the n elements of the result cannot be had.
TStrArray ReadLastNLinesOfTextFile(TextFile& file, Integer n, Integer& numberOfLines);
// As above for the file `fileName`, which is opened and closed and read in
// `encoding`.
TStrArray ReadLastNLinesOfTextFile(StringView fileName, Integer n, Integer& numberOfLines,
                                   TTextEncoding encoding = teCp1252);

// The next word of `file`, open for reading: characters of code 32 or less
// (blanks, tabs, line breaks, other controls) in front are skipped, then
// the characters above 32 are collected up to the next character of code
// 32 or less, which is consumed too, or up to the end of the file. Empty
// when nothing but such characters remained.
String ReadNextWordInTextFile(TextFile& file);

// The position of the first occurrence of `text` in `fileName`, counted
// over the characters of the lines before it without their line breaks
// (the file's first character is position 1), when that occurrence begins
// at or before `maxPosition`; otherwise, and when there is none, 0. Only
// occurrences within one line are found; an empty `text` is never found.
// `ignoreCase` folds only the letters A-Z. Reading stops once
// `maxPosition` characters have been passed. The file is read in
// `encoding`; positions count UTF-16 units of the decoded text (a character
// beyond U+FFFF takes two). Raises EInOutError when the file cannot be
// opened or read.
Integer DetectStringInFile(StringView fileName, StringView text, bool ignoreCase, Integer maxPosition,
                           TTextEncoding encoding = teCp1252);

// The position, within its line, of the first occurrence of `text` in the
// file `fileName`, with that line, as it stands in the file, in `line`; 0
// and an empty `line` when there is none (an empty `text` is never found).
// `ignoreCase` compares under the locale's full lower case (so "ÄPFEL"
// finds "äpfel"). The file is read in `encoding`; the position counts UTF-16
// units of the decoded line. Raises EInOutError when the file cannot be
// opened or read.
Integer FindFirstMatchInTextFile(StringView fileName, StringView text, bool ignoreCase, String& line,
                                 TTextEncoding encoding = teCp1252);

// Copies `inputName` to `outputName` so that every CR is followed by an LF:
// a CR not followed by LF gets one, a CR at the very end becomes CR LF, a
// lone LF stays as it is. The character after a CR is copied without being
// looked at itself, so CR CR x becomes CR LF CR x. Every other byte is
// copied unchanged.
// The output is written under a temporary name beside it and renamed into
// place at the end, so a failure leaves an existing output as it was and
// no half-written one. Raises EInOutError when the input cannot be read,
// the output cannot be written, and (code 5, nothing touched) when the two
// names lead to the same file, whether spelt alike or not or through a
// link.
// The copy is the same under either `encoding`: CR and LF are the same
// bytes in Windows-1252 and UTF-8 and never part of a UTF-8 sequence, so
// the bytes are copied as they are, a UTF-8 byte-order mark and malformed
// sequences included (decoding and encoding them again would change them).
void EnsureCRLFInFile(StringView inputName, StringView outputName, TTextEncoding encoding = teCp1252);

// Appends `line` and a CR LF to `fileName`, creating the file when it does
// not exist. An existing file is never emptied: it is only ever opened for
// appending. The line is written in `encoding` (UTF-8 without a byte-order
// mark). Every character is checked before the file is touched: one that
// `encoding` cannot write raises ETextEncodingError (an EInOutError, code
// 101) naming it and its position, and the file is neither created nor
// changed. Raises EInOutError when the file can be neither created nor
// opened, or the writing fails.
void AppendToTextFile(StringView fileName, StringView line, TTextEncoding encoding = teCp1252);
// As above with every line of `lines` in list order, each with its CR LF;
// the error's Line tells which line (1-based) holds the character, and no
// line is written.
void AppendToTextFile(StringView fileName, const TStringList& lines, TTextEncoding encoding = teCp1252);

}  // namespace qmx
