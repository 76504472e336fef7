// The run-length coder on arbitrary bytes, in both directions.
//
// Input: a flags byte, a block-length byte, a pattern byte, then the payload.
//   flags bit 0   0: decode the payload as an encoded form;
//                 1: encode the payload, then decode the encoding.
//   flags bits 1-2 how the caller takes blocks: 0 as soon as one is ready,
//                 1 one GetResult per True, 2 only at the end, 3 into output
//                 buffers shorter or longer than a block.
//   flags bit 3   change the block length half-way (collected bytes stay).
//   flags bit 4   use the coder in the other direction first, then Reset.
//   block length  1..255, 0 for the default 256.
//   pattern       seeds the choice of chunk lengths and buffer sizes.
// Properties: the decoded bytes are exactly those of an independent reading
// of the token rules; the encoding is exactly the one the token rules give,
// whatever the chunking, and decodes back to the payload; Encode/Decode
// report True exactly when a block is ready; GetResult and Finish hand out at
// most a block and never write past the buffer they are given; repeated
// Finish calls come to an end; the encoding takes at most three bytes per
// input byte plus one three-byte token per Finish, and the decoding at most
// 85 bytes per encoded byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/fifo_rle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qmx::Integer;
using qmx::TRLEncoder;

constexpr std::uint8_t kLeadIn = 0xA5;
constexpr std::uint8_t kCanary = 0x5C;
constexpr std::size_t kCanaryLength = 16;

// A small deterministic generator for chunk lengths and buffer sizes.
struct Pattern {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : Next() % n; }
};

// The token rules read directly: a byte other than the lead-in stands for
// itself, lead-in n b for n copies of b. `cut` receives the number of bytes
// of an unfinished last token (0..2).
Bytes ReferenceDecode(const Bytes& encoded, std::size_t& cut) {
  Bytes out;
  std::size_t i = 0;
  cut = 0;
  while (i < encoded.size()) {
    if (encoded[i] != kLeadIn) {
      out.push_back(encoded[i++]);
    } else if (i + 2 < encoded.size()) {
      out.insert(out.end(), encoded[i + 1], encoded[i + 2]);
      i += 3;
    } else {
      cut = encoded.size() - i;
      break;
    }
  }
  return out;
}

// The run rules applied to the whole input, without the closing token.
// `count` and `last` receive the pending run.
Bytes ReferenceEncodeBody(const Bytes& input, std::uint8_t& count, std::uint8_t& last) {
  Bytes out;
  count = 0;
  last = 0;
  auto flush = [&] {
    if (count == 1 && last != kLeadIn) {
      out.push_back(last);
    } else if (count == 2 && last != kLeadIn) {
      out.push_back(last);
      out.push_back(last);
    } else if (count > 0) {
      out.insert(out.end(), {kLeadIn, count, last});
    }
  };
  for (std::uint8_t b : input) {
    if (count == 0) {
      count = 1;
      last = b;
    } else if (b == last) {
      if (++count == 255) {
        out.insert(out.end(), {kLeadIn, 255, b});
        count = 0;
      }
    } else {
      flush();
      count = 1;
      last = b;
    }
  }
  return out;
}

// Collects what the coder hands out and checks each hand-out.
class Taker {
 public:
  Taker(TRLEncoder& rle, Pattern& pattern, int style) : rle_(rle), pattern_(pattern), style_(style) {}

  // One GetResult into a buffer of the caller's size.
  Integer Get() {
    const std::size_t size = OutSize();
    const Integer before = rle_.BufferedBytes();
    const Integer block = rle_.BufLeng();
    const Integer got = Call(size, [&](std::span<std::uint8_t> b) { return rle_.GetResult(b); });
    if (before < block) {
      QMX_FUZZ_CHECK(got == 0);
    } else {
      QMX_FUZZ_CHECK(static_cast<std::size_t>(got) == std::min(static_cast<std::size_t>(block), size));
    }
    QMX_FUZZ_CHECK(rle_.BufferedBytes() == before - got);
    return got;
  }

  // After a True from Encode or Decode.
  void BlockReady() {
    if (style_ == 0 || style_ == 3) {
      while (rle_.BufferedBytes() >= rle_.BufLeng()) {
        if (Get() == 0) break;  // an empty out buffer takes nothing
      }
    } else if (style_ == 1) {
      Get();
    }
  }

  // One Finish into a buffer of at least a block (a shorter one would make a
  // result below BufLeng ambiguous for the caller's loop).
  Integer Finish() {
    const std::size_t block = static_cast<std::size_t>(rle_.BufLeng());
    const std::size_t size = style_ == 3 ? block + pattern_.Below(8) : block;
    const Integer got = Call(size, [&](std::span<std::uint8_t> b) { return rle_.Finish(b); });
    QMX_FUZZ_CHECK(got >= 0 && static_cast<std::size_t>(got) <= block);
    return got;
  }

  const Bytes& Out() const { return out_; }

 private:
  std::size_t OutSize() {
    const std::size_t block = static_cast<std::size_t>(rle_.BufLeng());
    if (style_ != 3) return block;
    switch (pattern_.Below(3)) {
      case 0: return pattern_.Below(block);  // shorter, possibly empty
      case 1: return block + 1 + pattern_.Below(8);
      default: return block;
    }
  }

  // Calls `fn` on a span of `size` bytes followed by canary bytes that must
  // stay untouched, and keeps the bytes handed out.
  template <typename Fn>
  Integer Call(std::size_t size, Fn fn) {
    buffer_.assign(size + kCanaryLength, kCanary);
    const Integer got = fn(std::span<std::uint8_t>(buffer_.data(), size));
    QMX_FUZZ_CHECK(got >= 0 && static_cast<std::size_t>(got) <= size);
    for (std::size_t i = size; i < buffer_.size(); ++i) QMX_FUZZ_CHECK(buffer_[i] == kCanary);
    out_.insert(out_.end(), buffer_.begin(), buffer_.begin() + got);
    return got;
  }

  TRLEncoder& rle_;
  Pattern& pattern_;
  int style_;
  Bytes out_;
  Bytes buffer_;
};

// Calls Finish until a result below BufLeng, as the documented loop does; the
// calls must come to an end.
void FinishAll(TRLEncoder& rle, Taker& taker, std::size_t& calls) {
  const std::size_t limit = 8 * static_cast<std::size_t>(rle.BufferedBytes()) + 16;
  calls = 0;
  Integer n = 0;
  do {
    QMX_FUZZ_CHECK(++calls <= limit);
    n = taker.Finish();
  } while (n == rle.BufLeng());
}

Integer BlockLength(std::uint8_t selector) { return selector == 0 ? 256 : selector; }

void DecodeCase(const Bytes& encoded, std::uint8_t flags, Integer blockLength, Pattern& pattern) {
  TRLEncoder rle;
  rle.SetBufLeng(blockLength);
  QMX_FUZZ_CHECK(rle.BufLeng() == blockLength);
  if (flags & 0x10) {
    const std::uint8_t warmUp[] = {1, 1, 1, kLeadIn, 7};
    rle.Encode(warmUp);
    rle.Reset();
    QMX_FUZZ_CHECK(rle.BufferedBytes() == 0 && rle.DecodeState() == qmx::rlData);
  }
  Taker taker(rle, pattern, (flags >> 1) & 3);
  const std::size_t switchAt = (flags & 0x08) ? encoded.size() / 2 : encoded.size() + 1;
  std::size_t decodedSoFar = 0;  // a check of BufferedBytes' bookkeeping
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (i == switchAt) {
      const Integer before = rle.BufferedBytes();
      rle.SetBufLeng(1 + static_cast<Integer>(pattern.Below(300)));
      QMX_FUZZ_CHECK(rle.BufferedBytes() == before);
    }
    const bool ready = rle.Decode(encoded[i]);
    QMX_FUZZ_CHECK(ready == (rle.BufferedBytes() >= rle.BufLeng()));
    decodedSoFar = taker.Out().size() + static_cast<std::size_t>(rle.BufferedBytes());
    QMX_FUZZ_CHECK(decodedSoFar <= 85 * (i + 1));
    if (ready) taker.BlockReady();
  }
  std::size_t cut = 0;
  const Bytes expected = ReferenceDecode(encoded, cut);
  // The state tells how much of a token is pending.
  const qmx::TDecodeSt states[] = {qmx::rlData, qmx::rlLeadin, qmx::rlCnt};
  QMX_FUZZ_CHECK(rle.DecodeState() == states[cut]);
  if (!encoded.empty()) {
    // A decoding coder's Finish adds nothing; it only hands out the rest.
    while (rle.BufferedBytes() > 0) {
      const Integer before = rle.BufferedBytes();
      const Integer n = taker.Finish();
      QMX_FUZZ_CHECK(n == std::min(before, rle.BufLeng()));
    }
    QMX_FUZZ_CHECK(taker.Finish() == 0);
  }
  QMX_FUZZ_CHECK(taker.Out() == expected);
}

void RoundTripCase(const Bytes& input, std::uint8_t flags, Integer blockLength, Pattern& pattern) {
  TRLEncoder rle;
  rle.SetBufLeng(blockLength);
  if (flags & 0x10) {
    for (std::uint8_t b : {kLeadIn, std::uint8_t{3}, std::uint8_t{0x41}}) rle.Decode(b);
    rle.Reset();
    QMX_FUZZ_CHECK(rle.BufferedBytes() == 0 && rle.DecodeState() == qmx::rlData);
  }
  Taker taker(rle, pattern, (flags >> 1) & 3);
  std::size_t fed = 0;
  bool switched = false;
  while (fed < input.size()) {
    if ((flags & 0x08) && !switched && fed >= input.size() / 2) {
      switched = true;
      const Integer before = rle.BufferedBytes();
      rle.SetBufLeng(1 + static_cast<Integer>(pattern.Below(300)));
      QMX_FUZZ_CHECK(rle.BufferedBytes() == before);
    }
    // Chunks of 0 .. a little over a block; sometimes a count beyond the
    // span, which the coder limits to the span.
    const std::size_t chunk = std::min(input.size() - fed, pattern.Below(static_cast<std::size_t>(rle.BufLeng()) + 40));
    const std::span<const std::uint8_t> piece(input.data() + fed, chunk);
    const Integer count = static_cast<Integer>(chunk) + (pattern.Below(4) == 0 ? static_cast<Integer>(pattern.Below(50)) : 0);
    const bool ready = rle.Encode(piece, count);
    fed += chunk;
    QMX_FUZZ_CHECK(ready == (rle.BufferedBytes() >= rle.BufLeng()));
    // Three bytes per input byte at most, and nothing before a run ends.
    QMX_FUZZ_CHECK(taker.Out().size() + static_cast<std::size_t>(rle.BufferedBytes()) <= 3 * fed);
    if (ready) taker.BlockReady();
  }
  while (taker.Get() > 0) {
  }
  std::size_t finishCalls = 0;
  FinishAll(rle, taker, finishCalls);
  const Bytes& encoded = taker.Out();
  QMX_FUZZ_CHECK(encoded.size() <= 3 * input.size() + 3 * finishCalls);

  // Exactly the token rules' form: the body, the closing token of the
  // pending run, then only empty-run tokens from the further Finish calls.
  std::uint8_t count = 0;
  std::uint8_t last = 0;
  const Bytes body = ReferenceEncodeBody(input, count, last);
  QMX_FUZZ_CHECK(encoded.size() >= body.size() + 3);
  QMX_FUZZ_CHECK(std::equal(body.begin(), body.end(), encoded.begin()));
  QMX_FUZZ_CHECK(encoded[body.size()] == kLeadIn && encoded[body.size() + 1] == count &&
                 encoded[body.size() + 2] == last);
  QMX_FUZZ_CHECK((encoded.size() - body.size()) % 3 == 0);
  for (std::size_t i = body.size() + 3; i < encoded.size(); i += 3) {
    QMX_FUZZ_CHECK(encoded[i] == kLeadIn && encoded[i + 1] == 0 && encoded[i + 2] == last);
  }

  // Decoding gives the input back, with the reader and with a coder of
  // another block length.
  std::size_t cut = 0;
  QMX_FUZZ_CHECK(ReferenceDecode(encoded, cut) == input && cut == 0);
  TRLEncoder decoder;
  decoder.SetBufLeng(1 + static_cast<Integer>(pattern.Below(300)));
  Pattern decodePattern{pattern.Next() | 1};
  Taker decoded(decoder, decodePattern, static_cast<int>(pattern.Below(4)));
  for (std::uint8_t b : encoded) {
    if (decoder.Decode(b)) decoded.BlockReady();
  }
  QMX_FUZZ_CHECK(decoder.DecodeState() == qmx::rlData);
  while (decoder.BufferedBytes() > 0) decoded.Finish();
  QMX_FUZZ_CHECK(decoded.Out() == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const Integer blockLength = BlockLength(data[1]);
  Pattern pattern{0x9E3779B9u ^ (std::uint32_t{data[2]} * 0x01000193u) ^ flags};
  const Bytes payload(data + 3, data + size);
  if (flags & 1) {
    RoundTripCase(payload, flags, blockLength, pattern);
  } else {
    DecodeCase(payload, flags, blockLength, pattern);
  }
  return 0;
}
