// Start-up serves the application's title as a DDE service; exit ends it.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"

namespace {

TEST(DdeStartup, ServesTheSystemTopicUntilExit)
{
    REQUIRE_DDE_PEER();
    ScopedVeloraHome home;
    auto app = std::make_unique<CTestApp>();
    app->AddSetting("half", true, false); // opens unconnected, no setting list
    ASSERT_TRUE(app->InitInstance({}));
    QList<QJsonObject> out =
        CDdePeer::RunClient(QStringLiteral("VELORA"), {QStringLiteral("connect:System"), QStringLiteral("request:Topics")});
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[1].value(QStringLiteral("data")).toString(), QStringLiteral("System"));
    app->ExitInstance();
    out = CDdePeer::RunClient(QStringLiteral("VELORA"), {QStringLiteral("connect:System")});
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].value(QStringLiteral("error")).isString());
}

} // namespace
