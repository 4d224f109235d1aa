// The settings tree page inside the setting list's Modify sheet, and the sheet's own checks:
// opened through the list's buttons, with the application's frames behind it.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/pages/prefeventswitchpages.h"
#include "prefs/pages/preftree.h"
#include "prefs/prefmessagesink.h"
#include "prefs/settinglistwatcher.h"
#include "prefs/sheet/prefpropsheets.h"
#include "prefs/sheet/propertysheet.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/members/eventswitch.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "ui/dialogs/inputboxdlg.h"

namespace {

// Drives the setting list's Modify dialog from inside its modal loops and checks what an edit
// leaves in memory, in the list and in the store. The fixture's Modify installs watchers for the
// list and the sheet before DoModal blocks; they click their way in and hand the sheet to the
// test's callback. Results are copied into locals there and compared once the dialogs are gone.
// Message boxes go to a recording sink, so a refusal can be read back with nothing waiting for a
// click. Tests of lasting changes load a second CSettingList from the store.
class CRecordingSink : public CPrefMessageSink
{
public:
    int MessageBox(QWidget*, const std::string& text, UINT) override
    {
        // The text arrives as Shift-JIS bytes and is decoded here, so the tests can compare it
        // with UTF-8 literals.
        shown << SjisToQString(text);
        return IDOK;
    }
    QStringList shown;
};

// Keeps the names of added settings in the order they are reported; removals are accepted and
// ignored because no test here looks at them.
class CAddedWatcher : public CSettingListWatcher
{
public:
    // The name is copied, so the record does not depend on how long the setting lives.
    void OnSettingAdded(CSetting* s) override { added.push_back(s->Name); }
    void OnSettingRemoved(CSetting*) override {}
    std::vector<std::string> added;
};

template <class W>
W* Control(const QWidget* parent, int id)
{
    // A control's object name is its numeric id in decimal, which makes the id the search key. The
    // search goes through all descendants and gives null when none of type W has that name. Where
    // pages might share an id, pass the page and not the whole sheet.
    return parent->findChild<W*>(QString::number(id));
}

QString Text(UINT id)
{
    return SjisToQString(LoadString(id));
}

// Checks the mapping from a tree item's string id to the editor it opens and the page that editor
// starts on. No window is needed, as FindPrefTreeEditor is called directly.
TEST(PrefTree, DispatchTable)
{
    struct Case
    {
        UINT id;
        EPrefTreeEditor editor;
        int page;
    };
    // A group title and its first child may lead to the same place: IDS_TITLE_GENERAL and
    // IDS_TREE_USER both give General, page 0. IDS_TREE_DIRECTORIES gives page 4, matching its
    // place as fifth child of that group in the tree. The last two rows are ids without an editor,
    // which must give None.
    const Case cases[] = {
        {IDS_TITLE_GENERAL,             EPrefTreeEditor::General, 0},
        {IDS_TREE_USER,                 EPrefTreeEditor::General, 0},
        {IDS_TREE_DIRECTORIES,          EPrefTreeEditor::General, 4},
        {IDS_FONT,                      EPrefTreeEditor::Font, 0},
        {IDS_TITLE_DISPLAY,             EPrefTreeEditor::Display, 0},
        {IDS_TREE_CHANNEL_WINDOW_STYLE, EPrefTreeEditor::Display, 3},
        {IDS_TITLE_KEYWORD,             EPrefTreeEditor::Keyword, 0},
        {IDS_TITLE_EVENT_SWITCH,        EPrefTreeEditor::EventSwitch, 0},
        {IDS_TREE_QUIT,                 EPrefTreeEditor::EventSwitch, 6},
        {IDS_TREE_CHANNEL_WINDOW,       EPrefTreeEditor::Popup, 2},
        {IDS_SCRIPT_LIST,               EPrefTreeEditor::ScriptList, 0},
        {IDS_SCRIPT_INSTALL,            EPrefTreeEditor::ScriptInstall, 0},
        {IDS_TITLE_SCRIPT_DETAIL,       EPrefTreeEditor::ScriptDetail, 0},
        {IDS_TITLE_CHANNEL_ALIAS,       EPrefTreeEditor::ChannelAlias, 0},
        {IDS_CHANNEL_NUMBER,            EPrefTreeEditor::ChannelNumber, 0},
        {IDS_TITLE_IGNORE_LIST,         EPrefTreeEditor::IgnoreList, 0},
        {IDS_TITLE_DETAIL,              EPrefTreeEditor::Detail, 0},
        {IDS_TREE_NAT,                  EPrefTreeEditor::Detail, 2},
        {0,                             EPrefTreeEditor::None, 0},
        {IDS_TITLE_IRC,                 EPrefTreeEditor::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts at -1, which no row expects, so a lookup that forgets to write the page fails
        // even where 0 is expected, the None rows included.
        int page = -1;
        EXPECT_EQ(FindPrefTreeEditor(c.id, page), c.editor);
        EXPECT_EQ(page, c.page);
    }
}

// Two settings, a running test application and a list dialog wired to both. Row 0 is "abc" and row
// 1 is "other"; the tests address them by these indexes.
class ModifySheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both settings exist before InitInstance, and the switch keeps the start-up wizard away,
        // so the first dialog a test meets is the one it opens itself.
        app.AddSetting("abc", false);
        app.AddSetting("other", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        // The dialog works on the application's own list and open flag through pointers, so the
        // edits it makes can be checked in app.m_settingList directly.
        dlg = std::make_unique<CSettingListDlg>(&app.m_settingList, &app.m_bSettingListOpen);
        dlg->m_pFrameHost = &app;
        dlg->m_pMessages = &sink;
        dlg->m_pWatcher = &watcher;
    }

    // The list is opened, setting `row` is modified and `act` works in the Modify sheet; after
    // the sheet, `after` runs while the list is still up.
    int Modify(int row, const std::function<void(CPropertySheet*)>& act, const std::function<void()>& after = {})
    {
        // Both watchers must exist before DoModal, which does not return until the list is closed.
        // They are locals, so each call of Modify starts with fresh ones and a test can call it
        // repeatedly.
        CDialogWatcher<CPropertySheet> sheets([&](CPropertySheet* s) {
            if (s->GetPageCount() == 2) // the Modify sheet, not one the tree opens
                act(s);
        });
        CDialogWatcher<CSettingListDlg> list([&](CSettingListDlg* d) {
            // Modify acts on the current row, so the row is set before the click. The click
            // returns only when the Modify sheet has ended, which is why `after` sees the state
            // the sheet left behind.
            d->m_pList->setCurrentRow(row);
            Control<QPushButton>(d, CSettingListDlg::IDC_MODIFY)->click();
            if (after)
                after();
            // The list has to be closed here or DoModal would never return; the check covers a
            // list that was already closed by what ran before.
            if (d->isVisible())
                Control<QPushButton>(d, IDCANCEL)->click();
        });
        return dlg->DoModal();
    }

    // Opens the tree page of the sheet and the tree item with that text.
    static QTreeWidget* ShowTreeItem(CPropertySheet* s, const char* utf8)
    {
        // The sheet has two tabs, and index 1 is the one with the tree.
        s->GetTabControl()->setCurrentIndex(1);
        auto* tree = Control<QTreeWidget>(s, CPrefOthers::IDC_TREE);
        // The recursive flag is needed because most editors sit below a group item; without it
        // only the top level would be searched. The first exact match wins.
        const auto found = tree->findItems(QString::fromUtf8(utf8), Qt::MatchExactly | Qt::MatchRecursive);
        // Without a match the current item stays as it was, so a misspelt text shows up in the
        // caller's expectations and not as a crash on front().
        if (!found.isEmpty())
            tree->setCurrentItem(found.front());
        return tree;
    }

    // The order of these members matters, since they are destroyed from the last to the first. The
    // dialog goes before the watcher, sink and application it points to, and the home directory
    // goes last, after everything that may still write to it.
    ScopedVeloraHome home;
    CTestApp app;
    CRecordingSink sink;
    CAddedWatcher watcher;
    std::unique_ptr<CSettingListDlg> dlg;
};

// Renames the same setting three times, each time through a new Modify sheet, to show that names
// are compared without regard to case but never against the setting itself.
TEST_F(ModifySheet, RenameIsCheckedAgainstTheOtherSettings)
{
    for (const char* name : {"OTHER", "Abc", "renamed"}) {
        SCOPED_TRACE(name);
        Modify(0, [&](CPropertySheet* s) {
            // The title follows the stored name, so it also tells what the previous pass did:
            // "abc" on the first pass, "abc" again after the refusal of "OTHER", and "Abc" on the
            // third.
            EXPECT_EQ(s->windowTitle(), app.m_settingList.GetAt(0)->Name.c_str());
            EXPECT_TRUE(Control<QLineEdit>(s, CIrcSettingFields::IDC_NAME)->isVisible());
            Control<QLineEdit>(s, CIrcSettingFields::IDC_NAME)->setText(QString::fromUtf8(name));
            s->GetOKButton()->click();
        });
    }
    // The first was refused (another setting's name), the second is its own name in another case.
    ASSERT_EQ(sink.shown.size(), 1);
    // The message quotes the name as typed, "OTHER", and not the existing "other" it collides
    // with.
    EXPECT_EQ(sink.shown[0], QString::fromUtf8("設定名「OTHER」は既に使用されています。別の設定名を入力してください。"));
    EXPECT_EQ(app.m_settingList.GetAt(0)->Name, "renamed");
    // The list's row has to be refreshed after the sheet, not only the setting behind it.
    EXPECT_EQ(dlg->m_pList->item(0)->text(), QStringLiteral("renamed"));
}

// A name the store cannot hold is refused where it is typed, and the setting is not lost: the
// next start finds it under its name with what it held.
TEST_F(ModifySheet, ARenameToANameTheStoreCannotHoldIsRefused)
{
    // A value to recognise the setting by after the reload: finding the name alone would not show
    // that its contents survived.
    app.m_settingList.GetAt(0)->MaxHistory = 77;
    // Three spellings of one reserved word show that the check ignores case; the others are a name
    // with a backslash and the reserved "default".
    const char* const names[] = {"servers", "Servers", "SERVERS", "a\\b", "default"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Modify(0, [&](CPropertySheet* s) {
            Control<QLineEdit>(s, CIrcSettingFields::IDC_NAME)->setText(QString::fromUtf8(name));
            s->GetOKButton()->click();
        });
        // Stops the test before last() is called on an empty list, which Qt does not allow.
        ASSERT_FALSE(sink.shown.isEmpty());
        EXPECT_EQ(sink.shown.last(), QString::fromUtf8(name) + QString::fromUtf8("は不適当な設定名です。別の設定名を入力してください。"));
    }
    // Five names and five messages, so each attempt is refused exactly once.
    EXPECT_EQ(sink.shown.size(), 5);
    EXPECT_EQ(app.m_settingList.GetAt(0)->Name, "abc");
    app.ExitInstance();
    // A new list that reads the store, so the checks below cannot be satisfied by what the
    // application still holds in memory.
    CSettingList stored;
    stored.Load();
    ASSERT_EQ(stored.GetCount(), 2);
    EXPECT_EQ(stored.GetAt(0)->Name, "abc");
    EXPECT_EQ(stored.GetAt(0)->MaxHistory, 77);
}

// Opens the General sheet twice from one tree item, by button and by key, and reads the tree's
// shape on the way.
TEST_F(ModifySheet, TheTreeListsTheGroupsAndOpensTheGeneralSheetOnTheChosenPage)
{
    QStringList roots, general;
    QString title;
    // Starts as true, the opposite of what is expected, so the check fails if the callback never
    // ran.
    bool applyAll = true;
    QString cancelText;
    int opened = 0, changed = 0;
    // The sheet is closed by OK each time. OK is what makes the Modify sheet count the edit as
    // done: its Cancel button then reads as Close and the setting is marked as changed.
    CDialogWatcher<CPrefGeneralPropSheet> sheet([&](CPrefGeneralPropSheet* g) {
        ++opened;
        title = g->windowTitle();
        // The button may not exist at all or may be hidden; both count as absent.
        applyAll = g->m_btnApplyAll && g->m_btnApplyAll->isVisible();
        g->GetOKButton()->click();
    });
    Modify(0, [&](CPropertySheet* s) {
        QTreeWidget* tree = ShowTreeItem(s, "ディレクトリ設定");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            roots << tree->topLevelItem(i)->text(0);
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            general << tree->topLevelItem(0)->child(i)->text(0);
        // The click returns once the General sheet is closed, so the key press below opens a
        // second one and does not reach the first.
        Control<QPushButton>(s, CPrefOthers::IDC_OPEN)->click();
        // Space on an item opens it as the button does.
        QTest::keyClick(tree, Qt::Key_Space);
        cancelText = s->GetCancelButton()->text();
        // Read before the sheet is left, so the mark comes from the editor's OK and not from the
        // way the Modify sheet ends.
        changed = app.m_settingList.GetAt(0)->Changed;
        s->GetCancelButton()->click();
    });
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(title, QString::fromUtf8("一般"));
    EXPECT_FALSE(applyAll);
    EXPECT_EQ(cancelText, QString::fromUtf8("閉じる"));
    // value() gives an empty string for an index out of range, so a shorter tree fails the
    // comparisons below instead of asserting. With 13 groups the last index is 12.
    EXPECT_EQ(roots.size(), 13);
    EXPECT_EQ(roots.value(0), QString::fromUtf8("一般"));
    EXPECT_EQ(roots.value(12), QString::fromUtf8("高度な設定"));
    EXPECT_EQ(general, (QStringList{QString::fromUtf8("ユーザ"), QString::fromUtf8("ブラウザ"), QStringLiteral("Telephony"),
                                    QString::fromUtf8("システム"), QString::fromUtf8("ディレクトリ設定")}));
    EXPECT_EQ(changed, 1);
}

// An edit made in an editor opened from the tree is final at that editor's OK; cancelling the
// sheet around it does not take it back.
TEST_F(ModifySheet, TheIgnoreListFromTheTreeStaysEvenWhenTheSheetIsCancelled)
{
    QString title;
    bool applyAll = true;
    // Adding a mask opens this box. Only a nick is typed, and the expected result "troll!*@*"
    // shows that the missing user and host parts are filled with wildcards.
    CDialogWatcher<CInputBoxDlg> box([](CInputBoxDlg* b) {
        b->m_edit.setText(QStringLiteral("troll"));
        b->OkButton()->click();
    });
    CDialogWatcher<CIgnoreListDlg> editor([&](CIgnoreListDlg* d) {
        title = d->windowTitle();
        applyAll = Control<QPushButton>(d, IDC_APPLY_ALL)->isVisible();
        // The click returns after the input box has ended, so the mask is already in the editor
        // when OK is pressed.
        Control<QPushButton>(d, CIgnoreListDlg::IDC_ADD)->click();
        Control<QPushButton>(d, IDOK)->click();
    });
    Modify(1, [&](CPropertySheet* s) {
        QTreeWidget* tree = ShowTreeItem(s, "無視リストの編集");
        // The signal is raised directly, which needs no item position and takes the double-click
        // route into the editor, besides the button and the Space key.
        emit tree->itemDoubleClicked(tree->currentItem(), 0);
        s->GetCancelButton()->click();
    });
    EXPECT_EQ(editor.Count(), 1);
    EXPECT_EQ(title, QString::fromUtf8("無視リストの編集"));
    EXPECT_FALSE(applyAll);
    EXPECT_EQ(app.m_settingList.GetAt(1)->IgnoreMasks, (CStringList{"troll!*@*"}));
}

// Shows that OK in the event switch sheet goes straight to the store, without waiting for the
// Modify sheet or the list to be closed.
TEST_F(ModifySheet, TheEventSwitchesAreWrittenAtOnce)
{
    CSetting* s = app.m_settingList.GetAt(0);
    // Set in memory only. Nothing here saves them, so finding them in the store later means that
    // the sheet's OK wrote them.
    s->EventSwitch.bPRIVBeep = 1;
    s->EventSwitch.bINVITEAutoJoin = 1;
    CEventSwitch stored;
    CDialogWatcher<CPrefEventSwitchPropSheet> sheet([](CPrefEventSwitchPropSheet* e) { e->GetOKButton()->click(); });
    Modify(0, [&](CPropertySheet* m) {
        ShowTreeItem(m, "Invite");
        Control<QPushButton>(m, CPrefOthers::IDC_OPEN)->click();
        // Before the Modify sheet ends: the registry has them already.
        stored.Load(s->Name);
        m->GetCancelButton()->click();
    });
    EXPECT_EQ(sheet.Count(), 1);
    EXPECT_EQ(stored.bPRIVBeep, 1);
    EXPECT_EQ(stored.bINVITEAutoJoin, 1);
}

// After OK in the ignore-list editor or on the DCC page of the event switches, Cancel reads
// Close, and leaving by it keeps the change: on disk once the sheet is left, and at the next start.
TEST_F(ModifySheet, TreeEditsAreKeptWhenTheSheetIsLeftByClose)
{
    // Stored: from here a setting's groups are written only when it is marked or written at once.
    app.m_settingList.SaveAll();
    CDialogWatcher<CInputBoxDlg> box([](CInputBoxDlg* b) {
        b->m_edit.setText(QStringLiteral("troll"));
        b->OkButton()->click();
    });
    CDialogWatcher<CIgnoreListDlg> ignore([](CIgnoreListDlg* d) {
        Control<QPushButton>(d, CIgnoreListDlg::IDC_ADD)->click();
        Control<QPushButton>(d, IDOK)->click();
    });
    // Page 7 is the DCC page. It is brought to the front before its boxes are clicked.
    CDialogWatcher<CPrefEventSwitchPropSheet> events([](CPrefEventSwitchPropSheet* e) {
        e->GetTabControl()->setCurrentIndex(7);
        // Each click inverts a box, so the expected values depend on the defaults: three switches
        // go from 0 to 1, while the auto-ignore one starts ticked and goes from 1 to 0. A changed
        // default would break the expectations below.
        for (int id : {CPrefDCCSwitch::IDC_IGNORECHAT, CPrefDCCSwitch::IDC_IGNORESEND, CPrefDCCSwitch::IDC_USERESUME,
                       CPrefDCCSwitch::IDC_AUTOIGNORE})
            Control<QCheckBox>(e->GetPage(7), id)->click();
        e->GetOKButton()->click();
    });
    struct Case
    {
        const char* item;
        // Takes the list as a parameter, so one predicate serves both the copy read while the
        // dialog is up and the one read after exit.
        std::function<bool(const CSettingList&)> kept;
    };
    const Case cases[] = {
        {"無視リストの編集",
         [](const CSettingList& l) { return l.GetAt(1)->IgnoreMasks == CStringList{"troll!*@*"}; }},
        {"イベントスイッチ",
         [](const CSettingList& l) {
             // Three of the values belong to the setting, but UseDCCRESUME is read from the list
             // itself, so the editor has to get both written.
             const CSetting* s = l.GetAt(1);
             return s->IgnoreCTCPDCCCHAT == 1 && s->IgnoreCTCPDCCSEND == 1 && s->UseDCCAutoIgnore == 0 &&
                    l.UseDCCRESUME == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QString cancelText;
        bool onDisk = false;
        Modify(
            1,
            [&](CPropertySheet* s) {
                QTreeWidget* tree = ShowTreeItem(s, c.item);
                emit tree->itemDoubleClicked(tree->currentItem(), 0);
                cancelText = s->GetCancelButton()->text();
                s->GetCancelButton()->click();
            },
            [&] {
                // Read while the setting list is still open. What is found was written by leaving
                // the Modify sheet, as neither closing the list nor ExitInstance has had a chance
                // to save.
                CSettingList disk;
                disk.Load();
                // The count is tested first because the predicates call GetAt(1).
                onDisk = disk.GetCount() == 2 && c.kept(disk);
            });
        EXPECT_EQ(cancelText, QString::fromUtf8("閉じる"));
        EXPECT_TRUE(onDisk);
    }
    EXPECT_EQ(ignore.Count(), 1);
    EXPECT_EQ(events.Count(), 1);
    // Exit may write the store again, so both edits are checked once more afterwards to show that
    // it does not bring back older values.
    app.ExitInstance();
    CSettingList stored;
    stored.Load();
    for (const Case& c : cases)
        EXPECT_TRUE(c.kept(stored)) << c.item;
}

// The list finds itself empty and starts the wizard on its own; finishing it also closes the list
// with the new setting chosen.
TEST(SettingListWizard, WithNoSettingTheWizardStartsAndItsSettingIsChosen)
{
    ScopedVeloraHome home;
    CTestApp app;
    // The switch holds back the application's wizard only, so the one counted below comes from the
    // list dialog.
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CAddedWatcher watcher;
    CSettingListDlg dlg(&app.m_settingList, &app.m_bSettingListOpen);
    dlg.m_pWatcher = &watcher;
    dlg.m_pFrameHost = &app;
    // A wizard that cannot be finished closes the list too (which takes the wizard with it).
    CDialogWatcher<CPrefWizardSheetScript> wizard([&dlg](CPrefWizardSheetScript* w) {
        // One entry for each page, in wizard order, holding the fields to fill. The two empty
        // entries are pages that Next may leave without any input. The finish page has no entry,
        // as the loop ends there.
        const std::vector<std::vector<std::pair<int, const char*>>> pages = {
            {{CPropWizPrefName::IDC_NAME, "my net"}},
            {{CPropWizUser::IDC_USERNAME, "Me"}, {CPropWizUser::IDC_MAIL, "me@example.org"}},
            {{CPropWizServer::IDC_SERVER, "127.0.0.1"}, {CPropWizServer::IDC_PORT, "6668"}},
            {{CPropWizNickname::IDC_NICK, "mynick"}},
            {},
            {},
        };
        for (const auto& fields : pages) {
            for (const auto& [id, text] : fields)
                if (auto* e = Control<QLineEdit>(w->GetActivePage(), id)) {
                    EXPECT_TRUE(e->isVisible()) << id;
                    e->setText(QString::fromUtf8(text));
                }
            // The buttons follow the texts by a posted message, as a person sees them change.
            QPushButton* next = Control<QPushButton>(w, ID_WIZNEXT);
            // A button that does not become usable within 3000 ms closes the list, so DoModal
            // returns something other than the expected 1 and the test fails instead of hanging.
            if (!PumpUntil([&] { return next->isEnabled() && next->isVisible(); }, 3000))
                return dlg.reject();
            next->click();
        }
        QPushButton* finish = Control<QPushButton>(w, ID_WIZFINISH);
        if (!PumpUntil([&] { return finish->isEnabled() && finish->isVisible(); }, 3000))
            return dlg.reject();
        finish->click();
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(wizard.Count(), 1);
    // The only setting is at index 0, so this shows that the new one was selected.
    EXPECT_EQ(dlg.m_nSelected, 0);
    ASSERT_EQ(app.m_settingList.GetCount(), 1);
    const CSetting* s = app.m_settingList.GetAt(0);
    EXPECT_EQ(s->Name, "my net");
    EXPECT_EQ(s->HostName, "127.0.0.1");
    EXPECT_EQ(s->Port, 6668);
    EXPECT_EQ(s->Nick, "mynick");
    EXPECT_EQ(s->RealName, "Me");
    // The watcher is told exactly once, with the name as typed.
    EXPECT_EQ(watcher.added, std::vector<std::string>{"my net"});
}

} // namespace
