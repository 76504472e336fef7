// Checksums and byte coders over bytes-like objects: CRC-16 (both start
// values), CRC-32, SHA-1, ASCII85 and the run-length coder.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>

#include "python/bind_common.h"
#include "python/byte_view.h"
#include "qmx/dstruct/ascii85.h"
#include "qmx/dstruct/checksums.h"
#include "qmx/dstruct/fifo_rle.h"

namespace qmx::python {

// Computes the count as the smaller of the requested count and the bytes left after position_,
// clamped to 0..size, so a negative count or a position at the end copies nothing and returns 0.
// For example, with 10 bytes, position 8 and count 5, it copies 2 bytes and leaves position_ at
// 10.
std::int64_t SpanStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
  const std::int64_t n = std::clamp<std::int64_t>(std::min(count, size - position_), 0, size);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

// Any origin other than soFromBeginning or soFromCurrent counts from the end. The new position is
// clamped to 0..size, so Read never starts outside the bytes. For example, with 10 bytes, Seek(-3,
// from end) gives 7, and Seek(5, from current) from there gives 10, not 12.
std::int64_t SpanStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
  std::int64_t base = origin == soFromBeginning ? 0 : (origin == soFromCurrent ? position_ : size);
  position_ = std::clamp<std::int64_t>(base + offset, 0, size);
  return position_;
}

namespace {

// Builds a new Python bytes object from the buffer, so it needs the interpreter lock and must run
// outside any released section.
py::bytes BytesOf(const std::uint8_t* data, std::size_t size) {
  return py::bytes(reinterpret_cast<const char*>(data), size);
}

// Takes only the first Size() bytes of the stream's memory, which is the written length.
py::bytes BytesOf(TMemoryStream& stream) {
  return BytesOf(stream.Memory(), static_cast<std::size_t>(stream.Size()));
}

// Runs `work` over the bytes, without the interpreter lock for large ones.
template <class F>
auto OverBytes(const py::buffer& data, F work) {
  // The view is taken while the lock is still held. The release lasts only for the call of work,
  // so the lock is held again when the result returns. work must therefore not touch Python
  // objects when the data is large.
  ByteView view(data);
  if (view.Large()) {
    py::gil_scoped_release unlocked;
    return work(view.Bytes());
  }
  return work(view.Bytes());
}

// The caller's value is the finished CRC of earlier data. It is inverted back into a running
// register, updated, and inverted again, so the default 0 starts the register at 0xFFFFFFFF and a
// previous result chains on.
std::uint32_t Crc32(const py::buffer& data, std::uint32_t value) {
  return OverBytes(data, [value](std::span<const std::uint8_t> bytes) {
    return ~static_cast<std::uint32_t>(UpdateCRC32(static_cast<Integer>(~value), bytes));
  });
}

// A value that is given overrides mode completely. Without one, crcCCITT starts at 0xFFFF and
// every other mode starts at 0. There is no final XOR, so a result can be passed straight back as
// value.
std::uint16_t Crc16(const py::buffer& data, TCRC16Mode mode, py::object value) {
  const Word start = value.is_none() ? (mode == crcCCITT ? Word{0xFFFF} : Word{0}) : value.cast<Word>();
  return OverBytes(data, [start](std::span<const std::uint8_t> bytes) { return UpdateCRC16(start, bytes); });
}

// Holds one running context. Because it is an ordinary value type, copy() and the one-shot sha1()
// simply copy or construct it.
class PySHA1 {
 public:
  PySHA1() = default;
  explicit PySHA1(const py::buffer& data) { Update(data); }
  void Update(const py::buffer& data) {
    // The lambda's 0 is only a return value for OverBytes and is discarded.
    OverBytes(data, [this](std::span<const std::uint8_t> bytes) {
      context_.Update(bytes);
      return 0;
    });
  }
  // Digest is const and works on a copy, so update() can go on after digest() or hexdigest().
  TSHACode Digest() const {
    TSHA1Context copy = context_;  // Final starts the context over; the copy keeps this one going
    return copy.Final();
  }
  PySHA1 Copy() const { return *this; }

 private:
  TSHA1Context context_;
};

py::bytes DigestBytes(const TSHACode& code) { return BytesOf(code.data(), code.size()); }

py::bytes Ascii85Encode(const py::buffer& data) {
  // The source stream reads the view's bytes in place, so the view must stay alive until the
  // encoding has finished.
  ByteView view(data);
  SpanStream source(view.Bytes());
  TMemoryStream destination;
  {
    // The release sits in an optional so it is taken only for large data. The inner block ends it
    // before BytesOf creates a Python object.
    std::optional<py::gil_scoped_release> unlocked;
    if (view.Large()) unlocked.emplace();
    EncodeASCII85(source, destination);
  }
  return BytesOf(destination);
}

py::bytes Ascii85Decode(const py::buffer& data, const std::string& errors) {
  // Checked before any decoding, so an unknown errors value never costs a decode.
  if (errors != "strict" && errors != "ignore") throw py::value_error("errors must be 'strict' or 'ignore'");
  ByteView view(data);
  SpanStream source(view.Bytes());
  TMemoryStream destination;
  Integer status = 0;
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (view.Large()) unlocked.emplace();
    status = DecodeASCII85(source, destination);
  }
  // With 'ignore', a nonzero status is dropped and whatever was decoded up to the failure is
  // returned. Status -2 gets its own message, and every other nonzero status gets the second one.
  if (status != 0 && errors == "strict") {
    throw py::value_error(status == -2 ? "ASCII85: a 'z' inside a group"
                                       : "ASCII85: a character outside '!'..'u' or a group above 2^32 - 1");
  }
  return BytesOf(destination);
}

// 65536 is both the coder's buffer length and the size of each input chunk and output block.
constexpr Integer kRleBlock = 1 << 16;

// Feeds the input in chunks of kRleBlock, and 150000 bytes go in as 65536, 65536 and 18928. Each
// chunk whose Encode reports ready output is drained block by block until GetResult gives 0.
py::bytes RleEncode(const py::buffer& data) {
  ByteView view(data);
  std::vector<std::uint8_t> out;
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (view.Large()) unlocked.emplace();
    TRLEncoder rle;
    rle.SetBufLeng(kRleBlock);
    std::vector<std::uint8_t> block(kRleBlock);
    const std::span<const std::uint8_t> all = view.Bytes();
    // One block length per call, every ready block taken before more is fed.
    for (std::size_t at = 0; at < all.size(); at += kRleBlock) {
      const auto chunk = all.subspan(at, std::min<std::size_t>(kRleBlock, all.size() - at));
      if (rle.Encode(chunk)) {
        while (const Integer got = rle.GetResult(block)) out.insert(out.end(), block.begin(), block.begin() + got);
      }
    }
    // A block returned full (kRleBlock bytes) may leave more behind, so Finish is called again;
    // the first short block ends the loop.
    Integer got = 0;
    do {
      got = rle.Finish(block);
      out.insert(out.end(), block.begin(), block.begin() + got);
    } while (got == kRleBlock);
  }
  return BytesOf(out.data(), out.size());
}

// Decodes one byte at a time and takes one result block each time Decode reports output ready.
py::bytes RleDecode(const py::buffer& data) {
  ByteView view(data);
  std::vector<std::uint8_t> out;
  bool cutShort = false;
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (view.Large()) unlocked.emplace();
    TRLEncoder rle;
    rle.SetBufLeng(kRleBlock);
    std::vector<std::uint8_t> block(kRleBlock);
    for (const std::uint8_t b : view.Bytes()) {
      if (rle.Decode(b)) {
        const Integer got = rle.GetResult(block);
        out.insert(out.end(), block.begin(), block.begin() + got);
      }
    }
    // Read before the flushing below, while the state still shows whether the input stopped inside
    // a run token.
    cutShort = rle.DecodeState() != rlData;
    // Flushes what is still buffered until the coder reports nothing left.
    while (rle.BufferedBytes() > 0) {
      const Integer got = rle.Finish(block);
      out.insert(out.end(), block.begin(), block.begin() + got);
    }
  }
  // Raised only after the lock is taken back. The decoded bytes are then discarded.
  if (cutShort) throw py::value_error("run-length data ends inside a run token");
  return BytesOf(out.data(), out.size());
}

}  // namespace

void BindChecksums(py::module_& m) {
  py::enum_<TCRC16Mode>(m, "CRC16Mode", "The two CRC-16 forms: the register starts at 0 or at 0xFFFF.")
      .value("crcZModem", crcZModem, "CRC-16/XMODEM: start 0x0000 (check value 0x31C3)")
      .value("crcCCITT", crcCCITT, "CRC-16/IBM-3740 (CCITT-FALSE): start 0xFFFF (check value 0x29B1)")
      .export_values();

  // By default, mode is crcZModem and value is None, so the start value comes from the mode.
  m.def("crc16", &Crc16, py::arg("data"), py::arg("mode") = crcZModem, py::arg("value") = py::none(),
        "CRC-16 of a bytes-like object (polynomial 0x1021, no reflection, no final XOR).\n\n"
        "mode picks the start value (crcZModem 0, crcCCITT 0xFFFF); a running value from an earlier "
        "call, passed as value, continues over more data. The buffer is read in place.");
  m.def("crc32", &Crc32, py::arg("data"), py::arg("value") = 0,
        "CRC-32 of a bytes-like object, the CRC of zlib and PNG: crc32(b'123456789') == 0xCBF43926.\n\n"
        "Pass an earlier result as value to continue over more data, as with zlib.crc32. The buffer is "
        "read in place, without the interpreter lock from 64 KiB on.");
  // Casts the library's result to an unsigned 32-bit value, so Python sees the same range as
  // crc32().
  m.def(
      "crc32_of_file", [](const PathArg& path) { return static_cast<std::uint32_t>(CalcCRC32ofFile(path.value)); },
      py::arg("path"), "CRC-32 of a file's contents; 0 for an empty file and for any failure (never raises).");

  // The static properties are constants, so they can be read on the class without an instance.
  py::class_<PySHA1>(m, "SHA1",
                     "An incremental SHA-1 (FIPS 180-4), used as hashlib's objects are: update(), digest(), "
                     "hexdigest(), copy().")
      .def(py::init<>())
      .def(py::init<const py::buffer&>(), py::arg("data"))
      .def("update", &PySHA1::Update, py::arg("data"), "Adds the bytes of a bytes-like object.")
      .def("digest", [](const PySHA1& s) { return DigestBytes(s.Digest()); }, "The 20-byte digest so far.")
      .def("hexdigest", [](const PySHA1& s) { return SHA1DigestToHex(s.Digest()); },
           "The digest so far as 40 upper-case hexadecimal digits.")
      .def("copy", &PySHA1::Copy, "An independent copy of the computation.")
      .def_property_readonly_static("digest_size", [](py::object) { return 20; })
      .def_property_readonly_static("block_size", [](py::object) { return 64; })
      .def_property_readonly_static("name", [](py::object) { return "sha1"; })
      .def("__repr__", [](const PySHA1& s) { return "<qmx.SHA1 " + ToUtf8(SHA1DigestToHex(s.Digest())) + ">"; });
  m.def(
      "sha1", [](const py::buffer& data) { return DigestBytes(PySHA1(data).Digest()); }, py::arg("data"),
      "SHA-1 digest (20 bytes) of a bytes-like object: sha1(b'abc').hex() == "
      "'a9993e364706816aba3e25717850c26c9cd0d89d'.");
  m.def(
      "sha1_of_text", [](const String& text) { return DigestBytes(SHA1FromString(text)); }, py::arg("text"),
      "SHA-1 digest of a str taken as its UTF-16 little-endian code units, two bytes each.");
  m.def(
      "sha1_of_file", [](const PathArg& path) { return DigestBytes(SHA1FromFile(path.value)); }, py::arg("path"),
      "SHA-1 digest of a file's contents. Raises StreamError when the file cannot be opened or read.");
  // The length check comes before the copy into the fixed TSHACode, so a shorter or longer buffer
  // raises ValueError instead of copying a wrong count.
  m.def("sha1_hex", [](const py::buffer& digest) {
        ByteView view(digest);
        if (view.Bytes().size() != 20) throw py::value_error("a SHA-1 digest has 20 bytes");
        TSHACode code;
        std::copy(view.Bytes().begin(), view.Bytes().end(), code.begin());
        return SHA1DigestToHex(code);
      }, py::arg("digest"), "A 20-byte digest as 40 upper-case hexadecimal digits.");

  m.def("a85_encode", &Ascii85Encode, py::arg("data"),
        "ASCII85 text (as bytes) of a bytes-like object: 'z' for four zero bytes, '~>' at the end, no "
        "'<~' and no line breaks. A last group of 1-3 bytes is written as its big-endian value in one "
        "digit more than it has bytes (b'Man' gives b')6m>~>').");
  m.def("a85_decode", &Ascii85Decode, py::arg("data"), py::arg("errors") = "strict",
        "Bytes of ASCII85 text (bytes-like); CR and LF are skipped, decoding stops at '~'. A bad group "
        "raises ValueError, unless errors='ignore', which returns every byte decoded.");
  m.def("rle_encode", &RleEncode, py::arg("data"),
        "Run-length form of a bytes-like object: bytes other than 0xA5 stand for themselves, "
        "0xA5 n b for n copies of b.");
  m.def("rle_decode", &RleDecode, py::arg("data"),
        "Bytes of a run-length form; raises ValueError when the data ends inside a run token.");
}

}  // namespace qmx::python
