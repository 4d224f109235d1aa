/*
 * Drives CScriptVarTable through sets, reads, removals, exports and parses, and checks which scope
 * each one touches. A variable belongs to one service or, under the empty service name, to the
 * global scope, while SetGlobal holds the "$" event variables beside them. Reads go through Get,
 * which turns a failed lookup into a visible mark. The last two tests pass the variables through
 * script files: SaveAndLoad for text the table exports itself, and a literal file whose escaping
 * is written out by hand.
 */
#include "script/tables/scriptvartable.h"

#include "script/scriptfile.h"
#include "tests/testutil.h"

namespace {

std::string Get(const CScriptVarTable& vars, const std::string& name, const std::string& service)
{
    std::string value;
    return vars.GetVariable(name, service, value) ? value : "<none>";
}

// Writes the service's variables into its script file the way a save does, and loads them
// into a fresh table the way a load does.
CScriptVarTable SaveAndLoad(const CScriptVarTable& vars, const std::string& service)
{
    std::string block;
    vars.ExportVarFileBlock(block, service);
    // EXPECT is used although later steps depend on the result, because the ASSERT macros return
    // without a value and do not compile in a function that returns one.
    EXPECT_TRUE(WriteTextFile("s.vsf", ComposeScriptFile("/Service " + service, "/Function\r\n{\r\n}", block)));
    std::string text, body, varBody;
    EXPECT_TRUE(ReadTextFile("s.vsf", text));
    EXPECT_TRUE(SplitServiceScript(text, body, varBody));
    CScriptVarTable loaded;
    // varBody still has its file escapes here. ParseVarFileBlock undoes them, while ParseVarBlock
    // expects text already unescaped.
    loaded.ParseVarFileBlock(varBody, service);
    return loaded;
}

} // namespace

TEST(ScriptVarTable, Scopes)
{
    CScriptVarTable vars;
    vars.SetVariable("%count", "", "global");
    // This does not overwrite the global %count: names differing only in case are the same
    // variable only within one scope. The service name ignores case too, as the lookups with "svc"
    // and "Svc" show.
    vars.SetVariable("%Count", "SVC", "own");
    vars.SetVariable("%only", "", "global only");
    vars.SetGlobal("$nick", "alice");
    struct Case { const char* name; const char* service; const char* value; };
    // Three name forms are read: a plain name tries the caller's service and then the global
    // scope, "%.name" goes straight to the global one, and "%svc.name" names the service itself,
    // so the caller's service ("" or "other") plays no part.
    const Case cases[] = {
        {"%count", "svc", "own"},
        {"%COUNT", "Svc", "own"},
        {"%.count", "svc", "global"},
        {"%count", "", "global"},
        {"%svc.count", "", "own"},
        {"%svc.count", "other", "own"},
        {"%only", "svc", "global only"}, // reading falls back
        {"%.only", "svc", "global only"},
        {"%missing", "svc", "<none>"},
        {"$nick", "svc", "alice"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(vars, c.name, c.service), c.value) << c.name << " in " << c.service;

    // Writing never falls back: it makes the service's own variable.
    vars.SetVariable("%only", "svc", "own now");
    EXPECT_EQ(Get(vars, "%only", ""), "global only");
    EXPECT_EQ(Get(vars, "%only", "svc"), "own now");
    EXPECT_TRUE(vars.UnsetVariable("%only", "svc"));
    // The second removal fails although %only can still be read through the global scope: removing
    // does not fall back, just as writing does not.
    EXPECT_FALSE(vars.UnsetVariable("%only", "svc"));
    EXPECT_EQ(Get(vars, "%only", ""), "global only");
    vars.SetVariable("%.count", "svc", "global 2");
    EXPECT_EQ(Get(vars, "%count", ""), "global 2");

    // A service's %nick does not hide the event variable $nick.
    vars.SetVariable("%nick", "svc", "mine");
    EXPECT_EQ(Get(vars, "$nick", "svc"), "alice");
}

TEST(ScriptVarTable, CaseFoldsSingleByteLettersOnly)
{
    // A trail byte in "A"-"Z" (0x83 0x41 is one character) is never folded; a letter after a
    // byte that starts no character is.
    CScriptVarTable vars;
    vars.SetVariable("%X\x83\x41", "", "kana A");
    vars.SetVariable("%\x83\x61", "", "kana a");
    // Q is no hex digit, so the escape ends at A0. That byte starts no double-byte character in
    // Shift_JIS, which leaves Q a letter of its own that folds to q.
    vars.SetVariable("%\xA0Q", "", "after A0");
    vars.SetVariable("%v", "S\x83\x41", "in kana service");
    struct Case { const char* name; const char* service; const char* value; };
    // The third case would find "kana a" if the trail byte 0x41 were folded to 0x61. Service names
    // follow the same rule, so "S" matches "s" there but the two trail bytes stay distinct.
    const Case cases[] = {
        {"%x\x83\x41", "", "kana A"},
        {"%X\x83\x41", "", "kana A"},
        {"%\x83\x41", "", "<none>"},
        {"%\x83\x61", "", "kana a"},
        {"%\xA0q", "", "after A0"},
        {"%V", "s\x83\x41", "in kana service"},
        {"%v", "s\x83\x61", "<none>"},
        {"%s\x83\x41.v", "", "in kana service"},
        {"%.X\x83\x41", "other", "kana A"},
        {"%X\x83\x41", "other", "kana A"}, // falls back to the global one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(vars, c.name, c.service), c.value) << c.name << " in " << c.service;
    EXPECT_TRUE(vars.UnsetVariable("%x\x83\x41", ""));
    // Four variables were set and one removed through its lower-case spelling, which leaves three.
    EXPECT_EQ(vars.GetCount(), 3);
}

TEST(ScriptVarTable, RemovalsByScope)
{
    CScriptVarTable vars;
    vars.SetVariable("%a1", "svc", "x");
    vars.SetVariable("%a2", "svc", "x");
    vars.SetVariable("%b", "svc", "x");
    vars.SetVariable("%a1", "other", "x");
    vars.SetVariable("%a1", "", "x");
    for (const char* name : {"$nick", "$chan", "$rawmsg", "$dccfilesize", "$mode", "$banmask", "$kickednick"})
        vars.SetGlobal(name, "v");

    // Being set with SetGlobal is not enough to be cleared: $nick and $dccfilesize go, while $mode
    // and $kickednick stay.
    vars.ClearEventVariables();
    EXPECT_EQ(Get(vars, "$nick", ""), "<none>");
    EXPECT_EQ(Get(vars, "$dccfilesize", ""), "<none>");
    EXPECT_EQ(Get(vars, "$mode", ""), "v");
    EXPECT_EQ(Get(vars, "$kickednick", ""), "v");

    // The pattern is matched without the "%" and without regard to case, so "A*" takes %a1 and %a2
    // of svc and leaves %b.
    vars.UnsetMatching("A*", "SVC");
    EXPECT_EQ(Get(vars, "%a1", "svc"), "x"); // the global %a1 read through the fall-back
    EXPECT_EQ(Get(vars, "%svc.a2", ""), "<none>");
    EXPECT_EQ(Get(vars, "%b", "svc"), "x");
    EXPECT_EQ(Get(vars, "%a1", "other"), "x");
    // With an empty service even "*" leaves the global %a1 alone, and the checks further down find
    // the variables of svc and other untouched as well.
    vars.UnsetMatching("*", "");
    EXPECT_EQ(Get(vars, "%a1", ""), "x");

    // RemoveService does accept the empty name: it drops the global "%" variables but not the
    // event variables, so $mode outlives it.
    vars.RemoveService("");
    EXPECT_EQ(Get(vars, "%a1", ""), "<none>");
    EXPECT_EQ(Get(vars, "$mode", ""), "v");
    EXPECT_EQ(Get(vars, "%b", "svc"), "x");
    vars.RemoveService("svc");
    EXPECT_EQ(Get(vars, "%b", "svc"), "<none>");
    EXPECT_EQ(Get(vars, "%a1", "other"), "x");
}

TEST(ScriptVarTable, ExportAndParse)
{
    CScriptVarTable vars;
    vars.SetVariable("%b", "svc", "two words");
    vars.SetVariable("%a", "svc", "1");
    vars.SetVariable("%g", "", "global");
    vars.SetGlobal("$nick", "alice");
    // The old content shows that an export replaces the string instead of appending to it.
    std::string text = "stale";
    EXPECT_TRUE(vars.ExportVarBlock(text, "SVC"));
    // Sorted by name: %b was set first but comes second.
    EXPECT_EQ(text, "%a 1\r\n%b two words\r\n");
    EXPECT_TRUE(vars.ExportVarBlock(text, ""));
    EXPECT_EQ(text, "%g global\r\n");
    // A service without variables still counts as a success and gives an empty block.
    EXPECT_TRUE(vars.ExportVarBlock(text, "none"));
    EXPECT_EQ(text, "");

    // A malformed line in the middle, a value ending in a Japanese character, LF-only lines
    // and a last line without a line end.
    CScriptVarTable parsed;
    // Three lines are skipped without ending the parse: "bad line" has no "%", " %w" starts with a
    // blank, and "noblank%" has neither a leading "%" nor a value. That leaves %x, %y and %z.
    EXPECT_TRUE(parsed.ParseVarBlock("%x 1\r\nbad line\r\n %w blank first\r\n%y \x93\xFA\x96\x7B\r\nnoblank%\n%z last", "svc"));
    EXPECT_EQ(Get(parsed, "%x", "svc"), "1");
    EXPECT_EQ(Get(parsed, "%y", "svc"), "\x93\xFA\x96\x7B");
    EXPECT_EQ(Get(parsed, "%z", "svc"), "last");
    EXPECT_EQ(Get(parsed, "%svc.x", ""), "1");
    EXPECT_EQ(parsed.GetCount(), 3);
    EXPECT_FALSE(parsed.ParseVarBlock("", "svc"));
}

TEST(ScriptVarTable, SaveThenLoadKeepsEveryByte)
{
    ScopedVeloraHome home;
    CScriptVarTable vars;
    // Each value holds something the file format could mistake for its own: braces that would end
    // the block, backslashes, the two letters of an escape as plain text, and three kinds of line
    // end that must come back unchanged.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"%braces", "{x} } {"},
        {"%backslash", "C:\\new\\dir\\"},
        {"%escapes", "\\r\\n\\\\{"},
        {"%lines", "one\r\ntwo\rthree\nfour\r\n"},
        {"%japanese", "\x95\x5C\x83\x7B\x83\x7D\x93\xFA\x96\x7B"}, // trail bytes 5C 7B 7D
        {"%empty", ""},
    };
    for (const auto& [name, value] : values)
        vars.SetVariable(name, "svc", value);
    const CScriptVarTable loaded = SaveAndLoad(vars, "svc");
    for (const auto& [name, value] : values)
        EXPECT_EQ(Get(loaded, name, "svc"), value) << name;
    // The count shows that no line inside %lines was loaded as a variable of its own.
    EXPECT_EQ(loaded.GetCount(), static_cast<int>(values.size()));
}

TEST(ScriptVarTable, FileWrittenTheOldWayLoadsTheSame)
{
    // Every "\", "{" and "}" doubled or escaped, and no value with a line end.
    ScopedVeloraHome home;
    // The trail bytes 5C and 7B in %japanese stand alone here, although they equal "\" and "{".
    // Unescaping has to step over whole characters, or it would eat half of one.
    const std::string file = "/Service old\r\n{\r\n/Function\r\n{\r\n}\r\n}\r\n/Var\r\n{\r\n"
                             "%path C:\\\\new\\\\r\\\\n\r\n"
                             "%braces \\{a\\}\r\n"
                             "%double \\\\\\\\\r\n"
                             "%japanese \x95\x5C\x83\x7B\r\n"
                             "\r\n}";
    ASSERT_TRUE(WriteTextFile("old.vsf", file));
    std::string text, body, varBody;
    ASSERT_TRUE(ReadTextFile("old.vsf", text));
    ASSERT_TRUE(SplitServiceScript(text, body, varBody));

    CScriptVarTable byFile, byParts;
    byFile.ParseVarFileBlock(varBody, "old");
    std::string unescaped;
    UnescapeBraces(varBody, unescaped);
    byParts.ParseVarBlock(unescaped, "old");
    for (const char* name : {"%path", "%braces", "%double", "%japanese"})
        EXPECT_EQ(Get(byFile, name, "old"), Get(byParts, name, "old")) << name;
    // The file holds "\\r\\n" with doubled backslashes, which gives a backslash and a letter
    // twice, not a line end.
    EXPECT_EQ(Get(byFile, "%path", "old"), "C:\\new\\r\\n");
    EXPECT_EQ(Get(byFile, "%braces", "old"), "{a}");
    EXPECT_EQ(Get(byFile, "%double", "old"), "\\\\");
    EXPECT_EQ(Get(byFile, "%japanese", "old"), "\x95\x5C\x83\x7B");
}
