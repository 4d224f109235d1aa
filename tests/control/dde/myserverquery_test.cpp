// The program's poke and query topics, asked by another program over the session bus: settings
// added and passwords set, the lists and options read back, a connection's windows and members,
// and scripts the client has run.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

#include "control/dde/myserver.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "script/tables/scriptfunction.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/autopeer.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "ui/frame/veloraview.h"

namespace {

const QString kService = QStringLiteral("VELORA");

// One client conversation on the topic; the answers of the operations after the connect.
QList<QJsonObject> Talk(const QString& topic, const QStringList& ops)
{
    QList<QJsonObject> out = CDdePeer::RunClient(kService, QStringList{QStringLiteral("connect:") + topic} + ops);
    if (!out.isEmpty())
        out.removeFirst();
    return out;
}

// The answer of one request; "<failed>" when the server refused it.
QString Ask(const QString& topic, const QString& item)
{
    const QList<QJsonObject> out = Talk(topic, {QStringLiteral("request:") + item});
    if (out.size() != 1 || out[0].contains(QStringLiteral("error")))
        return QStringLiteral("<failed>");
    return out[0].value(QStringLiteral("data")).toString();
}

bool Poke(const QString& topic, const QString& item, const QString& text)
{
    const QList<QJsonObject> out = Talk(topic, {QStringLiteral("poke:") + item + QLatin1Char('=') + text});
    return out.size() == 1 && out[0].value(QStringLiteral("ok")).toBool();
}

TEST(SplitFields, FiveBlankEndedFieldsAndTheRest)
{
    struct Case
    {
        const char* text;
        BOOL ok;
        CStringList fields;
    };
    const Case cases[] = {
        {"n h 1 k u Full Name", TRUE, {"n", "h", "1", "k", "u", "Full Name"}},
        {"n h 1 k u x", TRUE, {"n", "h", "1", "k", "u", "x"}},
        {"n h 1 k u", FALSE, {"n", "h", "1", "k", "u"}},
        {"n h 1 k u ", FALSE, {"n", "h", "1", "k", "u", ""}},
        {"n  1 k u x", FALSE, {"n", "", "1", "k", "u", "x"}},
        {"", FALSE, {""}},
    };
    for (const Case& c : cases) {
        CStringList fields;
        EXPECT_EQ(CMyServer::SplitFields(c.text, fields), c.ok) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

// An application whose two settings were stored before it started (so that only a setting
// marked changed is written again at exit), each with a frame that is not connected.
class DdeQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        {
            CSettingList stored;
            for (const char* name : {"Net1", "Net2"}) {
                auto* s = new CSetting;
                s->Name = name;
                s->AutoConnectOnBoot = 1; // a frame at start; no host, so it stays unconnected
                s->HostName.clear();
                s->Nick = "tester";
                s->RealName = "Test User";
                s->UID = "tid";
                s->UserInfo = "info";
                s->DefaultQuitMessage = "bye";
                s->Password = "old";
                ASSERT_TRUE(stored.Add(s));
            }
            CSetting* net1 = stored.FindByName("Net1");
            net1->BrowserPath = "/usr/bin/browse";
            net1->IPhonePath.clear();
            net1->MaxBufferSize = 1000;
            net1->ThresholdBufferSize = 800;
            net1->MaxHistory = 30;
            net1->AutoChannelLogSave = 1;
            net1->ChannelLogsDir = "logs";
            net1->AutoURLLogSave = 0;
            net1->URLLogsDir = "urls";
            net1->Keywords = {"kw1", "kw2"};
            stored.SaveAll();
        }
        app = std::make_unique<CTestApp>();
        ASSERT_TRUE(app->InitInstance({}));
        if (!CVeloraApp::GetDdeServer())
            GTEST_SKIP() << "the DDE service starts once per process: run each test on its own (ctest does)";
        ASSERT_EQ(app->GetConnectionFrames().size(), 2u);
    }
    void TearDown() override
    {
        if (app && !m_bExited)
            app->ExitInstance();
        app.reset();
    }
    void Exit()
    {
        app->ExitInstance();
        m_bExited = true;
    }
    CVeloraDoc* Doc(int i) { return app->GetConnectionFrames().at(i)->GetActiveDocument(); }

    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    bool m_bExited = false;
};

TEST_F(DdeQuery, ListsVersionUsersAndOptions)
{
    struct Case
    {
        const char* topic;
        const char* item;
        const char* answer;
    };
    const Case cases[] = {
        {"QUERY_VELORAINFO", "VERSION", "1.0f5"},
        {"QUERY_SETTINGLIST", "LIST", "Net1 Net2"},
        {"query_settinglist", "list", "Net1 Net2"},
        {"QUERY_SERVERLIST", "LIST", "Net1,Net2"},
        {"QUERY_USERINFO", "Net2", "tester,Test User,tid,info,bye"},
        // Names are matched exactly, case included.
        {"QUERY_USERINFO", "net2", ""},
        {"QUERY_GETINFO", "Net1", "TRUE,/usr/bin/browse,,1000,800,30,TRUE,logs,FALSE,urls,kw1,kw2"},
        {"QUERY_GETINFO", "Nobody", ""},
        {"QUERY_GETINFO", "", ""},
        // No frame shows the setting, or no such kind.
        {"QUERY_IRCINFO", "Nobody,CHANNEL", "<failed>"},
        {"QUERY_IRCINFO", "Net1,TOPIC", "<failed>"},
        {"QUERY_IRCINFO", "Net1", "<failed>"},
        {"QUERY_NOSUCH", "LIST", "<failed>"},
        {"QUERY_VELORAINFO", "NOSUCH", "<failed>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(QLatin1String(c.topic), QLatin1String(c.item)).toStdString(), c.answer) << c.topic << "|" << c.item;
    // Ten option fields, then the keywords.
    EXPECT_EQ(Ask(QStringLiteral("QUERY_GETINFO"), QStringLiteral("Net1")).split(QLatin1Char(',')).size(), 12);
}

// A frame without a window answers, with nothing.
TEST_F(DdeQuery, IrcInfoOfAnUnconnectedFrameIsEmpty)
{
    EXPECT_EQ(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,CHANNEL")).toStdString(), "");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,USR")).toStdString(), "");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,CHANUSR")).toStdString(), "");
}

// The loop's item is the answer's name ("USER", "CHANNEL"): it gets the text the request
// computed.
TEST_F(DdeQuery, AdviseLoopsOnComputedItemsGetTheLastText)
{
    struct Case
    {
        const char* topic;
        const char* advised;
        const char* request;
    };
    const Case cases[] = {
        {"QUERY_USERINFO", "USER", "Net2"},
        {"QUERY_GETINFO", "GET", "Net1"},
    };
    for (const Case& c : cases) {
        const std::string answer = Ask(QLatin1String(c.topic), QLatin1String(c.request)).toStdString();
        ASSERT_FALSE(answer.empty()) << c.topic;
        const QList<QJsonObject> out =
            Talk(QLatin1String(c.topic), {QStringLiteral("advise:") + QLatin1String(c.advised),
                                          QStringLiteral("request:") + QLatin1String(c.request), QStringLiteral("until:1")});
        ASSERT_EQ(out.size(), 3) << c.topic;
        const QJsonArray advised = out[2].value(QStringLiteral("advised")).toArray();
        ASSERT_GE(advised.size(), 1) << c.topic;
        EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString().toStdString(), answer) << c.topic;
    }
}

TEST_F(DdeQuery, SetPokeAddsASettingOnceAndKeepsItsText)
{
    // An automation object made before the pokes learns of the settings they add.
    CAutoPeer automation;
    ASSERT_TRUE(automation.Start());
    ASSERT_FALSE(automation.Create().value(QStringLiteral("path")).toString().isEmpty());
    struct Case
    {
        const char* text;
        int count;
        bool processed;
    };
    const Case cases[] = {
        {"Net3 irc.example 6668 nick3 uid3 Full Name", 3, true},
        // Again, and in other letter case: the name is taken.
        {"Net3 other.example 1 n u Other One", 3, true},
        {"NET3 other.example 1 n u Other One", 3, true},
        // Five words: no full name.
        {"Net4 irc.example 6667 nick4 uid4", 3, true},
        // Not a name a setting can be stored under: not processed, and the item keeps its text.
        {"Default irc.example 6667 nick uid Full", 3, false},
        {"servers irc.example 6667 nick uid Full", 3, false},
        {"SERVERS irc.example 6667 nick uid Full", 3, false},
        {"a\\b irc.example 6667 nick uid Full", 3, false},
        // Data, never a command line.
        {"Net5 irc.example 6667 nick5 uid5 /quit now", 4, true},
    };
    std::string item;
    for (const Case& c : cases) {
        EXPECT_EQ(Poke(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("SET"), QLatin1String(c.text)), c.processed)
            << c.text;
        if (c.processed)
            item = c.text;
        EXPECT_EQ(app->m_settingList.GetCount(), c.count) << c.text;
        EXPECT_EQ(Ask(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("SET")).toStdString(), item);
    }
    const CSetting* net3 = app->m_settingList.FindByName("Net3");
    ASSERT_NE(net3, nullptr);
    EXPECT_EQ(net3->Name, "Net3");
    EXPECT_EQ(net3->HostName, "irc.example");
    EXPECT_EQ(net3->Port, 6668);
    EXPECT_EQ(net3->Nick, "nick3");
    EXPECT_EQ(net3->UID, "uid3");
    EXPECT_EQ(net3->RealName, "Full Name");
    EXPECT_EQ(app->m_settingList.FindByName("Net5")->RealName, "/quit now");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SETTINGLIST"), QStringLiteral("LIST")).toStdString(), "Net1 Net2 Net3 Net5");
    // Unknown items are refused, and the handler still ran on the text.
    EXPECT_FALSE(Poke(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("NOSUCH"), QStringLiteral("Net6 h 1 n u F")));
    EXPECT_NE(app->m_settingList.FindByName("Net6"), nullptr);
    EXPECT_EQ(automation.Call(QStringLiteral("GetSettingCount"), QString()), (QJsonArray{5}));
    EXPECT_EQ(automation.Call(QStringLiteral("FindServ"), QStringLiteral("s"), {"Net5"}), (QJsonArray{4}));
    // A port no int holds reads as a port that is no number does: 0.
    const char* const ports[] = {"99999999999", "-99999999999", "999999999999999999999999", "abc"};
    for (std::size_t i = 0; i < std::size(ports); ++i) {
        const std::string name = "Big" + std::to_string(i);
        ASSERT_TRUE(Poke(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("SET"),
                         QString::fromStdString(name + " irc.example " + ports[i] + " n u F")))
            << ports[i];
        const CSetting* big = app->m_settingList.FindByName(name);
        ASSERT_NE(big, nullptr) << ports[i];
        EXPECT_EQ(big->Port, 0) << ports[i];
    }
    automation.Close();

    // Exit saves the new settings with the list.
    Exit();
    CSettingList reloaded;
    reloaded.Load();
    ASSERT_NE(reloaded.FindByName("Net3"), nullptr);
    EXPECT_EQ(reloaded.FindByName("Net3")->RealName, "Full Name");
}

// The program for the crash case: the parent's store, the DDE service up, then a wait that only
// the kill ends.
VELORA_TEST_CHILD(DdeServiceThenKilled)
{
    CVeloraApp app;
    if (!app.InitInstance({QStringLiteral("-nowizard")}) || !CVeloraApp::GetDdeServer())
        return 1;
    std::printf("SERVING\n");
    std::fflush(stdout);
    NestedLoop::WaitFor(120000);
    return 2;
}

// A setting another program adds is on disk at once: the program killed after the poke starts
// again with it.
TEST(DdePokeCrash, AnAddedSettingOutlivesAKill)
{
    REQUIRE_DDE_PEER();
    ScopedVeloraHome home;
    QProcess child;
    StartTestChild(child, "DdeServiceThenKilled");
    ASSERT_TRUE(WaitForChildLine(child, "SERVING")) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(Poke(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("SET"),
                     QStringLiteral("Net3 irc.example 6668 nick3 uid3 Full Name")));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    CTestApp again;
    ASSERT_TRUE(again.InitInstance({QStringLiteral("-nowizard")}));
    const CSetting* net3 = again.m_settingList.FindByName("Net3");
    ASSERT_NE(net3, nullptr);
    EXPECT_EQ(net3->HostName, "irc.example");
    EXPECT_EQ(net3->Port, 6668);
    EXPECT_EQ(net3->Nick, "nick3");
    EXPECT_EQ(net3->RealName, "Full Name");
    again.ExitInstance();
}

TEST_F(DdeQuery, PasswordPokeSetsThePasswordAndAnswersNothing)
{
    // A client watching the item hears of the poke, without the password.
    const QList<QJsonObject> out =
        Talk(QStringLiteral("POKE_SETSERVDATAPASS"),
             {QStringLiteral("advise:PASSWORD"), QStringLiteral("poke:PASSWORD=net1 s3cret with blanks"),
              QStringLiteral("request:PASSWORD"), QStringLiteral("until:1")});
    ASSERT_EQ(out.size(), 4);
    EXPECT_TRUE(out[1].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(out[2].value(QStringLiteral("data")).toString(), QString());
    const QJsonArray advised = out[3].value(QStringLiteral("advised")).toArray();
    ASSERT_EQ(advised.size(), 1);
    EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString(), QString());

    CSetting* net1 = app->m_settingList.FindByName("Net1");
    EXPECT_EQ(net1->Password, "s3cret with blanks");
    EXPECT_EQ(net1->Changed, 1);
    EXPECT_EQ(app->m_settingList.FindByName("Net2")->Password, "old");
    EXPECT_EQ(Ask(QStringLiteral("POKE_SETSERVDATA"), QStringLiteral("SET")).toStdString(), "");

    // No name, or a setting that is not there: nothing changes; a wrong item is refused.
    for (const char* text : {"Net2", " Net2 pw", "Nobody pw"})
        EXPECT_TRUE(Poke(QStringLiteral("POKE_SETSERVDATAPASS"), QStringLiteral("PASSWORD"), QLatin1String(text)));
    EXPECT_EQ(app->m_settingList.FindByName("Net2")->Password, "old");
    EXPECT_FALSE(Poke(QStringLiteral("POKE_SETSERVDATAPASS"), QStringLiteral("SET"), QStringLiteral("Nobody pw")));

    // The stored setting was only saved again because the poke marked it changed.
    Exit();
    CSettingList reloaded;
    reloaded.Load();
    ASSERT_NE(reloaded.FindByName("Net1"), nullptr);
    EXPECT_EQ(reloaded.FindByName("Net1")->Password, "s3cret with blanks");
}

TEST_F(DdeQuery, ScriptRequestRunsTheLineAndAnswersItsResult)
{
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), QStringLiteral("S,Net1,/ddereqresult result")).toStdString(),
              "Net1,result");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), QStringLiteral("s,Net2,/ddereqresult two words")).toStdString(),
              "Net2,two words");
    // The text is not cleared before a run: a line that sets none answers the last one.
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), QStringLiteral("S,Net1,/echo quiet")).toStdString(), "Net2,two words");
    // No frame of that setting, or a part missing: nothing runs and there is no such item.
    for (const char* item : {"S,Nobody,/ddereqresult x", "S,net1,/ddereqresult x", "S,Net1,", ",Net1,/ddereqresult x",
                             "S,Net1"})
        EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), QLatin1String(item)).toStdString(), "<failed>") << item;
}

TEST_F(DdeQuery, FunctionScriptRunsEachFunctionOnceAndGoes)
{
    CVeloraDoc* doc = Doc(0);
    // "+" joins texts: the trace shows which function ran when.
    doc->GetVarTable().SetGlobal("%trace", "go");
    // The document's own service of that name stays; the client's gets a name of its own.
    ASSERT_TRUE(doc->GetFunctionTable().ParseFunctionBlock("/f1\r\n{\r\n%.trace = %.trace+own\r\n}\r\n", "qsvc"));
    const QString item = QStringLiteral(
        "M,Net1,qsvc.f1,f2,f1  \r\n"
        "/f1\r\n{\r\n%.trace = %.trace+f1\r\n}\r\n"
        "/f2\r\n{\r\n%.trace = %.trace+f2\r\n/ddereqresult %.trace\r\n}\r\n");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), item).toStdString(), "Net1,gof1f2");
    std::string trace;
    doc->GetVarTable().GetGlobal("%trace", trace);
    EXPECT_EQ(trace, "gof1f2");
    ScriptFunctionPtr function;
    EXPECT_TRUE(doc->GetFunctionTable().FindFunction("/qsvc.f1", std::string(), function));
    EXPECT_FALSE(doc->GetFunctionTable().FindFunction("/qsvc.f2", std::string(), function));
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(doc->GetFunctionTable().HasService("qsvc_" + std::to_string(n)));

    // Without function names or script text nothing is registered or run.
    for (const char* text : {"M,Net1,qsvc2.\r\n/f1\r\n{\r\n/ddereqresult ran\r\n}\r\n", "M,Net1,qsvc2.f1\r\n",
                             "M,Net1,nodot\r\n/f1\r\n{\r\n/ddereqresult ran\r\n}\r\n"}) {
        Ask(QStringLiteral("QUERY_SCRIPT"), QLatin1String(text));
        EXPECT_FALSE(doc->GetFunctionTable().HasService("qsvc2")) << text;
    }
    // A run that sets no result answers the last one: nothing above ran.
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), QStringLiteral("S,Net1,/echo x")).toStdString(), "Net1,gof1f2");
    EXPECT_EQ(Ask(QStringLiteral("QUERY_SCRIPT"), item).toStdString(), "Net1,gof1f2f1f2");
}

TEST_F(DdeQuery, AdviseLoopOnTheScriptItemGetsTheTextWithoutAnotherRun)
{
    CVeloraDoc* doc = Doc(0);
    // Counts the runs.
    doc->GetVarTable().SetGlobal("%runs", "0");
    ASSERT_TRUE(doc->GetFunctionTable().ParseFunctionBlock(
        "/bump\r\n{\r\n%.runs = %.runs+1\r\n/ddereqresult %.runs\r\n}\r\n", ""));
    const QString item = QStringLiteral("S,Net1,/bump");
    const QList<QJsonObject> out =
        Talk(QStringLiteral("QUERY_SCRIPT"), {QStringLiteral("request:") + item, QStringLiteral("advise:") + item,
                                               QStringLiteral("request:") + item, QStringLiteral("until:1"),
                                               QStringLiteral("disconnect")});
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0].value(QStringLiteral("data")).toString().toStdString(), "Net1,1");
    EXPECT_EQ(out[2].value(QStringLiteral("data")).toString().toStdString(), "Net1,2");
    const QJsonArray advised = out[3].value(QStringLiteral("advised")).toArray();
    ASSERT_GE(advised.size(), 1);
    EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString().toStdString(), "Net1,2");
    std::string runs;
    doc->GetVarTable().GetGlobal("%runs", runs);
    EXPECT_EQ(runs, "2");
}

// A connection in three channels, two of them shared with a second client.
class DdeQueryIrc : public ::testing::Test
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
        if (!CVeloraApp::GetDdeServer())
            GTEST_SKIP() << "the DDE service starts once per process: run each test on its own (ctest does)";
        ASSERT_EQ(app->GetConnectionFrames().size(), 1u);
        doc = app->GetConnectionFrames().front()->GetActiveDocument();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CChannel* Channel(const char* name) { return doc->GetChannels().Find(name); }

    CNgircdPeer m_irc;
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    CVeloraDoc* doc = nullptr;
};

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

TEST_F(DdeQueryIrc, ChannelsAndMembersOfTheConnection)
{
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSession() && doc->GetSession()->IsRegistered(); }, 10000));
    doc->ExecuteLine("/join #a");
    doc->ExecuteLine("/join #b");
    doc->ExecuteLine("/join #c");
    ASSERT_TRUE(PumpUntil([&] {
        return Channel("#a") && Channel("#b") && Channel("#c") && Channel("#c")->GetMemberCount() == 1;
    }));
    other.SendLine("JOIN #a");
    other.SendLine("JOIN #b");
    ASSERT_TRUE(PumpUntil([&] { return Channel("#a")->GetMemberCount() == 2 && Channel("#b")->GetMemberCount() == 2; }));
    doc->SetCurrentChannel(Channel("#b"));

    // The current window first, then the others as the next-window step visits them.
    QStringList windows;
    for (const CChannel* c : doc->GetChannels())
        if (c->IsActive())
            windows << QString::fromStdString(c->GetName());
    ASSERT_EQ(windows.size(), 4) << windows.join(QLatin1Char(',')).toStdString();
    const int at = windows.indexOf(QStringLiteral("#b"));
    const QStringList expected = windows.mid(at) + windows.mid(0, at);
    EXPECT_EQ(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,CHANNEL")), expected.join(QLatin1Char(',')));
    EXPECT_EQ(Sorted(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,USR")).split(QLatin1Char(','))),
              Sorted({"@velo", "other", "@velo", "other", "@velo"}));
    EXPECT_EQ(Sorted(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,CHANUSR")).split(QLatin1Char(','))),
              Sorted({"@velo", "other"}));
    // An advise loop on a kind gets what the last request of it computed.
    const QList<QJsonObject> out = Talk(QStringLiteral("QUERY_IRCINFO"),
                                        {QStringLiteral("advise:CHANUSR"), QStringLiteral("request:Net1,CHANUSR"),
                                         QStringLiteral("until:1")});
    ASSERT_EQ(out.size(), 3);
    const QJsonArray advised = out[2].value(QStringLiteral("advised")).toArray();
    ASSERT_GE(advised.size(), 1);
    EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString(), out[1].value(QStringLiteral("data")).toString());
    EXPECT_TRUE(out[1].value(QStringLiteral("data")).toString().contains(QStringLiteral("other")));
    // A parted channel's window stays in the list but is no longer visited.
    doc->ExecuteLine("/part #a");
    ASSERT_TRUE(PumpUntil([&] { return !Channel("#a") || !Channel("#a")->IsActive(); }));
    const QStringList after = Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("Net1,CHANNEL")).split(QLatin1Char(','));
    EXPECT_EQ(after.size(), 3) << after.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(after.first(), QStringLiteral("#b"));
    EXPECT_FALSE(after.contains(QStringLiteral("#a")));
    // Another letter case reaches no frame.
    EXPECT_EQ(Ask(QStringLiteral("QUERY_IRCINFO"), QStringLiteral("net1,CHANNEL")), QStringLiteral("<failed>"));
}

} // namespace
