/*
 * Exercises the access-group table from parsing through to removal. Blocks go in through
 * ParseAccessBlock under a service name, or under an empty one for the global scope, and are read
 * back by LookupGroup as text or by FindUserGroups as keys of groups a user belongs to. A
 * service's group has the lower-case key "svc.friends", a global one just "friends". The fixture
 * gives the table a stub evaluator and that stub's own variable table, so a variable set by a test
 * is what a mask line expands to.
 */
#include "script/tables/scriptaccesstable.h"

#include <gtest/gtest.h>

#include "script/scriptevalhost.h"
#include "script/tables/scriptvartable.h"

namespace {

// The document's evaluation as far as mask lines use it: a line that names a variable becomes
// its value in the group's service.
struct VariableDocument : CScriptEvalHost
{
    // A text that is no variable's name comes back unchanged, so a plain mask such as "alice!*@*"
    // still reaches the matcher as written.
    int EvaluateText(const std::string& text, std::string& expanded, CRawTokens&, CTokenValues&,
                     const std::string& service) override
    {
        ++calls;
        if (!vars.GetVariable(text, service, expanded))
            expanded = text;
        return 256;
    }
    CScriptVarTable vars;
    int calls = 0;
};

class ScriptAccess : public ::testing::Test
{
protected:
    // Finding no group is still a successful call: the result is TRUE with an empty list.
    CStringList Groups(const std::string& nick, const std::string& address)
    {
        CStringList groups;
        EXPECT_TRUE(table.FindUserGroups(nick, address, groups));
        return groups;
    }

    // Must stay declared before table: members are built in order and destroyed in reverse, so the
    // table's two pointers into document hold for its whole life.
    VariableDocument document;
    CScriptAccessTable table{&document, &document.vars};
};

} // namespace

TEST_F(ScriptAccess, ParsesGroupsFirstDefinitionWins)
{
    ASSERT_TRUE(table.ParseAccessBlock("/group Friends\r\n{\r\n  alice!*@*  \r\n\r\n}\r\n"
                                       "/group friends\r\n{\r\nbob!*@*\r\n}\r\n"
                                       "/group a.b\r\n{\r\ncarol!*@*\r\n}\r\n"
                                       "/group too many words\r\n{\r\ndave!*@*\r\n}\r\n"
                                       "; /group hidden\r\n/x\r\n{\r\n}",
                                       "Svc"));
    std::string text;
    ASSERT_TRUE(table.LookupGroup("FRIENDS", "svc", text));
    // The line is trimmed, blank lines are dropped, and a single mask comes back without a line
    // end.
    EXPECT_EQ(text, "alice!*@*");
    // One entry remains. The second "friends" differs just in case, "a.b" is a dotted name inside
    // a service, the next name has several words, one header is commented out and "/x" opens no
    // group.
    EXPECT_EQ(table.GetCount(), 1);
    // "/g" is accepted as a short form. In the global scope the dotted name "a.b" is stored,
    // though the same name was refused under "Svc" above.
    ASSERT_TRUE(table.ParseAccessBlock("/g friends\r\n{\r\nglobal!*@*\r\n}\r\n/g a.b\r\n{\r\ncarol!*@*\r\n}", ""));
    ASSERT_TRUE(table.LookupGroup("friends", "", text));
    EXPECT_EQ(text, "global!*@*");
    EXPECT_TRUE(table.LookupGroup("a.b", "", text));
    EXPECT_FALSE(table.ParseAccessBlock("", "svc"));
}

TEST_F(ScriptAccess, ResolvesGroupNames)
{
    // The bodies name their own scope, so the text found shows which of the three "friends" was
    // chosen.
    table.ParseAccessBlock("/g friends\r\n{\r\nsvc\r\n}", "svc");
    table.ParseAccessBlock("/g friends\r\n{\r\nglobal\r\n}\r\n/g only\r\n{\r\nglobal only\r\n}", "");
    table.ParseAccessBlock("/g friends\r\n{\r\nother\r\n}", "other");
    struct Case { const char* name; const char* service; const char* text; };
    // A bare name tries the service first and then the global scope, so "only" in "svc" yields the
    // global text. A leading dot skips the service, and "other.friends" reaches into another one.
    const Case cases[] = {
        {"friends", "svc", "svc"},         {"Friends", "SVC", "svc"},    {".friends", "svc", "global"},
        {"other.friends", "svc", "other"}, {"only", "svc", "global only"}, {".only", "svc", "global only"},
        {"friends", "", "global"},         {"x/friends", "svc", nullptr}, {"none", "svc", nullptr},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(table.LookupGroup(c.name, c.service, text), c.text ? TRUE : FALSE) << c.name;
        if (c.text)
            EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST_F(ScriptAccess, MatchesUserMasks)
{
    struct Case { const char* nick; const char* address; const char* mask; bool wellFormed, match; };
    const Case cases[] = {
        {"Alice", "Me@Host.JP", "alice!me@*.jp", true, true},
        {"alice", "me@host", "ALICE!ME@HOST", true, true},
        {"bob", "me@host", "alice!*@*", true, false},
        {"alice", "me@host", "alice@host", false, false}, // no "!"
        {"alice", "me@host", "alice!me", false, false},
        {"alice", "me@host", "!me@host", false, false},
        {"alice", "", "*!*@*", false, false},              // input events: no address
        {"alice", "nohost@", "*!*@*", false, false},
        {"", "me@host", "*!*@*", true, false},
        {"a", "\x83\x40" "x@h", "a!*x@h", true, true},     // "@" as a trail byte is no separator
    };
    for (const Case& c : cases) {
        // Starts as TRUE so that malformed input has to clear it, not just return FALSE.
        BOOL matched = TRUE;
        EXPECT_EQ(CScriptAccessTable::MatchUserMask(c.nick, c.address, c.mask, matched), c.wellFormed ? TRUE : FALSE)
            << c.mask;
        EXPECT_EQ(matched, c.match ? TRUE : FALSE) << c.nick << " " << c.mask;
    }
}

TEST_F(ScriptAccess, FindsGroupsThroughIncludes)
{
    // One variable line expands to two masks, so both op1 and op2 belong to "ops".
    document.vars.SetVariable("%ops", "svc", "op1!*@*\r\nop2!*@*");
    table.ParseAccessBlock("/g ops\r\n{\r\n%ops\r\n}\r\n"
                           "/g crew\r\n{\r\nop2!*@*\r\n}\r\n"
                           "/g friends\r\n{\r\nalice!*@*\r\n/CREW\r\n}\r\n"
                           "/g broken\r\n{\r\nbad mask\r\nop2!*@*\r\n}\r\n"
                           "/g viaglobal\r\n{\r\n/.team\r\n}",
                           "svc");
    table.ParseAccessBlock("/g team\r\n{\r\nop1!*@*\r\n}", "");
    // Keys come back sorted, not in load order. "friends" gets op2 through "/CREW", whatever its
    // case, while "broken" is left out although its second line would match: the malformed line
    // before it rules the group out.
    EXPECT_EQ(Groups("op2", "u@h"), (CStringList{"svc.crew", "svc.friends", "svc.ops"}));
    // "/.team" includes the global group, so op1 is found in "team" itself and in the group
    // including it.
    EXPECT_EQ(Groups("op1", "u@h"), (CStringList{"svc.ops", "svc.viaglobal", "team"}));
    EXPECT_EQ(Groups("alice", "u@h"), (CStringList{"svc.friends"}));
    EXPECT_EQ(Groups("alice", ""), CStringList{});
    EXPECT_GT(document.calls, 0);
}

TEST_F(ScriptAccess, IncludeCyclesEnd)
{
    // An include that loops or names no group rules out the group holding it, so the x and bob
    // masks after such lines do not count.
    table.ParseAccessBlock("/g self\r\n{\r\n/svc.self\r\nx!*@*\r\n}\r\n"
                           "/g a\r\n{\r\n/b\r\n}\r\n"
                           "/g b\r\n{\r\n/a\r\nbob!*@*\r\n}\r\n"
                           "/g top\r\n{\r\n/a\r\nx!*@*\r\n}\r\n"
                           "/g unknown\r\n{\r\n/nothing\r\nx!*@*\r\n}",
                           "svc");
    // A cycle that never comes back to the group under test (top -> a -> b -> a) ends too.
    EXPECT_EQ(Groups("x", "u@h"), CStringList{});
    EXPECT_EQ(Groups("bob", "u@h"), CStringList{});
}

TEST_F(ScriptAccess, RemovalByService)
{
    table.ParseAccessBlock("/g friends\r\n{\r\na!*@*\r\n}", "svc");
    table.ParseAccessBlock("/g friends\r\n{\r\na!*@*\r\n}", "other");
    table.ParseAccessBlock("/g friends\r\n{\r\na!*@*\r\n}", "");
    // An empty name does not stand for the global scope here: the global "friends" stays, as the
    // next lookup shows.
    EXPECT_FALSE(table.RemoveService(""));
    EXPECT_TRUE(table.RemoveService("SVC"));
    EXPECT_EQ(Groups("a", "u@h"), (CStringList{"friends", "other.friends"}));
    // Takes the full key in whatever case; the second call finds nothing left to remove.
    EXPECT_TRUE(table.RemoveEntry("Other.Friends"));
    EXPECT_FALSE(table.RemoveEntry("other.friends"));

    document.vars.SetGlobal("%kept", "no");
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(document.vars.GetCount(), 0); // the variable table is emptied with it
}
