// The scripts' DDE commands against a Python DDE server on the test's bus.
#include <gtest/gtest.h>

#include "control/scriptddebridge.h"
#include "tests/peers/ddepeer.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Runs the /dde commands and the result commands through a recording host with the real bridge,
// against a Python server started anew for each test. A direct request is checked as soon as Run
// returns, while a requestex answer needs messages pumped first. The result commands need no
// server: their values are read back from the bridge or from the host's own list.
class CDdeHost : public CRecordingHost
{
public:
    CScriptDdeClient* GetDdeClient() override { return &bridge; }
    bool HasMainFrame() override { return true; }
    void FireComResult(const std::string& setting, const std::string& service, const std::string& function,
                       const std::string& value) override
    {
        // Joined with bars so that one comparison covers service, function and value.
        comResults.push_back(service + "|" + function + "|" + value);
    }
    CScriptDdeBridge bridge;
    std::vector<std::string> comResults;
};

class ScriptDdeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        // No items are added here; the tests rely on the peer answering "hello" for Value.
        ASSERT_TRUE(peer.StartServer(QStringLiteral("PyServer"), QStringLiteral("Data")));
        host.channel = "#c";
    }
    CDdePeer peer;
    // Declared after the peer and so destroyed before it, with the server still running.
    CDdeHost host;
};

TEST_F(ScriptDdeTest, RequestSendsTheAnswerToTheCurrentWindow)
{
    EXPECT_EQ(host.Run("/dde request PyServer Data Value"), SCRIPT_OK);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"privmsg #c|hello"}));
    // Set only after the successful request, so that one still has its retries.
    host.bridge.GetClient().m_nRetryCount = 0; // no waits between attempts at a missing server
    EXPECT_EQ(host.Run("/dde request NoServer Data Value"), SCRIPT_ERROR);
}

TEST_F(ScriptDdeTest, WrongFormsAreRefused)
{
    // Every row fails for its own reason, and the failing line is printed with the check.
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
    host.Define("/got", "%first = $1\r\n%second = $2", "svc");
    EXPECT_EQ(host.Run("/dde requestex PyServer Data Value v got a b", "svc"), SCRIPT_OK);
    // Waits for the alias's last assignment; by then the answer is stored and both arguments are
    // set.
    ASSERT_TRUE(PumpUntil([&] { return host.Var("%second", "svc") != "<unset>"; }));
    EXPECT_EQ(host.Var("%v"), "hello");
    EXPECT_EQ(host.Var("%first", "svc"), "a");
    EXPECT_EQ(host.Var("%second", "svc"), "b");
}

TEST_F(ScriptDdeTest, ResultsGoBackToTheirCallers)
{
    EXPECT_EQ(host.Run("/ddeadvresult a b"), 1);
    EXPECT_EQ(host.bridge.GetReportResult(), "a b");
    host.setting.Name = "Net1";
    // The answer carries the setting's name in front, "Net1,x", while the advise result above is
    // passed on unchanged.
    EXPECT_EQ(host.Run("/ddereqresult x"), 1);
    EXPECT_EQ(host.bridge.GetQueryResult(), "Net1,x");
    host.Define("/f", "/comresult 42", "svc");
    EXPECT_EQ(host.Run("/f", "svc"), 1);
    EXPECT_EQ(host.comResults, (std::vector<std::string>{"svc|f|42"}));
    // Two words are refused, not joined or cut to the first.
    EXPECT_EQ(host.Run("/comresult a b"), SCRIPT_ERROR);
}

} // namespace
