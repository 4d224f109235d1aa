// The frame's menu commands: their command lines against a real server, Ctrl+J after an
// INVITE, when the items are enabled, the settings dialogs' store and apply-to-all, the alias of
// the current channel and the reservation of its number.
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/veloraapp.h"
#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "script/scriptfile.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/prefsheets.h"
#include "ui/frame/veloraview.h"
#include "ui/script/servicelistdlg.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"

namespace {

#define REQUIRE_NGIRCD() REQUIRE_PROGRAM("ngircd", "ngircd")

// Answers the input boxes in turn (cancels once the answers run out) and keeps what each
// proposed.
class CBoxAnswers
{
public:
    CBoxAnswers()
        : m_watcher([this](CInputBoxDlg* d) {
              proposals.push_back(d->m_edit.text());
              if (answers.empty()) {
                  d->reject();
                  return;
              }
              d->m_edit.setText(answers.front());
              answers.pop_front();
              d->OkButton()->click();
          })
    {
    }
    std::deque<QString> answers;
    std::vector<QString> proposals;

private:
    CDialogWatcher<CInputBoxDlg> m_watcher;
};

// A sheet that stores one marker into the setting's quit message, with a scripted result.
class CFakeSheet : public CPrefSheet
{
public:
    CFakeSheet(int result, std::string marker, std::string* title, std::function<void(CSetting&)> store)
        : m_nResult(result), m_strMarker(std::move(marker)), m_pTitle(title), m_store(std::move(store))
    {
    }
    void LoadFrom(const CSetting& setting) override { m_strLoaded = setting.DefaultQuitMessage; }
    int DoModal(const std::string& title) override
    {
        *m_pTitle = title;
        return m_nResult;
    }
    void StoreInto(CSetting& setting) const override
    {
        if (m_store)
            m_store(setting);
        else
            setting.DefaultQuitMessage = m_strMarker;
    }

private:
    int m_nResult;
    std::string m_strMarker;
    std::string* m_pTitle;
    std::function<void(CSetting&)> m_store;
    std::string m_strLoaded;
};

class CFakeSheetHost : public CPrefSheetHost
{
public:
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget*) override
    {
        lastKind = kind;
        return std::make_unique<CFakeSheet>(result, marker, &title, store);
    }
    BOOL StartScriptInstall(const std::string&, CSetting*, CVeloraDoc*) override { return FALSE; }
    void SetInternetPhonePath(const std::string& path) override { phonePath = path; }
    int result = IDOK;
    std::string marker = "edited";
    std::string title;
    std::string phonePath;
    // What the sheet stores instead of the marker.
    std::function<void(CSetting&)> store;
    EPrefSheet lastKind = EPrefSheet::General;
};

// A host that has no sheet to hand out.
class CNoSheetHost : public CPrefSheetHost
{
public:
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet, QWidget*) override { return nullptr; }
    BOOL StartScriptInstall(const std::string&, CSetting*, CVeloraDoc*) override { return FALSE; }
    void SetInternetPhonePath(const std::string&) override {}
};

class MenuCmdTest : public ::testing::Test
{
protected:
    CVeloraView* Start()
    {
        EXPECT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.empty() ? nullptr : app.m_frameList.front();
        return frame;
    }
    CSetting* AddSetting(const std::string& name, int port = 0)
    {
        CSetting* s = app.AddSetting(name, false);
        if (port)
            s->Port = port;
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        return s;
    }
    CVeloraDoc* Doc() const { return frame->GetActiveDocument(); }
    // A window of this frame made current, as switching to it would.
    CChannel* Current(const std::string& name)
    {
        CChannel* c = Doc()->GetChannels().Find(name);
        if (!c)
            c = Doc()->OpenChannelWindow(name, name, TRUE);
        Doc()->SetCurrentChannel(c);
        return c;
    }
    // Connected and registered to the server, in #test which the frame opened first.
    bool ConnectAndJoin(CNgircdPeer& server)
    {
        AddSetting("net", server.Port());
        if (!Start())
            return false;
        frame->Connect();
        if (!PumpUntil([&] { return frame->OnUpdateNeedConnection(); }))
            return false;
        Doc()->GetSession()->Join("#test", "");
        return PumpUntil([&] { return Doc()->GetChannels().Find("#test") != nullptr; });
    }

    ScopedVeloraHome home;
    CTestApp app;
    QPointer<CVeloraView> frame;
};

TEST_F(MenuCmdTest, CommandLinesReachTheServer)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    CLineIrcClient guest(server.Port(), "guest");
    ASSERT_TRUE(watcher.WaitRegistered());
    ASSERT_TRUE(guest.WaitRegistered());
    ASSERT_TRUE(ConnectAndJoin(server));
    ASSERT_FALSE(watcher.Ask("JOIN #test", "JOIN :#test").empty());
    ASSERT_FALSE(guest.Ask("JOIN #other", "JOIN :#other").empty());
    // The channel dialog of /channel is closed as soon as it shows; the channel list stays up.
    CDialogWatcher<QDialog> closer([](QDialog* d) {
        if (!qobject_cast<CInputBoxDlg*>(d) && !qobject_cast<CChannelListDlg*>(d))
            d->reject();
    });
    CBoxAnswers boxes;

    // Who sees the line: the watcher (in #test), the guest (outside it), or the frame itself.
    enum Who { Watcher, Guest, Away, Back, ListShown, Gone, Nobody };
    struct Case
    {
        UINT id;
        std::vector<const char*> answers;
        Who who;
        const char* expect;
    };
    const Case cases[] = {
        {ID_MODE_HERE, {"+m"}, Watcher, "MODE #test +m"},
        {ID_TOPIC_HERE, {"hello all"}, Watcher, "TOPIC #test :hello all"},
        {ID_ACTION_HERE, {"waves"}, Watcher, "PRIVMSG #test :\x01" "ACTION waves\x01"},
        {ID_INVITE_HERE, {"guest"}, Guest, "INVITE guest"},
        {ID_KICK_HERE, {"watcher", "go away"}, Watcher, "KICK #test watcher :go away"},
        {ID_CTCP_VERSION, {"watcher"}, Watcher, "PRIVMSG watcher :\x01VERSION\x01"},
        {ID_CTCP_PING, {"watcher"}, Watcher, "PRIVMSG watcher :\x01PING"},
        {ID_CTCP_USERINFO, {"watcher"}, Watcher, "PRIVMSG watcher :\x01USERINFO\x01"},
        {ID_CTCP_CLIENTINFO, {"watcher"}, Watcher, "PRIVMSG watcher :\x01" "CLIENTINFO\x01"},
        {ID_CTCP_TIME, {"watcher"}, Watcher, "PRIVMSG watcher :\x01TIME\x01"},
        {ID_CTCP_OTHER, {"FINGER", "watcher"}, Watcher, "PRIVMSG watcher :\x01" "FINGER\x01"},
        {ID_DCC_IPHONE, {"watcher"}, Nobody, nullptr},
        {ID_DCC_NETMEETING, {"watcher"}, Nobody, nullptr},
        {ID_IGNORE_NICK, {"spammer"}, Nobody, nullptr},
        {ID_WHOIS, {"guest"}, Nobody, nullptr},
        {ID_TALK_PRIVATE, {"guest"}, Nobody, nullptr},
        {ID_SET_AWAY, {"lunch"}, Away, nullptr},
        {ID_CLEAR_AWAY, {}, Back, nullptr},
        {ID_CHANNEL_LIST, {}, ListShown, nullptr},
        {ID_JOIN_CHANNEL, {"#other"}, Guest, "JOIN :#other"},
        {ID_PART_CHANNEL, {"#other"}, Guest, "PART #other"},
        {ID_CHANNEL_DIALOG, {}, Nobody, nullptr},
        {ID_CHANGE_NICK, {"tester2"}, Watcher, "NICK :tester2"},
        {ID_PART_HERE, {}, Watcher, "PART #test"},
        {ID_QUIT_IRC, {"bye all"}, Gone, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (Doc()->GetChannels().Find("#test"))
            Current("#test");
        ASSERT_TRUE(frame->IsCommandEnabled(c.id));
        boxes.answers.clear();
        for (const char* a : c.answers)
            boxes.answers.push_back(QString::fromUtf8(a));
        if (frame->m_pChannelListDlg)
            frame->m_pChannelListDlg->hide();
        const std::size_t asked = boxes.proposals.size();
        frame->OnCommand(c.id);
        // Every box of the line was asked and answered.
        EXPECT_EQ(boxes.proposals.size() - asked, c.answers.size());
        EXPECT_TRUE(boxes.answers.empty());
        switch (c.who) {
        case Watcher:
            EXPECT_FALSE(watcher.WaitForLine(c.expect).empty()) << c.expect;
            break;
        case Guest:
            EXPECT_FALSE(guest.WaitForLine(c.expect).empty()) << c.expect;
            break;
        case Away:
            EXPECT_TRUE(PumpUntil([&] { return Doc()->GetSession()->IsAway(); }));
            break;
        case Back:
            EXPECT_TRUE(PumpUntil([&] { return !Doc()->GetSession()->IsAway(); }));
            break;
        case ListShown:
            EXPECT_TRUE(PumpUntil([&] { return frame->m_pChannelListDlg && frame->m_pChannelListDlg->isVisible(); }));
            break;
        case Gone:
            EXPECT_TRUE(PumpUntil([&] { return !frame->OnUpdateNeedConnection(); }));
            break;
        case Nobody:
            break;
        }
        if (c.id == ID_KICK_HERE) {
            ASSERT_FALSE(watcher.Ask("JOIN #test", "JOIN :#test").empty());
        }
    }
}

TEST_F(MenuCmdTest, CtrlJProposesTheLastInvitedChannelOnce)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    ASSERT_TRUE(ConnectAndJoin(server));
    ASSERT_FALSE(watcher.Ask("JOIN #chat", "JOIN :#chat").empty());
    watcher.SendLine("INVITE tester #chat");
    ASSERT_TRUE(PumpUntil([&] { return Doc()->GetInvitedChannel() == "#chat"; }));

    CBoxAnswers boxes;
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->m_pCmdView->GetInputEdit(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return boxes.proposals.size() == 1; }));
    EXPECT_EQ(boxes.proposals[0], QStringLiteral("#chat"));
    // Cancelled: nothing joined, and the proposal is used up.
    EXPECT_EQ(Doc()->GetInvitedChannel(), "");
    boxes.answers.push_back(QStringLiteral("#chat"));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->m_pCmdView->GetInputEdit(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return boxes.proposals.size() == 2; }));
    EXPECT_EQ(boxes.proposals[1], QString());
    EXPECT_FALSE(watcher.WaitForLine("JOIN :#chat").empty());
}

TEST_F(MenuCmdTest, ItemsFollowTheLinkAndTheCurrentWindow)
{
    REQUIRE_NGIRCD();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    AddSetting("net", server.Port());
    ASSERT_TRUE(Start());

    // Expected state per situation: no link (console), link up with the console, with a "+"
    // channel, with a "#" channel, with a private talk.
    struct Case
    {
        UINT id;
        const char* enabled; // one of 0/1 per situation
    };
    const Case cases[] = {
        {ID_JOIN_CHANNEL, "01111"},    {ID_QUIT_IRC, "01111"},       {ID_CHANNEL_LIST, "01111"},
        {ID_DCC_NETMEETING, "01111"},  {ID_IGNORE_NICK, "11111"},    {ID_MODE_HERE, "00010"},
        {ID_TOPIC_HERE, "00010"},      {ID_KICK_HERE, "00110"},      {ID_INVITE_HERE, "00110"},
        {ID_PART_HERE, "00111"},       {ID_ACTION_HERE, "00111"},    {ID_CHANNEL_DIALOG, "00010"},
        {ID_UPDATE_NAMES, "00110"},    {ID_SET_CHANNEL_ALIAS, "00110"}, {ID_GENERAL_SETTINGS, "11111"},
        {ID_AUTO_OPEN_URL, "11111"},
    };
    auto check = [&](int situation) {
        for (const Case& c : cases) {
            const bool expected = c.enabled[situation] == '1';
            EXPECT_EQ(frame->IsCommandEnabled(c.id), expected) << c.id << " in situation " << situation;
        }
    };
    check(0);
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return frame->OnUpdateNeedConnection(); }));
    Doc()->SetCurrentChannel(Doc()->GetConsoleChannel());
    check(1);
    Current("+plain");
    check(2);
    Current("#test");
    check(3);
    Current("friend");
    check(4);

    // The menus show it when they open: the IRC menu's items, and the part item's text.
    QMenu* irc = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == QStringLiteral("IRC(&I)"))
            irc = a->menu();
    ASSERT_NE(irc, nullptr);
    emit irc->aboutToShow();
    for (QAction* a : irc->actions())
        if (a->data().toUInt() == ID_JOIN_CHANNEL) {
            EXPECT_TRUE(a->isEnabled());
        }
    EXPECT_EQ(SjisToQString(frame->GetMenuCommandText(ID_PART_HERE)), QString::fromUtf8("この人と話すのを止める(&P)\tCtrl+Alt+P"));
    Current("#test");
    EXPECT_EQ(SjisToQString(frame->GetMenuCommandText(ID_PART_HERE)), QString::fromUtf8("ここを抜ける(&P)\tCtrl+Alt+P"));

    // A setting that left the list takes the settings commands with it.
    app.m_settingList.Remove(frame->m_pSetting);
    EXPECT_FALSE(frame->IsCommandEnabled(ID_GENERAL_SETTINGS));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_DISPLAY_SETTINGS));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_CHANNEL_NUMBER_SETTINGS));
    app.m_settingList.Add(frame->m_pSetting);
}

TEST_F(MenuCmdTest, SheetsStoreIntoTheSettingOrIntoAll)
{
    CSetting* own = AddSetting("net");
    CSetting* other = AddSetting("other");
    own->IPhonePath = "/opt/phone";
    ASSERT_TRUE(Start());
    auto host = std::make_unique<CFakeSheetHost>();
    CFakeSheetHost* sheets = host.get();
    app.SetPrefSheetHost(std::move(host));
    CSetting* def = app.m_settingList.DefaultSetting;
    ASSERT_NE(def, nullptr);
    auto reset = [&] {
        for (CSetting* s : {own, other, def}) {
            s->DefaultQuitMessage = "old";
            s->Changed = 1;
        }
        // Written, which leaves them unchanged.
        app.m_settingList.SaveAll();
    };
    // What the registry holds for "other" after the command.
    auto stored = [&] {
        CSettingList list;
        list.Load();
        const CSetting* s = list.FindByName("other");
        return s ? s->DefaultQuitMessage : std::string("(none)");
    };

    struct Case
    {
        UINT id;
        int result;
        const char* ownAfter;
        const char* otherAfter;
        const char* defaultAfter;
        // What the registry holds for it then: only a setting marked changed is written.
        const char* otherStored;
    };
    const Case cases[] = {
        {ID_GENERAL_SETTINGS, IDCANCEL, "old", "old", "old", "old"},
        {ID_GENERAL_SETTINGS, IDOK, "edited", "old", "old", "old"},
        {ID_GENERAL_SETTINGS, IDC_APPLY_ALL, "edited", "edited", "edited", "edited"},
        {ID_DISPLAY_SETTINGS, IDC_APPLY_ALL, "edited", "edited", "edited", "edited"},
        // The ignore masks go to the listed settings only, and only the own one is changed.
        {ID_IGNORE_LIST, IDC_APPLY_ALL, "edited", "edited", "old", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.result);
        reset();
        sheets->result = c.result;
        frame->OnCommand(c.id);
        EXPECT_EQ(own->DefaultQuitMessage, c.ownAfter);
        EXPECT_EQ(other->DefaultQuitMessage, c.otherAfter);
        EXPECT_EQ(def->DefaultQuitMessage, c.defaultAfter);
        EXPECT_EQ(stored(), c.otherStored);
    }
    EXPECT_EQ(sheets->lastKind, EPrefSheet::IgnoreList);
    EXPECT_EQ(SjisToQString(sheets->title), QString::fromUtf8("無視リストの編集 - net"));
    EXPECT_EQ(sheets->phonePath, "/opt/phone");
}

TEST_F(MenuCmdTest, MissingSheetSaysSoAndChangesNothing)
{
    CSetting* own = AddSetting("net");
    app.SetPrefSheetHost(std::make_unique<CNoSheetHost>());
    ASSERT_TRUE(Start());
    QString said;
    CDialogWatcher<QMessageBox> box([&](QMessageBox* b) {
        said = b->text();
        b->accept();
    });
    own->Changed = 0;
    frame->OnCommand(ID_ADVANCED_SETTINGS);
    EXPECT_EQ(said, SjisToQString(LoadString(IDS_SHEET_MISSING)));
    EXPECT_EQ(own->Changed, 0);
}

TEST_F(MenuCmdTest, AliasInUseIsRefusedAndAskedAgain)
{
    CSetting* s = AddSetting("net");
    s->NetworkChannel = {"#alpha"};
    s->HostChannel = {"A"};
    s->AutoJoinChannel = "A\r\n#beta";
    ASSERT_TRUE(Start());
    Current("#beta");
    CBoxAnswers boxes;
    boxes.answers = {QStringLiteral("a"), QStringLiteral("B")};
    int refused = 0;
    CDialogWatcher<QMessageBox> box([&](QMessageBox* b) {
        if (b->text() == SjisToQString(LoadString(IDS_ALIAS_IN_USE)))
            ++refused;
        b->accept();
    });
    frame->OnCommand(ID_SET_CHANNEL_ALIAS);
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(boxes.proposals.size(), 2u);
    EXPECT_EQ(boxes.proposals[0], QString());
    EXPECT_EQ(s->NetworkChannel, (CStringList{"#alpha", "#beta"}));
    EXPECT_EQ(s->HostChannel, (CStringList{"A", "B"}));
    // The auto-join list names #beta by its new alias.
    EXPECT_EQ(s->AutoJoinChannel, "A\r\nB");
    // Marked changed and saved.
    CSettingList saved;
    saved.Load();
    ASSERT_NE(saved.FindByName("net"), nullptr);
    EXPECT_EQ(saved.FindByName("net")->HostChannel, (CStringList{"A", "B"}));

    // Asked again, the box proposes the alias it has; cancel changes nothing.
    boxes.proposals.clear();
    frame->OnCommand(ID_SET_CHANNEL_ALIAS);
    ASSERT_EQ(boxes.proposals.size(), 1u);
    EXPECT_EQ(boxes.proposals[0], QStringLiteral("B"));
    EXPECT_EQ(s->HostChannel, (CStringList{"A", "B"}));
}

TEST_F(MenuCmdTest, ReservingANumberAsksBeforeTakingAnotherChannelsSlot)
{
    CSetting* s = AddSetting("net");
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* answer;
        QMessageBox::StandardButton button; // the overwrite question's answer
        int slotOfA;                        // afterwards, -1 for none
        const char* slot5;
        bool asked;
    };
    const Case cases[] = {
        {"5", QMessageBox::Yes, 5, "#a", true},
        {"5", QMessageBox::No, 3, "#b", true},
        {"25", QMessageBox::Yes, 3, "#b", false},
        {"x", QMessageBox::Yes, 3, "#b", false},
        {"7", QMessageBox::Yes, 7, "#b", false},
        {"", QMessageBox::Yes, -1, "#b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        s->RegisteredChannels = {};
        s->RegisteredChannels[3] = "#a";
        s->RegisteredChannels[5] = "#b";
        Current("#a");
        CBoxAnswers boxes;
        boxes.answers = {QString::fromUtf8(c.answer)};
        QString question;
        CDialogWatcher<QMessageBox> box([&](QMessageBox* b) {
            question = b->text();
            b->button(c.button)->click();
        });
        frame->OnCommand(ID_RESERVE_CHANNEL_NUMBER);
        ASSERT_EQ(boxes.proposals.size(), 1u);
        // The box proposes the slot #a holds now.
        EXPECT_EQ(boxes.proposals[0], QStringLiteral("3"));
        EXPECT_EQ(!question.isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(question, QString::fromUtf8("番号:5 は #b で既に予約済みです。\r\n上書きしますか?"));
        }
        EXPECT_EQ(s->FindRegisteredChannel("#a"), c.slotOfA);
        EXPECT_EQ(s->RegisteredChannels[5], c.slot5);
    }
}

TEST_F(MenuCmdTest, ChosenFontBecomesTheSettingsAndTheFramesFont)
{
    CSetting* s = AddSetting("net");
    ASSERT_TRUE(Start());
    QString chosen;
    CDialogWatcher<QFontDialog> dlg([&](QFontDialog* d) {
        QFont f = d->currentFont();
        f.setPixelSize(23);
        f.setItalic(true);
        d->setCurrentFont(f);
        chosen = d->currentFont().family();
        d->accept();
    });
    frame->OnCommand(ID_CHOOSE_FONT);
    ASSERT_EQ(dlg.Count(), 1);
    EXPECT_EQ(SjisToQString(GetFaceName(s->Font)), chosen);
    EXPECT_EQ(s->Font.lfHeight, -23);
    EXPECT_EQ(s->Font.lfItalic, 1);
    EXPECT_EQ(frame->m_font.pixelSize(), 23);
    EXPECT_TRUE(frame->m_font.italic());
    CSettingList saved;
    saved.Load();
    ASSERT_NE(saved.FindByName("net"), nullptr);
    EXPECT_EQ(saved.FindByName("net")->Font.lfHeight, -23);
}

TEST_F(MenuCmdTest, AutoOpenFlipsWithoutMarkingTheSetting)
{
    CSetting* s = AddSetting("net");
    ASSERT_TRUE(Start());
    s->IsAutoOpen = 0;
    s->Changed = 0;
    for (int expected : {1, 0}) {
        frame->OnCommand(ID_AUTO_OPEN_URL);
        EXPECT_EQ(s->IsAutoOpen, expected);
        bool checked = !expected;
        EXPECT_TRUE(frame->IsMenuCommandChecked(ID_AUTO_OPEN_URL, checked));
        EXPECT_EQ(checked, expected == 1);
    }
    EXPECT_EQ(s->Changed, 0);
}

TEST_F(MenuCmdTest, ChannelNumbersGoToTheSettingOrToEveryListedOne)
{
    CSetting* own = AddSetting("net");
    CSetting* other = AddSetting("other");
    ASSERT_TRUE(Start());
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        own->RegisteredChannels = {};
        other->RegisteredChannels = {};
        own->RegisteredChannels[2] = "#two";
        CDialogWatcher<CChannelNumberDlg> dlg([&](CChannelNumberDlg* d) {
            d->m_slots[4] = "#four";
            if (all)
                d->m_btnApplyAll->click();
            else
                d->accept();
        });
        frame->OnCommand(ID_CHANNEL_NUMBER_SETTINGS);
        ASSERT_EQ(dlg.Count(), 1);
        EXPECT_EQ(own->RegisteredChannels[2], "#two");
        EXPECT_EQ(own->RegisteredChannels[4], "#four");
        EXPECT_EQ(other->RegisteredChannels[4], all ? "#four" : "");
        EXPECT_EQ(other->RegisteredChannels[2], all ? "#two" : "");
    }
}

// The hints a document's views were sent.
class CHintRecorder : public CDocView
{
public:
    void OnUpdate(const CViewHint& hint) override { hints.push_back(hint.Code()); }
    std::vector<int> hints;
};

TEST_F(MenuCmdTest, DisplayApplyToAllRefreshesEveryConnection)
{
    AddSetting("net");
    CSetting* second = AddSetting("other");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app.OpenConnection(second));
    ASSERT_EQ(app.m_frameList.size(), 2u);
    auto host = std::make_unique<CFakeSheetHost>();
    CFakeSheetHost* sheets = host.get();
    app.SetPrefSheetHost(std::move(host));
    CHintRecorder mine, theirs;
    CVeloraView* other = app.m_frameList.back();
    ASSERT_NE(other, frame.data());
    frame->GetActiveDocument()->AddView(&mine);
    other->GetActiveDocument()->AddView(&theirs);

    // OK without changed pages: the column store first, then the hints that always go.
    sheets->result = IDOK;
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    EXPECT_EQ(mine.hints, (std::vector<int>{VH_SAVE_COLUMNS, VH_WINDOW_LAYOUT, VH_COLORS}));
    EXPECT_TRUE(theirs.hints.empty());

    mine.hints.clear();
    sheets->result = IDC_APPLY_ALL;
    frame->OnCommand(ID_DISPLAY_SETTINGS);
    const std::vector<int> all{VH_MEMBER_STYLE, VH_CHANNEL_STYLE, VH_WINDOW_LAYOUT,
                               VH_COLORS,       VH_MEMBER_COLUMNS, VH_CHANNEL_COLUMNS};
    EXPECT_EQ(theirs.hints, all);
    std::vector<int> expectedMine{VH_SAVE_COLUMNS};
    expectedMine.insert(expectedMine.end(), all.begin(), all.end());
    EXPECT_EQ(mine.hints, expectedMine);
    frame->GetActiveDocument()->RemoveView(&mine);
    other->GetActiveDocument()->RemoveView(&theirs);
}

TEST_F(MenuCmdTest, ScriptListGoesToTheSettingAndTheDocument)
{
    CSetting* s = AddSetting("net");
    ASSERT_TRUE(Start());
    auto host = std::make_unique<CFakeSheetHost>();
    CFakeSheetHost* sheets = host.get();
    app.SetPrefSheetHost(std::move(host));
    s->Changed = 0;
    sheets->store = [](CSetting& edited) {
        edited.ServiceFiles = {"/nowhere/a.vsf"};
        edited.ActiveServices = {"off"};
    };
    frame->OnCommand(ID_SCRIPT_SETTINGS);
    EXPECT_EQ(s->ServiceFiles, CStringList{"/nowhere/a.vsf"});
    EXPECT_EQ(Doc()->GetScriptFiles(), CStringList{"/nowhere/a.vsf"});
    EXPECT_EQ(Doc()->GetScriptStates(), CStringList{"off"});
    // On disk at once.
    {
        CSettingList stored;
        stored.Load();
        ASSERT_NE(stored.FindByName("net"), nullptr);
        EXPECT_EQ(stored.FindByName("net")->ServiceFiles, CStringList{"/nowhere/a.vsf"});
    }

    // For another setting: taken only when the two lists match.
    CSetting target;
    sheets->store = [](CSetting& edited) {
        edited.ServiceFiles = {"/nowhere/b.vsf", "/nowhere/c.vsf"};
        edited.ActiveServices = {"on"};
    };
    EXPECT_FALSE(frame->EditScriptList(&target));
    EXPECT_TRUE(target.ServiceFiles.empty());
    sheets->store = [](CSetting& edited) {
        edited.ServiceFiles = {"/nowhere/b.vsf"};
        edited.ActiveServices = {"on"};
    };
    EXPECT_TRUE(frame->EditScriptList(&target));
    EXPECT_EQ(target.ServiceFiles, CStringList{"/nowhere/b.vsf"});
    EXPECT_EQ(target.Changed, 1);
}

// The real dialog on a setting stored before the start (so only a change that is marked is
// written again): two scripts added, one switched off and moved, OK, a clean exit, and the next
// start finds the list as it was left.
TEST_F(MenuCmdTest, ScriptsAddedInTheListAreThereAtTheNextStart)
{
    {
        CSettingList before;
        before.Load();
        auto* net = new CSetting;
        net->Name = "net";
        ASSERT_TRUE(before.Add(net));
        before.SaveAll();
    }
    ASSERT_TRUE(Start());
    ASSERT_EQ(frame->m_pSetting->Name, "net");
    const std::string a = home.str() + "/a.vsf", b = home.str() + "/b.vsf";
    ASSERT_TRUE(WriteTextFile(a, "/Service A\r\n{\r\n/Function\r\n{\r\n}\r\n}\r\n"));
    ASSERT_TRUE(WriteTextFile(b, "/Service B\r\n{\r\n/Event\r\n{\r\n}\r\n}\r\n"));
    std::deque<std::string> chosen = {a, b};
    CDialogWatcher<QFileDialog> files([&](QFileDialog* f) {
        f->selectFile(QString::fromStdString(chosen.front()));
        chosen.pop_front();
        QMetaObject::invokeMethod(f, "accept");
    });
    CDialogWatcher<CServiceListDlg> list([](CServiceListDlg* d) {
        const auto click = [d](int id) { d->findChild<QPushButton*>(QString::number(id))->click(); };
        auto* rows = d->findChild<QListWidget*>(QString::number(CServiceListDlg::IDC_LIST));
        click(CServiceListDlg::IDC_ADD);
        click(CServiceListDlg::IDC_ADD); // b goes first
        rows->item(0)->setCheckState(Qt::Unchecked);
        rows->setCurrentRow(0);
        click(CServiceListDlg::IDC_DOWN); // b after a
        click(IDOK);
    });
    frame->OnCommand(ID_SCRIPT_SETTINGS);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(chosen.empty());
    app.ExitInstance();

    CSettingList stored;
    stored.Load();
    const CSetting* s = stored.FindByName("net");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ServiceFiles, (CStringList{a, b}));
    EXPECT_EQ(s->ActiveServices, (CStringList{"on", "off"}));
}

} // namespace
