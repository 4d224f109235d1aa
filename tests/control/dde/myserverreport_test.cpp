// The report topics: the server's registrations and items on their own, then a real
// application connected to ngircd whose reports a Python DDE client receives.
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "control/dde/myserver.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "script/tables/scriptfunction.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "ui/frame/veloraview.h"

namespace {

HCONV Conv(std::uintptr_t n)
{
    return reinterpret_cast<HCONV>(n);
}

TEST(ReportEventNames, NamesGiveTheirCodesAndOthersNone)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"NOERROR", 0},         {"join", 5},       {"Priv", 6},   {"LOST_CONNECTION", 15},
        {"SCRIPT_EXECUTE", 20}, {"ACTION", 22},    {"who", 27},   {"NETMEETING_REQUEST", 33},
        {"FOO", -1},            {"", -1},          {" JOIN", -1}, {"JOIN2", -1},
        {"21", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventCodeFromName(c.name), c.code) << c.name;
}

// The server without a service: advise starts and disconnects called as DDEML calls them.
class ReportServer : public ::testing::Test
{
protected:
    void SetUp() override { server.OnCreate(); }
    BOOL Advise(std::uintptr_t conv, const char* topic, const std::string& item, UINT fmt = CF_TEXT)
    {
        return server.AdvStart(Conv(conv), fmt, topic, item);
    }
    std::vector<const CDdeScriptReport*> Reports() const
    {
        std::vector<const CDdeScriptReport*> out;
        for (const auto& r : server.m_lstScriptReports)
            out.push_back(r.get());
        return out;
    }
    CMyServer server{nullptr};
};

TEST_F(ReportServer, AnAdviseStartRegistersTheScriptItsItemNames)
{
    const struct
    {
        const char* item;
        const char* kind;
        const char* setting;
        const char* tag;
        int code;
        const char* command;
        const char* service;
        CStringList functions;
    } cases[] = {
        {"S,Net1,t1,JOIN,/echo a,b", "S", "Net1", "t1", 5, "/echo a,b", "", {}},
        // Not a known event: registered and accepted, and it never runs.
        {"s,Net1,t1,FOO,/echo", "s", "Net1", "t1", -1, "/echo", "", {}},
        // Trailing blanks and the CR of a CR LF go; each name once.
        {"M,Net1,t2,Kick,svc.f1,f2,f1 \r\n/f1\r\n{\r\n}\r\n", "M", "Net1", "t2", 14, "", "svc", {"f1", "f2"}},
        {"X,Net1,t3,JOIN,anything", "X", "Net1", "t3", 5, "", "", {}},
        {"S,Net1", "S", "Net1", "", -1, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::size_t before = server.m_lstScriptReports.size();
        EXPECT_TRUE(Advise(7, "REPORT_SCRIPT", c.item));
        ASSERT_EQ(server.m_lstScriptReports.size(), before + 1);
        const CDdeScriptReport& r = *server.m_lstScriptReports.back();
        EXPECT_EQ(r.m_strKind, c.kind);
        EXPECT_EQ(r.m_strSetting, c.setting);
        EXPECT_EQ(r.m_strTag, c.tag);
        EXPECT_EQ(r.m_nEventCode, c.code);
        EXPECT_EQ(r.m_strCommand, c.command);
        EXPECT_EQ(r.m_strService, c.service);
        EXPECT_EQ(r.m_FunctionNames, c.functions);
        EXPECT_EQ(r.m_strDdeItem, c.item);
        EXPECT_EQ(r.m_hConv, Conv(7));
    }
    // No frame of Net1 took the functions, so none are removed for it later.
    EXPECT_TRUE(server.m_FunctionReports.empty());
    // Nothing is dispatched outside the list.
    EXPECT_FALSE(server.DispatchScriptReport(-1));
    EXPECT_FALSE(server.DispatchScriptReport(static_cast<int>(server.m_lstScriptReports.size())));
}

TEST_F(ReportServer, ReportItemsAreAdvisedByTheFirstStartAndTheScriptTopicFindsOnlyItsOwnItems)
{
    EXPECT_EQ(server.FindReportItem("EVENT_JOIN"), nullptr);
    EXPECT_TRUE(Advise(7, "REPORT_IRCEVENT", "event_join"));
    EXPECT_EQ(server.FindReportItem("EVENT_JOIN"), &server.m_itemEventJoin);
    EXPECT_EQ(server.FindReportItem("EVENT_PART"), nullptr);
    EXPECT_EQ(server.FindReportItem("event_join"), nullptr); // the frame's names are exact
    // Every advise start makes an item of REPORT_SCRIPT, but only REPORT_SCRIPT registers.
    EXPECT_TRUE(server.m_lstScriptReports.empty());
    ASSERT_EQ(server.m_topicReportScript.m_OwnItems.size(), 1u);
    EXPECT_TRUE(Advise(7, "REPORT_MESSAGE", "MSGALL"));
    EXPECT_NE(server.FindReportItem("MSGALL"), nullptr);

    // Another format is refused and leaves nothing behind.
    EXPECT_FALSE(Advise(7, "REPORT_SCRIPT", "S,Net1,t,JOIN,/echo", 2));
    EXPECT_FALSE(Advise(7, "REPORT_IRCEVENT", "EVENT_KICK", 2));
    EXPECT_TRUE(server.m_lstScriptReports.empty());
    EXPECT_EQ(server.m_topicReportScript.m_OwnItems.size(), 2u);
    // The first advise start marked the item, whatever came of it.
    EXPECT_NE(server.FindReportItem("EVENT_KICK"), nullptr);

    // The same text twice: two registrations, and both report to the first item of that name.
    EXPECT_TRUE(Advise(7, "REPORT_SCRIPT", "S,Net1,t,JOIN,/echo"));
    EXPECT_TRUE(Advise(8, "REPORT_SCRIPT", "s,net1,t,join,/echo"));
    EXPECT_EQ(server.m_lstScriptReports.size(), 2u);
    CDDEItem* first = server.m_topicReportScript.m_OwnItems[2];
    EXPECT_EQ(server.m_topicReportScript.FindItem("S,NET1,T,JOIN,/ECHO"), first);
    EXPECT_EQ(server.m_topicReportScript.FindItem("TopicItemList"), nullptr);
    EXPECT_EQ(server.m_topicReportScript.FindItem("Formats"), nullptr);
}

TEST_F(ReportServer, AClientThatLeavesTakesItsRegistrationsAndItems)
{
    ASSERT_TRUE(Advise(7, "REPORT_SCRIPT", "S,Net1,a,JOIN,/echo a"));
    ASSERT_TRUE(Advise(8, "REPORT_SCRIPT", "s,net1,a,join,/echo a"));
    ASSERT_TRUE(Advise(7, "REPORT_SCRIPT", "M,Net1,b,PART,svc.f1\r\n/f1\r\n{\r\n}\r\n"));
    ASSERT_TRUE(Advise(7, "REPORT_IRCEVENT", "EVENT_JOIN"));
    const CDdeScriptReport* kept = std::next(server.m_lstScriptReports.begin())->get();

    EXPECT_TRUE(server.OnDisconnect(Conv(9), XTYP_DISCONNECT, "", "")); // a stranger's: nothing
    EXPECT_EQ(server.m_lstScriptReports.size(), 3u);
    EXPECT_TRUE(server.OnDisconnect(Conv(7), XTYP_DISCONNECT, "", ""));
    EXPECT_EQ(Reports(), std::vector<const CDdeScriptReport*>{kept});
    ASSERT_EQ(server.m_topicReportScript.m_OwnItems.size(), 1u);
    // The item of the same name that stays is the one the remaining registration reports to.
    EXPECT_EQ(server.m_topicReportScript.FindItem("S,Net1,a,JOIN,/echo a"), server.m_topicReportScript.m_OwnItems[0]);
    EXPECT_EQ(static_cast<CReportScriptItem*>(server.m_topicReportScript.m_OwnItems[0])->m_hConv, Conv(8));
    // A report item stays advised for the rest of the run.
    EXPECT_NE(server.FindReportItem("EVENT_JOIN"), nullptr);
}

// A real application with the setting Net1 connected to ngircd and joined to #c, where the
// watcher W sits too.
class LiveReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        REQUIRE_INSTALLED(m_irc.Start(), "ngircd", "ngircd");
        app = std::make_unique<CTestApp>();
        CSetting* net = app->AddSetting("Net1", true);
        net->Port = m_irc.Port();
        net->Nick = "velo";
        net->EventSwitch.bCONNECTUseFloodProtection = 0;
        ASSERT_TRUE(app->InitInstance({}));
        server = CVeloraApp::GetDdeServer();
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(app->GetConnectionFrames().size(), 1u);
        frame = app->GetConnectionFrames().front();
        ASSERT_TRUE(PumpUntil([&] { return Doc() && Doc()->GetSession() && Doc()->GetSession()->IsRegistered(); }, 10000));
        watcher = std::make_unique<CLineIrcClient>(m_irc.Port(), "W");
        ASSERT_TRUE(watcher->WaitRegistered());
        watcher->SendLine("JOIN #c");
        ASSERT_FALSE(watcher->WaitForLine("JOIN").empty());
        Doc()->ExecuteLine("/join #c");
        ASSERT_FALSE(watcher->WaitForLine(":velo!").empty());
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CVeloraDoc* Doc() const { return frame->GetActiveDocument(); }
    std::unique_ptr<CLineIrcClient> Client(const char* nick)
    {
        auto c = std::make_unique<CLineIrcClient>(m_irc.Port(), nick);
        EXPECT_TRUE(c->WaitRegistered());
        return c;
    }

    // Runs a DDE client of the program; act runs once, from the loop that the run turns, as soon
    // as ready holds. The texts the client's advise loops delivered, in order.
    QStringList RunClient(const QStringList& ops, const std::function<bool()>& ready, const std::function<void()>& act)
    {
        QTimer timer;
        bool done = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!done && ready()) {
                done = true;
                act();
            }
        });
        timer.start(10);
        const QList<QJsonObject> out = CDdePeer::RunClient(QStringLiteral("VELORA"), ops);
        EXPECT_TRUE(done) << "the client's advise starts never came";
        QStringList texts;
        if (!out.isEmpty())
            for (const QJsonValue& v : out.last().value(QStringLiteral("advised")).toArray())
                texts << v.toObject().value(QStringLiteral("data")).toString();
        for (const QJsonObject& o : out)
            EXPECT_FALSE(o.contains(QStringLiteral("error"))) << o.value(QStringLiteral("op")).toString().toStdString();
        return texts;
    }

    int Count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& l : watcher->Lines())
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    CNgircdPeer m_irc;
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    CMyServer* server = nullptr;
    CVeloraView* frame = nullptr;
    std::unique_ptr<CLineIrcClient> watcher;
};

TEST_F(LiveReports, IrcEventsAndMessagesReachTheirAdviseLoops)
{
    auto a = Client("A");
    const QStringList texts = RunClient(
        {"connect:REPORT_IRCEVENT", "advise:EVENT_JOIN", "connect:REPORT_MESSAGE", "advise:MSGALL", "until:4,15"},
        [&] { return server->m_itemEventJoin.m_bAdvised && server->m_itemMsgAll.m_bAdvised; },
        [&] {
            a->SendLine("JOIN #c");
            // Two messages in one go: each reaches the loop, none is overtaken by the next.
            a->SendLine("PRIVMSG #c :hi, there");
            a->SendLine("PRIVMSG #c :again");
            a->SendLine("PRIVMSG velo :psst");
        });
    EXPECT_EQ(texts, (QStringList{"Net1,EVENT_JOIN,A,#c", "Net1,A,#c,hi, there", "Net1,A,#c,again", "Net1,A,A,psst"}));
}

TEST_F(LiveReports, ScriptRegistrationsRunOnTheirEventUntilTheirClientLeaves)
{
    auto a = Client("A");
    const QStringList texts = RunClient(
        {"connect:REPORT_SCRIPT", "advise:S,Net1,t1,JOIN,/ddeadvresult result",
         "advise:S,Net1,t2,FOO,/privmsg #c foo", "advise:S,Net2,t4,JOIN,/privmsg #c elsewhere",
         "advise:M,Net1,t3,JOIN,svc.f1,f2\r\n/f1\r\n{\r\n/ddeadvresult r1\r\n/privmsg #c ran\r\n}\r\n"
         "/f2\r\n{\r\n/ddeadvresult r2\r\n}\r\n",
         "until:3,15"},
        [&] { return server->m_lstScriptReports.size() == 4; },
        [&] {
            EXPECT_TRUE(Doc()->GetFunctionTable().HasService("svc"));
            a->SendLine("JOIN #c");
        });
    EXPECT_EQ(texts, (QStringList{"Net1,t1,result", "Net1,t3,r1", "Net1,t3,r2"}));

    // The client is gone (its bus name with it): so are its registrations and their functions.
    ASSERT_TRUE(PumpUntil([&] { return server->m_lstScriptReports.empty(); }));
    EXPECT_TRUE(server->m_topicReportScript.m_OwnItems.empty());
    EXPECT_FALSE(Doc()->GetFunctionTable().HasService("svc"));

    // The next JOIN runs nothing: the line the program sends after it is the first one since.
    auto b = Client("B");
    const QStringList joins = RunClient({"connect:REPORT_IRCEVENT", "advise:EVENT_JOIN", "until:1,15"},
                                        [&] { return server->m_itemEventJoin.m_bAdvised; },
                                        [&] { b->SendLine("JOIN #c"); });
    EXPECT_EQ(joins, QStringList{"Net1,EVENT_JOIN,B,#c"});
    Doc()->ExecuteLine("/privmsg #c marker");
    ASSERT_FALSE(watcher->WaitForLine("marker").empty());
    EXPECT_EQ(Count("PRIVMSG #c :ran"), 1);
    EXPECT_EQ(Count("foo"), 0);
    EXPECT_EQ(Count("elsewhere"), 0);
}

TEST_F(LiveReports, AScriptWhoseEventComesBackWhileItRunsIsNotRunAgain)
{
    CDdePeer silent;
    ASSERT_TRUE(silent.StartServer(QStringLiteral("PySilent"), QStringLiteral("Data"), {QStringLiteral("--silent")}));
    // The request waits in a nested loop (until its time-out), where the same event comes again.
    ASSERT_TRUE(server->AdvStart(Conv(77), CF_TEXT, "REPORT_SCRIPT", "S,Net1,t5,JOIN,/dde request PySilent Data Value"));
    CExternalReport& report = Doc()->GetExternalReport();
    bool nested = false;
    QTimer::singleShot(0, [&] {
        nested = true;
        report.DispatchScriptReports(5, "Net1");
    });
    report.DispatchScriptReports(5, "Net1");
    EXPECT_TRUE(nested);
    const auto requests = [&] {
        int n = 0;
        for (const QJsonObject& l : silent.Lines())
            n += l.value(QStringLiteral("call")) == QStringLiteral("Request") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(requests(), 1);
    // Once the run is over it runs again.
    report.DispatchScriptReports(5, "Net1");
    EXPECT_EQ(requests(), 2);
}

TEST_F(LiveReports, AMoveReportsSixFields)
{
    const QStringList texts = RunClient({"connect:REPORT_EVENT", "advise:EVENT_MOVE", "until:1,15"},
                                        [&] { return server->m_itemEventMove.m_bAdvised != 0; },
                                        [&] { frame->move(frame->x() + 17, frame->y() + 29); });
    ASSERT_EQ(texts.size(), 1);
    const QStringList fields = texts[0].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 6) << texts[0].toStdString();
    EXPECT_EQ(fields[0], "Net1");
    EXPECT_EQ(fields[1], "1");
    const QRect r = frame->geometry();
    EXPECT_EQ(fields.mid(2), (QStringList{QString::number(r.top()), QString::number(r.left()),
                                          QString::number(r.top() + r.height()), QString::number(r.left() + r.width())}));
}

// What another program advises to a script's loop goes to the channel as it came: neither
// expanded nor run as a command.
TEST_F(LiveReports, AdvisedTextReachesTheChannelAsText)
{
    CDdePeer peer;
    ASSERT_TRUE(peer.StartServer(QStringLiteral("PyServer"), QStringLiteral("Data"),
                                 {QStringLiteral("--item=Value=/quit $nick %x")}));
    ASSERT_EQ(Doc()->GetCurrentChannelName(), "#c");
    Doc()->ExecuteLine("/ddeadvstart PyServer Data Value");
    EXPECT_FALSE(watcher->WaitForLine("PRIVMSG #c :/quit $nick %x").empty());
    EXPECT_EQ(Count("QUIT"), 0);
}

} // namespace
