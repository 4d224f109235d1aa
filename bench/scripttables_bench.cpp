// The script tables: loading a large service file into the function table, and the name
// look-ups the interpreter makes for every command word and variable.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "script/scriptfile.h"
#include "script/tables/scriptfunction.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"

namespace {

constexpr int kFunctions = 5000;
constexpr int kEventLines = 2000;

// A service file of kFunctions functions of four lines each and kEventLines event lines, with
// Japanese text, comments and escaped braces as real scripts have them.
std::string ServiceFile()
{
    std::string body = "/Function\r\n{\r\n";
    for (int i = 0; i < kFunctions; ++i) {
        const std::string n = std::to_string(i);
        body += "; \x8A\xD6\x90\x94 " + n + "\r\n/func" + n + "\r\n{\r\n/if (%count" + n + " > 1) {\r\n/echo \x95\x5C\x8E\xA6 \\{" + n +
                "\\}\r\n}\r\n/set %count" + n + " $calc(%count" + n + " + 1)\r\n}\r\n";
    }
    body += "}\r\n/Event\r\n{\r\n";
    for (int i = 0; i < kEventLines; ++i)
        body += "1:text:*hello" + std::to_string(i) + "*:#velora:/func" + std::to_string(i) + "\r\n";
    body += "}";
    return ComposeScriptFile("/Service bench", body, "%count1 0\r\n");
}

// Reads, splits and parses the file the way the document's loader does.
int LoadServiceFile(CScriptFunctionTable& functions, CStringList& events)
{
    std::string text, name, body, vars, stripped;
    if (!ReadTextFile("bench.vsf", text) || !ReadServiceName("bench.vsf", name) || !SplitServiceScript(text, body, vars))
        return 0;
    StripCommentLines(body, stripped);
    CStringList headers, bodies;
    SplitSectionBlocks(stripped, headers, bodies);
    auto section = bodies.begin();
    for (const std::string& header : headers) {
        if (EqualNoCase(header, "/Function"))
            functions.ParseFunctionBlock(*section, name);
        else if (EqualNoCase(header, "/Event"))
            SplitLines(*section, events);
        ++section;
    }
    return functions.GetCount();
}

void BM_LoadServiceFile(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("VELORA_HOME", home.path().toUtf8());
    const std::string file = ServiceFile();
    WriteTextFile("bench.vsf", file);
    for (auto _ : state) {
        CScriptFunctionTable functions;
        CStringList events;
        if (LoadServiceFile(functions, events) != kFunctions || events.size() != kEventLines) {
            state.SkipWithError("the file did not load whole");
            break;
        }
        benchmark::DoNotOptimize(functions.GetCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    qunsetenv("VELORA_HOME");
}
BENCHMARK(BM_LoadServiceFile)->Unit(benchmark::kMillisecond);

// Command words of a service: its own functions, global ones and other services'.
void BM_FindFunction(benchmark::State& state)
{
    CScriptFunctionTable table;
    for (const char* service : {"bench", "other", ""}) {
        std::string section;
        for (int i = 0; i < kFunctions; ++i)
            section += "/func" + std::to_string(i) + "\r\n{\r\n/echo " + std::to_string(i) + "\r\n}\r\n";
        table.ParseFunctionBlock(section, service);
    }
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string((i * 7919) % kFunctions);
        names.push_back(i % 3 == 0 ? "/func" + n : i % 3 == 1 ? "/.func" + n : "/other.FUNC" + n);
    }
    std::int64_t lookups = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            ScriptFunctionPtr f;
            benchmark::DoNotOptimize(table.FindFunction(name, "Bench", f));
        }
        lookups += static_cast<std::int64_t>(names.size());
    }
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindFunction);

// %variables read inside a service: its own, global ones through the fall-back, and event variables.
void BM_GetVariable(benchmark::State& state)
{
    CScriptVarTable vars;
    for (int i = 0; i < kFunctions; ++i) {
        vars.SetVariable("%own" + std::to_string(i), "bench", "value");
        vars.SetVariable("%global" + std::to_string(i), "", "value");
    }
    vars.SetGlobal("$nick", "alice");
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string((i * 7919) % kFunctions);
        names.push_back(i % 3 == 0 ? "%own" + n : i % 3 == 1 ? "%Global" + n : "$nick");
    }
    std::int64_t lookups = 0;
    std::string value;
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(vars.GetVariable(name, "bench", value));
        lookups += static_cast<std::int64_t>(names.size());
    }
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetVariable);

} // namespace

BENCHMARK_MAIN();
