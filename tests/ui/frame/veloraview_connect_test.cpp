// Connection control against real servers: registering, a lost link and the rotation, the
// close that waits for the link, the watchdog, and the errors that end reconnecting.
#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/scriptfile.h"
#include "script/interp/scriptstatus.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/frame/framestatusbar.h"
#include "ui/frame/veloraview.h"
#include "ui/text/richvelora.h"
#include "ui/views/cmdview.h"

namespace {

// Runs a whole frame against local peers and checks connection control through the document's
// state, the frame's timer fields, the setting's Connected flag and the console text. The tests
// prepare the setting first, because the frame is opened for it at start-up, then connect and pump
// messages until a state or a text appears. ConnectTest holds the app and the frame, and
// ConsoleText gives the console page as one string, empty while there is no such page. Where the
// far side matters, a second client on the same server tells what arrived there.
std::string ConsoleText(CVeloraView* f)
{
    CVeloraDoc* doc = f->GetActiveDocument();
    CRichVelora* page = f->m_pCmdView->GetTextWindow(doc->GetConsoleChannel());
    if (!page)
        return std::string();
    // One byte more than the text leaves room for a terminating null. The count that OnGetText
    // returns then cuts the buffer to the characters really copied.
    std::string text(static_cast<std::size_t>(page->OnGetTextLength()) + 1, '\0');
    text.resize(static_cast<std::size_t>(page->OnGetText(text.data(), static_cast<int>(text.size()))));
    return text;
}

class ConnectTest : public ::testing::Test
{
protected:
    // A setting named "net" for the server at port; the frame opened for it at start-up.
    CSetting* Setting(int port)
    {
        CSetting* s = app.AddSetting("net", false);
        s->Port = port;
        // The closing test looks for this text in the QUIT that the watcher sees; the forced
        // disconnect must not show it.
        s->DefaultQuitMessage = "bye for now";
        // Unpaced, so the registration and the commands leave at once.
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        return s;
    }
    CVeloraView* Start(const QStringList& args = {QStringLiteral("-nowizard")})
    {
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function
        // cannot do.
        EXPECT_TRUE(app.InitInstance(args));
        // front() on an empty list is undefined, so a failed start gives null and the caller's
        // ASSERT_TRUE(Start()) ends the test.
        frame = app.m_frameList.empty() ? nullptr : app.m_frameList.front();
        return frame;
    }
    // The frame may be deleted during a wait; the QPointer is null then, and -1 is returned
    // instead of reading a dead document.
    int State() const { return frame ? frame->GetActiveDocument()->GetConnectionState() : -1; }
    bool WaitState(int state, int ms = 5000)
    {
        return PumpUntil([&] { return State() == state; }, ms);
    }
    // State 2 comes with the registration lines sent; the server's welcome follows.
    bool WaitWelcomed()
    {
        return WaitState(DOCSTATE_CONNECTED) &&
               PumpUntil([&] { return ConsoleText(frame).find("Your nick is") != std::string::npos; });
    }
    // The frame starts, registers and joins #test, where the watcher sees it come.
    void MeetInChannel(CLineIrcClient& watcher)
    {
        // The watcher has to be in #test before the frame joins, or it would not be told of the
        // frame's JOIN, which is the last thing waited for here.
        ASSERT_TRUE(watcher.WaitRegistered());
        watcher.SendLine("JOIN #test");
        ASSERT_FALSE(watcher.WaitForLine("JOIN :#test").empty());
        ASSERT_TRUE(Start());
        frame->Connect();
        ASSERT_TRUE(WaitWelcomed());
        frame->GetActiveDocument()->GetSession()->Join("#test", "");
        // A relayed line starts with its sender as :nick!user@host, so ":tester!" picks the
        // frame's own JOIN.
        ASSERT_FALSE(watcher.WaitForLine(":tester!").empty());
    }

    // Members are destroyed in reverse order, so the home directory is there before the app is
    // built and until after it is gone.
    ScopedVeloraHome home;
    CTestApp app;
    // Becomes null by itself when the frame is deleted; the closing tests wait for just that.
    QPointer<CVeloraView> frame;
};

#define REQUIRE_NGIRCD() REQUIRE_PROGRAM("ngircd", "ngircd")

TEST_F(ConnectTest, CommandLineConnectRegistersAndShowsTheStatesOnTheConsole)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    Setting(server.Port());
    // There is no call of Connect in this test: the start-up has to connect to the named setting
    // by itself.
    ASSERT_TRUE(Start({QStringLiteral("-connect"), QStringLiteral("net")}));
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED));
    EXPECT_EQ(frame->m_pSetting->Connected, 1);
    // A timer field holds the timer's id while it runs and 0 otherwise, so the connect has stopped
    // its watchdog.
    EXPECT_EQ(frame->m_nWatchdogTimer, 0u);
    // The connected state only says that the registration lines were sent. WHOIS would find no
    // such nick until the server has taken them.
    ASSERT_TRUE(WaitWelcomed());
    // The server took NICK and USER: it knows the nick with its user and real name.
    const std::string whois = watcher.Ask("WHOIS tester", " 311 ");
    // 311 is the WHOIS reply with the user's data: first the nick that asked, then the nick asked
    // about, and the real name last after a colon.
    EXPECT_NE(whois.find(" 311 watcher tester "), std::string::npos) << whois;
    EXPECT_NE(whois.find(":Test User"), std::string::npos) << whois;
    const std::string console = ConsoleText(frame);
    EXPECT_NE(console.find("127.0.0.1:" + std::to_string(server.Port()) + " " + LoadString(IDS_CONNECTING)), std::string::npos);
    EXPECT_NE(console.find(LoadString(IDS_CONNECTED_WAITING)), std::string::npos);
    // The server's own lines reach the console too.
    EXPECT_TRUE(PumpUntil([&] { return ConsoleText(frame).find("Velora test") != std::string::npos; }));
}

TEST_F(ConnectTest, LostLinkReconnectsAfterFiveSecondsToTheNextServer)
{
    REQUIRE_NGIRCD();
    CNgircdPeer first, second;
    ASSERT_TRUE(first.Start()) << first.Error().toStdString();
    // The different server name is what the console is searched for after the reconnect.
    ASSERT_TRUE(second.Start(QString(), QStringLiteral("irc2.test"))) << second.Error().toStdString();
    // The setting starts on the first of the two listed servers, so one step of the rotation leads
    // to the second.
    CSetting* s = Setting(first.Port());
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    s->RotateServers = 1;
    s->ServerList.AddServer("127.0.0.1", first.Port());
    s->ServerList.AddServer("127.0.0.1", second.Port());
    ASSERT_TRUE(Start());
    frame->Connect();
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED));

    first.Stop();
    ASSERT_TRUE(WaitState(DOCSTATE_RECONNECT_WAIT));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(frame->m_nReconnectTimer, TIMER_RECONNECT);
    // The rotation has already moved the port when the wait begins, not first when the timer
    // fires.
    EXPECT_EQ(s->Port, second.Port());
    EXPECT_EQ(s->Connected, 0);
    // The wait for the next connect is far longer than the delay: a loaded machine is slow.
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED, 30000));
    // The clock starts after the state was noticed, a little later than the timer itself, so the
    // bound is 4.5 seconds and not the full five.
    EXPECT_GE(waited.elapsed(), 4500);
    ASSERT_TRUE(PumpUntil([&] { return ConsoleText(frame).find("irc2.test") != std::string::npos; }));
    EXPECT_EQ(frame->m_pSetting->Connected, 1);
    EXPECT_EQ(frame->m_pStatusBar->currentMessage(), QString::fromUtf8("再接続しました"));
    CLineIrcClient watcher(second.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    // 303 answers ISON with those of the asked nicks that are online, so the frame is really
    // registered on the second server.
    EXPECT_NE(watcher.Ask("ISON tester", " 303 ").find(":tester"), std::string::npos);
}

TEST_F(ConnectTest, ClosingWhileConnectedSendsQuitAndGoesWhenTheLinkEnds)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    CSetting* s = Setting(server.Port());
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    // There is no user here to answer a question, so the close has to go ahead without one.
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    // A failed ASSERT inside the helper returns from the helper alone. The wrapper ends the test
    // as well, before a null frame could be used.
    ASSERT_NO_FATAL_FAILURE(MeetInChannel(watcher));

    // A close timer that cannot run out within the test: only the link's end can close it.
    frame->m_nCloseWaitMs = 600000;
    frame->close();
    // The close hides the window at once, but the frame lives on to send its QUIT and wait for the
    // link's end.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->m_nCloseTimer, TIMER_CLOSE);
    const std::string quit = watcher.WaitForLine("QUIT");
    EXPECT_NE(quit.find(":tester!"), std::string::npos) << quit;
    EXPECT_NE(quit.find("bye for now"), std::string::npos) << quit;
    ASSERT_TRUE(PumpUntil([&] { return frame.isNull(); }, 20000));
    // The setting was added to the app, not to the frame, so it can still be read after the frame
    // is gone.
    EXPECT_EQ(s->Connected, 0);
    EXPECT_EQ(app.m_nLastFrameClosed, 1);
}

TEST_F(ConnectTest, ClosingTwiceDuringTheWaitClosesAtOnce)
{
    CSilentListener silent;
    CSetting* s = Setting(silent.Port());
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    ASSERT_TRUE(Start());
    frame->Connect();
    // Reached although the listener never answers, since this state needs no reply from the
    // server.
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED));
    // The timer cannot run out within the test: only the second close can end the frame.
    frame->m_nCloseWaitMs = 600000;
    frame->close();
    // The first close must only start the wait; with a silent peer nothing ends the link in the
    // meantime.
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame->m_nCloseTimer, TIMER_CLOSE);
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return frame.isNull(); }, 20000));
}

TEST_F(ConnectTest, WatchdogEndsAConnectThatNeverCompletes)
{
    // A SOCKS proxy that takes the link and never replies: the connect stays under way.
    CSilentListener proxy;
    // Nothing has to listen on this port: the link goes to the proxy, which never passes the
    // connect on.
    CSetting* s = Setting(6667);
    s->bUseSocks = 1;
    s->SocksVersion = 1;
    s->SocksServer = "127.0.0.1";
    s->SocksPortNum = std::to_string(proxy.Port());
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    ASSERT_TRUE(Start());
    // The watchdog runs out when the test says so, not while a loaded machine is still
    // accepting the link.
    frame->m_nWatchdogMs = 600000;
    frame->Connect();
    EXPECT_EQ(frame->m_nWatchdogTimer, TIMER_WATCHDOG);
    ASSERT_TRUE(PumpUntil([&] { return proxy.Accepted() == 1; }));
    // Gives a wrong change of state the time to show before the state is checked.
    PumpFor(100);
    EXPECT_EQ(State(), DOCSTATE_CONNECTING);
    // Its tick, as the timer would deliver it.
    ::PostMessage(frame->GetEventTarget()->GetSafeHwnd(), WM_TIMER, TIMER_WATCHDOG, 0);
    // A tick is handled like a lost link: with automatic reconnecting on, the watchdog stops and
    // the reconnect timer takes over.
    ASSERT_TRUE(WaitState(DOCSTATE_RECONNECT_WAIT, 20000));
    EXPECT_EQ(frame->m_nWatchdogTimer, 0u);
    EXPECT_EQ(frame->m_nReconnectTimer, TIMER_RECONNECT);
    EXPECT_EQ(s->Connected, 0);
    EXPECT_FALSE(frame->GetActiveDocument()->GetSession()->IsConnected());
}

TEST_F(ConnectTest, FailedConnectNamesTheServerAndRetriesOnTheNextOne)
{
    CClosedPort first, second;
    const int nobody = first.Port();
    const int other = second.Port();
    CSetting* s = Setting(nobody);
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    s->RotateServers = 1;
    s->ServerList.AddServer("127.0.0.1", nobody);
    s->ServerList.AddServer("127.0.0.1", other);
    ASSERT_TRUE(Start());
    frame->Connect();
    ASSERT_TRUE(WaitState(DOCSTATE_RECONNECT_WAIT));
    // The message must name the port that failed, although the setting's port has already moved on
    // to the other one.
    EXPECT_NE(ConsoleText(frame).find(FormatString(IDS_CONNECT_FAILED, {"127.0.0.1", std::to_string(nobody)})), std::string::npos);
    EXPECT_EQ(s->Port, other);
    EXPECT_EQ(s->Connected, 0);
    EXPECT_EQ(frame->m_pConnectSetting, s);

    // Without the switch a failure ends in state 0.
    frame->StopReconnectTimer();
    s->EventSwitch.bCONNECTAutoReconnect = 0;
    // Puts the document back to its resting state, so that the second Connect starts afresh and
    // not out of the reconnect wait.
    frame->GetActiveDocument()->SetConnectionState(DOCSTATE_DISCONNECTED);
    frame->Connect();
    ASSERT_TRUE(WaitState(DOCSTATE_DISCONNECTED));
    EXPECT_EQ(frame->m_nReconnectTimer, 0u);
}

TEST_F(ConnectTest, BanEndsReconnectsUntilTheNextRegistration)
{
    REQUIRE_NGIRCD();
    CNgircdPeer first, second;
    ASSERT_TRUE(first.Start()) << first.Error().toStdString();
    ASSERT_TRUE(second.Start()) << second.Error().toStdString();
    CSetting* s = Setting(first.Port());
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    ASSERT_TRUE(Start());
    frame->Connect();
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED));
    ::PostMessage(frame->GetSafeHwnd(), WM_IRC_EVENT, IRCEV_ERROR,
                  CMessageRecord(std::make_unique<CIrcErrorEvent>(463, "", "", "banned")));
    // The error is only posted. The server must not stop before the frame has handled it, or the
    // loss could still start a reconnect.
    ASSERT_TRUE(PumpUntil([&] { return frame->m_bReconnectAllowed == 0; }));
    first.Stop();
    ASSERT_TRUE(WaitState(DOCSTATE_DISCONNECTED));
    // Handles what is still queued, so a reconnect started late would show in the timer field
    // below.
    ASSERT_TRUE(PumpPosted());
    EXPECT_EQ(frame->m_nReconnectTimer, 0u);
    EXPECT_EQ(s->Connected, 0);

    // The first server is stopped and this setting has no rotation, so the port is changed by
    // hand.
    s->Port = second.Port();
    frame->OnCommand(ID_CONNECT);
    ASSERT_TRUE(WaitState(DOCSTATE_CONNECTED));
    EXPECT_EQ(frame->m_bReconnectAllowed, 1);
}

TEST_F(ConnectTest, ForceDisconnectCutsWithoutQuitOrReconnect)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    CSetting* s = Setting(server.Port());
    s->EventSwitch.bCONNECTAutoReconnect = 1;
    ASSERT_NO_FATAL_FAILURE(MeetInChannel(watcher));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FORCE_DISCONNECT));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_CONNECT));

    frame->OnCommand(ID_FORCE_DISCONNECT);
    // Checked without pumping: the command itself has to cut the link and set the state before it
    // returns.
    EXPECT_EQ(State(), DOCSTATE_DISCONNECTED);
    EXPECT_EQ(s->Connected, 0);
    const std::string quit = watcher.WaitForLine("QUIT");
    EXPECT_NE(quit.find(":tester!"), std::string::npos) << quit;
    // The server writes a QUIT of its own when a link breaks. The missing quit message shows that
    // the frame did not send one.
    EXPECT_EQ(quit.find("bye for now"), std::string::npos) << quit;
    ASSERT_TRUE(PumpPosted());
    // Checked again after the queue has run, because a late notice of the closed link must not
    // start a reconnect even with the switch on.
    EXPECT_EQ(State(), DOCSTATE_DISCONNECTED);
    EXPECT_EQ(frame->m_nReconnectTimer, 0u);
    EXPECT_TRUE(frame->IsCommandEnabled(ID_CONNECT));
}

// The caption shows the document's title: the current channel with its topic, then the setting.
TEST_F(ConnectTest, TheCaptionShowsTheCurrentChannelAndItsTopic)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    Setting(server.Port());
    ASSERT_NO_FATAL_FAILURE(MeetInChannel(watcher));
    // The watcher was first in #test and so created it, which gives it the right to set the topic.
    watcher.SendLine("TOPIC #test :hello topic");
    ASSERT_TRUE(PumpUntil([&] { return frame->windowTitle().contains(QStringLiteral("hello topic")); }))
        << frame->windowTitle().toStdString();
    const QString caption = frame->windowTitle();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("#test"))) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("hello topic - net"))) << caption.toStdString();
    // The document keeps its title in Shift-JIS, so it is converted before the comparison; the
    // setting's name is added after it.
    EXPECT_EQ(caption, SjisToQString(frame->GetActiveDocument()->GetTitle()) + QStringLiteral(" - net"));
}

// What a script set during a session is in its file however the link ends, and the next
// connect, which reads the file again, finds it.
TEST_F(ConnectTest, AScriptsVariablesSurviveEveryWayTheLinkEnds)
{
    REQUIRE_NGIRCD();
    // Held by pointer so that the lost-link case can replace the server while the test goes on.
    auto server = std::make_unique<CNgircdPeer>();
    ASSERT_TRUE(server->Start()) << server->Error().toStdString();
    const std::string path = home.str() + "/keep.vsf";
    ASSERT_TRUE(WriteTextFile(path, "/Service Keep\r\n{\r\n/Event\r\n{\r\n}\r\n}"));
    CSetting* s = Setting(server->Port());
    s->ServiceFiles = {path};
    s->ActiveServices = {"on"};
    ASSERT_TRUE(Start());
    struct Ending
    {
        const char* name;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"force-disconnect menu", [&] { frame->OnCommand(ID_FORCE_DISCONNECT); }},
        {"/disconnect", [&] { frame->GetActiveDocument()->ExecuteCommand("/disconnect", "Keep"); }},
        {"server ends the link on QUIT", [&] { frame->GetActiveDocument()->ExecuteCommand("/quote QUIT :bye", "Keep"); }},
        {"lost link", [&] {
             // Destroying the peer cuts the link. A new one is started at once, and the loop takes
             // over its port for the next connect.
             server.reset();
             server = std::make_unique<CNgircdPeer>();
             ASSERT_TRUE(server->Start());
         }},
    };
    int n = 0;
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        frame->Connect();
        ASSERT_TRUE(WaitWelcomed());
        CVeloraDoc* doc = frame->GetActiveDocument();
        // A new value for each way of ending, 1 to 4, so a line left in the file by the pass
        // before cannot satisfy the check.
        const std::string value = std::to_string(++n);
        ASSERT_EQ(doc->ExecuteCommand("/set %count " + value, "Keep"), SCRIPT_OK);
        e.end();
        ASSERT_TRUE(WaitState(DOCSTATE_DISCONNECTED));
        std::string text;
        ASSERT_TRUE(ReadTextFile(path, text));
        EXPECT_NE(text.find("%count " + value + "\r\n"), std::string::npos) << text;
        s->Port = server->Port();
        s->EventSwitch.bCONNECTAutoReconnect = 0;
        frame->Connect();
        ASSERT_TRUE(WaitWelcomed());
        std::string now;
        EXPECT_TRUE(frame->GetActiveDocument()->GetVarTable().GetVariable("%count", "Keep", now));
        EXPECT_EQ(now, value);
        // Leaves the frame disconnected, as the next pass begins with a connect of its own.
        frame->OnCommand(ID_FORCE_DISCONNECT);
        ASSERT_TRUE(WaitState(DOCSTATE_DISCONNECTED));
    }
}

} // namespace
