/*
 * Checks how an IRC session answers, ignores and displays CTCP requests and replies. The session
 * is connected to a local TCP server, but incoming lines are handed straight to its parser; the
 * socket serves to read what the session sends back. What it reports to the user arrives as posted
 * events, which a recording window copies into lists once the event loop runs. Time comes from a
 * variable the tests set, so clock replies and ping durations are exact. Flood protection is off
 * except where a test turns it on, so answers leave without waiting their turn.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <ctime>
#include <memory>
#include <vector>

#include "settings/setting.h"
#include "res/version.h"
#include "irc/ircsession.h"
#include "tests/testutil.h"

namespace {

// Stands as the frame: console lines, reply lines and the codes of every event.
struct Frame : CMessageTarget
{
    // Kept in order of arrival, so a test can check that one line raised several events and which
    // came first.
    std::vector<int> codes;
    std::vector<std::string> console;
    std::vector<std::pair<std::string, std::string>> replyLines; // window, text
    std::vector<std::string> ctcpBodies;

    // The payloads are read through pointers carried in the message, so the texts are copied here
    // and the lists stay valid after the handler returns.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != WM_IRC_EVENT)
            return 0;
        codes.push_back(static_cast<int>(w));
        if (w == IRCEV_TEXT)
            console.emplace_back(reinterpret_cast<const char*>(l));
        else if (w == IRCEV_REPLY_TEXT) {
            auto* r = reinterpret_cast<CIrcReplyTextEvent*>(l);
            replyLines.emplace_back(r->GetChannel(), r->GetText());
        } else if (w == IRCEV_CTCP || w == IRCEV_CTCP_REPLY)
            ctcpBodies.push_back(reinterpret_cast<CIrcCtcpEvent*>(l)->GetText());
        return 0;
    }
};

class CtcpTest : public ::testing::Test
{
protected:
    // Settings and clock are in place before Connect, so registration already runs under them.
    // Port 0 lets the system pick a free one. The two registration lines are read away and the
    // events dropped, so each test starts with an empty record. Tests later change the settings
    // object in place, and the session follows because it was given a pointer.
    void SetUp() override
    {
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        setting.UserInfo = "about me";
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        session = std::make_unique<CIrcSession>(&frame);
        session->SetSettings(&setting);
        session->SetClock([this] { return nowMs; });
        ASSERT_EQ(session->Connect("127.0.0.1", server.serverPort(), "me", "u", "f", ""), 0);
        ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
        ASSERT_TRUE(ReadLines(2).size() == 2); // registration
        session->SetOwnNick("me");
        Settle();
    }
    // Events still in the queue are delivered first and then cleared; clearing alone would let
    // them turn up in the next check.
    void Settle()
    {
        QCoreApplication::processEvents();
        frame.codes.clear();
        frame.console.clear();
        frame.replyLines.clear();
        frame.ctcpBodies.clear();
    }
    // Every line the session sent until now: a marker line goes after them and is waited for.
    std::vector<std::string> LinesSentSoFar()
    {
        session->SendLine(CWireBytes("privmsg marker :end\r\n"));
        std::vector<std::string> lines;
        PumpUntil([&] {
            // Asks for no lines and no waiting, so it returns what has already come and leaves the
            // waiting to the outer pump.
            for (const std::string& l : ReadLines(0, 0))
                lines.push_back(l);
            return !lines.empty() && lines.back() == "privmsg marker :end\r\n";
        });
        if (!lines.empty() && lines.back() == "privmsg marker :end\r\n")
            lines.pop_back();
        else
            lines.push_back("(no marker)");
        return lines;
    }
    // Lines the session sent, waiting up to ms for n of them.
    std::vector<std::string> ReadLines(std::size_t n, int ms = 3000)
    {
        PumpUntil([&] {
            buffer += peer->readAll();
            return static_cast<std::size_t>(buffer.count('\n')) >= n;
        }, ms);
        std::vector<std::string> out;
        int lf;
        while ((lf = buffer.indexOf('\n')) >= 0) {
            out.push_back(buffer.left(lf + 1).toStdString());
            buffer.remove(0, lf + 1);
        }
        return out;
    }
    // Takes the line without its CR LF. The events it causes are posted, so the loop runs once
    // before the test looks at the frame.
    void Request(const std::string& line)
    {
        session->ParseLine(line.data(), line.size());
        QCoreApplication::processEvents();
    }
    // Sets the session's clock to a local time.
    void SetLocalTime(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // Lets the library decide whether daylight saving applies on that date, so the local hour
        // comes out as given.
        tm.tm_isdst = -1;
        // The extra 250 ms puts the clock between two seconds; the expected texts hold whole
        // seconds.
        nowMs = static_cast<std::uint64_t>(std::mktime(&tm)) * 1000 + 250;
    }

    CSetting setting;
    Frame frame;
    std::uint64_t nowMs = 0;
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    QByteArray buffer;
    // Declared last and so destroyed first, while the frame and the settings it points to still
    // exist.
    std::unique_ptr<CIrcSession> session;
};

} // namespace

TEST_F(CtcpTest, KnownRequestsAreAnswered)
{
    Request(":bob!u@h PRIVMSG me :\x01VERSION\x01");
    EXPECT_EQ(frame.codes.front(), IRCEV_CTCP);
    EXPECT_EQ(frame.ctcpBodies, (std::vector<std::string>{"VERSION"}));
    Request(":bob!u@h PRIVMSG me :\x01PING 12345\x01");
    // The literal is split because a hex escape takes every hex digit after it: \x01c would be
    // read as one character. The lower-case name is answered in upper case.
    Request(":bob!u@h PRIVMSG me :\x01" "clientinfo\x01");
    Request(":bob!u@h PRIVMSG me :\x01USERINFO\x01");
    SetLocalTime(2024, 3, 5, 6, 7, 8);
    Request(":bob!u@h PRIVMSG me :\x01TIME\x01");
    // The answers are read together after the last request, so their order is checked as well.
    const auto lines = ReadLines(5);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string("NOTICE bob :\x01VERSION VELORA ") + VELORA_VERSION + "R (Win32)\x01\r\n");
    EXPECT_EQ(lines[1], "NOTICE bob :\x01PING 12345\x01\r\n");
    EXPECT_EQ(lines[2], "NOTICE bob :\x01" "CLIENTINFO :DCC VERSION CLIENTINFO USERINFO PING TIME\x01\r\n");
    EXPECT_EQ(lines[3], "NOTICE bob :\x01USERINFO :about me\x01\r\n");
    // the local time in English words whatever the locale
    EXPECT_EQ(lines[4], "NOTICE bob :\x01TIME :Tue Mar 05 06:07:08 2024\x01\r\n");
    EXPECT_EQ(frame.console, (std::vector<std::string>{"CTCP VERSION from bob to me\r\n", "CTCP PING from bob to me\r\n",
                                                       "CTCP CLIENTINFO from bob to me\r\n",
                                                       "CTCP USERINFO from bob to me \r\n",
                                                       "CTCP TIME from bob to me\r\n"}));
}

TEST_F(CtcpTest, IgnoreSwitchesAndUnknownRequests)
{
    setting.IgnoreCTCPVERSION = 1;
    setting.IgnoreCTCPUSERINFO = 1;
    Request(":bob!u@h PRIVMSG me :\x01VERSION\x01");
    Request(":bob!u@h PRIVMSG me :\x01USERINFO\x01");
    Request(":bob!u@h PRIVMSG me :\x01" "FOO bar\x01");
    // Five requests give four console lines: with this switch off, the second unknown request
    // leaves no line at all. Once everything is ignored, the report quotes the whole body, as in
    // (PING 1).
    setting.CtcpAutoReply = 0;
    Request(":bob!u@h PRIVMSG me :\x01" "FOO bar\x01");
    setting.IgnoreCTCPAll = 1;
    Request(":bob!u@h PRIVMSG me :\x01PING 1\x01");
    EXPECT_EQ(frame.console, (std::vector<std::string>{"CTCP VERSION from bob to me is ignored\r\n",
                                                       "CTCP USERINFO from bob to me is ignored \r\n",
                                                       "CTCP FOO from bob(ERROR!) to me\r\n",
                                                       "CTCP (PING 1) from bob to me is ignored.\r\n"}));
    EXPECT_EQ(LinesSentSoFar(), std::vector<std::string>{});
}

TEST_F(CtcpTest, RequestsToAChannelShowInItsWindow)
{
    // A request to a channel is reported as reply text that names the channel, and the console
    // stays empty.
    Request(":bob!u@h PRIVMSG #chan :\x01VERSION\x01");
    ASSERT_EQ(frame.replyLines.size(), 1u);
    EXPECT_EQ(frame.replyLines[0].first, "#chan");
    EXPECT_EQ(frame.replyLines[0].second, "CTCP VERSION from bob to #chan\r\n");
    EXPECT_TRUE(frame.console.empty());
}

TEST_F(CtcpTest, RefusedWhileTooMuchWaits)
{
    setting.EventSwitch.bCONNECTUseFloodProtection = 1;
    for (int i = 0; i < 9; ++i)
        session->SendLine("privmsg #a :" + std::to_string(i) + "\r\n");
    // the registration just left, so every line waits for its turn
    ASSERT_EQ(session->CountQueuedLines(), 9);
    // The queue is compared as a whole, so an answer added anywhere among the nine waiting lines
    // would show.
    const std::string before = session->GetSendQueue();
    Request(":bob!u@h PRIVMSG me :\x01TIME\x01");
    EXPECT_EQ(session->GetSendQueue(), before);
    EXPECT_EQ(frame.console, (std::vector<std::string>{"CTCP TIME from bob to me is ignored\r\n"}));
    session->Disconnect();
}

TEST_F(CtcpTest, PingEchoesAreOneBoundedLine)
{
    // The CR inside the request would end the notice early if it were echoed, and QUIT would start
    // a line of its own. The expected echo drops it and keeps the rest as text.
    Request(":bob!u@h PRIVMSG me :\x01PING 12\r" "QUIT :x\x01");
    Request(":bob!u@h PRIVMSG me :\x01PING " + std::string(3000, '9') + "\x01");
    const auto lines = ReadLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "NOTICE bob :\x01PING 12QUIT :x\x01\r\n");
    EXPECT_EQ(lines[1], "NOTICE bob :\x01PING " + std::string(kMaxCtcpEcho, '9') + "\x01\r\n");
}

TEST_F(CtcpTest, ActionsAndOwnRequests)
{
    Request(":bob!u@h PRIVMSG #a :\x01" "ACTION waves\x01");
    // One action raises two events: the general CTCP one first, then the action itself.
    EXPECT_EQ(frame.codes, (std::vector<int>{IRCEV_CTCP, IRCEV_ACTION}));
    setting.IgnoreCTCPACTION = 1;
    Request(":bob!u@h PRIVMSG #a :\x01" "ACTION waves\x01");
    EXPECT_EQ(frame.console, (std::vector<std::string>{"CTCP ACTION from bob to #a isignored.\r\n"}));
    // the user's own request is shown, never answered
    Settle();
    session->OnCtcpRequest("", "bob", "\x01VERSION\x01", "");
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.codes, (std::vector<int>{IRCEV_CTCP}));
    EXPECT_EQ(LinesSentSoFar(), std::vector<std::string>{});
}

TEST_F(CtcpTest, RepliesAreShownOnTheConsole)
{
    // A PING reply carries the local second of the day its request left.
    struct Case { int sentAt; const char* line; };
    // The clock stands at 12:30:00, second 45000 of the day. A request sent at 44940 gives 60
    // seconds, 44999 gives the singular "1 second", and 45000 gives 0, which takes the plural.
    const Case pings[] = {
        {12 * 3600 + 29 * 60, "PING(bob) = 60 seconds\r\n"},
        {12 * 3600 + 30 * 60 - 1, "PING(bob) = 1 second\r\n"},
        {12 * 3600 + 30 * 60, "PING(bob) = 0 seconds\r\n"},
    };
    SetLocalTime(2024, 3, 5, 12, 30, 0);
    for (const Case& c : pings)
        Request(":bob!u@h NOTICE me :\x01PING " + std::to_string(c.sentAt) + "\x01");
    // sent just before midnight, answered just after it
    SetLocalTime(2024, 3, 6, 0, 0, 30);
    // Now is second 30, and 30 - 86390 = -86360. A negative difference means midnight has passed,
    // so a day is added: -86360 + 86400 = 40.
    Request(":bob!u@h NOTICE me :\x01PING 86390\x01");
    Request(":bob!u@h NOTICE me :\x01VERSION  :other 1.0\x01");
    Request(":bob!u@h NOTICE me :\x01" "ERRMSG x\x01");
    Request(":bob!u@h NOTICE me :\x01" "FINGER x\x01");
    EXPECT_EQ(frame.console, (std::vector<std::string>{pings[0].line, pings[1].line, pings[2].line,
                                                       "PING(bob) = 40 seconds\r\n", "VERSION(bob) = other 1.0\r\n",
                                                       "ERRMSG(bob) = x\r\n"}));
    // Seven replies came in but six console lines were expected: the FINGER reply still raises its
    // event, without a line.
    EXPECT_EQ(frame.ctcpBodies.size(), 7u);
}

TEST_F(CtcpTest, PingRepliesWithNumbersNoTimeHoldsReadAsNoNumber)
{
    SetLocalTime(2024, 3, 6, 0, 0, 30);
    // Unreadable values count as 0, so at second 30 the answer is 30 seconds. The third value fits
    // in 64 bits, but 30 minus it does not, so it is treated the same way.
    for (const char* sentAt : {"99999999999999999999", "-99999999999999999999", "-9223372036854775807", "abc", ""})
        Request(std::string(":bob!u@h NOTICE me :\x01PING ") + sentAt + "\x01");
    // A far but representable time is still taken as it is.
    Request(":bob!u@h NOTICE me :\x01PING -99999999999\x01");
    const std::string none = "PING(bob) = 30 seconds\r\n";
    EXPECT_EQ(frame.console, (std::vector<std::string>{none, none, none, none, none,
                                                       "PING(bob) = 100000000029 seconds\r\n"}));
}
