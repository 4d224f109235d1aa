// The command-word table, dispatch, and the commands the dispatcher carries out itself.
#include <gtest/gtest.h>

#include "tests/peers/peers.h"
#include "tests/script/recordinghost.h"

namespace {

// A word without a leading slash gets 261; the empty word and a slash word that names no command
// get 281. /timer may carry a number, so /timer12 gives 290, but /timer1x and /Timer1 give 281:
// the numbered form is matched by case, while /TimerOffAll is not.
TEST(CommandWords, Classification)
{
    const struct {
        const char* word;
        int code;
    } cases[] = {
        {"/join", 258}, {"/JOIN", 258}, {"/quote", 279}, {"/Raw", 279}, {"/set", 286}, {"/ForEachSort", 344},
        {"/timer", 290}, {"/timer12", 290}, {"/timeroffall", 339}, {"/TimerOffAll", 339}, {"/Timer1", 281},
        {"/timerx", 281}, {"/timer1x", 281}, {"/stopflash", 355}, {"/nosuch", 281}, {"", 281}, {"/", 281},
        {"foo", 261}, {"%x", 261},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetScriptCommandCode(c.word), c.code) << c.word;
    // every code of the table has its word; 285, 318, 319, 345 and 347 are none
    int words = 0;
    // The range 258 to 355 holds 98 codes, so 90 commands leave eight that are none; the list
    // below checks six of them. A command added to the table changes the expected count.
    for (int code = 258; code <= 355; ++code)
        words += IsScriptCommandCode(code) ? 1 : 0;
    EXPECT_EQ(words, 90); // 91 words: "quote" and "raw" share 279
    for (int status : {281, 285, 318, 319, 345, 347})
        EXPECT_FALSE(IsScriptCommandCode(status)) << status;
}

// 256 is the status of a line that went through, 257 of a refused one. /nick alone fails on its
// missing argument, yet /nick me passes with no document to carry it out, while /join fails in
// both forms.
TEST(Dispatch, WithoutADocument)
{
    CStringArray none;
    const struct {
        const char* line;
        int status;
    } cases[] = {
        {"/names", 256}, {"/join", 257}, {"/join #a", 257}, {"/nick", 257}, {"/nick me", 256}, {"/quit bye", 256},
        {"/who x", 257}, {"/channel", 257}, {"/paste", 256}, {"/copy", 256}, {"/foo a b", 256}, {"\"quoted\" x", 256},
    };
    for (const auto& c : cases) {
        CCommandContext context;
        context.Prepare(c.line, "", &none, "", nullptr);
        EXPECT_EQ(context.Run(), c.status) << c.line;
    }
}

class DispatchTest : public ::testing::Test
{
protected:
    CRecordingHost host;
};

TEST_F(DispatchTest, TheDocumentsOperations)
{
    host.session = std::make_unique<CIrcSession>(&host.frame); // there, not connected
    // A recorded call reads as its name, a blank, the first value, and a bar before what follows:
    // "/part #a see you" gives "part #a|see you", the text after the channel staying one value. No
    // line names #here; the host supplies it where /part and /channel are given no channel.
    const struct {
        const char* line;
        const char* call;
    } cases[] = {
        {"/join #a,#b k1,k2", "join #a,#b|k1,k2"},
        {"/JOIN #a", "join #a|"},
        {"/part #a see you", "part #a|see you"},
        {"/part", "part #here|"},
        {"/nick newnick", "nick newnick|"},
        {"/quit good bye", "quit good bye|"},
        {"/list #a srv", "list #a|srv"},
        {"/away back soon", "away back soon|"},
        {"/openurl http://example.org/", "openurl http://example.org/|"},
        {"/names", "names |"},
        {"/channel", "channel #here|"},
        {"/channel #x", "channel #x|"},
        {"/paste", "paste |"},
    };
    for (const auto& c : cases) {
        // The comparison below takes the whole list, which proves that one line makes exactly one
        // call, so the call of the line before must go first.
        host.calls.clear();
        EXPECT_EQ(host.Run(c.line), SCRIPT_OK) << c.line;
        EXPECT_EQ(host.calls, std::vector<std::string>{c.call}) << c.line;
    }
}

TEST_F(DispatchTest, CopyActsOnTheTextControlOfAPopupCommand)
{
    int control = 0;
    CStringArray none;
    for (const char* line : {"/copy", "/copyall"}) {
        CCommandContext context;
        context.PrepareForView(line, "", &none, "", &host, &control, 2);
        EXPECT_EQ(context.Run(), SCRIPT_OK);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"copy 2|", "copyall 2|"}));
    host.calls.clear();
    EXPECT_EQ(host.Run("/copy"), SCRIPT_OK); // no control: nothing
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(DispatchTest, ServerLinesOfTheInterpreter)
{
    ASSERT_TRUE(host.ConnectSession());
    // Sent whole, this value and the next would put a second command, QUIT, on the connection; the
    // expected lines stop before it.
    host.vars.SetVariable("%v", "", "x\r\nQUIT :bye");
    // The length is given because a string built from the bare literal would end at the zero byte
    // and lose the QUIT that this case needs.
    host.vars.SetVariable("%n", "", std::string("y\0QUIT", 6));
    host.vars.SetGlobal("$word", "/foo");
    host.vars.SetGlobal("$cmd", "/quote");
    host.Define("/call", "$1 a b");
    const struct {
        const char* line;
        std::vector<std::string> sent;
    } cases[] = {
        {"/whois srv nick", {"whois srv nick\r\n"}},
        {"/whois nick", {"whois nick\r\n"}},
        {"/who #a o", {"who #a o\r\n"}},
        {"/foo a b", {"foo a b\r\n"}},
        {"/quote PRIVMSG #c :%v", {"PRIVMSG #c :x\r\n"}}, // a line break in a value ends the line
        {"/raw PING %n", {"PING y\r\n"}},
        {"$word a b", {"foo a b\r\n"}}, // a word from a value is sent raw as a written one is
        {"$cmd PING x", {"PING x\r\n"}}, // but it may name a command
        {"/call /foo", {"foo a b\r\n"}},
    };
    // Nothing is cleared between the cases, so SentLines has to hand out only what was sent since
    // its last call.
    for (const auto& c : cases) {
        EXPECT_EQ(host.Run(c.line), SCRIPT_OK) << c.line;
        EXPECT_EQ(host.SentLines(), c.sent) << c.line;
    }
}

TEST_F(DispatchTest, AWordFromAValueMayCallAScriptFunction)
{
    host.Define("/f", "%called = $1");
    host.vars.SetGlobal("$word", "/f");
    EXPECT_EQ(host.Run("$word yes"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%called"), "yes");
}

TEST_F(DispatchTest, AFunctionCallingItselfOverwritesItsArguments)
{
    // The outer call runs /f inner, whose second line stores inner. Back in the outer call $1
    // still reads inner, so its second line stores that too and not outer: a nested call does not
    // restore the arguments.
    host.Define("/f", "/if ($1 == outer) /f inner\r\n%after = $1");
    EXPECT_EQ(host.Run("/f outer"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%after"), "inner");
}

TEST_F(DispatchTest, StatementsWithoutACommandWord)
{
    EXPECT_EQ(host.Run("%x = 1"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%x"), "1");
    EXPECT_EQ(host.Run("%y = elsewhere"), SCRIPT_OK); // "else" inside a word makes an else line
    EXPECT_EQ(host.Var("%y"), "<unset>");
    EXPECT_EQ(host.Run("%m = or else"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%m"), "<unset>");
    EXPECT_EQ(host.Run("two words"), SCRIPT_OK);
    EXPECT_EQ(host.Run("{"), SCRIPT_OK);
    EXPECT_TRUE(host.console.empty());
}

// A real server: an unknown word reaches it only once the connection is registered.
TEST(DispatchServer, AnUnknownWordGoesToARegisteredServer)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CRecordingHost host;
    host.session = std::make_unique<CIrcSession>(&host.frame);
    host.session->SetSettings(&host.setting);
    EXPECT_EQ(host.Run("/foo a b"), SCRIPT_OK); // not registered: dropped
    ASSERT_EQ(host.session->Connect("127.0.0.1", server.Port(), "velo", "velora", "v", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return host.session->IsRegistered(); }));
    EXPECT_EQ(host.Run("/foo a b"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/bar"), SCRIPT_OK);
    auto count = [&](const std::string& what) {
        int n = 0;
        for (const std::string& line : host.frame.numerics)
            n += line.find(what) != std::string::npos ? 1 : 0;
        return n;
    };
    // /bar was sent last, so once its reply is in, the reply to /foo has come as well and the
    // counts below are final.
    ASSERT_TRUE(PumpUntil([&] { return count("bar") > 0; }));
    // 421 is the IRC numeric for an unknown command. Two replies to three lines, with foo in only
    // one of them, prove that the /foo run before registration was not kept and sent later.
    EXPECT_EQ(count("421"), 2);
    EXPECT_EQ(count("foo"), 1);
}

} // namespace
