// Byte- and text-oriented helpers: a byte FIFO, a run-length coder and a
// string accumulator.
//
// `TFifo` is a ring of `Size` byte slots holding at most Size - 1 bytes,
// first in first out, with peeking (`SenseByte`), insertion that drops the
// oldest byte when full (`ForceByte`) and putting a byte back at the reading
// end (`LoadBack`).
//
// `TRLEncoder` turns bytes into a run-length form and back. The encoded form
// is a sequence of tokens: a byte other than the lead-in byte A5 (hex)
// stands for itself; the three bytes A5 n b stand for n copies of b (n from
// 0 to 255, 0 meaning nothing). The lead-in value itself is always coded in
// the three-byte form. The coder collects its output in an internal buffer
// and hands it out in blocks of `BufLeng` bytes:
//   encode:  while input: if Encode(chunk) then GetResult(block)...
//            repeat n := Finish(block) until n < BufLeng
//   decode:  for each byte: if Decode(byte) then GetResult(block)
//            finally Finish(block) for the rest
// One coder serves one direction between two `Reset` calls. The buffer grows
// when a caller feeds more than it takes, so no calling pattern makes the
// coder write outside its storage or lose bytes.
//
// `TStringAccu` collects texts and counts how often each distinct text (case
// significant) was added, keeping the order of first addition.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/string.h"

namespace qmx {

class TFifo : public TComponent {
 public:
  // An empty FIFO of 256 slots. Raises EQMXDStructError ("FIFO structure too
  // large") when the storage cannot be obtained.
  explicit TFifo(TComponent* owner = nullptr);

  // The number of slots; the FIFO holds at most Size - 1 bytes.
  Integer Size() const { return FLength; }
  // Changes the number of slots to n; n <= 0 and n = Size are ignored. The
  // bytes held are kept in order; when more than n - 1 are held, the oldest
  // are dropped (as ForceByte would). Raises EQMXDStructError ("FIFO
  // structure too large") when the storage cannot be obtained, leaving the
  // FIFO as it was.
  void SetSize(Integer n);

  // Appends a byte; False (nothing stored) when the FIFO is full.
  bool PutByte(std::uint8_t inByte);
  // Appends a byte, dropping the oldest when the FIFO is full; True when a
  // byte was dropped.
  bool ForceByte(std::uint8_t inByte);
  // Puts a byte back at the reading end, so that it is read next; True.
  // A full FIFO has no room for it: False and nothing changes.
  bool LoadBack(std::uint8_t inByte);
  // Takes the oldest byte into `outByte`; False (outByte untouched) when
  // empty.
  bool GetByte(std::uint8_t& outByte);
  // Reads the byte at distance ix from the reading end (0 = next to be read)
  // without taking it; False (outByte untouched) unless 0 <= ix < CountBytes.
  bool SenseByte(Integer ix, std::uint8_t& outByte) const;
  // The number of bytes held.
  Integer CountBytes() const;
  // Empties the FIFO.
  void Clear();

 private:
  bool Full() const { return Advance(FInPoi) == FOutPoi; }
  Integer Advance(Integer pos) const { return pos + 1 == FLength ? 0 : pos + 1; }

  Integer FInPoi = 0;
  Integer FOutPoi = 0;
  Integer FLength = 256;
  std::vector<std::uint8_t> FData;
};

// The decoder's state: plain data, after a lead-in byte, after a count.
enum TDecodeSt : std::uint8_t { rlData, rlLeadin, rlCnt };

class TRLEncoder : public TComponent {
 public:
  // The lead-in byte of the three-byte run token.
  static constexpr std::uint8_t kLeadIn = 0xA5;

  // A coder with BufLeng 256 and an empty buffer. Raises EQMXDStructError
  // ("not enough memory on heap") when the storage cannot be obtained.
  explicit TRLEncoder(TComponent* owner = nullptr);

  // The block length in which output is handed out.
  Integer BufLeng() const { return FBufLeng; }
  // Sets the block length; values below 1 and the current value are
  // ignored. Bytes already collected are kept. Raises EQMXDStructError
  // ("not enough memory on heap") when the storage cannot be obtained.
  void SetBufLeng(Integer n);

  // Encodes the first numBytes bytes of inBuf (numBytes is limited to
  // 0..inBuf.size()). True when a block of BufLeng bytes is ready.
  bool Encode(std::span<const std::uint8_t> inBuf, Integer numBytes);
  // Encodes all of inBuf (up to 2^31 - 1 bytes).
  bool Encode(std::span<const std::uint8_t> inBuf) {
    return Encode(inBuf, static_cast<Integer>(std::min<std::size_t>(inBuf.size(), 0x7FFFFFFF)));
  }

  // Encoding: closes the pending run with a three-byte token (A5 count
  // byte, count 0 when no run is pending) and hands out up to one block.
  // Decoding: hands out up to one block of the decoded bytes, adding
  // nothing. Returns the number of bytes written to outBuf, at most BufLeng
  // and at most outBuf.size(); a result of BufLeng means more may follow:
  // call again. When BufLeng is below the token length of 3, calls that
  // follow a Finish which handed out a full block add no further token, so
  // the calls always come to an end.
  Integer Finish(std::span<std::uint8_t> outBuf);

  // Hands out one block of BufLeng bytes (at most outBuf.size()) when at
  // least BufLeng are collected. Returns the number of bytes written, 0 when
  // no block was ready.
  Integer GetResult(std::span<std::uint8_t> outBuf);

  // Decodes one byte of the encoded form. True when a block is ready.
  bool Decode(std::uint8_t inByte) {
    if (FDecodeSt == rlData && inByte != FLeadInByte && FBufStart + FBufPoi < FBuffer.size()) {
      FMode = kDecoding;
      FBuffer[FBufStart + FBufPoi++] = inByte;
      return FBufPoi >= static_cast<std::size_t>(FBufLeng);
    }
    return DecodeToken(inByte);
  }

  // Empties the buffer and resets both coder states.
  void Reset();

  // The decoder's state: rlData between tokens, otherwise inside a run
  // token (an encoded input that ends here was cut short).
  TDecodeSt DecodeState() const { return FDecodeSt; }
  // The number of collected bytes not handed out yet.
  Integer BufferedBytes() const { return static_cast<Integer>(FBufPoi); }

 private:
  enum Mode : std::uint8_t { kIdle, kEncoding, kDecoding };

  bool DecodeToken(std::uint8_t inByte);
  // Makes room for `extra` more bytes after the collected ones.
  void Reserve(std::size_t extra);
  Integer HandOut(std::span<std::uint8_t> outBuf, std::size_t count);

  Integer FBufLeng = 256;
  std::vector<std::uint8_t> FBuffer;  // collected bytes at FBufStart..+FBufPoi
  std::size_t FBufPoi = 0;
  std::size_t FBufStart = 0;
  std::uint8_t FLeadInByte = kLeadIn;
  TDecodeSt FDecodeSt = rlData;
  std::uint8_t FCount = 0;
  std::uint8_t FLastB = 0;
  Mode FMode = kIdle;
  bool FFinishFull = false;  // the last call was a Finish that handed out a full block
};

class TStringAccu : public TComponent {
 public:
  explicit TStringAccu(TComponent* owner = nullptr) : TComponent(owner) {}

  // The number of distinct texts.
  Integer Size() const { return FSize; }
  // The ix-th distinct text (from 1, in order of first addition); empty
  // outside 1..Size.
  String Elem(Integer ix) const;
  // How often the ix-th distinct text was added; 0 outside 1..Size.
  Integer Count(Integer ix) const;

  // Counts one more occurrence of `aString` (exact comparison). Linear in
  // Size.
  void Add(StringView aString);
  // Removes everything.
  void Clear();

 private:
  Integer FSize = 0;
  std::vector<String> FStrArray;
  std::vector<Integer> FCntArray;
};

}  // namespace qmx
