// A live automation object holds the program: closing its last frame leaves it running without
// a window for its clients, and the last release then ends it.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

#include "control/automation/vproxyfactory.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/autopeer.h"
#include "tests/peers/ddepeer.h"
#include "ui/frame/veloraview.h"

namespace {

class AutomationHold : public ::testing::Test
{
protected:
    // Started by the user (not for automation), with its one frame shown.
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        app->AddSetting("net", false);
        ASSERT_TRUE(app->InitInstance({QStringLiteral("-nowizard")}));
        ASSERT_NE(app->GetAutomationServer(), nullptr);
        ASSERT_EQ(app->m_frameList.size(), 1u);
        frame = app->m_frameList.front();
        ASSERT_TRUE(frame->isVisible());
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }
    static bool Created(CAutoPeer& client)
    {
        return client.Start() && client.Create().value(QStringLiteral("path")).toString().startsWith(QLatin1String("/Application/Proxy/"));
    }

    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app = std::make_unique<CTestApp>();
    QPointer<CVeloraView> frame;
};

TEST_F(AutomationHold, TheLastFrameClosedByTheDisconnectTopicWaitsForTheLastRelease)
{
    CAutoPeer first, second;
    ASSERT_TRUE(Created(first));
    ASSERT_TRUE(Created(second));
    // A release while the user's frame is open ends nothing.
    ASSERT_TRUE(first.Ask({{"op", "release"}}).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(second.Call(QStringLiteral("GetSettingCount"), QString()), QJsonArray{1});
    EXPECT_TRUE(frame);

    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORA"), {QStringLiteral("connect:SCRIPTEXEC_DISCONNECT"), QStringLiteral("exec:net")});
    ASSERT_EQ(out.size(), 2);
    ASSERT_TRUE(PumpUntil([&] { return app->m_frameList.empty(); }));
    EXPECT_EQ(app->m_nLastFrameClosed, 0);
    // Still serving, without a window.
    EXPECT_EQ(second.Call(QStringLiteral("GetSettingAt"), QStringLiteral("i"), {1}), (QJsonArray{true, "net"}));
    EXPECT_EQ(second.Call(QStringLiteral("IsShowWnd"), QStringLiteral("i"), {0}), QJsonArray{false});

    ASSERT_TRUE(second.Ask({{"op", "release"}}).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(PumpUntil([&] { return app->m_nLastFrameClosed == 1; }));
}

// The user closes the window; the client then vanishes without a word (final release).
TEST_F(AutomationHold, AClientThatGoesAfterTheUserClosedTheWindowEndsTheProgram)
{
    CAutoPeer client;
    ASSERT_TRUE(Created(client));
    frame->OnFileClose();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    EXPECT_TRUE(app->m_frameList.empty());
    EXPECT_EQ(app->m_nLastFrameClosed, 0);
    EXPECT_EQ(client.Call(QStringLiteral("GetSettingCount"), QString()), QJsonArray{1});

    client.Kill();
    EXPECT_TRUE(PumpUntil([&] { return app->m_nLastFrameClosed == 1; }));
    EXPECT_EQ(app->GetAutomationServer()->GetObjectCount(), 0);
}

} // namespace
