// The DDE calls over the session bus, against this process and against a Python peer.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddeml.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"

namespace {

// One callback call, with its handles already turned into text and bytes. The copies are made
// while the callback runs, so a test can compare them long after the handles it was given are
// gone.
struct Seen
{
    UINT type;
    UINT fmt;
    HCONV conv;
    std::string text1;
    std::string text2;
    std::string data;
    std::uintptr_t data1;
};

// Both callbacks append here in the order they run. An entry does not say which side received it,
// so the tests tell the sides apart by transaction type alone.
std::vector<Seen> g_seen;
// It is global because the callbacks get no instance argument, yet Text and DdeCreateDataHandle
// need one.
DWORD g_server = 0;

// The buffer starts zeroed, so a null or unknown handle reads as an empty string. ClientCallback
// uses this too, which means the client's handles are also looked up through the server's
// instance.
std::string Text(HSZ h)
{
    char buf[256] = {};
    DdeQueryString(g_server, h, buf, sizeof buf, CP_WINANSI);
    return buf;
}

// The length comes from the handle and not from a terminator, so a trailing NUL stays in the
// result. That is why the tests compare with std::string("v1\0", 3) and not with "v1".
std::string DataText(HDDEDATA h)
{
    DWORD n = 0;
    const BYTE* p = DdeAccessData(h, &n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

// A server of one topic "Data" with one item "Value".
HDDEDATA ServerCallback(UINT type, UINT fmt, HCONV conv, HSZ h1, HSZ h2, HDDEDATA data, std::uintptr_t d1,
                        std::uintptr_t)
{
    // Recording comes before the switch, so calls that are refused below are seen as well.
    g_seen.push_back(Seen{type, fmt, conv, Text(h1), Text(h2), DataText(data), d1});
    switch (type) {
    case XTYP_CONNECT:
        // The comparison becomes the handle value 1 or 0: topic "data" gives 1 and the
        // conversation is granted, "Other" gives null and it is refused.
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(SjisCompareNoCase(Text(h1), "Data") == 0));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        // Here h2 is the item. The null returned for another item is what the client later reads
        // as DMLERR_NOTPROCESSED.
        if (SjisCompareNoCase(Text(h2), "Value") != 0)
            return nullptr;
        // Three bytes: 'v', '1' and the terminating NUL.
        return DdeCreateDataHandle(g_server, reinterpret_cast<const BYTE*>("v1"), 3, 0, h2, CF_TEXT, 0);
    case XTYP_ADVSTART:
        // Unlike a request, an advise loop is accepted for whatever item is named.
        return reinterpret_cast<HDDEDATA>(1);
    case XTYP_POKE:
    case XTYP_EXECUTE:
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    default:
        return nullptr;
    }
}

// It records and returns null for every type; the tests look only at what arrived.
HDDEDATA ClientCallback(UINT type, UINT fmt, HCONV conv, HSZ h1, HSZ h2, HDDEDATA data, std::uintptr_t d1,
                        std::uintptr_t)
{
    g_seen.push_back(Seen{type, fmt, conv, Text(h1), Text(h2), DataText(data), d1});
    return nullptr;
}

// It looks at everything since SetUp cleared the list and consumes nothing. Once a type was seen
// this stays true, so it can be used to wait for the first call of a type but not for a second
// one.
bool SawType(UINT type)
{
    for (const Seen& s : g_seen)
        if (s.type == type)
            return true;
    return false;
}

// The pointer goes into g_seen, and the next callback may move the vector's contents. Use it
// before the loop runs again.
const Seen* Last(UINT type)
{
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
        if (it->type == type)
            return &*it;
    return nullptr;
}

class DdemlTest : public ::testing::Test
{
protected:
    // Server and client are two instances within one process and thread. The server comes first,
    // as Text depends on g_server.
    void SetUp() override
    {
        REQUIRE_SESSION_BUS();
        g_seen.clear();
        ASSERT_EQ(DdeInitialize(&g_server, &ServerCallback, APPCLASS_STANDARD, 0), DMLERR_NO_ERROR);
        ASSERT_EQ(DdeInitialize(&m_client, &ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so either instance may still be 0 here.
        if (m_client)
            DdeUninitialize(m_client);
        if (g_server)
            DdeUninitialize(g_server);
        // g_server outlives the fixture, so it must not carry a closed instance into the next
        // test.
        g_server = m_client = 0;
    }
    // A failed ASSERT_TRUE leaves only this helper; the calling test is marked as failed but goes
    // on.
    void Register(const char* service)
    {
        HSZ h = DdeCreateStringHandle(g_server, service, CP_WINANSI);
        ASSERT_TRUE(DdeNameService(g_server, h, nullptr, DNS_REGISTER));
        DdeFreeStringHandle(g_server, h);
    }
    // The string handles are freed whether or not the connect succeeded. A null result has its
    // reason in DdeGetLastError(m_client).
    HCONV Connect(const char* service, const char* topic)
    {
        HSZ s = DdeCreateStringHandle(m_client, service, CP_WINANSI);
        HSZ t = DdeCreateStringHandle(m_client, topic, CP_WINANSI);
        HCONV c = DdeConnect(m_client, s, t, nullptr);
        DdeFreeStringHandle(m_client, s);
        DdeFreeStringHandle(m_client, t);
        return c;
    }
    // With a time-out in milliseconds the result is the data, which the caller frees. With
    // TIMEOUT_ASYNC it is only a success flag, and *result receives the transaction's id; the
    // item's handle is then freed before the answer has come.
    HDDEDATA Request(HCONV c, const char* item, DWORD timeout, DWORD* result = nullptr)
    {
        HSZ i = DdeCreateStringHandle(m_client, item, CP_WINANSI);
        HDDEDATA d = DdeClientTransaction(nullptr, 0, c, i, CF_TEXT, XTYP_REQUEST, timeout, result);
        DdeFreeStringHandle(m_client, i);
        return d;
    }

    DWORD m_client = 0;
};

// This needs no fixture: it opens an instance of its own, and the bus names at the end are built
// after that instance was closed.
TEST(DdemlNames, HandlesIgnoreCaseAndBusNamesEscape)
{
    REQUIRE_SESSION_BUS();
    DWORD inst = 0;
    ASSERT_EQ(DdeInitialize(&inst, &ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ a = DdeCreateStringHandle(inst, "System", CP_WINANSI);
    HSZ b = DdeCreateStringHandle(inst, "sYSTEM", CP_WINANSI);
    EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
    // A trail byte in the letter range is not folded: these are two different texts.
    HSZ c = DdeCreateStringHandle(inst, "\x83\x61", CP_WINANSI);
    HSZ d = DdeCreateStringHandle(inst, "\x83\x41", CP_WINANSI);
    EXPECT_NE(DdeCmpStringHandles(c, d), 0);
    char buf[3];
    // Size 2 leaves room for one byte and the NUL, but the character takes two bytes, so nothing
    // is copied and the length is 0.
    EXPECT_EQ(DdeQueryString(inst, c, buf, 2, CP_WINANSI), 0u); // a half character is never cut
    for (HSZ h : {a, b, c, d})
        DdeFreeStringHandle(inst, h);
    DdeUninitialize(inst);

    // Letters are put in upper case, so spellings that differ only in case lead to the same bus
    // name.
    EXPECT_EQ(DdeServiceBusName("Velora"), "org.velora.DDE.S_VELORA");
    // Other characters become an underscore and their hex code: "-" is 0x2D and gives _2D, "." is
    // 0x2E and gives _2E.
    EXPECT_EQ(DdeServiceBusName("my-app.x"), "org.velora.DDE.S_MY_2DAPP_2EX");
}

TEST(DdemlBus, RefusesAnAddressThatIsNotLocal)
{
    const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=127.0.0.1,port=1;unix:path=/nonexistent");
    DWORD inst = 0;
    // EXPECT and not ASSERT, since the line after it must run even on failure: the environment
    // belongs to the whole process and later tests need the real bus address.
    EXPECT_EQ(DdeInitialize(&inst, &ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_SYS_ERROR);
    qputenv("DBUS_SESSION_BUS_ADDRESS", old);
}

// A conversation of the process with itself: the synchronous request is served while it waits.
TEST_F(DdemlTest, TalksToItselfWithoutDeadlock)
{
    Register("SelfTest");
    // The service is found despite its different case; it is ServerCallback that turns down the
    // topic.
    EXPECT_EQ(Connect("SELFTEST", "Other"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_client), DMLERR_NO_CONV_ESTABLISHED);
    HCONV c = Connect("selftest", "data");
    ASSERT_NE(c, nullptr);
    // No loop is pumped between the connect and this check, so the confirmation must have been
    // delivered while Connect waited.
    ASSERT_TRUE(SawType(XTYP_CONNECT_CONFIRM));
    HDDEDATA d = Request(c, "Value", 5000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DataText(d), std::string("v1\0", 3));
    DdeFreeDataHandle(d);
    // The server answers at once that it has no such item, which has to be told apart from a
    // time-out.
    EXPECT_EQ(Request(c, "Missing", 5000), nullptr);
    EXPECT_EQ(DdeGetLastError(m_client), DMLERR_NOTPROCESSED);

    // Asynchronous: TRUE at once, the data later as a completed transaction.
    DWORD id = 0;
    EXPECT_NE(Request(c, "Value", TIMEOUT_ASYNC, &id), nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([] { return SawType(XTYP_XACT_COMPLETE); }));
    EXPECT_EQ(Last(XTYP_XACT_COMPLETE)->data, std::string("v1\0", 3));
    // data1 carries the transaction's id, which is how a client matches a completion with the
    // request it started.
    EXPECT_EQ(Last(XTYP_XACT_COMPLETE)->data1, id);

    // A hot advise loop: posting asks the server for the value and sends it to the client.
    HSZ item = DdeCreateStringHandle(m_client, "Value", CP_WINANSI);
    // XTYP_ADVSTART without XTYPF_NODATA makes the loop hot: each notice brings the data itself.
    ASSERT_NE(DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTART, 5000, nullptr), nullptr);
    HSZ topic = DdeCreateStringHandle(g_server, "Data", CP_WINANSI);
    // The item's handle was made on the client's instance and the topic's on the server's, so this
    // relies on string handles being usable across the instances of the process.
    ASSERT_TRUE(DdePostAdvise(g_server, topic, item));
    EXPECT_FALSE(SawType(XTYP_ADVREQ)); // queued, never inside the call
    ASSERT_TRUE(PumpUntil([] { return SawType(XTYP_ADVDATA); }));
    EXPECT_EQ(Last(XTYP_ADVDATA)->data, std::string("v1\0", 3));
    DdeFreeStringHandle(g_server, topic);
    DdeFreeStringHandle(m_client, item);

    // Ending it on the client's side reaches the server.
    EXPECT_TRUE(DdeDisconnect(c));
    ASSERT_TRUE(PumpUntil([] { return SawType(XTYP_DISCONNECT); }));
    // The ended handle is used once more on purpose: a transaction on it has to fail with null.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, c, nullptr, CF_TEXT, XTYP_REQUEST, 100, nullptr), nullptr);
}

TEST_F(DdemlTest, SynchronousRequestEndsAtItsTimeOut)
{
    REQUIRE_DDE_PEER();
    CDdePeer peer;
    // The peer grants the conversation but leaves requests unanswered, so only the time-out can
    // end the wait.
    ASSERT_TRUE(peer.StartServer(QStringLiteral("Silent"), QStringLiteral("Data"), {QStringLiteral("--silent")}));
    HCONV c = Connect("Silent", "Data");
    ASSERT_NE(c, nullptr);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Request(c, "Value", 300), nullptr);
    // The lower bound lies under the 300 ms asked for to allow for coarse timers; the upper one
    // leaves room for a slow machine.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(DdeGetLastError(m_client), DMLERR_DATAACKTIMEOUT);
    // An abandoned transaction never completes.
    DWORD id = 0;
    ASSERT_NE(Request(c, "Value", TIMEOUT_ASYNC, &id), nullptr);
    // Id 0 stands for all transactions of the conversation, as in the Windows call.
    EXPECT_TRUE(DdeAbandonTransaction(m_client, c, 0));
    // A made-up handle that belongs to no conversation.
    EXPECT_FALSE(DdeAbandonTransaction(m_client, reinterpret_cast<HCONV>(std::uintptr_t(999999)), 0));
    peer.Stop();
    // The server's name went: the client hears that the conversation ended.
    ASSERT_TRUE(PumpUntil([] { return SawType(XTYP_DISCONNECT); }));
    // Checked only after the pump above, which would have delivered a late completion.
    EXPECT_FALSE(SawType(XTYP_XACT_COMPLETE));
}

// What the caller of a connect or a transaction relies on goes while it waits: the wait ends at
// once as a time-out would, and a conversation the server grants afterwards is ended there.
TEST_F(DdemlTest, AWaitEndsWhenWhatItsCallerWatchesGoes)
{
    REQUIRE_DDE_PEER();
    CDdePeer slow;
    ASSERT_TRUE(slow.StartServer(QStringLiteral("Slow"), QStringLiteral("Data"), {QStringLiteral("--connect-delay=4000")}));
    auto watched = std::make_unique<QObject>();
    // The object is deleted when the peer reports the call, that is, while Connect below is still
    // waiting for the answer.
    slow.WhenCalled(QStringLiteral("Connect"), [&] { watched.reset(); });
    QElapsedTimer t;
    t.start();
    {
        // The scope has to exist and watch the object before the wait starts; its block ends it
        // before the second half of the test.
        CLoopScope scope;
        scope.Watch(kLoopOwner, watched.get());
        EXPECT_EQ(Connect("Slow", "Data"), nullptr);
        EXPECT_TRUE(scope.IsGone());
    }
    // Less than the peer's delay of 4000 ms, so the wait cannot have ended by the peer's answer.
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(DdeGetLastError(m_client), DMLERR_NO_CONV_ESTABLISHED);
    // The grant arrives after the caller has given up. Without this Disconnect the server would
    // keep a conversation that has no client.
    EXPECT_TRUE(slow.WaitForCall(QStringLiteral("Disconnect"), 10000));

    CDdePeer held;
    ASSERT_TRUE(held.StartServer(QStringLiteral("Held"), QStringLiteral("Data"), {QStringLiteral("--hold")}));
    const HCONV c = Connect("Held", "Data");
    ASSERT_NE(c, nullptr);
    watched = std::make_unique<QObject>();
    held.WhenCalled(QStringLiteral("Request"), [&] { watched.reset(); });
    t.restart();
    {
        CLoopScope scope;
        scope.Watch(kLoopOwner, watched.get());
        EXPECT_EQ(Request(c, "Value", 20000), nullptr);
    }
    // Half of the request's own 20000 ms, so it was the deleted object that cut the wait.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(DdeGetLastError(m_client), DMLERR_DATAACKTIMEOUT);
}

// A client that goes away without saying so is disconnected.
TEST_F(DdemlTest, VanishedClientIsDisconnected)
{
    REQUIRE_DDE_PEER();
    Register("Vanish");
    // The operations hold no "disconnect", so the XTYP_DISCONNECT awaited below can only come from
    // the client leaving the bus.
    const QList<QJsonObject> out = CDdePeer::RunClient(QStringLiteral("Vanish"),
                                                       {QStringLiteral("connect:DATA"), QStringLiteral("request:value")});
    ASSERT_EQ(out.size(), 2);
    EXPECT_NE(out[0].value(QStringLiteral("conv")).toInt(), 0);
    EXPECT_EQ(out[1].value(QStringLiteral("data")).toString(), QStringLiteral("v1"));
    ASSERT_TRUE(PumpUntil([] { return SawType(XTYP_DISCONNECT); }));
}

// Incoming calls are checked against each member's types before anything reads them: a string
// is never taken for conversation 1, nor is a topic of the wrong type answered with 0.
TEST_F(DdemlTest, ArgumentsOfOtherTypesAreRefused)
{
    REQUIRE_DDE_PEER();
    Register("Typed");
    // One call with its D-Bus signature, for example "tsq" for a 64-bit conversation, a string
    // item and a 16-bit format.
    struct Case
    {
        const char* member;
        const char* sig;
        const char* args; // JSON; "$conv" is the conversation, "$convtext" the same as text
    };
    // Rows differ from a valid call in type or number of arguments. Against the valid Request
    // "tsq", "ssq" sends the conversation as text, "tsu" widens the format to 32 bits and "tsqs"
    // adds an argument.
    const Case wrong[] = {
        {"Connect", "i", "[5]"},
        {"Connect", "", "[]"},
        {"Connect", "ss", "[\"Data\", \"x\"]"},
        {"WildConnect", "t", "[1]"},
        {"Disconnect", "s", "[\"$convtext\"]"},
        {"Request", "ssq", "[\"$convtext\", \"Value\", 1]"},
        {"Request", "tsu", "[\"$conv\", \"Value\", 1]"},
        {"Request", "tsqs", "[\"$conv\", \"Value\", 1, \"x\"]"},
        {"Poke", "tsqs", "[\"$conv\", \"Value\", 1, \"text\"]"},
        {"Execute", "ts", "[\"$conv\", \"/cmd\"]"},
        {"Execute", "ay", "[{\"bytes\": \"/cmd\"}]"},
        {"AdviseStart", "tsq", "[\"$conv\", \"Value\", 1]"},
        {"AdviseStop", "tsqb", "[\"$conv\", \"Value\", 1, true]"},
    };
    // The connect supplies the conversation that "$conv" stands for. It also takes result 0, so
    // the result of wrong[i] is out[i + 1].
    QStringList ops{QStringLiteral("connect:DATA")};
    for (const Case& c : wrong)
        ops << QStringLiteral("raw:%1|%2|%3").arg(QLatin1String(c.member), QLatin1String(c.sig), QLatin1String(c.args));
    // The right types still work on the same conversation.
    ops << QStringLiteral("raw:Request|tsq|[\"$conv\", \"Value\", 1]")
        << QStringLiteral("raw:Execute|tay|[\"$conv\", {\"bytes\": \"/cmd\"}]") << QStringLiteral("disconnect");
    const QList<QJsonObject> out = CDdePeer::RunClient(QStringLiteral("Typed"), ops);
    ASSERT_EQ(out.size(), ops.size());
    ASSERT_NE(out[0].value(QStringLiteral("conv")).toInt(), 0);
    for (std::size_t i = 0; i < std::size(wrong); ++i)
        EXPECT_EQ(out[i + 1].value(QStringLiteral("error")).toString(),
                  QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << wrong[i].member << "(" << wrong[i].sig << ")";
    // With 13 wrong calls this is 14: out[14] is the valid Request, out[15] the Execute and
    // out[16] the disconnect.
    const qsizetype right = static_cast<qsizetype>(std::size(wrong)) + 1;
    EXPECT_EQ(out[right].value(QStringLiteral("out")).toArray(), QJsonArray{QStringLiteral("v1")});
    EXPECT_TRUE(out[right + 1].value(QStringLiteral("error")).isUndefined()) << out[right + 1].value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(out[right + 2].value(QStringLiteral("ok")).toBool());
    // Nothing of the refused calls reached the server's callback.
    int executes = 0, requests = 0;
    for (const Seen& seen : g_seen) {
        executes += seen.type == XTYP_EXECUTE;
        requests += seen.type == XTYP_REQUEST;
    }
    // One call each, from the two valid operations; a refused one that slipped through would raise
    // the count.
    EXPECT_EQ(executes, 1);
    EXPECT_EQ(requests, 1);
}

// A caller's uid is remembered only while it is on the bus: many short-lived clients leave the
// service as small as they found it.
TEST_F(DdemlTest, CallersAreForgottenWhenTheyLeaveTheBus)
{
    REQUIRE_DDE_PEER();
    Register("Churn");
    // Callers may be known already, so the end is compared with this number and not with zero.
    const std::size_t before = DdeKnownCallerCount(g_server);
    const QList<QJsonObject> out = CDdePeer::RunClient(QStringLiteral("Churn"), {QStringLiteral("churn:200,Data")}, 60000);
    ASSERT_EQ(out.size(), 1);
    ASSERT_TRUE(out[0].value(QStringLiteral("ok")).toBool()) << out[0].value(QStringLiteral("error")).toString().toStdString();
    int connects = 0;
    for (const Seen& seen : g_seen)
        connects += seen.type == XTYP_CONNECT_CONFIRM;
    // Shows that all 200 clients really connected; otherwise the count below could stay low for
    // want of callers.
    EXPECT_EQ(connects, 200);
    // The bus reports departures asynchronously, so the count falls only while the loop runs.
    EXPECT_TRUE(PumpUntil([&] { return DdeKnownCallerCount(g_server) <= before; }, 10000))
        << DdeKnownCallerCount(g_server) << " callers remembered, " << before << " before";
}

} // namespace
