// The template producer over a large page, against its anchor.
//
//   THtmlProducer::Convert over a 10 MiB template with 100 000 tags, each
//     replaced by a short text through the handler
//                          against a plain splitter: u16string_view::find
//                          for "<#" and ">" and appends, with the same
//                          replacements
//   Convert over a 10 MiB template that opens a tag at its start and never
//     closes it (the tag takes the whole template)
//                          against copying the template once
//
// Each pair is checked to agree before it is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "qmx/html/html_support.h"
#include "qmx/platform/string.h"

namespace {

using qmx::String;

constexpr std::size_t kTemplateSize = 10u << 20;
constexpr int kTags = 100000;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "html_bench: " << what << "\n";
    std::abort();
  }
}

const String& TaggedTemplate() {
  static const String t = [] {
    const std::size_t gap = kTemplateSize / kTags - 12;
    String plain;
    for (std::size_t i = 0; plain.size() < gap; ++i) plain += (i % 7 == 6) ? u"<b> " : u"word ";
    plain.resize(gap);
    String out;
    out.reserve(kTemplateSize + 64);
    for (int k = 0; k < kTags; ++k) {
      out += plain;
      out += u"<#value x=1>";
    }
    return out;
  }();
  return t;
}

const String& UnclosedTemplate() {
  static const String t = u"<#open " + String(kTemplateSize, u'a');
  return t;
}

String Splitter(std::u16string_view t) {
  String out;
  out.reserve(t.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = t.find(u"<#", pos);
    if (open == std::u16string_view::npos) break;
    out.append(t.substr(pos, open - pos));
    const std::size_t close = t.find(u'>', open + 2);
    out += u"42";
    if (close == std::u16string_view::npos) return out;
    pos = close + 1;
  }
  out.append(t.substr(pos));
  return out;
}

void SetHandler(qmx::THtmlProducer& p) {
  p.OnHTMLTag = [](qmx::TObject*, const String&, const String&, String& replacement) { replacement = u"42"; };
}

void BM_Convert_Tagged(benchmark::State& state) {
  qmx::THtmlProducer p;
  SetHandler(p);
  p.SetTemplate(TaggedTemplate());
  Require(p.Convert() == Splitter(TaggedTemplate()), "Convert and the splitter disagree");
  for (auto _ : state) benchmark::DoNotOptimize(p.Convert());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(TaggedTemplate().size() * sizeof(char16_t)));
}
BENCHMARK(BM_Convert_Tagged)->Unit(benchmark::kMillisecond);

void BM_Anchor_Splitter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Splitter(TaggedTemplate()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(TaggedTemplate().size() * sizeof(char16_t)));
}
BENCHMARK(BM_Anchor_Splitter)->Unit(benchmark::kMillisecond);

void BM_Convert_Unclosed(benchmark::State& state) {
  qmx::THtmlProducer p;
  SetHandler(p);
  p.SetTemplate(UnclosedTemplate());
  Require(p.Convert() == u"42", "an unclosed tag takes the whole template");
  for (auto _ : state) benchmark::DoNotOptimize(p.Convert());
}
BENCHMARK(BM_Convert_Unclosed)->Unit(benchmark::kMillisecond);

void BM_Anchor_Copy(benchmark::State& state) {
  for (auto _ : state) {
    String copy = UnclosedTemplate();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Anchor_Copy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
