// qmx a85: ASCII85 encoding and decoding between standard input and output.
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

#include "qmx/dstruct/ascii85.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// A standard stream buffer as a byte stream: reads come from it, writes go
// to it, in the blocks the coder uses, so memory use stays flat for inputs
// of any size. It cannot seek.
class StreamBufferStream : public TStream {
 public:
  explicit StreamBufferStream(std::streambuf* buffer) : buffer_(buffer) {}

  // sgetn returns fewer bytes than asked at the end of input, and that short count reaches the
  // coder. position_ counts every byte passed, so Seek can report it.
  std::int64_t Read(void* data, std::int64_t count) override {
    if (count <= 0 || buffer_ == nullptr) return 0;
    const std::streamsize got = buffer_->sgetn(static_cast<char*>(data), count);
    position_ += got;
    return got;
  }
  std::int64_t Write(const void* data, std::int64_t count) override {
    if (count <= 0 || buffer_ == nullptr) return 0;
    const std::streamsize put = buffer_->sputn(static_cast<const char*>(data), count);
    position_ += put;
    return put;
  }
  // Only the query for the current position (offset 0 from the current point) is answered. Every
  // real move returns -1.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin == soFromCurrent ? position_ : -1;
  }

 private:
  std::streambuf* buffer_;
  std::int64_t position_ = 0;
};

// Exactly one argument, encode or decode, is accepted. Anything else is a usage error with exit
// status 2.
int RunA85(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || (args[0] != "encode" && args[0] != "decode")) {
    err << "qmx a85: say encode or decode (see qmx a85 --help)\n";
    return 2;
  }
  // Input comes straight from std::cin's buffer. Output goes to the buffer of the `out` stream
  // passed in, not necessarily std::cout.
  StreamBufferStream input(std::cin.rdbuf());
  StreamBufferStream output(out.rdbuf());
  int status = 0;
  if (args[0] == "encode") {
    EncodeASCII85(input, output);
  } else {
    const Integer result = DecodeASCII85(input, output);
    // DecodeASCII85's -1 becomes exit status 3 and -2 becomes 4. Any other result gives 0.
    status = result == -1 ? 3 : result == -2 ? 4 : 0;
  }
  // Flushing before checking `out` brings out write errors still held in its buffer. A failed
  // write exits 1, overriding any decode status.
  out.flush();
  if (!out) {
    err << "qmx a85: cannot write to standard output\n";
    return 1;
  }
  return status;
}

}  // namespace

// Registers the handler under the name a85 with its one-line summary and help text.
QMX_COMMAND("a85", "ASCII85 encoding and decoding of standard input",
            "usage: qmx a85 encode\n"
            "       qmx a85 decode\n\n"
            "encode writes the ASCII85 form of standard input to standard output:\n"
            "base-85 digits '!' to 'u', 'z' for four zero bytes, and \"~>\" at the end,\n"
            "without \"<~\" and without line breaks. A last group of one to three bytes\n"
            "is written as its own number with one digit more than it has bytes (\"Man\"\n"
            "gives \")6m>~>\"), not filled up with zeros as some other coders do.\n\n"
            "decode reads that form back, skipping line breaks, up to the \"~\" of the\n"
            "terminator or the end of the input, and writes the bytes. It writes what\n"
            "it decoded even when the input is bad, and exits with\n"
            "  0  the input was valid;\n"
            "  3  a group held a character outside '!'..'u' (a blank, say) or a value\n"
            "     too large for its bytes;\n"
            "  4  a group held a 'z' inside it.\n"
            "Both stream their input, so inputs of any size pass in little memory.\n",
            &RunA85);

}  // namespace qmx::tool
