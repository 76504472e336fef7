// TGrep against std::regex_search.
//
// The text is 10 MiB of seeded random lower-case letters with a few planted
// matches. The grep workload asks, for each line of 80 characters, whether
// the pattern matches it (std::regex_search recurses per character and
// overflows the stack on one line of some 30,000 characters, so the anchor
// gets lines). TGrep also runs over the whole text as one line, finding
// every match by moving SearchStartPos past the previous one, and on the
// pattern that makes a plain backtracking search exponential.
//
// The anchor searches the same letters as 8-bit text (std::regex has no
// UTF-16 traits); TGrep searches UTF-16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "qmx/strings/grep.h"

namespace {

constexpr std::size_t kTextSize = 10 * 1024 * 1024;
constexpr std::size_t kLineLength = 80;

struct Corpus {
  std::string bytes;  // the text for std::regex
  qmx::String text;   // the same text for TGrep
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::mt19937 rng(4711);
    c.bytes.resize(kTextSize);
    for (char& ch : c.bytes) ch = static_cast<char>('a' + rng() % 26);
    // A few planted matches, each inside one line: digits for "[0-9]+x"
    // and a literal with a character the random text never has.
    for (std::size_t i = 0; i < 12; ++i) {
      const std::size_t line = (i * 7919 + 13) * (kTextSize / kLineLength) / (12 * 7919 + 13);
      const std::size_t at = line * kLineLength + 20;
      c.bytes.replace(at, 5, "4711x");
      c.bytes.replace(at + 30, 12, "find-me-here");
    }
    c.text = qmx::FromCp1252(c.bytes);
    return c;
  }();
  return corpus;
}

const char* const kPatterns[] = {"a.*b", "[0-9]+x", "find-me-here"};

std::int64_t CountLinesTGrep(qmx::TGrep& grep, const qmx::String& text) {
  std::int64_t count = 0;
  const qmx::StringView all(text);
  for (std::size_t at = 0; at < all.size(); at += kLineLength) {
    count += grep.MatchString(all.substr(at, kLineLength)) ? 1 : 0;
  }
  return count;
}

std::int64_t CountLinesStdRegex(const std::regex& re, const std::string& bytes) {
  std::int64_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kLineLength) {
    const char* first = bytes.data() + at;
    const char* last = first + std::min(kLineLength, bytes.size() - at);
    count += std::regex_search(first, last, re) ? 1 : 0;
  }
  return count;
}

void BM_TGrepLines(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  qmx::TGrep grep;
  grep.SetRegExp(qmx::Str(kPatterns[state.range(0)]));
  state.SetLabel(kPatterns[state.range(0)]);
  // Both must agree before either is timed.
  const std::regex re(kPatterns[state.range(0)]);
  const std::int64_t expected = CountLinesStdRegex(re, c.bytes);
  std::int64_t lines = 0;
  for (auto _ : state) {
    lines = CountLinesTGrep(grep, c.text);
    benchmark::DoNotOptimize(lines);
  }
  if (lines != expected) state.SkipWithError("TGrep and std::regex disagree on the matching lines");
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

void BM_StdRegexLines(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const std::regex re(kPatterns[state.range(0)]);
  state.SetLabel(kPatterns[state.range(0)]);
  std::int64_t lines = 0;
  for (auto _ : state) {
    lines = CountLinesStdRegex(re, c.bytes);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

// Every match in the whole text as one line.
void BM_TGrepOneLine(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  qmx::TGrep grep;
  grep.SetRegExp(qmx::Str(kPatterns[state.range(0)]));
  state.SetLabel(kPatterns[state.range(0)]);
  std::int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    qmx::Integer start = 1;
    for (;;) {
      grep.SetSearchStartPos(start);
      if (!grep.MatchString(c.text)) break;
      ++matches;
      start = std::max(grep.MatchEndPos(), grep.MatchStartPos()) + 1;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

// "a*a*a*a*a*a*b" on a run of a's without the b: a plain depth-first search
// takes about n^6/720 steps; this one grows linearly.
void BM_TGrepNestedStars(benchmark::State& state) {
  const qmx::String text(static_cast<std::size_t>(state.range(0)), u'a');
  qmx::TGrep grep;
  grep.SetRegExp(u"a*a*a*a*a*a*b");
  for (auto _ : state) benchmark::DoNotOptimize(grep.MatchString(text));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_TGrepLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdRegexLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGrepOneLine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGrepNestedStars)->RangeMultiplier(4)->Range(25000, 1600000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
