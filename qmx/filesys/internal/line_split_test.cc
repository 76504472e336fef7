/*
 * Checks LineSplitter, FindLastLinesStart and LineByteSearch against ModelLines, which splits a
 * whole text into lines at once. The same random texts are fed in pieces of many sizes, and the
 * results must match the model's. Each random test seeds its own mt19937 with a fixed number, so a
 * failing round comes back on every run. A line over the limit is reported through RaiseTooLong,
 * which throws TooLong; tests expect that exception or its absence.
 */
#include "qmx/testing/test_support.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmx/filesys/internal/line_byte_search.h"
#include "qmx/filesys/internal/line_split.h"
#include "qmx/testing/line_model.h"

namespace qmx::detail {
namespace {

using qmx::testing::ModelLines;

// A type of its own, so that EXPECT_THROW matches only the limit's throw and no other
// runtime_error.
struct TooLong : std::runtime_error {
  TooLong() : std::runtime_error("too long") {}
};
// Passed as the too-long handler; the throw leaves Feed or Finish at once.
void RaiseTooLong() { throw TooLong(); }

// Views the string's characters as bytes for Feed; the pointer is valid only while `s` lives
// unchanged.
const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Random texts of line ends and letters, short enough that every split and
// every block size of a few bytes meets CR LF pairs cut in two.
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
  static const char alphabet[] = {'\r', '\n', 'a', 'b', 'x'};
  // The length is drawn from 0..maxLength inclusive, so empty texts occur too (41 lengths for
  // maxLength 40).
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text) c = alphabet[random() % std::size(alphabet)];
  return text;
}

// The text fed in pieces of random sizes (0 included).
template <class Feed>
void FeedInPieces(std::mt19937& random, const std::string& text, Feed feed) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Piece sizes 0..8, cut to what is left; a size of 0 checks that an empty feed changes
    // nothing.
    const std::size_t n = std::min(text.size() - at, static_cast<std::size_t>(random() % 9));
    // A feed that returns true ends the feeding early, as LineByteSearch::Feed does once it has
    // found the text.
    if (feed(Bytes(text) + at, n)) return;
    at += n;
  }
}

TEST(LineSplitter, GivesTheModelsLinesHoweverTheBytesAreSplit) {
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random, 40);
    std::vector<std::string> lines;
    // The limit of 1000 is far above the 40-byte texts, so RaiseTooLong must not fire here.
    LineSplitter splitter(1000, RaiseTooLong);
    auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
    FeedInPieces(random, text, [&](const std::uint8_t* p, std::size_t n) {
      splitter.Feed(p, n, onLine);
      return false;
    });
    // Called after the last piece so that a line still held, one without a line end, reaches
    // onLine before the comparison.
    splitter.Finish(onLine);
    ASSERT_EQ(lines, ModelLines(text)) << ::testing::PrintToString(text);
  }
}

TEST(LineSplitter, StopsAtALineLongerThanTheLimit) {
  struct Case {
    const char* what;
    std::string text;
    bool tooLong;
  };
  // The limit below is 5: "12345" is allowed, six bytes throw, and the CR LF after a line does not
  // count toward its length.
  const Case cases[] = {
      {"lines at the limit", "12345\r\n12345\n12345", false},
      {"a line one byte over, whole in a block", "ab\r\n123456\r\n", true},
      {"the last line over, without a line end", "ab\n123456", true},
      {"over across blocks", std::string(100, 'z'), true},
      {"line ends do not count", "12345\r\n\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Blocks of 1 and 3 bytes spread a long line over several Feed calls; the whole text in one
    // block keeps it inside one call.
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, c.text.size()}) {
      LineSplitter splitter(5, RaiseTooLong);
      auto run = [&] {
        for (std::size_t at = 0; at < c.text.size(); at += block) {
          splitter.Feed(Bytes(c.text) + at, std::min(block, c.text.size() - at), [](std::string_view) {});
        }
        splitter.Finish([](std::string_view) {});
      };
      if (c.tooLong) {
        EXPECT_THROW(run(), TooLong) << "block " << block;
      } else {
        EXPECT_NO_THROW(run()) << "block " << block;
      }
    }
  }
}

// The backwards search against the model, with blocks of a few bytes, so
// that CR LF pairs and line starts fall on every border.
TEST(FindLastLinesStart, AgreesWithAForwardReadingOnEveryBlockBorder) {
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    // In every third round, three bytes stand before `begin`; readAt asserts that no read starts
    // before them.
    const std::string prefix = round % 3 == 0 ? "\xEF\xBB\xBF" : "";  // bytes before the text
    const std::string text = prefix + RandomText(random, 40);
    const auto begin = static_cast<std::int64_t>(prefix.size());
    // The expected lines come from the text without those bytes, since the search starts at
    // `begin`.
    const std::vector<std::string> all = ModelLines(text.substr(prefix.size()));
    const auto wanted = static_cast<std::int64_t>(1 + random() % 8);
    const std::size_t first = 1 + random() % 5;
    // Small values for the two size arguments, with `largest` never below `first`, so that block
    // borders fall everywhere in texts of 40 bytes.
    const std::size_t largest = first + random() % 6;
    std::int64_t reads = 0;
    const ReadBytesAt readAt = [&](std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
      ASSERT_GE(offset, begin);
      ASSERT_LE(offset + static_cast<std::int64_t>(count), static_cast<std::int64_t>(text.size()));
      std::memcpy(buffer, text.data() + offset, count);
      ++reads;
    };
    const LastLinesStart start =
        FindLastLinesStart(begin, static_cast<std::int64_t>(text.size()), wanted, readAt, first, largest);
    // Fewer lines than wanted means all of them: 3 lines with wanted 8 gives kept 3.
    const auto kept = std::min<std::size_t>(all.size(), static_cast<std::size_t>(wanted));
    const std::vector<std::string> expected(all.end() - static_cast<std::ptrdiff_t>(kept), all.end());
    SCOPED_TRACE(::testing::PrintToString(text) + " wanted " + std::to_string(wanted));
    ASSERT_EQ(start.lines, static_cast<std::int64_t>(kept));
    // start.offset counts from the start of the whole text, prefix included, and the lines from
    // there on must be exactly the last `kept` lines of the model.
    ASSERT_EQ(ModelLines(text.substr(static_cast<std::size_t>(start.offset))), expected);
  }
}

TEST(FindLastLinesStart, ReadsOnlyTheEndForAShortTail) {
  std::string text;
  // 100,000 lines of "line N\r\n", more than a megabyte.
  for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::int64_t bytesRead = 0;
  const ReadBytesAt readAt = [&](std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
    std::memcpy(buffer, text.data() + offset, count);
    bytesRead += static_cast<std::int64_t>(count);
  };
  const LastLinesStart start = FindLastLinesStart(0, static_cast<std::int64_t>(text.size()), 10, readAt);
  EXPECT_EQ(start.lines, 10);
  EXPECT_EQ(text.substr(static_cast<std::size_t>(start.offset), 12), "line 99990\r\n");
  // 16 KiB is a small part of the text, so the search must read backwards from the end instead of
  // scanning it all.
  EXPECT_LE(bytesRead, 16 * 1024);
}

// The byte search against the character search of the model: the first
// line holding the text, where in it, and the bytes of the lines before.
TEST(LineByteSearch, FindsWhatALineByLineSearchFinds) {
  std::mt19937 random(29);
  const std::string needles[] = {"a", "ab", "xa", "bab", "aaa", "abxab"};
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(random, 50);
    const std::string& needle = needles[random() % std::size(needles)];
    // The model: line by line.
    const std::vector<std::string> lines = ModelLines(text);
    // `before` adds up the lengths of the model's lines ahead of the match; BytesBefore must
    // report the same sum.
    std::int64_t before = 0;
    // lines.size() stands for no match; the loop below lowers it only when a line holds the
    // needle.
    std::size_t matchLine = lines.size();
    std::size_t offset = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      offset = lines[k].find(needle);
      if (offset != std::string::npos) {
        matchLine = k;
        break;
      }
      before += static_cast<std::int64_t>(lines[k].size());
    }
    LineByteSearch search(needle, 1000, RaiseTooLong, true);
    bool done = false;
    // `done` records whether a Feed call found the needle, which stops the feeding.
    FeedInPieces(random, text, [&](const std::uint8_t* p, std::size_t n) { return done = search.Feed(p, n); });
    // Finish runs only when no Feed call found the needle, so the last line without a line end is
    // searched as well.
    const bool found = done || search.Finish();
    SCOPED_TRACE(::testing::PrintToString(text) + " searching " + needle);
    ASSERT_EQ(found, matchLine < lines.size());
    if (!found) continue;
    EXPECT_EQ(search.Line(), lines[matchLine]);
    EXPECT_EQ(search.MatchOffset(), offset);
    EXPECT_EQ(search.BytesBefore(), before);
  }
}

TEST(LineByteSearch, StopsAtALineLongerThanTheLimitThatItMustKeep) {
  const std::string longLine(5000, 'z');
  // A 5000-byte line, five times the limit, comes before the needle's line, before the needle on
  // its own line, or after the needle on its own line; each of the three must throw.
  for (const std::string& text : {longLine + "\nneedle", longLine + "needle", "needle" + longLine}) {
    LineByteSearch search("needle", 1000, RaiseTooLong, false);
    EXPECT_THROW(
        {
          for (std::size_t at = 0; at < text.size(); at += 512) {
            // 512-byte blocks; the loop stops if Feed reports a find, so the throw has to come
            // before any find is reported.
            if (search.Feed(Bytes(text) + at, std::min<std::size_t>(512, text.size() - at))) break;
          }
        },
        TooLong);
  }
}

}  // namespace
}  // namespace qmx::detail
