// The frame's window, edit and view commands as a person meets them: pasting lines to a real
// server, copying from the text windows, finding, saving a window, the URL and Channel menus,
// the view options and the pane ring.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dialogs/finddlg.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/dialogs/pasteconfirmdlg.h"
#include "ui/frame/framestatusbar.h"
#include "ui/frame/layoutsplitter.h"
#include "ui/frame/veloraview.h"
#include "ui/frame/veloraview_windowcmds.h"
#include "ui/views/channeltext.h"
#include "ui/views/channelview.h"
#include "ui/views/cmdview.h"
#include "ui/views/memberview.h"
#include "ui/views/othertext.h"
#include "ui/views/otherview.h"

namespace {

// Fixture for the whole suite. Start builds the application with one or two settings, shows the
// first frame and fills the pointers below, so a test calls it before touching frame, view, edit
// or doc, which are null until then. Tests then drive the frame through OnCommand or real key
// presses and read the result from the widgets, the setting, the clipboard or the recorded hints.
class FrameCommandTest : public ::testing::Test
{
protected:
    // With a second setting that a test may open in a frame of its own.
    CVeloraView* Start(int port = 0, bool withOther = false)
    {
        // The settings are filled in before InitInstance, so the frame is built from them. Without
        // a port the setting keeps its own value; the tests that do so never connect.
        CSetting* s = app.AddSetting("net", false);
        if (withOther)
            app.AddSetting("other", false);
        if (port)
            s->Port = port;
        // Flood protection and the paste question are switched off at the start, so a paste is
        // neither held back nor interrupted unless a test turns PasteConfirm on itself.
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        s->PasteConfirm = 0;
        setting = s;
        EXPECT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        // Only the first frame is taken. With withOther the second setting has no frame yet; a
        // test opens it with OpenConnection. If no frame came up, Start returns null and the
        // pointers stay null, hence the ASSERT_TRUE(Start()) in the tests.
        frame = app.m_frameList.empty() ? nullptr : app.m_frameList.front();
        if (frame) {
            frame->resize(640, 480);
            frame->show();
            frame->activateWindow();
            // Focus and key presses depend on an active window, and activation arrives through the
            // event loop. The wait ends after two seconds at the latest and its result is not
            // checked here.
            PumpUntil([&] { return frame->isActiveWindow(); }, 2000);
            view = frame->m_pCmdView;
            edit = view->GetInputEdit();
            doc = frame->GetActiveDocument();
            // The hint text is not what these tests are about.
            edit->ClearPlaceholder();
        }
        return frame;
    }
    // Opens a window and makes it the current one, which most commands act on. The first character
    // of the name decides the kind of window, as the Channel menu cases show. Needs doc, so Start
    // comes first.
    CChannel* OpenWindow(const std::string& name)
    {
        CChannel* c = doc->OpenChannelWindow(name, name, TRUE);
        doc->SetCurrentChannel(c);
        return c;
    }
    // Polled while the connection is still coming up, so each step is guarded: a missing document
    // or session counts as not registered.
    bool Registered() const { return doc && doc->GetSession() && doc->GetSession()->IsRegistered(); }
    // The command ids of a menu's items, 0 for a separator.
    static std::vector<UINT> Ids(const QMenu* menu)
    {
        // Each action carries its command id as data. Separators are kept as 0, so comparing two
        // lists checks the grouping and the order as well as the items.
        std::vector<UINT> ids;
        for (const QAction* a : menu->actions())
            ids.push_back(a->isSeparator() ? 0 : a->data().toUInt());
        return ids;
    }
    QMenu* TopMenu(const char* objectName) const
    {
        // Returns null when the menu bar has no menu of that object name; callers assert on it
        // before use.
        return frame->menuBar()->findChild<QMenu*>(QString::fromLatin1(objectName));
    }
    // The whole content as the Shift-JIS bytes the window holds, not as Unicode. Positions found
    // in this string are byte offsets and can be handed to SetSel as they are.
    static std::string Text(const CRichTextCore& t) { return std::string(t.GetBytes(0, t.OnGetTextLength())); }

    // Declared before app, so it is destroyed after it: the application still has its home
    // directory while it shuts down.
    ScopedVeloraHome home;
    CTestApp app;
    // A QPointer, so it turns null by itself when the frame is deleted; the plain pointers below
    // do not.
    QPointer<CVeloraView> frame;
    CSetting* setting = nullptr;
    CCmdView* view = nullptr;
    CCmdEdit* edit = nullptr;
    CVeloraDoc* doc = nullptr;
};

TEST_F(FrameCommandTest, PastedLinesGoToTheChannelAndTheLastStaysInTheInputLine)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // A second client on the same server acts as the witness. He joins #test before the frame
    // does, since a server passes channel messages only to those already in the channel.
    CLineIrcClient bob(server.Port(), "bob");
    ASSERT_TRUE(bob.WaitRegistered());
    bob.SendLine("JOIN #test");
    ASSERT_FALSE(bob.WaitForLine("JOIN :#test").empty());
    ASSERT_TRUE(Start(server.Port()));
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Registered(); }));
    doc->ExecuteLine("/join #test");
    ASSERT_FALSE(bob.WaitForLine("JOIN :#test").empty());
    // A paste goes to the current window, so being in the channel is not enough: the wait lasts
    // until #test is the current one.
    ASSERT_TRUE(PumpUntil([&] { return doc->GetCurrentChannel() && doc->GetCurrentChannel()->GetName() == "#test"; }));

    struct Case
    {
        const char* clipboard; // UTF-8
        int confirm;
        std::vector<std::string> sent; // what bob sees said in #test
        const char* left;             // UTF-8, what stays in the input line
    };
    // Every line but the last is sent and the last is left for editing. The first row has three
    // pieces: a1 and b1 go to #test, c1 stays. Both CR LF and a bare LF split lines.
    const Case cases[] = {
        {"a1\r\nb1\r\nc1", 0, {"a1", "b1"}, "c1"},
        {"a2\nb2\nc2", 0, {"a2", "b2"}, "c2"},
        // The question comes only with a switch on and two lines or more; OK sends.
        {"a3\nb3", 1, {"a3"}, "b3"},
        {"只一行", 1, {}, "只一行"},
    };
    int questions = 0;
    // Must exist before the first paste, because the question is answered from here while the
    // paste is waiting for it.
    CDialogWatcher<CPasteConfirmDlg> watcher([&](CPasteConfirmDlg* dlg) {
        ++questions;
        dlg->OkButton()->click();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        setting->PasteConfirm = c.confirm;
        // An empty line to start from, so the piece left by the row before does not end up in
        // front of this one.
        edit->clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        edit->setFocus();
        // The real key is pressed here, which covers the way from Ctrl+V to the paste command too;
        // the console case below calls the command directly.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(PumpUntil([&] { return edit->text() == QString::fromUtf8(c.left); })) << edit->text().toStdString();
        for (const std::string& line : c.sent)
            EXPECT_FALSE(bob.WaitForLine("PRIVMSG #test :" + line).empty()) << line;
    }
    // Only the third row asks. The first two have the switch off, and the last has it on but
    // pastes a single line.
    EXPECT_EQ(questions, 1);
    // The last piece of each paste was never sent: a line sent now is the next bob sees.
    doc->SendTextToTargets("#test", "end", FALSE);
    ASSERT_FALSE(bob.WaitForLine("PRIVMSG #test :end").empty());
    // Lines of one connection arrive in the order sent, so once "end" is here an unwanted piece
    // would already be in the list. No further waiting is needed.
    for (const std::string& line : bob.Lines())
        for (const char* unsent : {"c1", "c2", "b3"})
            EXPECT_EQ(line.find(std::string("PRIVMSG #test :") + unsent), std::string::npos) << line;

    // The console talks to no one: its lines stay where they are.
    doc->SetCurrentChannel(doc->GetConsoleChannel());
    // With no one to send to, the paste is put into the input line as one text and the line break
    // is dropped: "x\ny" becomes "xy".
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
    frame->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(edit->text(), QStringLiteral("xy"));
}

TEST_F(FrameCommandTest, CancelledQuestionPastesNothing)
{
    ASSERT_TRUE(Start());
    // A channel has to be current, since in the console a paste is not split into lines to send.
    OpenWindow("#a");
    setting->PasteConfirm = 1;
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
    CDialogWatcher<CPasteConfirmDlg> watcher([](CPasteConfirmDlg* dlg) { dlg->CancelButton()->click(); });
    frame->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(edit->text().isEmpty());
    // Without text on the clipboard nothing opens.
    QGuiApplication::clipboard()->clear();
    // The command is disabled and then called all the same: the handler itself has to stop on an
    // empty clipboard, not rely on the menu state. The count staying at 1 proves it.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_EDIT_PASTE));
    frame->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(watcher.Count(), 1);
}

TEST_F(FrameCommandTest, CopyPutsUnicodeWithCrLfOnTheClipboardAndReturnsToTheInputLine)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    // The window may already hold text after opening, so the selection is counted from the length
    // before the append.
    const int from = w->OnGetTextLength();
    w->AppendText(Utf8ToSjis("日本\r\n語です\r\n").c_str());
    COtherText& sub = frame->m_pOtherView->GetText();
    sub.AppendText(Utf8ToSjis("下の窓\r\n").c_str());
    struct Case
    {
        CRichVelora* text;
        int start, end;
        const char* expected;
    };
    // Offsets count Shift-JIS bytes. The first row is 4 bytes for two characters, 2 for the line
    // break and 6 for three characters, which makes 12; the second is three characters of 2 bytes,
    // so 6.
    const Case cases[] = {
        {w, from, from + 12, "日本\r\n語です"},
        {&sub, 0, 6, "下の窓"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Emptied each time, so the wait below cannot be satisfied by text from an earlier copy.
        QGuiApplication::clipboard()->clear();
        c.text->setFocus();
        c.text->SetSel(c.start, c.end);
        ASSERT_TRUE(frame->IsCommandEnabled(ID_EDIT_COPY));
        QTest::keyClick(c.text, Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(PumpUntil([&] { return QGuiApplication::clipboard()->text() == QString::fromUtf8(c.expected); }, 2000))
            << QGuiApplication::clipboard()->text().toStdString();
        // After copying, the selection collapses to its start and the focus goes back to the input
        // line, so typing can go on at once.
        EXPECT_EQ(c.text->GetSelRange().cpMin, c.start);
        EXPECT_EQ(c.text->GetSelRange().cpMax, c.start);
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
    // Nothing selected: nothing to copy.
    w->setFocus();
    // The focused window decides. The copy above left this one with an empty selection, which
    // disables the command.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_EDIT_COPY));
    // Cut only in the input line.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_EDIT_CUT));
    edit->setFocus();
    edit->setText(QStringLiteral("abc"));
    edit->setSelection(0, 2);
    ASSERT_TRUE(frame->IsCommandEnabled(ID_EDIT_CUT));
    frame->OnCommand(ID_EDIT_CUT);
    EXPECT_EQ(edit->text(), QStringLiteral("c"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
}

TEST_F(FrameCommandTest, FindTakesTheFirstLineOfTheSelectionAndSelectsTheMatch)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    w->AppendText("alpha beta\r\ngamma\r\nalpha again\r\n");
    const int first = static_cast<int>(Text(*w).find("alpha"));
    const int second = static_cast<int>(Text(*w).find("alpha again"));
    // The selection runs from the first "alpha" over the line break and two characters into
    // "gamma". Only its first line, "alpha beta", may reach the find field, as a search text is a
    // single line.
    w->SetSel(first, static_cast<int>(Text(*w).find("gamma")) + 2);
    QPointer<CFindReplaceDialog> dlg;
    frame->OnCommand(ID_EDIT_FIND);
    // The find dialog does not block: OnCommand returns while it is open, and the frame keeps a
    // pointer to it.
    dlg = frame->m_pFindDialog;
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->FindEdit()->text(), QStringLiteral("alpha beta"));
    EXPECT_TRUE(dlg->DownButton()->isChecked());
    // A second find command brings the same dialog forward.
    frame->OnCommand(ID_EDIT_FIND);
    EXPECT_EQ(frame->m_pFindDialog, dlg);

    dlg->FindEdit()->setText(QStringLiteral("alpha"));
    dlg->MatchCaseBox()->setChecked(true);
    QTest::mouseClick(dlg->FindNextButton(), Qt::LeftButton);
    // The search goes on from the selection, so the "alpha" that begins it is passed over and the
    // one in the third line is found. The match is selected, five bytes long.
    EXPECT_EQ(w->GetSelRange().cpMin, second);
    EXPECT_EQ(w->GetSelRange().cpMax, second + 5);
    // Find Next stores the text and the case choice in the frame, where they outlive the dialog.
    EXPECT_EQ(frame->m_strFindText, "alpha");
    EXPECT_EQ(frame->m_bFindMatchCase, 1);
    // Closing forgets the dialog; the next one starts from the kept choices.
    dlg->reject();
    EXPECT_FALSE(frame->m_pFindDialog);
    // The last match is still selected and is also "alpha". Without clearing it the new dialog
    // could take its text from the selection, and the kept text would not be tested.
    w->SetSel(0, 0);
    frame->OnCommand(ID_EDIT_FIND);
    ASSERT_TRUE(frame->m_pFindDialog);
    EXPECT_EQ(frame->m_pFindDialog->FindEdit()->text(), QStringLiteral("alpha"));
    EXPECT_TRUE(frame->m_pFindDialog->MatchCaseBox()->isChecked());
}

TEST_F(FrameCommandTest, SaveLogWritesTheWindowsBytesAndReportsAFileItCannotOpen)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    w->AppendText(Utf8ToSjis("保存する行\r\n").c_str());
    QTemporaryDir dir;
    // Captured by reference and set before each save, so one watcher serves both runs.
    QString chosen;
    CDialogWatcher<QFileDialog> files([&](QFileDialog* d) {
        d->selectFile(chosen);
        // QFileDialog declares accept as protected while QDialog has it public. The cast makes the
        // call possible, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    });
    QString message;
    CDialogWatcher<QMessageBox> boxes([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    // Given without an extension; the save adds .txt, so the file is looked for as saved.txt.
    chosen = dir.filePath(QStringLiteral("saved"));
    frame->OnCommand(ID_SAVE_LOG_AS);
    QFile f(dir.filePath(QStringLiteral("saved.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read without text translation, so the comparison covers the encoding and the line breaks
    // byte for byte.
    EXPECT_EQ(f.readAll().toStdString(), Text(*w));
    EXPECT_EQ(boxes.Count(), 0);

    // The directory does not exist, so the open fails. One message box appears, and it names the
    // chosen path.
    chosen = dir.filePath(QStringLiteral("missing/x.log"));
    frame->OnCommand(ID_SAVE_LOG_AS);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(message, chosen + QStringLiteral("のOpenに失敗しました"));
}

TEST_F(FrameCommandTest, UrlMenuListsTheTenNewestDistinctUrls)
{
    ASSERT_TRUE(Start());
    QMenu* menu = TopMenu("UrlMenu");
    ASSERT_NE(menu, nullptr);
    const std::vector<UINT> head = Ids(menu);
    // Before any URL is known the menu has just its three fixed entries. The URLs come after them,
    // from index 3.
    ASSERT_EQ(head, (std::vector<UINT>{ID_AUTO_OPEN_URL, 0, ID_URL_DETAIL}));
    // Twelve URLs, the fifth and the eleventh equal; the newest carries an ampersand.
    for (int i = 0; i < 12; ++i)
        doc->AddUrl("http://h" + std::to_string(i == 10 ? 4 : i) + ".example/" + (i == 11 ? "?a=1&b=2" : ""));
    // Stands in for opening the popup: the items are made on this signal, without a menu having to
    // appear.
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    // Three fixed entries and ten URLs. Twelve were added and eleven are distinct, so the oldest,
    // h0, falls off.
    ASSERT_EQ(items.size(), 13);
    // Adding h4 again moves it instead of listing it twice: it stands second, right after h11, and
    // is gone from its old place between 5 and 3.
    const int order[] = {11, 4, 9, 8, 7, 6, 5, 3, 2, 1};
    for (int k = 0; k < 10; ++k) {
        const QAction* item = items[3 + k];
        EXPECT_EQ(item->data().toUInt(), ID_URL_MENU_FIRST + static_cast<UINT>(k));
        // A single ampersand in a menu text marks the access key, so one in the URL is doubled for
        // display. The document's list keeps the URL unchanged.
        const std::string url = "http://h" + std::to_string(order[k]) + ".example/" + (k == 0 ? "?a=1&&b=2" : "");
        EXPECT_EQ(item->text().toStdString(), "&" + std::to_string(k) + " " + url);
    }
    EXPECT_EQ(doc->GetUrlMenu().front(), "http://h11.example/?a=1&b=2");
}

// The items are made when the popup opens, so they must match the list however it got there.
TEST_F(FrameCommandTest, UrlMenuOpenedAfterManyUrlsShowsTheNewest)
{
    ASSERT_TRUE(Start());
    QMenu* menu = TopMenu("UrlMenu");
    ASSERT_NE(menu, nullptr);
    // Id and text in one string per item, so a label with the wrong command behind it fails as
    // well.
    auto labels = [&] {
        std::vector<std::string> texts;
        for (const QAction* a : menu->actions())
            texts.push_back(a->isSeparator() ? "-" : std::to_string(a->data().toUInt()) + " " + a->text().toStdString());
        return texts;
    };
    auto expected = [](std::initializer_list<int> newest) {
        std::vector<std::string> texts = {std::to_string(ID_AUTO_OPEN_URL) + " 自動的にページを開く(&A)", "-",
                                          std::to_string(ID_URL_DETAIL) + " 詳細(&D)...\tCtrl+U"};
        int k = 0;
        for (int i : newest) {
            texts.push_back(std::to_string(ID_URL_MENU_FIRST + k) + " &" + std::to_string(k) + " http://u" +
                            std::to_string(i) + ".example/");
            ++k;
        }
        return texts;
    };
    for (int i = 0; i < 5000; ++i)
        doc->AddUrl("http://u" + std::to_string(i) + ".example/");
    emit menu->aboutToShow();
    EXPECT_EQ(labels(), expected({4999, 4998, 4997, 4996, 4995, 4994, 4993, 4992, 4991, 4990}));
    // Opened twice without news, it shows the same; a removed entry leaves it on the next opening.
    emit menu->aboutToShow();
    EXPECT_EQ(labels(), expected({4999, 4998, 4997, 4996, 4995, 4994, 4993, 4992, 4991, 4990}));
    // The index counts from the oldest, so the last one is the newest, u4999. Then u4997 is added
    // again and moves to the front, and the free tenth place goes to u4989.
    doc->RemoveUrl(doc->GetUrlCount() - 1);
    doc->AddUrl("http://u4997.example/");
    emit menu->aboutToShow();
    EXPECT_EQ(labels(), expected({4997, 4998, 4996, 4995, 4994, 4993, 4992, 4991, 4990, 4989}));
    // The document opens entry i of its list for item i.
    EXPECT_EQ(*std::next(doc->GetUrlMenu().begin(), 2), "http://u4996.example/");
}

TEST_F(FrameCommandTest, LongUrlLabelsAreCutOnWholeCharacters)
{
    // A label shows at most 63 bytes of the URL, then three dots. This one has 70, so it is cut.
    const std::string seventy = "http://example.org/" + std::string(51, 'x');
    ASSERT_EQ(seventy.size(), 70u);
    // 62 single bytes, then a double-byte character across the 63rd and 64th byte.
    const std::string split = "http://a/" + std::string(53, 'y') + "\x93\xfa" + std::string(10, 'z');
    struct Case
    {
        std::string url;
        std::string label;
    };
    // The two rows of q sit on the limit: 63 bytes pass whole, 64 are cut to 63 with dots. In the
    // split row a cut at 63 would halve the double-byte character, so it is cut at 62. The doubled
    // ampersand is added by the label.
    const Case cases[] = {
        {seventy, "&3 " + seventy.substr(0, 63) + "..."},
        {std::string(63, 'q'), "&3 " + std::string(63, 'q')},
        {std::string(64, 'q'), "&3 " + std::string(63, 'q') + "..."},
        {split, "&3 " + split.substr(0, 62) + "..."},
        {"http://a/?x=1&y=2", "&3 http://a/?x=1&&y=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUrlMenuLabel(3, c.url), c.label) << c.url;
}

TEST_F(FrameCommandTest, ChannelMenuFollowsTheKindOfTheCurrentWindow)
{
    ASSERT_TRUE(Start());
    QMenu* menu = TopMenu("ChannelMenu");
    ASSERT_NE(menu, nullptr);
    using V = std::vector<UINT>;
    struct Case
    {
        const char* name;
        V ids;
    };
    // The first row is the full menu. The "+" channel has no kick, mode, topic or dialog entries,
    // a DCC chat gets its raw and line feed switches, and a plain nickname keeps only what makes
    // sense with one person. The console is left with the log switch.
    const Case cases[] = {
        {"#modes",
         {ID_TOGGLE_CHANNEL_LOG, 0, ID_UPDATE_NAMES, ID_AUTO_JOIN_HERE, ID_SET_CHANNEL_ALIAS,
          ID_RESERVE_CHANNEL_NUMBER, 0, ID_PART_HERE, ID_KICK_HERE, 0, ID_INVITE_HERE, ID_MODE_HERE,
          ID_TOPIC_HERE, ID_ACTION_HERE, 0, ID_CHANNEL_DIALOG}},
        {"+plain",
         {ID_TOGGLE_CHANNEL_LOG, 0, ID_UPDATE_NAMES, ID_AUTO_JOIN_HERE, ID_SET_CHANNEL_ALIAS,
          ID_RESERVE_CHANNEL_NUMBER, 0, ID_PART_HERE, 0, ID_INVITE_HERE, ID_ACTION_HERE}},
        {"=bob",
         {ID_TOGGLE_CHANNEL_LOG, 0, ID_PART_HERE, 0, ID_DCC_RAW_RECEIVE, ID_DCC_RAW_SEND,
          ID_DCC_LINE_FEED}},
        {"alice",
         {ID_TOGGLE_CHANNEL_LOG, 0, ID_RESERVE_CHANNEL_NUMBER, 0, ID_PART_HERE, 0, ID_ACTION_HERE}},
        {"*Console*", {ID_TOGGLE_CHANNEL_LOG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "*Console*")
            doc->SetCurrentChannel(doc->GetConsoleChannel());
        else
            OpenWindow(c.name);
        // Read without aboutToShow: the menu is rebuilt when the current window changes. The check
        // marks are another matter and are set only when it opens, as below.
        EXPECT_EQ(Ids(menu), c.ids);
    }
    // The texts come from the string table; a DCC chat's switches show their state.
    OpenWindow("=bob");
    const QList<QAction*> items = menu->actions();
    EXPECT_EQ(items.back()->text(), QString::fromUtf8("改行文字を\\nに(&F)"));
    emit menu->aboutToShow();
    EXPECT_TRUE(items.back()->isCheckable());
    EXPECT_TRUE(items.back()->isChecked());
    // The entry before the last is the raw send switch, which starts off, while the line feed
    // switch starts on.
    EXPECT_FALSE(items[items.size() - 2]->isChecked());
}

TEST_F(FrameCommandTest, ViewOptionsStoreIntoTheSettingAndTellTheViews)
{
    ASSERT_TRUE(Start());
    CHintRecorder hints(doc);
    struct Case
    {
        UINT id;
        int CSetting::*field;
        int value;
        int hint;
        int checked;
    };
    // In each pair detail comes first, so the list row starts from a stored 1 and cannot pass on a
    // default of 0. The icon rows are toggles: their expected values are worked out here, before
    // any command has run.
    const Case cases[] = {
        {ID_MEMBER_VIEW_DETAIL, &CSetting::MemberListViewModeStartPos, 1, VH_MEMBER_STYLE, 1},
        {ID_MEMBER_VIEW_LIST, &CSetting::MemberListViewModeStartPos, 0, VH_MEMBER_STYLE, 1},
        {ID_CHANNEL_VIEW_DETAIL, &CSetting::ChannelListViewModeStartPos, 1, VH_CHANNEL_STYLE, 1},
        {ID_CHANNEL_VIEW_LIST, &CSetting::ChannelListViewModeStartPos, 0, VH_CHANNEL_STYLE, 1},
        {ID_MEMBER_VIEW_ICONS, &CSetting::UseMemberIcon, !setting->UseMemberIcon, VH_MEMBER_STYLE, !setting->UseMemberIcon},
        {ID_CHANNEL_VIEW_ICONS, &CSetting::UseChannelIcon, !setting->UseChannelIcon, VH_CHANNEL_STYLE, !setting->UseChannelIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both records are reset for each row, so a mark or a hint left by the row before cannot
        // pass for this one's.
        setting->Changed = 0;
        hints.hints.clear();
        frame->OnCommand(c.id);
        EXPECT_EQ(setting->*c.field, c.value);
        EXPECT_EQ(setting->Changed, 1);
        ASSERT_FALSE(hints.hints.empty());
        EXPECT_EQ(hints.hints.back().code, c.hint);
        // The hint carries the setting it is about. Either style code may be the one that came, so
        // both are named to read it.
        EXPECT_EQ((hints.hints.back().hint.Get<VH_MEMBER_STYLE, VH_CHANNEL_STYLE>()), setting);
        EXPECT_EQ(frame->IsWindowCommandChecked(c.id), c.checked);
    }
    setting->UserViewSort = 303;
    EXPECT_EQ(frame->IsWindowCommandChecked(ID_MEMBER_SORT_FIRST + 3), 1);
    EXPECT_EQ(frame->IsWindowCommandChecked(ID_MEMBER_SORT_FIRST), 0);
    // A frame whose setting left the list offers none of them.
    CSetting stray;
    // The stray setting is not in the application's list, and that alone disables the commands.
    frame->SetSetting(&stray);
    for (const Case& c : cases)
        EXPECT_FALSE(frame->IsCommandEnabled(c.id)) << c.id;
    EXPECT_FALSE(frame->IsCommandEnabled(ID_MEMBER_SORT_FIRST));
    // Put back before the test ends: stray is a local and would be destroyed while the frame still
    // pointed to it.
    frame->SetSetting(setting);
}

TEST_F(FrameCommandTest, PaneRingGoesBothWays)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    const std::vector<QWidget*> ring{view, frame->m_pMemberView, frame->m_pChannelView, frame->m_pOtherView};
    const auto active = [&] { return frame->GetActivePane(); };
    edit->setFocus();
    ASSERT_EQ(active(), 0);
    for (int step = 1; step <= 4; ++step) {
        // Sent to whatever has the focus now, since each pane must pass the key on to the frame.
        // The step modulo 4 gives 1, 2, 3 and then 0 again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ControlModifier);
        EXPECT_EQ(active(), step % 4) << step;
    }
    for (int step = 1; step <= 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
        // Backwards the first step wraps from 0 to 3, then 2, 1 and 0.
        EXPECT_EQ(active(), (4 - step) % 4) << step;
    }
    // Coming round to pane 0 gives the focus to the input line inside it, not to the view.
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Alt+Right goes to the member view.
    QTest::keyClick(edit, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(active(), 1);
}

TEST_F(FrameCommandTest, SwitchesFlipAndTheHitDialogRunsBetweenItsHints)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    const int log = w->m_bLogSave;
    frame->OnCommand(ID_TOGGLE_CHANNEL_LOG);
    EXPECT_EQ(w->m_bLogSave, !log);
    EXPECT_EQ(frame->IsWindowCommandChecked(ID_TOGGLE_CHANNEL_LOG), !log);
    const bool bar = frame->m_pStatusBar->isVisible();
    frame->OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_EQ(frame->m_pStatusBar->isVisible(), !bar);
    // Hiding the menu bar is a view state: the setting is not marked for saving.
    setting->Changed = 0;
    frame->OnCommand(ID_SHOW_MENU);
    EXPECT_EQ(setting->UseSystemMenu, 1);
    EXPECT_EQ(setting->Changed, 0);
    ASSERT_TRUE(frame->GetHiddenMenu());
    // The copy in the window menu carries the current window's Channel menu too.
    const QMenu* copy = nullptr;
    // The copy is a separate menu of the same name, so it is looked up under the hidden menu and
    // not under the menu bar.
    for (const QMenu* m : frame->GetHiddenMenu()->findChildren<QMenu*>(QStringLiteral("ChannelMenu")))
        copy = m;
    ASSERT_NE(copy, nullptr);
    // The full list for a "#" channel, separators included.
    EXPECT_EQ(Ids(copy).size(), 16u);
    frame->OnCommand(ID_SHOW_MENU);
    EXPECT_EQ(setting->UseSystemMenu, 0);
    EXPECT_FALSE(frame->GetHiddenMenu());

    // Made only now, so the hints of the switches above are not recorded.
    CHintRecorder hints(doc);
    std::vector<int> codesWhileOpen;
    CDialogWatcher<CKeywordHitDlg> dialogs([&](CKeywordHitDlg* dlg) {
        // The codes are taken while the dialog is open: by then only the refresh has gone out. The
        // hit change follows when it closes, and OnCommand returns after that.
        codesWhileOpen = hints.Codes();
        dlg->reject();
    });
    frame->OnCommand(ID_SHOW_KEYWORD_HITS);
    EXPECT_EQ(dialogs.Count(), 1);
    EXPECT_EQ(codesWhileOpen, std::vector<int>{VH_REFRESH});
    ASSERT_FALSE(hints.hints.empty());
    EXPECT_EQ(hints.hints.back().code, VH_HITS_CHANGED);
    EXPECT_EQ(hints.hints.back().hint.Get<VH_HITS_CHANGED>(), 0);
}

TEST_F(FrameCommandTest, KeyboardMovesASplitterBarAndEscapePutsItBack)
{
    ASSERT_TRUE(Start());
    CLayoutSplitterWnd* left = frame->m_pLeftSplitter;
    // The bar is about to move up by 33, so the upper pane must first have been laid out with
    // enough room.
    ASSERT_TRUE(PumpUntil([&] { return left->sizes().value(0) > 100; }, 2000));
    const QList<int> before = left->sizes();
    edit->setFocus();
    frame->OnCommand(ID_MOVE_SPLITTER_MAIN_SUB);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    // An arrow moves the bar by 16, with Ctrl by 1: 16 + 16 + 1 makes the 33 expected below.
    QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
    // The keys moved the bar, not the input line's history.
    EXPECT_EQ(left->sizes().value(0), before[0] - 33);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(left->sizes(), before);

    // Escape ended the first move, so a new one has to be started. Return ends this one and keeps
    // the place.
    frame->OnCommand(ID_MOVE_SPLITTER_MAIN_SUB);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    // Moving down takes the 16 from the lower pane. After the resize that pane still has the same
    // size, so the upper one takes up the difference.
    EXPECT_EQ(left->sizes().value(1), before[1] - 16);
    // The reached place is kept when the window changes size.
    frame->resize(660, 520);
    ASSERT_TRUE(PumpUntil([&] { return left->height() > 0 && left->sizes().value(1) == before[1] - 16; }, 2000))
        << left->sizes().value(1);
}

TEST_F(FrameCommandTest, IconsChangeOnlyForAnIcoFileAndReportTheChangeOnce)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString ico = dir.filePath(QStringLiteral("face.ico"));
    ASSERT_TRUE(image.save(ico, "ICO"));
    const QString png = dir.filePath(QStringLiteral("face.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    // The frame takes paths in Shift-JIS, as it does other text, so Qt's UTF-8 path is converted
    // first.
    const std::string icoPath = LocalPathToSjis(ico.toStdString());
    const std::string pngPath = LocalPathToSjis(png.toStdString());
    CHintRecorder hints(doc);
    struct Case
    {
        std::function<int()> call;
        int result;
        int hint; // 0: none
    };
    // The rows depend on each other, so their order matters. The PNG is refused, the icon is set,
    // setting it again changes nothing, resetting removes it, and a second reset finds nothing to
    // do. An unknown user is refused too. Only a real change returns 1 and sends a hint.
    const Case cases[] = {
        {[&] { return frame->SetChannelIcon("#a", pngPath); }, 0, 0},
        {[&] { return frame->SetChannelIcon("#a", icoPath); }, 1, VH_CHANNEL_SET},
        {[&] { return frame->SetChannelIcon("#a", icoPath); }, 0, 0},
        {[&] { return frame->ResetChannelIcon("#a"); }, 1, VH_CHANNEL_SET},
        {[&] { return frame->ResetChannelIcon("#a"); }, 0, 0},
        {[&] { return frame->SetUserIcon("nobody", icoPath); }, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        hints.Clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(hints.hints.empty() ? 0 : hints.hints.back().code, c.hint);
        if (c.hint == VH_CHANNEL_SET) {
            // The channel hint also says what changed: the icon, and of which channel.
            ASSERT_TRUE(hints.hints.back().line);
            EXPECT_EQ(hints.hints.back().line->kind, DL_ICON);
            EXPECT_EQ(hints.hints.back().line->target, "#a");
        }
    }
}

TEST_F(FrameCommandTest, FrameKeysComeBeforeTheInputLinesOwn)
{
    ASSERT_TRUE(Start(0, true));
    OpenWindow("#a");
    // Ctrl+Y would be the line's redo, Ctrl+Left its word move.
    CDialogWatcher<CKeywordHitDlg> dialogs([](CKeywordHitDlg* dlg) { dlg->reject(); });
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Count(), 1);
    ASSERT_EQ(app.m_settingList.GetCount(), 2);
    // Ctrl+Left switches between frames, so it needs a second one to go to.
    ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(1)));
    // Opening the other connection may bring its frame forward. The first has to be current again,
    // or the change below would prove nothing.
    frame->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return app.GetCurrentFrame() == frame; }));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return app.GetCurrentFrame() != frame; }));
    // The clipboard keys stay the line's.
    frame->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return frame->isActiveWindow(); }));
    edit->setFocus();
    edit->setText(QStringLiteral("xy"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xy"));
}

TEST_F(FrameCommandTest, TheDocumentsOwnCommandsReachItFromTheFrame)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannel* b = OpenWindow("#b");
    edit->setFocus();
    // Ctrl+digit: the window of that number, whichever is current.
    QTest::keyClick(edit, static_cast<Qt::Key>(Qt::Key_0 + a->GetNumber()), Qt::ControlModifier);
    EXPECT_EQ(doc->GetCurrentChannel(), a);
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(doc->GetCurrentChannel(), a);
    // Ctrl+Tab may have gone to another window; the auto-join entry acts on the current one, which
    // must be #b.
    doc->SetCurrentChannel(b);
    // The auto-join item's text says what it will do; choosing it toggles the channel.
    QMenu* channel = frame->findChild<QMenu*>(QStringLiteral("ChannelMenu"));
    ASSERT_NE(channel, nullptr);
    // The text is chosen when the menu opens, so the signal is sent before each reading.
    emit channel->aboutToShow();
    QAction* autoJoin = nullptr;
    for (QAction* act : channel->actions())
        if (act->data().toUInt() == ID_AUTO_JOIN_HERE)
            autoJoin = act;
    ASSERT_NE(autoJoin, nullptr);
    // The string table holds Shift-JIS, so the menu text is converted before comparing.
    EXPECT_EQ(QStringToSjis(autoJoin->text()), LoadString(IDS_AUTOJOIN_ADD));
    autoJoin->trigger();
    EXPECT_TRUE(setting->IsAutoJoinChannel("#b"));
    emit channel->aboutToShow();
    // The same action is read again: opening the menu renews its text without replacing the item.
    EXPECT_EQ(QStringToSjis(autoJoin->text()), LoadString(IDS_AUTOJOIN_REMOVE));
}

} // namespace
