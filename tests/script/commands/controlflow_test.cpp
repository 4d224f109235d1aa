/*
 * Runs scripts through a recording host and checks the statuses they return and the variables and
 * arrays they leave, for setting and unsetting, assignments, conditions, jumps, returns and loops.
 * The Flow fixture holds the host: a body is defined as the function /f, run by name, and its
 * effect is read back from the host's tables. Those tables last for the whole test, so a step sees
 * what earlier steps stored unless it is cleared. The last two tests need no host and call the
 * scanners for else lines, braces, parentheses and conditions directly.
 */
#include "script/commands/controlflow.h"

#include <gtest/gtest.h>

#include "tests/script/recordinghost.h"

namespace {

class Flow : public ::testing::Test
{
protected:
    CStringList Elements(const std::string& array)
    {
        CStringList keys, values;
        if (!host.arrays.GetKeys("", array, keys, values))
            return {"<none>"};
        CStringList out;
        // Keys and values come as two parallel lists, so this iterator must advance once for each
        // key.
        auto v = values.begin();
        for (const std::string& k : keys)
            out.push_back(k + "=" + *v++);
        return out;
    }
    // Runs the body as the function /f; the statuses of the run.
    int RunBody(const std::string& body)
    {
        // Removes every function, not just the last /f: helpers that a test defined earlier are
        // gone after this call and must be defined again. Variables and arrays stay.
        host.functions.RemoveAll();
        host.Define("/f", body);
        return host.Run("/f");
    }
    CRecordingHost host;
};

TEST_F(Flow, SetAndUnsetOfVariables)
{
    EXPECT_EQ(host.Run("/set %n 5"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%n"), "5");
    // Unquoted, a b is two arguments and a variable takes one value; the quotes in the next line
    // make it one. Leaving the value out is refused too and is no way to clear a variable.
    EXPECT_EQ(host.Run("/set %n a b"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/set %n \"a b\""), SCRIPT_OK);
    EXPECT_EQ(host.Var("%n"), "a b");
    EXPECT_EQ(host.Run("/set %n"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/unset %n"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%n"), "<unset>");
    EXPECT_EQ(host.Run("/unset"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/unset word"), SCRIPT_ERROR);

    host.vars.SetVariable("%pa", "svc", "1");
    host.vars.SetVariable("%pb", "svc", "2");
    host.vars.SetVariable("%q", "svc", "3");
    // The pattern is written without the percent sign and is matched against the rest of the name:
    // p* takes %pa and leaves %q. The service given to Run decides whose variables are meant.
    EXPECT_EQ(host.Run("/unsetall p*", "svc"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%pa", "svc"), "<unset>");
    EXPECT_EQ(host.Var("%q", "svc"), "3");
}

TEST_F(Flow, SetAndUnsetOfArrays)
{
    EXPECT_EQ(host.Run("/set @a (x, y, z)"), SCRIPT_OK);
    EXPECT_EQ(Elements("@a"), (CStringList{"0=x", "1=y", "2=z"}));
    // Empty parentheses do not store an element with an empty value; afterwards GetKeys refuses
    // the array, as it does after /unset.
    EXPECT_EQ(host.Run("/set @a ()"), SCRIPT_OK);
    EXPECT_EQ(Elements("@a"), CStringList{"<none>"});

    // A plain value sets one element and keeps the others, so j is still there after k is set.
    EXPECT_EQ(host.Run("/set @a[j] w"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/set @a[k] v"), SCRIPT_OK);
    EXPECT_EQ(Elements("@a"), (CStringList{"j=w", "k=v"}));
    EXPECT_EQ(host.Run("/set @a[k] two words"), SCRIPT_OK); // one argument is the value
    EXPECT_EQ(Elements("@a"), (CStringList{"j=w", "k=two"}));
    // A value in parentheses is a list and replaces the whole array even when one key is named:
    // j=w is gone and only k=v is left.
    EXPECT_EQ(host.Run("/set @a[k] (v)"), SCRIPT_OK);
    EXPECT_EQ(Elements("@a"), CStringList{"k=v"});

    EXPECT_EQ(host.Run("/set @b @a"), SCRIPT_OK);
    EXPECT_EQ(Elements("@b"), CStringList{"k=v"});
    EXPECT_EQ(host.Run("/set @b @missing"), SCRIPT_ERROR);
    // Keys and values are paired by position, x with 1 and y with 2, and the k=v that @b held
    // before is dropped.
    EXPECT_EQ(host.Run("/set @b[x,y] (1, 2)"), SCRIPT_OK);
    EXPECT_EQ(Elements("@b"), (CStringList{"x=1", "y=2"}));
    // Without a key the value has to be a list or another array, so a plain word is refused.
    EXPECT_EQ(host.Run("/set @b plain"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/set @b (unclosed"), SCRIPT_ERROR);

    EXPECT_EQ(host.Run("/unset @b[x]"), SCRIPT_OK);
    EXPECT_EQ(Elements("@b"), CStringList{"y=2"});
    EXPECT_EQ(host.Run("/unset @b"), SCRIPT_OK);
    EXPECT_EQ(Elements("@b"), CStringList{"<none>"});
}

TEST_F(Flow, Assignments)
{
    // An expression that can be worked out is stored as its result, anything else as text: "3 -
    // -2" stays as written. 10 / 4 gives 2 because both numbers are whole, and 10.0 / 4 gives 2.5.
    // Comparisons joined by && need parentheses, as 1 == 1 && 2 == 2 without them stores FALSE.
    const struct {
        const char* line;
        const char* stored;
    } cases[] = {
        {"%x = 1 + 2", "3"},   {"%x = 10 / 4", "2"},      {"%x = 10.0 / 4", "2.5"},
        {"%x = a == a", "TRUE"}, {"%x = a b", "a b"},     {"%x = 3 - -2", "3 - -2"},
        {"%x=7", "7"},         {"%x = 1 == 1 && 2 == 2", "FALSE"}, {"%x = (1 == 1) && (2 == 2)", "TRUE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.Run(c.line), SCRIPT_OK) << c.line;
        EXPECT_EQ(host.Var("%x"), c.stored) << c.line;
    }
    EXPECT_EQ(host.Run("%x ="), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("@a[k] = 2 * 3"), SCRIPT_OK);
    EXPECT_EQ(host.Run("@a[j] = 1"), SCRIPT_OK);
    // k was stored before j yet is listed after it, so GetKeys does not follow the order of
    // storing.
    EXPECT_EQ(Elements("@a"), (CStringList{"j=1", "k=6"}));
    EXPECT_EQ(host.Run("@l = (p, q)"), SCRIPT_OK);
    EXPECT_EQ(Elements("@l"), (CStringList{"0=p", "1=q"}));
}

// "%v = %v $+ word" grows the variable where it is stored; what it stores is what the
// expansion and the failed expression make of the line in every other case.
TEST_F(Flow, AppendingAssignments)
{
    // An unset variable stands for its own name in the text, so with no %s at all the line stores
    // "%sx", and an unset %u gives "ab%u". Leading blanks of the old value are dropped: "  \tab"
    // becomes "abx". The join touches only its neighbours, which is why "x y" after it gives "abx
    // y".
    const struct {
        const char* line;
        const char* service;
        const char* before; // the value of %s, of the service's own when a service runs it
        const char* global; // of the global %s, set before the service's own
        const char* stored; // %s as the line's scope reads it afterwards
    } cases[] = {
        {"%s = %s $+ x", "", "ab", nullptr, "abx"},
        {"%s=%s $+ x", "", "ab", nullptr, "abx"},
        {"%s =  %s   $+   x", "", "ab", nullptr, "abx"},
        {"%S = %s $+ x", "", "ab", nullptr, "abx"},
        {"%s = %s $+ x", "", "", nullptr, "x"},
        {"%s = %s $+ x", "", "  \tab", nullptr, "abx"},
        {"%s = %s $+ x", "", nullptr, nullptr, "%sx"},
        {"%s = %s $+ %t", "", "ab", nullptr, "aby"},
        {"%s = %s $+ %s", "", "ab", nullptr, "abab"},
        {"%s = %s $+ %u", "", "ab", nullptr, "ab%u"},
        {"%s = %s $+ \x93\xfa", "", "ab", nullptr, "ab\x93\xfa"},
        // Inside a service: the service's own variable, or the global one read and the
        // service's own written.
        {"%s = %s $+ x", "svc", "ab", "g", "abx"},
        {"%s = %s $+ x", "svc", nullptr, "g", "gx"},
        {"%.s = %.s $+ x", "svc", nullptr, "g", "gx"},
        // Forms the dispatcher or the expression reads otherwise.
        {"%else = %else $+ x", "", "ab", nullptr, "ab"},
        {"%s = %s $+ x y", "", "ab", nullptr, "abx y"},
        {"%s = %s $+ 'x'", "", "ab", nullptr, "ab'x'"},
        {"%s = %t $+ x", "", "ab", nullptr, "y x"},
    };
    for (const auto& c : cases) {
        // Each line runs once on its own and once as the body of /f, and both ways have to store
        // the same value.
        for (const bool inFunction : {false, true}) {
            host.vars.RemoveAll();
            // The trailing blank is there on purpose: at the end of the result it is lost, so ab
            // joined with %t gives "aby", but in the middle it stays, so %t joined with x gives "y
            // x".
            host.vars.SetVariable("%t", "", "y ");
            if (c.global)
                host.vars.SetVariable("%s", "", c.global);
            // Only a null pointer leaves the variable unset. An empty string still creates it, and
            // then the line stores "x" and not "%sx".
            if (c.before)
                host.vars.SetVariable("%s", c.service, c.before);
            // %else stands for %s where the line names it.
            if (c.before && std::string(c.line).find("%else") != std::string::npos)
                host.vars.SetVariable("%else", c.service, c.before);
            // Picks the variable to read back. Inside a service %.s reads the global variable,
            // past the service's own %s.
            const std::string target = std::string(c.line).find("%else") != std::string::npos ? "%else"
                                       : std::string(c.line).find("%.s") == 0              ? "%.s"
                                                                                           : "%s";
            host.functions.RemoveAll();
            host.Define("/f", c.line, c.service);
            const int status = inFunction ? host.Run("/f", c.service) : host.Run(c.line, c.service);
            EXPECT_EQ(status, SCRIPT_OK) << c.line << " in a function: " << inFunction;
            EXPECT_EQ(host.Var(target, c.service), c.stored) << c.line << " in a function: " << inFunction;
            // Lines that assign to %.s are left out because they change the global variable
            // itself, from g to gx.
            if (c.global && std::string(c.line).find("%.s") != 0) {
                EXPECT_EQ(host.Var("%.s", c.service), c.global) << c.line << " leaves the global one";
            }
        }
    }
}

// A line run again finds its variables and "$+" as they are by then.
TEST_F(Flow, AnAppendingLineRunAgainSeesTheTablesAsTheyAreThen)
{
    host.Define("/f", "%s = %s $+ x");
    host.vars.SetVariable("%s", "", "a");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%s"), "ax");
    // With the variable gone, the second run must not write to where the first one found it; it
    // reads %s as plain text and stores "%sx".
    host.vars.UnsetVariable("%s", "");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%s"), "%sx");
    // A global "$+" is a variable that expansion reads, and joins nothing.
    host.vars.SetVariable("%s", "", "a");
    host.vars.SetGlobal("$+", "p");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%s"), "a p x");
    host.vars.UnsetGlobal("$+");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%s"), "a p xx");
    // The function replaced: its new line runs.
    ASSERT_TRUE(host.functions.RemoveFunction("f", ""));
    // RemoveFunction above takes the name without the slash that Define takes it with.
    host.Define("/f", "%s = %s $+ y");
    EXPECT_EQ(host.Run("/f"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%s"), "a p xxy");
}

// Where the run goes for the block layouts of /if: each line appends its mark to %r.
TEST_F(Flow, IfAndElseLayouts)
{
    // E is the mark of the line after the whole construct, so it must appear in both results; Y
    // and N show which branch ran. In the last case the expected literal is split because E is a
    // hex digit and would otherwise be read as part of the \xB1 escape.
    const struct {
        const char* body;
        const char* whenTrue;
        const char* whenFalse;
    } cases[] = {
        {"/if (%c) %r = %r $+ Y\r\n%r = %r $+ E", "YE", "E"},
        {"/if (%c) /if (TRUE) %r = %r $+ Y\r\n%r = %r $+ E", "YE", "E"},
        {"/if (%c) {\r\n%r = %r $+ Y\r\n}\r\n%r = %r $+ E", "YE", "E"},
        {"/if (%c) {\r\n%r = %r $+ Y\r\n}\r\nelse {\r\n%r = %r $+ N\r\n}\r\n%r = %r $+ E", "YE", "NE"},
        {"/if (%c) {\r\n%r = %r $+ Y\r\n} else {\r\n%r = %r $+ N\r\n}\r\n%r = %r $+ E", "YE", "NE"},
        {"/if (%c)\r\n{\r\n%r = %r $+ Y\r\n}\r\nelse\r\n{\r\n%r = %r $+ N\r\n}\r\n%r = %r $+ E", "YE", "NE"},
        {"/if (%c) %r = %r $+ Y\r\nelse %r = %r $+ N\r\n%r = %r $+ E", "YE", "NE"},
        {"/if (%c) {\r\n%r = %r $+ Y\r\n}\r\nelse %r = %r $+ N\r\n%r = %r $+ E", "YE", "NE"},
        // A block that opens and closes on the /if line: false goes on after that line.
        {"%r = %r $+ A\r\n/if (%c) {x}\r\n}\r\n%r = %r $+ E", "AE", "AE"},
        {"/if (%c) {\r\n%r = %r $+ \xB1\r\n}\r\n%r = %r $+ E", "\xB1" "E", "E"},
    };
    for (const auto& c : cases) {
        for (const bool value : {true, false}) {
            host.vars.SetVariable("%c", "", value ? "TRUE" : "FALSE");
            // %r has to exist before the run, since appending to an unset variable would put its
            // name in front of the marks.
            host.vars.SetVariable("%r", "", "_");
            EXPECT_EQ(RunBody(c.body), SCRIPT_OK) << c.body;
            EXPECT_EQ(host.Var("%r"), std::string("_") + (value ? c.whenTrue : c.whenFalse)) << c.body << " " << value;
        }
    }
}

// A half-width katakana byte before "{" is a character: the then-block is found, and it runs
// only when the condition holds.
TEST_F(Flow, AHalfWidthKanaBeforeTheBraceKeepsTheBlock)
{
    // In Shift-JIS 0xB1 is a whole character. A scan that took it for the first half of a two-byte
    // one would pass over the closing parenthesis after it and never end the condition.
    host.Define("/f", "/if ($1 == \xB1) {\r\n%r = %r $+ Y\r\n}\r\n%r = %r $+ E");
    for (const char* arg : {"\xB1", "x"}) {
        host.vars.SetVariable("%r", "", "_");
        EXPECT_EQ(host.Run(std::string("/f ") + arg), SCRIPT_OK);
        EXPECT_EQ(host.Var("%r"), std::string(arg) == "x" ? "_E" : "_YE") << arg;
    }
}

TEST_F(Flow, ElseKeepsTheCaseOfItsStatement)
{
    // The variable is written as %Mixed and read as %mixed: names ignore case, while the stored
    // value keeps its own.
    EXPECT_EQ(RunBody("/if (FALSE) %a = 1\r\nelse %Mixed = CaseKept"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%mixed"), "CaseKept");
}

TEST_F(Flow, IfFailures)
{
    // An expression that breaks off and a parenthesis that is never closed fail the run; neither
    // counts as a false condition.
    EXPECT_EQ(RunBody("/if (1 +) %a = 1"), SCRIPT_ERROR);
    EXPECT_EQ(RunBody("/if ((1 == 1) %a = 1"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/if (TRUE) %a = 1"), SCRIPT_OK);      // no function: nothing
    EXPECT_EQ(host.Var("%a"), "<unset>");
}

TEST_F(Flow, GotoAndReturn)
{
    EXPECT_EQ(RunBody("/goto nowhere"), SCRIPT_ERROR);
    // The jump goes forward over the line that sets %a, so %b alone is set.
    EXPECT_EQ(RunBody("/goto skip\r\n%a = 1\r\n:skip\r\n%b = 1"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%a"), "<unset>");
    EXPECT_EQ(host.Var("%b"), "1");

    // /return takes one value at most, so a second word is an error and not part of the result.
    EXPECT_EQ(RunBody("/return a b"), SCRIPT_ERROR);
    host.Define("/outer", "/inner\r\n%after = $result");
    host.Define("/inner", "/return 7\r\n%no = 1");
    host.returned["svc"] = "";
    // The return ends /inner only: %no stays unset, /outer goes on with its next line, reads 7
    // from $result and ends with SCRIPT_OK. A /return in the function that was called directly
    // gives SCRIPT_RETURN instead, as the next run shows.
    EXPECT_EQ(host.Run("/outer"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%after"), "7");
    EXPECT_EQ(host.Var("%no"), "<unset>");
    EXPECT_EQ(RunBody("/return"), SCRIPT_RETURN);
    // A bare /return overwrites the 7 left by /inner with 0.
    EXPECT_EQ(host.Var("$result"), "0");

    host.Define("/r", "/return done", "svc");
    // The service name and a dot reach a service's function from outside it, and the value is
    // handed to the host under that service's name.
    EXPECT_EQ(host.Run("/svc.r"), SCRIPT_RETURN);
    EXPECT_EQ(host.returned["svc"], "done");
    EXPECT_EQ(host.returned.count("other"), 0u);
}

// Each /foreach block is a nested run whose jumps count from 0, yet the loop around it keeps its
// own count: the 501st jump of the outer loop still ends it.
TEST_F(Flow, NestedRunsDoNotResetTheJumpCountOfTheLoopAroundThem)
{
    host.arrays.SetElements("", "@list", {}, {"a"});
    // The /goto has no condition, so the jump limit alone can end this loop. If a nested run set
    // the count back to 0, the test would never finish.
    EXPECT_EQ(RunBody(":top\r\n/foreach k v list\r\n{\r\n%seen = %v\r\n}\r\n/goto top"), SCRIPT_LOOP_LIMIT);
    EXPECT_EQ(host.Var("%seen"), "a");
}

TEST_F(Flow, ForeachVisitsEveryElementAndLeavesNothingBehind)
{
    // An empty key list numbers the elements from 0, which is where the 0, 1 and 2 in the result
    // come from. The loop names the array without its @ sign.
    host.arrays.SetElements("", "@list", {}, {"a", "b", "c"});
    EXPECT_EQ(RunBody("/foreach k v list\r\n{\r\n%r = %r $+ %k $+ %v\r\n}\r\n%after = 1"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%r"), "%r0a1b2c"); // %r was not set before the first pass
    EXPECT_EQ(host.Var("%after"), "1");
    EXPECT_EQ(host.Var("%k"), "<unset>");
    EXPECT_EQ(host.Var("%v"), "<unset>");
    // Only /f may be left, so whatever a loop defines in order to run its block has to be removed
    // again.
    EXPECT_EQ(host.functions.GetCount(), 1);

    // The keys are given out of order so that the result abc can come only from sorting.
    host.arrays.SetElements("", "@assoc", {"b", "a", "c"}, {"2", "1", "3"});
    host.vars.SetVariable("%r", "", "");
    EXPECT_EQ(RunBody("/foreachsort k v assoc\r\n{\r\n%r = %r $+ %k\r\n}"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%r"), "abc");

    EXPECT_EQ(RunBody("/foreach k v missing\r\n{\r\n}"), SCRIPT_ERROR);
    // An empty array is a loop of no passes and succeeds with its block never run, whereas the
    // missing array above is an error.
    host.arrays.SetElements("", "@empty", {}, {});
    EXPECT_EQ(RunBody("/foreach k v empty\r\n{\r\n%ran = 1\r\n}"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%ran"), "<unset>");
    EXPECT_EQ(RunBody("/foreach k v list {\r\n}"), SCRIPT_ERROR);  // "{" would be a fourth argument
    // a line that opens and closes a block counts only its "{": the loop's block goes on
    host.vars.SetVariable("%in", "", "");
    // The depth goes to 1 at the loop's own brace, to 2 at "{ %z }", back to 1 at the next closing
    // line and to 0 at the last one. The append to %in therefore belongs to the block and runs
    // once for each of the three elements.
    EXPECT_EQ(RunBody("/foreach k v list\r\n{\r\n{ %z }\r\n}\r\n%in = %in $+ X\r\n}\r\n%after = 2"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%in"), "XXX");
    EXPECT_EQ(host.Var("%after"), "2");
    host.vars.SetVariable("%r", "", "");
    EXPECT_EQ(RunBody("/foreach k v list\r\n{\r\n/if (%k == 0) {\r\n%r = %r $+ Z\r\n} else {\r\n%r = %r $+ O\r\n}\r\n}"),
              SCRIPT_OK);
    EXPECT_EQ(host.Var("%r"), "ZOO");
}

TEST_F(Flow, LoopsInsideLoopsUseTheirOwnBlocks)
{
    host.arrays.SetElements("", "@outer", {}, {"1", "2"});
    host.arrays.SetElements("", "@inner", {}, {"a", "b"});
    host.vars.SetVariable("%r", "", "");
    // The first closing brace ends the inner block only. The outer value 1 meets a and b, then 2
    // does, giving 1a1b2a2b.
    EXPECT_EQ(RunBody("/foreach i x outer\r\n{\r\n/foreach j y inner\r\n{\r\n%r = %r $+ %x $+ %y\r\n}\r\n}"),
              SCRIPT_OK);
    EXPECT_EQ(host.Var("%r"), "1a1b2a2b");
}

TEST_F(Flow, AReturnInsideALoopEndsTheFunction)
{
    host.arrays.SetElements("", "@list", {}, {"a", "b"});
    // The return leaves the loop and the function at once: the first element is the result, and
    // neither a second pass nor the line after the loop runs.
    EXPECT_EQ(RunBody("/foreach k v list\r\n{\r\n/return %v\r\n}\r\n%after = 1"), SCRIPT_RETURN);
    EXPECT_EQ(host.Var("$result"), "a");
    EXPECT_EQ(host.Var("%after"), "<unset>");
}

TEST(BlockScans, ElseLines)
{
    // Positions count from 0 and -1 means not found: in "} else {" the closing brace is at 0, else
    // at 2 and the opening brace at 7. Text after the opening brace makes the line refused. The
    // word is not checked for its end, so "elsewhere }" is accepted.
    const struct {
        const char* line;
        int accepted, elsePos, open, close;
    } cases[] = {
        {"else", 1, 0, -1, -1},          {"} else {", 1, 2, 7, 0},   {"else {", 1, 0, 5, -1},
        {"else { %a = 1 }", 0, -1, -1, -1}, {"} else { {", 0, -1, -1, -1}, {"; else", 0, -1, -1, -1},
        {"%x = 1", 0, -1, -1, -1},       {"elsewhere }", 1, 0, -1, 10},
    };
    for (const auto& c : cases) {
        // These start without a value, so ParseElseBlock has to set all three even when it refuses
        // the line.
        int e, o, cl;
        EXPECT_EQ(ParseElseBlock(c.line, e, o, cl), c.accepted) << c.line;
        EXPECT_EQ(std::vector<int>({e, o, cl}), std::vector<int>({c.elsePos, c.open, c.close})) << c.line;
    }
}

TEST(BlockScans, BracesAndParentheses)
{
    int balance = 0;
    std::size_t pos = 0;
    // The balance carries over from call to call, so the order of these checks matters: this line
    // raises it to 1 and the next brings it back to 0. The escaped brace at 3 is passed over and
    // the one at 7 is found.
    EXPECT_EQ(FindBlockBrace("a \\{ b {", balance, 0, pos), 1);
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(balance, 1);
    EXPECT_EQ(FindBlockBrace("\x82\x7b }", balance, 0, pos), 1); // a trail byte is no brace
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(balance, 0);
    EXPECT_EQ(FindBlockBrace("\xb1 {", balance, 0, pos), 1);  // a half-width kana is one character
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(FindBlockBrace("\\\x82\x7b {", balance, 0, pos), 1); // an escaped character is skipped whole
    EXPECT_EQ(pos, 4u);
    // A lead byte with nothing after it must end the scan and not make it read past the text.
    EXPECT_EQ(FindBlockBrace("\x82", balance, 0, pos), 0);
    EXPECT_EQ(FindBlockBrace("; {", balance, 0, pos), 0);

    // One opening and one closing brace count here; the closing braces behind the semicolon and
    // the backslash do not.
    EXPECT_TRUE(CountBraceBalance("/f\r\n{\r\n; }\r\n\\} /x\r\n}"));
    EXPECT_FALSE(CountBraceBalance("{"));
    // Empty text has nothing out of balance and is still refused.
    EXPECT_FALSE(CountBraceBalance(""));

    EXPECT_TRUE(IsParenthesized(" (a, b) "));
    EXPECT_FALSE(IsParenthesized("(a) b"));
    EXPECT_TRUE(IsEmptyParentheses("(  )"));
    EXPECT_FALSE(IsEmptyParentheses("(x)"));
    EXPECT_TRUE(IsArrayName("@a"));
    EXPECT_FALSE(IsArrayName("@@a"));

    std::string condition, rest;
    // Inner parentheses are counted, so the condition ends at the one that matches the first. It
    // keeps its outer pair, and the rest starts without the blank.
    EXPECT_TRUE(SplitIfCondition("/if ($f(x) == (1)) /echo a", condition, rest));
    EXPECT_EQ(condition, "($f(x) == (1))");
    EXPECT_EQ(rest, "/echo a");
    EXPECT_FALSE(SplitIfCondition("/if ((a) b", condition, rest));
    // No parenthesis at all is accepted, unlike one left open, and both strings must come back
    // empty although an earlier call filled them.
    EXPECT_TRUE(SplitIfCondition("/if a", condition, rest));
    EXPECT_EQ(condition + rest, "");
}

} // namespace
