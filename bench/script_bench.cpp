// The interpreter: simple statements per second (a loop over a large array with an assignment
// and an /if for each element) and expansions per second of an event line.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

#include "script/commandcontext.h"
#include "tests/script/recordinghost.h"

namespace {

constexpr int kElements = 10000;

void Statements(benchmark::State& state)
{
    CRecordingHost host;
    CStringList values;
    for (int i = 0; i < kElements; ++i)
        values.push_back(std::to_string(i));
    host.arrays.SetElements("", "@list", {}, values);
    host.Define("/loop", "/foreach k v list\r\n{\r\n%sum = %v + 1\r\n/if (%sum > 5000) %big = %k\r\n}");
    for (auto _ : state)
        benchmark::DoNotOptimize(host.Run("/loop"));
    if (host.Var("%big") != std::to_string(kElements - 1))
        state.SkipWithError("the loop did not run through");
    // Each element runs an assignment and an /if.
    state.counters["statements/s"] =
        benchmark::Counter(2.0 * kElements * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Statements)->Unit(benchmark::kMillisecond);

void Expansions(benchmark::State& state)
{
    CRecordingHost host;
    host.vars.SetGlobal("$nick", "velora");
    host.vars.SetVariable("%count", "", "42");
    const std::string line = "/notice $nick hi $+ ! %count";
    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    CCommandContext context;
    context.Prepare(line, "#here", nullptr, "", &host);
    for (auto _ : state) {
        context.ExpandArguments(line, expanded, raw, values);
        benchmark::DoNotOptimize(expanded);
    }
    if (expanded != "/notice velora hi! 42")
        state.SkipWithError("wrong expansion");
    state.counters["expansions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Expansions);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
