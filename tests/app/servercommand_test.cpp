// /server while a frame is connected: the application opens a second frame, with the default
// setting, and that frame's connection registers with the server.
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// A separate client on the same server acts as witness, so the test judges by what the server
// knows and not by the program's own state. ISON is repeated until reply 303 lists the nick: for
// "tester" the answer has to contain ":tester", while a nick not yet registered leaves the list
// empty. One nick is asked at a time, because the colon stands before the first name alone.
bool IsOnline(CLineIrcClient& watcher, const std::string& nick)
{
    return PumpUntil([&] { return watcher.Ask("ISON " + nick, " 303 ", 1000).find(":" + nick) != std::string::npos; });
}

TEST(ServerCommand, WhileConnectedOpensASecondFrameThatConnects)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ScopedVeloraHome home;
    CTestApp app;
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    CSetting* s = app.AddSetting("net", false);
    s->Port = server.Port();
    s->EventSwitch.bCONNECTUseFloodProtection = 0;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    ASSERT_EQ(app.m_frameList.size(), 1u);
    CVeloraView* first = app.m_frameList.front();
    first->Connect();
    ASSERT_TRUE(IsOnline(watcher, "tester"));

    // Host, port, nick, user and full name, in this order; the quotes keep the two words of the
    // full name together.
    const std::string line = "/server 127.0.0.1 " + std::to_string(server.Port()) + " second user \"Second User\"";
    EXPECT_EQ(first->GetActiveDocument()->ExecuteLine(line), 256);
    // The test pumps no events after the command, so the new frame has to be in the list by the
    // time ExecuteLine returns.
    ASSERT_EQ(app.m_frameList.size(), 2u);
    CVeloraView* second = app.m_frameList.back();
    EXPECT_NE(second, first);
    EXPECT_EQ(app.GetCurrentFrame(), second);
    EXPECT_EQ(second->m_pSetting, app.m_settingList.DefaultSetting);
    ASSERT_TRUE(IsOnline(watcher, "second"));
    // Reply 311 ends with the full name after a colon, which shows that the quoted argument
    // reached the server whole.
    const std::string whois = watcher.Ask("WHOIS second", " 311 ");
    EXPECT_NE(whois.find(":Second User"), std::string::npos) << whois;
    // the first connection stays as it was
    EXPECT_TRUE(IsOnline(watcher, "tester"));
}

} // namespace
