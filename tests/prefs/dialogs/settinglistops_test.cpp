// The setting list dialog's commands, driven through its buttons: copy, delete, reorder,
// connect, export and import, with the application's real frames behind it; and each command's
// result on disk when the program is killed before the list closes.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <deque>
#include <map>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/prefmessagesink.h"
#include "prefs/settinglistwatcher.h"
#include "prefs/sheet/propertysheet.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/prefs/prefstestutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/veloraview.h"

namespace {

// Answers the dialog's boxes in turn and keeps the texts it was shown.
class CAnswerSink : public CPrefMessageSink
{
public:
    int MessageBox(QWidget*, const std::string& text, UINT type) override
    {
        shown.push_back(SjisToQString(text));
        // With no answer queued a Yes/No question gets No and other boxes get OK, so a question
        // the test did not expect is declined.
        if (answers.empty())
            return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<int> answers;
    QStringList shown;
};

// Keeps names rather than pointers, because a removed setting may be gone by the time the test
// looks at the record.
class CRecordingWatcher : public CSettingListWatcher
{
public:
    void OnSettingAdded(CSetting* s) override { added.push_back(s->Name); }
    void OnSettingRemoved(CSetting* s) override { removed.push_back(s->Name); }
    std::vector<std::string> added, removed;
};

QString Text(UINT id)
{
    return SjisToQString(LoadString(id));
}

// The dialog holds plain pointers to the application, the sink and the watcher. It is declared
// last so that it is destroyed first, while they still exist; home comes first so that the store
// outlives the application.
class SettingListOps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Added before InitInstance, in this order, so the tests can count on rows 0, 1 and 2. The
        // slash in net/b is there for the export test, where it cannot stand in a file name.
        for (const char* n : {"abc", "net/b", "third"})
            app.AddSetting(n, false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        dlg = std::make_unique<CSettingListDlg>(&app.m_settingList, &app.m_bSettingListOpen);
        dlg->m_pFrameHost = &app;
        dlg->m_pWatcher = &watcher;
        dlg->m_pMessages = &sink;
    }

    // A button's object name is its id in decimal, so id 3 is looked up as "3"; an id without a
    // button gives null.
    QPushButton* Button(int id) { return dlg->findChild<QPushButton*>(QString::number(id)); }
    std::vector<std::string> Names() const { return app.SettingNames(); }
    QStringList Rows() const { return RowTexts(dlg->m_pList); }
    // Runs the dialog; act works in it while it is up, then it is closed unless act ended it.
    int Run(const std::function<void()>& act)
    {
        // DoModal returns only when the dialog ends, so act has to run from the watcher, inside
        // the dialog's own loop.
        CDialogWatcher<CSettingListDlg> w([&](CSettingListDlg* d) {
            act();
            if (d->isVisible())
                Button(IDCANCEL)->click();
        });
        return dlg->DoModal();
    }
    void Select(int row) { dlg->m_pList->setCurrentRow(row); }

    ScopedVeloraHome home;
    CTestApp app;
    CAnswerSink sink;
    CRecordingWatcher watcher;
    std::unique_ptr<CSettingListDlg> dlg;
};

TEST_F(SettingListOps, CopiesTakeTheFirstFreeCopyName)
{
    Run([&] {
        for (int i = 0; i < 3; ++i) {
            // Row 0 is selected before every copy, so abc is copied three times and never one of
            // its copies.
            Select(0);
            Button(CSettingListDlg::IDC_COPY)->click();
        }
    });
    // The first copy carries no number and the next starts at 2. Index 5 below is abc_copy3, after
    // three settings and two earlier copies.
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "net/b", "third", "abc_copy", "abc_copy2", "abc_copy3"}));
    EXPECT_EQ(watcher.added, (std::vector<std::string>{"abc_copy", "abc_copy2", "abc_copy3"}));
    EXPECT_EQ(app.m_settingList.GetAt(5)->HostName, app.m_settingList.GetAt(0)->HostName);
    EXPECT_TRUE(sink.shown.isEmpty());
}

TEST_F(SettingListOps, CopyOfAnIncompleteSettingIsRefused)
{
    // Blanks alone count as an empty field: the copy is refused with a box, and the watcher hears
    // of nothing.
    app.m_settingList.GetAt(2)->Nick = "  ";
    Run([&] {
        Select(2);
        Button(CSettingListDlg::IDC_COPY)->click();
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "net/b", "third"}));
    EXPECT_EQ(sink.shown, QStringList{Text(IDS_SETTING_FIELDS_EMPTY)});
    EXPECT_TRUE(watcher.added.empty());
}

TEST_F(SettingListOps, DeleteAsksThenLeavesTheFramesOnTheDefault)
{
    CSetting* b = app.m_settingList.GetAt(1);
    ASSERT_TRUE(app.OpenConnection(b));
    // The new frame is expected at the end of the list, and the check below makes sure that it is
    // the one showing b.
    CVeloraView* frame = app.m_frameList.back();
    ASSERT_EQ(frame->m_pSetting, b);
    // One answer for each press: the No must leave row 1 selected, or the second press would have
    // nothing to ask about.
    sink.answers = {IDNO, IDYES};
    std::vector<std::string> stored;
    bool deleteEnabled = true;
    Run([&] {
        Select(1);
        Button(CSettingListDlg::IDC_DELETE)->click(); // No: nothing happens
        Button(CSettingListDlg::IDC_DELETE)->click();
        // The list is saved at once, before Close.
        CSettingList disk;
        // Read through a separate list, since the application's own would show the delete even if
        // nothing had been stored.
        disk.Load();
        for (const CSetting* s : disk)
            stored.push_back(s->Name);
        deleteEnabled = Button(CSettingListDlg::IDC_DELETE)->isEnabled();
    });
    EXPECT_EQ(sink.shown, (QStringList{QString::fromUtf8("net/bを削除します。よろしいですか？"),
                                       QString::fromUtf8("net/bを削除します。よろしいですか？")}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "third"}));
    EXPECT_EQ(stored, (std::vector<std::string>{"abc", "third"}));
    EXPECT_FALSE(deleteEnabled) << "nothing is selected after a delete";
    EXPECT_EQ(watcher.removed, (std::vector<std::string>{"net/b"}));
    // b no longer exists here, so the frame must already have been moved to the default setting; a
    // frame left on b would hold a dangling pointer.
    EXPECT_EQ(frame->m_pSetting, app.m_settingList.DefaultSetting);
}

TEST_F(SettingListOps, AConnectedSettingCannotBeDeletedOrChosen)
{
    // Marked connected by hand, which is enough for the dialog to treat it so; no connection is
    // opened.
    app.m_settingList.GetAt(0)->Connected = 1;
    bool del = true, conn = true;
    const int result = Run([&] {
        Select(0);
        del = Button(CSettingListDlg::IDC_DELETE)->isEnabled();
        conn = Button(IDOK)->isEnabled();
        // A disabled button takes no click, so the signal and the handlers are used directly to
        // show that they refuse by themselves.
        emit dlg->m_pList->itemDoubleClicked(dlg->m_pList->item(0)); // ignored
        dlg->OnOK();                                                 // Enter: ignored
        // Pressed anyway (the button was enabled when it was pressed): refused.
        sink.answers = {IDYES};
        dlg->OnDelete();
    });
    // IDCANCEL comes from the Cancel press in Run, which shows that neither the double click nor
    // Enter had ended the dialog before.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(del);
    EXPECT_FALSE(conn);
    EXPECT_EQ(sink.shown.last(), Text(IDS_CANNOT_DELETE));
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(SettingListOps, DoubleClickChoosesASettingAndConnectWithoutOneGivesZero)
{
    EXPECT_EQ(Run([&] {
                  Select(2);
                  emit dlg->m_pList->itemDoubleClicked(dlg->m_pList->item(2));
              }),
              1);
    EXPECT_EQ(dlg->m_nSelected, 2);
    // The same dialog runs a second time with nothing selected: it ends with 0, which is neither
    // IDOK nor IDCANCEL, and the index 2 left from the first run is replaced by -1.
    EXPECT_EQ(Run([&] { dlg->OnConnect(); }), 0);
    EXPECT_EQ(dlg->m_nSelected, -1);
}

TEST_F(SettingListOps, UpAndDownMoveTheSettingAndFollowTheEnds)
{
    std::vector<std::pair<bool, bool>> ends;
    Run([&] {
        Select(2);
        // There is no new Select between the moves, so the selection has to follow the setting.
        // "third" goes from row 2 to 1 (both buttons on), to 0 (Up off), then down twice to 2
        // (Down off), which brings back the starting order.
        Button(CSettingListDlg::IDC_UP)->click();
        ends.emplace_back(Button(CSettingListDlg::IDC_UP)->isEnabled(), Button(CSettingListDlg::IDC_DOWN)->isEnabled());
        Button(CSettingListDlg::IDC_UP)->click();
        ends.emplace_back(Button(CSettingListDlg::IDC_UP)->isEnabled(), Button(CSettingListDlg::IDC_DOWN)->isEnabled());
        Button(CSettingListDlg::IDC_DOWN)->click();
        Button(CSettingListDlg::IDC_DOWN)->click();
        ends.emplace_back(Button(CSettingListDlg::IDC_UP)->isEnabled(), Button(CSettingListDlg::IDC_DOWN)->isEnabled());
    });
    EXPECT_EQ(ends, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {true, false}}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "net/b", "third"}));
    EXPECT_EQ(Rows(), (QStringList{"abc", "net/b", "third"}));
}

TEST_F(SettingListOps, ExportOffersTheEscapedNameAndImportStartsInItsFolder)
{
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/saved.vel");
    QString offered, importFolder;
    int dialogs = 0;
    CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
        // Button 3 exports and button 5 imports, so the first file dialog is the export's and the
        // second the import's.
        if (++dialogs == 1) {
            // Taken before selectFile replaces the name that the dialog offered.
            offered = d->selectedFiles().value(0);
            d->selectFile(target);
            // QFileDialog declares accept as protected, so it is called through QDialog, where it
            // is public; being virtual, it still runs the file dialog's own.
            static_cast<QDialog*>(d)->accept();
        } else {
            importFolder = d->directory().absolutePath();
            d->reject();
        }
    });
    Run([&] {
        Select(1);
        Button(3)->click();
        Button(5)->click();
    });
    // Only the file name is escaped, the slash becoming %2f; the name stored inside the file keeps
    // its slash.
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("net%2fb.vel"));
    EXPECT_EQ(GetPrivateProfileString("IRC", "Name", "", QStringToSjis(target)), "net/b");
    EXPECT_EQ(importFolder, QFileInfo(out.path()).absoluteFilePath());
    EXPECT_EQ(Names().size(), 3u);
}

struct ImportCase
{
    const char* what;
    const char* name;           // [IRC] Name of the file; null: no such key
    std::deque<int> answers;    // to the boxes, in turn
    std::vector<const char*> typed; // into the new-name box, in turn
    const char* added;          // the new setting, or null
    std::vector<std::pair<UINT, const char*>> boxes; // the texts shown, with their argument
};

TEST_F(SettingListOps, ImportRenamesWhenTheNameIsTaken)
{
    // Names are compared without regard to case, so "ABC" and "Third" are taken. In the last case
    // "Servers" is refused with a notice that uses up IDOK, the typed "abc" is taken and its
    // question uses up IDYES, and the typed "last" is free and added.
    const ImportCase cases[] = {
        {"a free name is taken as it is", "fresh", {}, {}, "fresh", {}},
        {"no name in the file", nullptr, {}, {}, nullptr, {{IDS_BAD_NAME, nullptr}}},
        {"a taken name in another case, not renamed", "ABC", {IDNO}, {}, nullptr, {{IDS_ASK_RENAME, nullptr}}},
        {"renamed twice until free", "ABC", {IDYES, IDYES}, {"Third", "mine"}, "mine", {{IDS_ASK_RENAME, nullptr}, {IDS_ASK_RENAME, nullptr}}},
        {"an empty new name gives up", "abc", {IDYES}, {""}, nullptr, {{IDS_ASK_RENAME, nullptr}}},
        // Names the store cannot hold: said why, and asked for another.
        {"the default setting's name, not renamed", "Default", {}, {""}, nullptr, {{IDS_SETTING_NAME_INVALID, "Default"}}},
        {"the list's own key, renamed", "servers", {}, {"kept"}, "kept", {{IDS_SETTING_NAME_INVALID, "servers"}}},
        {"renamed to another such name, then to a free one", "a\\b", {}, {"SERVERS", "free"}, "free",
         {{IDS_SETTING_NAME_INVALID, "a\\b"}, {IDS_SETTING_NAME_INVALID, "SERVERS"}}},
        {"renamed to a taken name, then to a free one", "Servers", {IDOK, IDYES}, {"abc", "last"}, "last",
         {{IDS_SETTING_NAME_INVALID, "Servers"}, {IDS_ASK_RENAME, nullptr}}},
    };
    QTemporaryDir dir;
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = QStringToSjis(dir.path() + QStringLiteral("/in.vel"));
        // Writing a key leaves the others in the file alone. Without the removal, the case with no
        // name would still find "fresh" from the case before it.
        QFile::remove(SjisToQString(path));
        WritePrivateProfileString("Server", "ServerName", "irc.example.net", path);
        if (c.name)
            WritePrivateProfileString("IRC", "Name", c.name, path);
        // Answers, texts and added names start anew for each case, so nothing left over from one
        // can reach the next.
        sink.answers = c.answers;
        sink.shown.clear();
        watcher.added.clear();
        std::deque<const char*> typed(c.typed.begin(), c.typed.end());
        CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
            d->selectFile(SjisToQString(path));
            static_cast<QDialog*>(d)->accept();
        });
        CDialogWatcher<CInputBoxDlg> box([&](CInputBoxDlg* b) {
            // When the typed names run out the box is left empty, which gives up the import; one
            // question too many then ends instead of repeating.
            b->m_edit.setText(QString::fromUtf8(typed.empty() ? "" : typed.front()));
            if (!typed.empty())
                typed.pop_front();
            b->OkButton()->click();
        });
        // Taken anew for each case because the application is shared: what earlier cases added,
        // such as "fresh" and "mine", is still in the list.
        const auto before = Names();
        QStringList rows;
        Run([&] {
            Button(5)->click();
            rows = Rows();
        });
        QStringList expected;
        // The expected texts are built from the string table, with the refused name filled in
        // where the message takes one.
        for (const auto& [id, arg] : c.boxes)
            expected << QString::fromStdString(arg ? CRecordingSink::Expected(id, {arg}) : CRecordingSink::Expected(id));
        EXPECT_EQ(sink.shown, expected);
        auto after = before;
        if (c.added) {
            after.push_back(c.added);
            EXPECT_EQ(watcher.added, std::vector<std::string>{c.added});
            EXPECT_EQ(app.m_settingList.FindByName(c.added)->HostName, "irc.example.net");
            EXPECT_EQ(rows.last(), QString::fromUtf8(c.added));
        }
        EXPECT_EQ(Names(), after);
    }
}

// A file that names its own browser asks first; refused, the new setting keeps the usual one.
TEST_F(SettingListOps, ImportAsksBeforeTakingAProgramPath)
{
    QTemporaryDir dir;
    const std::string path = QStringToSjis(dir.path() + QStringLiteral("/www.vel"));
    WritePrivateProfileString("IRC", "Name", "www", path);
    WritePrivateProfileString("Server", "ServerName", "irc.example.net", path);
    WritePrivateProfileString("Browser", "BrowserPath", "/tmp/not-a-browser", path);
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        // The setting from the refused pass still holds the name. Left there, it would bring up
        // the rename question as well, and the single answer would go to the wrong box.
        if (CSetting* old = app.m_settingList.FindByName("www"))
            app.m_settingList.Delete(old);
        sink.answers = {answer};
        sink.shown.clear();
        CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
            d->selectFile(SjisToQString(path));
            static_cast<QDialog*>(d)->accept();
        });
        Run([&] { Button(5)->click(); });
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_TRUE(sink.shown.front().contains(QStringLiteral("/tmp/not-a-browser")));
        const CSetting* s = app.m_settingList.FindByName("www");
        ASSERT_NE(s, nullptr);
        // A refusal concerns only the guarded values: the setting is added and keeps the file's
        // server in both passes.
        EXPECT_EQ(s->HostName, "irc.example.net");
        EXPECT_EQ(s->BrowserPath, answer == IDOK ? std::string("/tmp/not-a-browser") : DefaultBrowserPath());
    }
}

// The crash cases: the setting list of an application on the parent's store, one command done in
// it as a person would (VELORA_LIST_COMMAND), then "DONE" and a wait that only the kill ends.
VELORA_TEST_CHILD(SettingListCommandThenKilled)
{
    CTestApp app;
    // Failing here or on an unknown command ends the child before "DONE" is printed, so the
    // parent's wait for that line fails instead of passing on nothing.
    if (!app.InitInstance({QStringLiteral("-nowizard")}))
        return 1;
    CAnswerSink sink;
    // The Yes for the question that the delete command asks.
    sink.answers = {IDYES};
    CSettingListDlg dlg(&app.m_settingList, &app.m_bSettingListOpen);
    dlg.m_pFrameHost = &app;
    dlg.m_pMessages = &sink;
    CDialogWatcher<CPrefWizardSheetScript> wizard([](CPrefWizardSheetScript* w) {
        // The parent looks for this name and port after the kill.
        FillWizard(w, "fresh", "irc.example", 6668);
        // Unticked, so the new setting is only added and no connection is asked for.
        FindControl<QCheckBox>(w, CPropWizFinish::IDC_CONNECTNOW)->setChecked(false);
        QTest::mouseClick(FindControl<QPushButton>(w, ID_WIZFINISH), Qt::LeftButton);
    });
    CDialogWatcher<CPropertySheet> modify([](CPropertySheet* sheet) {
        TypeText(sheet, CIrcSettingFields::IDC_NAME, "renamed");
        sheet->GetOKButton()->click();
    });
    CDialogWatcher<QFileDialog> files([](QFileDialog* d) {
        d->selectFile(qEnvironmentVariable("VELORA_LIST_FILE"));
        static_cast<QDialog*>(d)->accept();
    });
    // The row to select (-1: none) and the button to press.
    const std::map<QString, std::pair<int, int>> commands = {
        {"new", {-1, CSettingListDlg::IDC_NEW}},
        {"copy", {0, CSettingListDlg::IDC_COPY}},
        {"rename", {0, CSettingListDlg::IDC_MODIFY}},
        {"delete", {1, CSettingListDlg::IDC_DELETE}},
        {"import", {-1, CSettingListDlg::IDC_IMPORT}}};
    const auto command = commands.find(qEnvironmentVariable("VELORA_LIST_COMMAND"));
    if (command == commands.end())
        return 2;
    // Set up before DoModal, which does not return while the list is open; the command, the "DONE"
    // and the wait all happen inside it.
    CDialogWatcher<CSettingListDlg> list([&](CSettingListDlg* d) {
        const auto [row, id] = command->second;
        if (row >= 0)
            d->m_pList->setCurrentRow(row);
        FindControl<QPushButton>(d, id)->click();
        std::printf("DONE\n");
        // Output to a pipe is buffered, and a kill would lose it; without the flush the parent
        // would wait in vain.
        std::fflush(stdout);
        // The wait keeps the list open, so nothing done on closing can have saved the command. Its
        // limit of two minutes also ends a child that nobody kills.
        NestedLoop::WaitFor(120000);
    });
    dlg.DoModal();
    return 3;
}

// Killed with the setting list still open, after one command: the next start on the same store
// finds what the command made, and its settings with what they held.
TEST(SettingListCrash, EachCommandIsOnDiskBeforeTheListCloses)
{
    struct Case
    {
        const char* command;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"new", {"abc", "net/b", "third", "fresh"}},
        {"copy", {"abc", "net/b", "third", "abc_copy"}},
        {"rename", {"renamed", "net/b", "third"}},
        {"delete", {"abc", "third"}},
        {"import", {"abc", "net/b", "third", "imported"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new store for each command, so every case starts from the same three settings.
        ScopedVeloraHome home;
        {
            CSettingList stored;
            stored.Load();
            for (const char* n : {"abc", "net/b", "third"}) {
                auto* s = new CSetting;
                s->Name = n;
                s->HostName = "irc.example";
                s->Nick = "nick";
                // An arbitrary mark, looked for after the restart to show that the settings kept
                // their contents and not just their names.
                s->MaxHistory = 77;
                ASSERT_TRUE(stored.Add(s));
            }
            stored.SaveAll();
        }
        // Lets go of the store before the child opens it, so that the check after the kill reads
        // what the child left and not what this process still held.
        RegCloseHive();
        const QString file = home.path() + QStringLiteral("/in.vel");
        // Written for every command, though only "import" reads it. It sets no program path, so no
        // confirmation is expected.
        WritePrivateProfileString("IRC", "Name", "imported", QStringToSjis(file));
        WritePrivateProfileString("Server", "ServerName", "irc.imported", QStringToSjis(file));
        QProcess child;
        QProcessEnvironment env;
        env.insert(QStringLiteral("VELORA_LIST_COMMAND"), QLatin1String(c.command));
        env.insert(QStringLiteral("VELORA_LIST_FILE"), file);
        StartTestChild(child, "SettingListCommandThenKilled", env);
        // The line comes only after the button's command has returned, so the kill cannot fall in
        // the middle of it.
        ASSERT_TRUE(WaitForChildLine(child, "DONE")) << child.readAllStandardError().toStdString();
        // A kill, unlike a request to terminate, runs no destructors or closing code, so only what
        // was already stored survives.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        {
            CTestApp again;
            ASSERT_TRUE(again.InitInstance({QStringLiteral("-nowizard")}));
            EXPECT_EQ(again.SettingNames(), c.names);
            // Names that the case does not have are passed over. The copy and the renamed setting
            // keep abc's 77, and "fresh" is expected to have it too, though the wizard was given
            // only a name, a server and a port.
            for (const char* kept : {"abc", "renamed", "abc_copy", "fresh"})
                if (const CSetting* s = again.m_settingList.FindByName(kept))
                    EXPECT_EQ(s->MaxHistory, 77) << kept;
            if (const CSetting* s = again.m_settingList.FindByName("fresh"))
                EXPECT_EQ(s->Port, 6668);
            if (const CSetting* s = again.m_settingList.FindByName("imported"))
                EXPECT_EQ(s->HostName, "irc.imported");
        }
        // The application is gone with its block, and the hive is closed before home goes at the
        // end of the pass.
        RegCloseHive();
    }
}

} // namespace
