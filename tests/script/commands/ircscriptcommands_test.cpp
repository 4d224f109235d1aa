// The IRC, CTCP and DCC commands: what each hands to the document, its status, and the
// setting switches they change.
#include <gtest/gtest.h>

#include "tests/script/recordinghost.h"

namespace {

std::time_t LocalTimeAt(int hour, int minute, int second)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0.
    t.tm_year = 126;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving applies, so the hour given is
    // the hour of the local clock.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string Calls(const std::vector<std::string>& calls)
{
    std::string s;
    for (const std::string& c : calls)
        s += (s.empty() ? "" : "; ") + c;
    return s;
}

class IrcCommandTest : public ::testing::Test
{
protected:
    CRecordingHost host;
};

// Where a channel may be left out, the first argument decides: /topic hello world sets the text on
// #here, while a word starting with # or & names the channel. /ignore maybe bob passes with 256
// though it does nothing. /server refuses a port that is not all digits, and fewer than five
// arguments.
TEST_F(IrcCommandTest, WhatEachCommandHandsToTheDocument)
{
    // The time feeds the CTCP PING case, which sends the seconds since local midnight: 1 * 3600 +
    // 2 * 60 + 3 = 3723.
    host.now = LocalTimeAt(1, 2, 3);
    // A single argument to /ctcp is the target, and the kind is then VERSION. Known kinds are sent
    // in capitals, and the double blank in the action text shrinks to one. Literals such as "\x01"
    // "ACTION" are split because A is a hex digit and would otherwise join the escape.
    const struct {
        const char* line;
        int status;
        const char* calls;
    } cases[] = {
        {"/ctcp bob", 256, "privmsg bob|\x01VERSION\x01"},
        {"/ctcp VERSION bob", 256, "privmsg bob|\x01VERSION\x01"},
        {"/ctcp Ping bob,#c", 256, "privmsg bob,#c|\x01PING 3723\x01"},
        {"/ctcp time bob", 256, "privmsg bob|\x01TIME\x01"},
        {"/ctcp action #c waves  at you", 256, "privmsg #c|\x01" "ACTION waves at you\x01"},
        // an unknown kind goes as written, without its text
        {"/ctcp foo bob hello", 256, "privmsg bob|\x01" "foo\x01"},
        {"/ctcp", 257, ""},
        {"/privmsg #a,#A hi there", 256, "privmsg #a,#A|hi there"},
        {"/notice bob", 256, "notice bob|"},
        {"/privmsg", 257, ""},
        {"/notice", 257, ""},
        {"/mode", 256, "mode #here|"},
        {"/mode +o nick", 256, "mode #here|+o nick"},
        {"/mode -k key", 256, "mode #here|-k key"},
        {"/mode #d +t", 256, "mode #d|+t"},
        {"/invite bob", 256, "invite bob|#here"},
        {"/invite bob #x #y", 256, "invite bob|#x"},
        {"/invite", 257, ""},
        {"/kick #c", 257, ""},
        {"/kick #c bob go away", 256, "kick #c|bob|go away"},
        {"/kick #c bob", 256, "kick #c|bob|"},
        {"/topic", 256, "topic #here|"},
        {"/topic hello world", 256, "topic #here|hello world"},
        {"/topic #d", 256, "topic #d|"},
        {"/topic &d new topic", 256, "topic &d|new topic"},
        {"/dcc chat bob", 256, "join =bob|"},
        {"/DCC Chat bob extra", 256, "join =bob|"},
        {"/dcc chat", 257, ""},
        {"/dcc iphone", 257, ""},
        {"/dcc foo bob", 257, ""},
        {"/dcc", 257, ""},
        {"/ignore on", 256, "ignore |"},
        {"/ignore ALL a b!c@d", 256, "ignore a b!c@d|"},
        {"/ignore off bob", 256, "unignore bob|"},
        {"/ignore maybe bob", 256, ""},
        {"/ignore", 257, ""},
        {"/server host 66x7 a b c", 257, ""},
        {"/server host 6667 a b", 257, ""},
        {"/server host -1 a b c", 257, ""},
        {"/disconnect now", 257, ""},
        {"/disconnect", 256, "disconnect |"},
        {"/ctcpauto", 257, ""},
        {"/ctcpauto on x", 257, ""},
        {"/ctcpauto maybe", 257, ""},
        {"/ctcpignore", 257, ""},
        {"/ctcpignore maybe", 257, ""},
        {"/ctcpignore on dcc", 257, ""},
        {"/ctcpignore yes ping", 257, ""},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        EXPECT_EQ(host.Run(c.line), c.status) << c.line;
        // An empty expected string on a refused line proves that nothing reached the document
        // before the error was found.
        EXPECT_EQ(Calls(host.calls), c.calls) << c.line;
    }
}

TEST_F(IrcCommandTest, ArgumentsFromValuesAreNotSplitAgain)
{
    // a nick from a list row travels as $0: its blanks and $-forms stay as they are
    const int status = host.Run("/privmsg $0 $1", std::string(), {"bob", "x' $f(y) 'z"});
    EXPECT_EQ(status, 256);
    EXPECT_EQ(Calls(host.calls), "privmsg bob|x' $f(y) 'z");
}

TEST_F(IrcCommandTest, DccChatGoesOnWithTheNextStatement)
{
    // The chat is opened like a channel, by a join of the nick with = in front. The second call
    // shows that the command does not end the function.
    host.Define("/f", "/dcc chat bob\r\n/nick after");
    EXPECT_EQ(host.Run("/f"), 256);
    EXPECT_EQ(Calls(host.calls), "join =bob|; nick after|");
}

TEST_F(IrcCommandTest, CtcpSwitchesOfTheSetting)
{
    CSetting& s = host.setting;
    // Starts switched on, so that the OFF below has something to change.
    s.CtcpAutoReply = 1;
    EXPECT_EQ(host.Run("/ctcpauto OFF"), 256);
    EXPECT_EQ(s.CtcpAutoReply, 0);
    EXPECT_EQ(host.Run("/ctcpauto on"), 256);
    EXPECT_EQ(s.CtcpAutoReply, 1);

    // The cases share one setting and build on each other: userinfo is switched on before it is
    // switched off. The member pointer lets one loop check a different switch for each line.
    const struct {
        const char* line;
        int CSetting::*field;
        int value;
    } cases[] = {
        {"/ctcpignore on", &CSetting::IgnoreCTCPAll, 1},
        {"/ctcpignore off", &CSetting::IgnoreCTCPAll, 0},
        {"/ctcpignore on dcc send", &CSetting::IgnoreCTCPDCCSEND, 1},
        {"/ctcpignore on DCC  Chat", &CSetting::IgnoreCTCPDCCCHAT, 1},
        {"/ctcpignore on Action", &CSetting::IgnoreCTCPACTION, 1},
        {"/ctcpignore on userinfo", &CSetting::IgnoreCTCPUSERINFO, 1},
        {"/ctcpignore off userinfo", &CSetting::IgnoreCTCPUSERINFO, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.Run(c.line), 256) << c.line;
        EXPECT_EQ(s.*c.field, c.value) << c.line;
    }
    // a refused kind changes nothing
    EXPECT_EQ(host.Run("/ctcpignore off dcc"), 257);
    // Still 1 from the "dcc send" case in the table: dcc without send or chat is refused before
    // any switch is touched.
    EXPECT_EQ(s.IgnoreCTCPDCCSEND, 1);
}

TEST_F(IrcCommandTest, NotifyListForms)
{
    CNotifyList& notify = host.setting.NotifyList;
    // Writes each entry as nick/whois/wave file and a blank, so one string compares the whole list
    // and its order.
    const auto entries = [&] {
        std::string s;
        for (const CNotifyEntry& e : notify.m_entries)
            s += e.m_strNotifyNick + "/" + std::to_string(e.m_bExecWhois) + "/" + e.m_strWaveFilePath + " ";
        return s;
    };
    // The lines run in order on one list, and each expected string is the list as built up so far.
    // Too many arguments, as in "on a b c d" or "off a b", neither change the list nor restart the
    // notification.
    const struct {
        const char* line;
        const char* entries; // after the line
        bool restarted;
    } cases[] = {
        {"/notify on bob", "bob/0/ ", true},
        {"/notify ON ann 1", "bob/0/ ann/1/ ", true},
        {"/notify on cy 0 ring.wav", "bob/0/ ann/1/ cy/0/ring.wav ", true},
        // any other WHOIS value adds nothing but still restarts
        {"/notify on dan 2", "bob/0/ ann/1/ cy/0/ring.wav ", true},
        {"/notify on dan 2 x.wav", "bob/0/ ann/1/ cy/0/ring.wav ", true},
        {"/notify on a b c d", "bob/0/ ann/1/ cy/0/ring.wav ", false},
        {"/notify off ann", "bob/0/ cy/0/ring.wav ", true},
        {"/notify off a b", "bob/0/ cy/0/ring.wav ", false},
        {"/notify maybe bob", "bob/0/ cy/0/ring.wav ", false},
        {"/notify", "bob/0/ cy/0/ring.wav ", false},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        // The status is 256 even for a malformed line, so only the list and the recorded restart
        // tell what it did.
        EXPECT_EQ(host.Run(c.line), 256) << c.line;
        EXPECT_EQ(entries(), c.entries) << c.line;
        EXPECT_EQ(Calls(host.calls), c.restarted ? "restartnotify |" : "") << c.line;
    }
    // With no nick, on and off turn the whole feature on or off and not a single entry.
    EXPECT_EQ(host.Run("/notify on"), 256);
    EXPECT_EQ(notify.bUseNotify, 1);
    EXPECT_EQ(host.Run("/notify Off"), 256);
    EXPECT_EQ(notify.bUseNotify, 0);
}

TEST_F(IrcCommandTest, ServerConnectsThisWindowOrOpensAnother)
{
    // without a session nothing happens
    EXPECT_EQ(host.Run("/server h 6667 n u r"), 256);
    EXPECT_TRUE(host.calls.empty());

    // A session that is not connected is used by this window itself. The quoted name is one
    // argument, the sixth is the password, and a seventh is ignored.
    host.session = std::make_unique<CIrcSession>(&host.frame);
    EXPECT_EQ(host.Run("/server irc.example 6667 nick user \"Real Name\" secret extra"), 256);
    EXPECT_EQ(Calls(host.calls), "connect irc.example:6667|nick|user|Real Name|secret");
    host.calls.clear();
    // An empty port passes the digit check that stops 66x7 and is handed on as 0.
    EXPECT_EQ(host.Run("/server irc.example \"\" nick user real"), 256);
    EXPECT_EQ(Calls(host.calls), "connect irc.example:0|nick|user|real|");

    // Once connected, the window keeps its session: its own host records only the new frame, and
    // the connect call goes to the host that was opened.
    ASSERT_TRUE(host.ConnectSession());
    host.calls.clear();
    EXPECT_EQ(host.Run("/server other 7000 n2 u2 r2"), 256);
    EXPECT_EQ(Calls(host.calls), "newframe |");
    ASSERT_TRUE(host.opened);
    EXPECT_EQ(Calls(host.opened->calls), "connect other:7000|n2|u2|r2|");

    // A new frame without a session is an error, and so is getting no frame at all, whereas this
    // window without a session was accepted above.
    host.newFrameSession = false;
    EXPECT_EQ(host.Run("/server other 7000 n2 u2 r2"), 257);
    host.newFrames = false;
    EXPECT_EQ(host.Run("/server other 7000 n2 u2 r2"), 257);
}

TEST_F(IrcCommandTest, DisconnectWithoutAFrameIsAnError)
{
    host.hasFrame = FALSE;
    EXPECT_EQ(host.Run("/disconnect"), 257);
}

TEST(IrcCommandsWithoutDocument, StatusesStayAsDefined)
{
    // With no document the status depends on the command and its form: /topic alone gives 256 but
    // /topic x y gives 257, and /disconnect fails while /server passes.
    CStringArray none;
    const struct {
        const char* line;
        int status;
    } cases[] = {
        {"/privmsg bob hi", 256}, {"/ctcp bob", 256}, {"/ctcpreply bob", 256}, {"/mode", 256},
        {"/topic", 256}, {"/topic x y", 257}, {"/disconnect", 257}, {"/notify on", 256},
        {"/ctcpauto on", 256}, {"/ctcpignore on ping", 256}, {"/dcc send", 256}, {"/server h 1 a b c", 256},
    };
    for (const auto& c : cases) {
        CCommandContext context;
        context.Prepare(c.line, "", &none, "", nullptr);
        EXPECT_EQ(context.Run(), c.status) << c.line;
    }
}

} // namespace
