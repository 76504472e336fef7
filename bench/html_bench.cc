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
//   URLDecode over 100 MiB of percent-coded text (escapes, doubly coded
//     escapes and stray "%" among words)
//                          against libcurl's curl_easy_unescape applied
//                          twice to the same bytes (built when CMake finds
//                          libcurl; the default allocator on both sides)
//
// Each pair is checked to agree before it is timed.
#include <benchmark/benchmark.h>

#if QMX_BENCH_HAVE_CURL
#include <curl/curl.h>
#endif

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

// ---- URL decoding --------------------------------------------------------------

constexpr std::size_t kUrlTextSize = 100u << 20;

// Percent-coded text as bytes: words, escapes of the separators, doubly
// coded escapes, and "%" signs that start no escape.
const std::string& UrlBytes() {
  static const std::string bytes = [] {
    const char* pieces[] = {"path", "/", "%20", "name%3Dvalue", "%26", "%2F", "data", "%2541", "100%",
                            "%zz", "index.html", "%C3%A9t%C3%A9", "q", "%252F", "-", "abc%7e"};
    std::string out;
    out.reserve(kUrlTextSize + 32);
    std::uint32_t x = 12345;
    while (out.size() < kUrlTextSize) {
      x = x * 1103515245u + 12345u;
      out += pieces[(x >> 16) % (sizeof pieces / sizeof *pieces)];
    }
    out.resize(kUrlTextSize);
    return out;
  }();
  return bytes;
}

const String& UrlText() {
  static const String text(UrlBytes().begin(), UrlBytes().end());
  return text;
}

void BM_URLDecode(benchmark::State& state) {
  const String& text = UrlText();
  for (auto _ : state) {
    String decoded = qmx::URLDecode(text);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kUrlTextSize));
}
BENCHMARK(BM_URLDecode)->Unit(benchmark::kMillisecond);

#if QMX_BENCH_HAVE_CURL
// libcurl's unescape, twice, as URLDecode decodes.
std::string CurlUnescapeTwice(CURL* curl, const std::string& in) {
  int firstLength = 0;
  char* first = curl_easy_unescape(curl, in.data(), static_cast<int>(in.size()), &firstLength);
  int secondLength = 0;
  char* second = curl_easy_unescape(curl, first, firstLength, &secondLength);
  std::string out(second, static_cast<std::size_t>(secondLength));
  curl_free(first);
  curl_free(second);
  return out;
}

void BM_Anchor_CurlUnescapeTwice(benchmark::State& state) {
  CURL* curl = curl_easy_init();
  Require(curl != nullptr, "curl_easy_init failed");
  const std::string& bytes = UrlBytes();
  {
    const std::string expected = CurlUnescapeTwice(curl, bytes);
    const String decoded = qmx::URLDecode(UrlText());
    Require(String(reinterpret_cast<const unsigned char*>(expected.data()),
                   reinterpret_cast<const unsigned char*>(expected.data()) + expected.size()) == decoded,
            "URLDecode and libcurl's unescape disagree");
  }
  for (auto _ : state) {
    // The result stays in libcurl's buffers, as URLDecode's stays in its
    // String: no copy is timed on either side.
    int firstLength = 0;
    char* first = curl_easy_unescape(curl, bytes.data(), static_cast<int>(bytes.size()), &firstLength);
    int secondLength = 0;
    char* second = curl_easy_unescape(curl, first, firstLength, &secondLength);
    benchmark::DoNotOptimize(second);
    curl_free(first);
    curl_free(second);
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kUrlTextSize));
}
BENCHMARK(BM_Anchor_CurlUnescapeTwice)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
