// The older registry layout taken over into settings on the first start.
#include <climits>
#include <cstring>
#include <set>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/registry/settinglegacyimport.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

const std::string kOld = "Software\\Ostrand\\VELORA\\";

class LegacyImportTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }

    static void SetOld(const std::string& group, const std::string& name, const std::string& text)
    {
        CRegistryKey key(HKEY_CURRENT_USER, kOld + group, KEY_WRITE);
        key.SetString(name, text);
    }
    static void SetOld(const std::string& group, const std::string& name, DWORD value)
    {
        CRegistryKey key(HKEY_CURRENT_USER, kOld + group, KEY_WRITE);
        key.SetDword(name, value);
    }
    static bool OldHas(const std::string& group, const std::string& name)
    {
        CRegistryKey key(HKEY_CURRENT_USER, kOld + group, KEY_READ);
        std::string v;
        return key.IsOpen() && key.QueryString(name, v, std::string()) == ERROR_SUCCESS;
    }

    ScopedVeloraHome m_home;
};

TEST_F(LegacyImportTest, NamesStayUniqueAndStorable)
{
    struct Case
    {
        std::string host;
        CStringList earlier;
        std::string name;
    };
    const std::string hyou = Utf8ToSjis("表");  // trail byte "\"
    const std::vector<Case> cases = {
        {"host", {}, "host"},
        {"host", {"host"}, "host~"},
        {"HOST", {"host", "host~"}, "HOST~~"},
        // Earlier names in any order: the result is never one of them.
        {"a", {"a~", "a"}, "a~~"},
        {"Default", {}, "Default~"},
        {"servers", {}, "servers~"},
        {"a\\b", {}, "a_b"},
        {std::string("a\x01") + "b", {}, "a_b"},
        {hyou, {}, hyou},
        {"", {}, ""},
        {"", {"x", ""}, "~"},
        {std::string(300, 'h'), {}, std::string(200, 'h')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string name = MakeLegacySettingName(c.host, c.earlier);
        EXPECT_EQ(c.name, name);
        EXPECT_TRUE(name.empty() || IsValidSettingName(name));
    }
}

TEST_F(LegacyImportTest, ThreeServersOfOneHostBecomeThreeSettings)
{
    SetOld("SERVERS", "Num", 3);
    for (int i = 0; i < 3; ++i) {
        SetOld("SERVERS", "hostname" + std::to_string(i), "irc.example");
        SetOld("SERVERS", "nick" + std::to_string(i), "n" + std::to_string(i));
    }
    SetOld("SERVERS", "port0", "6668");
    SetOld("SERVERS", "port1", "abc");
    SetOld("SERVERS", "password0", "plainsecret");
    SetOld("IRC", "AutoConnectOnBoot", 1);

    CSettingList list;
    list.Load();
    ASSERT_EQ(3, list.GetCount());
    const CSetting* s0 = list.GetAt(0);
    const CSetting* s1 = list.GetAt(1);
    const CSetting* s2 = list.GetAt(2);
    EXPECT_EQ("irc.example", s0->Name);
    EXPECT_EQ("irc.example~", s1->Name);
    EXPECT_EQ("irc.example~~", s2->Name);
    EXPECT_EQ("irc.example", s2->HostName);
    EXPECT_EQ(6668, s0->Port);
    EXPECT_EQ(0, s1->Port);     // not a number
    EXPECT_EQ(6667, s2->Port);  // missing
    EXPECT_EQ("n2", s2->Nick);
    EXPECT_EQ("plainsecret", s0->Password);
    EXPECT_EQ(1, s0->AutoConnectOnBoot);
    EXPECT_EQ(0, s1->AutoConnectOnBoot);
    EXPECT_EQ(0, s2->AutoConnectOnBoot);
    for (const CSetting* s : list)
        EXPECT_EQ(1, s->Changed);
    ASSERT_NE(nullptr, list.GetDefault());
    EXPECT_EQ("", list.GetDefault()->Name);

    {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
        std::string name;
        servers.QueryString("setting2", name, std::string());
        EXPECT_EQ("irc.example~~", name);
    }

    // Saved once, the current layout is what the next start reads; the old server list stays,
    // except for the plain password, whose encoded form now lives in the setting.
    list.SaveAll();
    EXPECT_TRUE(OldHas("SERVERS", "hostname0"));
    EXPECT_FALSE(OldHas("SERVERS", "password0"));
    SetOld("SERVERS", "hostname0", "changed.example");
    CSettingList again;
    again.Load();
    ASSERT_EQ(3, again.GetCount());
    EXPECT_EQ("irc.example", again.GetAt(0)->Name);
    EXPECT_EQ("irc.example", again.GetAt(0)->HostName);
    EXPECT_EQ("plainsecret", again.GetAt(0)->Password);
    EXPECT_EQ("irc.example~", again.GetAt(1)->Name);
}

TEST_F(LegacyImportTest, PerServerValuesAndProgramWideGroups)
{
    SetOld("SERVERS", "Num", 2);
    SetOld("SERVERS", "hostname0", "a.example");
    SetOld("SERVERS", "hostname1", "b.example");
    SetOld("SERVERS", "ajc0num", 3);
    SetOld("SERVERS", "ajc0chnl0", "#first");
    SetOld("SERVERS", "ajc0chnl1", "");
    SetOld("SERVERS", "ajc0chnl2", "#third");
    SetOld("SERVERS", "ajc1num", 1);
    SetOld("SERVERS", "ajc1chnl0", "#one");
    SetOld("SERVERS", "ajc1chnl1", "#beyond");
    SetOld("SERVERS", "bUseSJIS1", 1);
    SetOld("SERVERS", "AutoSave0", 1);
    SetOld("SERVERS", "SaveDir0", "/save0");
    SetOld("SERVERS", "SaveDir1", "/save1");
    SetOld("SERVERS", "bk1kwd0", "mine");
    SetOld("SERVERS", "bk1kwd1", "");
    SetOld("SERVERS", "bk1kwd2", "beyond");
    SetOld("BEEP", "bs0", "global");
    SetOld("BEEP", "Switch", 1);
    SetOld("AutoSave", "Channel", 0);
    SetOld("LogDirectory", "URL", "/urls");
    SetOld("Socks", "Server", "socks.example");
    SetOld("Style", "TopMost", 1);
    SetOld("System", "MaxHistory", 70);
    SetOld("System", "MemberViewY", 300);
    SetOld("System", "Height", 400);
    SetOld("System", "CmdViewY", 200);
    SetOld("User", "RealName", "Real");
    SetOld("WWW", "Browser", 2);
    SetOld("Telephony", "IsIPhone", 1);

    CSettingList list;
    list.Load();
    ASSERT_EQ(2, list.GetCount());
    const CSetting& a = *list.GetAt(0);
    const CSetting& b = *list.GetAt(1);
    EXPECT_EQ("#first\r\n", a.AutoJoinChannel);
    EXPECT_EQ("#one\r\n", b.AutoJoinChannel);
    EXPECT_EQ(0, a.SJIS);
    EXPECT_EQ(1, b.SJIS);
    EXPECT_EQ(1, a.AutoChannelLogSave);
    EXPECT_EQ(0, b.AutoChannelLogSave);
    EXPECT_EQ("/save0", a.ChannelLogsDir);
    EXPECT_EQ("/urls", a.URLLogsDir);
    // The server's own keywords replace those of the old BEEP group, none giving none.
    EXPECT_TRUE(a.Keywords.empty());
    EXPECT_EQ(CStringList{"mine"}, b.Keywords);
    EXPECT_EQ(1, b.Beep);
    EXPECT_EQ("socks.example", b.SocksServer);
    EXPECT_EQ(1, a.TopMost);
    EXPECT_EQ(70, b.MaxHistory);
    EXPECT_EQ(150, a.MemberViewY);
    EXPECT_EQ(150, a.ChannelViewY);
    EXPECT_EQ(100, a.OtherViewY);
    EXPECT_EQ("Real", b.RealName);
    EXPECT_EQ("", b.UID);
    EXPECT_EQ(Utf8ToSjis("ユーザ情報は設定されていません"), b.UserInfo);
    EXPECT_EQ("VELORA", b.DefaultQuitMessage);
    EXPECT_EQ(2, b.Browser);
    EXPECT_EQ(1, b.IsIPhone);
    EXPECT_TRUE(b.ServerList.empty());
    EXPECT_EQ(0, b.RotateServers);

    // A log folder of the old LogDirectory group wins over the server's own.
    SetOld("LogDirectory", "Channel", "/logs");
    CSetting c;
    c.LoadLegacyServers(1);
    EXPECT_EQ("/logs", c.ChannelLogsDir);
}

// The old layout counted the member and channel panes as one: halved (unsigned), the rest
// worked out; a negative result is no pane.
TEST_F(LegacyImportTest, PaneSizesAreConverted)
{
    struct Case
    {
        DWORD memberViewY, height, cmdViewY;
        int member, other;
    };
    const std::vector<Case> cases = {
        {300, 400, 200, 150, 100},
        {0, 300, 200, 0, 0},
        {1, 200, 200, 0, 0},
        {41, 421, 300, 20, 21},
        // A negative stored size is a large unsigned one, halved.
        {0xFFFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0x7FFFFFFF, INT_MAX},
        {40, 0x80000000u, 0x7FFFFFFFu, 20, 0},
    };
    SetOld("SERVERS", "hostname0", "h");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memberViewY);
        SetOld("System", "MemberViewY", c.memberViewY);
        SetOld("System", "Height", c.height);
        SetOld("System", "CmdViewY", c.cmdViewY);
        CSetting s;
        s.LoadLegacyServers(0);
        EXPECT_EQ(c.member, s.MemberViewY);
        EXPECT_EQ(c.member, s.ChannelViewY);
        EXPECT_EQ(c.other, s.OtherViewY);
    }
}

// Every field of the old program-wide groups (and of the old User key) is taken over; the groups
// that the old layout did not have are not read there, whatever such keys hold.
TEST_F(LegacyImportTest, EveryFieldOfTheOldGroupsIsTakenOver)
{
    CSetting filled;
    FillEveryField(filled, "");
    for (const CRegistryGroup& g : kSettingGroups)
        if (std::strcmp(g.name, "IRC") != 0)
            filled.SaveGroup("", g.name);
    EXPECT_TRUE(OldHas("Socks", "Server"));  // the old name of Details
    SetOld("SERVERS", "hostname0", "h");

    CSetting s;
    s.LoadLegacyServers(0);
    const CSetting fresh;
    const std::set<std::string> oldGroups = {"AutoSave", "BEEP", "ChannelAlias", "Color",  "Details",  "EventSwitch", "Font",
                                             "LogDirectory", "NOTIFY", "POPUPS", "Style", "System", "Telephony", "User",
                                             "WWW"};
    // Taken from the server's own values, or worked out from the old ones.
    const std::set<std::string> own = {"AutoChannelLogSave", "Keywords", "MemberViewY", "ChannelViewY", "OtherViewY"};
    for (const CSettingField& f : SettingFields()) {
        if (!f.reg.group || std::strcmp(f.reg.group, "IRC") == 0 || own.count(f.member))
            continue;
        SCOPED_TRACE(f.member);
        if (oldGroups.count(f.reg.group))
            EXPECT_EQ(DescribeField(f, &filled), DescribeField(f, &s));
        else
            EXPECT_EQ(DescribeField(f, &fresh), DescribeField(f, &s));
    }
}

TEST_F(LegacyImportTest, NothingToImport)
{
    CSettingList list;
    list.Load();
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_NE(nullptr, list.GetDefault());

    // A server without a host name is still taken over, with an empty name.
    SetOld("SERVERS", "Num", 2);
    SetOld("SERVERS", "hostname0", "h");
    CSettingList two;
    two.Load();
    ASSERT_EQ(2, two.GetCount());
    EXPECT_EQ("", two.GetAt(1)->Name);
    EXPECT_EQ("", two.GetAt(1)->HostName);
}

} // namespace
