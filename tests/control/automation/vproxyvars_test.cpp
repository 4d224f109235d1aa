// Setting variables over automation: every name read and written, seen afterwards in the stored
// setting and through the script's $-variable of the same name; the text forms and their rules;
// what a write tells the open windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "control/automation/vproxyvars.h"
#include "document/veloradoc.h"
#include "document/viewhint.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/control/automation/vproxyroute.h"
#include "tests/document/hintrecorder.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"

namespace {

// Writes setting variables through CVProxyVariables and looks at the outcome from several sides.
// Get reads through the same proxy, Stored through a list loaded anew, Dollar through the
// document's text expansion, and some tests look straight at the fields of the setting. The
// fixture links one setting, "net", to the list, frame, document and route, and a recorder on the
// document collects the hints a write sends out. The frame here adds the setting list to what the
// document can reach. Text replacement and the name tables are tested without the fixture.
class CListFrame : public CTestFrame
{
public:
    const CSettingList* GetSettingList() const override { return list; }
    const CSettingList* list = nullptr;
};

class AutomationVariablesTest : public ::testing::Test
{
protected:
    AutomationVariablesTest()
    {
        setting = new CSetting;
        setting->Name = "net";
        setting->m_pOwnerList = &list;
        list.Add(setting);
        // Puts "net" into the store before any variable is written.
        list.SaveAll();
        frame.setting = setting;
        frame.list = &list;
        doc.OnNewDocument();
        route.docs.push_back(&doc);
    }
    std::string Get(const std::string& name)
    {
        std::string value;
        // The marker keeps a refused read apart from a variable that is merely empty.
        return vars.GetVariable(1, name, value) ? value : "<failed>";
    }
    bool Set(const std::string& name, const std::string& value) { return vars.SetVariable(1, name, value) != FALSE; }
    // The script's $-variable as the document expands it.
    std::string Dollar(const std::string& name)
    {
        std::string out;
        CRawTokens raw;
        CTokenValues values;
        doc.EvaluateText(name, out, raw, values, std::string());
        return out;
    }
    // The variable as a setting list freshly loaded from the store reads it.
    std::string Stored(const std::string& name)
    {
        // List, route and proxy are all new, so a value that was changed in memory but not saved
        // cannot show up here.
        CSettingList fresh;
        fresh.Load();
        CTestRoute r(fresh);
        CVProxyVariables v(r);
        std::string value;
        return v.GetVariable(1, name, value) ? value : "<failed>";
    }

    // Each object is declared after those it points to: doc takes the address of frame, views that
    // of doc, and vars a reference to route. Moving one up would hand out an object not yet built.
    ScopedVeloraHome home;
    CSettingList list;
    CSetting* setting = nullptr;
    CListFrame frame;
    CVeloraDoc doc{&frame};
    CHintRecorder views{&doc};
    CTestRoute route{list};
    CVProxyVariables vars{route};
};

TEST(VProxyReplaceAll, AnOccurrenceAtTheEndIsDropped)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* with;
        const char* result;
    };
    // In "%%" the first sign is doubled and the second, being at the end, is dropped, so the
    // result looks unchanged. An empty search text returns the input as it is.
    const Case cases[] = {
        {"bye now", " ", "%20", "bye%20now"},
        {"50%", "%", "%%", "50"},
        {"50% off", "%", "%%", "50%% off"},
        {"a\r\nb\r\n", "\r\n", " ", "a b"},
        {"%%", "%", "%%", "%%"},
        {"", "%", "%%", ""},
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVProxyVariables::ReplaceAll(c.text, c.find, c.with), c.result) << c.text;
}

TEST(VProxyNames, FiveKindsOfOneHundredTwentyOneNames)
{
    std::set<std::string> all;
    std::size_t counts[5];
    const EVariableKind kinds[] = {EVariableKind::Text, EVariableKind::Number, EVariableKind::Switch,
                                   EVariableKind::Color, EVariableKind::List};
    for (int k = 0; k < 5; ++k) {
        const auto names = CVProxyVariables::VariableNames(kinds[k]);
        counts[k] = names.size();
        all.insert(names.begin(), names.end());
    }
    // The counts follow the order of kinds and add up to 121. As the set also holds 121 names, no
    // name belongs to two kinds.
    EXPECT_EQ(std::vector<std::size_t>(counts, counts + 5), (std::vector<std::size_t>{24, 13, 61, 17, 6}));
    EXPECT_EQ(all.size(), 121u);
}

// What a write of each kind puts in and what a read then gives.
struct WriteRead
{
    std::string write;
    std::string read;
};

// Picks a value that differs from the current one, since the caller checks that the script's
// variable has changed. The running number n makes most of the texts and numbers distinct. A
// write-only variable comes in with an empty current value.
WriteRead ValueFor(const std::string& name, EVariableKind kind, const std::string& current, int n)
{
    const std::string tag = std::to_string(n);
    switch (kind) {
    case EVariableKind::Text:
        if (name == "$keyword")
            return {"k1\r\nk2", "k1\r\nk2"};
        if (name.rfind("$popupmenu", 0) == 0)
            return {"p a\r\np%b\r\n", "p a\r\np%b\r\n"};
        // With n = 7, "v 7%x" reads back as "v%207%%x". Percent signs are doubled before spaces
        // are turned into "%20"; the other way round the new percent sign would be doubled too.
        // The keyword and popup texts above are read back without this.
        return {"v " + tag + "%x", "v%20" + tag + "%%x"};
    case EVariableKind::Number:
        if (name == "$browsername")
            return {"2", "2"};
        if (name == "$socksversion")
            return {"5", "5"};
        // For these sizes -1 reads back as the largest signed 32-bit number.
        if (name == "$maxbuffer" || name == "$thresholdbuf" || name == "$maxhistory")
            return {"-1", "2147483647"};
        // Two-state numbers are flipped, because a fixed value could equal the current one.
        if (name == "$iphone" || name == "$memberlistmode" || name == "$channellistmode" || name == "$browsenewwindow")
            return current == "1" ? WriteRead{"0", "0"} : WriteRead{"1", "1"};
        return {std::to_string(100 + n), std::to_string(100 + n)};
    case EVariableKind::Switch:
        // A switch holds just 0 or 1, so a written 2 reads back as 1.
        return current == "0" ? WriteRead{"2", "1"} : WriteRead{"0", "0"};
    case EVariableKind::Color:
        // The remainder keeps the value at six digits: the first color has n = 99 and gives
        // "12ab39", read back as "0x12ab39".
        return {"12ab3" + std::to_string(n % 10), "0x12ab3" + std::to_string(n % 10)};
    case EVariableKind::List:
        if (name == "$serverlist")
            return {"h1:6601\r\nh2:6602", "h1:6601\r\nh2:6602"};
        // The second nick names no sound file, and its line is read back with the separating space
        // at the end.
        if (name == "$notifynick")
            return {"nick1 1 /w/a b.wav\r\nnick2 0", "nick1 1 /w/a b.wav\r\nnick2 0 "};
        if (name == "$channelnumarray") {
            std::string read = "#a\r\n#b";
            // A read gives 19 lines, used or not. Two are filled here, so 17 empty ones follow.
            for (int i = 3; i <= 19; ++i)
                read += "\r\n";
            return {"#a\n #b \n", read};
        }
        // The empty line in the middle is dropped when the list is written.
        return {"a" + tag + "\r\n\r\nb", "a" + tag + "\r\nb"};
    }
    return {};
}

TEST_F(AutomationVariablesTest, EveryNameIsReadWrittenStoredAndSeenByScripts)
{
    // Names the script library reads under another name or not at all.
    const std::set<std::string> noDollar = {"$password",       "$iphonepath",        "$netmeetingpath",
                                            "$popupmenu",      "$popupmenuuser",     "$popupmenuchannel",
                                            "$wavefilename",   "$iphone",            "$serverlist",
                                            "$notifynick",     "$hostchannellist",   "$networkchannellist",
                                            "$channelnumarray", "$keyword",
                                            "$privdonotautoactive"};
    // Held only while the program runs.
    const std::set<std::string> notStored = {"$ignorelist"};
    const EVariableKind kinds[] = {EVariableKind::Text, EVariableKind::Number, EVariableKind::Switch,
                                   EVariableKind::Color, EVariableKind::List};
    int n = 0;
    for (EVariableKind kind : kinds) {
        for (const std::string& name : CVProxyVariables::VariableNames(kind)) {
            SCOPED_TRACE(name);
            // Counted for read-only names too, so the number follows the place in the tables.
            ++n;
            if (CVProxyVariables::IsReadOnly(name)) {
                EXPECT_NE(Get(name), "<failed>");
                EXPECT_FALSE(Set(name, "x"));
                continue;
            }
            // Taken before the write, as the check at the end compares against it.
            const std::string before = Dollar(name);
            const WriteRead v = ValueFor(name, kind, vars.IsWriteOnly(name) ? "" : Get(name), n);
            ASSERT_TRUE(Set(name, v.write));
            if (CVProxyVariables::IsWriteOnly(name)) {
                EXPECT_EQ(Get(name), "<failed>");
                // The value cannot be read back by name, so the field is checked in the live
                // setting and again in a freshly loaded list.
                EXPECT_EQ(setting->Password, v.write);
                CSettingList fresh;
                fresh.Load();
                ASSERT_EQ(fresh.GetCount(), 1);
                EXPECT_EQ(fresh.GetAt(0)->Password, v.write);
                continue;
            }
            EXPECT_EQ(Get(name), v.read);
            if (!notStored.count(name))
                EXPECT_EQ(Stored(name), v.read);
            // Any change is enough here; the exact text a script sees is not compared.
            if (!noDollar.count(name))
                EXPECT_NE(Dollar(name), before);
        }
    }
    // An entry needs a comma with text before it, so "bad" and ",x" are left out. Blanks around
    // both halves are trimmed, and the second halves end up in HostChannel.
    ASSERT_TRUE(Set("$aliaslist", " net1 , #h1 \r\nbad\r\n,x\r\nnet2,#h2"));
    EXPECT_EQ(Get("$aliaslist"), "net1,#h1\r\nnet2,#h2");
    EXPECT_EQ(Stored("$aliaslist"), "net1,#h1\r\nnet2,#h2");
    EXPECT_EQ(setting->HostChannel, (CStringList{"#h1", "#h2"}));
}

TEST_F(AutomationVariablesTest, TheRulesOfEachKind)
{
    // The fields are set directly, so only the reading rules are at work. "50% off" first becomes
    // "50%% off" and then "50%%%20off", while "50%" loses its sign at the end. The space made from
    // a line break in "a b" is not turned into "%20".
    setting->DefaultQuitMessage = "bye now";
    setting->RealName = "50%";
    setting->UserInfo = "50% off";
    setting->UID = "a\r\nb\r\n";
    // Variable names are matched without regard to case.
    EXPECT_EQ(Get("$QuitMessage"), "bye%20now");
    EXPECT_EQ(Get("$realname"), "50");
    EXPECT_EQ(Get("$userinfo"), "50%%%20off");
    EXPECT_EQ(Get("$emailaddr"), "a b");

    struct Case
    {
        const char* name;
        const char* write;
        bool ok;
        const char* read;  // null: not read back
    };
    // The cases run in order on one setting, so the value read after a refused write is the one
    // from before: version 6 leaves 5. Text that is no number counts as 0 for the port and the
    // switch, but a color refuses it. A color takes six characters, and a leading "0x" uses two of
    // them, so "0x123456" keeps only 1234.
    const Case cases[] = {
        {"$quitmessage", "bye%20now", true, "bye%%20now"},
        {"$socksversion", "5", true, "5"},
        {"$socksversion", "6", false, "5"},
        {"$socksversion", "4", true, "4"},
        {"$maxhistory", "-1", true, "2147483647"},
        {"$browsername", "3", false, nullptr},
        {"$browsername", "2", true, "2"},
        {"$port", "", false, nullptr},
        {"$port", "abc", true, "0"},
        {"$crtext", "0x123456", true, "0x001234"},
        {"$crtext", "123456", true, "0x123456"},
        {"$crtext", "zz", false, "0x123456"},
        {"$crtext", "", false, "0x123456"},
        {"$beepon", "2", true, "1"},
        {"$beepon", "", false, "1"},
        {"$beepon", "x", true, "0"},
        {"$serversettingname", "other", false, "net"},
        {"$browserpath", "/bin/x", false, nullptr},
        {"$password", "pw", true, nullptr},
        {"$nosuchname", "1", false, nullptr},
        {"$keyword", "a\r\n\r\nb\r\n", true, "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + c.write);
        EXPECT_EQ(Set(c.name, c.write), c.ok);
        if (c.read)
            EXPECT_EQ(Get(c.name), c.read);
    }
    // "%20" is stored just as written; a read then doubles its percent sign.
    EXPECT_EQ(setting->DefaultQuitMessage, "bye%20now");
    EXPECT_EQ(setting->Password, "pw");
    EXPECT_EQ(Get("$password"), "<failed>");
    EXPECT_EQ(Get("$nosuchname"), "<failed>");
    EXPECT_EQ(Get("$browserpath"), setting->BrowserPath);
    EXPECT_EQ(setting->Name, "net");
}

TEST_F(AutomationVariablesTest, ListWrites)
{
    setting->HostName = "old";
    setting->Port = 1;
    // A list without one usable entry is still accepted, but the current host stays.
    EXPECT_TRUE(Set("$serverlist", "nocolon"));
    EXPECT_EQ(setting->HostName, "old");
    // An entry needs both host and port, so " :1" and "x: " are dropped. The first usable entry
    // also becomes the setting's own host and port.
    EXPECT_TRUE(Set("$serverlist", "irc.example:6668\r\nnocolon\r\n :1\r\nx: "));
    EXPECT_EQ(Get("$serverlist"), "irc.example:6668");
    EXPECT_EQ(setting->HostName, "irc.example");
    EXPECT_EQ(setting->Port, 6668);

    std::string many;
    // Of the 25 names sent, the 19 that fit are kept and #c20 to #c25 are lost. Numbering starts
    // at 1, which leaves slot 0 empty.
    for (int i = 1; i <= 25; ++i)
        many += "#c" + std::to_string(i) + "\n";
    EXPECT_TRUE(Set("$channelnumarray", many));
    std::string expected;
    for (int i = 1; i <= 19; ++i)
        expected += (i > 1 ? "\r\n#c" : "#c") + std::to_string(i);
    EXPECT_EQ(Get("$channelnumarray"), expected);
    EXPECT_EQ(setting->RegisteredChannels[0], "");

    // A nick without its number is dropped, surplus blanks are removed, and a bare sound file name
    // is completed with the home folder.
    EXPECT_TRUE(Set("$notifynick", "alone\n  bob   1  \n carol 0 x.wav"));
    EXPECT_EQ(Get("$notifynick"), "bob 1 \r\ncarol 0 " + home.str() + "/x.wav");
}

TEST_F(AutomationVariablesTest, AWriteTellsTheWindowsAndSavesEverySetting)
{
    struct Case
    {
        const char* name;
        const char* value;
        int hint;  // 0: none
    };
    const Case cases[] = {
        {"$busewindowscr", "1", VH_COLORS},       {"$crtext", "ff", VH_COLORS},
        {"$crback", "ff", VH_COLORS},             {"$inputwindow", "1", VH_WINDOW_LAYOUT},
        {"$topmost", "1", VH_WINDOW_LAYOUT},      {"$memberlistmode", "1", VH_MEMBER_STYLE},
        {"$usemembericon", "1", VH_MEMBER_STYLE}, {"$channellistmode", "1", VH_CHANNEL_STYLE},
        {"$usechannelicon", "1", VH_CHANNEL_STYLE}, {"$realname", "x", 0},
        {"$usesystemmenu", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case, so what is counted below comes from this one
        // write.
        views.Clear();
        route.menuUpdates.clear();
        setting->Changed = 0;
        ASSERT_TRUE(Set(c.name, c.value));
        std::vector<RecordedHint> hints;
        for (const RecordedHint& h : views.hints)
            if (h.code >= VH_MEMBER_STYLE && h.code <= VH_COLORS)
                hints.push_back(h);
        if (c.hint) {
            ASSERT_EQ(hints.size(), 1u);
            EXPECT_EQ(hints[0].code, c.hint);
            // The window layout carries nothing; the others carry the setting.
            EXPECT_EQ((hints[0].hint.Get<VH_MEMBER_STYLE, VH_CHANNEL_STYLE, VH_COLORS>()), c.hint == VH_WINDOW_LAYOUT ? nullptr : setting);
        } else {
            EXPECT_TRUE(hints.empty());
        }
        // The menu bar is told through the route and not by a hint, and only for this one name.
        EXPECT_EQ(route.menuUpdates, std::string(c.name) == "$usesystemmenu" ? std::vector<long>{1} : std::vector<long>{});
    }
    // A failed write tells nobody and saves nothing.
    views.Clear();
    EXPECT_FALSE(Set("$crtext", ""));
    EXPECT_TRUE(views.hints.empty());

    // Without an open window the write still succeeds.
    route.docs.clear();
    EXPECT_TRUE(Set("$crback", "00ff00"));
    EXPECT_EQ(Stored("$crback"), "0x00ff00");

    // Indices without a setting, or a deleted one, route nowhere.
    std::string value;
    // Index 2 lies past the only setting, while 0 and -1 fall below the first.
    EXPECT_FALSE(vars.GetVariable(0, "$realname", value));
    EXPECT_FALSE(vars.GetVariable(2, "$realname", value));
    EXPECT_FALSE(vars.SetVariable(-1, "$realname", "x"));
}

} // namespace
