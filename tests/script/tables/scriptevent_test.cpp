// Script event lines: the grammar with its fixed field counts, and which handlers fire for a
// user's groups, an event text and a target.
#include <gtest/gtest.h>

#include "script/tables/scriptevent.h"
#include "settings/strutil.h"
#include "tests/script/recordinghost.h"

namespace {

// The outcome of one FireEvent call. The two lists run in parallel: services[i] is the service
// whose line gave commands[i].
struct Fired
{
    BOOL found;
    CStringList services;
    CStringList commands;
};

// Starts with fresh lists on each call, so results never pile up between checks. Text and target
// come last in FireEvent, after its output lists, but directly after the groups here.
Fired Fire(CScriptEventTable& table, const std::string& name, const CStringList& groups, const std::string& text,
           const std::string& target)
{
    Fired f;
    f.found = table.FireEvent(name, groups, f.services, f.commands, text, target);
    return f;
}

TEST(ScriptEventTable, EventLinesNeedTheirFieldCount)
{
    struct Case
    {
        const char* line;
        bool loads;
        const char* event, *text, *where, *command;
    };
    // Counting the "on *" part, TEXT needs five fields, JOIN and CTCPREPLY four, NICK three. An on
    // line with more is refused too: "/echo a:b" splits and gives JOIN a fifth field. A ctcp line
    // instead drops what follows its command.
    const Case cases[] = {
        {"on * : TEXT : hi* : # : /msg $chan hello", true, "TEXT", "hi*", "#", "/msg $chan hello"},
        {"on * : text : hi* : # : /echo x", true, "text", "hi*", "#", "/echo x"},
        // an empty where field is dropped, so four fields remain
        {"on * : TEXT : hi :: /echo x", false, "", "", "", ""},
        {"on * : JOIN : #a : /echo joined", true, "JOIN", "", "#a", "/echo joined"},
        {"on * : JOIN : /echo joined", false, "", "", "", ""},
        {"on * : NICK : /echo $oldnick", true, "NICK", "", "", "/echo $oldnick"},
        {"on * : CTCPREPLY : PING* : /echo r", true, "CTCPREPLY", "PING*", "", "/echo r"},
        {"on * : NOSUCH : /echo x", false, "", "", "", ""},
        {"on : TEXT : a : b : c", false, "", "", "", ""},
        {"at * : JOIN : # : /echo x", false, "", "", "", ""},
        // ":" inside a call, quotes or after a backslash does not split
        {"on * : JOIN : # : /echo $left(a:b,1)", true, "JOIN", "", "#", "/echo $left(a:b,1)"},
        {"on * : JOIN : # : /echo \"a:b\"", true, "JOIN", "", "#", "/echo \"a:b\""},
        {"on * : JOIN : # : /echo a\\:b", true, "JOIN", "", "#", "/echo a\\:b"},
        {"on * : JOIN : # : /echo a:b", false, "", "", "", ""},
        {"ctcp * : VERSION* : /echo v : ignored", true, "ctcp", "VERSION*", "", "/echo v"},
        {"raw 433 : * : /nick other", true, "raw", "*", "", "/nick other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new table for each line, so the count is 1 or 0 from that line alone.
        CScriptEventTable table;
        table.ParseEventBlock(c.line, "Svc");
        ASSERT_EQ(table.GetCount(), c.loads ? 1 : 0);
        if (!c.loads)
            continue;
        CScriptEventHandlerList handlers;
        table.FindHandlers(c.event, handlers);
        ASSERT_EQ(handlers.size(), 1u);
        // The name is kept as written, "text" included, although look-ups ignore case, as "RAW"
        // finding "raw" shows below.
        EXPECT_EQ(handlers[0]->event, c.event);
        EXPECT_EQ(handlers[0]->text, c.text);
        EXPECT_EQ(handlers[0]->where, c.where);
        EXPECT_EQ(handlers[0]->command, c.command);
        // Loaded as "Svc": service names are stored in lower case.
        EXPECT_EQ(handlers[0]->service, "svc");
    }
    CScriptEventTable table;
    table.ParseEventBlock("raw 0433 : * : /echo x", "s");
    CScriptEventHandlerList raw;
    table.FindHandlers("RAW", raw);
    ASSERT_EQ(raw.size(), 1u);
    // The numeric stays text, so its leading zero survives, and the same string also serves as the
    // level.
    EXPECT_EQ(raw[0]->number, "0433");
    EXPECT_EQ(raw[0]->level, "0433");
}

TEST(ScriptEventTable, LevelsAdmitTheirGroups)
{
    CRecordingHost host;
    CScriptEventTable table(&host);
    // The forms of a level, seen from service "svc": a bare name means its own or the global
    // group, a leading dot just the global one, a prefix that of another service. "!" turns the
    // test round, and "*" admits users without groups.
    table.ParseEventBlock("on * : QUIT : /echo any\r\n"
                          "on friends : QUIT : /echo own-or-global\r\n"
                          "on .friends : QUIT : /echo global-only\r\n"
                          "on other.friends : QUIT : /echo other-only\r\n"
                          "on !friends : QUIT : /echo not-friends\r\n"
                          "on !.friends : QUIT : /echo not-global-friends\r\n",
                          "svc");
    struct Case
    {
        CStringList groups;
        CStringList commands;
    };
    // Groups are given as full keys. With "svc.friends" the bare "friends" admits the user and
    // "!friends" does not, but "!.friends" still fires because the global group is not among them.
    // "other.friends" counts for neither of those two groups.
    const Case cases[] = {
        {{}, {"/echo any", "/echo not-friends", "/echo not-global-friends"}},
        {{"friends"}, {"/echo any", "/echo own-or-global", "/echo global-only"}},
        {{"svc.friends"}, {"/echo any", "/echo own-or-global", "/echo not-global-friends"}},
        {{"other.friends"}, {"/echo any", "/echo other-only", "/echo not-friends", "/echo not-global-friends"}},
        {{"SVC.Friends"}, {"/echo any", "/echo own-or-global", "/echo not-global-friends"}},
    };
    for (const Case& c : cases) {
        std::string keys;
        JoinStringList(c.groups, keys, ",");
        SCOPED_TRACE(keys);
        // QUIT lines have no pattern or where field, so text and target are left empty.
        const Fired f = Fire(table, "quit", c.groups, "", "");
        EXPECT_TRUE(f.found);
        EXPECT_EQ(f.commands, c.commands);
    }
    // No JOIN line was loaded, which is reported as not found.
    EXPECT_FALSE(Fire(table, "JOIN", {}, "", "#a").found);
}

TEST(ScriptEventTable, TextAndWhereFilters)
{
    CRecordingHost host;
    host.vars.SetVariable("%pat", "", "hel*");
    host.vars.SetVariable("%ch", "", "#Room");
    CScriptEventTable table(&host);
    // In the where field "#" takes channels, "?" targets that are no channel, and "*" both.
    // Pattern and where may come from variables, and the quotes around "x y" are not part of the
    // pattern.
    table.ParseEventBlock("on * : TEXT : * : # : /echo channel\r\n"
                          "on * : TEXT : * : ? : /echo private\r\n"
                          "on * : TEXT : * : * : /echo both\r\n"
                          "on * : TEXT : * : #a[b] : /echo named\r\n"
                          "on * : TEXT : %.pat : * : /echo pattern\r\n"
                          "on * : TEXT : \"x y\" : %.ch : /echo quoted\r\n",
                          "");
    struct Case
    {
        const char* text;
        const char* target;
        CStringList commands;
    };
    // Text patterns respect case: "Hello" misses "hel*". Targets do not, and they follow the IRC
    // rule that "{" and "}" are the lower case of "[" and "]", so "#A{B}" meets "#a[b]".
    const Case cases[] = {
        {"hello", "#zz", {"/echo channel", "/echo both", "/echo pattern"}},
        {"hello", "nick", {"/echo private", "/echo both", "/echo pattern"}},
        {"Hello", "#A{B}", {"/echo channel", "/echo both", "/echo named"}},
        {"x y", "#room", {"/echo channel", "/echo both", "/echo quoted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.target);
        EXPECT_EQ(Fire(table, "TEXT", {}, c.text, c.target).commands, c.commands);
    }
}

TEST(ScriptEventTable, HandlersFireInLoadOrderAndGoWithTheirService)
{
    CScriptEventTable table;
    // Handlers fire in the order of loading, across services as well as within one block.
    table.ParseEventBlock("on * : JOIN : # : /echo one\r\non * : JOIN : # : /echo two", "a");
    table.ParseEventBlock("on * : JOIN : # : /echo three", "b");
    Fired f = Fire(table, "JOIN", {}, "", "#x");
    EXPECT_EQ(f.commands, (CStringList{"/echo one", "/echo two", "/echo three"}));
    EXPECT_EQ(f.services, (CStringList{"a", "a", "b"}));
    // Takes both lines of "a", whatever the case of the name, and leaves the line of "b" in place.
    EXPECT_TRUE(table.RemoveService("A"));
    f = Fire(table, "JOIN", {}, "", "#x");
    EXPECT_EQ(f.commands, (CStringList{"/echo three"}));
    // An empty service name is refused.
    EXPECT_FALSE(table.RemoveService(""));
}

// A host whose first field evaluation unloads the service, as a $-function of a script may.
class CUnloadingHost : public CRecordingHost
{
public:
    // The removal comes before the base class evaluates, so the handler being worked on has
    // already left the table when its field is expanded. The flag is set first and limits this to
    // one time.
    int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& raw, CTokenValues& values,
                     const std::string& service) override
    {
        if (table && !unloaded) {
            unloaded = true;
            table->RemoveService(service);
        }
        return CRecordingHost::EvaluateText(text, expanded, raw, values, service);
    }
    CScriptEventTable* table = nullptr;
    bool unloaded = false;
};

TEST(ScriptEventTable, AServiceUnloadedDuringTheWalkEndsItSafely)
{
    CUnloadingHost host;
    CScriptEventTable table(&host);
    // Host and table point at each other, so this link can be set only once both exist. Until then
    // the host behaves like its base class.
    host.table = &table;
    table.ParseEventBlock("on * : JOIN : # : /echo one\r\non * : JOIN : # : /echo two", "svc");
    CStringList services, commands;
    // Both commands are expected although the first evaluation empties the table. The walk
    // therefore has to keep its handlers alive itself and must not go back to the table's own list
    // for the second one.
    EXPECT_TRUE(table.FireEvent("JOIN", {}, services, commands, "", "#a"));
    EXPECT_EQ(commands, (CStringList{"/echo one", "/echo two"}));
    EXPECT_EQ(table.GetCount(), 0);
}

} // namespace
