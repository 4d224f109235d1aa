// The scripts' DDE client against another program's server (Python, over the session bus).
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include <functional>

#include "control/dde/ddeclient.h"
#include "control/dde/myddeclient.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"

namespace {

int Count(CDdePeer& peer, const QString& call)
{
    int n = 0;
    for (const QJsonObject& o : peer.Lines())
        n += o.value(QStringLiteral("call")).toString() == call;
    return n;
}

QJsonObject LastCall(CDdePeer& peer, const QString& call)
{
    QJsonObject found;
    for (const QJsonObject& o : peer.Lines())
        if (o.value(QStringLiteral("call")).toString() == call)
            found = o;
    return found;
}

class CRecordingDocument : public CDdeClientDocument
{
public:
    void SendToCurrentTarget(const std::string& text) override { m_sent.push_back(text); }
    void SetGlobalVariable(const std::string& name, const std::string& value) override
    {
        m_vars.push_back(name + "=" + value);
    }
    void RunCommandLine(const std::string& service, const std::string& line, const CStringList& args) override
    {
        std::string all = service + "|" + line;
        for (const std::string& a : args)
            all += "|" + a;
        m_lines.push_back(all);
    }
    CStringList m_sent, m_vars, m_lines;
};

class DdeClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        ASSERT_TRUE(m_peer.StartServer(QStringLiteral("PyServer"), QStringLiteral("Data")));
    }
    CDdePeer m_peer;
};

TEST_F(DdeClientTest, RequestsPokesAndExecutesSynchronously)
{
    CDDEClient client;
    ASSERT_TRUE(client.ConnectEx("pyserver", "data"));
    // A second connect for the same pair makes no new conversation.
    ASSERT_TRUE(client.ConnectEx("PYSERVER", "DATA"));
    EXPECT_EQ(client.m_RequestConvs.size(), 1u);
    EXPECT_NE(client.IsConnected("data"), nullptr);
    EXPECT_EQ(client.IsConnected("Data"), nullptr); // exact text

    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(client.Request(CF_TEXT, "PyServer", "Data", "Value", &data, &size, 5000));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("hello\0", 6));
    delete[] data;
    EXPECT_FALSE(client.Request(CF_TEXT, "PyServer", "Other", "Value", &data, &size, 5000));
    EXPECT_FALSE(client.Request(CF_TEXT, "PyServer", "Data", "Missing", &data, &size, 5000));
    EXPECT_EQ(client.m_RequestConvs.front()->m_nLastError, DMLERR_NOTPROCESSED);

    const std::string value = "\x93\xfa\x96\x7b"; // Shift-JIS "日本"
    ASSERT_TRUE(client.Poke(CF_TEXT, "PyServer", "Data", "Value", value.data(), static_cast<DWORD>(value.size()), 5000));
    ASSERT_TRUE(m_peer.WaitForCall(QStringLiteral("Poke")));
    EXPECT_EQ(LastCall(m_peer, QStringLiteral("Poke")).value(QStringLiteral("raw")).toArray().size(), 5);
    // The peer reports the calls of one client in their order: a second connect would be there.
    EXPECT_EQ(Count(m_peer, QStringLiteral("Connect")), 1);
    ASSERT_TRUE(client.Execute("PyServer", "Data", "/part #x", 8, 5000));
    ASSERT_TRUE(m_peer.WaitForCall(QStringLiteral("Execute")));
    EXPECT_EQ(LastCall(m_peer, QStringLiteral("Execute")).value(QStringLiteral("data")).toString(), QStringLiteral("/part #x"));

    // "ALL" ends every conversation of the service; the word in small letters is a topic name.
    client.m_nRetryCount = 0;
    ASSERT_TRUE(client.Connect("PyServer", "Data", TRUE));
    client.m_AdviseConvs.clear();
    ASSERT_TRUE(client.Disconnect("PyServer", "all"));
    EXPECT_EQ(client.m_RequestConvs.size(), 1u);
    ASSERT_TRUE(client.Disconnect("pyserver", "ALL"));
    EXPECT_TRUE(client.m_RequestConvs.empty());
    ASSERT_TRUE(m_peer.WaitForCall(QStringLiteral("Disconnect")));
}

TEST_F(DdeClientTest, TimeOutKeptUnless5000)
{
    CDDEClient client;
    ASSERT_TRUE(client.ConnectEx("PyServer", "Data"));
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(client.Request(CF_TEXT, "PyServer", "Data", "Value", &data, &size, 1234));
    delete[] data;
    EXPECT_EQ(client.m_RequestConvs.front()->m_dwTimeout, 1234u);
    ASSERT_TRUE(client.Request(CF_TEXT, "PyServer", "Data", "Value", &data, &size, 5000));
    delete[] data;
    EXPECT_EQ(client.m_RequestConvs.front()->m_dwTimeout, 1234u);
}

TEST(DdeClientSilent, SynchronousRequestEndsAtItsTimeOut)
{
    REQUIRE_DDE_PEER();
    CDdePeer peer;
    ASSERT_TRUE(peer.StartServer(QStringLiteral("Mute"), QStringLiteral("Data"), {QStringLiteral("--silent")}));
    CDDEClient client;
    ASSERT_TRUE(client.ConnectEx("Mute", "Data"));
    BYTE* data = nullptr;
    DWORD size = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(client.Request(CF_TEXT, "Mute", "Data", "Value", &data, &size, 300));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(client.m_RequestConvs.front()->m_nLastError, DMLERR_DATAACKTIMEOUT);
}

// A script ends the conversation while a transaction of it waits (the wait serves other scripts):
// the transaction fails at once and nothing of the conversation is touched afterwards.
TEST(DdeClientHeld, ATransactionWhoseConversationEndsMeanwhileFailsAtOnce)
{
    REQUIRE_DDE_PEER();
    struct Case
    {
        const char* call; // as the peer reports it
        std::function<BOOL(CDDEClient&)> run;
    };
    const std::string text = "x";
    const Case cases[] = {
        {"Request",
         [](CDDEClient& c) {
             BYTE* data = nullptr;
             DWORD size = 0;
             const BOOL ok = c.Request(CF_TEXT, "Held", "Data", "Value", &data, &size, 20000);
             delete[] data;
             return ok;
         }},
        {"Poke", [&](CDDEClient& c) { return c.Poke(CF_TEXT, "Held", "Data", "Value", text.data(), 1, 20000); }},
        {"Execute", [&](CDDEClient& c) { return c.Execute("Held", "Data", text.data(), 1, 20000); }},
        {"AdviseStart", [](CDDEClient& c) { return c.StartAdvise(CF_TEXT, "Held", "Data", "Value", 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CDdePeer peer;
        ASSERT_TRUE(peer.StartServer(QStringLiteral("Held"), QStringLiteral("Data"), {QStringLiteral("--hold")}));
        CDDEClient client;
        const bool advise = QLatin1String(c.call) == QLatin1String("AdviseStart");
        ASSERT_TRUE(client.Initialize());
        ASSERT_TRUE(client.Connect("Held", "Data", advise ? TRUE : FALSE));
        peer.WhenCalled(QLatin1String(c.call), [&] { client.Disconnect("Held", "ALL"); });
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(c.run(client));
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_TRUE(client.m_RequestConvs.empty());
        EXPECT_TRUE(client.m_AdviseConvs.empty());
        EXPECT_TRUE(peer.WaitForCall(QStringLiteral("Disconnect")));
    }
}

// The attempts are counted by the waits between them, which the test spends at once.
TEST(DdeClientRetry, AttemptsAndWaits)
{
    REQUIRE_DDE_PEER();
    struct Restore
    {
        std::function<bool(int)> wait = CDDEClientConv::s_retryWait;
        ~Restore() { CDDEClientConv::s_retryWait = wait; }
    } restore;
    std::vector<int> waits;
    std::function<void()> duringFirstWait;
    CDDEClientConv::s_retryWait = [&](int ms) {
        waits.push_back(ms);
        if (waits.size() == 1 && duringFirstWait)
            duringFirstWait();
        return true;
    };
    CDDEClient client;
    client.m_nRetryCount = 0;
    EXPECT_FALSE(client.ConnectEx("NobodyHere", "Data"));
    EXPECT_TRUE(waits.empty()); // one attempt, no wait
    client.m_nRetryCount = 1;
    EXPECT_FALSE(client.ConnectEx("NobodyHere", "Data"));
    EXPECT_EQ(waits, (std::vector<int>{2000, 2000})); // two attempts, a wait after each
    EXPECT_TRUE(client.m_RequestConvs.empty());

    // A server that comes up during the first wait is found by the next attempt.
    waits.clear();
    CDdePeer late;
    bool up = false;
    duringFirstWait = [&] { up = late.StartServer(QStringLiteral("Late"), QStringLiteral("Data")); };
    client.m_nRetryCount = 5;
    EXPECT_TRUE(client.ConnectEx("Late", "Data"));
    EXPECT_TRUE(up);
    EXPECT_EQ(waits.size(), 1u);
}

TEST_F(DdeClientTest, AdviseLoopSendsTextLiterally)
{
    CMyDdeClient client;
    CRecordingDocument doc;
    client.m_pAdviseDocument = &doc;
    ASSERT_TRUE(client.Initialize());
    ASSERT_TRUE(client.Connect("PyServer", "Data", TRUE));
    // The pair is served already: no request conversation of its own.
    ASSERT_TRUE(client.ConnectEx("PyServer", "Data"));
    EXPECT_TRUE(client.m_RequestConvs.empty());
    ASSERT_TRUE(client.StartAdvise(CF_TEXT, "PyServer", "Data", "Value", 5000));
    ASSERT_TRUE(client.StartAdvise(CF_TEXT, "PyServer", "Data", "Value", 5000));
    ASSERT_TRUE(PumpUntil([&] { return !doc.m_sent.empty(); }));
    EXPECT_EQ(doc.m_sent.front(), "hello");

    const std::string nick = "$nick says hi";
    {
        CDDEClient other;
        ASSERT_TRUE(other.ConnectEx("PyServer", "Data"));
        ASSERT_TRUE(other.Poke(CF_TEXT, "PyServer", "Data", "Value", nick.data(), static_cast<DWORD>(nick.size()), 5000));
    }
    ASSERT_TRUE(PumpUntil([&] { return doc.m_sent.size() >= 2; }));
    EXPECT_EQ(doc.m_sent.back(), nick);

    // Stopping with an empty topic ends the service's advise loops.
    ASSERT_TRUE(client.StopAdvise("pyserver", "", ""));
    EXPECT_TRUE(client.m_AdviseConvs.empty());
    EXPECT_EQ(client.m_AdvisedItems.size(), 1u);
    // The peer reports a client's calls in their order: a second start would come before the
    // end of this client's conversation (the other client's is the other end).
    ASSERT_TRUE(PumpUntil([&] { return Count(m_peer, QStringLiteral("Disconnect")) == 2; }));
    EXPECT_EQ(Count(m_peer, QStringLiteral("AdviseStart")), 1);
}

TEST_F(DdeClientTest, AsynchronousRequestCompletesItsRecord)
{
    CMyDdeClient client;
    CRecordingDocument doc;
    ASSERT_TRUE(client.ConnectEx("PyServer", "Data"));
    auto report = std::make_unique<CDdeScriptReport>();
    report->m_strService = "svc";
    report->m_strCommand = "/echo done";
    report->m_Arguments = {"a", "b"};
    report->m_strDdeService = "PyServer";
    report->m_strDdeTopic = "Data";
    report->m_strVariable = "%result";
    report->m_pDocument = &doc;
    report->m_hConv = client.IsConnected("Data");
    client.m_PendingRequests.push_back(std::move(report));
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(client.Request(CF_TEXT, "PyServer", "Data", "Value", &data, &size, TIMEOUT_ASYNC));
    EXPECT_EQ(data, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !doc.m_lines.empty(); }));
    EXPECT_EQ(doc.m_vars, (CStringList{"%result=hello"}));
    EXPECT_EQ(doc.m_lines, (CStringList{"svc|/echo done|a|b"}));
    EXPECT_TRUE(client.m_PendingRequests.empty());
    EXPECT_EQ(client.IsConnected("Data"), nullptr);
}

// A server that ends takes its advise conversations with it; request conversations stay listed
// and their transactions fail.
TEST_F(DdeClientTest, VanishedServerEndsAdviseConversation)
{
    // The process-wide client (the last made) is the one that hears of the end.
    CDDEClient requests;
    CDDEClient client;
    ASSERT_TRUE(client.Initialize());
    ASSERT_TRUE(client.Connect("PyServer", "Data", TRUE));
    ASSERT_TRUE(requests.ConnectEx("PyServer", "Data"));
    m_peer.Stop();
    ASSERT_TRUE(PumpUntil([&] { return client.m_AdviseConvs.empty(); }));
    EXPECT_EQ(requests.m_RequestConvs.size(), 1u);
    BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(requests.Request(CF_TEXT, "PyServer", "Data", "Value", &data, &size, 500));
}

} // namespace
