/*
 * Drives an IRC session from three sides: over a loopback link to a capture server that records
 * what it sends, with lines handed straight to its parser, and against real IRC servers with a
 * second raw client as the other party. Outgoing lines are compared byte for byte, and what the
 * session reports is collected as events in a sink. The session keeps a pointer to the test's
 * setting, so a changed field counts from the next line on. Network results arrive through the
 * event loop, so a test has to pump it until the expected line or event is there before it checks
 * anything that depends on it.
 */
#include "irc/ircsession.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "settings/setting.h"
#include "res/version.h"
#include "net/asynctcpsocket.h"
#include "jis/jisconv.h"
#include "tests/irc/sessionharness.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"

using SessionTest = SessionHarness;

TEST_F(SessionTest, RegistrationLinesAsTheServerSeesThem)
{
    setting.SJIS = 1;
    // The nick of 30 letters leaves with 24, and the empty full name is replaced by a default
    // text. The password line goes first, ahead of nick and user.
    ASSERT_EQ(session->Connect("127.0.0.1", capture.Port(), std::string(30, 'n'), "John Doe", "", "secret"), 0);
    ASSERT_TRUE(capture.WaitLines(3));
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"pass secret\r\n", "nick " + std::string(24, 'n') + "\r\n",
                                                          "user JOHN_DOE 8 * :a VELORA addict\r\n"}));
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_REGISTERED) != nullptr; }));
    EXPECT_TRUE(session->IsRegistered());
    // The address is a number with its first part in the highest byte: 0x7F is 127 and the last
    // byte is 1.
    EXPECT_EQ(session->GetLocalAddress(), 0x7F000001u);
    std::string text;
    session->GetLocalAddressText(text);
    EXPECT_EQ(text, "127.0.0.1");
    session->GetLocalHostName(text);
    EXPECT_FALSE(text.empty()); // the loopback name of the hosts file
}

TEST_F(SessionTest, UserNamesAreSanitized)
{
    // The name is cut at the first '@', and a default steps in when nothing is left. Unsuitable
    // bytes become '_' one by one: in "j\x93\xfa x@y" the two Japanese bytes and the blank give
    // "j___x".
    struct Case { const char* given; const char* sent; };
    const Case cases[] = {
        {"John Doe", "JOHN_DOE"}, {"@host", "velorausr"}, {"", "velorausr"},
        {"mail@example.com", "mail"}, {"j\x93\xfa x@y", "j___x"},
    };
    for (const Case& c : cases) {
        // Connect is called again while the link of the round before may still be up; it has to
        // replace that link and return 0. The user name can be read at once, without waiting for
        // the server.
        EXPECT_EQ(session->Connect("127.0.0.1", capture.Port(), "me", c.given, "x", ""), 0);
        EXPECT_EQ(session->GetUserName(), c.sent) << c.given;
    }
    // An empty nick is refused before any connection is tried, with 431, the IRC error number for
    // a missing nickname.
    EXPECT_EQ(session->Connect("127.0.0.1", capture.Port(), "", "u", "x", ""), 431);
    session->Disconnect();
}

TEST_F(SessionTest, FloodProtectionSendsOneLineEveryTwoSeconds)
{
    setting.EventSwitch.bCONNECTUseFloodProtection = 1;
    // The clock counts milliseconds and moves only when the test changes this variable, so the
    // pacing can be checked to the millisecond without real waiting.
    std::uint64_t now = 5000000;
    session->SetClock([&] { return now; });
    // The pacing timer's tick, at the time the test says.
    auto tickAt = [&](std::uint64_t at) {
        now = at;
        // The message is sent by hand, so the timer handler runs here and now, not whenever a real
        // timer would fire.
        session->SendMessage(WM_TIMER, TIMER_FLOOD);
    };
    ASSERT_EQ(session->Connect("127.0.0.1", capture.Port(), "me", "u", "f", ""), 0);
    // The event comes although no line has left yet: it tells that the registration lines are
    // queued, not that the server has accepted them.
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_REGISTERED) != nullptr; }));
    session->SendLine("privmsg #a :third\r\n");
    const std::string nick = "nick me\r\n", user = "user u 8 * :f\r\n", third = "privmsg #a :third\r\n";
    EXPECT_TRUE(session->HasTimer(TIMER_FLOOD));
    // The first line leaves 2000 ms after the connect began, each next one 2000 ms later.
    tickAt(5001999);
    EXPECT_EQ(session->GetSendQueue(), nick + user + third);
    EXPECT_TRUE(session->HasTimer(TIMER_FLOOD)); // for the last millisecond
    tickAt(5002000);
    EXPECT_EQ(session->GetSendQueue(), user + third);
    tickAt(5003999);
    EXPECT_EQ(session->GetSendQueue(), user + third);
    // The interval counts from the line sent at 5002000. The tick at 5003999 was too early for it,
    // this one is exactly due.
    tickAt(5004000);
    EXPECT_EQ(session->GetSendQueue(), third);
    tickAt(5006000);
    EXPECT_EQ(session->GetSendQueue(), "");
    // With the queue empty there is nothing left to pace, so the flood timer stops and the
    // keep-alive timer takes over.
    EXPECT_FALSE(session->HasTimer(TIMER_FLOOD));
    EXPECT_TRUE(session->HasTimer(TIMER_KEEPALIVE));
    ASSERT_TRUE(capture.WaitLines(3));
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{nick, user, third}));

    // A clock that went back sends at once.
    session->SendLine("privmsg #a :back\r\n");
    // The clock still shows 5006000, the moment the last line left, so this one has to wait.
    EXPECT_EQ(session->GetSendQueue(), "privmsg #a :back\r\n");
    // This time lies 1006000 ms before the last send. Waiting for the clock to catch up would
    // block the queue for more than a quarter of an hour.
    tickAt(4000000);
    EXPECT_EQ(session->GetSendQueue(), "");
}

TEST_F(SessionTest, APingFloodUnderFloodProtectionKeepsTheQueueBounded)
{
    setting.EventSwitch.bCONNECTUseFloodProtection = 1;
    session->SetClock([] { return std::uint64_t(5000000); }); // no line may leave
    ASSERT_EQ(session->Connect("127.0.0.1", capture.Port(), "me", "u", "f", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_REGISTERED) != nullptr; }));
    const std::string registration = session->GetSendQueue();
    ASSERT_EQ(registration, "nick me\r\nuser u 8 * :f\r\n");

    // The same token over and over: one answer waits for all of them.
    std::string same;
    // The token is written with and without a colon in turn. Both spellings give the same
    // parameter, so they must count as the same ping.
    for (int i = 0; i < 20000; ++i)
        same += i % 2 ? "PING :irc.test\r\n" : "PING irc.test\r\n";
    // The bytes go straight into the receive handler, as if one read had delivered all the pings
    // at once.
    session->OnReceive(same.data(), same.size());
    EXPECT_EQ(session->GetSendQueue(), registration + "PONG irc.test\r\n");

    // 20,000 different tokens: whole lines up to the cap, the rest dropped with one console line.
    std::string distinct;
    // Each number makes a token of its own, so no answer can stand for another and the queue has
    // to grow until the cap stops it.
    for (int i = 0; i < 20000; ++i)
        distinct += "PING :" + std::to_string(i) + "\r\n";
    session->OnReceive(distinct.data(), distinct.size());
    const std::string& queue = session->GetSendQueue();
    EXPECT_LE(queue.size(), kMaxSendQueue);
    // The longest answer, "PONG 19999\r\n", has 12 bytes. If lines are refused only when they no
    // longer fit, the queue must end less than 16 bytes below the cap.
    EXPECT_GT(queue.size(), kMaxSendQueue - 16);
    // A line end as the last two bytes shows that the cap did not cut an answer in half.
    EXPECT_EQ(queue.compare(queue.size() - 2, 2, "\r\n"), 0);
    const std::string head = registration + "PONG irc.test\r\nPONG 0\r\nPONG 1\r\n";
    EXPECT_EQ(queue.substr(0, head.size()), head);
    std::vector<std::string> full;
    // Thousands of answers are dropped here, yet the user must see one notice, not one for each of
    // them.
    for (const auto& e : sink.Take())
        if (e.code == IRCEV_TEXT)
            full.push_back(e.text);
    EXPECT_EQ(full, (std::vector<std::string>{"*** The send queue is full: lines to the server are dropped\r\n"}));

    // A line given in pieces is dropped whole: no piece after a refused one starts a line.
    session->SendLine("whois ");
    session->SendLine("bob");
    session->SendLine("\r\n");
    EXPECT_EQ(session->GetSendQueue(), queue);
    session->Disconnect();
}

TEST_F(SessionTest, WithoutFloodProtectionLinesLeaveAtOnce)
{
    ConnectAndRegister();
    session->SetClock([] { return std::uint64_t(5000000); }); // would hold paced lines back
    for (int i = 0; i < 3; ++i) {
        session->SendLine("privmsg #a :" + std::to_string(i) + "\r\n");
        // The queue is empty as soon as SendLine returns, so without pacing no timer is needed to
        // send a line.
        EXPECT_EQ(session->GetSendQueue(), "");
    }
    EXPECT_FALSE(session->HasTimer(TIMER_FLOOD));
    ASSERT_TRUE(capture.WaitLines(3));
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"privmsg #a :0\r\n", "privmsg #a :1\r\n", "privmsg #a :2\r\n"}));
}

TEST_F(SessionTest, PingSplitOverTwoSegmentsIsAnsweredOnce)
{
    // Paced with a clock that stands still, the answers stay in the queue to be looked at.
    setting.EventSwitch.bCONNECTUseFloodProtection = 1;
    session->SetClock([] { return std::uint64_t(5000000); });
    ASSERT_EQ(session->Connect("127.0.0.1", capture.Port(), "me", "u", "f", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_REGISTERED) != nullptr; }));
    const std::string registration = session->GetSendQueue();
    ASSERT_EQ(registration, "nick me\r\nuser u 8 * :f\r\n");
    // These 8 bytes hold no line end, so the session has to keep them and must not answer yet.
    session->OnReceive("PING :sr", 8);
    EXPECT_EQ(session->GetSendQueue(), registration);
    // The first two characters complete "PING :srv1". The two lines after it arrive in the same
    // block and are handled in the same call.
    const std::string rest = "v1\r\nPING\r\nPING :\r\n";
    session->OnReceive(rest.data(), rest.size());
    // "PING" without a blank is not understood; "PING :" has an empty parameter
    EXPECT_EQ(session->GetSendQueue(), registration + "PONG srv1\r\nPONG \r\n");
    session->Disconnect();
}

TEST_F(SessionTest, KeepAlivePingsTheOwnNickAfterTheIdleTime)
{
    ConnectAndRegister();
    // Sends the timer's message itself, so the test does not have to sit through the idle time.
    auto idle = [&] { session->SendMessage(WM_TIMER, TIMER_KEEPALIVE); };
    EXPECT_TRUE(session->HasTimer(TIMER_KEEPALIVE)); // started when the queue ran empty
    idle();
    EXPECT_FALSE(session->HasTimer(TIMER_KEEPALIVE)); // no own nick yet: it only stops
    // The keep-alive line is a ping to the own nick, so it can go out only once that nick is
    // known.
    session->SetOwnNick("me");
    Feed(":srv NOTICE me :hi\r\n"); // any received data restarts the idle timer
    ASSERT_TRUE(PumpUntil([&] { return session->HasTimer(TIMER_KEEPALIVE); }));
    idle();
    ASSERT_TRUE(capture.WaitLines(1));
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"ping me\r\n"}));
    EXPECT_TRUE(session->HasTimer(TIMER_KEEPALIVE)); // the flush after the ping starts it again
}

TEST_F(SessionTest, TheLocalHostNameIsWaitedForABoundedTime)
{
    ConnectAndRegister();
    // Atomic because the resolver may run on another thread than the test; the bounded wait
    // further down would not work otherwise.
    std::atomic<DWORD> asked{0};
    session->SetHostNameResolver([&asked](DWORD address, std::string& name) {
        asked = address;
        name = "me.example";
        return true;
    });
    std::string text;
    session->GetLocalHostName(text);
    EXPECT_EQ(text, "me.example");
    EXPECT_EQ(asked, 0x7F000001u);

    // A resolver that does not answer in time gives no name once the wait is over; its late
    // answer goes nowhere.
    auto gate = std::make_shared<std::promise<void>>();
    // The resolver gets its own copy of this shared future, because it is still waiting after
    // GetLocalHostName has given up on it.
    std::shared_future<void> open = gate->get_future().share();
    session->SetHostNameResolver(
        [open](DWORD, std::string& name) {
            open.wait();
            name = "late.example";
            return true;
        },
        200);
    QElapsedTimer t;
    t.start();
    // The old content shows that a timeout empties the result and does not leave the caller with a
    // wrong name.
    text = "stale";
    session->GetLocalHostName(text);
    EXPECT_EQ(text, "");
    // The lower bound shows that the call really used its 200 ms, the upper one that it did not
    // wait for the blocked resolver. The gap between them leaves room for a slow machine.
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_LT(t.elapsed(), 2000);
    // Lets the waiting resolver finish, now that nobody wants its answer any more.
    gate->set_value();
}

TEST_F(SessionTest, SentLinesNeverCarryABreakBeforeTheirEnd)
{
    ConnectAndRegister();
    // A bare carriage return counts as a break as well, and bytes given as CWireBytes are cut like
    // any other text. What follows the break is dropped, not sent as a second command.
    session->SendLine(CWireBytes("privmsg #a :one\rquit :x\r\n"));
    session->SendLine("privmsg #a :two\nquit\r\n");
    // The length of 24 is needed to keep the zero byte and what follows it; a plain literal would
    // end at "three" and test nothing.
    session->SendLine(std::string("privmsg #a :three\0quit\r\n", 24));
    session->PrivMsg("#a", "four\r\nquit");
    // Here the break sits inside one argument. Only that argument is cut, so the nick after it
    // still goes out: "whois srv bob".
    const std::string server = "srv\r\nquit";
    const std::string nick = "bob";
    session->Whois(&nick, &server);
    EXPECT_EQ(LinesSoFar(), (std::vector<std::string>{"privmsg #a :one\r\n", "privmsg #a :two\r\n",
                                                          "privmsg #a :three\r\n", "privmsg #a :four\r\n",
                                                          "whois srv bob\r\n"}));
}

TEST_F(SessionTest, ReceivedBytesAreCutIntoLines)
{
    ConnectAndRegister();
    // A line ends at the line feed, and the carriage returns before it are removed, so "abc\r\r\n"
    // gives "abc". The empty line gives no event, and a carriage return inside a line stays part
    // of the text.
    Feed("abc\r\r\n\r\n:n!u@h PRIVMSG #c :a\rb\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_PRIVMSG) != nullptr; }));
    // "abc" has no blank after its command, so it cannot be split and is shown on the console as
    // it came.
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"??? : abc\r\n"}));
    const auto* msg = sink.Rec<CIrcMessageEvent>(IRCEV_PRIVMSG);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetText(), "a\rb");
}

TEST_F(SessionTest, AnOverLongLineIsCutAndTheNextLineStillWorks)
{
    ConnectAndRegister();
    const std::string head = ":n!u@h PRIVMSG #c :";
    // No line end arrives within the first block, so the session has to limit what it stores. The
    // second block continues the same line with another letter, which makes any leftover visible.
    const std::string first = head + std::string(20000, 'x');
    const std::string second = std::string(5000, 'y') + "\r\nPING :after\r\n";
    session->OnReceive(first.data(), first.size());
    session->OnReceive(second.data(), second.size());
    ASSERT_TRUE(capture.WaitLines(1));
    EXPECT_EQ(capture.lines[0].second, "PONG after\r\n");
    const auto* msg = sink.Rec<CIrcMessageEvent>(IRCEV_PRIVMSG);
    ASSERT_NE(msg, nullptr);
    // The limit counts the whole line with its head of 19 bytes, so the text keeps
    // kMaxReceivedLine - 19 letters. No 'y' is among them: the line was already full.
    EXPECT_EQ(msg->GetText(), std::string(kMaxReceivedLine - head.size(), 'x'));
    // No console text means that the cut-off rest was thrown away up to its line end and not
    // parsed as a line of its own.
    EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(SessionTest, LinkLossIsReportedOnce)
{
    ConnectAndRegister();
    capture.peer->close();
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_DISCONNECTED) != nullptr; }));
    EXPECT_FALSE(session->IsConnected());
    CClosedPort closed;
    // Connect only starts the attempt, so it returns 0 even for a port where nobody listens. The
    // failure follows later as an event.
    ASSERT_EQ(session->Connect("127.0.0.1", closed.Port(), "me", "u", "f", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.Find(IRCEV_CONNECT_FAILED) != nullptr; }));
}

TEST_F(SessionTest, NoticesOfAnOldSocketDoNotReachTheNextLink)
{
    ConnectAndRegister();
    // The notice is posted, not sent, so it is still waiting in the message queue when Connect
    // below replaces the link. It then belongs to a socket that is gone.
    PostMessage(session->GetSafeHwnd(), WM_SOCKET_NOTIFY, SOCKN_CLOSED, 0);
    CaptureServer next;
    ASSERT_EQ(session->Connect("127.0.0.1", next.Port(), "me", "u", "f", ""), 0);
    ASSERT_TRUE(next.WaitLines(2));
    // Gives the posted notice its turn before the next check; otherwise the missing event would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.Find(IRCEV_DISCONNECTED), nullptr);
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(SessionTest, SendersWriteTheirLines)
{
    ConnectAndRegister();
    const std::string mask = "*.jp", nick = "bob", server = "srv", away = "gone";
    // The doubled blank after "list" is part of the expected wire text, so joining the pieces in a
    // tidier way would break the comparison.
    session->List("#a", "");
    session->List("", "");
    session->List("#a", "srv");
    session->Names("");
    session->Names("#a");
    session->Who(&mask, TRUE);
    session->Who(nullptr, FALSE);
    session->Whois(&nick, nullptr);
    session->Whowas("bob", 3, "srv");
    // A negative count leaves out both the count and the server after it, since the server could
    // not stand in the place of the count.
    session->Whowas("bob", -1, "srv");
    session->Away(&away);
    session->Away(nullptr);
    // Ison, Invite and Nick with an empty argument send nothing, so these 28 calls give 25 lines.
    session->Ison("");
    session->Ison("a b ");
    session->Invite("bob", "");
    session->Invite("bob", "#a");
    session->Kick("#a", "bob", "");
    session->Kick("#a", "bob", "bye now");
    session->Mode("#a", "");
    session->Mode("#a", "+o bob");
    // The colon is sent even without text: "topic #a :" clears the topic, while the line without
    // it, sent by AskTopic, only asks for it.
    session->Topic("#a", "");
    session->Nick("");
    session->Nick("newme");
    session->Join("#a", "key");
    // "0" is no channel name, but IRC uses it to leave all channels, so it must reach the server
    // and not open a query window as "bob" would.
    session->Join("0", "");
    session->Part("#a", "see you");
    session->Notice("#a", "hello");
    session->Quit("bye");
    const std::vector<std::string> expected = {
        "list  #a\r\n", "list \r\n", "list  #a srv\r\n", "names\r\n", "names #a\r\n", "who *.jp o\r\n", "who\r\n",
        "whois bob\r\n", "whowas bob 3 srv\r\n", "whowas bob\r\n", "away :gone\r\n", "away\r\n", "ison a b \r\n",
        "invite bob #a\r\n", "kick #a bob\r\n", "kick #a bob :bye now\r\n", "mode #a\r\n", "mode #a +o bob\r\n",
        "topic #a :\r\n", "nick newme\r\n", "join #a key\r\n", "join 0\r\n", "part #a :see you\r\n",
        "notice #a :hello\r\n", "quit :bye\r\n"};
    ASSERT_TRUE(capture.WaitLines(expected.size()));
    EXPECT_EQ(capture.Texts(), expected);
    // The capture server has not closed the link, so the flag comes from the call to Quit and not
    // from a lost connection.
    EXPECT_TRUE(session->IsQuitting());
    // The session's own notice is also reported to the sink, as if it had been received.
    const auto* notice = sink.Rec<CIrcMessageEvent>(IRCEV_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->IsNotice(), 1);
    EXPECT_EQ(notice->GetTarget(), "#a");
    EXPECT_EQ(notice->IsToChannel(), 1);
}

// Every sender with Japanese text, in each wire encoding: text arguments are encoded once by
// the session, CWireBytes arguments go out as they are.
TEST_F(SessionTest, SendersEncodeTextAndPassWireBytes)
{
    const std::string j = "\x93\xfa\x96\x7b";              // two Shift-JIS characters
    const std::string jis = "\x1b$BF|K\\\x1b(B";           // the same in ISO-2022-JP
    const CWireBytes sjisName("#" + j);                    // a name a Shift-JIS server sent
    struct Case
    {
        const char* name;
        std::function<void(CIrcSession&)> send;
        std::string line; // %J: the text in the wire encoding of the run
    };
    const std::string mask = j, nicks = j + " b";
    // The plain entries encode each argument. In the "wire" entries the channel keeps its
    // Shift-JIS bytes while the text beside it is still encoded, so one line can hold both forms.
    const std::vector<Case> cases = {
        {"Join", [&](CIrcSession& s) { s.Join("#" + j, j); }, "join #%J %J"},
        {"Nick", [&](CIrcSession& s) { s.Nick(j); }, "nick %J"},
        {"PrivMsg", [&](CIrcSession& s) { s.PrivMsg("#" + j, j); }, "privmsg #%J :%J"},
        {"Notice", [&](CIrcSession& s) { s.Notice("#" + j, j); }, "notice #%J :%J"},
        {"NoticeWithoutEcho", [&](CIrcSession& s) { s.NoticeWithoutEcho(j, j); }, "notice %J :%J"},
        {"Part", [&](CIrcSession& s) { s.Part("#" + j, j); }, "part #%J :%J"},
        {"Part wire", [&](CIrcSession& s) { s.Part(sjisName, j); }, "part #" + j + " :%J"},
        {"Topic", [&](CIrcSession& s) { s.Topic("#" + j, j); }, "topic #%J :%J"},
        {"Topic wire", [&](CIrcSession& s) { s.Topic(sjisName, j); }, "topic #" + j + " :%J"},
        {"AskTopic", [&](CIrcSession& s) { s.AskTopic("#" + j); }, "topic #%J"},
        {"Names", [&](CIrcSession& s) { s.Names("#" + j); }, "names #%J"},
        {"Names wire", [&](CIrcSession& s) { s.Names(sjisName); }, "names #" + j},
        {"List", [&](CIrcSession& s) { s.List("#" + j, j); }, "list  #%J %J"},
        {"Invite", [&](CIrcSession& s) { s.Invite(j, "#" + j); }, "invite %J #%J"},
        {"Kick", [&](CIrcSession& s) { s.Kick("#" + j, j, j); }, "kick #%J %J :%J"},
        {"Mode", [&](CIrcSession& s) { s.Mode("#" + j, "+k " + j); }, "mode #%J +k %J"},
        {"Mode wire", [&](CIrcSession& s) { s.Mode(sjisName, "+k " + j); }, "mode #" + j + " +k %J"},
        {"Who", [&](CIrcSession& s) { s.Who(&mask, TRUE); }, "who %J o"},
        {"Whois", [&](CIrcSession& s) { s.Whois(&mask, &mask); }, "whois %J %J"},
        {"Whowas", [&](CIrcSession& s) { s.Whowas(j, 2, j); }, "whowas %J 2 %J"},
        {"Whowas wire", [&](CIrcSession& s) { s.Whowas(CWireBytes(j), 2, j); }, "whowas " + j + " 2 %J"},
        {"Away", [&](CIrcSession& s) { s.Away(&mask); }, "away :%J"},
        {"Ison", [&](CIrcSession& s) { s.Ison(nicks); }, "ison %J b"},
        {"SendLine", [&](CIrcSession& s) { s.SendLine("privmsg #a :" + j + "\r\n"); }, "privmsg #a :%J"},
        {"SendLine wire", [&](CIrcSession& s) { s.SendLine(CWireBytes("privmsg #a :" + j + "\r\n")); },
         "privmsg #a :" + j},
        {"Quit", [&](CIrcSession& s) { s.Quit(j); }, "quit :%J"},
    };
    struct Encoding
    {
        const char* name;
        // Without a setting the text leaves as it is, in Shift-JIS, just as with the switch on.
        CSetting* setting;
        int sjis;
        std::string wire;
    };
    const Encoding encodings[] = {
        {"ISO-2022-JP", &setting, 0, jis}, {"Shift-JIS", &setting, 1, j}, {"no setting", nullptr, 0, j}};
    // One link serves all three runs, so the encoding has to be chosen for each line and not once
    // at connect. Quit ends each run but only sends its line; the link stays up for the next one.
    ConnectAndRegister();
    for (const Encoding& enc : encodings) {
        setting.SJIS = enc.sjis;
        session->SetSettings(enc.setting);
        for (const Case& c : cases) {
            std::string expected = c.line;
            // Replaces the marker until none is left. The loop ends because no wire form contains
            // "%J" itself.
            for (std::size_t at; (at = expected.find("%J")) != std::string::npos;)
                expected.replace(at, 2, enc.wire);
            c.send(*session);
            // Comparing the whole list also catches a sender that writes a second line.
            EXPECT_EQ(Sent(), std::vector<std::string>{expected + "\r\n"}) << c.name << ", " << enc.name;
        }
    }
}

TEST_F(SessionTest, QueryWindowsOpenAndCloseWithoutServerLines)
{
    ConnectAndRegister();
    // A name without a channel sign stands for a private conversation. The server knows nothing of
    // it, so opening and closing it shows up only as events.
    session->Join("bob", "");
    session->Part("bob", "");
    session->Join("", "");
    session->Part("", "");
    // The result 0 says that nothing was sent, here for want of a target and below for want of
    // text.
    EXPECT_EQ(session->PrivMsg("", "x"), 0);
    EXPECT_EQ(session->PrivMsg("bob", ""), 0);
    EXPECT_EQ(session->Notice("bob", ""), 0);
    EXPECT_EQ(LinesSoFar(), std::vector<std::string>{});
    const auto* join = sink.Rec<CIrcJoinEvent>(IRCEV_JOIN);
    ASSERT_NE(join, nullptr);
    // An empty nick marks an event of the session's own. The join carries the name in both channel
    // fields, the part only in the shown one.
    EXPECT_EQ(join->GetNick(), "");
    EXPECT_EQ(join->GetRawChannel(), "bob");
    EXPECT_EQ(join->GetChannel(), "bob");
    const auto* part = sink.Rec<CIrcPartEvent>(IRCEV_PART);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetChannel(), "bob");
    EXPECT_EQ(part->GetRawChannel(), "");
}

TEST_F(SessionTest, OwnMessagesAreEchoed)
{
    ConnectAndRegister();
    // Empties the sink, so that the events counted below come from the two messages alone.
    sink.Take();
    EXPECT_EQ(session->PrivMsg("bob", "hi there"), 1);
    EXPECT_EQ(session->PrivMsg("#a", "\x01" "ACTION waves\x01"), 1);
    ASSERT_TRUE(capture.WaitLines(2));
    EXPECT_EQ(capture.lines[1].second, "privmsg #a :\x01" "ACTION waves\x01\r\n");
    auto ev = sink.Take();
    // Two messages give three events: the plain one gives a single event, while the action is
    // reported first as CTCP and then as the action itself.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].code, IRCEV_PRIVMSG);
    auto* msg = dynamic_cast<CIrcMessageEvent*>(ev[0].rec.get());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetNick(), "");
    EXPECT_EQ(msg->GetTarget(), "bob");
    // The raw target is left empty in an echo; the target as the user typed it is in GetTarget.
    EXPECT_EQ(msg->GetRawTarget(), "");
    EXPECT_EQ(msg->IsToChannel(), 0);
    EXPECT_EQ(ev[1].code, IRCEV_CTCP);
    EXPECT_EQ(ev[2].code, IRCEV_ACTION);
    auto* act = dynamic_cast<CIrcActionEvent*>(ev[2].rec.get());
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->GetText(), "waves");
    EXPECT_EQ(act->GetNick(), "");
    EXPECT_EQ(act->IsToChannel(), 1);
}

// ---- parsing and dispatch, fed straight to the parser ----

class DispatchTest : public ::testing::Test
{
protected:
    // The session is never connected here. ParseLine takes a finished line without its line end,
    // so these tests need neither a socket nor a wait for data.
    void SetUp() override
    {
        session = std::make_unique<CIrcSession>(&sink);
        session->SetSettings(&setting);
    }
    // The events of one line; they stay until the next line is parsed.
    const std::vector<EventSink::Event>& Parse(const std::string& line)
    {
        session->ParseLine(line.data(), line.size());
        batch = sink.Take();
        return batch;
    }
    // Keeps the records alive after Parse returns. A pointer taken from one of them ends with the
    // next call of Parse.
    std::vector<EventSink::Event> batch;
    // The session holds pointers to the setting and the sink. Members are destroyed in reverse
    // order, so it goes first because it is declared last.
    CSetting setting;
    EventSink sink;
    std::unique_ptr<CIrcSession> session;
};

TEST_F(DispatchTest, ReceivedCommandsBecomeRecords)
{
    struct Case
    {
        const char* line;
        std::string shown;
        // Empty means that the line leaves the own nick unchanged.
        const char* ownNickAfter = ""; // the session's own nick, "Me[x]" before each line
    };
    // In a JOIN the letters after \x07 are the modes the user enters with: "ov" gives op and
    // voice, "v" only voice. IRC treats {} as the lower case of [], so "me{X}" is the own nick
    // "Me[x]" and the rename changes it, while the rename of "you" does not.
    const Case cases[] = {
        {":n!u@h JOIN :#a\x07ov", "join n!u@h #a raw #a op 1 voice 1"},
        {":n!u@h JOIN #a\x07v", "join n!u@h #a raw #a op 0 voice 1"},
        {":irc.test MODE #a +o-v bob ann", "mode irc.test! #a raw #a : +o-v bob ann"},
        {":me{X}!u@h NICK :other", "nick me{X} -> other at u@h", "other"},
        {":you!u@h NICK :other", "nick you -> other at u@h", "Me[x]"},
        {":n!u@h KICK #a bob :go away", "kick n!u@h #a raw #a bob : go away"},
        {":n!u@h PART #a", "part n!u@h #a raw #a local 0 : "},
        {":n!u@h PART #a :gone", "part n!u@h #a raw #a local 0 : gone"},
        {":n!u@h TOPIC #a :new topic", "topic n!u@h #a raw #a : new topic"},
        {":n!u@h QUIT :bye", "quit n!u@h : bye"},
        {":n!u@h INVITE me :#b", "invite n!u@h #b raw #b"},
        {":n!u@h PRIVMSG #a :hello there", "privmsg n!u@h #a raw #a channel 1 : hello there"},
        {":n!u@h PRIVMSG me :psst", "privmsg n!u@h me raw me channel 0 : psst"},
        {":irc.test NOTICE me :server says", "notice irc.test! me raw me channel 0 : server says"},
        // the words in any case
        {":n!u@h join #a", "join n!u@h #a raw #a op 0 voice 0"},
        {":n!u@h pRiVmSg #a :x", "privmsg n!u@h #a raw #a channel 1 : x"},
        {":n!u@h Topic #a :t", "topic n!u@h #a raw #a : t"},
        // a word that only starts like one is not it
        {":n!u@h JOINS #a", "text ??? : :n!u@h JOINS #a\r\n"},
        {":n!u@h PRIV #a :x", "text ??? : :n!u@h PRIV #a :x\r\n"},
    };
    for (const Case& c : cases) {
        // Set again for each row, because the row with the own rename changes it.
        session->SetOwnNick("Me[x]");
        std::vector<std::string> shown;
        for (const auto& e : Parse(c.line))
            shown.push_back(Describe(e));
        // The list must hold exactly one description, so a line that gave an extra event would
        // fail too.
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.line;
        EXPECT_EQ(session->GetOwnNick(), *c.ownNickAfter ? c.ownNickAfter : "Me[x]") << c.line;
    }
}

TEST_F(DispatchTest, ConsoleLinesAndUnparsedLines)
{
    struct Case { const char* line; std::vector<std::string> texts; };
    // A command with too few parameters is shown like an unknown one, and so is "1x3", which is no
    // valid number. PONG is the exception: it is understood and shows nothing.
    const Case cases[] = {
        {"NOTICE AUTH :*** Looking up", {"*** Looking up\r\n"}},
        {"ERROR :Closing link", {"ERROR: :Closing link\r\n"}},
        {":op!u@h KILL me :too rude", {"You were killed by op (too rude).\r\n"}},
        {"PING", {"??? : PING\r\n"}},
        {":onlyprefix", {"??? : :onlyprefix\r\n"}},
        {":srv FOO bar", {"??? : :srv FOO bar\r\n"}},
        {":srv 1x3 me :x", {"??? : :srv 1x3 me :x\r\n"}},
        {":n!u@h PRIVMSG #a", {"??? : :n!u@h PRIVMSG #a\r\n"}},
        {":n!u@h KICK #a", {"??? : :n!u@h KICK #a\r\n"}},
        {":srv PONG srv :me", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const auto& e : Parse(c.line))
            if (e.code == IRCEV_TEXT)
                texts.push_back(e.text);
        EXPECT_EQ(texts, c.texts) << c.line;
    }
}

TEST_F(DispatchTest, RepliesShowChannelsByTheAliasesOfTheSetting)
{
    setting.DefaultMask = "*.jp";
    setting.HostChannel = {"#home"};
    // The two lists belong together by position: "#realhome" on the network is shown as "#home". A
    // channel that ends in the default mask is shortened, so "#x:*.jp" becomes "%x", while
    // "#x:*.fi" keeps its full name.
    setting.NetworkChannel = {"#realhome"};
    struct Case { const char* line; const char* shown; };
    const Case cases[] = {
        {":srv 367 me #realhome ban!*@*", "*** BanID on #home : ban!*@*\r\n"},
        {":srv 367 me #x:*.jp ban!*@*", "*** BanID on %x : ban!*@*\r\n"},
        {":srv 367 me #x:*.fi ban!*@*", "*** BanID on #x:*.fi : ban!*@*\r\n"},
        {":srv 367 me #other ban!*@*", "*** BanID on #other : ban!*@*\r\n"},
    };
    for (const Case& c : cases) {
        const CIrcReplyTextEvent* reply = nullptr;
        // A numeric also gives its raw event, so the reply text has to be searched for among the
        // events.
        for (const auto& e : Parse(c.line))
            if (e.code == IRCEV_REPLY_TEXT)
                reply = dynamic_cast<const CIrcReplyTextEvent*>(e.rec.get());
        ASSERT_NE(reply, nullptr) << c.line;
        EXPECT_EQ(reply->GetText(), c.shown) << c.line;
    }
}

TEST_F(DispatchTest, NumericsPostTheRawEventFirst)
{
    // No handler knows this number, so the raw event is followed by the console line for lines not
    // understood. The command stays text: "12" is not filled up to "012".
    auto ev = Parse(":srv 12 me :twelve");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].code, IRCEV_NUMERIC);
    auto* num = dynamic_cast<CIrcNumericEvent*>(ev[0].rec.get());
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->GetCommand(), "12");
    EXPECT_EQ(num->GetParamText(), "me :twelve");
    EXPECT_EQ(ev[1].text, "??? : :srv 12 me :twelve\r\n");

    ev = Parse(":srv 002 me :Your host");
    // A single event means that this number is known but shows nothing more; an unknown one would
    // have added a console line.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].code, IRCEV_NUMERIC);
}

TEST_F(DispatchTest, TheShiftJisSwitchDecidesWhatIsDecoded)
{
    // The same three characters in both encodings, so each check shows by its bytes whether the
    // text was decoded.
    const std::string jis = "\x1b$BF|K\\8l\x1b(B";
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";
    auto text = [&](const std::vector<EventSink::Event>& ev) {
        return FieldOf<CIrcMessageEvent>(&ev.at(0), &CIrcMessageEvent::GetText);
    };
    EXPECT_EQ(text(Parse(":n!u@h PRIVMSG #a :" + jis)), sjis);
    // Changes the setting the session already points to; the next line follows it without another
    // SetSettings.
    setting.SJIS = 1;
    EXPECT_EQ(text(Parse(":n!u@h PRIVMSG #a :" + jis)), jis);
    // the raw numeric event is decoded whatever the switch says
    EXPECT_EQ(FieldOf<CIrcNumericEvent>(&Parse(":srv 999 me :" + jis).at(0), &CIrcNumericEvent::GetParamText),
              "me :" + sjis);
    // Without a setting nothing is decoded, the same as with the switch on.
    session->SetSettings(nullptr);
    EXPECT_EQ(text(Parse(":n!u@h PRIVMSG #a :" + jis)), jis);
}

TEST_F(DispatchTest, IgnoredSendersAreDropped)
{
    setting.IgnoreMasks = {"bad*!*@*"};
    EXPECT_TRUE(Parse(":BadGuy!u@h PRIVMSG #a :x").empty());
    EXPECT_TRUE(Parse(":badman!u@h NOTICE me :x").empty());
    EXPECT_TRUE(Parse(":badman!u@h INVITE me #a").empty());
    // The counterpart: a sender that fits no mask must still get through, or a parser that dropped
    // everything would pass.
    EXPECT_EQ(Parse(":good!u@h PRIVMSG #a :x").size(), 1u);
}

// LeakSanitizer checks that every record below is freed.
TEST_F(DispatchTest, EventsForAGoneFrameAreFreed)
{
    // The lines give different kinds of events, among them a message, a list row, a raw numeric
    // and plain console text, so that each kind of payload has to be freed.
    const std::vector<std::string> lines = {":n!u@h PRIVMSG #a :x", ":n!u@h JOIN #a", ":srv 322 me #a 3 :topic",
                                            ":srv 001 me :hi", "NOTICE AUTH :console"};
    auto frame = std::make_unique<EventSink>();
    {
        CIrcSession early(frame.get());
        for (const std::string& line : lines)
            early.ParseLine(line.data(), line.size());
        // The events are already posted but not yet handled, so the sink goes away while they
        // still wait for it.
        frame.reset(); // before its loop delivered them
    }
    // Runs the loop once more, so that anything still waiting for the deleted sink would show
    // itself now.
    QCoreApplication::processEvents();

    // Two more ways to have no receiver: one session never had a frame, the other lost it before
    // its first event. In both the record has to be freed at the moment of posting.
    CIrcSession lonely(nullptr);
    auto gone = std::make_unique<EventSink>();
    CIrcSession late(gone.get());
    gone.reset(); // before anything was posted
    for (const std::string& line : lines) {
        late.ParseLine(line.data(), line.size());
        lonely.ParseLine(line.data(), line.size());
    }
}

TEST_F(DispatchTest, ChatEntriesPostMessagesAndParts)
{
    session->PostDccChatMessage("bob", "hi");
    session->PostDccChatClosed("bob");
    auto ev = sink.Take();
    ASSERT_EQ(ev.size(), 2u);
    auto* msg = dynamic_cast<CIrcMessageEvent*>(ev[0].rec.get());
    ASSERT_NE(msg, nullptr);
    // The session puts the '=' in front of the nick itself. That is the sign IsDccChatName looks
    // for, and it keeps the chat apart from a query with the same person.
    EXPECT_EQ(msg->GetNick(), "=bob");
    EXPECT_EQ(msg->GetText(), "hi");
    auto* part = dynamic_cast<CIrcPartEvent*>(ev[1].rec.get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetChannel(), "=bob");
    // Marks a part that no server sent, unlike the received ones above, which show local 0.
    EXPECT_EQ(part->IsLocal(), 1);
}

// ---- against a real server ----

namespace {

// A second client of the test: a plain socket that speaks raw IRC bytes.
struct PlainClient
{
    QTcpSocket sock;
    QByteArray buffer;
    std::vector<std::string> lines;

    bool Register(int port, const std::string& nick)
    {
        sock.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (!sock.waitForConnected(3000))
            return false;
        Send("NICK " + nick + "\r\nUSER p 0 * :plain client\r\n");
        // The 001 reply is the server's welcome, so a taken nick or a silent server makes this
        // return false after the waiting time.
        return !WaitFor(" 001 ").empty();
    }
    void Send(const std::string& bytes)
    {
        sock.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Hands the bytes on at once; otherwise they could wait in Qt's buffer until the event
        // loop runs.
        sock.flush();
    }
    void Pump()
    {
        buffer += sock.readAll();
        int lf;
        // Moves only complete lines over. A piece without a line feed stays in the buffer until
        // the next read completes it.
        while ((lf = buffer.indexOf('\n')) >= 0) {
            lines.push_back(buffer.left(lf + 1).toStdString());
            buffer.remove(0, lf + 1);
        }
    }
    // The first line not seen before that holds the text; empty when none came in time.
    std::string WaitFor(const std::string& what, int ms = 5000)
    {
        std::string found;
        // Pumping also keeps the session under test running, since it shares the event loop with
        // this client.
        PumpUntil([&] {
            Pump();
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find(what) != std::string::npos) {
                    found = lines[i];
                    // Removes the match together with the lines before it. A test must therefore
                    // wait for lines in the order they arrive: after a hit on the second of three
                    // lines only the third is left.
                    lines.erase(lines.begin(), lines.begin() + static_cast<long>(i) + 1);
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
};

const std::string kSjisText = "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x58\x83\x67 ok";           // 日本語テスト ok
// The escape sequence before " ok" switches back to ASCII, so the text also checks the change from
// two-byte to one-byte characters.
const std::string kJisText = "\x1b$BF|K\\8l%F%9%H\x1b(B ok";                                       // the same on the wire

} // namespace

class RealServerTest : public SessionTest
{
protected:
    // Looks through all events the sink still holds, not only new ones, and does not remove them.
    // An event from earlier in the test satisfies the wait at once, so a repeated code needs a
    // predicate. The result points into the sink's list and is null when the time runs out.
    template <class Pred>
    const EventSink::Event* WaitEvent(int code, Pred pred, int ms = 5000)
    {
        const EventSink::Event* found = nullptr;
        PumpUntil([&] {
            for (const auto& e : sink.events)
                if (e.code == code && pred(e)) {
                    found = &e;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    const EventSink::Event* WaitEvent(int code, int ms = 5000)
    {
        return WaitEvent(code, [](const EventSink::Event&) { return true; }, ms);
    }
    bool WaitConsole(const std::string& what, int ms = 5000)
    {
        return WaitEvent(IRCEV_TEXT, [&](const EventSink::Event& e) { return e.text.find(what) != std::string::npos; },
                         ms) != nullptr;
    }
    // Only constructed here; each test starts it after checking that the program is there.
    CNgircdPeer server;
};

TEST_F(RealServerTest, RegisterJoinTalkPartQuitWithJapaneseTextBothWays)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo", "velora", kSjisText, ""), 0);
    // With a real server this is the sign that the registration was accepted. The own nick is
    // known from then on, so the tests wait for it before they send anything.
    const auto* nick = WaitEvent(IRCEV_NICK);
    ASSERT_NE(nick, nullptr);
    EXPECT_EQ(FieldOf<CIrcNickEvent>(nick, &CIrcNickEvent::GetNewNick), "velo");
    EXPECT_EQ(session->GetOwnNick(), "velo");

    PlainClient peer;
    ASSERT_TRUE(peer.Register(server.Port(), "peer"));
    session->Join("#test", "");
    const auto* join = WaitEvent(IRCEV_JOIN);
    ASSERT_NE(join, nullptr);
    auto* jr = dynamic_cast<CIrcJoinEvent*>(join->rec.get());
    ASSERT_NE(jr, nullptr);
    EXPECT_EQ(jr->GetNick(), "velo");
    // The '~' comes from the server, which puts it in front of a user name it could not confirm.
    EXPECT_EQ(jr->GetUserHost(), "~velora@127.0.0.1");
    EXPECT_EQ(jr->GetRawChannel(), "#test");
    peer.Send("JOIN #test\r\n");
    // 366 ends the list of names, so the peer is surely in the channel before the messages start.
    ASSERT_FALSE(peer.WaitFor(" 366 ").empty());
    // The session's own join is still in the sink, so only the nick tells the peer's join from it.
    ASSERT_NE(WaitEvent(IRCEV_JOIN, [](const EventSink::Event& e) { return e.rec->GetNick() == "peer"; }), nullptr);

    // ISO-2022-JP from the peer arrives as Shift-JIS; ours leaves as ISO-2022-JP, byte-exact
    peer.Send("PRIVMSG #test :" + kJisText + "\r\n");
    const auto* msg = WaitEvent(IRCEV_PRIVMSG, [](const EventSink::Event& e) { return e.rec->GetNick() == "peer"; });
    ASSERT_NE(msg, nullptr);
    auto* mr = dynamic_cast<CIrcMessageEvent*>(msg->rec.get());
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->GetText(), kSjisText);
    EXPECT_EQ(mr->GetRawTarget(), "#test");
    EXPECT_EQ(mr->IsToChannel(), 1);
    EXPECT_EQ(session->PrivMsg("#test", kSjisText), 1);
    EXPECT_EQ(peer.WaitFor("PRIVMSG #test"), ":velo!~velora@127.0.0.1 PRIVMSG #test :" + kJisText + "\r\n");

    // the full name went out encoded as well
    peer.Send("WHOIS velo\r\n");
    EXPECT_EQ(peer.WaitFor(" 311 "), ":irc.test 311 peer velo ~velora 127.0.0.1 * :" + kJisText + "\r\n");

    session->Part("#test", "bye");
    EXPECT_EQ(peer.WaitFor(" PART "), ":velo!~velora@127.0.0.1 PART #test :bye\r\n");
    ASSERT_NE(WaitEvent(IRCEV_PART), nullptr);
    session->Quit("done");
    // The server closes the link after the quit line. IsQuitting still holds then, so a wanted end
    // can be told from a lost link.
    ASSERT_NE(WaitEvent(IRCEV_DISCONNECTED, 5000), nullptr);
    EXPECT_TRUE(session->IsQuitting());
}

TEST_F(RealServerTest, CtcpRequestsOfAnotherClientAreAnswered)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    setting.UserInfo = kSjisText;
    ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo", "velora", "v", ""), 0);
    ASSERT_NE(WaitEvent(IRCEV_NICK), nullptr);
    PlainClient peer;
    ASSERT_TRUE(peer.Register(server.Port(), "peer"));
    peer.Send("PRIVMSG velo :\x01VERSION\x01\r\n");
    // Each wait uses up its notice, so the next one finds the answer to the next request.
    EXPECT_EQ(peer.WaitFor("NOTICE"), std::string(":velo!~velora@127.0.0.1 NOTICE peer :\x01VERSION VELORA ") +
                                          VELORA_VERSION + "R (Win32)\x01\r\n");
    peer.Send("PRIVMSG velo :\x01PING 4711\x01\r\n");
    EXPECT_EQ(peer.WaitFor("NOTICE"), ":velo!~velora@127.0.0.1 NOTICE peer :\x01PING 4711\x01\r\n");
    peer.Send("PRIVMSG velo :\x01TIME\x01\r\n");
    // The time itself changes from run to run, so only the fixed start of the answer is checked.
    EXPECT_NE(peer.WaitFor("NOTICE").find("\x01TIME :"), std::string::npos);
    peer.Send("PRIVMSG velo :\x01USERINFO\x01\r\n");
    EXPECT_EQ(peer.WaitFor("NOTICE"), ":velo!~velora@127.0.0.1 NOTICE peer :\x01USERINFO :" + kJisText + "\x01\r\n");
    peer.Send("PRIVMSG velo :\x01" "CLIENTINFO\x01\r\n");
    EXPECT_EQ(peer.WaitFor("NOTICE"),
              ":velo!~velora@127.0.0.1 NOTICE peer :\x01" "CLIENTINFO :DCC VERSION CLIENTINFO USERINFO PING TIME\x01\r\n");
    EXPECT_TRUE(WaitConsole("CTCP CLIENTINFO from peer to velo\r\n"));
}

TEST_F(RealServerTest, RepliesOfTheServerReachTheirEvents)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo", "velora", "Velo Real", ""), 0);
    ASSERT_NE(WaitEvent(IRCEV_NICK), nullptr);
    PlainClient peer;
    ASSERT_TRUE(peer.Register(server.Port(), "peer"));
    // The peer joins first and sets the topic before the session arrives, so the session gets the
    // names and the topic as replies to its own join.
    peer.Send("JOIN #test\r\nTOPIC #test :the topic\r\n");
    ASSERT_FALSE(peer.WaitFor(" TOPIC ").empty());

    session->Join("#test", "");
    const auto* names = WaitEvent(IRCEV_NAMES);
    ASSERT_NE(names, nullptr);
    auto* nr = dynamic_cast<CIrcNamesEvent*>(names->rec.get());
    ASSERT_NE(nr, nullptr);
    EXPECT_EQ(nr->GetRawChannel(), "#test");
    // The server makes the first user of a channel its operator, hence the '@' in front of the
    // peer.
    EXPECT_NE(nr->GetNames().find("@peer"), std::string::npos);
    EXPECT_NE(nr->GetNames().find("velo"), std::string::npos);
    const auto* topic = WaitEvent(IRCEV_TOPIC);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(FieldOf<CIrcTopicEvent>(topic, &CIrcTopicEvent::GetTopic), "the topic");

    const std::string who = "peer";
    session->Whois(&who, nullptr);
    const auto* whois = WaitEvent(IRCEV_WHOIS_USER);
    ASSERT_NE(whois, nullptr);
    EXPECT_EQ(whois->rec->GetNick(), "peer");
    EXPECT_EQ(FieldOf<CIrcWhoisUserEvent>(whois, &CIrcWhoisUserEvent::GetFullName), "plain client");
    EXPECT_NE(WaitEvent(IRCEV_WHOIS_SERVER), nullptr);

    session->List("", "");
    const auto* item = WaitEvent(IRCEV_LIST_ITEM);
    ASSERT_NE(item, nullptr);
    // A list row holds the channel, the number of users and the topic. The count is 2 because the
    // peer and the session are both in the channel.
    EXPECT_EQ(item->row.size(), 3u);
    EXPECT_EQ(item->row.at(0), "#test");
    EXPECT_EQ(item->row.at(1), "2");
    EXPECT_NE(WaitEvent(IRCEV_LIST_END), nullptr);

    session->SendLine(CWireBytes("stats m\r\n"));
    EXPECT_TRUE(WaitConsole("END Of STATS m irc.test\r\n"));

    session->Nick("peer"); // taken
    const auto* err = WaitEvent(IRCEV_ERROR);
    ASSERT_NE(err, nullptr);
    auto* er = dynamic_cast<CIrcErrorEvent*>(err->rec.get());
    ASSERT_NE(er, nullptr);
    // 433 is the IRC error for a nick in use. The refused nick comes as the first argument, so the
    // user can be told which one it was.
    EXPECT_EQ(er->GetCode(), 433);
    EXPECT_EQ(er->GetArg1(), "peer");

    session->Mode("#test", "");
    const auto* mode = WaitEvent(IRCEV_MODE);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(FieldOf<CIrcModeEvent>(mode, &CIrcModeEvent::GetRawTarget), "#test");

    // every numeric went out raw as well
    EXPECT_NE(WaitEvent(IRCEV_NUMERIC, [](const EventSink::Event& e) {
                  return FieldOf<CIrcNumericEvent>(&e, &CIrcNumericEvent::GetCommand) == "001";
              }),
              nullptr);
}

TEST_F(RealServerTest, ConnectsThroughSocksProxies)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    REQUIRE_PROGRAM("microsocks", "microsocks");
    REQUIRE_PROGRAM("danted", "dante-server");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CMicrosocksPeer socks5;
    ASSERT_TRUE(socks5.Start()) << socks5.Error().toStdString();
    CDantePeer dante;
    ASSERT_TRUE(dante.Start()) << dante.Error().toStdString();
    struct Case { int version; int port; };
    // The setting holds an index, not the protocol number: 1 is used with microsocks, which speaks
    // SOCKS5 only, and 0 with Dante.
    for (const Case c : {Case{1, socks5.Port()}, Case{0, dante.Port()}}) {
        // Without this the nick and disconnect events of the first round would satisfy the waits
        // of the second at once.
        sink.events.clear();
        setting.bUseSocks = 1;
        setting.SocksVersion = c.version;
        setting.SocksServer = "127.0.0.1";
        setting.SocksPortNum = std::to_string(c.port);
        ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo" + std::to_string(c.version), "v", "v", ""), 0);
        const auto* nick = WaitEvent(IRCEV_NICK);
        ASSERT_NE(nick, nullptr) << "SOCKS version index " << c.version;
        EXPECT_EQ(session->GetOwnNick(), "velo" + std::to_string(c.version));
        session->Quit("done");
        // Waits until the old link is really down, so that its end cannot be taken for that of the
        // next one.
        ASSERT_NE(WaitEvent(IRCEV_DISCONNECTED), nullptr);
    }
    // the proxy is really in the way: without it there is no connection
    sink.events.clear();
    CClosedPort noProxy;
    // The IRC server itself is still running and reachable, so only a session that insists on the
    // proxy fails here.
    setting.SocksPortNum = std::to_string(noProxy.Port());
    ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo", "v", "v", ""), 0);
    EXPECT_NE(WaitEvent(IRCEV_CONNECT_FAILED), nullptr);
    EXPECT_EQ(sink.Find(IRCEV_REGISTERED), nullptr);
}

TEST_F(RealServerTest, TalksJapaneseThroughInspircd)
{
    REQUIRE_PROGRAM("inspircd", "inspircd");
    CInspircdPeer insp;
    ASSERT_TRUE(insp.Start()) << insp.Error().toStdString();
    ASSERT_EQ(session->Connect("127.0.0.1", insp.Port(), "velo", "velora", "v", ""), 0);
    // Allows 8000 ms for the registration, more than the 5000 ms default of the other waits.
    ASSERT_NE(WaitEvent(IRCEV_NICK, 8000), nullptr);
    PlainClient peer;
    ASSERT_TRUE(peer.Register(insp.Port(), "peer"));
    session->Join("#test", "");
    ASSERT_NE(WaitEvent(IRCEV_JOIN), nullptr); // ours first, so that the peer's join is news
    peer.Send("JOIN #test\r\n");
    ASSERT_FALSE(peer.WaitFor(" 366 ").empty());
    ASSERT_NE(WaitEvent(IRCEV_JOIN, [](const EventSink::Event& e) { return e.rec->GetNick() == "peer"; }), nullptr);
    peer.Send("PRIVMSG #test :" + kJisText + "\r\n");
    const auto* msg = WaitEvent(IRCEV_PRIVMSG, [](const EventSink::Event& e) { return e.rec->GetNick() == "peer"; });
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(FieldOf<CIrcMessageEvent>(msg, &CIrcMessageEvent::GetText), kSjisText);
    session->PrivMsg("#test", kSjisText);
    const std::string got = peer.WaitFor("PRIVMSG #test");
    // An answer that never came is an empty string, and the subtraction in the next line would
    // then wrap around to a huge position.
    ASSERT_GE(got.size(), kJisText.size() + 2);
    // Compares only the end, the text plus 2 bytes of line end, so the form in which this server
    // writes the sender does not matter.
    EXPECT_EQ(got.substr(got.size() - kJisText.size() - 2), kJisText + "\r\n");
    session->Quit("done");
    EXPECT_NE(WaitEvent(IRCEV_DISCONNECTED), nullptr);
}
