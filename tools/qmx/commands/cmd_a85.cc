// qmx a85: ASCII85 encoding and decoding between standard input and output.
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

#include "qmx/dstruct/ascii85.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// A standard stream buffer as a byte stream: reads come from it, writes go
// to it, in the blocks the coder uses, so memory use stays flat for inputs
// of any size. It cannot seek.
class StreamBufferStream : public TStream {
 public:
  explicit StreamBufferStream(std::streambuf* buffer) : buffer_(buffer) {}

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
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin == soFromCurrent ? position_ : -1;
  }

 private:
  std::streambuf* buffer_;
  std::int64_t position_ = 0;
};

// Standard input with a leading "<~" frame taken away: the common framed
// form "<~...~>" decodes as the bare form does (the "~>" already ends the
// data). Blanks and line breaks before the frame are skipped with it.
class UnframedInput : public TStream {
 public:
  std::int64_t Read(void* data, std::int64_t count) override {
    if (!checked_) SkipFrame();
    if (count <= 0) return 0;
    auto* out = static_cast<char*>(data);
    std::int64_t done = 0;
    while (done < count && next_ < ahead_.size()) out[done++] = ahead_[next_++];
    if (done < count) done += input_.Read(out + done, count - done);
    position_ += done;
    return done;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin == soFromCurrent ? position_ : -1;
  }

 private:
  void SkipFrame() {
    checked_ = true;
    char c = 0;
    while (input_.Read(&c, 1) == 1) {
      ahead_.push_back(c);
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (c == '<' && input_.Read(&c, 1) == 1) {
        ahead_.push_back(c);
        if (c == '~') {
          framed_ = true;
          ahead_.clear();
        }
      }
      break;
    }
  }

  StandardInput input_;
  std::string ahead_;  // bytes read while looking for the frame
  std::size_t next_ = 0;
  bool checked_ = false;
  bool framed_ = false;
  std::int64_t position_ = 0;
};

int RunA85(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || (args[0] != "encode" && args[0] != "decode")) {
    err << "qmx a85: say encode or decode (see qmx a85 --help)\n";
    return 2;
  }
  StreamBufferStream output(out.rdbuf());
  if (args[0] == "encode") {
    StandardInput input;
    EncodeASCII85(input, output);
    return 0;
  }
  UnframedInput input;
  const Integer result = DecodeASCII85(input, output);
  // What was decoded has been written all the same; the message says why
  // it may be incomplete or wrong.
  if (result == -1) {
    err << "qmx a85: bad input: a group holds a character outside '!'..'u' or stands for a value too large "
           "for its bytes\n";
    return 3;
  }
  if (result == -2) {
    err << "qmx a85: bad input: a 'z' inside a group (it stands only for a whole group of four zero bytes)\n";
    return 4;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("a85", "ASCII85 encoding and decoding of standard input",
            "usage: qmx a85 encode\n"
            "       qmx a85 decode\n\n"
            "encode writes the ASCII85 form of standard input to standard output:\n"
            "base-85 digits '!' to 'u', 'z' for four zero bytes, and \"~>\" at the end,\n"
            "without \"<~\" and without line breaks. A last group of one to three bytes\n"
            "is written as its own number with one digit more than it has bytes (\"Man\"\n"
            "gives \")6m>~>\"), not filled up with zeros as some other coders do.\n\n"
            "decode reads that form back, skipping line breaks, up to the \"~\" of the\n"
            "terminator or the end of the input, and writes the bytes; a leading \"<~\"\n"
            "(the framed form \"<~...~>\") is taken away first. It writes what it\n"
            "decoded even when the input is bad, says on standard error what is\n"
            "wrong, and exits with\n"
            "  0  the input was valid;\n"
            "  3  a group held a character outside '!'..'u' (a blank, say) or a value\n"
            "     too large for its bytes;\n"
            "  4  a group held a 'z' inside it.\n"
            "Both stream their input, so inputs of any size pass in little memory.\n"
            "Exits 1 when the input cannot be read or the output cannot be written.\n",
            &RunA85);

}  // namespace qmx::tool
