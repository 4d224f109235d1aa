// The document of a connection: its title, its connection states, where its lines go, its
// windows and the hints its views see, and its answer when the frame is about to close.
#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "res/stringids.h"
#include "script/interp/scriptstatus.h"
#include "platform/msgtarget.h"
#include "platform/nestedloop.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Puts a real document between a fake frame and a hint recorder, so a test drives the document and
// reads the results from either side. The members are declared in dependency order: the recorder
// is destroyed before the document, and the document before the frame and the setting it reaches
// through it. OnNewDocument runs when the recorder is already listening, yet leaves no hint and no
// console window behind; tests that compare the full hint list from the start rely on that.
class DocTest : public ::testing::Test
{
protected:
    DocTest()
    {
        setting.Name = "net";
        setting.HostName = "irc.example";
        setting.Port = 6667;
        frame.setting = &setting;
        doc.OnNewDocument();
    }

    CSetting setting;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
    CHintRecorder views{&doc};
};

const std::string kDay = "\x93\xfa"; // a double-byte character in Shift-JIS

// The limit counts the bytes kept before the dots, so a cut title can reach 403 bytes. With 396
// single bytes and two double-byte characters the full title has 3 + 396 + 4 = 403 bytes; the
// first double-byte character would end on byte 401, so 399 bytes stay and the result is 402 bytes
// long. A title of exactly 400 bytes gets no dots.
TEST_F(DocTest, TitleIsCutBeforeTheCharacterThatWouldPassFourHundredBytes)
{
    CChannel* c = doc.OpenChannelWindow("#a", "#a", 1);
    doc.SetCurrentChannel(c);
    // The title is "#a ", 3 bytes, and the topic: `plain` single bytes, then double-byte ones.
    struct Case
    {
        std::size_t plain;
        std::size_t doubles;
        std::size_t kept; // bytes before "..."; 0 for a title that fits
    } cases[] = {
        {395, 1, 0},   // 400 bytes
        {396, 2, 399}, // a character on bytes 400 and 401 (counting from 1): cut before it
        {395, 2, 400}, // the cut falls between two characters
        {397, 2, 400}, // 400 single bytes
    };
    for (const Case& k : cases) {
        std::string topic(k.plain, 'x');
        for (std::size_t i = 0; i < k.doubles; ++i)
            topic += kDay;
        c->SetTopic(topic);
        doc.UpdateTitle();
        const std::string full = "#a " + topic;
        EXPECT_EQ(doc.GetTitle(), k.kept ? full.substr(0, k.kept) + "..." : full) << k.plain << " " << k.doubles;
    }
}

// The letters l and k are added to the stored modes when a limit or a key is set, and their values
// follow in the same order. For "+s", limit "5" and key "key" this gives "+slk", then "5 key". If
// the joined modes are still a bare "+", the brackets are left out altogether.
TEST_F(DocTest, TitleShowsModesLimitAndKeyOnlyWhenThereIsMoreThanAPlus)
{
    CChannel* c = doc.OpenChannelWindow("#a", "#a", 1);
    doc.SetCurrentChannel(c);
    struct Case
    {
        const char* modes;
        const char* limit;
        const char* key;
        int hideKey;
        const char* topic;
        const char* title;
    } cases[] = {
        {"+", "", "", 1, "", "#a"},
        {"+", "", "", 1, "hello", "#a hello"},
        {"+nt", "", "k", 0, "", "#a [+ntk k]"},
        {"+nt", "", "k", 1, "", "#a [+ntk]"},
        {"+", "10", "", 1, "t", "#a [+l 10] t"},
        {"+s", "5", "key", 0, "t", "#a [+slk 5 key] t"},
    };
    for (const Case& k : cases) {
        c->m_strModes = k.modes;
        c->m_strLimit = k.limit;
        c->m_strKey = k.key;
        c->SetTopic(k.topic);
        // The switch hides the value of the key but not its letter: "+nt" with key "k" gives
        // "[+ntk]" instead of "[+ntk k]".
        setting.EventSwitch.bMODEHideKeyword = k.hideKey;
        doc.UpdateTitle();
        EXPECT_EQ(doc.GetTitle(), k.title);
    }
    // A private talk has no modes; the title names the window through the setting's aliases.
    setting.HostChannel = {"%jp"};
    // The two lists are paired by position: the first alias stands for the first network name. The
    // window keeps its network name, and the alias appears where the name is shown.
    setting.NetworkChannel = {"#japan:*.jp"};
    doc.SetCurrentChannel(doc.OpenChannelWindow("bob", "", 1));
    EXPECT_EQ(doc.GetTitle(), "bob");
    doc.SetCurrentChannel(doc.OpenChannelWindow("#japan:*.jp", "#japan:*.jp", 1));
    EXPECT_EQ(doc.GetTitle(), "%jp");
}

// The rows run on one document and depend on their order: the connecting state makes the console
// and selects it, and the later rows expect it to be current still. The console line and the title
// can differ, as a lost link writes IDS_LINK_LOST while the title returns to IDS_NOT_CONNECTED.
TEST_F(DocTest, ConnectionStatesWriteTheirConsoleLineAndTitle)
{
    EXPECT_EQ(doc.GetTitle(), LoadString(IDS_NOT_CONNECTED));
    struct Case
    {
        int state;
        std::string line;
        std::string title;
    } cases[] = {
        {DOCSTATE_CONNECTING, "irc.example:6667 " + LoadString(IDS_CONNECTING) + "\r\n", LoadString(IDS_CONNECTING)},
        {DOCSTATE_CONNECTED, LoadString(IDS_CONNECTED_WAITING) + "\r\n", LoadString(IDS_CONNECTED_WAITING)},
        {DOCSTATE_RECONNECT_WAIT, LoadString(IDS_RECONNECT_WAIT) + "\r\n", LoadString(IDS_RECONNECT_WAIT)},
        {DOCSTATE_DISCONNECTED, LoadString(IDS_LINK_LOST) + "\r\n", LoadString(IDS_NOT_CONNECTED)},
    };
    for (const Case& k : cases) {
        views.Clear();
        doc.SetConnectionState(k.state);
        EXPECT_EQ(doc.GetConnectionState(), k.state);
        const auto lines = views.Lines();
        ASSERT_EQ(lines.size(), 1u) << k.state;
        EXPECT_EQ(lines[0].text, k.line);
        EXPECT_EQ(lines[0].kind, DL_PLAIN);
        EXPECT_TRUE(lines[0].channel->IsConsole());
        EXPECT_EQ(doc.GetTitle(), k.title);
        EXPECT_EQ(views.Count(VH_CONNECTED), k.state == DOCSTATE_CONNECTED ? 1 : 0);
        // Connecting made the console current.
        EXPECT_TRUE(doc.GetCurrentChannel() && doc.GetCurrentChannel()->IsConsole());
    }
    views.Clear();
    // Setting the state it already has, or a number that is no known state, is ignored: no line,
    // no hint, and the old state stays.
    doc.SetConnectionState(DOCSTATE_DISCONNECTED);
    doc.SetConnectionState(7);
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(doc.GetConnectionState(), DOCSTATE_DISCONNECTED);

    // Connected with a known nick: the nick is the title.
    CIrcInviteEvent invite("bob", "b@h", "#inv", "#inv");
    // The connected state must also leave no invited channel behind, so an invitation comes in
    // first. It is reached here straight from the disconnected state.
    doc.OnInvite(&invite, &setting);
    doc.SetNick("me");
    doc.SetConnectionState(DOCSTATE_CONNECTED);
    EXPECT_EQ(doc.GetTitle(), "me");
    EXPECT_TRUE(doc.GetInvitedChannel().empty());
}

TEST_F(DocTest, LinesGoToTheirOpenWindowOrElseToTheConsole)
{
    // The console is made before the cases run. Otherwise the first line that falls back to it
    // would also bring the hints for a new window, and the count of hints would no longer match
    // the count of lines.
    CChannel* console = doc.GetConsoleChannel();
    CChannel* open = doc.OpenChannelWindow("#open", "#open", 1);
    CChannel* left = doc.OpenChannelWindow("#left", "#left", 1);
    // Closing a window does not take it out of the list: it can still be found by name, and the
    // pointer stays usable until a renumbering drops the window.
    doc.GetChannelsForTest().RemoveChannel(left, nullptr);
    setting.HostChannel = {"%jp"};
    setting.NetworkChannel = {"#japan:*.jp"};
    CChannel* jp = doc.OpenChannelWindow("#japan:*.jp", "#japan:*.jp", 1);

    struct Case
    {
        const char* what;
        std::function<void()> send;
        // The order counts: a line for a closed window goes to that window first and then to the
        // console. A nick change has no such fallback, so without a window it is shown nowhere,
        // and with a closed one it is shown there alone. "#OPEN" reaches "#open" because names are
        // compared without regard to case.
        std::vector<CChannel*> shownIn;
    } cases[] = {
        {"to an open window", [&] { doc.AddLineToTarget("#OPEN", "a", 0); }, {open}},
        {"to a partner without a window", [&] { doc.AddLineToTarget("bob", "a", 0); }, {console}},
        {"to a closed window", [&] { doc.AddLineToTarget("#left", "a", 0); }, {left, console}},
        {"a nick change without a window",
         [&] {
             CDisplayLine l = CDisplayLine::CDisplayLineByTarget("bob", DL_NICK, "n", DL_HIDEABLE);
             doc.AddLine(l);
         },
         {}},
        {"a nick change to a closed window",
         [&] {
             CDisplayLine l(left, DL_NICK, "n", DL_HIDEABLE);
             doc.AddLine(l);
         },
         {left}},
        {"to the console", [&] { doc.AddConsoleLine("a"); }, {console}},
        {"echoed through an alias", [&] { doc.EchoToTarget("%jp", "a"); }, {jp}},
    };
    for (const Case& k : cases) {
        views.Clear();
        k.send();
        std::vector<CChannel*> shown;
        for (const RecordedLine& l : views.Lines())
            shown.push_back(l.channel);
        EXPECT_EQ(shown, k.shownIn) << k.what;
        // Counts hints of all kinds, so a line that also caused some other hint would fail here
        // even if it went to the right windows.
        EXPECT_EQ(views.hints.size(), k.shownIn.size()) << k.what;
    }
    views.Clear();
    doc.AddLineToTarget("#open", "bold\r\n", DL_BOLD);
    ASSERT_EQ(views.Lines().size(), 1u);
    EXPECT_EQ(views.Lines()[0].target, "#open");
    EXPECT_EQ(views.Lines()[0].text, "bold\r\n");
    EXPECT_EQ(views.Lines()[0].emphasis, DL_BOLD);
}

TEST_F(DocTest, NewWindowsAreAnnouncedBeforeAnythingIsShownInThem)
{
    // A line for the console when there is none yet: the console is made and announced first.
    doc.AddConsoleLine("first\r\n");
    ASSERT_EQ(views.Codes(), (std::vector<int>{VH_WINDOW_CREATED, VH_CHANNEL_SET, VH_ADD_LINE}));
    CChannel* console = doc.GetChannels().PeekConsole();
    EXPECT_EQ(views.hints[0].hint.Get<VH_WINDOW_CREATED>(), console);
    // VH_CHANNEL_SET carries a line with a kind and a window but no text when a window opens.
    // After a renumbering the same hint carries null, so a receiver has to allow for both.
    EXPECT_EQ(views.hints[1].line->kind, DL_OPENED);
    EXPECT_EQ(views.hints[1].line->channel, console);
    EXPECT_EQ(views.hints[1].line->text, "");

    struct Case
    {
        const char* name;
        int activate;
        std::vector<int> hints;
        // The rows share one document, so each starts from what the rows before it left. "#quiet"
        // is first made inactive, then asked for again without activation, which changes nothing,
        // and at last activated, which sends VH_WINDOW_REACTIVATED instead of a second
        // VH_WINDOW_CREATED.
        bool active;
    } cases[] = {
        {"#new", 1, {VH_WINDOW_CREATED, VH_CHANNEL_SET}, true},
        {"#new", 1, {}, true},                            // open already: nothing changes
        {"#quiet", 0, {VH_WINDOW_CREATED}, false},        // made inactive, not announced
        {"#quiet", 0, {}, false},
        {"#quiet", 1, {VH_WINDOW_REACTIVATED, VH_CHANNEL_SET}, true},
        {"bob", 1, {VH_WINDOW_CREATED, VH_CHANNEL_SET}, true},
    };
    for (const Case& k : cases) {
        views.Clear();
        CChannel* c = doc.OpenChannelWindow(k.name, k.name, k.activate);
        EXPECT_EQ(views.Codes(), k.hints) << k.name << " " << k.activate;
        EXPECT_EQ(c->IsActive(), k.active) << k.name;
        // A channel window waits for its member list from the moment it is made, even an inactive
        // one. A private talk such as "bob" has no such list and must not wait.
        EXPECT_EQ(c->IsNamesPending(), c->IsChannelName()) << k.name;
        if (!k.hints.empty()) {
            EXPECT_EQ((views.hints[0].hint.Get<VH_WINDOW_CREATED, VH_WINDOW_REACTIVATED>()), c);
            if (k.hints.size() == 2) {
                EXPECT_EQ(views.hints[1].line->channel, c);
            }
        }
    }
    // The console, "#new", "#quiet" and "bob": asking again for an open or inactive window made no
    // second one.
    EXPECT_EQ(doc.GetChannels().GetCount(), 4);
}

TEST_F(DocTest, ChangingTheCurrentWindowKeepsThePreviousOneForScripts)
{
    CChannel* a = doc.OpenChannelWindow("#japan:*.jp", "", 1);
    CChannel* b = doc.OpenChannelWindow("bob", "", 1);
    setting.HostChannel = {"%jp"};
    setting.NetworkChannel = {"#japan:*.jp"};
    views.Clear();
    doc.SetCurrentChannel(a);
    // Both start with a value that cannot come from the document, so an empty result shows that
    // the variable was really set to empty and not just left untouched.
    std::string prev = "x", prevChan = "x";
    doc.GetVarTable().GetGlobal("$prev#", prev);
    EXPECT_EQ(prev, ""); // there was no current window
    doc.SetCurrentChannel(b);
    doc.GetVarTable().GetGlobal("$prev#", prev);
    doc.GetVarTable().GetGlobal("$prevchan", prevChan);
    // The two variables name the same window in different ways: $prev# holds the network name and
    // $prevchan the alias.
    EXPECT_EQ(prev, "#japan:*.jp");
    EXPECT_EQ(prevChan, "%jp");
    EXPECT_EQ(doc.GetCurrentChannelName(), "bob");
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_CURRENT_CHANNEL, VH_CURRENT_CHANNEL}));
    EXPECT_EQ(views.hints[1].hint.Get<VH_CURRENT_CHANNEL>(), b);

    // Making the current window current again changes nothing, not even the event variables.
    doc.GetVarTable().SetGlobal("$nick", "kept");
    views.Clear();
    doc.SetCurrentChannel(b);
    // Null is ignored too: it does not clear the current window, and the steps below still start
    // from bob.
    doc.SetCurrentChannel(nullptr);
    EXPECT_TRUE(views.hints.empty());
    std::string nick;
    EXPECT_TRUE(doc.GetVarTable().GetGlobal("$nick", nick));
    EXPECT_EQ(nick, "kept");

    // Moving between windows walks the active ones, wrapping.
    doc.StepChannels(-1); // forward from bob, wrapping to #japan
    EXPECT_EQ(doc.GetCurrentChannel(), a);
    doc.StepChannels(2); // back twice
    EXPECT_EQ(doc.GetCurrentChannel(), a);
    doc.StepChannels(1);
    EXPECT_EQ(doc.GetCurrentChannel(), b);
}

// The windows are inserted by hand to get gaps that normal opening would not leave. Dropping
// number 1 and closing up turns 2 into 1 and 5 into 2, while the console keeps 0. The removed
// window is made current and given a member, so that the references held by the document and by
// the user table are both put to the test.
TEST_F(DocTest, RenumberingDropsClosedWindowsAndClosesUpTheNumbers)
{
    // Windows 0 (console), 1 (closed), 2 and 5.
    CChannel* console = doc.GetConsoleChannel();
    const std::pair<const char*, int> made[] = {{"#closed", 1}, {"#two", 2}, {"#five", 5}};
    for (const auto& [name, number] : made) {
        auto* c = new CChannel(name, name, &setting, 0);
        c->m_nNumber = number;
        doc.GetChannelsForTest().InsertByNumber(c);
    }
    CChannel* closed = doc.GetChannels().Find("#closed");
    doc.GetChannelsForTest().AddMember(closed, "bob"); // a member the user table knows through it
    closed->Activate(0, nullptr);
    doc.SetCurrentChannel(closed);
    views.Clear();

    doc.RenumberChannels();
    ASSERT_EQ(views.Codes(), (std::vector<int>{VH_WINDOW_REMOVED, VH_CHANNEL_SET}));
    // The pointer is compared here but not followed, since the window has left the document by
    // now.
    EXPECT_EQ(views.hints[0].hint.Get<VH_WINDOW_REMOVED>(), closed);
    EXPECT_EQ(views.hints[1].hint.Get<VH_CHANNEL_SET>(), nullptr);
    std::vector<std::pair<std::string, int>> numbers;
    for (const CChannel* c : doc.GetChannels())
        numbers.emplace_back(c->GetName(), c->GetNumber());
    EXPECT_EQ(numbers, (std::vector<std::pair<std::string, int>>{{"*Console*", 0}, {"#two", 1}, {"#five", 2}}));
    EXPECT_EQ(doc.GetChannelsForTest().GetConsole(), console);
    // Nothing keeps the dropped window.
    EXPECT_EQ(doc.GetCurrentChannel(), nullptr);
    // bob was known through the dropped window alone, so his entry in the user table must go with
    // it.
    EXPECT_EQ(doc.GetUserMap().Lookup("bob"), nullptr);

    // Nothing to do: no hint at all.
    views.Clear();
    doc.RenumberChannels();
    EXPECT_TRUE(views.hints.empty());

    // A registered slot is kept, the others close up around it.
    setting.RegisteredChannels[1] = "#five";
    doc.RenumberChannels();
    numbers.clear();
    for (const CChannel* c : doc.GetChannels())
        numbers.emplace_back(c->GetName(), c->GetNumber());
    EXPECT_EQ(numbers, (std::vector<std::pair<std::string, int>>{{"*Console*", 0}, {"#five", 1}, {"#two", 2}}));
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_CHANNEL_SET}));
}

// The outer broadcast is fixed on the first three recorders, and the first one acts during its
// turn. The nested VH_RESIZE goes out at once to the views that exist then, so the second recorder
// gets it before the VH_REFRESH still on its way. The fourth takes part in the nested broadcast
// but not in the outer one, which began before it was added.
TEST_F(DocTest, BroadcastIsAFixedListYetSkipsViewsRemovedMeanwhile)
{
    CHintRecorder second(&doc);
    auto third = std::make_unique<CHintRecorder>(&doc);
    std::unique_ptr<CHintRecorder> fourth;
    views.onHint = [&](int hint) {
        // The nested hint comes back to this same recorder; without this return it would send
        // VH_RESIZE again without end.
        if (hint != VH_REFRESH)
            return;
        // The recorder is destroyed while the outer broadcast still has it on its list, so the
        // document must check that a view is still registered before calling it.
        third.reset();                                  // removed before its turn
        fourth = std::make_unique<CHintRecorder>(&doc); // added during the broadcast
        doc.UpdateAllViews<VH_RESIZE>();                  // a receiver sending a hint itself
    };
    doc.UpdateAllViews<VH_REFRESH>();
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_REFRESH, VH_RESIZE}));
    EXPECT_EQ(second.Codes(), (std::vector<int>{VH_RESIZE, VH_REFRESH}));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->Codes(), (std::vector<int>{VH_RESIZE}));
}

// Both schemas work within the first nine characters. Schema 0 appends a digit or raises the last
// one, and cuts a longer nick: "abcdefgh3xy" becomes "abcdefgh4". Schema 1 appends an underscore
// while there is room, and after that turns the last character among the nine that is not yet an
// underscore into one, keeping any tail: "abcdefghijk" becomes "abcdefgh_jk". A digit 9 or nine
// underscores end the series.
TEST_F(DocTest, AlternativeNicks)
{
    struct Case
    {
        int schema;
        const char* nick;
        const char* result; // null: no alternative
    } cases[] = {
        {0, "abc", "abc0"},
        {0, "abc0", "abc1"},
        {0, "abc8", "abc9"},
        {0, "abc9", nullptr},
        {0, "abcdefghi", "abcdefgh0"},
        {0, "abcdefghijk", "abcdefgh0"},
        {0, "abcdefgh3xy", "abcdefgh4"},
        {0, "abcdefgh9xy", nullptr},
        {1, "abc", "abc_"},
        {1, "abcdefgh", "abcdefgh_"},
        {1, "abcdefgh_", "abcdefg__"},
        {1, "abcdefghijk", "abcdefgh_jk"},
        {1, "_________", nullptr},
        {1, "__________x", nullptr},
        {2, "abc", nullptr},
        {0, "", nullptr},
    };
    for (const Case& k : cases) {
        setting.EventSwitch.CONNECTNickSelectSchema = k.schema;
        std::string nick = k.nick;
        EXPECT_EQ(doc.MakeAlternativeNick(nick), k.result != nullptr) << k.schema << " " << k.nick;
        // On failure the caller's nick must stay as it was, so a false result leaves nothing to
        // undo.
        EXPECT_EQ(nick, k.result ? k.result : k.nick) << k.schema << " " << k.nick;
    }
    // Double-byte characters count as one each and are never split.
    setting.EventSwitch.CONNECTNickSelectSchema = 0;
    // Seven letters, one double-byte character, then "azz": eleven characters in twelve bytes. The
    // ninth character is the last "a", so it becomes 0 and the rest is cut. Counting bytes would
    // have put the digit one character too early.
    std::string nick = std::string(9, 'a').replace(7, 1, kDay) + "zz";
    EXPECT_TRUE(doc.MakeAlternativeNick(nick));
    EXPECT_EQ(nick, "aaaaaaa" + kDay + "0");

    setting.EventSwitch.bCONNECTUseAutoNickSelect = 0;
    nick = "abc";
    EXPECT_FALSE(doc.MakeAlternativeNick(nick));
    EXPECT_EQ(nick, "abc");
    frame.setting = nullptr;
    setting.EventSwitch.bCONNECTUseAutoNickSelect = 1;
    EXPECT_FALSE(doc.MakeAlternativeNick(nick));
}

// The question comes when the setting is connected or there are hits, and it names the setting
// only while connected. Hits are shown after a cancelled question, and also when the question is
// turned off, unless their own switch hides them. Closing all frames or ending on a signal passes
// over both, and the first of these leaves a note with the frame.
TEST_F(DocTest, CloseQuestionFollowsHitsConnectionAndSwitches)
{
    struct Case
    {
        const char* what;
        int connected;
        bool hit;
        int hideQuestion, hideHits;
        BOOL closingAll;
        int answer;
        BOOL result;
        int dialogs;
        std::vector<std::string> asked;
        bool ending = false; // the program ends on a signal: nobody is there to answer
    } cases[] = {
        {"idle", 0, false, 0, 0, FALSE, IDCANCEL, TRUE, 0, {}},
        {"hits while idle", 0, true, 0, 0, FALSE, IDCANCEL, FALSE, 1, {LoadString(IDS_NOT_CONNECTED)}},
        {"hits not shown again", 0, true, 0, 1, FALSE, IDOK, TRUE, 0, {LoadString(IDS_NOT_CONNECTED)}},
        {"connected", 1, false, 0, 0, FALSE, IDOK, TRUE, 0, {"net"}},
        {"question turned off", 1, true, 1, 0, FALSE, IDCANCEL, TRUE, 1, {}},
        {"minimised instead", 1, false, 0, 0, FALSE, IDC_ICONIFY, FALSE, 0, {"net"}},
        {"all frames close", 1, false, 0, 0, TRUE, IDCANCEL, TRUE, 0, {}},
        {"ending on a signal", 1, true, 0, 0, FALSE, IDCANCEL, TRUE, 0, {}, true},
    };
    for (const Case& k : cases) {
        // Each row gets its own frame, setting and document, so the counters start at zero and no
        // hit is carried over.
        CTestFrame f;
        CSetting s;
        s.Name = "net";
        s.Connected = k.connected;
        s.EventSwitch.bEXITHideConfirmExitDialog = k.hideQuestion;
        s.EventSwitch.bEXITHideKeywordContextDialog = k.hideHits;
        f.setting = &s;
        f.closingAll = k.closingAll;
        f.answer = k.answer;
        CVeloraDoc d(&f);
        CHintRecorder v(&d);
        if (k.hit)
            d.AddHit(new CHitRecord);
        if (k.ending)
            NestedLoop::EndAll();
        EXPECT_EQ(d.SaveModified(), k.result) << k.what;
        // The ending state is not part of the document and would outlast this row, so it is reset
        // at once. The check above is an EXPECT, which goes on after a failure, so the reset is
        // still reached.
        NestedLoop::ResetEnding();
        EXPECT_EQ(f.hitDialogs, k.dialogs) << k.what;
        EXPECT_EQ(f.asked, k.asked) << k.what;
        EXPECT_EQ(f.iconified, k.answer == IDC_ICONIFY ? 1 : 0) << k.what;
        EXPECT_EQ(f.closeAskedNotes, k.closingAll ? 1 : 0) << k.what;
        // After the hits were shown the views learn they were seen.
        ASSERT_EQ(v.Count(VH_HITS_CHANGED), k.dialogs) << k.what;
        if (k.dialogs) {
            EXPECT_EQ(v.hints.back().hint.Get<VH_HITS_CHANGED>(), 0);
        }
    }
    // Without a setting nothing is asked.
    frame.setting = nullptr;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(frame.asked.empty());
}

// A record whose capture is still running is announced with VH_UNCAPTURE when it is removed, so
// that a view can let go of it; a finished one goes without a hint. A new record counts as still
// capturing until m_nCaptureLines is set to 0. Indexes outside the list are ignored.
TEST_F(DocTest, HitsAndUrlsWithdrawTheirCaptureBeforeTheyGo)
{
    auto* pending = new CHitRecord;
    auto* done = new CHitRecord;
    done->m_nCaptureLines = 0;
    doc.AddHit(pending);
    doc.AddHit(done);
    doc.RemoveHit(5);
    doc.RemoveHit(-1);
    EXPECT_TRUE(views.hints.empty());
    // A view that removes hits while it is told of one cannot remove the same one twice.
    views.onHint = [&](int hint) {
        if (hint == VH_UNCAPTURE)
            doc.RemoveHit(0);
    };
    doc.RemoveHit(0);
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_UNCAPTURE}));
    EXPECT_EQ(views.hints[0].hint.Get<VH_UNCAPTURE>(), pending);
    EXPECT_EQ(doc.GetHitCount(), 0); // the view removed the other one
    views.onHint = nullptr;

    views.Clear();
    CUrlEntry* first = doc.AddUrl("http://a.example/");
    doc.AddUrl("http://b.example/");
    EXPECT_EQ(frame.urlMenuUpdates, 2);
    EXPECT_EQ(doc.GetUrlText(1), "http://b.example/");
    EXPECT_EQ(doc.GetUrlText(2), "");
    doc.GetUrlEntry(1)->m_hit.m_nCaptureLines = 0;
    doc.RemoveUrl(1);
    EXPECT_TRUE(views.hints.empty());
    doc.RemoveUrl(0);
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_UNCAPTURE}));
    // For a URL the hint carries the hit record inside the entry, so views handle both sorts of
    // capture in the same way.
    EXPECT_EQ(views.hints[0].hint.Get<VH_UNCAPTURE>(), &first->m_hit);
    EXPECT_EQ(doc.GetUrlCount(), 0);
}

// Follows one channel from join to kick without clearing the recorder, so the final list covers
// the whole sequence. Changes to members, modes and topic add nothing to it; the hints come from
// windows opening, becoming current, getting a line and being dropped.
TEST_F(DocTest, ChannelModelSequence)
{
    setting.EventSwitch.bMODEHideKeyword = 1;
    // Own join: the window opens and becomes current, the own nick is its first member.
    CChannel* c = doc.OpenChannelWindow("#a", "#a", 1);
    doc.SetCurrentChannel(c);
    doc.GetChannelsForTest().AddMember(c, "me");
    CDisplayLine join(c, DL_JOIN, "*** me joined\r\n", DL_HIDEABLE);
    doc.AddLine(join);
    // The NAMES reply replaces the list.
    c->AddMembers("@me +bob carol dave", &doc.GetUserMap(), 1);
    c->SetNamesPending(0);
    // +o bob, +nt, +k, +l, a topic.
    c->SetOperator("bob", 1);
    c->m_strModes += "nt";
    c->m_strKey = "secret";
    c->m_strLimit = "10";
    c->SetTopic("welcome");
    doc.UpdateTitle();
    EXPECT_EQ(doc.GetTitle(), "#a [+ntlk 10] welcome");
    // carol is kicked, bob becomes robert, dave loses nothing he has not got.
    doc.GetChannelsForTest().RemoveMember(c, "carol");
    c->RenameMember("bob", "robert");
    // The window's member list and the document's user table are separate, so a nick change has to
    // be made in both.
    doc.GetUserMap().RenameUser("bob", "robert");
    c->SetOperator("dave", 0);
    EXPECT_EQ(c->GetMemberList(), (CStringList{"@me", "dave", "@robert"}));
    EXPECT_EQ(c->m_strModes, "+nt");
    EXPECT_EQ(c->GetModeString(), "+ntlk");
    EXPECT_TRUE(doc.GetChannels().IsOperatorIn("#a", "ROBERT"));
    EXPECT_EQ(doc.GetUserMap().Lookup("carol"), nullptr);

    // The own kick: the window closes and is remembered, the console becomes current, and a
    // renumbering drops the window.
    EXPECT_TRUE(doc.GetChannelsForTest().RemoveChannel(c, &setting));
    // The console becomes current before the renumbering, so the dropped window is no longer the
    // current one when it goes.
    doc.JoinConsole();
    doc.RenumberChannels();
    EXPECT_EQ(doc.GetUserMap().GetCount(), 0u);
    std::string key;
    EXPECT_EQ(setting.ChannelDB.GetKey("#a", key), 0);
    EXPECT_EQ(key, "secret");
    EXPECT_EQ(views.Codes(), (std::vector<int>{
                                 VH_WINDOW_CREATED, VH_CHANNEL_SET, VH_CURRENT_CHANNEL, VH_ADD_LINE, // join
                                 VH_WINDOW_CREATED, VH_CHANNEL_SET, VH_CURRENT_CHANNEL, // the console
                                 VH_WINDOW_REMOVED, VH_CHANNEL_SET,                     // renumbered
                             }));
    EXPECT_EQ(doc.GetTitle(), LoadString(IDS_NOT_CONNECTED));
}

// Runs the close question through the real application, frame and dialog. The watcher presses the
// cancel button on a dialog that appears and counts it, so an unchanged count shows that nothing
// was asked.
TEST(VeloraDoc, SaveModifiedAsksOnlyForAConnectedSetting)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("net", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* frame = app.m_frameList.front();
    CVeloraDoc* doc = frame->GetActiveDocument();
    CSetting* s = frame->m_pSetting;
    CDialogWatcher<QDialog> cancel([](QDialog* box) { ClickButton(box, QString::fromUtf8("キャンセル")); });

    EXPECT_TRUE(doc->SaveModified()); // not connected
    s->Connected = 1;
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    EXPECT_TRUE(doc->SaveModified()); // the user turned the question off
    EXPECT_EQ(cancel.Count(), 0);
    s->EventSwitch.bEXITHideConfirmExitDialog = 0;
    EXPECT_FALSE(doc->SaveModified()); // asked, and cancelled
    EXPECT_EQ(cancel.Count(), 1);

    // While all frames close the application asks once instead.
    app.m_bClosingAll = 1;
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(app.m_bCloseAsked, 1);
    EXPECT_EQ(cancel.Count(), 1);
    app.m_bClosingAll = 0;

    // The document gets its setting through the frame, so taking it from the frame leaves the
    // document without one, and closing is then allowed without a question.
    frame->SetSetting(nullptr);
    EXPECT_EQ(doc->GetSettings(), nullptr);
    EXPECT_TRUE(doc->SaveModified());
    frame->SetSetting(s);
}

} // namespace

// The document is the interpreter's host: its entry points run lines on its own tables and the
// interpreter's URL call reaches the frame.
TEST_F(DocTest, CommandLinesRunOnTheDocumentsTables)
{
    CChannel* c = doc.OpenChannelWindow("#a", "#a", 1);
    doc.SetCurrentChannel(c);
    // The argument list fills the numbered parameters: $0 becomes "al", and %who is stored under
    // the empty scope name.
    EXPECT_EQ(doc.ExecuteLineEx("%who = $0 here", {"al"}), SCRIPT_OK);
    std::string value;
    ASSERT_TRUE(doc.GetVarTable().GetVariable("%who", "", value));
    EXPECT_EQ(value, "al here");
    EXPECT_EQ(doc.ExecuteCommand("%n = 2 + 1", "svc"), SCRIPT_OK);
    // The second argument of ExecuteCommand is the scope in which the line runs, so %n has to be
    // looked up under "svc".
    ASSERT_TRUE(doc.GetVarTable().GetVariable("%n", "svc", value));
    EXPECT_EQ(value, "3");

    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    // The name ends before the exclamation mark, which is copied through as plain text.
    doc.EvaluateText("%who!", expanded, raw, values, "");
    EXPECT_EQ(expanded, "al here!");

    // A statement's raw line without a connection is dropped, not a crash.
    doc.ExecuteLine("/foo a b");
    doc.OpenUrlInBrowser("http://example.org/");
    EXPECT_EQ(frame.openedUrls, std::vector<std::string>{"http://example.org/"});
}
