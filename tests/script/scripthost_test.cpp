// What the interpreter relies on of the settings and the connection its host hands it, checked
// against the code that provides it.
#include "script/scripthost.h"

#include <gtest/gtest.h>

#include "settings/members/serverlist.h"
#include "settings/strutil.h"
#include "tests/script/recordinghost.h"

namespace {

TEST(HostServices, ACopyForANewSettingCarriesNoNameBoundData)
{
    CSetting source;
    source.HostChannel = {"alias"};
    source.NetworkChannel = {"#net"};
    source.RegisteredChannels[3] = "#slot";
    source.AutoJoinChannel = "#a\r\n#b";
    source.ServiceFiles = {"a.vsf"};
    source.ActiveServices = {"on"};
    source.WritableFiles = {"/tmp/out.txt"}; // files scripts may overwrite: never inherited
    source.InitGlobal = 1;
    source.CtcpAutoReply = 0;
    CSetting copy;
    copy.CopyAsNew(&source);
    EXPECT_TRUE(copy.HostChannel.empty() && copy.NetworkChannel.empty());
    EXPECT_TRUE(copy.RegisteredChannels[3].empty());
    EXPECT_TRUE(copy.AutoJoinChannel.empty());
    EXPECT_TRUE(copy.ServiceFiles.empty() && copy.ActiveServices.empty());
    EXPECT_TRUE(copy.WritableFiles.empty());
    // The source held 1 and 0, so these two values show that the switches were not taken over
    // either.
    EXPECT_EQ(copy.InitGlobal, 0);
    EXPECT_EQ(copy.CtcpAutoReply, 1);
}

TEST(HostServices, ChannelAliasesAndNames)
{
    CSetting setting;
    setting.HostChannel = {"Talk"};
    setting.NetworkChannel = {"#talk-net"};
    // The loop takes a name to its network form and back. "talk" matches the alias "Talk" ignoring
    // case and becomes "#talk-net"; the way back gives the stored spelling "Talk", not the typed
    // one. "%jp" gains the suffix in "#jp:*.jp" and loses it again.
    const struct {
        const char* given;
        const char* resolved;
    } cases[] = {{"talk", "#talk-net"}, {"%jp", "#jp:*.jp"}, {"#plain", "#plain"}};
    for (const auto& c : cases) {
        std::string name = c.given;
        setting.ResolveChannelAlias(name);
        EXPECT_EQ(name, c.resolved) << c.given;
        setting.ToDisplayChannelName(name);
        EXPECT_EQ(name, std::string(c.given) == "talk" ? "Talk" : c.given) << c.given;
    }
    for (const char* name : {"!a", "#a", "&a", "+a", "-a"})
        EXPECT_TRUE(IsChannelName(name)) << name;
    EXPECT_FALSE(IsChannelName("nick"));
    // In the RFC 1459 case mapping of IRC, [ ] ~ are the upper case of { } ^.
    EXPECT_EQ(IrcCompareNoCase("Nick[a]~", "nick{A}^"), 0);
}

TEST(HostServices, StringListsAndFileNames)
{
    CStringList list;
    SplitString(",a,,b,", list, ",");
    EXPECT_EQ(list, (CStringList{"a", "b"}));
    std::string joined;
    JoinStringList(list, joined, ", ");
    EXPECT_EQ(joined, "a, b");
    EXPECT_EQ(FindStringNoCase("B", list), 1);
    EXPECT_EQ(FindStringNoCase("c", list), -1);
    std::string escaped;
    // An escape is "%" and two hex digits, so "%" itself has to become "%25" to stay
    // distinguishable.
    EscapeFileName("a.b/c%", escaped);
    EXPECT_EQ(escaped, "a%2eb%2fc%25");
    escaped.clear(); // the name is appended
    EscapeFileName("con", escaped);
    // A Windows device name gets a 0 in front.
    EXPECT_EQ(escaped, "0con");

    CServerList servers;
    EXPECT_TRUE(servers.AddServer("irc.example", 6667));
    EXPECT_FALSE(servers.AddServer("IRC.example", 6667)); // present, ignoring case
    EXPECT_FALSE(servers.AddServer("  ", 6667));
    EXPECT_FALSE(servers.AddServer("other", 0));
}

TEST(HostServices, TheConnectionsLines)
{
    CRecordingHost host;
    // A session without a connection; ConnectSession replaces it with a new one.
    host.session = std::make_unique<CIrcSession>(&host.frame);
    EXPECT_FALSE(host.session->IsRegistered()); // 0 until a connection comes up
    ASSERT_TRUE(host.ConnectSession());
    EXPECT_TRUE(host.session->IsRegistered());
    // Set after the session got its pointer to setting, and still found when "talk" is resolved
    // below.
    host.setting.HostChannel = {"talk"};
    host.setting.NetworkChannel = {"#talk-net"};
    const std::string mask = "#a", nick = "n", server = "srv";
    host.session->Who(&mask, TRUE);
    host.session->Whois(&nick, &server);
    host.session->Whois(&nick, nullptr);
    EXPECT_TRUE(host.session->NoticeWithoutEcho("talk", "hi")); // the alias is resolved
    EXPECT_FALSE(host.session->NoticeWithoutEcho("", "hi"));
    EXPECT_FALSE(host.session->NoticeWithoutEcho("x", ""));
    // The text is cut at its first CR LF: the QUIT behind it is not sent, and the list below has
    // no entry for it.
    host.session->SendLine("privmsg x :a\r\nQUIT\r\n");
    // The two refused notices leave no line, and a whois with a server names the server first.
    EXPECT_EQ(host.SentLines(), (std::vector<std::string>{"who #a o\r\n", "whois srv n\r\n", "whois n\r\n",
                                                          "notice #talk-net :hi\r\n", "privmsg x :a\r\n"}));
}

} // namespace
