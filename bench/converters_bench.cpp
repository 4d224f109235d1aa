// Both converter directions over the 4 MB mixed text: whole-buffer wrappers on the whole text,
// and line by line as the IRC session converts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "jis/jisconv.h"
#include "mixedtext.h"

namespace {

// The static local is filled on the first call and kept until exit, so the benchmarks share one 4
// MiB input. Callers fetch it before their timed loop, which keeps the building out of the
// figures.
const std::string& SjisText()
{
    static const std::string text = mixedtext::Make(4 * 1024 * 1024);
    return text;
}

const std::string& JisText()
{
    static const std::string text = SjisToJis(SjisText());
    return text;
}

// Each piece keeps its '\n' and a last piece without one is kept too, so the pieces joined give
// the text back: "ab\ncd" becomes "ab\n" and "cd". An empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

void BM_SjisToJisWhole(benchmark::State& state)
{
    const std::string& text = SjisText();
    for (auto _ : state) {
        std::size_t count = 0;
        auto out = SjisToJis(text, count);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JisToSjisWhole(benchmark::State& state)
{
    const std::string& text = JisText();
    // Declared outside the loop so that the same string serves every pass instead of being built
    // anew.
    std::string out;
    for (auto _ : state) {
        JisToSjisBuffer(text.data(), text.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The decoder with its 16-byte steps only, as on processors without AVX2.
void BM_JisToSjisWholeNarrow(benchmark::State& state)
{
    const std::string& text = JisText();
    std::string out;
    // The switch outlives this function, so the former setting is put back after the loop;
    // otherwise the benchmarks that run later would use the narrow steps as well.
    bool was = JisConvUseWideBlocks(false);
    for (auto _ : state) {
        JisToSjisBuffer(text.data(), text.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    JisConvUseWideBlocks(was);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SjisToJisLines(benchmark::State& state)
{
    // Splitting happens before the loop, so the searches and the line copies are not timed.
    const std::vector<std::string> lines = Lines(SjisText());
    for (auto _ : state) {
        for (const std::string& line : lines) {
            std::size_t count = 0;
            auto out = SjisToJis(line, count);
            benchmark::DoNotOptimize(out.get());
        }
    }
    // Lines drops no byte, so the size of the whole text is also the sum of the lines, and the
    // rate compares directly with the whole-buffer one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SjisText().size()));
}

void BM_JisToSjisLines(benchmark::State& state)
{
    const std::vector<std::string> lines = Lines(JisText());
    std::string out;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            JisToSjisBuffer(line.data(), line.size(), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * JisText().size()));
}

// The byte-at-a-time interface the script engine uses: every byte fed, the output drained.
template <int (*Feed)(unsigned char), void (*Reset)()>
void FeedWholeText(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // Each pass starts from the same converter state, whatever the end of the text left
        // behind.
        Reset();
        unsigned sum = 0;
        for (unsigned char c : text) {
            int r = Feed(c);
            sum += r & 0xFF;
            // One byte fed can yield several bytes. While JISCONV_MORE is set, the 0 passed only
            // asks for the next one; the low eight bits of each result go into the sum, which
            // keeps the work observable.
            while (r & JISCONV_MORE) {
                r = Feed(0);
                sum += r & 0xFF;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SjisToJisFeed(benchmark::State& state)
{
    FeedWholeText<SjisToJisFeed, SjisToJisReset>(state, SjisText());
}

void BM_DecodeJisByte(benchmark::State& state)
{
    FeedWholeText<DecodeJisByte, ResetJisDecoder>(state, JisText());
}

} // namespace

BENCHMARK(BM_SjisToJisWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JisToSjisWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JisToSjisWholeNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SjisToJisLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JisToSjisLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SjisToJisFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJisByte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
