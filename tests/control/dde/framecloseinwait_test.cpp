// A frame that another program closes (SCRIPTEXEC_DISCONNECT) while a script of it waits for a
// DDE server that turns every connect down: the wait ends at once, the program goes on, and
// whoever ran the script (the frame itself, an automation client, a DDE query) gets its
// failure answer.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <gtest/gtest.h>

#include "control/dde/scriptddebridge.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "script/interp/scriptstatus.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/autopeer.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// The connect attempts a wait would make without the close, two seconds apart: a wait that
// ends within half that time ended because the frame went.
constexpr int kRetries = 30;
constexpr qint64 kFullWaitMs = kRetries * 2000;
const char kWaitingLine[] = "/comresult $dderequest(PyRefuse,Data,Value)";

class FrameClosedWhileItsScriptWaits : public ::testing::Test
{
protected:
    void Start(bool connected)
    {
        REQUIRE_DDE_PEER();
        if (connected)
            REQUIRE_INSTALLED(m_irc.Start(), "ngircd", "ngircd");
        ASSERT_TRUE(m_refusing.StartServer(QStringLiteral("PyRefuse"), QStringLiteral("Data"), {QStringLiteral("--refuse")}));
        app = std::make_unique<CTestApp>();
        CSetting* net = app->AddSetting("Net1", connected, connected);
        net->Port = m_irc.Port();
        net->EventSwitch.bCONNECTUseFloodProtection = 0;
        ASSERT_TRUE(app->InitInstance({}));
        if (!CVeloraApp::GetDdeServer())
            GTEST_SKIP() << "the DDE service starts once per process: run each test on its own (ctest does)";
        ASSERT_EQ(app->GetConnectionFrames().size(), 1u);
        frame = app->GetConnectionFrames().front();
        CVeloraDoc* doc = frame->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        auto* bridge = dynamic_cast<CScriptDdeBridge*>(doc->GetDdeClient());
        ASSERT_NE(bridge, nullptr);
        bridge->GetClient().m_nRetryCount = kRetries;
        if (connected)
            ASSERT_TRUE(PumpUntil([&] { return doc->GetSession() && doc->GetSession()->IsRegistered(); }, 10000));
        // The first refused attempt means the script waits: another program closes the frame.
        m_refusing.WhenCalled(QStringLiteral("Connect"), [this] {
            m_closer = CDdePeer::StartClient(QStringLiteral("VELORA"), {QStringLiteral("connect:SCRIPTEXEC_DISCONNECT"),
                                                                         QStringLiteral("exec:Net1")});
        });
        m_clock.start();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }
    // The frame went, by the other program's execute, within half the wait.
    void ExpectClosedEarly()
    {
        EXPECT_LT(m_clock.elapsed(), kFullWaitMs / 2);
        EXPECT_TRUE(frame.isNull());
        ASSERT_TRUE(m_closer);
        const QList<QJsonObject> out = CDdePeer::FinishClient(*m_closer);
        ASSERT_EQ(out.size(), 2);
        EXPECT_TRUE(out[1].value(QStringLiteral("ok")).toBool());
        int attempts = 0;
        for (const QJsonObject& line : m_refusing.Lines())
            attempts += line.value(QStringLiteral("call")).toString() == QLatin1String("Connect");
        EXPECT_LT(attempts, kRetries + 1);
        // The program goes on: a new frame runs lines as ever.
        CVeloraView* next = app->OpenDdeConnection(app->m_settingList.GetAt(0));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetActiveDocument()->ExecuteCommand("%alive = yes", std::string()), SCRIPT_OK);
    }

    CNgircdPeer m_irc;
    CDdePeer m_refusing;
    std::unique_ptr<QProcess> m_closer;
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    QPointer<CVeloraView> frame;
    QElapsedTimer m_clock;
};

TEST_F(FrameClosedWhileItsScriptWaits, TheFramesOwnLineEndsWithAnError)
{
    Start(false);
    if (HasFatalFailure() || IsSkipped())
        return;
    // The call returns into a document that is gone: only its status is looked at.
    EXPECT_EQ(frame->GetActiveDocument()->ExecuteCommand(kWaitingLine, std::string()), SCRIPT_ERROR);
    ExpectClosedEarly();
}

TEST_F(FrameClosedWhileItsScriptWaits, AnAutomationClientGetsAnEmptyResult)
{
    Start(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    CAutoPeer automation;
    ASSERT_TRUE(automation.Start());
    ASSERT_FALSE(automation.Create().value(QStringLiteral("path")).toString().isEmpty());
    EXPECT_EQ(automation.Call(QStringLiteral("ExecScriptEx"), QStringLiteral("is"),
                              {1, QString::fromLatin1(kWaitingLine)}, static_cast<int>(kFullWaitMs)),
              (QJsonArray{QString()}));
    ExpectClosedEarly();
    // The object still answers.
    EXPECT_EQ(automation.Call(QStringLiteral("GetSettingCount"), QString()), (QJsonArray{1}));
    automation.Close();
}

TEST_F(FrameClosedWhileItsScriptWaits, AScriptQueryFails)
{
    Start(false);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORA"),
        {QStringLiteral("connect:QUERY_SCRIPT"), QStringLiteral("request:S,Net1,") + QLatin1String(kWaitingLine)},
        static_cast<int>(kFullWaitMs));
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[1].contains(QStringLiteral("error"))) << QJsonDocument(out[1]).toJson().toStdString();
    ExpectClosedEarly();
}

} // namespace
