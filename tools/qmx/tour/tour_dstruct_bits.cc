// Tour step: bit field, byte matrix, FIFO, run-length coder, string
// accumulator and combinatorics.
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "qmx/dstruct/bit_field.h"
#include "qmx/dstruct/combinatorics.h"
#include "qmx/dstruct/fifo_rle.h"
#include "qmx/platform/random.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Joins the bytes as two uppercase hex digits separated by blanks. The int cast makes a byte print
// as a number rather than a character. Width and fill are set for every byte because setw lasts
// for one insertion only.
std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::ostringstream s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) s << ' ';
    s << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i]);
  }
  return s.str();
}

// Joins the integers with single blanks and no blank before the first, so an empty array gives the
// empty text.
std::string List(const TIntArray& values) {
  std::string s;
  for (Integer v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

// Encodes as a careful caller does: blocks taken as they come, Finish until
// a short result.
std::vector<std::uint8_t> RleEncode(const std::vector<std::uint8_t>& input, Integer bufLeng) {
  TRLEncoder rle;
  rle.SetBufLeng(bufLeng);
  std::vector<std::uint8_t> out, block(static_cast<std::size_t>(bufLeng));
  // The input is cut into blocks of at most bufLeng bytes. The 12256-byte image with blocks of 85
  // makes 144 full blocks and a last one of 16.
  for (std::size_t pos = 0; pos < input.size(); pos += static_cast<std::size_t>(bufLeng)) {
    const std::size_t n = std::min(input.size() - pos, static_cast<std::size_t>(bufLeng));
    // When Encode reports true, GetResult is called until it returns 0, so every ready output
    // block is taken before the next input block goes in.
    if (rle.Encode(std::span(input).subspan(pos, n), static_cast<Integer>(n))) {
      while (const Integer got = rle.GetResult(block)) out.insert(out.end(), block.begin(), block.begin() + got);
    }
  }
  Integer got = 0;
  // A result of exactly bufLeng keeps the loop going. The first shorter result, 0 included, ends
  // it, and each result's bytes are appended before the test.
  do {
    got = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + got);
  } while (got == bufLeng);
  return out;
}

std::vector<std::uint8_t> RleDecode(const std::vector<std::uint8_t>& encoded, Integer bufLeng) {
  TRLEncoder rle;
  rle.SetBufLeng(bufLeng);
  std::vector<std::uint8_t> out, block(static_cast<std::size_t>(bufLeng));
  // The decoder is fed one encoded byte at a time, and each true return is followed by a single
  // GetResult, unlike the encoder's loop.
  for (std::uint8_t b : encoded) {
    if (rle.Decode(b)) {
      const Integer got = rle.GetResult(block);
      out.insert(out.end(), block.begin(), block.begin() + got);
    }
  }
  // Whatever the coder still holds after the last byte is drained through Finish until
  // BufferedBytes reaches 0.
  while (rle.BufferedBytes() > 0) {
    const Integer got = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + got);
  }
  return out;
}

void RunBitsStep(TourContext& tour) {
  std::string report = "Bit field, byte matrix, FIFO, run-length coder, combinatorics\n\n";
  // Each note goes both to the tour output and to report, which is written to dstruct_bits.txt at
  // the end.
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Bit field: the bits 0..Size, nothing above ever counted.
  TBitFld bits;
  // Size 20 gives the 21 indices 0 to 20, so 20 is set and only 21 lies outside.
  bits.SetSize(20);
  for (Integer ix : {0, 3, 4, 17, 20, 21}) bits.SetBit(ix, true);  // 21 is outside
  TIntArray list;
  bits.MakeListOfBits(list, true);
  note("bit field of Size 20, bits 0 3 4 17 20 (and 21) set: True bits = " + List(list));
  tour.Check(list == TIntArray{0, 3, 4, 17, 20} && bits.CountTrueBits() == 5, "bits beyond Size are not set");
  // Inverting 21 bits with 5 set leaves 16. Bit 0 was set, so the first true bit becomes 1.
  bits.Invert();
  note("after Invert: CountTrueBits = " + std::to_string(bits.CountTrueBits()) +
       ", FirstTrueBit = " + std::to_string(bits.FirstTrueBit()));
  tour.Check(bits.CountTrueBits() == 16 && bits.FirstTrueBit() == 1, "Invert flips exactly the 21 bits");
  TBitFld mask;
  mask.SetSize(20);
  for (Integer ix = 0; ix <= 20; ix += 2) mask.SetBit(ix, true);
  // The inverted field lacks 0, 3, 4, 17 and 20. Of the even indices 0 to 20 this removes 0, 4 and
  // 20, leaving 2 and 6 to 18.
  bits.CombineWith(mask, loAND);
  bits.MakeListOfBits(list, true);
  note("AND with the even bits: " + List(list));
  tour.Check(list == TIntArray{2, 6, 8, 10, 12, 14, 16, 18}, "CombineWith(loAND) keeps the common bits");
  // Fixing RandSeed before RandomFill makes the fill repeatable between runs.
  RandSeed = 2024;
  TBitFld random;
  // random gets no SetSize; the note and the check take its Size as 1000, so 25 percent is 250
  // bits.
  random.RandomFill(25.0);
  note("RandomFill(25.0) on Size 1000 sets " + std::to_string(random.CountTrueBits()) + " bits");
  tour.Check(random.CountTrueBits() == 250, "a percentage fill sets exactly that share");

  // Byte matrix with bit access and mirroring.
  TByteMatrix matrix;
  int changes = 0;
  // Counts notifications. The six calls below (Resize, three SetByte, SetBit and MirrorRows) must
  // give six.
  matrix.OnChange = [&changes](TObject*) { ++changes; };
  matrix.Resize(3, 3);
  matrix.SetByte(1, 1, 10);
  matrix.SetByte(1, 2, 20);
  matrix.SetByte(1, 3, 30);
  // Bit 7 of cell (3,3) is the value 128, and after mirroring it is expected at (3,1).
  matrix.SetBit(3, 3, 7, true);
  // Mirroring reverses the second index, so 10 at (1,1) and 30 at (1,3) swap while 20 at (1,2)
  // stays.
  matrix.MirrorRows();
  note("column 1 after MirrorRows: " + std::to_string(matrix.Byte(1, 1)) + " " + std::to_string(matrix.Byte(1, 2)) +
       " " + std::to_string(matrix.Byte(1, 3)) + "; cell (3,1) = " + std::to_string(matrix.Byte(3, 1)) +
       "; OnChange fired " + std::to_string(changes) + " times");
  tour.Check(matrix.Byte(1, 1) == 30 && matrix.Byte(1, 3) == 10 && matrix.Byte(3, 1) == 128,
             "MirrorRows reverses every column");
  tour.Check(changes == 6, "each change notifies once");

  // FIFO of four slots: three bytes fit, forcing drops the oldest.
  TFifo fifo;
  // Four slots hold only three bytes, so the fourth PutByte is expected to be refused.
  fifo.SetSize(4);
  const bool put3 = fifo.PutByte(1) && fifo.PutByte(2) && fifo.PutByte(3);
  const bool put4 = fifo.PutByte(4);
  // ForceByte is expected to make room by dropping the oldest byte, 1, and to return true;
  // draining then yields 2, 3 and 4.
  const bool dropped = fifo.ForceByte(4);
  std::vector<std::uint8_t> drained;
  for (std::uint8_t b = 0; fifo.GetByte(b);) drained.push_back(b);
  note("FIFO of Size 4: PutByte x3 " + std::string(put3 ? "ok" : "refused") + ", fourth " +
       (put4 ? "accepted" : "refused") + ", ForceByte dropped " + (dropped ? "one" : "none") +
       "; drained: " + HexBytes(drained));
  tour.Check(put3 && !put4 && dropped && drained == std::vector<std::uint8_t>{2, 3, 4},
             "the FIFO holds Size - 1 bytes and ForceByte drops the oldest");

  // Run-length coder: the sample of the encoded form, and a longer round trip.
  const std::vector<std::uint8_t> sample{0x41, 0x41, 0x41, 0x41, 0x42, 0xA5, 0x43, 0x43};
  // With blocks of 256 the whole sample is one block. The check pins the exact encoded bytes,
  // including how the sample's own 0xA5 byte is written.
  const std::vector<std::uint8_t> encoded = RleEncode(sample, 256);
  note("RLE of " + HexBytes(sample) + " = " + HexBytes(encoded));
  tour.Check(encoded == std::vector<std::uint8_t>{0xA5, 0x04, 0x41, 0x42, 0xA5, 0x01, 0xA5, 0xA5, 0x02, 0x43},
             "the encoded form of the sample");
  tour.Check(RleDecode(encoded, 256) == sample, "decoding gives the sample back");
  std::vector<std::uint8_t> image;
  // Each row has a zero run that grows by one per row, a run of 100 bytes (0xFF in the first 32
  // rows, 0xA5 after) and 20 varying bytes, 12256 bytes in all.
  for (int row = 0; row < 64; ++row) {
    image.insert(image.end(), 40 + row, 0x00);
    image.insert(image.end(), 100, static_cast<std::uint8_t>(row < 32 ? 0xFF : 0xA5));
    for (int i = 0; i < 20; ++i) image.push_back(static_cast<std::uint8_t>(i * 7 + row));
  }
  // Blocks of 85 divide neither the row lengths nor the total, so runs cross block borders.
  const std::vector<std::uint8_t> packed = RleEncode(image, 85);
  const std::vector<std::uint8_t> unpacked = RleDecode(packed, 85);
  note("a 64-row test image of " + std::to_string(image.size()) + " bytes packs to " +
       std::to_string(packed.size()) + " bytes (blocks of 85)");
  tour.Check(unpacked == image, "the image survives the round trip");
  // The packed form must stay below 12256 / 3 = 4085 bytes.
  tour.Check(packed.size() < image.size() / 3, "runs shrink to a third or less");
  tour.WriteFile("rle_sample.bin", std::string(encoded.begin(), encoded.end()));

  // String accumulator.
  TStringAccu accu;
  // Counted as given: red three times, green once and Red once as an entry of its own.
  for (const char16_t* word : {u"red", u"green", u"red", u"Red", u"red"}) accu.Add(word);
  std::string counts;
  // Entries are numbered from 1 in the order they were first added.
  for (Integer i = 1; i <= accu.Size(); ++i) counts += " " + ToUtf8(accu.Elem(i)) + "=" + std::to_string(accu.Count(i));
  note("TStringAccu after red green red Red red:" + counts);
  tour.Check(accu.Size() == 3 && accu.Count(1) == 3 && accu.Count(3) == 1, "texts are counted case-sensitively");

  // Combinatorics.
  TCombination sel{};
  // Element 0 holds k = 2 and elements 1 and 2 hold the first selection, 1 2. That selection is
  // put into the text by hand before the loop, which is why nSel starts at 1.
  sel[0] = 2;
  sel[1] = 1;
  sel[2] = 2;
  std::string selections = "12";
  int nSel = 1;
  // Each true return advances to the next selection out of 4. False after 3 4 ends the loop with
  // C(4,2) = 6 selections.
  while (NextCombination(sel, 4)) {
    selections += " " + std::to_string(sel[1]) + std::to_string(sel[2]);
    ++nSel;
  }
  note("2 of 4: " + selections);
  tour.Check(nSel == 6 && selections == "12 13 14 23 24 34", "all six selections in lexicographic order");
  TCombination perm{};
  // Element 0 holds the count 3 and elements 1 to 3 hold the start 1 2 3. The loop appends each
  // following order until NextPermutation returns false.
  perm[0] = 3;
  perm[1] = 1;
  perm[2] = 2;
  perm[3] = 3;
  std::string perms = "123";
  while (NextPermutation(perm)) perms += " " + std::to_string(perm[1]) + std::to_string(perm[2]) + std::to_string(perm[3]);
  note("permutations of 3: " + perms);
  tour.Check(perms == "123 213 231 132 312 321", "the permutation order");
  const std::vector<Double> values{1.0, 2.0, 3.0};
  // 2.5 is as near to 2.0 at index 1 as to 3.0 at index 2, and the check expects the lower index,
  // 1.
  const Integer nearest = IndexOfNearestArrayValue(2.5, values);
  note("IndexOfNearestArrayValue(2.5, [1, 2, 3]) = " + std::to_string(nearest));
  tour.Check(nearest == 1, "ties go to the first element");

  tour.WriteFile("dstruct_bits.txt", report);
}

}  // namespace

// Registers RunBitsStep under the number 80 with its title.
QMX_TOUR_STEP(80, "Bit field, FIFO, run-length coder and combinatorics", &RunBitsStep);

}  // namespace qmx::tool
