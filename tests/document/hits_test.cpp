// Keyword hits and caught URLs of received messages, the HTML URL log, and the commands the
// document handles itself, driven with event records.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <set>

#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/document/hintrecorder.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"

namespace {

// Feeds event records straight into a document's handlers, with no server, and checks the hit and
// URL lists, the hints sent to views, the calls made on a test frame and the reports to an outside
// listener. The recorder flattens each report into one string, so tests compare whole vectors. The
// fixture hands the recorder to the document, sets the nick, joins #c and then clears the hints
// gathered so far. Tests read results straight after each call, without waiting.
class CReportRecorder : public CNoExternalReport
{
public:
    BOOL IsItemAdvised(const std::string& item) const override { return advised.count(item) ? TRUE : FALSE; }
    void SetItemData(const std::string& item, const std::string& text) override { items.push_back(item + "=" + text); }
    // Joins the values with bars after the setting and event word, as in "net
    // KEYWORD|#c|bob|bob@host|hi velora".
    void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray& values) override
    {
        std::string text = setting + " " + word;
        for (const std::string& v : values)
            text += "|" + v;
        events.push_back(text);
    }
    std::set<std::string> advised;
    std::vector<std::string> items;
    std::vector<std::string> events;
};

class HitsTest : public ::testing::Test
{
protected:
    HitsTest()
    {
        setting.Name = "net";
        setting.EventSwitch.bPRIVBeep = 0;
        setting.EventSwitch.bPRIVDoNotAutoActive = 0;
        frame.setting = &setting;
        doc.OnNewDocument();
        doc.SetExternalReport(&report);
        // The nick has to be set before the join, so that the join by "me" is taken as the
        // document's own and opens #c.
        CIrcNickEvent first("u@h", "", "me");
        doc.OnNickChange(&first, &setting);
        CIrcJoinEvent join("me", "m@h", 0, 0, "#c", "#c");
        doc.OnJoin(&join, &setting);
        // Drops the hints caused by the set-up, so that a test sees only its own.
        views.Clear();
    }
    ~HitsTest() override { doc.SetExternalReport(nullptr); }
    // Delivers one ordinary message. A target that starts with # makes it a channel message; a
    // target such as "me" makes it a private one. The target must not be empty, as its first
    // character decides.
    void Say(const std::string& nick, const std::string& target, const std::string& text)
    {
        CIrcMessageEvent message(nick, nick + "@host", 0, target, target, text, target[0] == '#');
        doc.OnMessage(&message, &setting);
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> urls;
        for (int i = 0; i < doc.GetUrlCount(); ++i)
            urls.push_back(doc.GetUrlText(i));
        return urls;
    }
    // Picks the keyword events out of all those fired. Searching backwards from position 0 can
    // match only at the start, so this is a prefix test.
    std::vector<std::string> Keywords() const
    {
        std::vector<std::string> fired;
        for (const std::string& e : report.events)
            if (e.rfind("net KEYWORD|", 0) == 0)
                fired.push_back(e);
        return fired;
    }
    // Returns a marker when the file cannot be opened, so a failed content check shows the cause.
    std::string ReadLog(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }

    ScopedVeloraHome home;
    CSetting setting;
    CTestFrame frame;
    CReportRecorder report;
    CVeloraDoc doc{&frame};
    // Declared after the document and so destroyed before it, which lets the recorder take itself
    // off the document's view list.
    CHintRecorder views{&doc};
};

// The double-byte cases rest on Shift_JIS trail bytes that look like ASCII: 83 41 is one character
// ending in the byte of "A", and 83 5C one ending in the byte of the backslash. Folding that 41 to
// 61 would turn it into another character, so a search by plain bytes would give wrong hits here.
TEST_F(HitsTest, KeywordsMatchBySubstringWithOrWithoutCase)
{
    struct Case
    {
        std::vector<std::string> keywords;
        int ignoreCase;
        std::string text;
        bool hit;
    };
    const Case cases[] = {
        {{"abc"}, 0, "xxabcxx", true},
        {{"abc"}, 0, "ABC", false},
        {{"abc"}, 1, "ABC", true},
        {{"ABC"}, 1, "xabcx", true},
        {{}, 0, "abc", false},
        {{""}, 0, "anything", false},
        {{"\x83\x41"}, 0, "x\x83\x41y", true},   // a double-byte keyword
        {{"\x83\x41"}, 1, "x\x83\x61y", false},  // folding never touches a trail byte
        {{"\\"}, 0, "\x83\x5c", false},          // a trail byte is not a character of its own
        {{"no", "abc", "ab"}, 0, "abc", true},   // two matches, one record
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        setting.Keywords.assign(k.keywords.begin(), k.keywords.end());
        setting.BeepIgnoreCase = k.ignoreCase;
        // Hits pile up over the cases, so each case checks the growth and not the total.
        const int before = doc.GetHitCount();
        Say("bob", "#c", k.text);
        EXPECT_EQ(doc.GetHitCount() - before, k.hit ? 1 : 0);
        ASSERT_FALSE(views.Lines().empty());
        EXPECT_EQ(views.Lines().back().emphasis, k.hit ? DL_BOLD : DL_ORDINARY);
    }
}

TEST_F(HitsTest, AHitIsReportedSoundedShownAndKept)
{
    setting.Keywords = {"velora"};
    setting.Beep = 1;
    setting.Raise = 1;
    setting.FlashWindow = 1;
    setting.Deiconify = 1;
    // The item EVENT_KEY is marked as asked for, which is what the recorder answers when the
    // document wants to know whether to send it.
    report.advised = {"EVENT_KEY"};
    frame.iconic = true;
    // Joining #d makes it current, so that the hit in #c has a channel to switch away from.
    CIrcJoinEvent other("me", "m@h", 0, 0, "#d", "#d");
    doc.OnJoin(&other, &setting);
    ASSERT_EQ(doc.GetCurrentChannelName(), "#d");
    views.Clear();

    Say("bob", "#c", "hi velora");
    EXPECT_EQ(report.items, (std::vector<std::string>{"EVENT_KEY=net,hi velora"}));
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"net KEYWORD|#c|bob|bob@host|hi velora"}));
    EXPECT_EQ(frame.sound.beeps, (std::vector<UINT>{0}));
    EXPECT_EQ(doc.GetCurrentChannelName(), "#c");
    EXPECT_EQ(frame.shown, (std::vector<int>{4}));
    EXPECT_EQ(frame.raised, 1);
    EXPECT_EQ(frame.flashed, 1);
    ASSERT_EQ(doc.GetHitCount(), 1);
    EXPECT_EQ(doc.GetHit(0)->m_strWhere, "#c");
    EXPECT_EQ(doc.GetHit(0)->m_strWho, "bob");
    const std::vector<int> codes = views.Codes();
    const auto capture = std::find(codes.begin(), codes.end(), VH_CAPTURE);
    ASSERT_NE(capture, codes.end());
    // The search starts at the first VH_CAPTURE and not at the beginning, so it checks order too:
    // views are asked to capture the line before they hear that the hit list changed.
    EXPECT_EQ(std::find(capture, codes.end(), VH_HITS_CHANGED) != codes.end(), true);

    // A private hit is kept under the partner's name; a wave file plays as a notification.
    setting.UseWaveFile = 1;
    setting.WaveFileName = "call.wav";
    Say("carol", "me", "velora?");
    ASSERT_EQ(doc.GetHitCount(), 2);
    EXPECT_EQ(doc.GetHit(1)->m_strWhere, "carol");
    EXPECT_EQ(frame.sound.played, (std::vector<std::string>{"call.wav"}));
    EXPECT_EQ(frame.sound.playFlags, (std::vector<UINT>{0x22001}));
    EXPECT_EQ(frame.shown.size(), 1u); // not minimised any more

    // Own messages, notices and actions never hit.
    CIrcMessageEvent own("", "", 0, "#c", "#c", "velora", 1);
    doc.OnMessage(&own, &setting);
    CIrcMessageEvent notice("bob", "b@h", 1, "#c", "#c", "velora", 1);
    doc.OnMessage(&notice, &setting);
    CIrcActionEvent action("bob", "b@h", 0, "#c", "#c", "velora", 1);
    doc.OnMessage(&action, &setting);
    EXPECT_EQ(doc.GetHitCount(), 2);

    // Removal closes the gap: carol's record moves from index 1 to index 0.
    doc.RemoveHit(0);
    ASSERT_EQ(doc.GetHitCount(), 1);
    EXPECT_EQ(doc.GetHit(0)->m_strWho, "carol");
}

TEST_F(HitsTest, APrivateMessageSoundsUnlessItsTalkIsShown)
{
    setting.EventSwitch.bPRIVBeep = 1;
    // The first message opens a talk with dave without making it current, so it beeps. Once that
    // talk is made current below, his next message is silent.
    Say("dave", "me", "psst");
    EXPECT_EQ(frame.sound.beeps, (std::vector<UINT>{0}));
    doc.SetCurrentChannel(doc.GetChannels().Find("dave"));
    Say("dave", "me", "again");
    EXPECT_EQ(frame.sound.beeps.size(), 1u);
    setting.EventSwitch.bPRIVBeepUseWave = 1;
    setting.EventSwitch.PRIVBeepWaveFilePath = "priv.wav";
    // Erin's talk is not the one shown, so a sound is due; with the wave switch on, the file is
    // played in place of the beep and the beep count stays at 1.
    Say("erin", "me", "hello");
    EXPECT_EQ(frame.sound.played, (std::vector<std::string>{"priv.wav"}));
    // A private notice makes neither sound, although its talk is not shown either.
    CIrcMessageEvent notice("frank", "f@h", 1, "me", "me", "n", 0);
    doc.OnMessage(&notice, &setting);
    EXPECT_EQ(frame.sound.played.size(), 1u);
    EXPECT_EQ(frame.sound.beeps.size(), 1u);
}

// URLs are grouped by scheme, and text order counts only within one scheme. In the first case both
// http addresses come before the https one that stands between them in the text. A URL ends before
// a double-byte character or an angle bracket, while a query and round brackets stay part of it.
TEST_F(HitsTest, UrlsAreCaughtBySchemeThenTextOrder)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"a http://one.jp/x b https://two.jp c http://three.jp", {"http://one.jp/x", "http://three.jp", "https://two.jp"}},
        {"only http:// here", {}},
        {"HTTP://LOUD.JP/A", {"HTTP://LOUD.JP/A"}},
        {"news:b snews:a", {"snews:a", "news:b"}},
        {"http://a.jp/\x82\xa0rest", {"http://a.jp/"}},
        {"<http://a.jp/?q=1&r=(2)>", {"http://a.jp/?q=1&r=(2)"}},
        {"mailto:x@y.jp ftp://f.jp file:/etc mms://m.jp", {"ftp://f.jp", "file:/etc", "mailto:x@y.jp", "mms://m.jp"}},
        {"no scheme here: none", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The list keeps its entries from one message to the next, so it is emptied before each
        // case by removing the first entry until none is left.
        while (doc.GetUrlCount() > 0)
            doc.RemoveUrl(0);
        Say("bob", "#c", k.text);
        EXPECT_EQ(Urls(), k.urls);
    }
    // Holds because the last case in the table catches nothing; the next count relies on it.
    ASSERT_EQ(doc.GetUrlCount(), 0);
    Say("bob", "#c", "http://x.jp");
    ASSERT_EQ(doc.GetUrlCount(), 1);
    EXPECT_EQ(doc.GetUrlEntry(0)->m_hit.m_strWhere, "#c");
    // A caught URL alone does not make the line bold, unlike a keyword hit.
    EXPECT_EQ(views.Lines().back().emphasis, DL_ORDINARY);
}

TEST_F(HitsTest, OnlyWebUrlsOpenUnasked)
{
    setting.IsAutoOpen = 1;
    Say("bob", "#c", "ftp://f.jp mailto:m@x.jp telnet://t.jp file:/etc/passwd https://s.jp http://w.jp");
    // The text names https first, but opening follows the scheme order of the list, so http comes
    // first.
    EXPECT_EQ(frame.openedUrls, (std::vector<std::string>{"http://w.jp", "https://s.jp"}));
    // The schemes that are not opened are still listed: six caught, two opened.
    EXPECT_EQ(doc.GetUrlCount(), 6);

    frame.openedUrls.clear();
    setting.IsNotOpenPrivURL = 1;
    // Sent with automatic opening still on, so only the setting for private messages holds this
    // one back.
    Say("bob", "me", "http://private.jp");
    Say("bob", "#c", "http://public.jp");
    EXPECT_EQ(frame.openedUrls, (std::vector<std::string>{"http://public.jp"}));

    // Own URLs are caught unless the setting ignores them; notices are never looked at.
    const int n = doc.GetUrlCount();
    CIrcMessageEvent own("", "", 0, "#c", "#c", "http://mine.jp", 1);
    doc.OnMessage(&own, &setting);
    EXPECT_EQ(doc.GetUrlCount(), n + 1);
    setting.IsIgnoreOwnURL = 1;
    // The same event is delivered again after the setting changed. Neither it nor the notice below
    // may move the count past n + 1.
    doc.OnMessage(&own, &setting);
    CIrcMessageEvent notice("bob", "b@h", 1, "#c", "#c", "http://n.jp", 1);
    doc.OnMessage(&notice, &setting);
    EXPECT_EQ(doc.GetUrlCount(), n + 1);
}

TEST_F(HitsTest, TheUrlLogEscapesWhatWasSaid)
{
    const QString dir = home.path() + "/urls";
    ASSERT_TRUE(QDir().mkpath(dir));
    setting.URLLogsDir = LocalPathToSjis(dir.toStdString());
    // A fixed clock keeps the file name, which is built from the time, the same between saving and
    // looking it up.
    doc.SetClock([] { return std::time_t(1797000000); });
    doc.SaveUrlLog(FALSE);
    // The frame gives this path as the answer when the document asks for a file name.
    frame.askPath = LocalPathToSjis((dir + "/asked").toStdString());
    doc.SaveUrlLog(TRUE);
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty()) << "an empty list writes nothing";

    CIrcJoinEvent join("me", "m@h", 0, 0, "#<b>x", "#<b>x");
    doc.OnJoin(&join, &setting);
    Say("bob", "#<b>x", "see http://a.jp/\"onmouseover=x");
    CUrlEntry* entry = doc.GetUrlEntry(0);
    ASSERT_NE(entry, nullptr);
    // A quote ends a caught URL, so the longer text can get into an entry only by being written
    // there, as the next line does.
    EXPECT_EQ(entry->m_strUrl, "http://a.jp/");
    entry->m_strUrl = "http://a.jp/\"onmouseover=x"; // as the user may edit it
    // This text already looks escaped. Its ampersand has to be escaped again, giving "&amp;lt;",
    // or a browser would show something other than what was said.
    entry->m_hit.m_strBefore = "&lt; said\r\n";
    entry->m_hit.m_strHitLine = "<bob> see <i>";

    doc.SaveUrlLog(FALSE);
    const QString first = dir + "/" + QString::fromStdString(FormatLocalTime("URL%Y%m%d%H%M%S", doc.GetLocalTime())) + ".htm";
    ASSERT_TRUE(QFile::exists(first));

    const std::string html = ReadLog(first);
    EXPECT_NE(html.find("charset=Shift_JIS"), std::string::npos);
    EXPECT_NE(html.find("<h3>#&lt;b&gt;x</h3>"), std::string::npos);
    EXPECT_NE(html.find("&amp;lt; said\r\n<B>&lt;bob&gt; see &lt;i&gt;</B>"), std::string::npos);
    // The search minds case: the log's own tag is the capital <B>, so a small <b> could only come
    // from the channel name or the line.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);

    // The asked-for name gets its extension.
    doc.SaveUrlLog(TRUE);
    EXPECT_TRUE(QFile::exists(dir + "/asked.htm"));

    // Placed after the plain string checks, which need no outside program.
    REQUIRE_PROGRAM("xmllint", "libxml2-utils");
    // Asks an HTML parser what it makes of the log, which the string checks cannot tell. The
    // output is trimmed because xmllint ends it with a line break.
    const auto xpath = [&](const char* expr) {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {"--html", "--xpath", expr, first});
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().trimmed().toStdString();
    };
    EXPECT_EQ(xpath("string(//h3)"), "#<b>x");
    // The HTML parser turns tag names into small letters, so this path finds the capital <B>.
    EXPECT_EQ(xpath("count(//b)"), "1"); // only the hit line's own
    EXPECT_EQ(xpath("count(//i)"), "0");
    // The parser gives back the decoded attribute, quote included, so the whole text stayed inside
    // the link and no second attribute came of it.
    EXPECT_EQ(xpath("string(//a/@href)"), "http://a.jp/\"onmouseover=x");
    EXPECT_EQ(xpath("count(//a/@onmouseover)"), "0");
}

TEST_F(HitsTest, AUrlLogThatCannotBeCreatedIsReported)
{
    // The list needs an entry, because saving an empty one stops before any file is opened and
    // would report nothing.
    doc.AddUrl("http://a.jp");
    setting.URLLogsDir = LocalPathToSjis((home.path() + "/missing/folder").toStdString());
    doc.SaveUrlLog(FALSE);
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_NE(frame.messages[0].find("/missing/folder"), std::string::npos);
    EXPECT_NE(frame.messages[0].find("\x82\xcc" "Open"), std::string::npos); // "...のOpenに失敗しました"
}

TEST_F(HitsTest, WindowCommandsStepAndJumpByNumber)
{
    for (const char* name : {"#d", "#e", "#f", "#g", "#h"}) {
        CIrcJoinEvent join("me", "m@h", 0, 0, name, name);
        doc.OnJoin(&join, &setting);
    }
    CChannel* c = doc.GetChannels().Find("#c");
    doc.SetCurrentChannel(c);
    // Window 5 is far from #c in the list; nothing is numbered 19; the id past the last is no
    // window command.
    CChannel* five = doc.GetChannels().GetActiveByNumber(5);
    ASSERT_NE(five, nullptr);
    std::string next = "#c";
    doc.GetChannels().GetNextChannelName(next);
    // Makes sure that window 5 is not simply the one after #c, so a jump by number cannot be
    // confused with a single step.
    ASSERT_NE(five->GetName(), next);
    CChannel* zero = doc.GetChannels().GetActiveByNumber(0);
    ASSERT_NE(zero, nullptr);
    // The cases build on each other. Number 19 leaves window 5 current, and the id past the last
    // leaves window 0 current, so each pair shows one command that moves and one that does not.
    const std::pair<UINT, CChannel*> cases[] = {{ID_CHANNEL_FIRST + 5, five},
                                                {ID_CHANNEL_FIRST + 19, five},
                                                {ID_CHANNEL_FIRST, zero},
                                                {ID_CHANNEL_LAST + 1, zero}};
    for (const auto& [command, current] : cases) {
        doc.OnChannelCommand(command);
        EXPECT_EQ(doc.GetCurrentChannel(), current) << command;
    }

    doc.SetCurrentChannel(c);
    std::string prev = "#c";
    doc.GetChannels().GetPrevChannelName(prev);
    // Only the sign of the delta counts, and the steps follow on from each other: 1 goes to the
    // next channel, -1 returns to #c, 0 also goes back one, and 5 goes forward just one, to #c
    // again.
    const std::pair<int, std::string> spins[] = {{1, next}, {-1, "#c"}, {0, prev}, {5, "#c"}};
    for (const auto& [delta, name] : spins) {
        EXPECT_EQ(doc.OnChannelSpin(delta), 0);
        EXPECT_EQ(doc.GetCurrentChannelName(), name) << delta;
    }
}

TEST_F(HitsTest, UrlMenuCommandsAreTheDocumentsWhetherOrNotAnEntryIsThere)
{
    // The second entry is empty on purpose, so the ids tried below meet a filled entry, an empty
    // one and one past the end of the list.
    doc.SetUrlMenu({"http://newest.jp", ""});
    CCommandState state;
    EXPECT_TRUE(doc.OnCmdMsg(ID_URL_MENU_FIRST, CN_UPDATE_COMMAND_UI, &state, nullptr));
    EXPECT_TRUE(state.bEnabled);
    // All three ids count as handled, but only the first opens anything.
    for (UINT id : {ID_URL_MENU_FIRST, ID_URL_MENU_FIRST + 1, ID_URL_MENU_LAST})
        EXPECT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
    EXPECT_EQ(frame.openedUrls, (std::vector<std::string>{"http://newest.jp"}));
    EXPECT_FALSE(doc.OnCmdMsg(ID_URL_MENU_LAST + 1, CN_COMMAND, nullptr, nullptr));
    int probe = 0;
    // With a handler info pointer given, the document neither claims the command nor runs it; the
    // count of opened URLs stays at 1.
    EXPECT_FALSE(doc.OnCmdMsg(ID_URL_MENU_FIRST, CN_COMMAND, nullptr, &probe));
    EXPECT_EQ(frame.openedUrls.size(), 1u);
}

TEST_F(HitsTest, AutoJoinToggleFollowsTheCurrentChannel)
{
    CCommandState state;
    doc.UpdateAutoJoinUI(state);
    EXPECT_TRUE(state.bEnabled);
    // The menu text names what the command would do next, so it offers to add the channel now and
    // to remove it after the toggle.
    EXPECT_EQ(SjisToUtf8(state.strText), "ここを自動Joinにする(&J)");
    doc.ToggleAutoJoin();
    EXPECT_TRUE(setting.IsAutoJoinChannel("#c"));
    EXPECT_EQ(setting.Changed, 1);
    doc.UpdateAutoJoinUI(state);
    EXPECT_EQ(SjisToUtf8(state.strText), "ここを自動Joinから外す(&J)");

    // The console is no channel that can be joined, so the command is greyed out there.
    doc.SetCurrentChannel(doc.GetConsoleChannel());
    CCommandState console;
    doc.UpdateAutoJoinUI(console);
    EXPECT_FALSE(console.bEnabled);
}

} // namespace
