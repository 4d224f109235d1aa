// The document's IRC senders as the server reads them: aliases, names as the server sent them,
// the wire encoding, comma lists and repeated targets; and running lists of command lines.
#include <gtest/gtest.h>

#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "jis/jisconv.h"
#include "platform/msgtarget.h"
#include "settings/setting.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Only what the senders use of a frame.
class CWireFrame : public CDocFrame
{
public:
    CSetting* GetFrameSetting() const override { return setting; }
    CMessageTarget* GetEventTarget() override { return &target; }
    // Reports success without starting anything, so the document gets no timer ticks from this
    // frame.
    BOOL StartDocumentTimer(UINT) override { return TRUE; }
    void UpdateUrlMenu() override {}
    void BringToFront() override {}
    void StartFlashing() override {}
    bool IsIconic() const override { return false; }
    void ShowWindow(int) override {}
    void Iconify() override {}
    void ShowKeywordHits() override {}
    int AskExitConfirm(const std::string&) override { return IDOK; }
    BOOL IsClosingAll() const override { return FALSE; }
    void NoteCloseAsked() override {}
    CDccDialogHost* GetDccDialogHost() const override { return nullptr; }
    const CSettingList* GetSettingList() const override { return nullptr; }
    void OpenUrl(const std::string&) override {}
    CVeloraDoc* OpenNewConnection() override { return nullptr; }
    BOOL ForceDisconnect() override { return TRUE; }

    CSetting* setting = nullptr;
    CMessageTarget target;
};

const std::string kJapanese = "\x93\xfa\x96\x7b"; // two Shift-JIS characters

class WireTest : public ::testing::Test
{
protected:
    WireTest()
    {
        setting.Name = "net";
        // Flood protection is off so that it does not hold back lines the tests expect at once.
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        // GetFrameSetting hands out this pointer, so it is set before OnNewDocument can ask for
        // it.
        frame.setting = &setting;
        doc.OnNewDocument();
    }
    // The link to the reader is up and registration is sent.
    bool Connect()
    {
        if (doc.ConnectServer("127.0.0.1", reader.Port(), "me", "user", "Real", "") != 0)
            return false;
        // IRC registration is a NICK and a USER line, so two lines are awaited. Clearing the
        // reader sooner would let a late one turn up in the first Sent().
        if (!PumpUntil([&] { return doc.GetSession()->IsRegistered() && reader.lines.size() >= 2; }))
            return false;
        reader.lines.clear();
        return true;
    }
    // The lines the reader got since the last call, without CR LF.
    std::vector<std::string> Sent()
    {
        // The marker takes the same connection as the lines under test, and a connection keeps its
        // order. Once it is the last line received, all that was sent before it has arrived, so an
        // empty result really means that nothing was sent.
        doc.GetSession()->SendLine(CWireBytes("marker\r\n"));
        PumpUntil([&] { return !reader.lines.empty() && reader.lines.back() == "marker\r\n"; });
        std::vector<std::string> out;
        for (std::string& l : reader.lines)
            if (l != "marker\r\n")
                out.push_back(l.substr(0, l.size() - 2));
        reader.lines.clear();
        return out;
    }

    // The document is declared last and so destroyed first, while the frame, setting and reader it
    // works with still exist.
    CLineReader reader;
    CSetting setting;
    CWireFrame frame;
    CVeloraDoc doc{&frame};
};

using Lines = std::vector<std::string>;

TEST_F(WireTest, RepeatedTargetsGetOneMessageInTheFirstSpelling)
{
    ASSERT_TRUE(Connect());
    // Six entries give two messages: #A and the last #a repeat the first, NICK repeats nick, and
    // the empty entry between the commas is skipped.
    doc.SendTextToTargets("#a,#A,nick,NICK,,#a", "hi", FALSE);
    EXPECT_EQ(Sent(), (Lines{"privmsg #a :hi", "privmsg nick :hi"}));
    doc.SendNotice("bob,Bob", "note");
    EXPECT_EQ(Sent(), (Lines{"notice bob :note"}));
    // a CTCP reply goes to the target exactly as given, not split
    EXPECT_EQ(doc.ExecuteLine("/ctcpreply time a,A"), 256);
    EXPECT_EQ(Sent(), (Lines{"notice a,A :\x01TIME\x01"}));
}

TEST_F(WireTest, EveryWrapperSendsInTheWireEncoding)
{
    ASSERT_TRUE(Connect());
    const std::string t = kJapanese;
    const struct {
        const char* what;
        std::function<void()> send;
        std::string line; // with %s where the text goes
    } cases[] = {
        {"kick", [&] { doc.SendKick("#c", "bob", t); }, "kick #c bob :%s"},
        {"topic", [&] { doc.SendTopic("#c", t); }, "topic #c :%s"},
        {"quit", [&] { doc.SendQuit(t); }, "quit :%s"},
        {"away", [&] { doc.SendAway(t); }, "away :%s"},
        {"mode", [&] { doc.SendMode("#" + t, "+k x"); }, "mode #%s +k x"},
        {"invite", [&] { doc.SendInvite("bob", "#" + t); }, "invite bob #%s"},
        {"part", [&] { doc.PartChannels("#" + t, "bye"); }, "part #%s :bye"},
        {"join", [&] { doc.JoinChannels("#" + t, ""); }, "join #%s"},
        {"switch", [&] { doc.SwitchToChannel("#" + t); }, "join #%s"},
        {"names", [&] { doc.SendNamesList("#" + t); }, "names #%s"},
        {"privmsg", [&] { doc.SendTextToTargets("bob", t, FALSE); }, "privmsg bob :%s"},
    };
    // With SJIS set to 1 the text goes out byte for byte, with 0 it is converted to JIS first. The
    // setting is changed on a live connection, so each send must look at it afresh.
    for (int sjis : {0, 1}) {
        setting.SJIS = sjis;
        const std::string wire = sjis ? t : SjisToJis(t);
        if (!sjis) {
            // If the conversion left the text unchanged, both rounds would expect the same lines
            // and the test would prove nothing about the encoding.
            ASSERT_NE(wire, t);
        }
        for (const auto& c : cases) {
            // The cases share one session, and the Sent() after each empties the reader for the
            // next. The switch case expects a join because no window for that channel is open.
            c.send();
            std::string expected = c.line;
            expected.replace(expected.find("%s"), 2, wire);
            EXPECT_EQ(Sent(), Lines{expected}) << c.what << " sjis=" << sjis;
        }
    }
    // the session quitting is not the point here
    doc.GetSession()->SetQuitting(FALSE);
}

TEST_F(WireTest, AnEmptyTopicAsksWithoutClearingIt)
{
    ASSERT_TRUE(Connect());
    // In IRC a TOPIC with an empty text after the colon clears the topic, while one without a text
    // asks for it. The colon must therefore be left out here.
    doc.SendTopic("#c", "");
    EXPECT_EQ(Sent(), Lines{"topic #c"});
}

TEST_F(WireTest, ChannelsUseTheNameTheServerSent)
{
    ASSERT_TRUE(Connect());
    // The window is opened under #chan with #Chan as the server's spelling. Asking for #CHAN still
    // finds it, and the line carries #Chan, neither the caller's spelling nor the window's.
    CChannel* pChannel = doc.OpenChannelWindow("#chan", "#Chan", 1);
    doc.PartChannels("#CHAN", "bye");
    EXPECT_EQ(Sent(), Lines{"part #Chan :bye"});
    doc.SendChannelMode(pChannel, "");
    EXPECT_EQ(Sent(), Lines{"mode #Chan"});
    // A null channel is accepted and sends nothing, for the mode here and for the topic below.
    doc.SendChannelMode(nullptr, "+t");
    EXPECT_EQ(Sent(), Lines{});
    doc.SendChannelTopic(pChannel, kJapanese);
    EXPECT_EQ(Sent(), Lines{"topic #Chan :" + SjisToJis(kJapanese)});
    doc.SendChannelTopic(nullptr, "t");
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(doc.GetWireChannelName(nullptr).bytes, "");
}

TEST_F(WireTest, JoinSwitchesToAnOpenWindowAndStopsAtADccChatOffer)
{
    ASSERT_TRUE(Connect());
    CChannel* pOpen = doc.OpenChannelWindow("#open", "#open", 1);
    // Moves away from #open, so that the check after the next call shows a real switch. The blanks
    // and the capitals in that call must not hide the open window.
    doc.JoinConsole();
    doc.JoinChannels("  #OPEN", "");
    EXPECT_EQ(doc.GetCurrentChannel(), pOpen);
    EXPECT_EQ(Sent(), Lines{});

    // Keys pair with channels by position: one goes to #k1, two to #k2, and #k3 has none left and
    // is joined without a key.
    doc.JoinChannels("#k1,#k2,#k3", "one,two");
    EXPECT_EQ(Sent(), (Lines{"join #k1 one", "join #k2 two", "join #k3"}));

    doc.JoinChannels("#x,=bob,#y", "key");
    // the offer leaves once its listening socket is up
    ASSERT_TRUE(PumpUntil([&] {
        // Looks through the lines without clearing them, since Sent() below still has to return
        // both the join and the offer.
        for (const std::string& l : reader.lines)
            if (l.find("DCC CHAT") != std::string::npos)
                return true;
        return false;
    }));
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "join #x key");
    // the DCC chat is offered to bob, and #y is not joined
    ASSERT_EQ(sent.size(), 2u) << sent.back();
    // Only the start is compared, as the rest of the offer depends on the listening socket. The
    // literal is split after \x01 because D and C are hex digits and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(sent[1].rfind("privmsg bob :\x01" "DCC CHAT chat ", 0), 0u) << sent[1];
}

TEST_F(WireTest, AliasesResolveToTheNetworkName)
{
    // The two lists pair by index: entry 0 of HostChannel is the alias for entry 0 of
    // NetworkChannel.
    setting.HostChannel.push_back("#short");
    setting.NetworkChannel.push_back("#long-network");
    ASSERT_TRUE(Connect());
    // An empty reason leaves out the colon part altogether, so the line ends with the nick.
    doc.SendKick("#short", "bob", "");
    doc.SendInvite("bob", "#short");
    // the topic takes the channel as given
    doc.SendTopic("#short", "t");
    EXPECT_EQ(Sent(), (Lines{"kick #long-network bob", "invite bob #long-network", "topic #short :t"}));
}

TEST_F(WireTest, NothingWithoutASession)
{
    CVeloraDoc bare(&frame); // no OnNewDocument: no session
    // The session is made in OnNewDocument, so connecting fails with -1 here. The senders after it
    // must do nothing, and none of them may create a session on its own.
    EXPECT_EQ(bare.ConnectServer("127.0.0.1", reader.Port(), "me", "u", "r", ""), -1);
    bare.SendTextToTargets("a,b", "x", FALSE);
    bare.JoinChannels("#a", "");
    bare.PartChannels("#a", "");
    bare.SendKick("#a", "b", "c");
    bare.SendTopic("#a", "");
    bare.SendMode("#a", "+t");
    EXPECT_FALSE(bare.HasSession());
}

TEST_F(WireTest, IgnoreMasksAreCompletedAndComparedWithoutCase)
{
    // Five entries leave two masks. The first three all come to bob!*@* once trimmed, completed
    // and compared without case, the empty one is dropped, and x!y@z is complete already.
    doc.SetIgnoreMasks(TRUE, {"bob", " bob ", "BOB!*@*", "", "x!y@z"});
    EXPECT_EQ(setting.IgnoreMasks, (CStringList{"bob!*@*", "x!y@z"}));
    // Removing completes its entries too, so Bob matches the stored bob!*@*. A mask that is not
    // listed is passed over.
    doc.SetIgnoreMasks(FALSE, {"Bob", "nobody"});
    EXPECT_EQ(setting.IgnoreMasks, (CStringList{"x!y@z"}));
}

TEST_F(WireTest, CommandListsRunInOrderOnlyWhenTheyPair)
{
    ASSERT_TRUE(Connect());
    CStringList lines{"/privmsg a one", "/privmsg a two", "/privmsg a three"};
    // Three lines against two services do not pair, so nothing runs, the result is 0 and the lines
    // stay with the caller.
    CStringList services{"", ""};
    EXPECT_EQ(doc.ExecuteCommandLists(lines, services), 0);
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(lines.size(), 3u);
    CStringList none;
    CStringList noServices;
    // Two empty lists do have the same length, but with nothing to run the result is still 0.
    EXPECT_EQ(doc.ExecuteCommandLists(none, noServices), 0);

    services.push_back("");
    EXPECT_EQ(doc.ExecuteCommandLists(lines, services), 1);
    EXPECT_EQ(Sent(), (Lines{"privmsg a :one", "privmsg a :two", "privmsg a :three"}));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(services.empty());
}

TEST_F(WireTest, LinesWithoutACurrentWindowAndWithArguments)
{
    ASSERT_TRUE(Connect());
    ASSERT_EQ(doc.GetCurrentChannel(), nullptr);
    // an empty current channel: /invite has nowhere to invite to, so nothing goes out
    EXPECT_EQ(doc.ExecuteLine("/invite bob"), 256);
    // a file or nick from outside travels as $0, never as script text
    EXPECT_EQ(doc.ExecuteLineEx("/privmsg bob $0", {"x' $f(y) '.txt"}), 256);
    // The quote marks and $f(y) arrive unchanged, which shows that the argument was put in as text
    // and not evaluated.
    EXPECT_EQ(Sent(), Lines{"privmsg bob :x' $f(y) '.txt"});
}

// Gives the moment at which the local clock shows this time on a fixed day. tm_year counts from
// 1900 and tm_mon from 0, and tm_isdst of -1 lets mktime work out daylight time itself.
std::time_t LocalTimeAt(int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(WireWithServer, AnotherUserGetsThePingStampOneMessageAndJis)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    // The watcher is in the channel before the document joins, so it sees that join and every
    // later message there.
    watcher.SendLine("JOIN #a");
    ASSERT_FALSE(watcher.WaitForLine("JOIN :#a").empty());

    CSetting setting;
    setting.EventSwitch.bCONNECTUseFloodProtection = 0;
    CWireFrame frame;
    frame.setting = &setting;
    CVeloraDoc doc(&frame);
    doc.OnNewDocument();
    doc.SetClock([] { return LocalTimeAt(1, 2, 3); });
    ASSERT_EQ(doc.ConnectServer("127.0.0.1", server.Port(), "velo", "user", "Real", ""), 0);
    // Another user asks the server whether velo is online, so the commands below start only when
    // registration is complete on the server's side too.
    ASSERT_TRUE(PumpUntil([&] { return watcher.Ask("ISON velo", " 303 ", 1000).find(":velo") != std::string::npos; }));
    EXPECT_EQ(doc.ExecuteLine("/join #a"), 256);
    ASSERT_FALSE(watcher.WaitForLine(":velo!").empty());

    EXPECT_EQ(doc.ExecuteLine("/ctcp ping watcher"), 256);
    const std::string ping = watcher.WaitForLine("PING");
    // The stamp is the local time as seconds since midnight: the clock is fixed at 1:02:03, so 1 *
    // 3600 + 2 * 60 + 3 = 3723.
    EXPECT_NE(ping.find("PRIVMSG watcher :\x01PING 3723\x01"), std::string::npos) << ping;

    EXPECT_EQ(doc.ExecuteLine("/privmsg #a,#A hi"), 256);
    EXPECT_EQ(doc.ExecuteLine("/privmsg #a " + kJapanese), 256);
    // JIS text opens with an escape character, which picks out this message. It was sent after the
    // hi line, so by the time it arrives the count of hi below is final.
    const std::string jis = watcher.WaitForLine("PRIVMSG #a :\x1b");
    EXPECT_NE(jis.find("PRIVMSG #a :" + SjisToJis(kJapanese)), std::string::npos) << jis;
    int hi = 0;
    for (const std::string& line : watcher.Lines())
        hi += line.find("PRIVMSG #a :hi") != std::string::npos ? 1 : 0;
    EXPECT_EQ(hi, 1);
}

} // namespace
