// Keyword hits and caught URLs of lines a second user sends through a real server to a frame.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/testframe.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Sends lines from a plain IRC client through a running ngircd to a started program, then checks
// the document's URL and hit lists, the sound sink and the state of the frame. Set-up returns only
// after both sides are in #test, so a test can send at once. Effects arrive over a socket and are
// awaited with PumpUntil; the checks made without waiting lean on an effect that was awaited
// before them.
class LiveHitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PROGRAM("ngircd", "ngircd");
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        setting = app.AddSetting("net", false);
        setting->Port = server.Port();
        setting->EventSwitch.bCONNECTUseFloodProtection = 0;
        setting->EventSwitch.bPRIVBeep = 0;
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.front();
        frame->m_pSoundSink = &sound;
        doc = frame->GetActiveDocument();
        frame->Connect();
        ASSERT_TRUE(PumpUntil([&] { return !doc->GetNick().empty(); }));
        talker = std::make_unique<CLineIrcClient>(server.Port(), "talker");
        ASSERT_TRUE(talker->WaitRegistered());
        // The talker joins first because the server relays a JOIN only to those already in the
        // channel; the wait for the document's own JOIN below depends on that.
        talker->SendLine("JOIN #test");
        ASSERT_FALSE(talker->WaitForLine("JOIN :#test").empty());
        doc->JoinChannels("#test", "");
        ASSERT_FALSE(talker->WaitForLine(" JOIN :#test").empty());
        // The relayed line proves only that the server handled the JOIN. The document still has to
        // read its own copy before the channel is in its list.
        ASSERT_TRUE(PumpUntil([&] { return doc->GetChannels().Find("#test", "", FIND_ACTIVE_ONLY) != nullptr; }));
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> urls;
        for (int i = 0; i < doc->GetUrlCount(); ++i)
            urls.push_back(doc->GetUrlText(i));
        return urls;
    }

    ScopedVeloraHome home;
    CNgircdPeer server;
    CTestApp app;
    CSetting* setting = nullptr;
    QPointer<CVeloraView> frame;
    CVeloraDoc* doc = nullptr;
    CTestSound sound;
    std::unique_ptr<CLineIrcClient> talker;
};

TEST_F(LiveHitsTest, UrlsOfOneLineComeOutBySchemeAndABareSchemeIsNone)
{
    // Sent first on the same connection, so it has been handled by the time three URLs are
    // counted, and the exact comparison below also shows that it added none.
    talker->SendLine("PRIVMSG #test :bare http:// first");
    talker->SendLine("PRIVMSG #test :http://a.example/1 then https://b.example/2 and http://c.example/3");
    ASSERT_TRUE(PumpUntil([&] { return doc->GetUrlCount() >= 3; }));
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://a.example/1", "http://c.example/3", "https://b.example/2"}));
    EXPECT_EQ(doc->GetUrlMenu().front(), "https://b.example/2"); // the newest first

    // The text window captured the line of each URL: the log shows it.
    setting->URLLogsDir = LocalPathToSjis((home.path() + "/urls").toStdString());
    ASSERT_TRUE(QDir().mkpath(home.path() + "/urls"));
    doc->SaveUrlLog(FALSE);
    const QStringList logs = QDir(home.path() + "/urls").entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(home.path() + "/urls/" + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray html = log.readAll();
    // The line break before the closing tag belongs to the text captured from the window, and the
    // angle brackets round the nick come out escaped.
    EXPECT_TRUE(html.contains("&lt;talker&gt; http://a.example/1 then https://b.example/2 and http://c.example/3\r\n</B>")) << html.toStdString();
}

TEST_F(LiveHitsTest, AKeywordLineSoundsRaisesTheMinimisedFrameAndIsListed)
{
    setting->Keywords = {"tester"};
    setting->Beep = 1;
    setting->Deiconify = 1;
    frame->show();
    frame->showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsIconic(); }));
    // With the console current, the later change to #test can only come from the hit.
    doc->SetCurrentChannel(doc->GetConsoleChannel());

    talker->SendLine("PRIVMSG #test :are you there, tester?");
    ASSERT_TRUE(PumpUntil([&] { return doc->GetHitCount() == 1; }));
    EXPECT_EQ(sound.beeps, (std::vector<UINT>{0}));
    EXPECT_TRUE(PumpUntil([&] { return !frame->IsIconic(); }));
    EXPECT_EQ(doc->GetCurrentChannelName(), "#test");
    const CHitRecord* hit = doc->GetHit(0);
    EXPECT_EQ(hit->m_strWhere, "#test");
    EXPECT_EQ(hit->m_strWho, "talker");
    // Awaited apart from the hit count, since the record's text comes from the text window.
    EXPECT_TRUE(PumpUntil([&] { return doc->GetHit(0)->m_strHitLine.find("are you there, tester?") != std::string::npos; }));

    // A line without the keyword is no hit.
    talker->SendLine("PRIVMSG #test :nothing here");
    talker->SendLine("PRIVMSG #test :tester again");
    // The second hit holding "tester again" shows that the line sent between the two made none.
    ASSERT_TRUE(PumpUntil([&] { return doc->GetHitCount() == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return doc->GetHit(1)->m_strHitLine.find("tester again") != std::string::npos; }));
    EXPECT_EQ(sound.beeps.size(), 2u);
}

} // namespace
