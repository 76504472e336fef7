// Fuzz target for the ASC header reader and the CR LF converter of the file
// system module.
//
// Input: byte 0 picks the second stream kind; the rest is the file's bytes.
//
// Properties of ReadHeaderOfASC:
//   - the stream overload gives the outputs and the final position of a
//     small model of its rules (lines end at LF, a CR or two before it
//     dropped; integers as the stream scanner reads them; the flags), on a
//     memory stream and on the other stream kind alike; its status is 0 or
//     -3;
//   - line ends do not matter to it: the bytes with every CR removed, and
//     the same with every LF made CR LF, give the same header, and the rest
//     of the stream differs only by those CRs;
//   - the file overload's status is 0, -1, -2 or -3; on an input without
//     CR and tab bytes where it reads both integers (status 0 or -3), the
//     stream overload reads the same seven values (the text as the
//     Windows-1252 characters of its bytes, as text files read them).
// Properties of EnsureCRLFInFile:
//   - the output equals a model of the rule (every CR gets an LF after it
//     unless one follows; the byte after a CR is copied unexamined);
//   - with every CR and LF removed, output and input are equal;
//   - the input file is unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/stream_kinds.h"
#include "fuzz/temp_file.h"
#include "qmx/filesys/asc_header.h"
#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/exceptions.h"
#include "qmx/testing/crlf_model.h"

namespace {

using qmx::Integer;
using qmx::String;
using qmx::TStream;
using qmx::fuzz::BytesAsChars;

struct Header {
  Integer status = 99;
  String text = u"-";
  Integer first = 777;
  Integer second = 888;
  bool flags[4] = {true, false, true, false};
  std::int64_t end = -1;  // the stream position afterwards

  bool SameValues(const Header& o) const {
    return status == o.status && text == o.text && first == o.first && second == o.second &&
           std::equal(flags, flags + 4, o.flags);
  }
};

Header FromStream(TStream& s) {
  Header h;
  h.status = qmx::ReadHeaderOfASC(s, h.text, h.first, h.second, h.flags[0], h.flags[1], h.flags[2], h.flags[3]);
  h.end = s.Position();
  return h;
}

// ---- A model of the stream overload -------------------------------------

class Model {
 public:
  explicit Model(const std::string& bytes) : b_(bytes) {}

  Header Read() {
    Header h;
    h.status = 0;
    h.text = Line();
    h.first = Number();
    h.second = Number();
    for (bool& f : h.flags) f = false;
    std::string flags;
    for (Char c : Line()) {
      if (c == u'\t') c = u' ';
      if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
      flags += static_cast<char>(c < 256 ? c : '?');
    }
    std::size_t at = 0;
    auto blanks = [&] {
      while (at < flags.size() && flags[at] == ' ') ++at;
    };
    blanks();
    for (int k = 0; k < 3 && h.status == 0; ++k) {
      if (flags.compare(at, 4, "TRUE") == 0) {
        h.flags[k] = true;
        at += 4;
      } else if (flags.compare(at, 5, "FALSE") == 0) {
        at += 5;
      } else {
        h.status = -3;
      }
      blanks();
    }
    if (h.status == 0) h.flags[3] = flags.compare(at, 4, "TRUE") == 0;
    h.end = static_cast<std::int64_t>(pos_);
    return h;
  }

 private:
  using Char = qmx::Char;

  // Up to and with the next LF, which goes with at most one CR before it;
  // without LF, the rest as it is.
  String Line() {
    const std::size_t lf = b_.find('\n', pos_);
    if (lf == std::string::npos) {
      const String rest = BytesAsChars(b_, pos_);
      pos_ = b_.size();
      return rest;
    }
    std::size_t stop = lf;
    if (stop > pos_ && b_[stop - 1] == '\r') --stop;
    const String line = BytesAsChars(b_, pos_, stop - pos_);
    pos_ = lf + 1;
    return line;
  }

  // Blanks, CRs and LFs skipped, a sign, digits (held at the 32-bit
  // limits); the byte after them taken; the rest of its line skipped
  // unless that byte was the LF.
  Integer Number() {
    while (pos_ < b_.size() && (b_[pos_] == ' ' || b_[pos_] == '\r' || b_[pos_] == '\n')) ++pos_;
    bool negative = false;
    if (pos_ < b_.size() && (b_[pos_] == '-' || b_[pos_] == '+')) negative = b_[pos_++] == '-';
    std::int64_t magnitude = 0;
    while (pos_ < b_.size() && b_[pos_] >= '0' && b_[pos_] <= '9') {
      magnitude = std::min<std::int64_t>(magnitude * 10 + (b_[pos_++] - '0'), std::int64_t{1} << 31);
    }
    bool lineEnded = false;
    if (pos_ < b_.size()) lineEnded = b_[pos_++] == '\n';
    if (!lineEnded) {
      const std::size_t lf = b_.find('\n', pos_);
      pos_ = lf == std::string::npos ? b_.size() : lf + 1;
    }
    if (negative) return static_cast<Integer>(-magnitude);
    return static_cast<Integer>(std::min<std::int64_t>(magnitude, (std::int64_t{1} << 31) - 1));
  }

  const std::string& b_;
  std::size_t pos_ = 0;
};

std::string Without(const std::string& s, const char* drop) {
  std::string out;
  for (char c : s) {
    if (std::string_view(drop).find(c) == std::string_view::npos) out += c;
  }
  return out;
}

std::string LfToCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void CheckHeader(const std::string& bytes, std::uint8_t selector) {
  const Header model = Model(bytes).Read();
  auto memory = qmx::fuzz::MemoryStreamOf(bytes);
  const Header a = FromStream(*memory);
  QMX_FUZZ_CHECK(a.status == 0 || a.status == -3);
  QMX_FUZZ_CHECK(a.SameValues(model));
  QMX_FUZZ_CHECK(a.end == model.end);
  auto other = qmx::fuzz::OtherStreamOf(bytes, selector);
  const Header b = FromStream(*other);
  QMX_FUZZ_CHECK(b.SameValues(a));
  QMX_FUZZ_CHECK(b.end == a.end);

  // LF-only and CR LF line ends read alike.
  const std::string lf = Without(bytes, "\r");
  const std::string crlf = LfToCrLf(lf);
  auto lfStream = qmx::fuzz::MemoryStreamOf(lf);
  auto crlfStream = qmx::fuzz::MemoryStreamOf(crlf);
  const Header l = FromStream(*lfStream);
  const Header c = FromStream(*crlfStream);
  QMX_FUZZ_CHECK(l.SameValues(c));
  QMX_FUZZ_CHECK(LfToCrLf(lf.substr(static_cast<std::size_t>(l.end))) == crlf.substr(static_cast<std::size_t>(c.end)));
}

void CheckFileHeader(const std::string& bytes, const qmx::fuzz::TempFile& file) {
  file.Write(bytes);
  Header h;
  h.status = qmx::ReadHeaderOfASC(file.Name(), h.text, h.first, h.second, h.flags[0], h.flags[1], h.flags[2],
                                  h.flags[3]);
  QMX_FUZZ_CHECK(h.status == 0 || h.status == -1 || h.status == -2 || h.status == -3);
  if ((h.status == 0 || h.status == -3) && bytes.find_first_of("\r\t") == std::string::npos) {
    auto memory = qmx::fuzz::MemoryStreamOf(bytes);
    Header s = FromStream(*memory);
    // The text file reads Windows-1252 characters, the stream byte codes.
    std::string textBytes;
    for (qmx::Char c : s.text) textBytes += static_cast<char>(c);
    s.text = qmx::FromCp1252(textBytes);
    QMX_FUZZ_CHECK(s.SameValues(h));
  }
}

// ---- CR LF ---------------------------------------------------------------

void CheckCrLf(const std::string& bytes, const qmx::fuzz::TempFile& in, const qmx::fuzz::TempFile& out) {
  in.Write(bytes);
  qmx::EnsureCRLFInFile(in.Name(), out.Name());
  const std::string converted = out.Read();
  QMX_FUZZ_CHECK(converted == qmx::testing::CrLfModel(bytes));
  QMX_FUZZ_CHECK(Without(converted, "\r\n") == Without(bytes, "\r\n"));
  QMX_FUZZ_CHECK(in.Read() == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const qmx::fuzz::TempFile ascFile("asc");
  static const qmx::fuzz::TempFile crIn("cr-in");
  static const qmx::fuzz::TempFile crOut("cr-out");
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckHeader(bytes, data[0]);
  CheckFileHeader(bytes, ascFile);
  CheckCrLf(bytes, crIn, crOut);
  return 0;
}
