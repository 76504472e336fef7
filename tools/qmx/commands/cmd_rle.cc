// qmx rle: run-length encodes or decodes standard input to standard output.
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "qmx/dstruct/fifo_rle.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// The block length of the coder and the size of each read: large enough for
// few calls, small enough that memory stays flat whatever the input's size.
constexpr Integer kBlock = 1 << 16;

bool WriteBlock(std::ostream& out, const std::vector<std::uint8_t>& block, Integer count) {
  out.write(reinterpret_cast<const char*>(block.data()), count);
  return static_cast<bool>(out);
}

// Reads up to kBlock bytes of standard input; 0 at the end. A failing read
// raises EReadError, which the program reports.
std::streamsize ReadChunk(std::vector<std::uint8_t>& chunk) {
  static StandardInput input;  // the process has one standard input
  return static_cast<std::streamsize>(input.Read(chunk.data(), static_cast<std::int64_t>(chunk.size())));
}

int Encode(std::ostream& out, std::ostream& err) {
  TRLEncoder rle;
  rle.SetBufLeng(kBlock);
  std::vector<std::uint8_t> chunk(kBlock), block(kBlock);
  // One Encode call takes at most one block length; every ready block is
  // taken before more is fed.
  while (const std::streamsize n = ReadChunk(chunk)) {
    if (rle.Encode(chunk, static_cast<Integer>(n))) {
      while (const Integer got = rle.GetResult(block)) {
        if (!WriteBlock(out, block, got)) {
          err << "qmx rle: cannot write the output\n";
          return 1;
        }
      }
    }
  }
  Integer got = 0;
  do {
    got = rle.Finish(block);
    if (!WriteBlock(out, block, got)) {
      err << "qmx rle: cannot write the output\n";
      return 1;
    }
  } while (got == kBlock);
  out.flush();
  return out ? 0 : 1;
}

int Decode(std::ostream& out, std::ostream& err) {
  TRLEncoder rle;
  rle.SetBufLeng(kBlock);
  std::vector<std::uint8_t> chunk(kBlock), block(kBlock);
  while (const std::streamsize n = ReadChunk(chunk)) {
    for (std::streamsize i = 0; i < n; ++i) {
      if (rle.Decode(chunk[static_cast<std::size_t>(i)])) {
        const Integer got = rle.GetResult(block);
        if (!WriteBlock(out, block, got)) {
          err << "qmx rle: cannot write the output\n";
          return 1;
        }
      }
    }
  }
  const bool cutShort = rle.DecodeState() != rlData;
  while (rle.BufferedBytes() > 0) {
    const Integer got = rle.Finish(block);
    if (!WriteBlock(out, block, got)) {
      err << "qmx rle: cannot write the output\n";
      return 1;
    }
  }
  out.flush();
  if (!out) return 1;
  if (cutShort) {
    err << "qmx rle: the input ends inside a run token; the cut token was dropped\n";
    return 1;
  }
  return 0;
}

int RunRle(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || (args[0] != "encode" && args[0] != "decode")) {
    err << "qmx rle: expected 'encode' or 'decode' (see qmx rle --help)\n";
    return 2;
  }
  return args[0] == "encode" ? Encode(out, err) : Decode(out, err);
}

}  // namespace

QMX_COMMAND("rle", "run-length encode or decode standard input",
            "usage: qmx rle encode|decode\n\n"
            "Reads standard input and writes standard output, in blocks, so inputs of\n"
            "any size pass in constant memory.\n\n"
            "encode  writes the run-length form: a byte other than A5 (hex) stands for\n"
            "        itself; the three bytes A5 n b stand for n copies of b (n 0..255).\n"
            "        Runs of three or more bytes and every A5 byte take the three-byte\n"
            "        form; the output ends with such a token for the last run.\n"
            "decode  turns that form back into the original bytes.\n\n"
            "Exits 1 when the input cannot be read or the output cannot be written,\n"
            "and when the input to decode ends inside a run token (what came before\n"
            "is still written); 2 on a usage error.\n",
            &RunRle);

}  // namespace qmx::tool
