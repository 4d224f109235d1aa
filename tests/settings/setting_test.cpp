// One setting: defaults, copies, the auto-join list, channel aliases and registered slots.
#include <set>

#include "settings/setting.h"
#include "settings/strutil.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

// Checks CSetting purely in memory: its constructor values, its two copy operations, the
// translation of channel names and the registered slots. The tests build their settings on the
// stack and compare members directly, with Japanese text converted to Shift-JIS first because that
// is how the settings hold it. The fixture closes the registry hive before and after a test. Its
// home member is constructed before SetUp and destroyed after TearDown, so both closes run while
// that home is in place.
class SettingTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }
    ScopedVeloraHome m_home;
};

TEST_F(SettingTest, Defaults)
{
    CSetting s;
    EXPECT_EQ(6667, s.Port);
    EXPECT_EQ(1, s.ShowCmd);
    EXPECT_EQ("velorauser", s.RealName);
    EXPECT_EQ(Utf8ToSjis("ユーザ情報は設定されていません"), s.UserInfo);
    EXPECT_EQ(-19, s.Font.lfHeight);
    EXPECT_EQ(128, s.Font.lfCharSet);
    EXPECT_EQ("System", GetFaceName(s.Font));
    EXPECT_EQ("*.jp", s.DefaultMask);
    EXPECT_EQ("1080", s.SocksPortNum);
    // The sizes are asserted, not just expected, because elements 5 and 4 are read below.
    ASSERT_EQ(6u, s.UserColumns.size());
    ASSERT_EQ(5u, s.ChannelColumns.size());
    EXPECT_EQ(COLUMN_SERVER, s.UserColumns[5].m_nKind);
    EXPECT_EQ(COLUMN_ICONPATH, s.ChannelColumns[4].m_nKind);
    CStringList lines;
    SplitString(s.pm, lines, "\r\n");
    EXPECT_EQ(22u, lines.size());
    EXPECT_EQ(Utf8ToSjis(".さいなら～:/quit \"さいなら～\""), *std::next(lines.begin(), 17));
    // The same list is passed a second time. Its count of 16, not 22 + 16 = 38, shows that
    // SplitString replaces the contents.
    SplitString(s.pmu, lines, "\r\n");
    ASSERT_EQ(16u, lines.size());
    EXPECT_EQ(".USERINFO:/ctcp  userinfo $0", *std::next(lines.begin(), 9));
    EXPECT_EQ("\r\n", s.pm.substr(s.pm.size() - 2));
    EXPECT_EQ("/whois $0", s.pmuodc);
    EXPECT_EQ("/join $0", s.pmcodc);
    // A folder of the user's own, not the shared temporary folder.
    EXPECT_EQ(LocalPathToSjis(m_home.str()) + "/dcc", s.DCCReceiveDir);
}

TEST_F(SettingTest, FaceNameIsCutAfterTheLastWholeCharacter)
{
    LOGFONT f;
    // LOGFONT holds 32 bytes for the face name including the final NUL, so 31 of the 40 remain.
    SetFaceName(f, std::string(40, 'x'));
    EXPECT_EQ(std::string(31, 'x'), GetFaceName(f));
    // 30 ASCII bytes and a double-byte character: the character does not fit whole.
    SetFaceName(f, std::string(30, 'a') + "\x82\xA0");
    EXPECT_EQ(std::string(30, 'a'), GetFaceName(f));
    // 29 + 2 = 31 bytes fill the room exactly, so the double-byte character stays.
    SetFaceName(f, std::string(29, 'a') + "\x82\xA0");
    EXPECT_EQ(std::string(29, 'a') + "\x82\xA0", GetFaceName(f));
}

TEST_F(SettingTest, CopyFromKeepsTheServerPartAndCopyAsNewTakesIt)
{
    CSetting src;
    src.Name = "src";
    src.HostName = "irc.src";
    src.Nick = "n";
    src.Password = "p";
    src.AutoJoinChannel = "#a\r\n";
    src.ShowCmd = 3;
    src.MaxHistory = 99;
    src.HostChannel = {"lobby"};
    src.NetworkChannel = {"#lobby"};
    src.RegisteredChannels[3] = "#x";
    src.ServiceFiles = {"a.vsc"};
    src.InitGlobal = 1;
    src.CtcpAutoReply = 0;
    src.IgnoreMasks = {"*!*@*"};
    // The online flag is live state: it is set here so that the copy can be seen to drop it.
    src.NotifyList.Add("w", 0, "")->m_bOnline = 1;
    src.UserColumns[0].m_nWidth = 42;
    src.ChannelDB.Remember("#c", "+s", "");

    CSetting dst;
    dst.Name = "dst";
    dst.HostName = "irc.dst";
    // Both sides have a mask, so the empty list expected after CopyFrom can come neither from the
    // source nor from leaving the target alone.
    dst.IgnoreMasks = {"m"};
    dst.CopyFrom(&src);
    EXPECT_EQ(1, dst.Changed);
    EXPECT_EQ("dst", dst.Name);
    EXPECT_EQ("irc.dst", dst.HostName);
    // This is the target's own unset password, not a cleared one. The auto-join list and ShowCmd 1
    // below are its own constructor values in the same way.
    EXPECT_EQ("", dst.Password);
    EXPECT_EQ("", dst.AutoJoinChannel);
    EXPECT_EQ(1, dst.ShowCmd);
    EXPECT_EQ(99, dst.MaxHistory);
    EXPECT_EQ(42, dst.UserColumns[0].m_nWidth);
    // Still six: the columns are replaced, not appended.
    EXPECT_EQ(6u, dst.UserColumns.size());
    EXPECT_EQ("#x", dst.RegisteredChannels[3]);
    EXPECT_TRUE(dst.IgnoreMasks.empty());
    EXPECT_TRUE(dst.ChannelDB.IsEmpty());
    EXPECT_EQ(0, dst.NotifyList.m_entries.begin()->m_bOnline);

    // CopyAsNew takes name, host and password, but the auto-join list, aliases, slots, scripts and
    // CTCP reply stay at constructor values. CtcpAutoReply is therefore 1 although the source has
    // 0.
    CSetting fresh;
    fresh.CopyAsNew(&src);
    EXPECT_EQ("src", fresh.Name);
    EXPECT_EQ("irc.src", fresh.HostName);
    EXPECT_EQ("p", fresh.Password);
    EXPECT_EQ("", fresh.AutoJoinChannel);
    EXPECT_TRUE(fresh.HostChannel.empty());
    EXPECT_EQ("", fresh.RegisteredChannels[3]);
    EXPECT_TRUE(fresh.ServiceFiles.empty());
    EXPECT_EQ(0, fresh.InitGlobal);
    EXPECT_EQ(1, fresh.CtcpAutoReply);
    EXPECT_EQ(99, fresh.MaxHistory);

    // A null source leaves the setting as constructed, without marking it changed.
    CSetting untouched;
    untouched.CopyAsNew(nullptr);
    EXPECT_EQ(0, untouched.Changed);
    EXPECT_EQ(30, untouched.MaxHistory);
}

// Field by field: CopyFrom leaves the server part, ShowCmd, the remembered channels and the
// state flags, empties the ignore masks, and takes everything else.
TEST_F(SettingTest, CopyFromTakesEveryFieldButTheServerPart)
{
    // Matched by text against the member names of the table. A row not listed here is expected to
    // be copied, so a new field that CopyFrom should leave alone has to be added. IgnoreMasks is
    // listed because the emptied list equals that of a fresh setting.
    const std::set<std::string> kept = {"HostName",      "Port",          "Nick",       "Password", "AutoJoinChannel",
                                        "AutoConnectOnBoot", "RotateServers", "ServerList", "ShowCmd",  "ChannelDB",
                                        "IgnoreMasks"};
    CSetting src;
    FillEveryField(src, "src");
    // FillEveryField leaves these two flags alone, so they are set by hand.
    src.Temporary = 1;
    src.Connected = 1;
    CSetting dst;
    dst.Name = "dst";
    dst.IgnoreMasks = {"m"};
    const CSetting fresh;
    dst.CopyFrom(&src);
    for (const CSettingField& f : SettingFields()) {
        SCOPED_TRACE(f.member);
        EXPECT_EQ(DescribeField(f, kept.count(f.member) ? &fresh : &src), DescribeField(f, &dst));
    }
    EXPECT_EQ("dst", dst.Name);
    EXPECT_EQ(0, dst.Temporary);
    EXPECT_EQ(0, dst.Connected);
    EXPECT_TRUE(dst.IgnoreMasks.empty());
    EXPECT_EQ(1, dst.Changed);
}

TEST_F(SettingTest, AutoJoinToggleMatchesResolvedNames)
{
    CSetting s;
    s.HostChannel = {"lobby"};
    s.NetworkChannel = {"#lobby:*.jp"};
    s.AutoJoinChannel = "#a\r\nlobby\r\n";
    // Both the question and the stored entries are resolved before they are compared: "lobby" in
    // the list becomes "#lobby:*.jp" through the alias pair, and case is ignored.
    EXPECT_TRUE(s.IsAutoJoinChannel("#LOBBY:*.jp"));
    EXPECT_TRUE(s.IsAutoJoinChannel("#A"));
    EXPECT_FALSE(s.IsAutoJoinChannel("#b"));
    s.ToggleAutoJoinChannel("%lobby");  // resolves to #lobby:*.jp as well
    // Removing an entry also drops the CR LF at the end of the list.
    EXPECT_EQ("#a", s.AutoJoinChannel);
    EXPECT_EQ(1, s.Changed);
    s.ToggleAutoJoinChannel("Lobby");
    // The added entry keeps the spelling it was given; it is not stored in its resolved form.
    EXPECT_EQ("#a\r\nLobby", s.AutoJoinChannel);
}

TEST_F(SettingTest, AliasesResolveAndDisplay)
{
    CSetting s;
    struct Case
    {
        std::string in, out;
    };
    // "%" turns into "#" and ":" plus the default mask is appended, even when no name follows.
    for (const Case& c : {Case{"%chan", "#chan:*.jp"}, Case{"%", "#:*.jp"}, Case{"#plain", "#plain"}, Case{"", ""}}) {
        std::string n = c.in;
        s.ResolveChannelAlias(n);
        EXPECT_EQ(c.out, n) << c.in;
    }
    // The way back applies only when the end matches the default mask, in any case. Just that last
    // part is cut, so "#a:b:*.jp" keeps its inner colon, and a leading "@" stays in front.
    for (const Case& c : {Case{"#chan:*.jp", "%chan"}, Case{"#chan:*.JP", "%chan"}, Case{"#chan:*.fi", "#chan:*.fi"},
                          Case{"#a:b:*.jp", "%a:b"}, Case{"@#c:*.jp", "@%c"}, Case{"", ""}}) {
        std::string n = c.in;
        s.ToDisplayChannelName(n);
        EXPECT_EQ(c.out, n) << c.in;
    }
    // "orphan" has no partner in the shorter network list, so it resolves to itself.
    s.HostChannel = {"lobby", "orphan"};
    s.NetworkChannel = {"#lobby:*.jp"};
    std::string n = "LOBBY";
    s.ResolveChannelAlias(n);
    EXPECT_EQ("#lobby:*.jp", n);
    n = "orphan";
    s.ResolveChannelAlias(n);
    EXPECT_EQ("orphan", n);
    // An alias goes before the "%" form: the mask rule alone would give "%lobby".
    for (const Case& c : {Case{"#LOBBY:*.JP", "lobby"}, Case{"@#lobby:*.jp", "@lobby"}, Case{"!#lobby:*.jp", "!lobby"}}) {
        n = c.in;
        s.ToDisplayChannelName(n);
        EXPECT_EQ(c.out, n) << c.in;
    }
    // The empty item between the two commas is dropped from the result.
    std::string list = "lobby,%x,,#y";
    s.ResolveChannelAliasList(list, ",");
    EXPECT_EQ("#lobby:*.jp,#x:*.jp,#y", list);
    s.ToDisplayChannelList(list, ",");
    EXPECT_EQ("lobby,%x,#y", list);
    list = "";
    s.ResolveChannelAliasList(list, ",");
    EXPECT_EQ("", list);
    // A list of separators alone differs by direction: resolving leaves it as it is, displaying
    // empties it.
    list = ",,";
    s.ResolveChannelAliasList(list, ",");
    EXPECT_EQ(",,", list);
    s.ToDisplayChannelList(list, ",");
    EXPECT_EQ("", list);
}

TEST_F(SettingTest, RegisteredSlots)
{
    CSetting s;
    s.RegisterChannel(3, "#x");
    EXPECT_EQ(3, s.FindRegisteredChannel("#X"));
    // A channel holds one slot at a time, so taking slot 5 frees slot 3.
    s.RegisterChannel(5, "#x");
    EXPECT_FALSE(s.IsRegisteredSlotUsed(3));
    EXPECT_EQ(5, s.FindRegisteredChannel("#x"));
    // Registration takes slots 1 to 19; 0 and 20 are ignored without an error.
    s.RegisterChannel(0, "#y");
    s.RegisterChannel(20, "#y");
    EXPECT_EQ(-1, s.FindRegisteredChannel("#y"));
    EXPECT_FALSE(s.IsRegisteredSlotUsed(0));
    EXPECT_FALSE(s.IsRegisteredSlotUsed(20));
    EXPECT_FALSE(s.IsRegisteredSlotUsed(-1));
    s.RegisteredChannels[0] = "#stored";  // only storage fills slot 0
    EXPECT_TRUE(s.IsRegisteredSlotUsed(0));
    // The search skips slot 0 even when it is filled, and an empty name finds nothing although
    // unused slots hold empty text.
    EXPECT_EQ(-1, s.FindRegisteredChannel("#stored"));
    EXPECT_EQ(-1, s.FindRegisteredChannel(""));
    // Clearing ignores slot 0 too, so the stored name stays.
    s.ClearRegisteredSlot(0);
    EXPECT_TRUE(s.IsRegisteredSlotUsed(0));
    s.RegisterChannel(7, "#z");
    s.RegisterChannel(7, "#w");  // replaces
    EXPECT_EQ(-1, s.FindRegisteredChannel("#z"));
    s.UnregisterChannel("#W");
    EXPECT_FALSE(s.IsRegisteredSlotUsed(7));
    s.RegisterChannel(2, "#q");
    s.ClearRegisteredSlot(2);
    EXPECT_FALSE(s.IsRegisteredSlotUsed(2));
}

}  // namespace
