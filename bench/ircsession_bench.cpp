// Received server traffic through the session: cutting into lines, ISO-2022-JP decoding,
// parsing and the event records, delivered to a frame.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

#include "settings/setting.h"
#include "irc/ircsession.h"

namespace {

struct CountingFrame : CMessageTarget
{
    long events = 0;
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == WM_IRC_EVENT)
            ++events;
        return 0;
    }
};

// A mix of what a busy channel brings: mostly talk in Japanese, some joins, parts, modes
// and numeric replies.
std::string TrafficBlock(int& lines)
{
    const std::string jis = "\x1b$BF|K\\8l%F%9%H$G$9!#\x1b(B hello \x1b$B$3$s$K$A$O\x1b(B";
    std::string block;
    lines = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i % 37);
        block += ":user" + n + "!~ident" + n + "@host" + n + ".example.jp PRIVMSG #velora :" + jis + "\r\n";
        ++lines;
        if (i % 5 == 0) {
            block += ":new" + n + "!~u@10.0.0." + n + " JOIN :#velora\r\n";
            block += ":old" + n + "!~u@10.0.1." + n + " PART #velora :\x1b$B$5$h$&$J$i\x1b(B\r\n";
            lines += 2;
        }
        if (i % 10 == 0) {
            block += ":op!~o@ops.example.jp MODE #velora +ov user" + n + " user" + n + "\r\n";
            block += ":irc.example.jp 353 me = #velora :@op +user1 user2 user3 user4 user5\r\n";
            block += ":irc.example.jp 332 me #velora :\x1b$BOC Bj\x1b(B topic\r\n";
            lines += 3;
        }
    }
    return block;
}

// The socket hands over chunks of at most 4096 bytes; with a frame, its posted records are
// delivered (and freed) in every round.
void ReceiveTraffic(benchmark::State& state, CountingFrame* frame)
{
    CSetting setting;
    CIrcSession session(frame);
    session.SetSettings(&setting);
    int linesPerBlock = 0;
    const std::string block = TrafficBlock(linesPerBlock);
    long lines = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < block.size(); i += 4096)
            session.OnReceive(block.data() + i, std::min<std::size_t>(4096, block.size() - i));
        if (frame)
            QCoreApplication::sendPostedEvents();
        lines += linesPerBlock;
    }
    state.SetItemsProcessed(lines);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_ReceiveTraffic(benchmark::State& state)
{
    CountingFrame frame;
    ReceiveTraffic(state, &frame);
}
BENCHMARK(BM_ReceiveTraffic)->Unit(benchmark::kMicrosecond);

// The same without the event queue: every record is built and then freed at once, since
// the session has no frame to post it to.
void BM_ReceiveTrafficWithoutFrame(benchmark::State& state)
{
    ReceiveTraffic(state, nullptr);
}
BENCHMARK(BM_ReceiveTrafficWithoutFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
