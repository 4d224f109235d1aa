// The frame's event hub: what the user table learns, which report items and automation events
// go out, the channel-list bookkeeping and the DDE frame searches.
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "app/veloraapp.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/frame/veloraview.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"

namespace {

// Records every call; the items named in advised have a client.
class CRecordingReport : public CExternalReport
{
public:
    // A test may change this between two posts; IsItemAdvised looks it up afresh at each call.
    std::set<std::string> advised;
    // One text for each recorded call, in order. The first word gives the kind, such as "item",
    // "irc" or "script", and the fixture sorts the entries by that prefix.
    std::vector<std::string> calls;

    BOOL IsItemAdvised(const std::string& item) const override { return advised.count(item) ? TRUE : FALSE; }
    void SetItemData(const std::string& item, const std::string& text) override
    {
        calls.push_back("item " + item + " " + text);
    }
    // Leaves no entry, so calls of it do not show in the expected lists.
    void ReportMessage(const std::string&, const std::string&, const CIrcMessageEvent&) override {}
    // In the expected lists this entry comes last for each event, which is why HubTest::Post waits
    // for it.
    void DispatchScriptReports(int nCode, const std::string& setting) override
    {
        calls.push_back("script " + std::to_string(nCode) + " " + setting);
    }
    void FireMessageEvent(const std::string& setting, const std::string& target, const std::string& nick,
                          const std::string& address, short nType, const std::string& text) override
    {
        // The fields are joined with bars, for example "message net|#c|amy|a@h|0|hello". The
        // number is 0 for a PRIVMSG and 1 for a NOTICE.
        calls.push_back("message " + setting + "|" + target + "|" + nick + "|" + address + "|" +
                        std::to_string(nType) + "|" + text);
    }
    void FireCtcpMessageEvent(const std::string& setting, const std::string& target, const std::string& nick,
                              const std::string& address, short nType, const std::string& ctcpText) override
    {
        // The same layout as for messages; here the number is 0 for a request and 1 for a reply.
        calls.push_back("ctcp " + setting + "|" + target + "|" + nick + "|" + address + "|" +
                        std::to_string(nType) + "|" + ctcpText);
    }
    void FireIrcEvent(const std::string& setting, int nCode, const std::string& line) override
    {
        calls.push_back("irc " + setting + "|" + std::to_string(nCode) + "|" + line);
    }
    void FireNumericMessageEvent(const std::string& setting, int nNumeric, const std::string& text) override
    {
        calls.push_back("numeric " + setting + "|" + std::to_string(nNumeric) + "|" + text);
    }
    // Keeps the word and drops the strings that come with it; the overload for numbers below
    // writes its values out.
    void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray&) override
    {
        calls.push_back("velora " + setting + " " + word);
    }
    void FireVeloraEvent(const std::string& setting, const std::string& word, const std::vector<int>& values) override
    {
        std::string text = "velora " + setting + " " + word;
        for (int v : values)
            text += " " + std::to_string(v);
        calls.push_back(text);
    }
};

// A frame with its document but no server. Records are posted to the frame's window as if they
// came from a session, and the recording report shows what the hub sent out for them.
class HubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This name stands in front of the fields in the expected entries.
        app.AddSetting("net", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.front();
        doc = frame->GetActiveDocument();
        // The document exists only after InitInstance, so what is reported during the start-up is
        // not recorded.
        doc->SetExternalReport(&report);
    }
    void TearDown() override
    {
        // The report is declared after the app and so destroyed before it; the document must let
        // go of it first. When SetUp ends early doc is still null, and TearDown runs all the same.
        if (doc)
            doc->SetExternalReport(nullptr);
    }
    // Hands the record to the hub as the session's post would.
    template <class T>
    void Post(int code, std::unique_ptr<T> record)
    {
        // Counted before the post, so that an entry from an earlier record does not end the wait.
        const std::size_t before = ScriptReports();
        ::PostMessage(frame->GetSafeHwnd(), WM_IRC_EVENT, code, CMessageRecord(std::move(record)));
        // PostMessage returns before the record is handled. A wait that times out does not fail
        // here; the caller's comparison then shows what is missing.
        PumpUntil([&] { return ScriptReports() > before; }, 2000);
    }
    std::size_t ScriptReports() const
    {
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        return static_cast<std::size_t>(std::count_if(report.calls.begin(), report.calls.end(), [](const std::string& c) {
            return c.rfind("script ", 0) == 0;
        }));
    }
    // The calls so far, without the window events that showing the frame brings.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> c;
        // The texts are moved out and the list is emptied afterwards, so the next call returns
        // only what was recorded since this one.
        for (std::string& call : report.calls)
            if (call.rfind("velora ", 0) != 0)
                c.push_back(std::move(call));
        report.calls.clear();
        return c;
    }
    // Members of a window, so the user table has their rows.
    void Known(std::initializer_list<const char*> nicks)
    {
        // The console channel serves as the window, so no JOIN is needed to get a row. The tests
        // that expect an address or a real name to be stored rely on it.
        for (const char* nick : nicks)
            doc->GetUserMap().AddUserChannel(nick, doc->GetConsoleChannel());
    }

    ScopedVeloraHome home;
    CTestApp app;
    CRecordingReport report;
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
};

TEST_F(HubTest, JoinReportsTheChannelAndThenStoresTheAddress)
{
    // The document's JOIN handler makes the member; here it is there beforehand.
    Known({"alice"});
    // Made after the row was added, so it holds only the hints that the posts bring.
    CHintRecorder views(doc);
    report.advised = {"EVENT_JOIN"};
    // The two channel names differ on purpose: the expected texts show that the second one is
    // reported.
    Post(IRCEV_JOIN, std::make_unique<CIrcJoinEvent>("alice", "al@example.jp", 0, 0, "#raw", "#chan"));
    // The order counts too: first the item for the advised client, then the automation event with
    // the code 5, then the script reports.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"item EVENT_JOIN net,EVENT_JOIN,alice,#chan",
                                                 "irc net|5|alice al@example.jp #chan", "script 5 net"}));
    std::string host;
    doc->GetUserHost("alice", host);
    EXPECT_EQ(host, "example.jp");
    // The handler's member hint and line come first; the stored address after them.
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_MEMBER, VH_ADD_LINE, VH_USER_INFO}));
    views.Clear();

    // Not advised: the item is left alone; the address is known, so no hint.
    report.advised.clear();
    Post(IRCEV_PART, std::make_unique<CIrcPartEvent>("alice", "al@example.jp", "#raw", "#chan", "bye", 0));
    // Without a client only the item falls away; the automation event and the script reports go
    // out as before.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"irc net|10|alice al@example.jp #chan bye", "script 10 net"}));
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_ADD_LINE}));
}

TEST_F(HubTest, EachReportItemHasItsFields)
{
    report.advised = {"EVENT_PART", "EVENT_NICK", "EVENT_TOPIC", "EVENT_QUIT", "EVENT_MODE", "EVENT_KICK",
                      "EVENT_WHOIS", "EVENT_WHO"};
    // None of these nicks has a row in the user table; the items take their fields from the
    // records alone.
    Post(IRCEV_PART, std::make_unique<CIrcPartEvent>("bob", "b@h", "#raw", "#left", "", 0));
    Post(IRCEV_NICK, std::make_unique<CIrcNickEvent>("b@h", "bob", "robert"));
    Post(IRCEV_TOPIC, std::make_unique<CIrcTopicEvent>("bob", "b@h", "#c", "#c", "new topic"));
    Post(IRCEV_QUIT, std::make_unique<CIrcQuitEvent>("bob", "b@h", "gone"));
    // The record has the mode text before the channel, while the item names the channel first.
    Post(IRCEV_MODE, std::make_unique<CIrcModeEvent>("bob", "b@h", "#c", "+o carol", "#c"));
    // The item gives the one who kicks, the channel, the one kicked and the reason, again not in
    // the record's order.
    Post(IRCEV_KICK, std::make_unique<CIrcKickEvent>("bob", "b@h", "carol", "#c", "#c", "out"));
    Post(IRCEV_WHOIS_USER, std::make_unique<CIrcWhoisUserEvent>("dave", "d@h", "Dave D"));
    Post(IRCEV_WHO, std::make_unique<CIrcWhoEvent>("erin", "e@h", "Erin E"));
    std::vector<std::string> items;
    // Keeps the item entries alone; the automation events that the same posts fire are compared in
    // other tests.
    for (const std::string& c : Calls())
        if (c.rfind("item ", 0) == 0)
            items.push_back(c);
    // Post waits for one record before the next is sent, so the items stand in the order of the
    // posts.
    EXPECT_EQ(items, (std::vector<std::string>{
                         "item EVENT_PART net,EVENT_PART,bob,#left",
                         "item EVENT_NICK net,EVENT_NICK,bob,robert",
                         "item EVENT_TOPIC net,EVENT_TOPIC,bob,#c,new topic",
                         "item EVENT_QUIT net,EVENT_QUIT,bob,gone",
                         "item EVENT_MODE net,EVENT_MODE,bob,#c,+o carol",
                         "item EVENT_KICK net,EVENT_KICK,bob,#c,carol,out",
                         "item EVENT_WHOIS net,EVENT_WHOIS,dave",
                         "item EVENT_WHO net,EVENT_WHO,erin",
                     }));
}

TEST_F(HubTest, MessagesCtcpAndNumericsFireTheirAutomationEvents)
{
    Post(IRCEV_PRIVMSG, std::make_unique<CIrcMessageEvent>("amy", "a@h", 0, "#c", "#c", "hello", 1));
    Post(IRCEV_NOTICE, std::make_unique<CIrcMessageEvent>("amy", "a@h", 1, "me", "me", "psst", 0));
    // An action fires no message event. It goes out as a general event with its code 22, and with
    // nick, address, channel and text in one line.
    Post(IRCEV_ACTION, std::make_unique<CIrcActionEvent>("amy", "a@h", 0, "#c", "#c", "waves", 1));
    // Request and reply come in the same record type; the posted code alone decides between the
    // types 0 and 1.
    Post(IRCEV_CTCP, std::make_unique<CIrcCtcpEvent>("amy", "a@h", "VERSION", "me"));
    Post(IRCEV_CTCP_REPLY, std::make_unique<CIrcCtcpEvent>("amy", "a@h", "PING 12", "me"));
    Post(IRCEV_NUMERIC, std::make_unique<CIrcNumericEvent>("irc.test", "", "372", "- motd"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "message net|#c|amy|a@h|0|hello", "script 6 net",
                           "message net|me|amy|a@h|1|psst", "script 7 net",
                           "irc net|22|amy a@h #c waves", "script 22 net",
                           "ctcp net|me|amy|a@h|0|VERSION", "script 26 net",
                           "ctcp net|me|amy|a@h|1|PING 12", "script 30 net",
                           "numeric net|372|- motd", "script 31 net",
                       }));
    // A reply number longer than any is the largest int, as the session reads it.
    Post(IRCEV_NUMERIC, std::make_unique<CIrcNumericEvent>("irc.test", "", "99999999999", "x"));
    // 99999999999 does not fit an int, so the event carries 2147483647 and still goes out, and the
    // script reports follow as usual.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"numeric net|2147483647|x", "script 31 net"}));
}

TEST_F(HubTest, RealNameIsStoredOnceAndOnlyTheFirstTimeHints)
{
    Known({"fay"});
    CHintRecorder views(doc);
    Post(IRCEV_WHOIS_USER, std::make_unique<CIrcWhoisUserEvent>("fay", "f@h", "Fay F"));
    // The record carries an address and a real name, yet the views get a single hint.
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_USER_INFO}));
    Post(IRCEV_WHOIS_USER, std::make_unique<CIrcWhoisUserEvent>("fay", "f@h", "Someone Else"));
    // The recorder was not cleared, so the unchanged list proves that the second reply brought no
    // further hint.
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_USER_INFO}));
    std::string real;
    doc->GetUserRealName("fay", real);
    EXPECT_EQ(real, "Fay F");
    // The server name comes in a reply of its own and is stored beside the real name.
    Post(IRCEV_WHOIS_SERVER, std::make_unique<CIrcWhoisServerEvent>("fay", "irc.test"));
    std::string server;
    doc->GetUserServer("fay", server);
    EXPECT_EQ(server, "irc.test");
}

TEST_F(HubTest, ChannelListStartsFreshAfterEachEnd)
{
    // Tests the pointer first, as the frame may not have made its dialog yet.
    const auto shown = [&] { return frame->m_pChannelListDlg && frame->m_pChannelListDlg->isVisible(); };
    const auto rows = [&] {
        CChannelListDlg* dlg = frame->m_pChannelListDlg;
        // Rows wait in a pending store before they reach the model. The sum counts a row wherever
        // it is at the moment; -1 means there is no dialog.
        return dlg ? dlg->GetModel()->rowCount() + dlg->GetPendingCount() : -1;
    };
    // Posted without the fixture's Post, since the waits below look at the dialog and not at the
    // script entries.
    const auto item = [&](const char* name) {
        ::PostMessage(frame->GetSafeHwnd(), WM_IRC_EVENT, IRCEV_LIST_ITEM,
                      CMessageRecord(std::make_unique<CIrcStringArray>(CStringArray{name, "3", "topic"})));
    };
    // A LIST with no rows still ends as a (empty) shown list.
    ::PostMessage(frame->GetSafeHwnd(), WM_IRC_EVENT, IRCEV_LIST_END, 0);
    ASSERT_TRUE(PumpUntil(shown));
    EXPECT_EQ(rows(), 0);
    const QPointer<CChannelListDlg> first = frame->m_pChannelListDlg;
    item("#a");
    item("#b");
    ASSERT_TRUE(PumpUntil([&] { return rows() == 2; }));
    // Hidden while the list comes.
    EXPECT_FALSE(shown());
    ::PostMessage(frame->GetSafeHwnd(), WM_IRC_EVENT, IRCEV_LIST_END, 0);
    ASSERT_TRUE(PumpUntil(shown));
    item("#c");
    // One row and not three: the first item after an end drops the old list. Nothing may be
    // pending either, because the next check reads the row from the model.
    ASSERT_TRUE(PumpUntil([&] { return rows() == 1 && frame->m_pChannelListDlg->GetPendingCount() == 0; }));
    EXPECT_EQ(QStringToSjis(frame->m_pChannelListDlg->GetModel()->index(0, 0).data().toString()), "#c");
    // One dialog for the frame.
    EXPECT_EQ(frame->m_pChannelListDlg, first);
}

TEST_F(HubTest, WindowItemsReadTopBeforeLeft)
{
    report.advised = {"EVENT_SIZE", "EVENT_MOVE"};
    frame->setGeometry(10, 20, 300, 200);
    frame->show();
    frame->resize(320, 240);
    std::string size, expected;
    // Stays true once set, so the size event and the matching item need not be seen in the same
    // pass.
    bool fired = false;
    // The last report of the size names the window as it ends up.
    EXPECT_TRUE(PumpUntil([&] {
        // Runs through all calls and lets later ones overwrite earlier ones, which leaves the last
        // size item.
        for (const std::string& c : report.calls) {
            if (c.rfind("item EVENT_SIZE", 0) == 0)
                size = c;
            fired = fired || c.rfind("velora net SIZE", 0) == 0;
        }
        // Taken anew on each pass, since the window system may still move the frame. QRect's
        // bottom and right lie inside the rectangle, hence the + 1: a 320 by 240 window at left
        // 10, top 20 gives 20,10,260,330.
        const QRect r = frame->geometry();
        expected = "item EVENT_SIZE net,1," + std::to_string(r.top()) + "," + std::to_string(r.left()) + "," +
                   std::to_string(r.bottom() + 1) + "," + std::to_string(r.right() + 1);
        return frame->width() == 320 && frame->height() == 240 && size == expected && fired;
    }));
    EXPECT_EQ(size, expected);
    EXPECT_TRUE(fired);
}

TEST_F(HubTest, FrameSearchesCompareWholeHostNamesAndExactSettingNames)
{
    CSetting* s = frame->m_pSetting;
    struct Case
    {
        const char* setting;
        const char* host;
        bool same;
    } cases[] = {
        {"irc.example.jp", "IRC.Example.JP", true}, {"irc.example.jp", " irc.example.jp ", true},
        {"localhost", "irc", false},                {"irc.a.net", "irc.b.net", false},
        {"irc.a.net", "irc", false},                {"irc.a.net", "", false},
    };
    // Case and surrounding blanks do not count, but the whole name does: "irc" does not match
    // "irc.a.net", and neither does an empty host.
    for (const Case& c : cases) {
        s->HostName = c.setting;
        EXPECT_EQ(frame->IsSameServer(c.host), c.same) << c.setting << " / " << c.host;
    }
    // Setting names are compared with their case, unlike host names.
    EXPECT_TRUE(frame->HasSettingName("net"));
    EXPECT_FALSE(frame->HasSettingName("NET"));
}

// The rows a channel-list dialog shows of the #channels (ngircd always lists its &SERVER too):
// channel, users, topic.
std::set<std::vector<std::string>> ListRows(const CChannelListDlg& dlg)
{
    // A set, so the order in which the server lists its channels does not matter.
    std::set<std::vector<std::string>> rows;
    for (int r = 0; r < dlg.GetModel()->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 3; ++c)
            row.push_back(DlgS(dlg.GetModel()->index(r, c).data().toString()));
        if (row[0].rfind('#', 0) == 0)
            rows.insert(row);
    }
    return rows;
}

// The channel list against a real server: a LIST that matches nothing shows the empty dialog,
// the menu command and "更新" show what the server has, and the dialog goes with its frame.
TEST(FrameChannelList, ListRepliesOpenAndFillTheDialog)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ScopedVeloraHome home;
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // Built after the home and the server, so it is torn down before them.
    CTestApp app;
    CSetting* s = app.AddSetting("net", false);
    s->Port = server.Port();
    s->EventSwitch.bCONNECTUseFloodProtection = 0;
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> frame = app.m_frameList.front();
    frame->show();
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return frame->OnUpdateNeedConnection(); }));
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    // Waiting for the server's echo makes sure that both channels exist before a LIST asks for
    // them.
    for (const char* ch : {"#one", "#two"})
        ASSERT_FALSE(watcher.Ask(std::string("JOIN ") + ch, std::string("JOIN :") + ch).empty());
    // Only #two gets a topic, so the rows cover both an empty and a filled last column.
    ASSERT_FALSE(watcher.Ask("TOPIC #two :hello there", "TOPIC #two").empty());

    const auto shown = [&] {
        // A visible dialog may still be taking in rows, so the list counts as shown only when none
        // are pending.
        CChannelListDlg* dlg = frame->m_pChannelListDlg;
        return dlg && dlg->isVisible() && dlg->GetPendingCount() == 0;
    };
    // 323 without a 322: the dialog comes, empty.
    CCmdEdit* edit = frame->m_pCmdView->GetInputEdit();
    // The command is typed key by key, so it takes the whole way from the input line to the
    // server.
    edit->setFocus();
    edit->clear();
    // The mask fits neither channel, so the server answers with the end of the list alone.
    QTest::keyClicks(edit, QStringLiteral("/list #nothing*"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil(shown));
    const QPointer<CChannelListDlg> dlg = frame->m_pChannelListDlg;
    EXPECT_EQ(dlg->GetModel()->rowCount(), 0);
    // The dialog's refresh button carries the id IDOK.
    auto* refresh = FindControl<QPushButton>(dlg, IDOK);
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isEnabled());
    // A window of its own, over the frame.
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_TRUE(frame->frameGeometry().contains(dlg->frameGeometry().center()));

    ASSERT_TRUE(frame->IsCommandEnabled(ID_CHANNEL_LIST));
    frame->OnCommand(ID_CHANNEL_LIST);
    // The dialog is already visible with its empty list, so visibility alone would end the wait
    // too early.
    ASSERT_TRUE(PumpUntil([&] { return shown() && ListRows(*dlg).size() == 2; }));
    // The one user in each channel is the watcher; the frame itself has joined neither.
    EXPECT_EQ(ListRows(*dlg), (std::set<std::vector<std::string>>{{"#one", "1", ""}, {"#two", "1", "hello there"}}));
    EXPECT_EQ(frame->m_pChannelListDlg, dlg);

    // The watcher was the only member, so the server drops #one and the next list has a single
    // row.
    ASSERT_FALSE(watcher.Ask("PART #one", "PART #one").empty());
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Hidden until the new list is complete.
    EXPECT_FALSE(dlg->isVisible());
    // Checked without pumping after the click: the button is disabled at once, so a second request
    // cannot start while the first list is coming.
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return shown() && ListRows(*dlg).size() == 1; }));
    EXPECT_TRUE(refresh->isEnabled());

    frame->close();
    // The link is still up, so the frame does not go until its QUIT has been dealt with or the
    // wait for it ends.
    ASSERT_TRUE(PumpUntil([&] { return !frame; }, 10000));
    EXPECT_TRUE(dlg.isNull());
}

} // namespace
