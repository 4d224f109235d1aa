/*
 * Checks how CCommandArgs cuts statements into arguments, comma lists, bracketed lists,
 * assignments and conditions, mostly through tables of text, status and expected result. Args
 * tokenizes a text and hands over two lists in step, the tokens as written and their values, with
 * a map supplying what variables hold. The splitting follows the written tokens while results are
 * built from the values, so many cases give a variable a value containing a separator or quote.
 * Arguments and Join flatten results into one string in which the borders between items stay
 * visible.
 */
#include "script/interp/commandargs.h"

#include <gtest/gtest.h>
#include <map>

#include "script/interp/scriptstatus.h"

namespace {

// The tokens of a statement as expansion leaves them: each token's value is its text, or what
// the map gives for it (a variable's value).
CCommandArgs Args(std::string_view text, const std::map<std::string, std::string>& values = {})
{
    CScriptLexer lexer;
    lexer.SetText(text);
    CScriptTokenList tokens;
    lexer.Tokenize(tokens);
    CRawTokens raw;
    CTokenValues vals;
    for (const CScriptToken& t : tokens) {
        // Both lists grow together, so one index means the same token in each. SetTokens refuses
        // lists of unequal length.
        raw.push_back(t.text);
        auto it = values.find(t.text);
        vals.push_back(it == values.end() ? t.text : it->second);
    }
    CCommandArgs args;
    args.SetTokens(raw, vals);
    return args;
}

// Every argument as "status:value", joined by "|".
std::string Arguments(CCommandArgs args)
{
    // Reading uses the tokens up, so `args` is taken by value and the caller's object keeps its
    // own. An unclosed quote does not stop the loop; it appears with its status 257.
    std::string out, raw, value;
    for (int status; (status = args.NextArgument(raw, value)) != SCRIPT_NO_TOKEN;)
        out += (out.empty() ? "" : "|") + std::to_string(status) + ":" + value;
    return out;
}

// A text, the status it gives and what it reads as.
struct StatusCase
{
    const char* text;
    int status;
    const char* expected;
};

// The brackets keep an empty list, "", apart from a list with one empty item, "<>".
std::string Join(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& s : list)
        out += "<" + s + ">";
    return out;
}

} // namespace

TEST(CommandArgs, Arguments)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Status 500 marks the command word, 256 a further argument and 257 one whose quote is never
    // closed, which keeps its opening quote. A run of blanks separates once, so "a  b" gives two
    // arguments, whereas '' does give an empty one. A quote inside a word, as in it's, is an
    // ordinary character.
    const Case cases[] = {
        {"a  b", "500:a|256:b"},
        {"   ", ""},
        {"'ab' 'cd'", "500:'ab'|256:cd"},               // the command word keeps its quotes
        {"/echo \"a  b\" c", "500:/echo|256:a  b|256:c"},
        {"/echo \"a\\\"b\" c", "500:/echo|256:a\"b|256:c"},
        {"/echo \"a\\\\b\"", "500:/echo|256:a\\b"},
        {"/echo \"a b", "500:/echo|257:\"a b"},
        {"/echo a\\nb", "500:/echo|256:a\\nb"},          // no unescaping outside double quotes
        {"/echo 'a b' '' it's", "500:/echo|256:a b|256:|256:it's"},
        {"/echo a,b(c d)", "500:/echo|256:a,b(c|256:d)"},
        {"\"x y\" z", "256:x y|256:z"},                  // a quoted first argument is no word
        {"/echo '\x83\x5c'", "500:/echo|256:\x83\x5c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Arguments(Args(c.text)), c.expected) << c.text;

    // What a value holds does not split arguments: the split looks at the tokens as written.
    EXPECT_EQ(Arguments(Args("/msg %x %y", {{"%x", "a b"}, {"%y", "'c'"}})), "500:/msg|256:a b|256:'c'");
}

TEST(CommandArgs, SplitArgumentsAndTexts)
{
    CCommandArgs args = Args("/echo \"b c\" 'd e'");
    CStringArray list;
    EXPECT_EQ(args.SplitArguments(list), SCRIPT_OK);
    EXPECT_EQ(Join(list), "</echo><b c><d e>");

    args = Args("a \"b");
    list.clear();
    // The error does not discard what was split: the list still holds the good argument and the
    // unclosed one.
    EXPECT_EQ(args.SplitArguments(list), SCRIPT_ERROR);
    EXPECT_EQ(Join(list), "<a><\"b>");

    args = Args("x %v", {{"%v", "1"}});
    // Each call puts its token before all others, so the blank goes in first and the command word
    // last. Pushed tokens read the same in both texts; only %v differs.
    args.PushFront(" ");
    args.PushFront("/set");
    std::string text;
    args.GetText(text);
    EXPECT_EQ(text, "/set x 1");
    args.GetRawText(text);
    EXPECT_EQ(text, "/set x %v");

    CCommandArgs empty;
    // Too few and too many values both return 0 and leave the object empty.
    EXPECT_EQ(empty.SetTokens(CRawTokens{"a"}, CTokenValues{}), 0);
    EXPECT_EQ(empty.SetTokens(CRawTokens{"a"}, CTokenValues{"a", "b"}), 0);
    EXPECT_EQ(empty.GetCount(), 0u);
}

TEST(CommandArgs, CommaLists)
{
    // Blanks outside quotes are dropped, so "a b" becomes "ab". A closing comma adds an empty
    // item, and an empty text is one empty item, not none.
    const StatusCase cases[] = {
        {"\"a, b\", c", SCRIPT_OK, "<a, b><c>"},
        {"a b, c", SCRIPT_OK, "<ab><c>"},
        {"a,", SCRIPT_OK, "<a><>"},
        {"", SCRIPT_OK, "<>"},
        {"'x, y', z", SCRIPT_OK, "<x, y><z>"},
        {"\"a\\\"b\"", SCRIPT_OK, "<a\"b>"},
        {"\"open, x", SCRIPT_ERROR, ""},
        {"x\"a\"", SCRIPT_ERROR, ""},                     // text outside the quotes
        {"\"\"", SCRIPT_OK, "<>"},
    };
    for (const StatusCase& c : cases) {
        CCommandArgs args = Args(c.text);
        CRawTokens raw;
        CTokenValues values;
        EXPECT_EQ(args.SplitCommaList(raw, values), c.status) << c.text;
        if (c.status == SCRIPT_OK) {
            EXPECT_EQ(Join(values), c.expected) << c.text;
            EXPECT_EQ(raw.size(), values.size());
        }
    }

    // A comma inside a value is no separator.
    CCommandArgs args = Args("%x, b", {{"%x", "1,2"}});
    CRawTokens raw;
    CTokenValues values;
    EXPECT_EQ(args.SplitCommaList(raw, values), SCRIPT_OK);
    EXPECT_EQ(Join(values), "<1,2><b>");
    EXPECT_EQ(Join(raw), "<%x><b>");
}

TEST(CommandArgs, ListValues)
{
    struct Case
    {
        const char* text;
        bool afterAssign;
        int status;
        const char* expected;
    };
    // Only the outer brackets delimit: "(y)" stays one item with its brackets, and text after the
    // closing one is ignored. With afterAssign the list must follow an "="; otherwise it starts
    // the text.
    const Case cases[] = {
        {"@a = (x, y, z)", true, SCRIPT_OK, "<x><y><z>"},
        {"@a = (x, (y), z) junk", true, SCRIPT_OK, "<x><(y)><z>"},
        {"@a = (x, y", true, SCRIPT_ERROR, ""},
        {"@a (x, y)", true, SCRIPT_ERROR, ""},
        {"(\"a b\", 'c')", false, SCRIPT_OK, "<a b><c>"},
        {"()", false, SCRIPT_OK, "<>"},
        {") (", false, SCRIPT_ERROR, ""},
    };
    for (const Case& c : cases) {
        CCommandArgs args = Args(c.text);
        CRawTokens raw;
        CTokenValues values;
        const int status = c.afterAssign ? args.ParseListValue(raw, values) : args.ParseListValueEx(raw, values);
        EXPECT_EQ(status, c.status) << c.text;
        if (status == SCRIPT_OK) {
            EXPECT_EQ(Join(values), c.expected) << c.text;
        }
    }

    CCommandArgs args = Args("a b");
    // With no "=" to find, the search uses up every token, so nothing is left to parse after this
    // error.
    EXPECT_EQ(args.SkipToAssign(), SCRIPT_ERROR);
    EXPECT_EQ(args.GetCount(), 0u);
}

TEST(CommandArgs, AssignmentSplit)
{
    struct Case
    {
        const char* text;
        int status;
        const char* target;
        const char* sourceRaw;
        const char* sourceValue;
    };
    // The first "=" outside a subscript splits, so "%x=a = b" leaves "a = b" as the source. Blanks
    // around it are trimmed. A missing "=" is accepted with an empty source, but an empty target
    // is not. The source is expanded, not calculated: "1 + %y" becomes "1 + 2".
    const Case cases[] = {
        {"%x = 1 + %y", SCRIPT_OK, "%x", "1 + %y", "1 + 2"},
        {"%x=a = b", SCRIPT_OK, "%x", "a = b", "a = b"},
        {"= 5", SCRIPT_ERROR, "", "", ""},
        {"%x", SCRIPT_OK, "%x", "", ""},
        {"@a [ = ] = 1", SCRIPT_OK, "@a [ = ]", "1", "1"}, // an "=" in a subscript is the target's
    };
    for (const Case& c : cases) {
        CCommandArgs args = Args(c.text, {{"%y", "2"}});
        std::string targetRaw, targetValue, sourceRaw, sourceValue;
        EXPECT_EQ(args.ParseAssignment(targetRaw, targetValue, sourceRaw, sourceValue), c.status) << c.text;
        if (c.status != SCRIPT_OK)
            continue;
        EXPECT_EQ(targetRaw, c.target) << c.text;
        EXPECT_EQ(sourceRaw, c.sourceRaw) << c.text;
        EXPECT_EQ(sourceValue, c.sourceValue) << c.text;
    }
}

TEST(CommandArgs, AssignmentAndConditionValues)
{
    // Whole numbers divide as integers by default, so 10 / 4 is 2, while one real operand makes it
    // 2.5. Two values without an operator are an error, as is a missing "=".
    const StatusCase assignments[] = {
        {"%x = 1 + 2", SCRIPT_OK, "3"},
        {"%x = 10 / 4", SCRIPT_OK, "2"},
        {"%x = 10.0 / 4", SCRIPT_OK, "2.5"},
        {"%x = a == a", SCRIPT_OK, "TRUE"},
        {"%x = a b", SCRIPT_ERROR, ""},
        {"%x 1", SCRIPT_ERROR, ""},
    };
    for (const StatusCase& c : assignments) {
        CCommandArgs args = Args(c.text);
        std::string result;
        EXPECT_EQ(args.EvaluateAssignment(result), c.status) << c.text;
        if (c.status == SCRIPT_OK) {
            EXPECT_EQ(result, c.expected) << c.text;
        }
    }

    CCommandArgs real = Args("%x = 1 / 4");
    // With the mode at 0, whole numbers divide as reals: 1 / 4 is 0.25 and not 0.
    real.m_nIntegerMode = 0;
    std::string result;
    EXPECT_EQ(real.EvaluateAssignment(result), SCRIPT_OK);
    EXPECT_EQ(result, "0.25");

    // The condition as the preprocessor installs it: the expanded condition, then the rest as
    // written, in one token.
    CCommandArgs cond = Args("/if (%n == 1) ", {{"%n", "1"}});
    // A second SetTokens adds to the tokens already there; the condition from the line above is
    // still evaluated afterwards.
    cond.SetTokens(CRawTokens{"/echo %n"}, CTokenValues{"/echo %n"});
    std::string rest;
    EXPECT_EQ(cond.EvaluateCondition(result, rest), SCRIPT_OK);
    EXPECT_EQ(result, "TRUE");
    EXPECT_EQ(rest, "/echo %n");

    // The rest after a condition is always the raw text.
    cond = Args("if(%n==2)/echo %n", {{"%n", "1"}});
    EXPECT_EQ(cond.EvaluateCondition(result, rest), SCRIPT_OK);
    // A false condition is a result, not a failure: the status stays SCRIPT_OK and the rest is
    // still handed back.
    EXPECT_EQ(result, "FALSE");
    EXPECT_EQ(rest, "/echo %n");

    // In turn: a bracket never closed, no brackets at all, two values without an operator, and
    // nested brackets that do not balance.
    const char* failing[] = {"/if (1 == 1", "/if 1 == 1", "/if (1 2)", "/if ((1) + ("};
    for (const char* text : failing) {
        CCommandArgs args = Args(text);
        EXPECT_EQ(args.EvaluateCondition(result, rest), SCRIPT_ERROR) << text;
    }
}
