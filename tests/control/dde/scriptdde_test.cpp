// The scripts' DDE commands and functions against a Python DDE server on the test's bus, and
// against the program's own service.
#include <gtest/gtest.h>

#include "control/dde/scriptddebridge.h"
#include "document/veloradoc.h"
#include "tests/app/apptestutil.h"
#include "ui/frame/veloraview.h"
#include "tests/peers/ddepeer.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Runs script lines and expressions through a recording host whose DDE client is the real bridge,
// then checks both ends: what the host received and what the Python peer logged. Commands go in
// through Run and functions through Expand. Some answers arrive after the call has returned, so
// those tests pump messages until a variable or a logged call shows up. Each fixture test has its
// own peer and host, which lets it count calls from its own start. The last test sends the request
// from a document of a running application instead.
class CDdeHost : public CRecordingHost
{
public:
    CScriptDdeClient* GetDdeClient() override { return &bridge; }
    // A test can clear the flag to show that $dderequestex is refused without a main frame.
    bool HasMainFrame() override { return mainFrame; }
    void FireComResult(const std::string& setting, const std::string& service, const std::string& function,
                       const std::string& value) override
    {
        // The setting is left out of the record, so the comparisons read like "svc|f|42".
        comResults.push_back(service + "|" + function + "|" + value);
    }
    CScriptDdeBridge bridge;
    std::vector<std::string> comResults;
    bool mainFrame = true;
};

class ScriptDdeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        // The item named "a,b,c" tests commas inside an item name. "Long" holds 1500 characters,
        // more than $dderequest returns. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(peer.StartServer(QStringLiteral("PyServer"), QStringLiteral("Data"),
                                     {QStringLiteral("--item=a,b,c=joined"),
                                      QStringLiteral("--item=Long=") + QString(1500, QLatin1Char('x'))}));
        // The answer to a plain /dde request is sent here, recorded as "privmsg #c|hello".
        host.channel = "#c";
    }
    // Counts over the whole log on each call, so the result is a total since the server started,
    // not since the last check.
    int Calls(const char* call)
    {
        int n = 0;
        for (const QJsonObject& line : peer.Lines())
            n += line.value(QStringLiteral("call")).toString() == QLatin1String(call);
        return n;
    }
    // Members are destroyed in reverse order, so the host and its bridge go while the server is
    // still there.
    CDdePeer peer;
    CDdeHost host;
};

// The null result keeps "not expanded" apart from "", which means expanded to an empty answer.
struct Case
{
    const char* expression;
    const char* result; // null: stays as written
};

TEST_F(ScriptDdeTest, RequestSendsTheAnswerToTheCurrentWindow)
{
    // The answer is checked without pumping, so this form has to wait for it inside Run.
    EXPECT_EQ(host.Run("/dde request PyServer Data Value"), SCRIPT_OK);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"privmsg #c|hello"}));
    host.bridge.GetClient().m_nRetryCount = 0; // no waits between attempts at a missing server
    EXPECT_EQ(host.Run("/dde request NoServer Data Value"), SCRIPT_ERROR);
}

TEST_F(ScriptDdeTest, EmptyArgumentsAreKept)
{
    EXPECT_EQ(host.Run("/dde poke PyServer Data Value \"\""), SCRIPT_OK);
    EXPECT_EQ(Calls("Poke"), 1);
    // Starts as false, so a log without a Poke cannot pass the check below.
    bool empty = false;
    for (const QJsonObject& line : peer.Lines())
        if (line.value(QStringLiteral("call")).toString() == QLatin1String("Poke"))
            empty = line.value(QStringLiteral("data")).toString().isEmpty();
    EXPECT_TRUE(empty);
}

TEST_F(ScriptDdeTest, WrongFormsAreRefused)
{
    const char* lines[] = {
        "/dde poke PyServer Data Value",            // no data
        "/dde request PyServer Data",               // no item
        "/dde requestex PyServer Data Value %v f", // the name with "%"
        "/dde requestex PyServer Data Value v /f", // the command with "/"
        "/dde requestex PyServer Data Value v",    // no command
        "/dde other PyServer Data Value",
    };
    for (const char* line : lines)
        EXPECT_EQ(host.Run(line), SCRIPT_ERROR) << line;
}

TEST_F(ScriptDdeTest, ALaterAnswerSetsTheVariableAndRunsTheLineWithItsArguments)
{
    // "%second" is set by the last line of the alias. Once it has a value, the first line has run
    // as well.
    host.Define("/got", "%first = $1\r\n%second = $2", "svc");
    // Run returns before the answer is there. "v" names the variable without its "%", "got" the
    // command without its "/", and "a b" become $1 and $2.
    EXPECT_EQ(host.Run("/dde requestex PyServer Data Value v got a b", "svc"), SCRIPT_OK);
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%second", "svc") != "<unset>"; }));
    EXPECT_EQ(host.Var("%v"), "hello");
    EXPECT_EQ(host.Var("%first", "svc"), "a");
    EXPECT_EQ(host.Var("%second", "svc"), "b");
}

TEST_F(ScriptDdeTest, ResultsGoBackToTheirCallers)
{
    // The rest of the line is one value with its blank kept, whereas /comresult below refuses two
    // words.
    EXPECT_EQ(host.Run("/ddeadvresult a b"), 1);
    EXPECT_EQ(host.bridge.GetReportResult(), "a b");
    host.setting.Name = "Net1";
    // The query result is prefixed with the setting's name and a comma, which is why the name is
    // set first.
    EXPECT_EQ(host.Run("/ddereqresult x"), 1);
    EXPECT_EQ(host.bridge.GetQueryResult(), "Net1,x");
    // The reported function name is that of the running alias without the slash, here "f".
    host.Define("/f", "/comresult 42", "svc");
    EXPECT_EQ(host.Run("/f", "svc"), 1);
    EXPECT_EQ(host.comResults, (std::vector<std::string>{"svc|f|42"}));
    EXPECT_EQ(host.Run("/comresult a b"), SCRIPT_ERROR);
    // An empty argument is a value: the empty one.
    host.Define("/g", "/comresult \"\"", "svc");
    // The trailing blank does not count as a second argument, so the value is "7".
    host.Define("/h", "/comresult 7 ", "svc");
    EXPECT_EQ(host.Run("/g", "svc"), 1);
    EXPECT_EQ(host.Run("/h", "svc"), 1);
    EXPECT_EQ(host.comResults, (std::vector<std::string>{"svc|f|42", "svc|g|", "svc|h|7"}));
}

TEST_F(ScriptDdeTest, DollarRequestAnswersTheDataOrStaysWhenNoConversationOpens)
{
    host.bridge.GetClient().m_nRetryCount = 0; // no waits between attempts at a missing server
    // The server holds 1500 characters for "Long"; the expression gives the first 1024.
    const std::string cut(1024, 'x');
    // The connect count below depends on these rows. Rows for topic Data share one conversation,
    // even when written "pyserver,DATA". A row with another topic of PyServer adds a connect, and
    // NoServer never reaches this peer.
    const Case cases[] = {
        {"$dderequest(PyServer,Data,Value)", "hello"},
        {"$DDEREQUEST(pyserver,DATA,Value)", "hello"},
        {"$dderequest(PyServer,Data,a,b,c)", "joined"}, // the item's commas need no quotes
        {"$dderequest(PyServer,Data,\"a,b,c\")", "joined"},
        {"$dderequest(PyServer,Data,Missing)", ""}, // refused by the server: an empty answer
        {"$dderequest(PyServer,Data)", ""},
        {"$dderequest(PyServer,Data,Long)", cut.c_str()},
        {"$dderequest(PyServer,Other,Value)", nullptr},
        {"$dderequest(PyServer)", nullptr},
        {"$dderequest(NoServer,Data,Value)", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Expand(c.expression), c.result ? c.result : c.expression) << c.expression;
    // The conversation stays open for the next request.
    // The peer's report of a connect it refused may come after our answer.
    EXPECT_TRUE(PumpUntil([&] { return Calls("Connect") >= 3; }));
    // The wait ends at three or more, so this exact check still catches an extra connect already
    // logged by then.
    EXPECT_EQ(Calls("Connect"), 3); // Data once, then Other and the empty topic
    EXPECT_EQ(Calls("Disconnect"), 0);
}

TEST_F(ScriptDdeTest, DollarRequestExRunsTheQuotedCommandsWordsOrTheJoinedOne)
{
    host.Define("/got", "%first = $1\r\n%second = $2", "svc");
    // Without quotes the blanks of "got a b" are dropped, and the command becomes this alias.
    host.Define("/gotab", "%joined = yes", "svc");
    EXPECT_EQ(host.Expand("$dderequestex(PyServer,Data,Value,v,\"got a b\")", "svc"), "1");
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%second", "svc") != "<unset>"; }));
    EXPECT_EQ(host.Var("%v"), "hello");
    EXPECT_EQ(host.Var("%first", "svc"), "a");
    EXPECT_EQ(host.Var("%second", "svc"), "b");
    // This conversation is closed after its answer, unlike the one $dderequest keeps open.
    EXPECT_TRUE(peer.WaitForCall(QStringLiteral("Disconnect")));

    // Commas do not join into the item here as they do for $dderequest: these are seven arguments
    // instead of five, so the text stays as written.
    EXPECT_EQ(host.Expand("$dderequestex(PyServer,Data,a,b,c,w,got a b)", "svc"),
              "$dderequestex(PyServer,Data,a,b,c,w,got a b)");
    // A fresh variable is used because %v already holds "hello" from the first request.
    EXPECT_EQ(host.Expand("$dderequestex(PyServer,Data,Value,w,got a b)", "svc"), "1");
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%joined", "svc") != "<unset>"; }));
    EXPECT_EQ(host.Var("%w"), "hello");
}

// A server that never answers: the record waits as it was made.
TEST_F(ScriptDdeTest, DollarRequestExRecordsTheCallbackAsWritten)
{
    CDdePeer silent;
    ASSERT_TRUE(silent.StartServer(QStringLiteral("PySilent"), QStringLiteral("Data"), {QStringLiteral("--silent")}));
    host.setting.Name = "Net1";
    host.vars.SetGlobal("%c", "p q");
    // The unquoted item "a b" loses its blank and becomes "ab". The quoted command is split into
    // words: "show" becomes the line and "a" and "b" its stored arguments, which the line refers
    // to as $0 and $1.
    EXPECT_EQ(host.Expand("$dderequestex(PySilent,Data,a b,v,\"show a b\")", "svc"), "1");
    // A blank that comes out of a value does not split the command.
    EXPECT_EQ(host.Expand("$dderequestex(PySilent,Data,Value,w,%c)", "svc"), "1");
    const auto& pending = host.bridge.GetClient().m_PendingRequests;
    // Fatal, because front and back below need two separate records.
    ASSERT_EQ(pending.size(), 2u);
    const CDdeScriptReport& quoted = *pending.front();
    EXPECT_EQ(quoted.m_strCommand, "/show \"$0\" \"$1\"");
    EXPECT_EQ(quoted.m_Arguments, (CStringList{"a", "b"}));
    EXPECT_EQ(quoted.m_strVariable, "%v");
    EXPECT_EQ(quoted.m_strService, "svc");
    EXPECT_EQ(quoted.m_strSetting, "Net1");
    EXPECT_EQ(quoted.m_strDdeItem, "ab");
    const CDdeScriptReport& fromValue = *pending.back();
    EXPECT_EQ(fromValue.m_strCommand, "/p q");
    EXPECT_TRUE(fromValue.m_Arguments.empty());
    // The records exist before the peer has to have logged anything, so its log is waited for.
    EXPECT_TRUE(silent.WaitForCall(QStringLiteral("Request")));
}

TEST_F(ScriptDdeTest, DollarRequestExRefusalsRequestNothing)
{
    host.bridge.GetClient().m_nRetryCount = 0;
    // The first six rows are wrong in form; the last two are well formed but name a topic or
    // server that cannot be reached.
    const char* refused[] = {
        "$dderequestex(PyServer,Data,Value,%v,got)",
        "$dderequestex(PyServer,Data,Value,v,/got)",
        "$dderequestex(PyServer,Data,Value,v,\"/got a\")",
        "$dderequestex(PyServer,Data,Value,v,)",
        "$dderequestex(PyServer,Data,Value,v,\"\")",
        "$dderequestex(PyServer,Data,Value,v)",
        "$dderequestex(PyServer,Other,Value,v,got)",
        "$dderequestex(NoServer,Data,Value,v,got)",
    };
    for (const char* e : refused)
        EXPECT_EQ(host.Expand(e), e) << e;
    // Cleared only after the loop, so the refusals above cannot come from the missing frame. The
    // expression below is otherwise valid, so here nothing else can refuse it.
    host.mainFrame = false;
    const std::string noFrame = "$dderequestex(PyServer,Data,Value,v,got)";
    EXPECT_EQ(host.Expand(noFrame), noFrame);
    EXPECT_EQ(Calls("Request"), 0);
    EXPECT_TRUE(host.bridge.GetClient().m_PendingRequests.empty());
}

TEST_F(ScriptDdeTest, DollarIsDdeActiveProbesOnceAndClosesAgain)
{
    // A topic or server that is not there gives "0". An empty name or a wrong number of arguments
    // is no question at all, and the text stays.
    const Case cases[] = {
        {"$isddeactive(PyServer,Data)", "1"},
        {"$isddeactive(pyserver,DATA)", "1"},
        {"$isddeactive(PyServer,Other)", "0"},
        {"$isddeactive(NoServer,Data)", "0"},
        {"$isddeactive(PyServer,)", nullptr},
        {"$isddeactive(,Data)", nullptr},
        {"$isddeactive(PyServer)", nullptr},
        {"$isddeactive(PyServer,Data,x)", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Expand(c.expression), c.result ? c.result : c.expression) << c.expression;
    // Only the two rows answering "1" opened a conversation, and each closes its own. The peer's
    // log can lag behind, hence the pumping.
    EXPECT_TRUE(PumpUntil([&] { return Calls("Disconnect") == 2; }));
    // The probe leaves the other connects their retries.
    EXPECT_EQ(host.bridge.GetClient().m_nRetryCount, 5);
}

// A script of the program's own document asks the program's own service.
TEST(ScriptDdeOwnService, DollarRequestReadsTheProgramsVersion)
{
    REQUIRE_DDE_PEER();
    // Declared before the application, so it is destroyed after it.
    ScopedVeloraHome home;
    auto app = std::make_unique<CTestApp>();
    app->AddSetting("half", true, false);
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_FALSE(app->GetConnectionFrames().empty());
    CVeloraDoc* doc = app->GetConnectionFrames().front()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // The asking document and the answering service share this process, and the variable is read
    // right afterwards. The request must therefore be served while the script line waits.
    doc->ExecuteCommand("%v = $dderequest(VELORA,QUERY_VELORAINFO,VERSION)", std::string());
    std::string version;
    EXPECT_TRUE(doc->GetVarTable().GetGlobal("%v", version));
    EXPECT_EQ(version, "1.0f5");
    app->ExitInstance();
}

} // namespace
