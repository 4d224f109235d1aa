// How deep script text may nest: every kind of nesting that script text drives runs whole up
// to its bound, and one level past it, or far past it, stops there without running out of stack
// (the sanitizer build has the largest frames). The limits report as other errors do.
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "script/interp/commandcontext.h"
#include "script/tables/scriptaccesstable.h"
#include "script/tables/scriptpopup.h"
#include "script/interp/scripttext.h"
#include "tests/script/recordinghost.h"

namespace {

// open repeated n times, the inner text, then close n times.
std::string Nest(int n, const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < n; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < n; ++i)
        text += close;
    return text;
}

const char kWhole[] = "whole";
const char kStopped[] = "stopped";

// "whole" when the line ran and set %x to value, "stopped" when it ended with 257 before
// setting anything; else what happened.
std::string LineOutcome(CRecordingHost& host, const std::string& line, const std::string& value)
{
    const int status = host.Run(line);
    const std::string x = host.Var("%x");
    if (status == SCRIPT_OK && x == value)
        return kWhole;
    if (status == SCRIPT_ERROR && x == "<unset>")
        return kStopped;
    return "status " + std::to_string(status) + ", %x " + x.substr(0, 60);
}

// A function that calls itself until %n reaches depth, each level a run of its own inside the
// loop of the level before; the innermost level runs innermost.
std::string LoopRunsOutcome(CRecordingHost& host, int depth, const std::string& innermost)
{
    host.arrays.SetElements("", "@one", {}, {"x"});
    host.vars.SetVariable("%n", "", "0");
    const std::string last = "/if (%n >= " + std::to_string(depth) + ") ";
    host.Define("/g", "%n = %n + 1\r\n" + last + innermost + "\r\n" + last + "/return 0\r\n"
                      "/foreach k v one\r\n{\r\n/g\r\n}");
    const int status = host.Run("/g");
    const std::string n = host.Var("%n");
    if (status != SCRIPT_ERROR && n == std::to_string(depth))
        return kWhole;
    if (status == SCRIPT_ERROR && n == std::to_string(kMaxNestedRuns))
        return kStopped;
    return "status " + std::to_string(status) + ", %n " + n;
}

struct CDepthCase
{
    const char* kind; // also the test's name
    int bound;        // the deepest nesting that runs whole
    int far;          // far past it
    // "whole", "stopped" (at the bound) or what happened instead.
    std::function<std::string(CRecordingHost& host, int depth)> run;
};

const int kFar = 100000;
// Every level of a form reads the rest of its text again, so a line of forms nested far past
// the bound costs the bound times its length: this is well past where the unbounded expansion
// ran out of stack in the sanitizer build (about 3,000 levels).
const int kFarForms = 10000;

const CDepthCase kDepthCases[] = {
    {"$-calls in $-calls' arguments", kMaxCallDepth, kFarForms,
     [](CRecordingHost& host, int depth) {
         return LineOutcome(host, "%x = " + Nest(depth, "$len(", "abc", ")"), "1");
     }},
    {"subscripts in subscripts", kMaxCallDepth, kFarForms,
     [](CRecordingHost& host, int depth) {
         host.arrays.SetElements("", "@a", {"1"}, {"1"});
         return LineOutcome(host, "%x = " + Nest(depth, "@a[", "1", "]"), "1");
     }},
    {"subscripts in a $-call's arguments", kMaxCallDepth, kFarForms,
     [](CRecordingHost& host, int depth) {
         host.arrays.SetElements("", "@a", {"1"}, {"1"});
         return LineOutcome(host, "%x = $len(" + Nest(depth - 1, "@a[", "1", "]") + ")", "1");
     }},
    {"typed object values in typed values", kMaxCallDepth, kFarForms,
     [](CRecordingHost& host, int depth) {
         const std::string text = Nest(depth, "&LONG(", "1", ")");
         return LineOutcome(host, "%x = " + text, text);
     }},
    // The caller's own line is no level of the call stack.
    {"script functions calling script functions", kMaxCallDepth + 1, kFar,
     [](CRecordingHost& host, int depth) {
         host.vars.SetVariable("%n", "", "0");
         host.Define("/f", "%n = %n + 1\r\n/if (%n < " + std::to_string(depth) + ") /f");
         const int status = host.Run("/f");
         const std::string n = host.Var("%n");
         if (status == SCRIPT_OK && n == std::to_string(depth))
             return std::string(kWhole);
         if (status == SCRIPT_ERROR && n == std::to_string(kMaxCallDepth + 1))
             return std::string(kStopped);
         return "status " + std::to_string(status) + ", %n " + n;
     }},
    {"runs nested through loops", kMaxNestedRuns, kFar,
     [](CRecordingHost& host, int depth) { return LoopRunsOutcome(host, depth, "%x = 1"); }},
    // The deepest stack of all: the most runs, and in the innermost the deepest forms.
    {"$-calls in the innermost of the most nested runs", kMaxCallDepth, kFarForms,
     [](CRecordingHost& host, int depth) {
         const std::string outcome =
             LoopRunsOutcome(host, kMaxNestedRuns, "%x = " + Nest(depth, "$len(", "abc", ")"));
         if (outcome == kWhole && host.Var("%x") != "1")
             return "%x " + host.Var("%x").substr(0, 60);
         return outcome;
     }},
    {"submenus in submenus", kMaxPopupDepth, 2000,
     [](CRecordingHost& host, int depth) {
         std::string own;
         for (int d = 0; d < depth; ++d)
             own += std::string(static_cast<std::size_t>(d), '.') + "l:/x" + std::to_string(d) + "\r\n";
         CUserPopupMenu menu;
         menu.Build(own, nullptr, &host);
         int levels = 0;
         const CUserPopupSubmenu* level = menu.GetRootMenu();
         while (level && level->entries.size() == 1 && level->entries[0]->IsSubmenu()) {
             ++levels;
             level = level->entries[0]->submenu.get();
         }
         // The deepest line kept is the only command item, made first.
         const std::string* deepest = menu.FindCommand(1);
         const std::string got = deepest && !menu.FindCommand(2) ? *deepest : "<none>";
         if (levels == depth - 1 && got == "/x" + std::to_string(depth - 1))
             return std::string(kWhole);
         if (levels == kMaxPopupDepth - 1 && got == "/x" + std::to_string(kMaxPopupDepth - 1))
             return std::string(kStopped);
         return std::to_string(levels) + " levels, deepest " + got;
     }},
    {"access groups including groups", kMaxCallDepth, kFar,
     [](CRecordingHost& host, int depth) {
         std::string body;
         for (int g = 0; g < depth; ++g) {
             const std::string line = g + 1 < depth ? "/g" + std::to_string(g + 1) : "nick!*@*";
             body += "/group g" + std::to_string(g) + "\r\n{\r\n" + line + "\r\n}\r\n";
         }
         host.access.ParseAccessBlock(body, "");
         std::string first;
         EXPECT_TRUE(host.access.LookupGroup("g0", "", first));
         BOOL matched = FALSE;
         const BOOL walked = host.access.MatchEntries("nick", "u@h", "g0", SplitTrimmedLines(first), "", matched);
         if (walked && matched)
             return std::string(kWhole);
         if (!walked && !matched)
             return std::string(kStopped);
         return std::string("walked without a match");
     }},
};

void PrintTo(const CDepthCase& c, std::ostream* os)
{
    *os << c.kind;
}

class ScriptDepth : public ::testing::TestWithParam<CDepthCase>
{
};

} // namespace

TEST_P(ScriptDepth, RunsWholeToItsBoundAndStopsPastIt)
{
    const CDepthCase& c = GetParam();
    for (const int depth : {c.bound, c.bound + 1, c.far}) {
        CRecordingHost host;
        EXPECT_EQ(c.run(host, depth), depth <= c.bound ? kWhole : kStopped) << c.kind << ", depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptDepth, ::testing::ValuesIn(kDepthCases),
                         [](const ::testing::TestParamInfo<CDepthCase>& info) {
                             // The words of the kind, each capitalised, without the rest.
                             std::string name;
                             bool start = true;
                             for (const char ch : std::string(info.param.kind)) {
                                 const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
                                 if (letter)
                                     name += start && ch >= 'a' ? static_cast<char>(ch - 'a' + 'A') : ch;
                                 start = ch == ' ';
                             }
                             return name;
                         });

TEST(ScriptDepthReport, LimitsReportOnceAndOnlyWhileErrorsAreShown)
{
    const std::string deep = "%x = " + Nest(kMaxCallDepth + 1, "$len(", "abc", ")");
    const struct
    {
        const char* kind;
        const char* body; // of /f
        std::vector<std::string> shown;
    } cases[] = {
        {"script functions nested too deep", "/f", {"ERROR! in /f\r\n", "\x81\xA8/f\r\n"}},
        // The refused run has no function yet: its line is named.
        {"runs nested too deep through $-calls", "%x = $f()", {"ERROR! in /f  \"$0\"\r\n"}},
        {"forms nested too deep", deep.c_str(), {"ERROR! in /f\r\n", "\x81\xA8" + deep + "\r\n"}},
    };
    for (const auto& c : cases) {
        for (const int on : {0, 1}) {
            CRecordingHost host;
            host.errorSwitch = on;
            host.Define("/f", c.body);
            host.Run("/f");
            EXPECT_EQ(host.console, on ? c.shown : std::vector<std::string>{}) << c.kind << ", switch " << on;
        }
    }
}
