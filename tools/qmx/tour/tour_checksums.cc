// Tour step: checksums and the ASCII85 coder.
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

#include "qmx/dstruct/ascii85.h"
#include "qmx/dstruct/checksums.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Uppercase and zero-padded to at least `digits`: 0x31C3 with 4 gives "31C3". A longer value is
// not cut.
std::string Hex(std::uint32_t value, int digits) {
  std::ostringstream s;
  s << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
  return s.str();
}

// Copies the characters as bytes, with no terminating zero.
TBytes BytesOf(std::string_view text) { return TBytes(text.begin(), text.end()); }

// Each note goes both into the tour's summary and into the report, which is written as
// checksums.txt at the end.
void RunChecksumsStep(TourContext& tour) {
  std::string report = "Checksums and ASCII85\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // The published check values: the CRCs of the nine ASCII digits.
  const TBytes digits = BytesOf("123456789");
  // The count 9 is the length of the digit buffer. The variable named xmodem holds the crcZModem
  // result, which the check compares with the XMODEM value.
  const Word xmodem = CRC16ofBuffer(digits, 9, crcZModem);
  const Word ccitt = CRC16ofBuffer(digits, 9, crcCCITT);
  const auto crc32 = static_cast<std::uint32_t>(CRC32ofBuffer(digits, 9));
  note("CRC16ofBuffer(\"123456789\", crcZModem) = " + Hex(xmodem, 4));
  note("CRC16ofBuffer(\"123456789\", crcCCITT)  = " + Hex(ccitt, 4));
  note("CRC32ofBuffer(\"123456789\")            = " + Hex(crc32, 8));
  tour.Check(xmodem == 0x31C3, "crcZModem is CRC-16/XMODEM (check value 31C3)");
  tour.Check(ccitt == 0x29B1, "crcCCITT is CRC-16/IBM-3740 (check value 29B1)");
  tour.Check(crc32 == 0xCBF43926u, "CRC-32 is CRC-32/ISO-HDLC (check value CBF43926)");
  // A count of 1000 against the 9-byte buffer must give the same CRC as 9.
  tour.Check(CRC32ofBuffer(digits, 1000) == CRC32ofBuffer(digits, 9),
             "a count beyond the buffer is cut to its length");

  // SHA-1 of the FIPS 180 message "abc", once as bytes on a stream and once
  // as a text (whose UTF-16 code units are hashed as little-endian bytes).
  TStringStream abc{std::string_view("abc")};
  const String abcDigest = SHA1DigestToHex(SHA1FromStream(abc));
  note("SHA1FromStream(bytes \"abc\") = " + ToUtf8(abcDigest));
  tour.Check(abcDigest == u"A9993E364706816ABA3E25717850C26C9CD0D89D", "SHA-1 of \"abc\" as published in FIPS 180");
  // The UTF-16 code units of "abc" are hashed as six bytes, so this digest differs from the one
  // for the three bytes on the stream.
  const String textDigest = SHA1DigestToHex(SHA1FromString(u"abc"));
  note("SHA1FromString(\"abc\")       = " + ToUtf8(textDigest) + "  (bytes 61 00 62 00 63 00)");
  tour.Check(textDigest == u"9F04F41A848514162050E3D68C1A7ABB441DC2B5", "SHA-1 of a text hashes UTF-16LE bytes");
  tour.Check(SHA1DigestToHex(SHA1FromString(u"")) == u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
             "SHA-1 of the empty text is that of no bytes");

  // A sample file, checked by name.
  std::string sample;
  // 2000 numbered lines, each ending in CR LF. WriteFile writes in binary mode, so the file holds
  // exactly the bytes of `sample` that are hashed in memory below.
  for (int i = 0; i < 2000; ++i) {
    sample += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\r\n";
  }
  tour.WriteFile("checksums-sample.txt", sample);
  const String sampleName = FromUtf8((tour.Folder() / "checksums-sample.txt").string());
  const auto fileCrc = static_cast<std::uint32_t>(CalcCRC32ofFile(sampleName));
  const String fileSha = SHA1DigestToHex(SHA1FromFile(sampleName));
  note("checksums-sample.txt (" + std::to_string(sample.size()) + " bytes): CRC-32 " + Hex(fileCrc, 8) +
       ", SHA-1 " + ToUtf8(fileSha));
  const TBytes sampleBytes = BytesOf(sample);
  // The same bytes hashed in memory, fed in one Update, to compare with the digest SHA1FromFile
  // computes from the file.
  TSHA1Context sha;
  sha.Update(sampleBytes);
  tour.Check(fileCrc == static_cast<std::uint32_t>(CRC32ofBuffer(sampleBytes, static_cast<Integer>(sample.size()))),
             "CalcCRC32ofFile agrees with CRC32ofBuffer over the same bytes");
  tour.Check(fileSha == SHA1DigestToHex(sha.Final()), "SHA1FromFile agrees with hashing the bytes in memory");
  // The missing file is expected to give a CRC of 0, not an exception.
  tour.Check(CalcCRC32ofFile(FromUtf8((tour.Folder() / "no-such-file.bin").string())) == 0,
             "CalcCRC32ofFile of a missing file gives 0");

  // ASCII85: this library's form of the last group, and a round trip.
  TStringStream man{std::string_view("Man")};
  // Empty output stream. EncodeASCII85 writes the text, including the closing "~>", into it.
  TStringStream manText;
  EncodeASCII85(man, manText);
  note("EncodeASCII85(\"Man\") = " + manText.Bytes() + "  (zero filling would give 9jqo)");
  tour.Check(manText.Bytes() == ")6m>~>", "the last group is written as its own number");

  // 1000 bytes with every seventh byte zero, then 8 zero bytes starting at offset 1000, a multiple
  // of 4 (so two whole zero groups), then "end". That is 1011 bytes: 252 full groups of four and a
  // short last group of 3.
  std::string binary;
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i % 7 == 0 ? 0 : (i * 37) & 0xFF);
  binary += std::string(8, '\0') + "end";
  TStringStream source{std::string_view(binary)};
  TStringStream encoded;
  EncodeASCII85(source, encoded);
  tour.WriteFile("checksums-sample.a85", encoded.Bytes());
  // Rewinds the encoded stream. Without this the decoder would start at the end of what the
  // encoder wrote.
  encoded.SetPosition(0);
  TStringStream decoded;
  // The checks take 0 as success and -1 as a decoding error.
  const Integer result = DecodeASCII85(encoded, decoded);
  note("ASCII85 round trip of " + std::to_string(binary.size()) + " bytes: " +
       std::to_string(encoded.Size()) + " characters, DecodeASCII85 returned " + std::to_string(result));
  tour.Check(result == 0 && decoded.Bytes() == binary, "DecodeASCII85 gives back the encoded bytes");

  // The blank sits inside a group, which the check expects to be refused with -1.
  TStringStream bad{std::string_view("9jq o^~>")};
  TStringStream badOut;
  const Integer badResult = DecodeASCII85(bad, badOut);
  TStringStream tooLarge{std::string_view("s8W-\"~>")};
  TStringStream tooLargeOut;
  const Integer tooLargeResult = DecodeASCII85(tooLarge, tooLargeOut);
  note("DecodeASCII85(\"9jq o^~>\") = " + std::to_string(badResult) + ", DecodeASCII85(\"s8W-\\\"~>\") = " +
       std::to_string(tooLargeResult));
  tour.Check(badResult == -1, "a blank inside a group is reported as -1");
  tour.Check(tooLargeResult == -1, "a group worth more than 2^32 - 1 is reported as -1, not wrapped silently");

  // Written last, so the report holds every note of the step.
  tour.WriteFile("checksums.txt", report);
}

}  // namespace

// Order 85 places this step before the colour step at 90.
QMX_TOUR_STEP(85, "Checksums and ASCII85", &RunChecksumsStep);

}  // namespace qmx::tool
