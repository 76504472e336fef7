// The byte FIFO and the string accumulator driven by a sequence of
// operations, each checked against a plain model.
//
// Input: pairs of bytes (operation, argument).
//   op % 16:  0-2 PutByte(arg)    3 ForceByte(arg)   4 LoadBack(arg)
//             5-6 GetByte          7 SenseByte(arg - 4)   8 Clear
//             9 SetSize(arg - 2)   10 SetSize(arg * 16)   11 SetSize(1 + arg % 8)
//             12-13 TStringAccu Add (text picked by arg)   14 accumulator
//             Elem/Count(arg - 2)   15 accumulator Clear
// Sizes taken from the input stay below 4 096 slots, so the runs explore the
// ring logic instead of allocation.
// Properties: every result (True/False, the byte handed out, CountBytes,
// Size) equals the model's: a ring of Size slots holding at most Size - 1
// bytes first in first out, PutByte refusing when full, ForceByte dropping
// the oldest, LoadBack putting a byte in front (refused when full), GetByte
// and SenseByte refusing out of range with their out byte untouched, Clear
// emptying, SetSize keeping the newest bytes that fit in reading order and
// ignoring sizes below 1. The accumulator keeps distinct texts in order of
// first addition with their counts, empty text and 0 outside 1..Size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/fifo_rle.h"

namespace {

using qmx::Integer;
using qmx::String;

constexpr std::uint8_t kUntouched = 0xEE;

struct FifoModel {
  Integer size = 256;
  std::deque<std::uint8_t> held;
  bool Full() const { return static_cast<Integer>(held.size()) >= size - 1; }
};

void CheckSame(const qmx::TFifo& fifo, const FifoModel& model) {
  QMX_FUZZ_CHECK(fifo.Size() == model.size);
  QMX_FUZZ_CHECK(fifo.CountBytes() == static_cast<Integer>(model.held.size()));
  QMX_FUZZ_CHECK(fifo.CountBytes() >= 0 && fifo.CountBytes() <= fifo.Size() - 1);
}

// Texts with shared letters and case variants, so that Add often meets a
// text it holds.
String AccuText(std::uint8_t arg) {
  static const char16_t* const kTexts[] = {u"", u"a", u"A", u"b", u"ab", u"aB", u"\u00e4", u"\u00c4"};
  String s = kTexts[arg & 7];
  if (arg & 8) s += u'x';
  if (arg & 16) s += static_cast<char16_t>(arg);
  return s;
}

void SetSizeBoth(qmx::TFifo& fifo, FifoModel& model, Integer n) {
  fifo.SetSize(n);
  if (n <= 0 || n == model.size) return;
  model.size = n;
  while (static_cast<Integer>(model.held.size()) > n - 1) model.held.pop_front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qmx::TFifo fifo;
  FifoModel model;
  qmx::TStringAccu accu;
  std::vector<std::pair<String, Integer>> accuModel;
  CheckSame(fifo, model);

  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t op = data[i] & 15;
    const std::uint8_t arg = data[i + 1];
    std::uint8_t out = kUntouched;
    switch (op) {
      case 0:
      case 1:
      case 2: {
        const bool full = model.Full();
        QMX_FUZZ_CHECK(fifo.PutByte(arg) == !full);
        if (!full) model.held.push_back(arg);
        break;
      }
      case 3: {
        const bool full = model.Full();
        QMX_FUZZ_CHECK(fifo.ForceByte(arg) == full);
        model.held.push_back(arg);
        // A ring of one slot holds nothing: the new byte itself is gone.
        while (static_cast<Integer>(model.held.size()) > model.size - 1) model.held.pop_front();
        break;
      }
      case 4: {
        const bool full = model.Full();
        QMX_FUZZ_CHECK(fifo.LoadBack(arg) == !full);
        if (!full) model.held.push_front(arg);
        break;
      }
      case 5:
      case 6: {
        const bool got = fifo.GetByte(out);
        QMX_FUZZ_CHECK(got == !model.held.empty());
        if (got) {
          QMX_FUZZ_CHECK(out == model.held.front());
          model.held.pop_front();
        } else {
          QMX_FUZZ_CHECK(out == kUntouched);
        }
        break;
      }
      case 7: {
        const Integer ix = static_cast<Integer>(arg) - 4;
        const bool inRange = ix >= 0 && ix < static_cast<Integer>(model.held.size());
        QMX_FUZZ_CHECK(fifo.SenseByte(ix, out) == inRange);
        QMX_FUZZ_CHECK(out == (inRange ? model.held[static_cast<std::size_t>(ix)] : kUntouched));
        break;
      }
      case 8:
        fifo.Clear();
        model.held.clear();
        break;
      case 9:
        SetSizeBoth(fifo, model, static_cast<Integer>(arg) - 2);
        break;
      case 10:
        SetSizeBoth(fifo, model, static_cast<Integer>(arg) * 16);  // up to 4 080 slots
        break;
      case 11:
        SetSizeBoth(fifo, model, 1 + arg % 8);
        break;
      case 12:
      case 13: {
        const String text = AccuText(arg);
        accu.Add(text);
        auto it = std::find_if(accuModel.begin(), accuModel.end(), [&](const auto& e) { return e.first == text; });
        if (it == accuModel.end()) {
          accuModel.emplace_back(text, 1);
        } else {
          ++it->second;
        }
        break;
      }
      case 14: {
        const Integer ix = static_cast<Integer>(arg) - 2;
        const bool inRange = ix >= 1 && ix <= static_cast<Integer>(accuModel.size());
        QMX_FUZZ_CHECK(accu.Elem(ix) == (inRange ? accuModel[static_cast<std::size_t>(ix - 1)].first : String()));
        QMX_FUZZ_CHECK(accu.Count(ix) == (inRange ? accuModel[static_cast<std::size_t>(ix - 1)].second : 0));
        break;
      }
      case 15:
        accu.Clear();
        accuModel.clear();
        break;
    }
    CheckSame(fifo, model);
    QMX_FUZZ_CHECK(accu.Size() == static_cast<Integer>(accuModel.size()));
  }

  // What is left comes out in the model's order, through peeking and taking.
  for (std::size_t k = 0; k < model.held.size(); ++k) {
    std::uint8_t b = kUntouched;
    QMX_FUZZ_CHECK(fifo.SenseByte(static_cast<Integer>(k), b) && b == model.held[k]);
  }
  std::uint8_t b = kUntouched;
  for (std::uint8_t expected : model.held) QMX_FUZZ_CHECK(fifo.GetByte(b) && b == expected);
  QMX_FUZZ_CHECK(!fifo.GetByte(b) && fifo.CountBytes() == 0);
  for (std::size_t k = 0; k < accuModel.size(); ++k) {
    QMX_FUZZ_CHECK(accu.Elem(static_cast<Integer>(k + 1)) == accuModel[k].first);
    QMX_FUZZ_CHECK(accu.Count(static_cast<Integer>(k + 1)) == accuModel[k].second);
  }
  return 0;
}
