/*
 * Runs script lines and small functions through the command context and checks the returned
 * status, the variables left behind and the text shown on the recording console. Many tests go
 * through host.Run; those that need the context itself call Prepare first, with the line and the
 * host, and then ExpandArguments or Run. Functions, variables and arrays live in the host, so what
 * one run leaves is seen by the next run in the same test. The fixture builds a new host for each
 * test, so no host state carries over between tests.
 */
#include "script/interp/commandcontext.h"

#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "tests/script/recordinghost.h"

namespace {

// A context that records which tokens reach the $-function evaluator and the COM forms.
class CSpyContext : public CCommandContext
{
public:
    std::vector<std::string> calls;

protected:
    int EvalFunction(const std::string& token, std::string& value) override
    {
        calls.push_back(token);
        return CCommandContext::EvalFunction(token, value);
    }
    int EvalComToken(const std::string& token, std::string& value) override
    {
        calls.push_back(token);
        return CCommandContext::EvalComToken(token, value);
    }
};

class Context : public ::testing::Test
{
protected:
    // Expands text on a fresh context. Variables and arrays come from the fixture's host, so a
    // test has to set them before the call.
    std::string Expand(const std::string& text, CRawTokens* raw = nullptr)
    {
        CCommandContext context;
        context.Prepare(text, "#here", nullptr, "", &host);
        std::string expanded;
        CRawTokens r;
        CTokenValues v;
        EXPECT_EQ(context.ExpandArguments(text, expanded, r, v), SCRIPT_OK);
        // Raw texts and values are parallel lists: entry i of one belongs to entry i of the other,
        // so their sizes must agree.
        EXPECT_EQ(r.size(), v.size());
        if (raw)
            *raw = r;
        return expanded;
    }
    CRecordingHost host;
};

TEST_F(Context, CommentsAndEmptyLinesDoNothing)
{
    for (const char* line : {"", "   ", "; /join #x", "  ;comment"}) {
        EXPECT_EQ(host.Run(line), SCRIPT_OK) << line;
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.console.empty());
}

TEST_F(Context, ReturnEndsTheFunctionAndTheRunItWasCalledFrom)
{
    EXPECT_EQ(host.Run("/return 5"), SCRIPT_OK); // no function runs: nothing
    EXPECT_EQ(host.Var("$result"), "<unset>");

    host.Define("/f", "/return 5\r\n%after = 1");
    EXPECT_EQ(host.Run("/f"), SCRIPT_RETURN);
    EXPECT_EQ(host.Var("$result"), "5");
    EXPECT_EQ(host.Var("%after"), "<unset>");
}

TEST_F(Context, AFunctionThatEndsGoesOnInItsCallerAfterTheCall)
{
    host.Define("/a", "%x = 1\r\n/b\r\n%y = %z + 1");
    host.Define("/b", "%z = 3");
    EXPECT_EQ(host.Run("/a"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%x"), "1");
    EXPECT_EQ(host.Var("%y"), "4");
}

TEST_F(Context, FiveHundredJumpsGoOnAndTheNextOneStopsTheRun)
{
    // Pass 500 makes %n 500 and skips the jump, so this loop takes 499 jumps and stays within the
    // limit.
    host.Define("/count", ":top\r\n%n = %n + 1\r\n/if (%n < 500) /goto top", "svc");
    host.vars.SetVariable("%n", "svc", "0");
    EXPECT_EQ(host.Run("/svc.count"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%n", "svc"), "500");
    EXPECT_EQ(host.console, std::vector<std::string>{});

    host.Define("/forever", ":top\r\n%m = %m + 1\r\n/goto top", "svc");
    host.vars.SetVariable("%m", "svc", "0");
    EXPECT_EQ(host.Run("/svc.forever"), SCRIPT_LOOP_LIMIT);
    // The first pass needs no jump, so 500 allowed jumps give 501 passes; the jump after pass 501
    // is the one refused.
    EXPECT_EQ(host.Var("%m", "svc"), "501");
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0], Utf8ToSjis("LOOP回数が500回を超えました。 サービス名 svc\r\n"));
}

TEST_F(Context, ErrorsInAFunctionAreReportedWhileTheSwitchIsOn)
{
    const std::string blank = "\x81\x40";
    host.Define("/f", "%before = 1\r\n/set %a" + blank + "\r\n%after = 1");
    EXPECT_EQ(host.Run("/f"), SCRIPT_ERROR);
    EXPECT_EQ(host.Var("%after"), "<unset>");
    // The report comes in three pieces: the function, the failing line and the reason.
    const std::vector<std::string> expected{
        "ERROR! in /f\r\n", "\x81\xA8/set %a" + blank + "\r\n",
        Utf8ToSjis("\\\"　\\\"(全角スペース)があります。\r\n")};
    EXPECT_EQ(host.console, expected);

    host.console.clear();
    // The switch silences only the report; the status is still SCRIPT_ERROR.
    host.errorSwitch = 0;
    EXPECT_EQ(host.Run("/f"), SCRIPT_ERROR);
    EXPECT_TRUE(host.console.empty());

    host.errorSwitch = 1;
    EXPECT_EQ(host.Run("/set %a"), SCRIPT_ERROR); // the caller's own line is not reported
    EXPECT_TRUE(host.console.empty());
}

TEST_F(Context, TheObjectMapIsTheServiceOrTheOneTheLineNames)
{
    CCommandContext context;
    context.Prepare("/svc.fn a", "", nullptr, "", &host);
    EXPECT_EQ(host.objectMaps.count("SVC"), 1u);
    EXPECT_EQ(context.m_pObjectMap, host.objectMaps["SVC"].get());
    context.Prepare("/x", "", nullptr, "Other", &host);
    EXPECT_EQ(host.objectMaps.count("OTHER"), 1u);
    context.Prepare("/x", "", nullptr, "", &host);
    EXPECT_EQ(host.objectMaps.count(""), 1u);
}

TEST_F(Context, TheCallersValuesAreSeenOnlyByItsOwnLine)
{
    host.Define("/f", "%inner = $0 $1");
    EXPECT_EQ(host.Run("%v = $1", "", {"zero", "one"}), SCRIPT_OK);
    EXPECT_EQ(host.Var("%v"), "one");
    EXPECT_EQ(host.Run("/f x", "", {"zero", "one"}), SCRIPT_OK);
    // Inside /f, $1 is its own argument x. Nothing sets $0 there, so it stays as written instead
    // of taking the caller's zero.
    EXPECT_EQ(host.Var("%inner"), "$0 x");
}

TEST_F(Context, ExpansionCases)
{
    host.vars.SetGlobal("$nick", "a");
    host.vars.SetGlobal("$user", "b");
    host.vars.SetVariable("%x", "", "X");
    host.arrays.SetElements("", "@arr", {"k", "j"}, {"v", "w"});
    // $+ joins its neighbours and drops the blanks around it. A name with no value, a quoted text
    // and a $ inside a word stay as written. A subscript is one whole key, so k,j finds nothing
    // though k and j both exist.
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"$nick $+ ! $+ $user", "a!b"},
        {"x$nick", "x$nick"},
        {"x $+ $nick", "xa"},
        {"%x %undefined", "X %undefined"},
        {"'%x' '$nick'", "'%x' '$nick'"},
        {"@#arr", "2"},
        {"@arr[k] @arr[none]", "v @arr[none]"},
        {"@arr[k,j]", "@arr[k,j]"},
        {"$+", ""},
        {"$", "$"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

TEST_F(Context, DollarTokensEndWhereTheirFormEnds)
{
    CRawTokens raw;
    Expand("$f(a b) c", &raw);
    EXPECT_EQ(raw, (CRawTokens{"$f(a b)", " ", "c"}));
    Expand("($nick)", &raw);
    EXPECT_EQ(raw, (CRawTokens{"(", "$nick", ")"}));
}

TEST_F(Context, TheArgumentsOfTheRunningFunction)
{
    host.Define("/f", "%r = $2 $3 $12");
    EXPECT_EQ(host.Run("/f x y"), SCRIPT_OK);
    // There is no third argument, so $3 stays as written; $12 gives the first argument, x.
    EXPECT_EQ(host.Var("%r"), "y $3 x");
}

TEST_F(Context, TwoAskShortcutsBecomeTwoInputBoxCalls)
{
    // Both boxes are answered: a cancelled one would end the typed line at once.
    host.ask = [](std::string& text) { return text = "typed", true; };
    CSpyContext context;
    context.Prepare("%r = $?\"first\" and $?'second'", "", nullptr, "", &host);
    context.Run();
    EXPECT_EQ(context.calls, (std::vector<std::string>{"$ask( \"first\" )", "$ask( 'second' )"}));
}

// Peer text held in a variable is a value: however it looks, it is never read as script.
TEST_F(Context, PeerTextInAVariableCallsNothing)
{
    // Connected, so that a /quit taken from the peer text would show up among the sent lines;
    // without a connection the last check could not fail.
    ASSERT_TRUE(host.ConnectSession());
    const std::string peer = "$removeall(x) $?\"y\" &CREATECOMOBJECT(&o,p) /quit";
    host.vars.SetVariable("%x", "", peer);
    host.vars.SetGlobal("$msg", peer);
    host.arrays.SetElements("", "@a", {"k"}, {"v"});
    // The value is placed in turn as a call's argument, a subscript, a whole line, a bracketed
    // value and an operand of a condition.
    for (const char* line : {"%r = $float(%x + 1, r)", "%s = @a[%x]", "$msg", "%t = [ %x ]", "/if (%x == 1) %u = 1"}) {
        CSpyContext context;
        context.Prepare(line, "", nullptr, "", &host);
        context.Run();
        for (const std::string& call : context.calls)
            EXPECT_EQ(call.find("removeall"), std::string::npos) << line;
        // rfind with position 0 tests for a prefix: the only call that may be recorded is the
        // $float written in the line itself.
        for (const std::string& call : context.calls)
            EXPECT_TRUE(call.rfind("$float", 0) == 0) << line << ": " << call;
    }
    EXPECT_EQ(host.Var("%t"), peer);
    EXPECT_EQ(host.Var("%s"), "@a[%x]"); // no such element: the token as written
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.console.empty());
    EXPECT_TRUE(host.SentLines().empty());
}

TEST_F(Context, AFunctionCallingItselfWithoutEndStopsWithAnError)
{
    host.Define("/f", "/f");
    EXPECT_EQ(host.Run("/f"), SCRIPT_ERROR);
    EXPECT_EQ(host.console.front(), "ERROR! in /f\r\n");
}

TEST_F(Context, RunsNestedWithoutEndStopWithAnError)
{
    // Each pass of the loop's block is a run of its own, inside the run of the loop.
    host.Define("/g", "/foreach k v one\r\n{\r\n/g\r\n}");
    // One element means one pass per loop, so the nesting grows as a single chain instead of
    // branching at each level.
    host.arrays.SetElements("", "@one", {}, {"x"});
    EXPECT_EQ(host.Run("/g"), SCRIPT_ERROR);
    EXPECT_FALSE(host.console.empty());
    EXPECT_EQ(host.functions.GetCount(), 1); // every loop removed its block again
}

TEST_F(Context, AFunctionsLinesAreReadAgainOnlyWhenTheFunctionIsReplaced)
{
    host.Define("/f", "%x = 1 + 1");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%x"), "2");
    ASSERT_TRUE(host.functions.RemoveFunction("f", ""));
    host.Define("/f", "%x = 2 * 3");
    // Lines kept from the removed function would give 2 here again; 6 shows that the new body was
    // read.
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%x"), "6");
    // Removed, the word is no function any more; with no connection nothing is sent.
    ASSERT_TRUE(host.functions.RemoveFunction("f", ""));
    host.Run("/f");
    EXPECT_EQ(host.Var("%x"), "6");
}

TEST_F(Context, ALineRunAgainTakesItsNewValuesAndItsNewStructure)
{
    // A bracketed variable puts its value in as written, so the operator may change between runs.
    host.Define("/g", "%y = 6 [ %op ] %n\r\n/if (%y > 5) %big = %y");
    // The rows run in order and %big keeps its value between them: with - the result 6 - 3 = 3 is
    // not above 5, so %big is still 18 from the row before.
    const struct
    {
        const char* op;
        const char* n;
        const char* y;
        const char* big;
    } cases[] = {{"+", "3", "9", "9"}, {"*", "3", "18", "18"}, {"-", "3", "3", "18"}, {"/", "1", "6", "6"}};
    for (const auto& c : cases) {
        host.vars.SetVariable("%op", "", c.op);
        host.vars.SetVariable("%n", "", c.n);
        EXPECT_EQ(host.Run("/g"), SCRIPT_OK) << c.op;
        EXPECT_EQ(host.Var("%y"), c.y) << c.op;
        EXPECT_EQ(host.Var("%big"), c.big) << c.op;
    }
}

} // namespace
