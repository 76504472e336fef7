// TGrep against RE2 (the anchor of the speed goals) and std::regex_search.
//
// The lines workload: 10 MiB of seeded random lower-case letters with a few
// planted matches, cut into lines of 80 characters; for each line the
// question is whether the pattern matches it. The long-line workload: one
// line of 1,000,000 "a"s on patterns that a plain backtracking search finds
// costly (none of them matches). Each TGrep benchmark has an RE2 twin with
// the same argument (BM_TGrepLines/2 against BM_RE2Lines/2), and every
// engine's answers are checked against RE2's before the timing counts.
//
// std::regex_search recurses per character and overflows the stack on one
// line of some 30,000 characters, so it only gets lines. RE2 and std::regex
// search the letters as 8-bit text; TGrep searches UTF-16.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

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
constexpr std::size_t kLongLine = 1000000;

struct Corpus {
  std::string bytes;  // the text for RE2 and std::regex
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

const Corpus& TheLongLine() {
  static const Corpus corpus = [] {
    Corpus c;
    c.bytes.assign(kLongLine, 'a');
    c.text = qmx::FromCp1252(c.bytes);
    return c;
  }();
  return corpus;
}

// The patterns of the lines workload, then those of the long line. Their
// meaning is the same in all three engines.
const char* const kLinePatterns[] = {"find-me-here", "a.*b", "[0-9]+x", "q[aeiou]+z"};
const char* const kLongLinePatterns[] = {"a.*b", "a*a*a*a*a*b", "(aa)*b", "a+a+a+a+c"};

std::int64_t CountLinesTGrep(qmx::TGrep& grep, const qmx::String& text) {
  std::int64_t count = 0;
  const qmx::StringView all(text);
  for (std::size_t at = 0; at < all.size(); at += kLineLength) {
    count += grep.MatchString(all.substr(at, kLineLength)) ? 1 : 0;
  }
  return count;
}

std::int64_t CountLinesRE2(const re2::RE2& re, const std::string& bytes) {
  std::int64_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kLineLength) {
    const re2::StringPiece line(bytes.data() + at, std::min(kLineLength, bytes.size() - at));
    count += re2::RE2::PartialMatch(line, re) ? 1 : 0;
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

// RE2's count of the matching lines, the answer every engine must give.
std::int64_t ExpectedLines(const char* pattern) {
  const re2::RE2 re(pattern);
  return CountLinesRE2(re, TheCorpus().bytes);
}

void BM_TGrepLines(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const char* pattern = kLinePatterns[state.range(0)];
  qmx::TGrep grep;
  grep.SetRegExp(qmx::Str(pattern));
  state.SetLabel(pattern);
  const std::int64_t expected = ExpectedLines(pattern);
  std::int64_t lines = 0;
  for (auto _ : state) {
    lines = CountLinesTGrep(grep, c.text);
    benchmark::DoNotOptimize(lines);
  }
  if (lines != expected) state.SkipWithError("TGrep and RE2 disagree on the matching lines");
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

void BM_RE2Lines(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const char* pattern = kLinePatterns[state.range(0)];
  const re2::RE2 re(pattern);
  state.SetLabel(pattern);
  std::int64_t lines = 0;
  for (auto _ : state) {
    lines = CountLinesRE2(re, c.bytes);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

void BM_StdRegexLines(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const char* pattern = kLinePatterns[state.range(0)];
  const std::regex re(pattern);
  state.SetLabel(pattern);
  const std::int64_t expected = ExpectedLines(pattern);
  std::int64_t lines = 0;
  for (auto _ : state) {
    lines = CountLinesStdRegex(re, c.bytes);
    benchmark::DoNotOptimize(lines);
  }
  if (lines != expected) state.SkipWithError("std::regex and RE2 disagree on the matching lines");
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTextSize));
}

// One line of a million "a"s; none of the patterns matches it.
void BM_TGrepLongLine(benchmark::State& state) {
  const Corpus& c = TheLongLine();
  const char* pattern = kLongLinePatterns[state.range(0)];
  qmx::TGrep grep;
  grep.SetRegExp(qmx::Str(pattern));
  state.SetLabel(pattern);
  const bool expected = re2::RE2::PartialMatch(c.bytes, re2::RE2(pattern));
  bool found = false;
  for (auto _ : state) {
    found = grep.MatchString(c.text);
    benchmark::DoNotOptimize(found);
  }
  if (found != expected) state.SkipWithError("TGrep and RE2 disagree");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLongLine));
}

void BM_RE2LongLine(benchmark::State& state) {
  const Corpus& c = TheLongLine();
  const char* pattern = kLongLinePatterns[state.range(0)];
  const re2::RE2 re(pattern);
  state.SetLabel(pattern);
  bool found = false;
  for (auto _ : state) {
    found = re2::RE2::PartialMatch(c.bytes, re);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kLongLine));
}

// Every match in the whole text as one line.
void BM_TGrepOneLine(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const char* pattern = kLinePatterns[state.range(0)];
  qmx::TGrep grep;
  grep.SetRegExp(qmx::Str(pattern));
  state.SetLabel(pattern);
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

BENCHMARK(BM_TGrepLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RE2Lines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdRegexLines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGrepLongLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RE2LongLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGrepOneLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGrepNestedStars)->RangeMultiplier(4)->Range(25000, 1600000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
