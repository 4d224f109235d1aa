// The DDE server layer as another program sees it over the session bus. One server per process
// for its whole life, so the tests share one and the last one shuts it down.
#include <QJsonArray>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "control/dde/ddeclient.h"
#include "control/dde/ddeserver.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"

namespace {

// Keeps the bytes of the last execute by their count, not up to a zero, so a test can check that
// the ending zero arrived too. Returning TRUE is what the other program gets back as "ok".
class CDataTopic : public CDDETopic
{
public:
    BOOL Exec(const void* pData, DWORD dwSize) override
    {
        m_strLastExec.assign(static_cast<const char*>(pData), dwSize);
        return TRUE;
    }
    std::string m_strLastExec;
};

// The topic and its item are members handed over by pointer, so they live exactly as long as the
// server object. OnCreate gives each its name before adding it.
class CTestServer : public CDDEServer
{
public:
    BOOL OnCreate() override
    {
        m_topic.SetName("Data");
        m_value.SetName("Value");
        m_value.SetData("hello");
        AddTopic(&m_topic);
        m_topic.AddItem(&m_value);
        return TRUE;
    }
    CDataTopic m_topic;
    CDDEStringItem m_value;
};

// Shared by the suite, so an item's text carries over from one test to the next; a test that
// depends on the value sets or pokes it first.
std::unique_ptr<CTestServer> g_server;

class DdeServerTest : public ::testing::Test
{
protected:
    // Does nothing when the last test has already emptied the pointer.
    static void TearDownTestSuite() { g_server.reset(); }
    void SetUp() override
    {
        REQUIRE_SESSION_BUS();
        if (!g_server) {
            g_server = std::make_unique<CTestServer>();
            ASSERT_TRUE(g_server->Create("VeloraTest"));
        }
        // A failed Create leaves the pointer set, so later tests do not try again but stop here.
        ASSERT_TRUE(g_server->m_bCreated);
    }
};

// Folds an error reply into the text, so a failed request shows its error name in the comparison
// instead of an empty string.
QString Data(const QJsonObject& o)
{
    return o.value(QStringLiteral("error")).isString() ? QStringLiteral("error:") + o.value(QStringLiteral("error")).toString()
                                                        : o.value(QStringLiteral("data")).toString();
}

TEST_F(DdeServerTest, SystemTopicAnswersAnotherProgram)
{
    REQUIRE_DDE_PEER();
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORATEST"),
        {"connect:system", "request:SysItems", "request:topics", "request:Formats", "request:TopicItemList",
         "exec:x", "wild:", "wild:DATA", "wild:nosuch", "connect:nosuch"});
    // One reply per step, in the order of the steps: out[n] belongs to step n.
    ASSERT_EQ(out.size(), 10);
    EXPECT_NE(out[0].value(QStringLiteral("conv")).toInt(), 0);
    EXPECT_EQ(Data(out[1]), QStringLiteral("TopicItemList\tFormats\tTopics\tSysItems"));
    EXPECT_EQ(out[1].value(QStringLiteral("raw")).toArray().last().toInt(), 0); // the text's zero travels
    EXPECT_EQ(Data(out[2]), QStringLiteral("System\tData"));
    EXPECT_EQ(Data(out[3]), QStringLiteral("TEXT"));
    EXPECT_EQ(Data(out[4]), QStringLiteral("TopicItemList\tFormats\tTopics\tSysItems"));
    // The System topic runs nothing.
    EXPECT_EQ(out[5].value(QStringLiteral("error")).toString(), QStringLiteral("org.velora.DDE.Error.NotProcessed"));
    // An empty topic matches all topics, giving one service and topic pair for each; "DATA" below
    // finds "Data" whatever the case, and an unknown topic gives an empty list.
    const QJsonArray all = out[6].value(QStringLiteral("pairs")).toArray();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toArray()[0].toString(), QStringLiteral("VeloraTest"));
    EXPECT_EQ(all[0].toArray()[1].toString(), QStringLiteral("System"));
    EXPECT_EQ(all[1].toArray()[1].toString(), QStringLiteral("Data"));
    EXPECT_EQ(out[7].value(QStringLiteral("pairs")).toArray().size(), 1);
    EXPECT_TRUE(out[8].value(QStringLiteral("pairs")).toArray().isEmpty());
    EXPECT_EQ(out[9].value(QStringLiteral("conv")).toInt(), 0);
}

TEST_F(DdeServerTest, TopicItemsExecutesAndPokesWithAdvise)
{
    REQUIRE_DDE_PEER();
    // The advise has to start before the poke, and the wait leaves time for the notification; its
    // reply carries what was advised.
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VeloraTest"), {"connect:data", "request:TopicItemList", "request:Formats", "exec:/join #a",
                                       "request:missing", "advise:value", "poke:VALUE=changed", "wait:0.5",
                                       "request:Value"});
    ASSERT_EQ(out.size(), 9);
    EXPECT_EQ(Data(out[1]), QStringLiteral("TopicItemList\tFormats\tValue"));
    EXPECT_EQ(Data(out[2]), QStringLiteral("TEXT"));
    EXPECT_TRUE(out[3].value(QStringLiteral("ok")).toBool());
    // Eight characters and the zero make 9; without the length the string would end before the
    // zero.
    EXPECT_EQ(g_server->m_topic.m_strLastExec, std::string("/join #a\0", 9));
    EXPECT_EQ(out[4].value(QStringLiteral("error")).toString(), QStringLiteral("org.velora.DDE.Error.NotProcessed"));
    // The poked value reaches the advise loop on the item.
    const QJsonArray advised = out[7].value(QStringLiteral("advised")).toArray();
    ASSERT_EQ(advised.size(), 1);
    EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString(), QStringLiteral("changed"));
    EXPECT_EQ(Data(out[8]), QStringLiteral("changed"));
    // The client's conversation ended with it.
    EXPECT_TRUE(PumpUntil([] { return g_server->m_ConvList.empty(); }));
}

TEST_F(DdeServerTest, SetDataAdvisesEveryLoop)
{
    REQUIRE_DDE_PEER();
    g_server->m_value.SetData("before");
    // Fires from the event loop while RunClient waits. At 400 ms the change is meant to fall
    // inside the client's 1.0 second wait; "before" was set earlier and must not be reported.
    QTimer::singleShot(400, [] { g_server->m_value.SetData("after"); });
    const QList<QJsonObject> out =
        CDdePeer::RunClient(QStringLiteral("VeloraTest"), {"connect:Data", "advise:Value", "wait:1.0"});
    ASSERT_EQ(out.size(), 3);
    const QJsonArray advised = out[2].value(QStringLiteral("advised")).toArray();
    ASSERT_EQ(advised.size(), 1);
    EXPECT_EQ(advised[0].toObject().value(QStringLiteral("data")).toString(), QStringLiteral("after"));
}

// The program asks its own service: the synchronous request is served while it waits.
TEST_F(DdeServerTest, OwnServiceAnswersWithoutDeadlock)
{
    g_server->m_value.SetData("mine");
    CDDEClient client;
    ASSERT_TRUE(client.ConnectEx("VeloraTest", "DATA"));
    BYTE* data = nullptr;
    DWORD size = 0;
    // The conversation opened as "DATA" is found again as "data": service, topic and item match
    // without regard to case. On success the buffer is the caller's to delete.
    ASSERT_TRUE(client.Request(CF_TEXT, "velORAtest", "data", "value", &data, &size, 5000));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("mine\0", 5));
    delete[] data;
}

TEST_F(DdeServerTest, OneServerPerProcessAndRenameNeedsAName)
{
    CTestServer second;
    EXPECT_FALSE(second.Create("Other"));
    EXPECT_FALSE(g_server->Rename("", TRUE));
    // With FALSE the call succeeds but the service name stays as it was, which the next lines
    // check.
    EXPECT_TRUE(g_server->Rename("Ignored", FALSE));
    std::string name;
    g_server->GetServiceName(name);
    EXPECT_EQ(name, "VeloraTest");
    CDDEClient client;
    // Zero retries means one attempt and no two-second wait after it.
    client.m_nRetryCount = 0;
    EXPECT_TRUE(client.ConnectEx("VeloraTest", "System"));
}

// Has to stay last: googletest runs a suite's tests in the order they are defined, and this one
// leaves no server for the others.
TEST_F(DdeServerTest, ZzShutdownEndsTheServiceForGood)
{
    CDDEClient client;
    client.m_nRetryCount = 0;
    ASSERT_TRUE(client.ConnectEx("VeloraTest", "System"));
    // Wait until the server lists the conversation, or the empty list after Shutdown would prove
    // nothing.
    ASSERT_TRUE(PumpUntil([] { return !g_server->m_ConvList.empty(); }));
    g_server->Shutdown();
    EXPECT_TRUE(g_server->m_ConvList.empty());
    EXPECT_FALSE(g_server->Create("VeloraTest"));
    CDDEClient later;
    later.m_nRetryCount = 0;
    EXPECT_FALSE(later.ConnectEx("VeloraTest", "System"));
    g_server.reset();
}

} // namespace
