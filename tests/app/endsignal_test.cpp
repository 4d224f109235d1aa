// SIGTERM, SIGINT and SIGHUP end the program as a clean exit does, whatever is open: the program
// runs as a child of the test, the test sends the signal once the child shows what it waits in,
// then reads the settings the child left behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "app/veloraapp.h"
#include "control/automation/vproxyfactory.h"
#include "document/hitlist.h"
#include "document/veloradoc.h"
#include "platform/registry.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/peers/autopeer.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 420;

// Tells the test, one line on stdout, each window that the child shows.
class CShownReporter : public QObject
{
protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::Show && obj->isWidgetType() && static_cast<QWidget*>(obj)->isWindow()) {
            std::printf("shown %s\n", obj->metaObject()->className());
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace

// The program with the settings the test stored. VELORA_TEST_SCENE says what it does once it
// runs: "hits" closes its frame, which shows the keyword hits; "box" closes all, which asks
// once; anything else waits.
VELORA_TEST_CHILD(EndingProgram)
{
    const QString scene = qEnvironmentVariable("VELORA_TEST_SCENE");
    CShownReporter reporter;
    qApp->installEventFilter(&reporter);
    CVeloraApp app;
    // Once every link is up: a connection reloads the scripts, which clears their variables.
    QTimer ready;
    ready.setInterval(10);
    QObject::connect(&ready, &QTimer::timeout, &app, [&app, &ready, scene] {
        for (CVeloraView* f : app.m_frameList) {
            const CVeloraDoc* doc = f->GetActiveDocument();
            if (f->m_pSetting && f->m_pSetting->Connected && doc && doc->GetConnectionState() != DOCSTATE_CONNECTED)
                return;
        }
        ready.stop();
        // What a clean exit has to save: a changed setting, the layout, the scripts' variables.
        for (CVeloraView* f : app.m_frameList) {
            f->resize(kFrameWidth, kFrameHeight);
            if (f->m_pSetting) {
                f->m_pSetting->RealName = "changed " + f->m_pSetting->Name;
                f->m_pSetting->Changed = 1;
            }
            if (CVeloraDoc* doc = f->GetActiveDocument())
                doc->GetVarTable().SetGlobal("%kept", "yes");
        }
        CVeloraView* frame = app.GetCurrentFrame();
        if (scene == QLatin1String("hits") && frame && frame->GetActiveDocument()) {
            auto* hit = new CHitRecord;
            hit->m_strWhere = "#chan";
            hit->m_strWho = "someone";
            hit->m_strHitLine = "a keyword";
            frame->GetActiveDocument()->AddHit(hit);
            frame->close();
        } else if (scene == QLatin1String("box")) {
            app.OnAppExit();
        }
        std::printf("running\n");
        std::fflush(stdout);
    });
    ready.start();
    const int rc = app.Exec({});
    qApp->removeEventFilter(&reporter);
    return rc;
}

namespace {

// An IRC server that takes the link, says nothing, and ends the link at the client's QUIT.
class CQuietServer : public QTcpServer
{
public:
    CQuietServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_received += s->readAll().toUpper();
                    if (m_received.contains("QUIT"))
                        s->disconnectFromHost();
                });
            }
        });
    }
    QByteArray m_received;
};

class EndSignalTest : public ::testing::Test
{
protected:
    // Settings in the store of the child's folder: each connects at start to the quiet server.
    void StoreSettings(std::initializer_list<const char*> names)
    {
        home.reset(); // gives the environment back first
        home = std::make_unique<ScopedVeloraHome>();
        CSettingList list;
        list.Load();
        for (const char* n : names) {
            auto* s = new CSetting;
            s->CopyAsNew(list.DefaultSetting);
            s->Name = n;
            s->HostName = "127.0.0.1";
            s->Port = irc.serverPort();
            s->Nick = "tester";
            s->RealName = "Test User";
            s->AutoConnectOnBoot = 1;
            s->Changed = 1;
            ASSERT_TRUE(list.Add(s));
        }
        ASSERT_TRUE(list.SaveAll());
        RegCloseHive();
    }
    void Start(const char* scene)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("VELORA_HOME"), home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("VELORA_TEST_SCENE"), QLatin1String(scene));
        out.clear();
        err.clear();
        irc.m_received.clear();
        child = std::make_unique<QProcess>();
        StartTestChild(*child, "EndingProgram", env);
        ASSERT_TRUE(child->waitForStarted(10000));
    }
    // The child's output so far holds the line.
    bool WaitForLine(const QByteArray& line, int timeoutMs = 20000)
    {
        return PumpUntil([&] {
            out += child->readAllStandardOutput();
            return out.contains(line + '\n') || child->state() == QProcess::NotRunning;
        }, timeoutMs) && out.contains(line + '\n');
    }
    // Sends the signal: success when the child ends by itself in time, as a clean exit does
    // (a normal exit with status 0).
    ::testing::AssertionResult EndsCleanlyOn(int sig)
    {
        ::kill(static_cast<pid_t>(child->processId()), sig);
        const bool ended = PumpUntil([&] { return child->state() == QProcess::NotRunning; }, 20000);
        if (!ended) {
            child->kill();
            child->waitForFinished(5000);
        }
        out += child->readAllStandardOutput();
        err = child->readAllStandardError();
        if (!ended)
            return ::testing::AssertionFailure() << "still running: " << out.toStdString();
        if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
            return ::testing::AssertionFailure() << "ended with " << child->exitCode()
                                                 << (child->exitStatus() == QProcess::NormalExit ? "" : " (killed)") << ": "
                                                 << err.toStdString();
        return ::testing::AssertionSuccess();
    }
    // What the child saved: each setting's full name and frame size, and the common script's
    // variables.
    void ExpectSaved(std::initializer_list<const char*> names)
    {
        RegCloseHive();
        CSettingList list;
        list.Load();
        for (const char* n : names) {
            const CSetting* s = list.FindByName(n);
            ASSERT_NE(s, nullptr) << n;
            EXPECT_EQ(s->RealName, std::string("changed ") + n);
            EXPECT_EQ(s->Width, kFrameWidth) << n;
            EXPECT_EQ(s->Height, kFrameHeight) << n;
        }
        QFile common(home->path() + QStringLiteral("/gscript.vsf"));
        ASSERT_TRUE(common.open(QIODevice::ReadOnly)) << "the scripts' variables were not written";
        EXPECT_TRUE(common.readAll().contains("%kept"));
    }

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    CQuietServer irc;
    std::unique_ptr<ScopedVeloraHome> home;
    std::unique_ptr<QProcess> child;
    QByteArray out, err;
};

// The signal comes while the keyword hits are shown on closing a connected frame: no list stays,
// no exit question follows.
TEST_F(EndSignalTest, EndsInTheKeywordHitsShownOnClose)
{
    for (int sig : kSignals) {
        SCOPED_TRACE(strsignal(sig));
        StoreSettings({"one"});
        Start("hits");
        ASSERT_TRUE(WaitForLine("shown CKeywordHitDlg")) << out.toStdString();
        ASSERT_TRUE(EndsCleanlyOn(sig));
        EXPECT_FALSE(out.contains("shown CExitConfirmDlg"));
        ExpectSaved({"one"});
    }
}

// The signal comes while closing all asks its one question.
TEST_F(EndSignalTest, EndsInTheQuestionOfClosingAll)
{
    for (int sig : kSignals) {
        SCOPED_TRACE(strsignal(sig));
        StoreSettings({"one", "two"});
        Start("box");
        ASSERT_TRUE(WaitForLine("shown QMessageBox")) << out.toStdString();
        ASSERT_TRUE(EndsCleanlyOn(sig));
        // The question was the only window besides the frames.
        EXPECT_EQ(out.count("shown QMessageBox"), 1);
        ExpectSaved({"one", "two"});
    }
}

// Another program holds an automation object (with a temporary script in a connected frame):
// the object does not keep the program, and its final release still happens.
TEST_F(EndSignalTest, EndsWhileAnotherProgramHoldsAnObject)
{
    REQUIRE_DDE_PEER();
    for (int sig : kSignals) {
        SCOPED_TRACE(strsignal(sig));
        StoreSettings({"one"});
        Start("wait");
        ASSERT_TRUE(WaitForLine("running")) << out.toStdString();
        CAutoPeer client;
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(PumpUntil([&] {
            return client.Ask({{"op", "owned"}, {"name", kAutomationService}}).value(QStringLiteral("owned")).toBool();
        }, 20000));
        ASSERT_FALSE(client.Create().value(QStringLiteral("path")).toString().isEmpty());
        const QJsonArray reg = client.Call(QStringLiteral("RegScript"), QStringLiteral("isb"),
                                           {1, "/Service Tmp\r\n{\r\n/Function\r\n{\r\n/hi\r\n{\r\n}\r\n}\r\n}\r\n", false});
        ASSERT_EQ(reg.size(), 2);
        const QJsonArray file = client.Call(QStringLiteral("GetScriptFile"), QStringLiteral("is"), {1, reg[1]});
        ASSERT_EQ(file.size(), 2);
        const QString temp = file[1].toString();
        ASSERT_TRUE(QFile::exists(temp)) << temp.toStdString();

        ASSERT_TRUE(EndsCleanlyOn(sig));
        EXPECT_FALSE(QFile::exists(temp));
        EXPECT_FALSE(client.Ask({{"op", "owned"}, {"name", kAutomationService}}).value(QStringLiteral("owned")).toBool());
        ExpectSaved({"one"});
        client.Close();
    }
}

// A store that cannot be written: the exit still ends, and says on stderr what was not saved.
TEST_F(EndSignalTest, ASaveThatFailsIsToldOnStderr)
{
    home = std::make_unique<ScopedVeloraHome>();
    // The hive's name is taken by a folder: not even root can write it.
    ASSERT_TRUE(QDir().mkpath(home->path() + QStringLiteral("/registry.db")));
    Start("wait");
    ASSERT_TRUE(WaitForLine("running")) << out.toStdString();
    ASSERT_TRUE(EndsCleanlyOn(SIGTERM));
    EXPECT_TRUE(err.contains("velora: ") && err.contains("registry.db")) << err.toStdString();
}

} // namespace
