// The text control under a busy channel: display lines of 80-120 bytes (Japanese text, colour
// and style codes, URLs) appended to a visible control through the IRC attribute layer, with the
// default limits and with a 5 MB limit; and the re-wrap of a full 5 MB buffer after a resize.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/benchsize.h"
#include "bench/mixedtext.h"
#include "ui/text/ircattributes.h"
#include "ui/text/richvelora.h"

namespace {

const int kLines = static_cast<int>(BenchSize(100000, 5000));
// The limit of the trimming benchmarks; a smoke run's lines pass its smaller one too.
const int kFiveMB = static_cast<int>(BenchSize(5 << 20, 256 << 10));

std::vector<std::string> DisplayLines(int count)
{
    const std::vector<std::uint16_t> chars = mixedtext::JisCharacters();
    std::uint64_t x = 0x2545F4914F6CDD1Dull;
    auto next = [&](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<std::uint32_t>(x % n);
    };
    static const char* const kCodes[] = {"\x02", "\x1F", "\x16", "\x0F", "\x03" "4", "\x03" "12,3", "\x03"};
    std::vector<std::string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::size_t target = 80 + next(41);
        std::string s = "<nick" + std::to_string(next(50)) + "> ";
        while (s.size() < target) {
            switch (next(6)) {
            case 0:
                s += kCodes[next(7)];
                break;
            case 1:
                s += " http://www.example.jp/path/" + std::to_string(next(10000)) + " ";
                break;
            case 2:
                s += " hello world ";
                break;
            default:
                for (std::uint32_t k = 0, n = 2 + next(10); k < n; ++k)
                    mixedtext::AppendSjis(s, chars[next(static_cast<std::uint32_t>(chars.size()))]);
                break;
            }
        }
        s.resize(SjisCutLength(s, 120));
        lines.push_back(std::move(s));
    }
    return lines;
}

const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = DisplayLines(kLines);
    return lines;
}

// What a channel window does per line: kind colour, coded body, line end, follow the end.
void AppendLine(CRichVelora& ctrl, CIrcTextAttributes& attr, const std::string& line)
{
    attr.m_nBoldState = attr.m_nItalicState = attr.m_nUnderlineState = ATTR_OFF;
    ctrl.SetCurrentFlags(0);
    attr.SetTextColor(attr.m_crKindColor);
    attr.AppendCodedText(line, FALSE);
    ctrl.AppendText("\r\n");
    ctrl.SetSel(-1, -1);
}

void MakeControl(CRichVelora& ctrl)
{
    ctrl.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(0, 0, 640, 480), nullptr, 1);
    QCoreApplication::processEvents();
}

void AppendLines(benchmark::State& state, int maxSize, int threshold)
{
    const std::vector<std::string>& lines = Lines();
    CRichVelora ctrl;
    MakeControl(ctrl);
    if (maxSize > 0)
        ctrl.SetLimits(maxSize, threshold, 4096);
    CIrcTextAttributes attr(ctrl);
    // A window that has been open for a while: its fonts have drawn and measured these
    // characters before (the first pass costs about twice as much, most of it in FreeType).
    int capacity = 0;
    auto pass = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            AppendLine(ctrl, attr, lines[i]);
            capacity = std::max(capacity, ctrl.GetCapacity());
            // The event loop paints between bursts of received lines.
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    };
    pass();
    std::int64_t appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ctrl.Clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        pass();
        appended += static_cast<std::int64_t>(lines.size());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kIsRate);
    state.counters["buffer_bytes"] = capacity;
}

void BM_AppendDefaultLimits(benchmark::State& state)
{
    AppendLines(state, 0, 0);
}

void BM_Append5MBLimit(benchmark::State& state)
{
    AppendLines(state, kFiveMB, kFiveMB / 2);
}

void BM_Rewrap5MB(benchmark::State& state)
{
    CRichVelora ctrl;
    MakeControl(ctrl);
    ctrl.SetLimits(kFiveMB, kFiveMB / 2, 4096);
    CIrcTextAttributes attr(ctrl);
    const std::vector<std::string>& lines = Lines();
    // Filled up to the limit, short of a trim.
    for (std::size_t i = 0; ctrl.OnGetTextLength() + 130 < kFiveMB; i = (i + 1) % lines.size())
        AppendLine(ctrl, attr, lines[i]);
    QCoreApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        ctrl.resize(wide ? 900 : 640, 480);
        benchmark::DoNotOptimize(ctrl.GetRowCount());
    }
    state.counters["bytes"] = ctrl.OnGetTextLength();
    state.counters["rows"] = ctrl.GetRowCount();
}

} // namespace

BENCHMARK(BM_AppendDefaultLimits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Append5MBLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rewrap5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
