// qmx crc32, qmx crc16, qmx sha1: checksums of files or of standard input.
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "qmx/dstruct/checksums.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// The names of the inputs after the options, "-" for standard input when
// none is named. Options are the words in `known` (set to true when seen);
// "--" ends them. Returns false, after a message, for an unknown option.
bool SplitArguments(const Args& args, const char* command, std::vector<std::pair<std::string, bool*>> known,
                    std::vector<std::string>& names, std::ostream& err) {
  bool optionsEnded = false;
  for (const std::string& a : args) {
    // "--" itself is never taken as a name; after it, words such as "-x" or another "--" become
    // file names.
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is one character long, so it falls through to the names and stands for standard
    // input.
    if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      bool found = false;
      // Every entry is checked, so an option repeated on the command line just sets its flag
      // again.
      for (auto& [name, flag] : known) {
        if (a == name) {
          *flag = true;
          found = true;
        }
      }
      if (!found) {
        err << "qmx " << command << ": unknown option '" << a << "' (see qmx " << command << " --help)\n";
        return false;
      }
      continue;
    }
    names.push_back(a);
  }
  // Also applies when every argument was an option: "crc16 --ccitt" reads standard input.
  if (names.empty()) names.push_back("-");
  return true;
}

// Upper-case and zero-padded to at least `digits`: 0xABC with 8 gives "00000ABC", 0x31C3 with 4
// gives "31C3"; setw never cuts a wider value.
std::string HexDigits(std::uint32_t value, int digits) {
  std::ostringstream s;
  s << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
  return s.str();
}

// Runs `checksum` over every named input (a file stream, or standard input
// for "-") and prints "<checksum>  <name>" per input. An input that cannot
// be opened or read is reported and skipped; the exit status is then 1.
template <typename Checksum>
int ForEachInput(const std::vector<std::string>& names, const char* command, std::ostream& out, std::ostream& err,
                 Checksum checksum) {
  // One failing input sets status 1 but the loop goes on with the rest.
  int status = 0;
  for (const std::string& name : names) {
    try {
      std::string line;
      if (name == "-") {
        StandardInput input;
        line = checksum(input);
      } else {
        TFileStream file(FromUtf8(name), fmOpenRead);
        line = checksum(file);
      }
      // The line is written only after the checksum is complete, so an input that throws leaves
      // nothing on standard output.
      out << line << "  " << name << "\n";
    } catch (const std::exception& e) {
      // The message names standard input in words, while a success line shows it as "-".
      err << "qmx " << command << ": " << DescribeError(e, name == "-" ? "standard input" : name) << "\n";
      status = 1;
    }
  }
  return status;
}

int RunCrc32(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  // With no known options, any dash word other than "-" and "--" is rejected with exit 2.
  if (!SplitArguments(args, "crc32", {}, names, err)) return 2;
  return ForEachInput(names, "crc32", out, err, [](TStream& s) {
    // The cast keeps the 32-bit value for HexDigits, which pads it to 8 digits.
    return HexDigits(static_cast<std::uint32_t>(CRC32ofStream(s)), 8);
  });
}

int RunCrc16(const Args& args, std::ostream& out, std::ostream& err) {
  bool ccitt = false;
  std::vector<std::string> names;
  if (!SplitArguments(args, "crc16", {{"--ccitt", &ccitt}}, names, err)) return 2;
  // Without --ccitt the mode is crcZModem, which the usage text describes as the start from 0.
  const TCRC16Mode mode = ccitt ? crcCCITT : crcZModem;
  return ForEachInput(names, "crc16", out, err, [mode](TStream& s) { return HexDigits(CRC16ofStream(s, mode), 4); });
}

int RunSha1(const Args& args, std::ostream& out, std::ostream& err) {
  // --text is recognised only as the first argument; anywhere else SplitArguments rejects it as an
  // unknown option.
  if (!args.empty() && args[0] == "--text") {
    if (args.size() != 2) {
      err << "qmx sha1: --text takes exactly one TEXT and no files (see qmx sha1 --help)\n";
      return 2;
    }
    // The UTF-8 argument becomes a String first, so the digest is that of the library's text form;
    // no name column follows.
    out << ToUtf8(SHA1DigestToHex(SHA1FromString(FromUtf8(args[1])))) << "\n";
    return 0;
  }
  std::vector<std::string> names;
  if (!SplitArguments(args, "sha1", {}, names, err)) return 2;
  return ForEachInput(names, "sha1", out, err, [](TStream& s) { return ToUtf8(SHA1DigestToHex(SHA1FromStream(s))); });
}

}  // namespace

QMX_COMMAND("crc32", "CRC-32 of files or of standard input",
            "usage: qmx crc32 [FILE...]\n\n"
            "Prints the CRC-32 of each FILE (\"-\" is standard input), or of standard\n"
            "input when no FILE is given: 8 upper-case hexadecimal digits, two blanks\n"
            "and the name (\"-\" for standard input).\n\n"
            "The CRC is CRC-32/ISO-HDLC, the checksum of zlib and PNG (reflected\n"
            "polynomial 0xEDB88320, start 0xFFFFFFFF, final complement); the nine\n"
            "bytes \"123456789\" give CBF43926. Inputs are read in blocks, so files of\n"
            "any size pass in little memory.\n\n"
            "Exits 1 when a file cannot be opened or read (the others are still\n"
            "checked).\n",
            &RunCrc32);

QMX_COMMAND("crc16", "CRC-16 (XMODEM or CCITT) of files or of standard input",
            "usage: qmx crc16 [--ccitt] [FILE...]\n\n"
            "Prints the CRC-16 of each FILE (\"-\" is standard input), or of standard\n"
            "input when no FILE is given: 4 upper-case hexadecimal digits, two blanks\n"
            "and the name (\"-\" for standard input).\n\n"
            "The CRC uses the polynomial 0x1021, most significant bit first, without\n"
            "final inversion, started from 0 (CRC-16/XMODEM; \"123456789\" gives 31C3)\n"
            "or, with --ccitt, from FFFF (CRC-16/IBM-3740, also called CCITT-FALSE;\n"
            "\"123456789\" gives 29B1).\n\n"
            "Exits 1 when a file cannot be opened or read (the others are still\n"
            "checked).\n",
            &RunCrc16);

// "--text" goes in the slot that asc and palette fill with ValueOptionsOf, the options taking a
// value.
QMX_COMMAND("sha1", "SHA-1 of files, of standard input or of a text",
            "usage: qmx sha1 [FILE...]\n"
            "       qmx sha1 --text TEXT\n\n"
            "Prints the SHA-1 digest of each FILE (\"-\" is standard input), or of\n"
            "standard input when no FILE is given: 40 upper-case hexadecimal digits,\n"
            "two blanks and the name (\"-\" for standard input).\n\n"
            "With --text, prints the digest of TEXT as the library hashes texts: the\n"
            "UTF-16 code units of TEXT (given in UTF-8) as little-endian bytes, so\n"
            "\"abc\" is hashed as the six bytes 61 00 62 00 63 00.\n\n"
            "Exits 1 when a file cannot be opened or read (the others are still\n"
            "hashed).\n",
            &RunSha1, {"--text"});

}  // namespace qmx::tool
