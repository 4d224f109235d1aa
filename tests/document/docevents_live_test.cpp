// The document's event handling against a real server, with a second user on a line client:
// the channel model and the lines its changes show, a user's script answering in the channel,
// and notify seeing a watched nick come and go.
#include <QPointer>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "script/scriptfile.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// SetUp starts the server and fills in the setting but does not connect, so a test can still add
// scripts or notify entries before it calls Connect. Members are destroyed in reverse order: the
// recorder goes first, while the document it watches still exists, then the application, then the
// server, and the home directory last.
class LiveEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PROGRAM("ngircd", "ngircd");
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        setting = app.AddSetting("net", false);
        setting->Port = server.Port();
        setting->EventSwitch.bCONNECTUseFloodProtection = 0;
    }
    // The frame connects and registers; its document's lines are recorded from then on.
    void Connect()
    {
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.front();
        doc = frame->GetActiveDocument();
        // The recorder is attached before the frame connects, so lines shown while connecting are
        // recorded as well.
        views = std::make_unique<CHintRecorder>(doc);
        frame->Connect();
        // The document has no nick until the server has accepted the registration, so a nick that
        // is not empty marks the end of it.
        ASSERT_TRUE(PumpUntil([&] { return !doc->GetNick().empty(); }));
    }
    bool ShownIn(CChannel* where, const std::string& text, int ms = 5000)
    {
        // Each pass searches all recorded lines, so a line that arrived before the call also
        // counts. The text must match exactly, including the closing "\r\n".
        return PumpUntil(
            [&] {
                for (const RecordedLine& l : views->Lines())
                    if (l.channel == where && l.text == text)
                        return true;
                return false;
            },
            ms);
    }
    // Counts over all windows: a line shown in two windows counts twice.
    int CountShown(const std::string& text)
    {
        int n = 0;
        for (const RecordedLine& l : views->Lines())
            n += l.text == text;
        return n;
    }

    ScopedVeloraHome home;
    CNgircdPeer server;
    CTestApp app;
    CSetting* setting = nullptr;
    // A QPointer turns null by itself when the view is destroyed.
    QPointer<CVeloraView> frame;
    CVeloraDoc* doc = nullptr;
    // Held by pointer because the document it records does not exist until Connect has run.
    std::unique_ptr<CHintRecorder> views;
};

TEST_F(LiveEventsTest, ASecondUsersChangesReachTheChannelModel)
{
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    watcher.SendLine("JOIN #test");
    // The watcher must be in the channel before the document joins: the server makes the first
    // user to enter its operator, and the MODE command below depends on that.
    ASSERT_FALSE(watcher.WaitForLine("JOIN :#test").empty());
    Connect();
    doc->JoinChannels("#test", "");
    // Two members mean that the list of names has arrived, not just the document's own join.
    ASSERT_TRUE(PumpUntil([&] {
        CChannel* c = doc->GetChannels().Find("#test", "", FIND_ACTIVE_ONLY);
        return c && c->GetMemberCount() == 2;
    }));
    CChannel* c = doc->GetChannels().Find("#test");
    EXPECT_EQ(doc->GetCurrentChannel(), c);

    // Parameters are used up in the order of the letters: +o takes tester and -o takes watcher.
    watcher.SendLine("MODE #test +o-o tester watcher");
    ASSERT_TRUE(ShownIn(c, "*** New Mode for #test by watcher: +o-o tester watcher\r\n"));
    EXPECT_TRUE(c->IsOperator("tester"));
    EXPECT_FALSE(c->IsOperator("watcher"));
    // The member that changed moves to the end of the list.
    EXPECT_EQ(c->GetMemberList(), (CStringList{"@tester", "watcher"}));

    // The server names its parameter letters: e takes one, so the key is the key.
    doc->SendChannelMode(c, "+ekl *!*@nowhere sec$ret 10");
    // The limit belongs to the last letter, so once it is there the key has been handled too. The
    // e takes "*!*@nowhere", k takes "sec$ret" and l takes 10. The "$" in the key must arrive
    // unchanged, not be read as a variable.
    ASSERT_TRUE(PumpUntil([&] { return c->m_strLimit == "10"; }));
    EXPECT_EQ(c->m_strKey, "sec$ret");
    EXPECT_NE(c->GetModeString().find("lk"), std::string::npos) << c->GetModeString();
    EXPECT_NE(doc->GetTitle().find(" 10]"), std::string::npos) << doc->GetTitle();

    watcher.SendLine("TOPIC #test :the plan");
    ASSERT_TRUE(ShownIn(c, "*** New topic on #test by watcher: the plan\r\n"));
    EXPECT_NE(doc->GetTitle().find(" the plan"), std::string::npos);

    watcher.SendLine("NICK watcher2");
    ASSERT_TRUE(ShownIn(c, "*** watcher is now known as watcher2\r\n"));
    EXPECT_TRUE(c->HasMember("watcher2"));

    // The kick is possible because the mode change above made tester an operator.
    doc->ExecuteLine("/raw KICK #test watcher2 :enough");
    ASSERT_TRUE(ShownIn(c, "watcher2 was kicked off from #test by tester (enough)\r\n"));
    EXPECT_EQ(c->GetMemberList(), (CStringList{"@tester"}));
}

TEST_F(LiveEventsTest, AUsersScriptAnswersAndKeepsItsVariables)
{
    // The service has two events for the same text, one answering in the channel and one storing
    // the nick, a function greet, and a variable block that starts %heard as "nobody".
    const std::string path = home.str() + "/hi.vsf";
    ASSERT_TRUE(WriteTextFile(path, "/Service Hi\r\n{\r\n"
                                    "/Event\r\n{\r\n"
                                    "on * : TEXT : hi* : # : /raw PRIVMSG $chan hello\r\n"
                                    "on * : TEXT : hi* : # : /set %heard $nick\r\n"
                                    "}\r\n"
                                    "/Function\r\n{\r\n/greet\r\n{\r\n/raw PRIVMSG #test greetings\r\n}\r\n}\r\n"
                                    "}\r\n/Var\r\n{\r\n%heard nobody\r\n}"));
    // Both settings have to be in place before Connect, which creates the document that uses the
    // script.
    setting->ServiceFiles = {path};
    setting->ActiveServices = {"on"};
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    watcher.SendLine("JOIN #test");
    ASSERT_FALSE(watcher.WaitForLine("JOIN :#test").empty());
    Connect();
    doc->JoinChannels("#test", "");
    // The watcher seeing a line from tester shows that the document has reached the channel.
    // Speaking earlier could mean that the script misses the text.
    ASSERT_FALSE(watcher.WaitForLine(":tester!").empty());

    EXPECT_EQ(doc->GetEventTable().GetCount(), 2);
    watcher.SendLine("PRIVMSG #test :hi there");
    EXPECT_FALSE(watcher.WaitForLine("PRIVMSG #test :hello").empty());
    // A script function is called by service and function name, and the service "Hi" is found in
    // lower case.
    doc->ExecuteLine("/hi.greet");
    EXPECT_FALSE(watcher.WaitForLine("PRIVMSG #test :greetings").empty());

    std::string heard;
    doc->GetVarTable().GetVariable("%heard", "Hi", heard);
    EXPECT_EQ(heard, "watcher");
    // The file began with "nobody", so reading "watcher" after the reload shows that the saved
    // value came back and not the initial one.
    doc->SaveScriptVariables();
    doc->ReloadScripts(); // as the next link-up does
    // Emptied so that the value read before the reload cannot satisfy the check.
    heard.clear();
    doc->GetVarTable().GetVariable("%heard", "Hi", heard);
    EXPECT_EQ(heard, "watcher");
}

TEST_F(LiveEventsTest, AWatchedNickComingAndGoingIsReportedOnce)
{
    setting->NotifyList.bUseNotify = 1;
    // The frame's poll timer never fires here: each poll is started by the test.
    setting->NotifyList.nFrequency = 3600000;
    setting->NotifyList.Add("late", 0, "");
    Connect();
    // Waits for a poll already under way before sending its own, because SendIson during a pending
    // poll abandons that one. The second wait makes sure the reply has been handled before the
    // test goes on.
    const auto poll = [&] {
        EXPECT_TRUE(PumpUntil([&] { return !doc->IsIsonPending(); }));
        doc->SendIson();
        EXPECT_TRUE(PumpUntil([&] { return !doc->IsIsonPending(); }));
    };
    // Establishes that the nick is absent before it connects.
    poll();
    {
        CLineIrcClient late(server.Port(), "late");
        ASSERT_TRUE(late.WaitRegistered());
        // The first poll reports the nick as on; the second sees no change and must add no line.
        poll();
        poll();
        late.SendLine("QUIT :gone");
        // The server answers QUIT with an ERROR line. Waiting for it keeps the next poll from
        // still finding the nick online.
        ASSERT_FALSE(late.WaitForLine("ERROR").empty());
    }
    poll();
    poll();
    EXPECT_EQ(CountShown("*** late is ON IRC\r\n"), 1);
    EXPECT_EQ(CountShown("*** late is OFF IRC\r\n"), 1);
}

// inspircd's list modes come from modules and its CHANMODES names them.
TEST(LiveEventsInspircd, ListModesOfTheServerTakeTheirParameters)
{
    REQUIRE_PROGRAM("inspircd", "inspircd");
    ScopedVeloraHome home;
    CInspircdPeer server;
    ASSERT_TRUE(server.Start(QStringLiteral("<module name=\"banexception\">\n<module name=\"inviteexception\">\n")))
        << server.Error().toStdString();
    CTestApp app;
    CSetting* setting = app.AddSetting("net", false);
    setting->Port = server.Port();
    setting->EventSwitch.bCONNECTUseFloodProtection = 0;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* frame = app.m_frameList.front();
    CVeloraDoc* doc = frame->GetActiveDocument();
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return !doc->GetNick().empty(); }, 10000));
    doc->JoinChannels("#test", "");
    CChannel* c = nullptr;
    // The assignment inside the condition keeps the window that was found, so c is valid as soon
    // as the wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return (c = doc->GetChannels().Find("#test", "", FIND_ACTIVE_ONLY)) != nullptr; }));
    EXPECT_NE(doc->GetChanModesList().find('e'), std::string::npos) << doc->GetChanModesList();
    EXPECT_NE(doc->GetChanModesList().find('I'), std::string::npos) << doc->GetChanModesList();
    doc->SendChannelMode(c, "+eIk a!*@* b!*@* key");
    ASSERT_TRUE(PumpUntil([&] { return !c->m_strKey.empty(); }));
    EXPECT_EQ(c->m_strKey, "key");
    // List modes are entries in lists, not states of the channel, so they stay out of the mode
    // string.
    EXPECT_EQ(c->GetModeString().find_first_of("eI"), std::string::npos) << c->GetModeString();
}

} // namespace
