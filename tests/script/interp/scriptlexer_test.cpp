#include "script/interp/scriptlexer.h"

#include <gtest/gtest.h>
#include <map>

#include "script/interp/scriptstatus.h"

namespace {

// The tokens of a script text, joined by "|" (kinds left out).
std::string Cut(std::string_view text)
{
    CScriptLexer lexer;
    lexer.SetText(text);
    std::string out;
    while (lexer.NextToken() == SCRIPT_NOT_COMMAND)
        out += (out.empty() ? "" : "|") + lexer.GetToken();
    return out;
}

CScriptTokenList Tokens(const CSplicedText& text)
{
    CScriptLexer lexer;
    lexer.SetText(text);
    CScriptTokenList list;
    lexer.Tokenize(list);
    return list;
}

// Shift-JIS characters whose second byte is an ASCII punctuation byte.
const std::string kSo = "\x83\x5c";  // ソ, trail "\"
const std::string kBo = "\x83\x7b";  // ボ, trail "{"
const std::string kZo = "\x83\x5d";  // ゾ, trail "]"

} // namespace

TEST(ScriptLexer, TokenBoundaries)
{
    const std::pair<std::string, std::string> cases[] = {
        // $+ is a token of its own between blanks; a second "+" ends it.
        {"$nick $+ ! $+ $user", "$nick| |$+| |!| |$+| |$user"},
        {"$++", "$+|+"},
        {"a$+b", "a$|+|b"},
        // A "$" inside a word is part of the word.
        {"abc$nick", "abc$nick"},
        {"$2 $12 $0", "$2| |$12| |$0"},
        // Parenthesised arguments stay in the dollar token up to the next ending byte.
        {"$f(a b, $g(c))x y", "$f(a b, $g(c))x| |y"},
        {"$nick)", "$nick|)"},
        {"($nick)", "(|$nick|)"},
        {"$f(a\\)b) c", "$f(a\\)b)| |c"},
        {"$f(a", "$f(a"},
        // Single quotes are one token, to the end when unclosed.
        {"'$nick %x' y", "'$nick %x'| |y"},
        {"'open", "'open"},
        {"it's", "it|'s"},
        // Arrays: counts and subscripts, blanks inside brackets.
        {"@#arr", "@#arr"},
        {"@arr[k] @arr[a, b]+1", "@arr[k]| |@arr[a, b]|+|1"},
        {"@a]x", "@a|]x"},
        {"@a(b)", "@a(b)"},
        // Objects and "&&".
        {"&obj.Prop(1, 2)=3", "&obj.Prop(1, 2)|=|3"},
        {"a && b", "a| |&&| |b"},
        {"&&&x", "&&|&x"},
        // Operators and their pairs.
        {"a==b!=c<=d>=e=<f=>g", "a|==|b|!=|c|<=|d|>=|e|=<|f|=>|g"},
        {"a<>b = !c", "a|<|>|b| |=| |!|c"},
        // Words end at their ending bytes; a signed exponent stays in its number.
        {"1e-5 1e+5x 1e5-3 e-1 x1e-2", "1e-5| |1e+5x| |1e5|-|3| |e|-|1| |x1e|-|2"},
        {"%x+%y", "%x|+|%y"},
        {"a[1]b.c?d", "a[1]b.c?d"},
        {"{a;b:c}", "{|a|;|b|:|c|}"},
        // Escapes take one character.
        {"a\\nb \\", "a|\\n|b| |\\"},
        // The text ends at a NUL byte.
        {std::string("ab\0cd", 5), "ab"},
        // Double-byte characters whose second byte looks like punctuation stay whole.
        {"a" + kSo + "b " + kBo + "x", "a" + kSo + "b| |" + kBo + "x"},
        {"$f" + kSo + "x(" + kZo + ")", "$f" + kSo + "x(" + kZo + ")"},
        {"@a[" + kZo + "] x", "@a[" + kZo + "]| |x"},
        {"'" + kSo + "'", "'" + kSo + "'"},
        {"\\" + kSo + "x", "\\" + kSo + "|x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Cut(text), expected) << text;
}

TEST(ScriptLexer, KindsAndPositions)
{
    const CScriptTokenList t = Tokens(CSplicedText::Script("$a &b @c 'd' \\e f == ("));
    const EScriptToken kinds[] = {EScriptToken::Dollar, EScriptToken::Single, EScriptToken::Object,
                                  EScriptToken::Single, EScriptToken::Array,  EScriptToken::Single,
                                  EScriptToken::Quoted, EScriptToken::Single, EScriptToken::Escape,
                                  EScriptToken::Single, EScriptToken::Word,   EScriptToken::Single,
                                  EScriptToken::Operator, EScriptToken::Single, EScriptToken::Single};
    ASSERT_EQ(t.size(), std::size(kinds));
    std::size_t at = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].kind, kinds[i]) << i;
        EXPECT_EQ(t[i].start, at) << i;
        EXPECT_FALSE(t[i].bLiteral);
        at += t[i].text.size();
    }
}

TEST(ScriptLexer, ValueBytesMakeLiteralTokens)
{
    CScriptLexer lexer;
    lexer.SetValueText("$removeall(x) %y @a[1] &o.p");
    CScriptTokenList all;
    lexer.Tokenize(all);
    ASSERT_EQ(all.size(), 7u);
    for (const CScriptToken& t : all)
        EXPECT_TRUE(t.bLiteral) << t.text;

    // A token that reaches into a value is literal, one that only touches it is not.
    CSplicedText text = CSplicedText::Script("$f ");
    text.AppendValue("$g");
    text.AppendScript("(1) %x");
    const CScriptTokenList t = Tokens(text);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, "$f");
    EXPECT_FALSE(t[0].bLiteral);
    EXPECT_EQ(t[2].text, "$g(1)");
    EXPECT_TRUE(t[2].bLiteral);
    EXPECT_EQ(t[4].text, "%x");
    EXPECT_FALSE(t[4].bLiteral);
}

TEST(ScriptLexer, SplicedTextKeepsMarksAcrossCopies)
{
    CSplicedText a = CSplicedText::Script("ab");
    a.AppendValue("cd");
    a.AppendValue("ef");
    a.AppendScript("gh");
    CSplicedText b;
    b.Append(a, 1, 4); // "bcde"
    EXPECT_EQ(b.Text(), "bcde");
    EXPECT_FALSE(b.HoldsValue(0, 1));
    EXPECT_TRUE(b.HoldsValue(1, 1));
    EXPECT_TRUE(b.HoldsValue(0, 2));
    EXPECT_FALSE(a.HoldsValue(6, 2));
    EXPECT_TRUE(a.HoldsValue(5, 2));
    EXPECT_FALSE(CSplicedText::Script("x").HasValue());
}

TEST(ScriptLexer, BracketVariables)
{
    const std::map<std::string, std::string> vars = {
        {"%x", "v"}, {"%evil", "$removeall(x) $?\"y\" &CREATECOMOBJECT(&o,p) @a[1] %x"}, {"%fn", "$f"}, {"%y", "%x"}, {"%blank", "a b"}};
    const CVariableLookup lookup = [&](const std::string& name, std::string& value) {
        auto it = vars.find(name);
        if (it == vars.end())
            return false;
        value = it->second;
        return true;
    };
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a [ %x ] b", "a  v  b"},
        {"a [ %x %none ] b", "a  v %none  b"},
        {"a ] %x [ b", "a ] %x [ b"},          // a "]" before any "[" stays, as does a lone "["
        {"@a[%x] x[%x]", "@a[%x] x[%x]"},      // brackets inside a token are the token's
        {"[ [ %y ] %x ]", "  %x  v "},         // the value %x of %y is not looked up again
        {"(1 + [ %blank ])", "(1 +  a b )"},
        {"plain %x", "plain %x"},
    };
    for (const Case& c : cases) {
        CSplicedText out;
        EXPECT_EQ(ReplaceBracketVariables(CSplicedText::Script(c.text), lookup, out), 1) << c.text;
        EXPECT_EQ(out.Text(), c.expected) << c.text;
    }

    // What a variable held is never read as script again, also where it meets script text.
    // Peer text held in a variable stays text through both rewritings.
    CSplicedText out, asked;
    ReplaceBracketVariables(CSplicedText::Script("[ %evil ] [ %fn(1) ]"), lookup, out);
    EXPECT_EQ(out.Text(), " $removeall(x) $?\"y\" &CREATECOMOBJECT(&o,p) @a[1] %x   $f(1) ");
    EXPECT_EQ(RewriteAskShortcut(out, asked), 0);
    for (const CScriptToken& t : Tokens(asked))
        EXPECT_TRUE(t.kind == EScriptToken::Single || t.bLiteral) << t.text;

    EXPECT_EQ(ReplaceBracketVariables(CSplicedText::Script(std::string("\0[", 2)), lookup, out), 0);
}

TEST(ScriptLexer, AskShortcut)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"/nick $?\"\x90\x56\x82\xb5\x82\xa2\x83\x6a\x83\x62\x83\x4e\"",
         "/nick $ask( \"\x90\x56\x82\xb5\x82\xa2\x83\x6a\x83\x62\x83\x4e\" )"},
        {"/nick $?'name' x", "/nick $ask( 'name' ) x"},
        {"/nick $? x", "/nick $ask( \"\" ) x"},
        {"$?", "$ask( \"\" )"},
        {"$?\"a\" $?\"b\"", "$ask( \"a\" ) $ask( \"b\" )"},
        // An unclosed prompt: an empty prompt, and the text after "$?" stays.
        {"$?\"abc", "$ask( \"\" )\"abc"},
        {"$?\"a\"'b'", "$ask( \"a\" )'b'"},
    };
    for (const Case& c : cases) {
        CSplicedText out;
        EXPECT_EQ(RewriteAskShortcut(CSplicedText::Script(c.text), out), 1) << c.text;
        EXPECT_EQ(out.Text(), c.expected) << c.text;
    }

    CSplicedText out;
    EXPECT_EQ(RewriteAskShortcut(CSplicedText::Script("no shortcut $"), out), 0);
    EXPECT_EQ(out.Text(), "no shortcut $");

    // A "$?" that a value brought in is no input box.
    CSplicedText text = CSplicedText::Script("/msg ");
    text.AppendValue("$?\"y\"");
    EXPECT_EQ(RewriteAskShortcut(text, out), 0);
    EXPECT_EQ(out.Text(), "/msg $?\"y\"");

    // The prompt keeps its marks: a value inside it stays literal in the call.
    CSplicedText prompt = CSplicedText::Script("$?\"");
    prompt.AppendValue("$f(1)");
    prompt.AppendScript("\"");
    ASSERT_EQ(RewriteAskShortcut(prompt, out), 1);
    EXPECT_EQ(out.Text(), "$ask( \"$f(1)\" )");
    EXPECT_TRUE(out.HoldsValue(7, 5));
    EXPECT_FALSE(out.HoldsValue(0, 7));
}

TEST(ScriptLexer, CachedTokensMatchTheLexer)
{
    auto same = [](const std::string& text) {
        CScriptTokenList cached;
        TokenizeScript(text, cached);
        const CScriptTokenList direct = Tokens(CSplicedText::Script(text));
        ASSERT_EQ(cached.size(), direct.size()) << text;
        for (std::size_t i = 0; i < direct.size(); ++i) {
            EXPECT_EQ(cached[i].text, direct[i].text) << text;
            EXPECT_EQ(cached[i].kind, direct[i].kind) << text;
            EXPECT_EQ(cached[i].start, direct[i].start) << text;
            EXPECT_FALSE(cached[i].bLiteral) << text;
        }
    };
    // Texts that differ only after a NUL byte or in a trail byte are different keys.
    const std::string texts[] = {"%a = %b + 1", std::string("/x a\0b", 6), std::string("/x a\0c", 6),
                                 "/x " + kSo + "(a)", "/x " + kBo + "{", std::string(600, 'a') + " $b"};
    for (int round = 0; round < 2; ++round)
        for (const std::string& text : texts)
            same(text);
    // A cache that filled up and started again still serves the right tokens.
    for (int i = 0; i < 5000; ++i)
        same("%v" + std::to_string(i) + " = (" + std::to_string(i) + " + 1)");
    for (const std::string& text : texts)
        same(text);
}
