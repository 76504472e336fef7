#include "qmx/dstruct/fifo_rle.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "qmx/platform/exceptions.h"

namespace qmx {

namespace {
constexpr char16_t kFifoTooLarge[] = u"FIFO structure too large";
constexpr char16_t kNoMemory[] = u"not enough memory on heap";
}  // namespace

// ---- TFifo -----------------------------------------------------------------

TFifo::TFifo(TComponent* owner) : TComponent(owner) {
  try {
    FData.assign(static_cast<std::size_t>(FLength), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kFifoTooLarge);
  }
}

void TFifo::SetSize(Integer n) {
  if (n <= 0 || n == FLength) return;
  // The held bytes move to the front of the new slots in reading order, so
  // that no position can point past the end; what does not fit loses its
  // oldest bytes.
  std::vector<std::uint8_t> slots;
  try {
    slots.assign(static_cast<std::size_t>(n), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kFifoTooLarge);
  }
  const Integer held = CountBytes();
  const Integer keep = std::min(held, n - 1);
  for (Integer i = 0; i < keep; ++i) {
    const std::int64_t from = (std::int64_t{FOutPoi} + held - keep + i) % FLength;
    slots[static_cast<std::size_t>(i)] = FData[static_cast<std::size_t>(from)];
  }
  FData = std::move(slots);
  FLength = n;
  FOutPoi = 0;
  FInPoi = keep;  // keep <= n - 1: a valid slot
}

bool TFifo::PutByte(std::uint8_t inByte) {
  if (Full()) return false;
  FData[static_cast<std::size_t>(FInPoi)] = inByte;
  FInPoi = Advance(FInPoi);
  return true;
}

bool TFifo::ForceByte(std::uint8_t inByte) {
  const bool lost = Full();
  if (lost) FOutPoi = Advance(FOutPoi);
  FData[static_cast<std::size_t>(FInPoi)] = inByte;
  FInPoi = Advance(FInPoi);
  return lost;
}

bool TFifo::LoadBack(std::uint8_t inByte) {
  // In a full FIFO the read position would meet the write position and all
  // held bytes would seem gone; refuse instead.
  if (Full()) return false;
  FOutPoi = FOutPoi == 0 ? FLength - 1 : FOutPoi - 1;
  FData[static_cast<std::size_t>(FOutPoi)] = inByte;
  return true;
}

bool TFifo::GetByte(std::uint8_t& outByte) {
  if (FInPoi == FOutPoi) return false;
  outByte = FData[static_cast<std::size_t>(FOutPoi)];
  FOutPoi = Advance(FOutPoi);
  return true;
}

bool TFifo::SenseByte(Integer ix, std::uint8_t& outByte) const {
  if (ix < 0 || ix >= CountBytes()) return false;
  outByte = FData[static_cast<std::size_t>((static_cast<std::int64_t>(FOutPoi) + ix) % FLength)];
  return true;
}

Integer TFifo::CountBytes() const {
  const Integer d = FInPoi - FOutPoi;
  return d >= 0 ? d : d + FLength;
}

void TFifo::Clear() {
  FInPoi = 0;
  FOutPoi = 0;
}

// ---- TRLEncoder ------------------------------------------------------------

TRLEncoder::TRLEncoder(TComponent* owner) : TComponent(owner) {
  try {
    FBuffer.assign(4 * static_cast<std::size_t>(FBufLeng), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
}

void TRLEncoder::SetBufLeng(Integer n) {
  // Below 1 no block could ever be handed out.
  if (n < 1 || n == FBufLeng) return;
  const std::size_t size = std::max(4 * static_cast<std::size_t>(n), FBufPoi);
  std::vector<std::uint8_t> buffer;
  try {
    buffer.assign(size, 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  // Bytes collected and not handed out yet stay collected.
  if (FBufPoi > 0) std::memcpy(buffer.data(), FBuffer.data() + FBufStart, FBufPoi);
  FBuffer = std::move(buffer);
  FBufStart = 0;
  FBufLeng = n;
}

void TRLEncoder::Reserve(std::size_t extra) {
  if (FBufStart + FBufPoi + extra <= FBuffer.size()) return;
  // Moving the collected bytes to the front costs no more than the bytes
  // handed out since the last move when the free space before them is at
  // least as large as they are; otherwise the buffer doubles. Either way the
  // cost per byte stays constant, whatever the caller's pattern.
  if (FBufStart >= FBufPoi && FBufPoi + extra <= FBuffer.size()) {
    std::memmove(FBuffer.data(), FBuffer.data() + FBufStart, FBufPoi);
    FBufStart = 0;
    return;
  }
  std::vector<std::uint8_t> larger;
  try {
    larger.resize(std::max(FBuffer.size() * 2, FBufPoi + extra));
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  if (FBufPoi > 0) std::memcpy(larger.data(), FBuffer.data() + FBufStart, FBufPoi);
  FBuffer = std::move(larger);
  FBufStart = 0;
}

bool TRLEncoder::Encode(std::span<const std::uint8_t> inBuf, Integer numBytes) {
  // A count beyond the buffer handed in is limited to it.
  const std::size_t total = numBytes <= 0 ? 0 : std::min(static_cast<std::size_t>(numBytes), inBuf.size());
  FMode = kEncoding;
  FFinishFull = false;
  const std::uint8_t* in = inBuf.data();
  const std::uint8_t leadIn = FLeadInByte;
  std::size_t done = 0;
  while (done < total) {
    // Each input byte adds at most three output bytes; room is made per
    // chunk, so a call longer than BufLeng cannot overrun the buffer.
    const std::size_t chunk = std::min<std::size_t>(total - done, 1u << 16);
    Reserve(3 * chunk);
    // The state lives in locals during the loop: stores through a byte
    // pointer could alias the members and would force reloads.
    std::uint8_t* const out = FBuffer.data() + FBufStart;
    std::size_t poi = FBufPoi;
    std::uint8_t lastB = FLastB;
    std::uint8_t count = FCount;
    for (std::size_t i = 0; i < chunk; ++i) {
      const std::uint8_t b = in[done + i];
      if (b == lastB && count != 0) {
        if (++count == 255) {
          out[poi] = leadIn;
          out[poi + 1] = 255;
          out[poi + 2] = b;
          poi += 3;
          count = 0;
        }
        continue;
      }
      // b starts a new run; the pending one (if any) goes out first.
      if (count == 1 && lastB != leadIn) {
        out[poi++] = lastB;
      } else if (count == 2 && lastB != leadIn) {
        out[poi] = lastB;
        out[poi + 1] = lastB;
        poi += 2;
      } else if (count != 0) {
        out[poi] = leadIn;
        out[poi + 1] = count;
        out[poi + 2] = lastB;
        poi += 3;
      }
      count = 1;
      lastB = b;
    }
    FBufPoi = poi;
    FCount = count;
    FLastB = lastB;
    done += chunk;
  }
  return FBufPoi >= static_cast<std::size_t>(FBufLeng);
}

Integer TRLEncoder::HandOut(std::span<std::uint8_t> outBuf, std::size_t count) {
  count = std::min(count, outBuf.size());
  if (count > 0) std::memcpy(outBuf.data(), FBuffer.data() + FBufStart, count);
  FBufPoi -= count;
  FBufStart = FBufPoi == 0 ? 0 : FBufStart + count;
  return static_cast<Integer>(count);
}

Integer TRLEncoder::Finish(std::span<std::uint8_t> outBuf) {
  // A decoder has no pending run: a token here would add three bytes to the
  // decoded data. Below a block length of 3 each further token would refill
  // what a call hands out, so only the first Finish adds one.
  const bool addToken = FMode != kDecoding && (!FFinishFull || FBufLeng > 3);
  if (addToken) {
    Reserve(3);
    std::uint8_t* out = FBuffer.data() + FBufStart + FBufPoi;
    out[0] = FLeadInByte;
    out[1] = FCount;
    out[2] = FLastB;
    FBufPoi += 3;
    FCount = 0;
  }
  const std::size_t block = static_cast<std::size_t>(FBufLeng);
  const Integer handed = HandOut(outBuf, std::min(FBufPoi, block));
  FFinishFull = static_cast<std::size_t>(handed) == block;
  return handed;
}

Integer TRLEncoder::GetResult(std::span<std::uint8_t> outBuf) {
  FFinishFull = false;
  const std::size_t block = static_cast<std::size_t>(FBufLeng);
  if (FBufPoi < block) return 0;
  return HandOut(outBuf, block);
}

bool TRLEncoder::DecodeToken(std::uint8_t inByte) {
  FMode = kDecoding;
  FFinishFull = false;
  switch (FDecodeSt) {
    case rlData:
      if (inByte == FLeadInByte) {
        FDecodeSt = rlLeadin;
      } else {
        Reserve(1);
        FBuffer[FBufStart + FBufPoi++] = inByte;
      }
      break;
    case rlLeadin:
      FCount = inByte;
      FDecodeSt = rlCnt;
      break;
    case rlCnt:
      // A run expands to up to 255 bytes; room is made first, so a small
      // BufLeng cannot overrun the buffer.
      Reserve(FCount);
      std::memset(FBuffer.data() + FBufStart + FBufPoi, inByte, FCount);
      FBufPoi += FCount;
      FCount = 0;
      FDecodeSt = rlData;
      break;
  }
  return FBufPoi >= static_cast<std::size_t>(FBufLeng);
}

void TRLEncoder::Reset() {
  FBufPoi = 0;
  FBufStart = 0;
  FCount = 0;
  FLastB = 0;
  FDecodeSt = rlData;
  FMode = kIdle;
  FFinishFull = false;
}

// ---- TStringAccu -----------------------------------------------------------

String TStringAccu::Elem(Integer ix) const {
  if (ix < 1 || ix > FSize) return String();
  return FStrArray[static_cast<std::size_t>(ix - 1)];
}

Integer TStringAccu::Count(Integer ix) const {
  if (ix < 1 || ix > FSize) return 0;
  return FCntArray[static_cast<std::size_t>(ix - 1)];
}

void TStringAccu::Add(StringView aString) {
  for (std::size_t i = 0; i < FStrArray.size(); ++i) {
    if (FStrArray[i] == aString) {
      // Counts stop at the largest Integer rather than wrap.
      if (FCntArray[i] < std::numeric_limits<Integer>::max()) ++FCntArray[i];
      return;
    }
  }
  FStrArray.emplace_back(aString);
  FCntArray.push_back(1);
  ++FSize;
}

void TStringAccu::Clear() {
  FSize = 0;
  FStrArray.clear();
  FCntArray.clear();
}

}  // namespace qmx
