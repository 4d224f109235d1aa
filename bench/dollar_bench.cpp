// The $-library: expansions per second of a line with five built-in variables and two
// built-in functions, the names found by their hash look-up.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

#include "script/interp/commandcontext.h"
#include "tests/script/recordinghost.h"

namespace {

void DollarExpansions(benchmark::State& state)
{
    CRecordingHost host;
    host.setting.Name = "net";
    host.setting.HostName = "irc.example";
    host.setting.Port = 6667;
    host.setting.Nick = "velora";
    const std::string line = "/echo $me $servername $port $serversettingname $version $left(abcdef,3) $len(hello)";
    // The result and the token stores are reused by every pass, and Prepare runs once before the
    // loop, so only ExpandArguments is timed.
    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    CCommandContext context;
    context.Prepare(line, "#here", nullptr, "", &host);
    for (auto _ : state) {
        context.ExpandArguments(line, expanded, raw, values);
        benchmark::DoNotOptimize(expanded);
    }
    // Checks the last result after the timing, so that a wrong expansion is reported as an error
    // and not as a speed. $left(abcdef,3) has to give abc, $len(hello) 5.
    if (expanded != "/echo velora irc.example 6667 net 1.0f5 abc 5")
        state.SkipWithError(("wrong expansion: " + expanded).c_str());
    // kIsRate divides by the elapsed seconds; one count is a whole line with its seven names.
    state.counters["expansions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DollarExpansions);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
