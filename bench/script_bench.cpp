// The interpreter: simple statements per second (a loop over a large array with an assignment
// and an /if for each element), expansions per second of an event line, and appending to a
// variable at two lengths (each append costs the same at both, or the loop is quadratic).
// With "--loop NAME COUNT [TEXT WORD]" it runs one loop of bench/script-vs-tcl instead and
// prints "loop NAME COUNT MICROSECONDS".
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchsize.h"
#include "platform/sjis.h"
#include "script/interp/commandcontext.h"
#include "tests/script/recordinghost.h"

namespace {

// Runs a loop's element as the document does, without the record the tests keep of it.
class CLoopHost : public CRecordingHost
{
public:
    int ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service) override
    {
        return Run(line, service, args);
    }
};

// The loops of bench/script-vs-tcl: /foreach over an indexed array is the script's counted loop
// (a /goto loop may jump only 500 times); each element runs the block as a command line.
struct CLoop
{
    const char* name;
    const char* body;
    bool bCounts;  // %i ends at the element count
    bool bAppends; // %s ends as long as that
};
constexpr CLoop kLoops[] = {
    {"append", "%i = %i + 1\r\n/if (%i > %n) %over = 1\r\n%s = %s $+ x", true, true},
    {"count", "%i = %i + 1\r\n/if (%i > %n) %over = 1", true, false},
    {"jtext", "%l = $len(%t)\r\n%m = $mid(%t, 6, 12)\r\n%p = $pos(%t, %w)\r\n%u = $upper(%t)", false, false},
};

// The array the loop walks and the variables it starts from.
void SetUpLoop(CLoopHost& host, const CLoop& loop, long count, const std::string& text, const std::string& word)
{
    CStringList values(static_cast<std::size_t>(count), std::string("1"));
    host.arrays.SetElements("", "@list", {}, values);
    host.vars.SetVariable("%i", "", "0");
    host.vars.SetVariable("%n", "", std::to_string(count));
    host.vars.SetVariable("%s", "", "");
    host.vars.SetVariable("%t", "", text);
    host.vars.SetVariable("%w", "", word);
    host.Define("/loop", std::string("/foreach k v list\r\n{\r\n") + loop.body + "\r\n}");
}

int RunLoopCommand(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const CLoop* loop = nullptr;
    for (const CLoop& l : kLoops)
        if (std::strcmp(argv[2], l.name) == 0)
            loop = &l;
    const long count = std::atol(argv[3]);
    if (!loop || count <= 0)
        return 2;
    // TEXT and its word come in UTF-8; the script holds Shift-JIS, as the program does.
    const std::string text = Utf8ToSjis(argc > 4 ? argv[4] : "");
    const std::string word = Utf8ToSjis(argc > 5 ? argv[5] : "");
    CLoopHost host;
    SetUpLoop(host, *loop, count, text, word);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = host.Run("/loop");
    const auto t1 = std::chrono::steady_clock::now();
    const std::string counted = host.Var("%i");
    const std::size_t appended = host.Var("%s").size();
    if (status != SCRIPT_OK || (loop->bCounts && counted != std::to_string(count)) ||
        (loop->bAppends && appended != static_cast<std::size_t>(count))) {
        std::fprintf(stderr, "loop %s did not run through: %s elements, %zu bytes\n", loop->name, counted.c_str(),
                     appended);
        return 1;
    }
    // What the text loop found, for the side-by-side script to compare with Tcl's.
    if (!loop->bCounts)
        std::printf("result %s %s %s\n", host.Var("%l").c_str(), host.Var("%p").c_str(),
                    SjisToUtf8(host.Var("%m")).c_str());
    std::printf("loop %s %ld %lld\n", loop->name, count,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
    return 0;
}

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

// The append loop at two lengths: the time per element stays the same when an append costs the
// same whatever the variable holds.
void AppendLoop(benchmark::State& state)
{
    const long count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<CLoopHost>();
        SetUpLoop(*host, kLoops[0], count, "", "");
        state.ResumeTiming();
        benchmark::DoNotOptimize(host->Run("/loop"));
        state.PauseTiming();
        if (host->Var("%s").size() != static_cast<std::size_t>(count))
            state.SkipWithError("the loop did not run through");
        host.reset();
        state.ResumeTiming();
    }
    state.counters["appends/s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(AppendLoop)->Arg(BenchSize(10000, 100))->Arg(BenchSize(200000, 1000))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--loop") == 0)
        return RunLoopCommand(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
