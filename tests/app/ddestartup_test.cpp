// Start-up serves the application's title as a DDE service; exit ends it.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"

namespace {

// Starts the application with a setting that cannot connect, has a DDE client ask the VELORA
// service for its topics, then ends the application and expects the same connection to fail.
TEST(DdeStartup, ServesTheSystemTopicUntilExit)
{
    REQUIRE_DDE_PEER();
    ScopedVeloraHome home;
    auto app = std::make_unique<CTestApp>();
    app->AddSetting("half", true, false); // opens unconnected, no setting list
    ASSERT_TRUE(app->InitInstance({}));
    QList<QJsonObject> out =
        CDdePeer::RunClient(QStringLiteral("VELORA"), {QStringLiteral("connect:System"), QStringLiteral("request:Topics")});
    // The client gives one reply for each step, so out[1] answers the request and out[0] the
    // connect.
    ASSERT_EQ(out.size(), 2);
    // The topics come as one tab-separated text and are compared whole, so their order counts as
    // well as their names.
    EXPECT_EQ(out[1].value(QStringLiteral("data")).toString(),
              QStringLiteral("System\tData\tSCRIPTEXEC_JOIN\tSCRIPTEXEC_OPENVEL\tSCRIPTEXEC_OPENVSL\tSCRIPTEXEC_OPENVSF\t"
                             "SCRIPTEXEC_CONNECT\tSCRIPTEXEC_SET\tSCRIPTEXEC_OPENFILE\tSCRIPTEXEC_SEND\t"
                             "SCRIPTEXEC_CONNECT2\tSCRIPTEXEC_DISCONNECT\tPOKE_SETSERVDATA\tPOKE_SETSERVDATAPASS\t"
                             "QUERY_SETTINGLIST\tQUERY_VELORAINFO\tQUERY_SERVERLIST\tQUERY_USERINFO\tQUERY_IRCINFO\t"
                             "QUERY_GETINFO\tQUERY_SCRIPT\tREPORT_IRCEVENT\tREPORT_EVENT\tREPORT_MESSAGE\tREPORT_SCRIPT"));
    app->ExitInstance();
    out = CDdePeer::RunClient(QStringLiteral("VELORA"), {QStringLiteral("connect:System")});
    // A refused connect still yields its one reply, which then carries an error text.
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].value(QStringLiteral("error")).isString());
}

} // namespace
