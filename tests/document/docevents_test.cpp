// The document's IRC event handlers driven with event records: the model changes, the lines
// shown, the script variables, and the lines sent to a server that only listens.
#include <gtest/gtest.h>

#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "settings/setting.h"
#include "tests/document/hintrecorder.h"
#include "tests/document/testframe.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Feeds event records straight into the document's handlers and reads the results from four
// places: the channel model, the script variables, the recorded lines and the lines that reach a
// local reader. The member order matters: the frame points to the setting, the document to the
// frame and the recorder to the document, so each is built after what it refers to and destroyed
// before it.
class EventsTest : public ::testing::Test
{
protected:
    EventsTest()
    {
        setting.Name = "net";
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        // The frame needs its setting before OnNewDocument runs.
        frame.setting = &setting;
        doc.OnNewDocument();
    }
    // The own nick known, as after registration.
    void Registered(const std::string& nick = "me")
    {
        // An empty old nick stands for the first nick the document learns, which it takes as its
        // own. The lines this causes are dropped so that a test starts with an empty record.
        CIrcNickEvent first("u@h", "", nick);
        doc.OnNickChange(&first, &setting);
        views.Clear();
    }
    CChannel* OwnJoin(const std::string& channel)
    {
        // The nick is fixed to "me", so Registered must have run with its default for the document
        // to see this as its own join.
        CIrcJoinEvent join("me", "m@h", 0, 0, channel, channel);
        doc.OnJoin(&join, &setting);
        return doc.GetChannels().Find(channel);
    }
    void Join(const std::string& nick, const std::string& channel, int op = 0)
    {
        // With op set to 1 the user enters as an operator and the join line ends in "(+o)".
        CIrcJoinEvent join(nick, nick + "@host", 0, op, channel, channel);
        doc.OnJoin(&join, &setting);
    }
    std::string Var(const std::string& name)
    {
        std::string value;
        // "<unset>" keeps a variable that does not exist apart from one that is empty.
        return doc.GetVarTable().GetGlobal(name, value) ? value : "<unset>";
    }
    std::vector<std::string> Texts(CChannel* where = nullptr)
    {
        // Without a window the lines of all windows come back, in the order they were shown.
        std::vector<std::string> texts;
        for (const RecordedLine& l : views.Lines())
            if (!where || l.channel == where)
                texts.push_back(l.text);
        return texts;
    }
    // The document's session connected to a server that reads and never answers.
    bool Connect()
    {
        if (doc.GetSession()->Connect("127.0.0.1", reader.Port(), "me", "user", "Full Name", "") != 0)
            return false;
        // The reader sends no answer, so the wait ends on the session's own state and on the two
        // lines it sends when connecting. They are cleared so that Sent returns just what a test
        // causes.
        const bool up = PumpUntil([&] { return doc.GetSession()->IsRegistered() && reader.lines.size() >= 2; });
        reader.lines.clear();
        return up;
    }
    std::vector<std::string> Sent()
    {
        // The marker goes out behind everything sent so far, and a TCP connection keeps the order.
        // Once it is the last line read, all earlier lines have arrived, so an empty result really
        // means that nothing was sent. Each call also empties the reader, and the next one starts
        // afresh.
        doc.GetSession()->SendLine(CWireBytes("marker\r\n"));
        PumpUntil([&] { return !reader.lines.empty() && reader.lines.back() == "marker\r\n"; });
        std::vector<std::string> out;
        for (const std::string& l : reader.lines)
            if (l != "marker\r\n")
                out.push_back(l);
        reader.lines.clear();
        return out;
    }

    CSetting setting;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
    CHintRecorder views{&doc};
    CLineReader reader;
};

TEST_F(EventsTest, ModeLettersChangeTheChannel)
{
    struct Case
    {
        const char* modes;      // the window's mode letters before
        const char* text;       // the mode text received
        const char* modeString; // GetModeString after
        const char* key;
        const char* limit;
        const char* word;       // $event
        const char* opnick;
    };
    // Each letter takes its parameters in turn: in "-k+l x 5" the removal of the key uses up x,
    // which leaves 5 for the limit, while -l in "+l-l 10" takes none. A +k without a parameter
    // changes nothing. Letters that act on members or lists, such as o, v, b and e, do not enter
    // the mode string, and a letter already set is not added twice.
    const Case cases[] = {
        {"+", "+o-o a b", "+", "", "", "DEOP", "a b"},
        {"+", "+l-l 10", "+", "", "", "MODE", "<unset>"},
        {"+", "-k+l x 5", "+l", "", "5", "MODE", "<unset>"},
        {"+st", "+n", "+stn", "", "", "MODE", "<unset>"},
        {"+stn", "-s", "+tn", "", "", "MODE", "<unset>"},
        {"+tn", "+n", "+tn", "", "", "MODE", "<unset>"},
        {"+", "+be a b", "+", "", "", "BAN", "<unset>"},
        // without the server's classes e takes a parameter as b does
        {"+", "+ek mask key", "+k", "key", "", "MODE", "<unset>"},
        {"+", "+k", "+", "", "", "MODE", "<unset>"},
        {"+", "+v a", "+", "", "", "VOICE", "<unset>"},
    };
    Registered();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases run on the same window, so its modes, key and limit are put back before each
        // one. The script variables are not reset here: that $opnick is unset in the second case
        // shows that the value from the first does not outlive its event.
        CChannel* ch = OwnJoin("#c");
        ch->m_strModes = c.modes;
        ch->m_strKey.clear();
        ch->m_strLimit.clear();
        ch->AddMember("a");
        ch->AddMember("b");
        CIrcModeEvent mode("op", "op@h", "#c", c.text, "#c");
        doc.OnMode(&mode);
        EXPECT_EQ(ch->GetModeString(), c.modeString);
        EXPECT_EQ(ch->m_strKey, c.key);
        EXPECT_EQ(ch->m_strLimit, c.limit);
        EXPECT_EQ(Var("$event"), c.word);
        EXPECT_EQ(Var("$opnick"), c.opnick);
    }
    EXPECT_EQ(Var("$vnick"), "a");
}

TEST_F(EventsTest, ServerChannelModesSayWhichLettersTakeAParameter)
{
    Registered();
    // CHANMODES has four classes separated by commas: list modes, modes with a parameter both
    // ways, modes with a parameter when set, and modes without one. So beI and k take a parameter
    // here, and m is a plain letter.
    CIrcNumericEvent isupport("irc.test", "", "005", "me CHANMODES=beI,k,l,imnpst :are supported");
    doc.OnRaw(&isupport);
    CChannel* ch = OwnJoin("#c");
    CIrcModeEvent mode("op", "op@h", "#c", "+eIk m1 m2 key", "#c");
    doc.OnMode(&mode);
    EXPECT_EQ(ch->m_strKey, "key");
    EXPECT_EQ(ch->GetModeString(), "+k");
}

TEST_F(EventsTest, ModeLinesAndTheOneScriptEventOfARecord)
{
    Registered();
    CChannel* ch = OwnJoin("#c");
    // One handler for each kind of event, each storing its target in its own variable, so the test
    // can tell which of the two was raised.
    doc.GetEventTable().ParseEventBlock("on * : MODE : # : /set %.mode $chan\r\n"
                                 "on * : USERMODE : /set %.user $chan",
                                 "");
    // Reads a variable and removes it at once, so a value left by an earlier event cannot pass for
    // the result of the next one.
    const auto take = [&](const std::string& name) {
        std::string value;
        doc.GetVarTable().GetVariable(name, "", value);
        doc.GetVarTable().UnsetVariable(name, "");
        return value;
    };
    views.Clear();
    // A mode record without a nick is the server's answer to a query, not a change. It shows no
    // line but still raises MODE.
    CIrcModeEvent reply("", "", "#c", "+", "#c");
    doc.OnMode(&reply);
    EXPECT_EQ(Texts(ch), std::vector<std::string>{});
    EXPECT_EQ(take("%.mode"), "#c");
    // A user mode, and a mode of a channel without a window, raise USERMODE.
    CIrcModeEvent own("me", "", "me", "+i", "");
    doc.OnMode(&own);
    EXPECT_EQ(take("%.user"), "me");
    CIrcModeEvent closed("op", "op@h", "#gone", "+m", "#gone");
    doc.OnMode(&closed);
    EXPECT_EQ(take("%.user"), "#gone");
    CIrcModeEvent set("op", "op@h", "#c", "+m", "#c");
    doc.OnMode(&set);
    EXPECT_EQ(take("%.mode"), "#c");
    // Read over all windows: the answer to the query added nothing, and the other three records
    // gave one line each, with a wording of its own for a user mode, a channel without a window
    // and a change by a user.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"*** Your Mode is set +i\r\n", "*** Mode #gone = +m\r\n",
                                                 "*** New Mode for #c by op: +m\r\n"}));
}

TEST_F(EventsTest, MembershipLines)
{
    Registered();
    CChannel* c = OwnJoin("#c");
    CChannel* d = OwnJoin("#d");
    views.Clear();
    Join("bob", "#c", 1);
    Join("bob", "#d");
    EXPECT_TRUE(c->IsOperator("bob"));
    CIrcTopicEvent topic("bob", "b@h", "#c", "#c", "new one");
    doc.OnTopic(&topic);
    // A topic without a nick is the server telling the current one, so the line reads "Topic for"
    // and not "New topic".
    CIrcTopicEvent told("", "", "#d", "#d", "old one");
    doc.OnTopic(&told);
    CIrcPartEvent part("bob", "b@h", "#d", "#d", "later", 0);
    doc.OnPart(&part, &setting);
    // Bob comes back so that the kick finds him in the channel.
    Join("bob", "#d");
    CIrcKickEvent kick("me", "m@h", "bob", "#d", "#d", "out");
    doc.OnKick(&kick, &setting);
    // Bob was kicked from "#d" before, so the quit is shown in "#c" alone. The reason ends in a
    // bracket of its own, and the line adds another, which gives the two at the end.
    CIrcQuitEvent quit("bob", "b@h", "bye http://example.org/x)");
    doc.OnQuit(&quit, &setting);
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"*** bob has joined channel #c (+o)\r\n",
                                                  "*** New topic on #c by bob: new one\r\n",
                                                  "*** bob has left IRC(bye http://example.org/x))\r\n"}));
    EXPECT_EQ(Texts(d), (std::vector<std::string>{"*** bob has joined channel #d\r\n", "*** Topic for #d : old one\r\n",
                                                  "*** bob has left channel #d (later)\r\n",
                                                  "*** bob has joined channel #d\r\n",
                                                  "bob was kicked off from #d by me (out)\r\n"}));
    EXPECT_EQ(c->GetTopic(), "new one");
    EXPECT_FALSE(c->HasMember("bob"));
    EXPECT_EQ(Var("$reason"), "bye http://example.org/x)");
    EXPECT_EQ(Var("$kickednick"), "bob"); // not an event variable: it stays
}

TEST_F(EventsTest, NickChangesShowWhereTheUserIs)
{
    Registered();
    CChannel* c = OwnJoin("#c");
    Join("bob", "#c");
    CChannel* talk = doc.OpenChannelWindow("bob", "", 1);
    // A window named "robert" already exists when bob takes that nick. The conversation with bob
    // gets the name, and the older window steps aside as "0robert", so the two names stay
    // different.
    CChannel* other = doc.OpenChannelWindow("robert", "", 1);
    CChannel* e = OwnJoin("#e");
    views.Clear();
    CIrcNickEvent nick("b@h", "bob", "robert");
    doc.OnNickChange(&nick, &setting);
    EXPECT_EQ(talk->GetName(), "robert");
    EXPECT_EQ(other->GetName(), "0robert");
    EXPECT_TRUE(c->HasMember("robert"));
    EXPECT_EQ(Texts(c), std::vector<std::string>{"*** bob is now known as robert\r\n"});
    // Bob was not in "#e", so his change is not shown there.
    EXPECT_TRUE(Texts(e).empty());
    EXPECT_EQ(Var("$oldnick"), "bob");

    views.Clear();
    // The user's own change concerns every channel joined, so it appears in the console, "#c" and
    // "#e".
    CIrcNickEvent own("u@h", "me", "me2");
    doc.OnNickChange(&own, &setting);
    EXPECT_EQ(doc.GetNick(), "me2");
    EXPECT_EQ(Texts(doc.GetConsoleChannel()), std::vector<std::string>{"*** me is now known as me2\r\n"});
    EXPECT_EQ(Texts(e), std::vector<std::string>{"*** me is now known as me2\r\n"});
    EXPECT_EQ(Texts(c), std::vector<std::string>{"*** me is now known as me2\r\n"});
}

TEST_F(EventsTest, RememberedModeAndKeyAreSentAsTheyAreOnTheFirstNames)
{
    ASSERT_TRUE(Connect());
    Registered();
    // The key contains "$", a quote and "%", which would be altered if the line went through the
    // script's variable replacement or were split like a typed command.
    setting.ChannelDB.Remember("#c", "+sn", "k$ey\"%y");
    CChannel* c = OwnJoin("#c");
    // Discards whatever the join itself sent, so the check below sees the lines from the names
    // alone.
    Sent();
    CIrcNamesEvent names("#c", "#c", "@me bob", 1);
    doc.OnNames(&names, &setting);
    // The same names a second time must neither send the mode again nor add members: one line goes
    // out and the count stays at 2.
    doc.OnNames(&names, &setting);
    EXPECT_EQ(Sent(), std::vector<std::string>{"mode #c +sn +k k$ey\"%y\r\n"});
    EXPECT_EQ(c->GetMemberCount(), 2);

    OwnJoin("#d");
    // In contrast to "#c", this mode is remembered after the join, and the own nick comes second
    // in the names. Nothing is sent.
    setting.ChannelDB.Remember("#d", "+s", "");
    Sent();
    CIrcNamesEvent other("#d", "#d", "bob @me", 1);
    doc.OnNames(&other, &setting);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(EventsTest, InvitationsJoinOnlyASingleChannel)
{
    ASSERT_TRUE(Connect());
    Registered();
    setting.EventSwitch.bINVITEAutoJoin = 1;
    // Only the first of these is a single channel. A comma would join two at once, and in IRC a
    // JOIN with "0" leaves all channels, so an invitation could otherwise empty the user's
    // session.
    for (const char* channel : {"#ok", "#a,#b", "=bob", "0"}) {
        CIrcInviteEvent invite("bob", "b@h", channel, channel);
        doc.OnInvite(&invite, &setting);
    }
    EXPECT_EQ(Sent(), std::vector<std::string>{"join #ok\r\n"});
    // Refusing to join does not hide the invitation: the last one is still stored and shown.
    EXPECT_EQ(doc.GetInvitedChannel(), "0");
    EXPECT_EQ(Texts().back(), "*** bob invites you to 0\r\n");
}

TEST_F(EventsTest, NickInUseBeforeRegistrationSendsTheAlternative)
{
    ASSERT_TRUE(Connect());
    // Registered has not run yet, so the document has no nick of its own. In this state, error 433
    // makes it try another nick, here "abc" with a 0 added.
    setting.EventSwitch.bCONNECTUseAutoNickSelect = 1;
    setting.EventSwitch.CONNECTNickSelectSchema = 0;
    CIrcErrorEvent inUse(433, "abc", "", "Nickname already in use");
    doc.OnServerError(&inUse);
    EXPECT_EQ(Sent(), std::vector<std::string>{"nick abc0\r\n"});
    Registered("abc0");
    doc.OnServerError(&inUse);
    CIrcErrorEvent unknown(499, "x", "", "odd");
    doc.OnServerError(&unknown);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ERROR: abc : Nickname already in use\r\n", "ERROR: ??? 499 odd\r\n"}));
}

TEST_F(EventsTest, NotifyReportsChangesAndPollingSurvivesALostReply)
{
    ASSERT_TRUE(Connect());
    setting.NotifyList.bUseNotify = 1;
    setting.NotifyList.nFrequency = 30000;
    // The list is filled before Registered, because learning the nick starts the first poll.
    setting.NotifyList.Add("alice", 0, "");
    setting.NotifyList.Add("Bob", 1, "bob.wav");
    Registered();
    EXPECT_EQ(Sent(), std::vector<std::string>{"ison alice Bob \r\n"});
    ASSERT_FALSE(frame.timers.empty());
    EXPECT_GT(frame.timers.back(), 30000u); // the wait for the reply, with its margin

    // Someone's own ISON answered while the poll waits is shown, not taken as the poll's.
    CIrcIsonEvent manual("zed");
    doc.OnIsonReply(&manual, &setting);
    // The reply's "bob" matches the entry "Bob" regardless of case. That entry was added with 1,
    // and a WHOIS goes out for it. With the reply in, the timer falls back to the plain 30000.
    CIrcIsonEvent reply("bob");
    doc.OnIsonReply(&reply, &setting);
    EXPECT_EQ(frame.timers.back(), 30000u);
    EXPECT_EQ(Sent(), std::vector<std::string>{"whois Bob\r\n"});
    EXPECT_EQ(Var("$event"), "NOTIFY");

    // The next poll's reply is lost: when the wait ends the poll is given up and sent again.
    doc.SendIson();
    doc.SendIson();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ison alice Bob \r\n", "ison alice Bob \r\n"}));
    // Bob was on before and still is, so this reply shows no line.
    CIrcIsonEvent same("Bob");
    doc.OnIsonReply(&same, &setting);
    // A new poll has to be waiting for the empty reply below to mean that Bob has left. The one
    // after it arrives with no poll waiting and is shown as the answer to a manual request.
    doc.SendIson();
    CIrcIsonEvent none("");
    doc.OnIsonReply(&none, &setting);
    CIrcIsonEvent afterwards("");
    doc.OnIsonReply(&afterwards, &setting);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Following people are on: zed\r\n", "*** Bob is ON IRC\r\n",
                                                 "*** Bob is OFF IRC\r\n", "No one you requested is on now.\r\n"}));
    // The watched nick's sound came with ON and with OFF; alice has none.
    EXPECT_EQ(frame.sound.played, (std::vector<std::string>{"bob.wav", "bob.wav"}));
    EXPECT_EQ(frame.sound.playFlags, (std::vector<UINT>{SND_NOTIFY, SND_NOTIFY}));
}

TEST_F(EventsTest, LongIsonListsAreSplitIntoLinesTheServerTakes)
{
    ASSERT_TRUE(Connect());
    setting.NotifyList.bUseNotify = 1;
    // Ten names of 8 characters and fifty of 9 make 530, and with a space after each 590. That is
    // more than an IRC line can hold, so the request has to be split in two.
    for (int i = 0; i < 60; ++i)
        setting.NotifyList.Add("watched" + std::to_string(i), 0, "");
    Registered();
    const std::vector<std::string> lines = Sent();
    ASSERT_EQ(lines.size(), 2u);
    // The limit of 512 bytes includes the closing "\r\n", which the reader keeps in its lines.
    for (const std::string& l : lines)
        EXPECT_LE(l.size(), 512u);
    // Each line gets a reply of its own. Nothing is reported until the last has come, since after
    // the first reply alone the nicks asked about in the second line would look absent.
    CIrcIsonEvent first("watched1");
    doc.OnIsonReply(&first, &setting);
    EXPECT_TRUE(Texts().empty());
    CIrcIsonEvent second("watched59");
    doc.OnIsonReply(&second, &setting);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"*** watched1 is ON IRC\r\n", "*** watched59 is ON IRC\r\n"}));
}

TEST_F(EventsTest, MessageHeadersNameTheWindowAndTheSpeaker)
{
    Registered();
    CChannel* c = OwnJoin("#c");
    Join("bob", "#c");
    struct Case
    {
        const char* nick;
        const char* target;
        int toChannel;
        const char* header;
        const char* shortHeader;
        const char* window;
    };
    // The brackets tell who speaks: "<>" a member of the channel, "()" someone who is not in it,
    // "> <" the user's own text, given by an empty nick, and "= =" a private message. The short
    // form leaves out the channel. A message to a server mask belongs to no conversation and goes
    // to the console.
    const Case cases[] = {
        {"bob", "#c", 1, "<#c:bob> ", "<bob> ", "#c"},
        {"eve", "#c", 1, "(#c:eve) ", "(eve) ", "#c"},
        {"", "#c", 1, ">#c:me< ", ">me< ", "#c"},
        {"carol", "me", 0, "=carol= ", "=carol= ", "carol"},
        {"", "dave", 0, ">dave< ", ">dave< ", "dave"},
        {"server", "$*.test", 0, "($*.test:server) ", "(server) ", "*Console*"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.nick) + " " + k.target);
        views.Clear();
        CIrcMessageEvent message(k.nick, "u@h", 0, k.target, k.target, "text", k.toChannel);
        doc.OnMessage(&message, &setting);
        ASSERT_FALSE(views.Lines().empty());
        const RecordedLine line = views.Lines().back();
        EXPECT_EQ(line.header, k.header);
        EXPECT_EQ(line.text, "text");
        ASSERT_NE(line.channel, nullptr);
        EXPECT_EQ(line.channel->GetName(), k.window);
    }
    EXPECT_EQ(Var("$msg"), "text");
    // The variables keep the values of the last case, which came from "server".
    EXPECT_EQ(Var("$nick"), "server");

    // A private window opened without activation shows its lines in the console too.
    setting.EventSwitch.bPRIVDoNotAutoActive = 1;
    views.Clear();
    CIrcMessageEvent quiet("frank", "f@h", 0, "me", "me", "psst", 0);
    doc.OnMessage(&quiet, &setting);
    // One message gives two records, first in the private window and then in the console. The
    // window exists but is not active, which is why it is looked up without FIND_ACTIVE_ONLY, and
    // "#c" stays the current channel.
    ASSERT_EQ(views.Lines().size(), 2u);
    EXPECT_EQ(views.Lines()[1].channel, doc.GetConsoleChannel());
    EXPECT_FALSE(doc.GetChannels().Find("frank")->IsActive());
    EXPECT_EQ(doc.GetCurrentChannel(), c);
}

TEST_F(EventsTest, APartSeenFromTheConsoleRaisesNoScriptEvent)
{
    Registered();
    CChannel* c = OwnJoin("#c");
    Join("bob", "#c");
    // Makes the console the current window while "#c" stays joined.
    doc.JoinConsole();
    // A known value in $event shows whether the part raised an event, since raising one would
    // overwrite it. The member list and the line in "#c" are updated all the same.
    doc.GetVarTable().SetGlobal("$event", "before");
    CIrcPartEvent part("bob", "b@h", "#c", "#c", "", 0);
    doc.OnPart(&part, &setting);
    EXPECT_EQ(Var("$event"), "before");
    EXPECT_FALSE(c->HasMember("bob"));
    EXPECT_EQ(Texts(c).back(), "*** bob has left channel #c\r\n");
}

TEST_F(EventsTest, InputHookTakesTheTypedLine)
{
    Registered();
    OwnJoin("#c");
    // Without a handler the hook reports false and the typed line is left for normal handling.
    EXPECT_FALSE(doc.RaiseInputHook("hello"));
    // The second handler is limited to "friends" and must not run: it would replace the stored
    // text with "no".
    doc.GetEventTable().ParseEventBlock("on * : INPUTHOOK : # : /set %.hooked $msg\r\n"
                                 "on friends : INPUTHOOK : # : /set %.hooked no",
                                 "");
    // True means that a handler has taken the line. $msg holds the typed text, and $chan names the
    // current channel, which is "#c" because of the join above.
    EXPECT_TRUE(doc.RaiseInputHook("hello"));
    std::string hooked;
    doc.GetVarTable().GetVariable("%.hooked", "", hooked);
    EXPECT_EQ(hooked, "hello");
    EXPECT_EQ(Var("$chan"), "#c");
}

} // namespace
