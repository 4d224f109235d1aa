// The automation server as another program drives it: a Python client on the session bus
// creates an object, connects a setting to a real IRC server and hears a second client's lines
// as events; the numbering of settings by index; who may call.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <unistd.h>

#include "control/automation/vproxy.h"
#include "control/automation/vproxyfactory.h"
#include "platform/sjis.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/autopeer.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "ui/frame/veloraview.h"

namespace {

CSetting* Listed(CTestApp& app, const std::string& name)
{
    auto* s = new CSetting;
    s->Name = name;
    EXPECT_TRUE(app.m_settingList.Add(s));
    return s;
}

// Settings A, B, C; B is deleted and D added while one object lives; a second object comes
// after the deletion. Deleted indices stay used, new ones follow the count, each object keeps
// its own numbers; a name finds its index only when spelt exactly.
TEST(VProxyIndices, NumberingAcrossDeleteAndAdd)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.m_settingList.DefaultSetting = new CSetting;
    CSetting* a = Listed(app, "A");
    CSetting* b = Listed(app, "B");
    Listed(app, "C");
    CVProxyFactory factory(&app); // the setting list tells automation through it
    auto older = std::make_unique<CVProxy>(&app);
    factory.OnSettingRemoved(b);
    app.m_settingList.Delete(b);
    auto newer = std::make_unique<CVProxy>(&app);
    CSetting* d = Listed(app, "D");
    factory.OnSettingAdded(d);

    struct Case
    {
        CVProxy* proxy;
        long index;
        BOOL ok;
        std::string name;
    } cases[] = {
        {older.get(), 0, FALSE, ""},  {older.get(), 1, TRUE, "A"}, {older.get(), 2, TRUE, ""},
        {older.get(), 3, TRUE, "C"},  {older.get(), 4, TRUE, "D"}, {older.get(), 5, FALSE, ""},
        {newer.get(), 1, TRUE, "A"},  {newer.get(), 2, TRUE, "C"}, {newer.get(), 3, TRUE, "D"},
        {newer.get(), 4, FALSE, ""},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(c.proxy->GetSettingAt(c.index, name), c.ok) << c.index;
        EXPECT_EQ(name, c.ok ? c.name : "untouched") << c.index;
    }
    EXPECT_EQ(older->GetSettingCount(), 4);
    EXPECT_EQ(newer->GetSettingCount(), 3);
    EXPECT_EQ(older->FindServ("C"), 3);
    EXPECT_EQ(newer->FindServ("C"), 2);
    EXPECT_EQ(newer->FindServEx("c"), 0);
    EXPECT_EQ(newer->FindServ("Default"), 0);
    // Routing from an index ignores case: the frames' setting is found by its name in any case.
    a->Name = "a";
    EXPECT_EQ(older->FindServerSetting(1), a);
    EXPECT_EQ(older->FindServ("A"), 0);
    // Newest first: an event reaches the newer object before the older one.
    ASSERT_EQ(app.m_proxyList.size(), 2u);
    EXPECT_EQ(app.m_proxyList.front(), newer.get());
}

TEST(VProxyBus, RefusesAnAddressThatIsNotLocal)
{
    CTestApp app;
    const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=127.0.0.1,port=1");
    CVProxyFactory factory(&app);
    EXPECT_FALSE(factory.Register());
    qputenv("DBUS_SESSION_BUS_ADDRESS", old);
}

// A bus that lets every user connect, so that the server's own uid check is what refuses.
class COpenBus
{
public:
    bool Start()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        PumpUntil([&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 10000);
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return m_address.startsWith(QLatin1String("unix:"));
    }
    ~COpenBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    QString Address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

TEST(VProxyBus, CallerOfAnotherUserIsRefused)
{
    REQUIRE_DDE_PEER();
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root (setpriv)";
    REQUIRE_PROGRAM("setpriv", "util-linux");
    COpenBus bus;
    ASSERT_TRUE(bus.Start());
    ScopedVeloraHome home;
    CTestApp app;
    app.m_settingList.DefaultSetting = new CSetting;
    const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    CVProxyFactory factory(&app);
    const BOOL registered = factory.Register();
    qputenv("DBUS_SESSION_BUS_ADDRESS", old);
    ASSERT_TRUE(registered);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    CAutoPeer stranger;
    ASSERT_TRUE(stranger.Start({QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups")},
                               env));
    const QJsonObject refused = stranger.Create();
    EXPECT_EQ(refused.value(QStringLiteral("error")).toString(), QStringLiteral("org.velora.Application.Error.Refused"));
    EXPECT_EQ(factory.GetObjectCount(), 0);

    CAutoPeer own;
    ASSERT_TRUE(own.Start({}, env));
    const QString path = own.Create().value(QStringLiteral("path")).toString();
    EXPECT_TRUE(path.startsWith(QLatin1String("/Application/Proxy/")));
    EXPECT_EQ(factory.GetObjectCount(), 1);
    // Nor may it listen to our object's events.
    ASSERT_TRUE(stranger.Attach(path));
    const QJsonObject advise = stranger.Ask({{"op", "call"}, {"member", "Advise"}, {"sig", ""}});
    EXPECT_EQ(advise.value(QStringLiteral("error")).toString(), QStringLiteral("org.velora.Application.Error.Refused"));
}

class VProxyLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        REQUIRE_INSTALLED(m_irc.Start(), "ngircd", "ngircd");
        app = std::make_unique<CTestApp>();
        CSetting* net = app->AddSetting("net", false);
        net->Port = m_irc.Port();
        net->Nick = "velo";
        net->EventSwitch.bCONNECTUseFloodProtection = 0;
        app->AddSetting("spare", false);
        ASSERT_TRUE(app->InitInstance({QStringLiteral("-automation")}));
        ASSERT_NE(app->GetAutomationServer(), nullptr);
        ASSERT_TRUE(peer.Start());
        path = peer.Create().value(QStringLiteral("path")).toString();
        ASSERT_TRUE(path.startsWith(QLatin1String("/Application/Proxy/")));
    }
    void TearDown() override
    {
        peer.Close();
        if (app)
            app->ExitInstance();
        app.reset();
    }
    bool Connected()
    {
        return PumpUntil([&] { return peer.Call(QStringLiteral("IsConnect"), QStringLiteral("i"), {1}) == QJsonArray{true}; },
                         10000);
    }

    CNgircdPeer m_irc;
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    CAutoPeer peer;
    QString path;
};

TEST_F(VProxyLive, ConnectsJoinsAndHearsTheOtherClientUntilASwitchGoesOff)
{
    EXPECT_EQ(peer.Call(QStringLiteral("GetSettingCount"), QString()), (QJsonArray{2}));
    EXPECT_EQ(peer.Call(QStringLiteral("GetSettingAt"), QStringLiteral("i"), {1}), (QJsonArray{true, "net"}));
    EXPECT_EQ(peer.Call(QStringLiteral("GetSettingAt"), QStringLiteral("i"), {3}), (QJsonArray{false, ""}));
    EXPECT_EQ(peer.Call(QStringLiteral("GetVersion"), QString()), (QJsonArray{true, "1.0f5R"}));
    // Not connected yet: the IRC members refuse.
    EXPECT_EQ(peer.Call(QStringLiteral("Join"), QStringLiteral("is"), {1, "#test"}), QJsonArray{false});
    for (const char* s : {"MessageEvent", "IRCEvent", "NumericMessageEvent"})
        ASSERT_TRUE(peer.Set(QLatin1String(s), 1));
    // Written, never read.
    EXPECT_EQ(peer.Ask({{"op", "get"}, {"prop", "MessageEvent"}}).value(QStringLiteral("value")).toInt(), 0);

    EXPECT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());
    EXPECT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{false}); // already
    EXPECT_EQ(peer.Call(QStringLiteral("Join"), QStringLiteral("is"), {1, "#test"}), QJsonArray{true});
    // The names reply ends with numeric 366.
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("NumericMessageEvent"),
                                   [](const QJsonArray& a) { return a[0] == "net" && a[1] == 366; }));

    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    other.SendLine("JOIN #test");
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("IRCEvent"), [](const QJsonArray& a) {
        return a[1] == 5 && a[2].toString().startsWith(QLatin1String("other ")) && a[2].toString().endsWith(QLatin1String(" #test"));
    }));
    other.SendLine("PRIVMSG #test :hello there");
    other.SendLine("NOTICE #test :a note");
    const auto message = [](const char* text, int kind) {
        return [=](const QJsonArray& a) {
            return a.size() == 6 && a[0] == "net" && a[1] == "#test" && a[2] == "other" &&
                   a[3].toString().contains(QLatin1Char('@')) && a[4] == kind && a[5] == text;
        };
    };
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("MessageEvent"), message("hello there", 0)));
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("MessageEvent"), message("a note", 1)));

    // Off: the message goes unheard, while the IRC events still come (in order, so the PART
    // arriving shows the message was handled before).
    ASSERT_TRUE(peer.Set(QStringLiteral("MessageEvent"), 0));
    other.SendLine("PRIVMSG #test :unheard");
    other.SendLine("PART #test :bye now");
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("IRCEvent"), [](const QJsonArray& a) {
        return a[1] == 10 && a[2].toString().startsWith(QLatin1String("other ")) && a[2].toString().endsWith(QLatin1String(" #test bye now"));
    }));
    for (const QJsonObject& s : peer.Signals())
        EXPECT_NE(s.value(QStringLiteral("args")).toArray().last(), QJsonValue("unheard"));

    EXPECT_EQ(peer.Call(QStringLiteral("PrivMessage"), QStringLiteral("iss"), {1, "other", "hi back"}), QJsonArray{true});
    EXPECT_FALSE(other.WaitForLine("PRIVMSG other :hi back").empty());
}

// The other members on a joined channel with a second user, then the window, setting and
// disconnect members; CTCP and window events with their arrays.
TEST_F(VProxyLive, MembersAnswerFromTheConnectionAndItsFrames)
{
    for (const char* s : {"CTCPMessageEvent", "VeloraEvent"})
        ASSERT_TRUE(peer.Set(QLatin1String(s), 1));
    ASSERT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    other.SendLine("JOIN #test");
    ASSERT_FALSE(other.WaitForLine("JOIN").empty());
    ASSERT_EQ(peer.Call(QStringLiteral("Join"), QStringLiteral("is"), {1, "#test"}), QJsonArray{true});
    QJsonArray users;
    ASSERT_TRUE(PumpUntil([&] {
        users = peer.Call(QStringLiteral("GetChanUserList"), QStringLiteral("is"), {1, "#TEST"});
        return users.size() == 3 && users[0] == true;
    }));
    EXPECT_EQ(users[2], 2);
    const QStringList members = users[1].toString().split(QLatin1Char(' '));
    EXPECT_TRUE(members.contains(QStringLiteral("@other"))) << users[1].toString().toStdString();
    EXPECT_TRUE(members.contains(QStringLiteral("velo"))) << users[1].toString().toStdString();
    EXPECT_EQ(peer.Call(QStringLiteral("GetChanUserList"), QStringLiteral("is"), {1, "#none"}).first(), false);
    const QJsonArray channels = peer.Call(QStringLiteral("GetChanList"), QStringLiteral("i"), {1});
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[0], true);
    EXPECT_TRUE(channels[1].toString().split(QLatin1Char(' ')).contains(QStringLiteral("#test")));
    EXPECT_EQ(peer.Call(QStringLiteral("GetServList"), QString()), (QJsonArray{true, "net", 1}));

    other.SendLine("PRIVMSG velo :\x01VERSION\x01");
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("CTCPMessageEvent"), [](const QJsonArray& a) {
        return a.size() == 6 && a[0] == "net" && a[1] == "velo" && a[2] == "other" && a[4] == 0 && a[5] == "VERSION";
    }));
    CVeloraView* frame = app->GetConnectionFrames().front();
    frame->resize(frame->width() + 40, frame->height() + 30);
    EXPECT_TRUE(peer.WaitForSignal(QStringLiteral("VeloraEvent"), [](const QJsonArray& a) {
        return a.size() == 3 && a[0] == "net" && a[1] == "SIZE" && a[2].toArray().size() == 5;
    }));

    // Windows: shown for the setting, then every one hidden.
    peer.Call(QStringLiteral("ShowWndEx"), QStringLiteral("i"), {1});
    EXPECT_EQ(peer.Call(QStringLiteral("IsShowWnd"), QStringLiteral("i"), {1}), QJsonArray{true});
    peer.Call(QStringLiteral("HideWnd"), QString());
    EXPECT_EQ(peer.Call(QStringLiteral("IsShowWnd"), QStringLiteral("i"), {0}), QJsonArray{false});

    // A setting made over automation without saving: numbered by this object at once.
    const QJsonArray made = peer.Call(QStringLiteral("SetServdata"), QStringLiteral("ssissssn"),
                                      {"made", "127.0.0.1", 6667, "nick", "", "Real", "a@b", 0});
    EXPECT_EQ(made, QJsonArray{3});
    EXPECT_EQ(peer.Call(QStringLiteral("FindServ"), QStringLiteral("s"), {"made"}), QJsonArray{3});
    ASSERT_NE(app->m_settingList.FindByName("made"), nullptr);
    EXPECT_EQ(app->m_settingList.FindByName("made")->Temporary, 1);
    EXPECT_EQ(peer.Call(QStringLiteral("SetServdata"), QStringLiteral("ssissssn"),
                        {"MADE", "127.0.0.1", 6667, "nick", "", "Real", "a@b", 1}),
              QJsonArray{0});

    EXPECT_EQ(peer.Call(QStringLiteral("DisConnect"), QStringLiteral("i"), {1}), QJsonArray{true});
    // The setting counts as unconnected at once: the IRC members refuse.
    EXPECT_EQ(peer.Call(QStringLiteral("Join"), QStringLiteral("is"), {1, "#other"}), QJsonArray{false});
    EXPECT_EQ(peer.Call(QStringLiteral("DisConnect"), QStringLiteral("i"), {1}), QJsonArray{false});
}

TEST_F(VProxyLive, StatusArraysAndTheOneDimensionCheck)
{
    const QJsonObject window{{"array", QJsonArray{"a", "b", "c", "d", "e", "kept"}}, {"type", "v"}};
    // Not connected: FALSE before any array check.
    EXPECT_EQ(peer.Call(QStringLiteral("GetVeloraStatus"), QStringLiteral("isiv"), {1, "WINDOW", 0, window}).first(), false);
    ASSERT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());

    QJsonArray out = peer.Call(QStringLiteral("GetVeloraStatus"), QStringLiteral("isiv"), {1, "window", 0, window});
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], true);
    EXPECT_EQ(out[1], 5);
    const QJsonArray values = out[2].toArray();
    ASSERT_EQ(values.size(), 6);
    EXPECT_TRUE(values[0].isDouble()); // the show state, as a long
    EXPECT_EQ(values[5], "kept");

    // Lower bound 1: element 1 takes value 1 (the left edge); the show state goes nowhere.
    out = peer.Call(QStringLiteral("GetCStatus"), QStringLiteral("isiv"),
                    {1, "WINDOW", 0, QJsonObject{{"array", QJsonArray{"x", "x", "x", "x", "x"}}, {"type", "v"}, {"lower", 1}}});
    ASSERT_EQ(out.size(), 3);
    const QJsonArray shifted = out[2].toObject().value(QStringLiteral("struct")).toArray();
    ASSERT_EQ(shifted.size(), 2);
    EXPECT_EQ(shifted[0], 1);
    EXPECT_EQ(shifted[1].toArray().size(), 5);
    EXPECT_EQ(shifted[1].toArray()[4], "x");

    // A string array cannot take the window's longs.
    EXPECT_EQ(peer.Call(QStringLiteral("GetVeloraStatus"), QStringLiteral("isiv"),
                        {1, "WINDOW", 0, QJsonObject{{"array", QJsonArray{"a"}}, {"type", "s"}}})
                  .first(),
              false);

    for (const char* item : {"WINDOW", "URL", "nothing"}) {
        const QJsonObject twoDims{{"array", QJsonArray{1, 2}}, {"type", "i"}, {"dims", 2}};
        const QJsonObject e = peer.Ask(
            {{"op", "call"}, {"member", "GetVeloraStatus"}, {"sig", "isiv"}, {"args", QJsonArray{1, item, 0, twoDims}}});
        EXPECT_EQ(e.value(QStringLiteral("error")).toString(), QStringLiteral("org.velora.Application.Error.Code1002")) << item;
        EXPECT_EQ(e.value(QStringLiteral("text")).toString(),
                  QStringLiteral("Type Mismatch in Parameter. Pass a one-dimensional array"));
    }
    // Wrong argument types are refused before the member runs.
    const QJsonObject wrong =
        peer.Ask({{"op", "call"}, {"member", "Join"}, {"sig", "ss"}, {"args", QJsonArray{"1", "#test"}}});
    EXPECT_EQ(wrong.value(QStringLiteral("error")).toString(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

// Other clients of ours hear an object's events once they advise it: every sink in the order it
// came, the creator first, until it unadvises or leaves the bus.
TEST_F(VProxyLive, AdvisedClientsHearTheEventsInTheOrderTheyCame)
{
    CAutoPeer monitor;
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(monitor.Ask({{"op", "monitor"}}).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(peer.Set(QStringLiteral("ScriptEvent"), 1));
    ASSERT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());
    CAutoPeer other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(other.Attach(path));
    const QString creatorName = peer.BusName();
    const QString otherName = other.BusName();
    ASSERT_FALSE(otherName.isEmpty());

    // ScriptEvent carries the value of /comresult last.
    const auto raise = [&](const QString& value) {
        return peer.Call(QStringLiteral("ExecScript"), QStringLiteral("is"), {1, QStringLiteral("/comresult ") + value}) ==
               (QJsonArray{true, value});
    };
    const auto heard = [](CAutoPeer& client, const QString& value) {
        return client.WaitForSignal(QStringLiteral("ScriptEvent"), [&](const QJsonArray& a) { return a.size() == 5 && a[4] == value; });
    };
    // A client's values so far; a value sent to it before a later one it heard is among them.
    const auto values = [](CAutoPeer& client) {
        QStringList out;
        for (const QJsonObject& s : client.Signals())
            out << s.value(QStringLiteral("args")).toArray().last().toString();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const auto unadvise = [](CAutoPeer& client, const QJsonValue& cookie) {
        const QJsonObject a = client.Ask({{"op", "call"}, {"member", "Unadvise"}, {"sig", "u"}, {"args", QJsonArray{cookie}}});
        return a.contains(QStringLiteral("error")) ? a.value(QStringLiteral("error")).toString() : QStringLiteral("ok");
    };

    ASSERT_TRUE(raise(QStringLiteral("one")));
    ASSERT_TRUE(heard(peer, QStringLiteral("one")));
    const QJsonArray cookie = other.Call(QStringLiteral("Advise"), QString());
    ASSERT_EQ(cookie.size(), 1);
    EXPECT_GT(cookie[0].toInt(), 1); // the creator's sink is 1
    EXPECT_EQ(other.Call(QStringLiteral("Advise"), QString()), cookie); // one sink per client
    ASSERT_TRUE(raise(QStringLiteral("two")));
    EXPECT_TRUE(heard(other, QStringLiteral("two")));
    EXPECT_EQ(values(other), "two");

    EXPECT_EQ(unadvise(other, cookie[0]), QStringLiteral("ok"));
    EXPECT_EQ(unadvise(other, cookie[0]), QStringLiteral("org.velora.Application.Error.NoConnection"));
    ASSERT_TRUE(raise(QStringLiteral("three")));
    ASSERT_TRUE(heard(peer, QStringLiteral("three")));
    const QJsonArray again = other.Call(QStringLiteral("Advise"), QString());
    ASSERT_EQ(again.size(), 1);
    EXPECT_NE(again, cookie);
    ASSERT_TRUE(raise(QStringLiteral("four")));
    EXPECT_TRUE(heard(other, QStringLiteral("four")));
    EXPECT_TRUE(heard(peer, QStringLiteral("four")));
    EXPECT_EQ(values(other), "two four");
    EXPECT_EQ(values(peer), "one two three four");

    // As the bus routed them: each event to the creator first, then to the other sink.
    QStringList routed;
    PumpUntil([&] {
        routed.clear();
        for (const QJsonObject& s : monitor.Signals()) {
            const QString to = s.value(QStringLiteral("destination")).toString();
            routed << (to == creatorName ? QStringLiteral("creator ") : to == otherName ? QStringLiteral("other ") : to) +
                          s.value(QStringLiteral("args")).toArray().last().toString();
        }
        return routed.size() >= 6;
    });
    EXPECT_EQ(routed.join(QStringLiteral(", ")).toStdString(),
              "creator one, creator two, other two, creator three, creator four, other four");

    // A sink that leaves the bus is dropped: its cookie is gone once the bus knows.
    other.Kill();
    ASSERT_TRUE(PumpUntil([&] {
        return peer.Ask({{"op", "owned"}, {"name", otherName}}).value(QStringLiteral("owned")) == false;
    }));
    EXPECT_EQ(unadvise(peer, again[0]), QStringLiteral("org.velora.Application.Error.NoConnection"));
    EXPECT_EQ(app->GetAutomationServer()->GetObjectCount(), 1);
}

// The registrations take no service: each gives back the one it registered, generated, read
// from the header or freed from a taken one.
TEST_F(VProxyLive, ScriptRegistrationsGiveBackTheirService)
{
    ASSERT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());
    const QString body = QStringLiteral("{\r\n/Function\r\n{\r\n/f\r\n{\r\n}\r\n}\r\n}\r\n");
    const auto script = [&](const char* service) { return QStringLiteral("/Service %1\r\n").arg(QLatin1String(service)) + body; };

    const QJsonArray func = peer.Call(QStringLiteral("RegScriptFunc"), QStringLiteral("is"), {1, "/f\r\n{\r\n}\r\n"});
    EXPECT_EQ(func, (QJsonArray{true, "_vlapi_tmp_service_0"}));
    EXPECT_EQ(peer.Call(QStringLiteral("DelScriptFunc"), QStringLiteral("is"), {1, "_vlapi_tmp_service_0"}), QJsonArray{true});

    EXPECT_EQ(peer.Call(QStringLiteral("RegScript"), QStringLiteral("isb"), {1, script("Reg"), false}), (QJsonArray{true, "Reg"}));
    const QJsonArray freed = peer.Call(QStringLiteral("RegScript"), QStringLiteral("isb"), {1, script("Reg"), false});
    ASSERT_EQ(freed.size(), 2);
    EXPECT_TRUE(freed[1].toString().startsWith(QLatin1String("Reg_"))) << freed[1].toString().toStdString();
    EXPECT_EQ(peer.Call(QStringLiteral("ChkServiceName"), QStringLiteral("is"), {1, freed[1]}), QJsonArray{true});

    // A part that is not the last registers nothing yet.
    EXPECT_EQ(peer.Call(QStringLiteral("RegScriptEx"), QStringLiteral("iiisb"), {1, 1, 2, "/Service Ex\r\n", false}),
              (QJsonArray{true, ""}));
    EXPECT_EQ(peer.Call(QStringLiteral("RegScriptEx"), QStringLiteral("iiisb"), {1, 2, 2, body, false}),
              (QJsonArray{true, "Ex"}));

    QFile own(home.path() + QStringLiteral("/own.vsf"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(script("Own").toUtf8());
    own.close();
    EXPECT_EQ(peer.Call(QStringLiteral("RegScriptFile"), QStringLiteral("isn"), {1, own.fileName(), 0}), (QJsonArray{true, "Own"}));
    EXPECT_EQ(peer.Call(QStringLiteral("RegScriptFile"), QStringLiteral("isn"), {1, home.path() + QStringLiteral("/none.vsf"), 0}),
              (QJsonArray{false, ""}));
}

// The creator vanishes without a word: its object ends (final release) and its temporary
// script goes with it.
TEST_F(VProxyLive, KilledClientEndsItsObject)
{
    ASSERT_EQ(app->GetAutomationServer()->GetObjectCount(), 1);
    ASSERT_EQ(peer.Call(QStringLiteral("Connect"), QStringLiteral("i"), {1}), QJsonArray{true});
    ASSERT_TRUE(Connected());
    const QJsonArray reg = peer.Call(QStringLiteral("RegScript"), QStringLiteral("isb"),
                                     {1, "/Service Tmp\r\n{\r\n/Function\r\n{\r\n/hello\r\n{\r\n}\r\n}\r\n}\r\n", false});
    ASSERT_EQ(reg.size(), 2);
    ASSERT_EQ(reg[0], true);
    const QJsonArray file = peer.Call(QStringLiteral("GetScriptFile"), QStringLiteral("is"), {1, reg[1]});
    ASSERT_EQ(file.size(), 2);
    ASSERT_EQ(file[0], true);
    const QString path = file[1].toString();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

    ASSERT_EQ(app->m_proxyList.size(), 1u);
    CAutoPeer second;
    ASSERT_TRUE(second.Start());
    ASSERT_FALSE(second.Create().isEmpty());
    EXPECT_EQ(app->m_proxyList.size(), 2u);
    ASSERT_TRUE(second.Ask({{"op", "release"}}).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(app->m_proxyList.size(), 1u);
    EXPECT_EQ(app->GetAutomationServer()->GetKnownCallerCount(), 2u);
    peer.Kill();
    EXPECT_TRUE(PumpUntil([&] { return app->GetAutomationServer()->GetObjectCount() == 0; }));
    EXPECT_TRUE(app->m_proxyList.empty());
    EXPECT_FALSE(QFile::exists(path));
    // Neither client is remembered once it has left the bus.
    second.Close();
    EXPECT_TRUE(PumpUntil([&] { return app->GetAutomationServer()->GetKnownCallerCount() == 0; }));
}

// What the session bus starts for a client: the program for automation, without a window.
VELORA_TEST_CHILD(AutomationServer)
{
    CVeloraApp app;
    QObject::connect(&app, &CVeloraApp::lastFrameClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!app.InitInstance({QStringLiteral("-automation")}))
        return 1;
    QCoreApplication::exec();
    app.ExitInstance();
    return 0;
}

// A bus of its own around the client that reads the activation file of this test program, and
// the program that bus starts: ended with the test whatever happens, so that it never outlives
// the test holding the test's output open.
class VProxyActivation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        const BOOL written = WriteAutomationServiceFile(QStringToSjis(QCoreApplication::applicationFilePath()));
        qputenv("XDG_DATA_HOME", old);
        ASSERT_TRUE(written);
        // The program the bus starts gets the bus's environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("VELORA_HOME"), home.path());
        env.insert(QLatin1String(kTestChildVariable), QStringLiteral("AutomationServer"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_TRUE(client.Start({QStringLiteral("dbus-run-session"), QStringLiteral("--")}, env));
    }
    void TearDown() override
    {
        client.Close();
        if (m_pid > 0 && !Gone())
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    }
    // Learns which process owns the name now (the one the bus started).
    void NoteServer()
    {
        m_pid = static_cast<qint64>(client.Ask({{"op", "pid"}, {"name", "org.velora.Application"}})
                                        .value(QStringLiteral("pid"))
                                        .toDouble());
    }
    // The started program has ended (not our child: a zombie left to its new parent counts).
    bool Gone() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        return close < 0 || line.mid(close + 2, 1) == "Z";
    }

    QTemporaryDir data, home;
    CAutoPeer client;
    qint64 m_pid = 0;
};

TEST_F(VProxyActivation, TheBusStartsTheProgramWithoutAWindowForAClient)
{
    // The client's first call starts the program: that call must find the object.
    const QJsonObject created = client.Create(30000);
    NoteServer();
    ASSERT_TRUE(created.value(QStringLiteral("path")).toString().startsWith(QLatin1String("/Application/Proxy/")))
        << QJsonDocument(created).toJson().toStdString();
    EXPECT_GT(m_pid, 0);
    EXPECT_EQ(client.Call(QStringLiteral("GetVersion"), QString()), (QJsonArray{true, "1.0f5R"}));
    EXPECT_EQ(client.Call(QStringLiteral("IsShowWnd"), QStringLiteral("i"), {0}), QJsonArray{false});
    ASSERT_TRUE(client.Ask({{"op", "release"}}).value(QStringLiteral("ok")).toBool());
    // With its last object gone the program ends and gives the name back.
    EXPECT_TRUE(PumpUntil([&] {
        return client.Ask({{"op", "owned"}, {"name", "org.velora.Application"}}).value(QStringLiteral("owned")) == false;
    }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return Gone(); }, 15000));
}

TEST_F(VProxyActivation, AProgramThatHoldsNoObjectEndsWithItsBus)
{
    ASSERT_TRUE(client.Ask({{"op", "activate"}, {"name", "org.velora.Application"}}, 30000)
                    .value(QStringLiteral("ok"))
                    .toBool());
    NoteServer();
    ASSERT_GT(m_pid, 0);
    ASSERT_FALSE(Gone());
    // The client goes, and its bus with it: nobody can reach the program any more.
    client.Close();
    EXPECT_TRUE(PumpUntil([&] { return Gone(); }, 15000));
}

TEST(VProxyServiceFile, NamesTheProgramForActivation)
{
    QTemporaryDir data;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_TRUE(WriteAutomationServiceFile("/opt/my velora/velora"));
    QFile f(data.filePath(QStringLiteral("dbus-1/services/org.velora.Application.service")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[D-BUS Service]\nName=org.velora.Application\nExec=\"/opt/my velora/velora\" -automation\n"));
    qputenv("XDG_DATA_HOME", old);
}

} // namespace
