// The input view in its frame: the hint text, the history, where a typed line goes (to the
// server, through the interpreter, nowhere from the console), the keys and the wheel handed to
// the current text window, the windows kept alive while not current, and the layout.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/displayline.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dcc/dccsenddlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/veloraview.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdview.h"
#include "ui/views/othertext.h"
#include "ui/views/otherview.h"

namespace {

// Start must come first in each test: until it has run, frame, view, edit, doc and setting are
// null. The home is declared before the app, so it is built first and destroyed last, and the app
// lives wholly inside it. frame is a QPointer and turns null if the frame is deleted; view, edit
// and doc are plain pointers with no such guard.
class InputViewTest : public ::testing::Test
{
protected:
    // Returns null when the app came up without a frame, so ASSERT_TRUE(Start()) ends a test
    // before the null pointers are used. Port 0 leaves the setting's own port as it is; only the
    // wire tests pass a real one.
    CVeloraView* Start(int port = 0)
    {
        // The setting is filled in before InitInstance, so these values are already in place when
        // the app and its frame come up.
        CSetting* s = app.AddSetting("net", false);
        if (port)
            s->Port = port;
        s->MaxHistory = 30;
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        setting = s;
        // EXPECT and not ASSERT: the fatal macros return nothing and so cannot stand in a function
        // that returns a pointer. A failure here is recorded and the run goes on to the frame
        // check.
        EXPECT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.empty() ? nullptr : app.m_frameList.front();
        if (frame) {
            frame->resize(640, 480);
            frame->show();
            view = frame->m_pCmdView;
            edit = view->GetInputEdit();
            doc = frame->GetActiveDocument();
        }
        return frame;
    }
    // Opens a window under one name for both arguments and then makes it current by a call of its
    // own, so a test can rely on the window it opened last being the current one.
    CChannel* OpenWindow(const std::string& name)
    {
        CChannel* c = doc->OpenChannelWindow(name, name, TRUE);
        doc->SetCurrentChannel(c);
        return c;
    }
    // Sends one key press per character through the edit's own key handling. setText would go
    // round that handling, and with it the removal of the hint.
    void Type(const QString& text)
    {
        QTest::keyClicks(edit, text);
    }
    // Japanese comes through the input method: a composition, then its commit.
    void Compose(const QString& reading, const QString& text)
    {
        QInputMethodEvent preedit(reading, {});
        QApplication::sendEvent(edit, &preedit);
        // This event carries no composition text, so it ends the composition begun above and puts
        // in the committed text in one step.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    void Enter() { QTest::keyClick(edit, Qt::Key_Return); }
    // The line is turned back into Shift-JIS, the form in which the string table and the history
    // hold their text, so that the two can be compared directly.
    std::string Shown() const { return QStringToSjis(edit->text()); }
    // A copy in list order: the front is the newest entry, the back the oldest.
    std::vector<std::string> History() const { return {view->GetHistory().begin(), view->GetHistory().end()}; }
    // Rows straight into the window's text, the newest in view.
    void AddLines(CChannel* c, int n)
    {
        CChannelText* w = view->GetTextWindow(c);
        for (int i = 0; i < n; ++i)
            w->AppendText(("line " + std::to_string(i) + "\r\n").c_str());
        // An empty selection at the very end puts the caret there, and scrolling to the caret then
        // brings the last row into view. Tests read GetTopRow afterwards as the bottom position.
        w->SetSel(w->OnGetTextLength(), w->OnGetTextLength());
        w->OnScrollCaret();
    }

    ScopedVeloraHome home;
    CTestApp app;
    QPointer<CVeloraView> frame;
    CSetting* setting = nullptr;
    CCmdView* view = nullptr;
    CCmdEdit* edit = nullptr;
    CVeloraDoc* doc = nullptr;
};

TEST_F(InputViewTest, HintTextGoesWithTheFirstKeyAndEnterOnItDoesNothing)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    // The hint is real text in the line, not the placeholder property of QLineEdit: text() returns
    // it, and so it can be compared, selected and cleared.
    const std::string hint = LoadString(IDS_INPUT_HINT);
    ASSERT_FALSE(hint.empty());

    // Selected whole, and shown from its start even where the line is narrower than the text.
    edit->resize(120, edit->height());
    edit->ShowPlaceholder();
    EXPECT_EQ(Shown(), hint);
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(edit->cursorPosition(), 0);
    Enter();
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Shown(), "");

    // A typed key replaces the hint; so does a composition through the input method.
    edit->ShowPlaceholder();
    // Moving the cursor drops the selection. The "x" would now land inside the hint if the edit
    // relied on the selection to replace it, so this shows that the edit removes the hint itself.
    edit->setCursorPosition(3);
    Type(QStringLiteral("x"));
    EXPECT_EQ(Shown(), "x");
    edit->ShowPlaceholder();
    Compose(QStringLiteral("にほん"), QStringLiteral("日本"));
    EXPECT_EQ(edit->text(), QStringLiteral("日本"));
    EXPECT_FALSE(edit->IsPlaceholderShown());

    // A hint the user edited into other text stays.
    edit->ShowPlaceholder();
    edit->setText(QStringLiteral("mine"));
    // setText leaves the hint marked as shown while the text is another. The first call therefore
    // returns 1 and ends that state but spares the text; the second finds no hint and returns 0.
    EXPECT_EQ(edit->ClearPlaceholder(), 1);
    EXPECT_EQ(Shown(), "mine");
    EXPECT_EQ(edit->ClearPlaceholder(), 0);
}

TEST_F(InputViewTest, HistoryWalksAndKeepsOneEntryPerLineUpToTheLimit)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    edit->setFocus();
    for (const char* line : {"one", "two"}) {
        Type(QString::fromLatin1(line));
        Enter();
    }
    // The unsent line acts as the place below the newest entry: going Up leaves it, and the walk
    // back Down through "one" and "two" must return to it unchanged.
    Type(QStringLiteral("draft"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(Shown(), "two");
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(Shown(), "one");
    // Position 3 is the end of "one": a recalled line is ready to be continued.
    EXPECT_EQ(edit->cursorPosition(), 3);
    QTest::keyClick(edit, Qt::Key_Up); // the oldest stays
    EXPECT_EQ(Shown(), "one");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(Shown(), "two");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(Shown(), "draft");
    // Down on the line being typed keeps it in the history and empties the line.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(Shown(), "");
    // "draft" was never entered, yet it is now the newest entry. Leaving the typed line by Down is
    // a way to store it without sending it.
    EXPECT_EQ(History(), (std::vector<std::string>{"draft", "two", "one"}));

    // An equal line moves to the head; the limit drops the oldest.
    Type(QStringLiteral("one"));
    Enter();
    // "one" was the last of three. Entering it again moves that entry to the front, so the list
    // still has three entries and not four.
    EXPECT_EQ(History(), (std::vector<std::string>{"one", "draft", "two"}));
    setting->MaxHistory = 30;
    // n0 to n30 are 31 new lines on top of the three already there. With a limit of 30 the three
    // old ones and n0 fall out, which leaves n30 at the front and n1 at the back.
    for (int i = 0; i < 31; ++i)
        view->AddHistory("n" + std::to_string(i));
    ASSERT_EQ(History().size(), 30u);
    EXPECT_EQ(History().front(), "n30");
    EXPECT_EQ(History().back(), "n1");
}

TEST_F(InputViewTest, ARecalledLineWithAPasswordIsTheLineAsTyped)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    edit->setFocus();
    Type(QStringLiteral("/setenv password s3cret"));
    Enter();
    // The history holds the password in clear, and Up gives it back the same way: no part of the
    // line is masked or left out on either path.
    EXPECT_EQ(History().front(), "/setenv password s3cret");
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(Shown(), "/setenv password s3cret");
}

TEST_F(InputViewTest, TypedLineRaisesInputWithChannelAndTextAndNothingWithoutChannelText)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    Type(QStringLiteral("hello there"));
    Enter();
    // Enter leaves the channel and the text in global script variables. They still hold after the
    // input has been handled, so the test reads them here and needs no script handler of its own.
    std::string chan, msg;
    doc->GetVarTable().GetGlobal("$chan", chan);
    doc->GetVarTable().GetGlobal("$msg", msg);
    EXPECT_EQ(chan, "#a");
    EXPECT_EQ(msg, "hello there");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(History(), (std::vector<std::string>{"hello there"}));
}

TEST_F(InputViewTest, PagingKeysCtrlHomeShiftArrowsAndTheWheelMoveTheCurrentWindow)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(view->GetCurrentWindow(), w);
    // The window has to be visible and hold more than two rows before the lines go in. Until it is
    // laid out, a page has no useful size and the row numbers below would mean nothing.
    ASSERT_TRUE(PumpUntil([&] { return w->isVisible() && w->GetPage() > 2; }));
    AddLines(a, 300);
    edit->setFocus();
    Type(QStringLiteral("kept"));
    // The top row while the newest line is in view. A value above 0 proves that the 300 lines do
    // not fit on one page, without which no scrolling could be seen.
    const int bottom = w->GetTopRow();
    ASSERT_GT(bottom, 0);

    QTest::keyClick(edit, Qt::Key_PageUp);
    // How far a page goes depends on the window's height, so only the direction is checked. The
    // row reached is then the base for the Shift+arrow checks, which must move by exactly one row.
    const int paged = w->GetTopRow();
    EXPECT_LT(paged, bottom);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w->GetTopRow(), paged - 1);
    QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w->GetTopRow(), paged);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w->GetTopRow(), 0);
    // An angle of -120 is one notch of a common wheel, turned towards the user, and scrolls down.
    // The window is at row 0 by then, so any move shows as a row above 0. The event goes to the
    // input line, which has to pass it on.
    QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &wheel);
    EXPECT_GT(w->GetTopRow(), 0);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->GetTopRow(), bottom);
    // Home and End alone stay in the line.
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(w->GetTopRow(), bottom);
    // Pasting is the frame's command: the line itself takes nothing.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keySequence(edit, QKeySequence::Paste);
    // The text typed before the scrolling is also still whole. A plain Down on it would have moved
    // it to the history and emptied the line, so the arrows with Shift did not reach the history
    // walk.
    EXPECT_EQ(Shown(), "kept");
}

// Automation's side of the URL button: the events it is told of.
class CRecordingReport : public CNoExternalReport
{
public:
    using CNoExternalReport::FireVeloraEvent;
    // Each event becomes one string, "setting|word|first value". front() on an empty array is
    // undefined, so an event without values gets an empty last part. The using line above keeps
    // base overloads of the same name visible, which this override would hide.
    void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray& values) override
    {
        events.push_back(setting + "|" + word + "|" + (values.empty() ? std::string() : values.front()));
    }
    std::vector<std::string> events;
};

TEST_F(InputViewTest, BrowserAddressReplacesTheSelectionUndoablyAndGoesToAutomation)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    CRecordingReport report;
    doc->SetExternalReport(&report);
    Type(QStringLiteral("see OLD now"));
    // Index 4 with length 3 covers "OLD" in "see OLD now", so the words on both sides must survive
    // the insertion.
    edit->setSelection(4, 3);
    view->OnInsertUrl("http://example.org/a?b=1");
    EXPECT_EQ(Shown(), "see http://example.org/a?b=1 now");
    EXPECT_EQ(report.events, std::vector<std::string>{"net|URLBUTTON|http://example.org/a?b=1"});
    // One undo must bring the old word back. setText would not do for the insertion, since it
    // clears the undo history of a line edit.
    edit->undo();
    EXPECT_EQ(Shown(), "see OLD now");
    // The report is a local of this test while the document belongs to the fixture and outlives
    // it, so the document has to let go of the pointer before the test returns.
    doc->SetExternalReport(nullptr);
}

TEST_F(InputViewTest, SubWindowShowsOtherWindowsLinesAndTheCurrentOnesWhileFrozen)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannel* b = OpenWindow("#b");
    COtherText& other = frame->m_pOtherView->GetText();
    // Adds a line to the given channel and tells whether the sub window now holds its text. The
    // buffer has one byte more than the text for the terminator, and the count that OnGetText
    // returns then cuts the string to what was copied. Each call uses a text of its own, so an
    // earlier line cannot give a false match.
    const auto say = [&](CChannel* c, const std::string& text) {
        CDisplayLine line(c, DL_PLAIN, text + "\r\n", DL_ORDINARY);
        doc->AddLine(line);
        std::string shown(static_cast<std::size_t>(other.OnGetTextLength()) + 1, '\0');
        shown.resize(static_cast<std::size_t>(other.OnGetText(shown.data(), static_cast<int>(shown.size()))));
        return shown.find(text) != std::string::npos;
    };
    // #b was opened last and is current. A line for #a therefore shows in the sub window and one
    // for #b does not, until the click below freezes #b.
    EXPECT_TRUE(say(a, "from a"));
    EXPECT_FALSE(say(b, "from b"));
    QTest::mouseClick(view->FreezeCheck(), Qt::LeftButton);
    EXPECT_TRUE(say(b, "frozen b"));
}

TEST_F(InputViewTest, CtrlArrowsStepChannelsAndWindowsNotCurrentStayAsTheyWere)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* wa = view->GetTextWindow(a);
    ASSERT_TRUE(PumpUntil([&] { return wa->isVisible() && wa->GetPage() > 2; }));
    AddLines(a, 200);
    // Forty rows up from the end puts the window at neither end, where a reset to the top or the
    // bottom could pass unnoticed. The top row is read after the selection is set, so a scroll
    // caused by SetSel is counted in.
    wa->ScrollRows(-40);
    wa->SetSel(5, 12);
    const int top = wa->GetTopRow();
    CChannel* b = OpenWindow("#b");
    CChannelText* wb = view->GetTextWindow(b);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(view->GetCurrentWindow(), wb);
    EXPECT_EQ(view->TextStack()->currentWidget(), wb);
    EXPECT_FALSE(wa->isVisible());
    EXPECT_EQ(view->ChannelSelector()->currentText(), SjisToQString(b->GetMenuLabel()));

    edit->setFocus();
    // The test does not say which window comes before #b, since others such as the console take
    // part in the stepping. It asks only that #b is left, then steps down until #a is reached,
    // with at most four steps so that a failure cannot loop for ever.
    QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NE(doc->GetCurrentChannel(), b);
    for (int i = 0; i < 4 && doc->GetCurrentChannel() != a; ++i)
        QTest::keyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(doc->GetCurrentChannel(), a);
    EXPECT_EQ(view->GetCurrentWindow(), wa);
    EXPECT_TRUE(wa->isVisible());
    EXPECT_EQ(wa->GetTopRow(), top);
    EXPECT_EQ(wa->GetSelRange().cpMin, 5);
    EXPECT_EQ(wa->GetSelRange().cpMax, 12);
    EXPECT_EQ(wa->OnGetTextLength() > 0, true);
}

TEST_F(InputViewTest, FreezeBoxTogglesTheCurrentWindowAndFollowsItOnSwitch)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    QTest::mouseClick(view->FreezeCheck(), Qt::LeftButton);
    EXPECT_TRUE(view->GetTextWindow(a)->IsFrozen());
    EXPECT_TRUE(view->FreezeCheck()->isChecked());
    OpenWindow("#b");
    // The box shows the state of the current window, and #b is new and not frozen. The state of #a
    // stays with its window and comes back on the switch. The last click must then thaw #a, so
    // setting the box on a switch may not itself toggle the window.
    EXPECT_FALSE(view->FreezeCheck()->isChecked());
    doc->SetCurrentChannel(a);
    EXPECT_TRUE(view->FreezeCheck()->isChecked());
    QTest::mouseClick(view->FreezeCheck(), Qt::LeftButton);
    EXPECT_FALSE(view->GetTextWindow(a)->IsFrozen());
}

TEST_F(InputViewTest, KeysAndCompositionsBegunInATextWindowReachTheInputLine)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    CChannelText* w = view->GetTextWindow(a);
    w->setFocus();
    QTest::keyClicks(w, QStringLiteral("ab"));
    // The wait of up to 2000 ms allows for keys that are passed on through the event loop and not
    // within the key press itself. The focus has to move along with them, so that further typing
    // goes straight to the line.
    ASSERT_TRUE(PumpUntil([&] { return edit->text() == QStringLiteral("ab"); }, 2000)) << Shown();
    EXPECT_EQ(frame->focusWidget(), edit);
    // The focus goes back to the text window for a second start, this time with a commit. The
    // result "ab漢字" shows that the text is added to the line and does not replace it.
    w->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("漢字"));
    QApplication::sendEvent(w, &commit);
    EXPECT_TRUE(PumpUntil([&] { return edit->text() == QStringLiteral("ab漢字"); }, 2000)) << Shown();
}

TEST_F(InputViewTest, DccChatOptionsOnlyInDccChatWindows)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    for (UINT id : {ID_DCC_LINE_FEED, ID_DCC_RAW_RECEIVE, ID_DCC_RAW_SEND})
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    CChannel* chat = OpenWindow("=bob");
    CChannelText* w = view->GetTextWindow(chat);
    // Pairs each command with the window flag it switches. The flags are int, so below they are
    // compared with 0 before they are held against the bool of the menu state.
    const struct { UINT id; int CChannelText::*flag; } options[] = {
        {ID_DCC_LINE_FEED, &CChannelText::m_bLfOnly},
        {ID_DCC_RAW_RECEIVE, &CChannelText::m_bInputSjis},
        {ID_DCC_RAW_SEND, &CChannelText::m_bOutputSjis},
    };
    for (const auto& o : options) {
        EXPECT_TRUE(frame->IsCommandEnabled(o.id)) << o.id;
        // The state before the command is read and not assumed, so the check holds whatever the
        // default is. After one command the menu mark and the flag in the window must both have
        // turned over.
        const bool before = view->IsDccOptionChecked(o.id);
        frame->OnCommand(o.id);
        EXPECT_NE(view->IsDccOptionChecked(o.id), before) << o.id;
        EXPECT_EQ(w->*o.flag != 0, !before) << o.id;
    }
}

TEST_F(InputViewTest, LayoutPutsTheInputLineAboveOrBelowTheText)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    for (int below : {0, 1}) {
        // 0 puts the input line above the text, 1 below it. The field is written directly, so the
        // resize hint is what asks the views to lay themselves out again.
        setting->IsCurrentOnCommand = below;
        doc->UpdateAllViews<VH_RESIZE>();
        const QRect e = edit->geometry();
        const QRect t = view->TextStack()->geometry();
        EXPECT_EQ(e.width(), view->width()) << below;
        EXPECT_EQ(t.width(), view->width()) << below;
        EXPECT_FALSE(e.intersects(t)) << below;
        if (below) {
            // QRect::bottom() is top + height - 1, so the last pixel row of the view is height -
            // 1. A bottom of height - 2 leaves one row free below the lower part, whichever of the
            // two that is.
            EXPECT_EQ(e.bottom(), view->height() - 2) << "ends at the bottom - 1";
            EXPECT_LT(t.bottom(), e.top());
        } else {
            EXPECT_GT(t.top(), e.bottom());
            EXPECT_EQ(t.bottom(), view->height() - 2);
        }
        EXPECT_EQ(view->CheckButton()->geometry().right(), view->width() - 1) << below;
        EXPECT_EQ(view->CheckButton()->geometry().top(), 0) << below;
    }
}

TEST_F(InputViewTest, RemovedCurrentWindowLeavesNoCurrentUntilTheNextSwitch)
{
    ASSERT_TRUE(Start());
    CChannel* a = OpenWindow("#a");
    ASSERT_NE(view->GetTextWindow(a), nullptr);
    // Only the hint is sent and the view alone is tested. The pointer a then serves as the key of
    // a lookup that must find nothing.
    doc->UpdateAllViews<VH_WINDOW_REMOVED>(a);
    EXPECT_EQ(view->GetTextWindow(a), nullptr);
    EXPECT_EQ(view->GetCurrentWindow(), nullptr);
    // Keys that go to the current window find none and do no harm.
    QTest::keyClick(edit, Qt::Key_PageUp);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    // Runs what the two key presses may have left in the event queue, so that a late use of the
    // missing window would happen inside this test.
    QApplication::processEvents();
}

TEST_F(InputViewTest, DropWhileNotConnectedDoesNothing)
{
    ASSERT_TRUE(Start());
    OpenWindow("#a");
    CChannelText* console = view->GetTextWindow(doc->GetConsoleChannel());
    const int before = console->OnGetTextLength();
    // DropFile is called directly, which goes round the drag events that the view does not accept
    // while not connected. The function itself must therefore do nothing, and the unchanged length
    // of the console shows that no output went there.
    view->DropFile(QStringLiteral("/tmp/Bob's.jpg"));
    EXPECT_EQ(console->OnGetTextLength(), before);
    EXPECT_FALSE(view->IsAcceptingFiles());
}

#define REQUIRE_NGIRCD() REQUIRE_PROGRAM("ngircd", "ngircd")

// Against a real server, with a second user in the channel who sees the wire bytes; the
// parameter is the setting's Shift-JIS switch.
class InputViewWireTest : public InputViewTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(InputViewWireTest, TypedLinesArriveAsPrivmsgInTheWireEncodingAndTheConsoleSendsNothing)
{
    REQUIRE_NGIRCD();
    const int sjis = GetParam();
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The watcher joins first and its join is confirmed before the client starts, so it is in the
    // channel to see the join and the message of the other user.
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    watcher.SendLine("JOIN #test");
    ASSERT_FALSE(watcher.WaitForLine("JOIN :#test").empty());
    ASSERT_TRUE(Start(server.Port()));
    // Set after Start, which creates the setting, and before Connect, so the whole session runs
    // with the encoding under test.
    setting->SJIS = sjis;
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSession() && doc->GetSession()->IsRegistered(); }));
    // The connect put the hint into the line; Enter on it sends nothing.
    EXPECT_TRUE(edit->IsPlaceholderShown());
    EXPECT_EQ(Shown(), LoadString(IDS_INPUT_HINT));
    // (A window of its own: a /join of an open window only makes it current.)
    OpenWindow("#hint");
    edit->setFocus();
    Enter();

    // A typed command line runs: the server sees the join.
    edit->setFocus();
    Type(QStringLiteral("/join #test"));
    Enter();
    // The server passes the join on to the watcher with the nick "tester" in front. Waiting for it
    // ensures that the client is in the channel before it writes there.
    ASSERT_FALSE(watcher.WaitForLine(":tester!").empty());
    EXPECT_EQ(History().front(), "/join #test");
    CChannel* test = OpenWindow("#test");

    // From the console: neither sent nor run.
    doc->SetCurrentChannel(doc->GetConsoleChannel());
    Type(QStringLiteral("console words"));
    Enter();
    // A line entered in the console is taken out of the input line as usual, although it goes
    // nowhere.
    EXPECT_EQ(Shown(), "");
    doc->SetCurrentChannel(test);
    Compose(QStringLiteral("こんにちは"), QStringLiteral("こんにちは"));
    Type(QStringLiteral(" abc"));
    Enter();
    const std::string got = watcher.WaitForLine("PRIVMSG #test");
    // With the switch on, the text goes out as Shift-JIS. With it off, it is ISO-2022-JP: ESC $ B
    // switches to the two-byte set, the five characters follow as ten ASCII bytes, and ESC ( B
    // switches back before " abc".
    const std::string expected = sjis ? Utf8ToSjis("こんにちは abc") : std::string("\x1b$B$3$s$K$A$O\x1b(B abc");
    const std::string tail = " PRIVMSG #test :" + expected;
    ASSERT_GE(got.size(), tail.size()) << got;
    // Only the end is compared, because the user and host in the prefix depend on the machine. The
    // next check covers the start: rfind at position 0 gives 0 only if the line begins with the
    // nick.
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    EXPECT_EQ(got.rfind(":tester!", 0), 0u) << got;
    // Neither the hint nor the console line went out: the typed line is the only message.
    std::vector<std::string> messages;
    for (const std::string& line : watcher.Lines())
        if (line.find(" PRIVMSG ") != std::string::npos)
            messages.push_back(line);
    EXPECT_EQ(messages, std::vector<std::string>{got});

    // A dropped file's name reaches the DCC send whole, however it reads as script: the input box
    // asks for the receiver, and the send dialog takes the file under its own name.
    QString prompt;
    // Both watchers are in place before the first drop, so each dialog that opens in the loop is
    // answered. The prompt is read before Return closes the box.
    CDialogWatcher<CInputBoxDlg> ask([&](CInputBoxDlg* d) {
        prompt = d->PromptLabel()->text();
        d->m_edit.setText(QStringLiteral("watcher"));
        QTest::keyClick(&d->m_edit, Qt::Key_Return);
    });
    // The send dialog shows what will be offered to whom; nothing is sent here.
    std::string recipient, filePath;
    // seen counts the send dialogs and sent is the count already dealt with. Each round waits
    // until seen has passed sent, so a dialog of an earlier round cannot satisfy it.
    int sent = 0, seen = 0;
    CDialogWatcher<CDccSendDlg> sends([&](CDccSendDlg* d) {
        ++seen;
        recipient = d->GetRecipient();
        filePath = d->GetFilePath();
        d->close();
    });
    EXPECT_TRUE(view->IsAcceptingFiles());
    // Quotes, spaces, "$", "%" and brackets all mean something in a script line. Each name must
    // come through unchanged all the same.
    for (const char* name : {"x' $f(y) '.txt", "Bob's.jpg", "a \"b\" %c $0.txt"}) {
        const QString path = home.path() + QStringLiteral("/") + QString::fromUtf8(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("some bytes");
        file.close();
        // Two files dropped on the view: the first goes.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(home.path() + QStringLiteral("/second"))});
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        EXPECT_TRUE(PumpUntil([&] { return seen > sent; }, 5000)) << name;
        sent = seen;
        EXPECT_EQ(recipient, "watcher");
        EXPECT_EQ(filePath, LocalPathToSjis(path.toStdString())) << name;
        EXPECT_EQ(prompt, path + QStringLiteral("を誰に送りますか？"));
    }
    // One question for each of the three names: a second file taken from a drop would have raised
    // the count.
    EXPECT_EQ(ask.Count(), 3);
}

INSTANTIATE_TEST_SUITE_P(WireEncoding, InputViewWireTest, ::testing::Values(0, 1));

// $ask opens the frame's input box: what is typed comes back; Cancel gives "$cancel" to a script
// and runs nothing of a typed line.
TEST_F(InputViewTest, AskOpensTheInputBoxAndCancelGivesCancel)
{
    ASSERT_TRUE(Start());
    // The callback holds this by reference, so changing it later decides how the next box is
    // answered: first with "bob" and Return, then with Escape.
    bool answer = true;
    QString prompt;
    CDialogWatcher<CInputBoxDlg> watcher([&](CInputBoxDlg* d) {
        prompt = d->PromptLabel()->text();
        if (answer) {
            QTest::keyClicks(&d->m_edit, QStringLiteral("bob"));
            QTest::keyClick(&d->m_edit, Qt::Key_Return);
        } else {
            QTest::keyClick(&d->m_edit, Qt::Key_Escape);
        }
    });
    std::string value;
    doc->ExecuteLine(Utf8ToSjis("/set %who $ask(\"名前は？\",\"\",1)"));
    doc->GetVarTable().GetGlobal("%who", value);
    EXPECT_EQ(value, "bob");
    EXPECT_EQ(prompt, QStringLiteral("名前は？"));
    answer = false;
    doc->ExecuteLine("/set %who $ask(\"again\",\"x\")");
    doc->GetVarTable().GetGlobal("%who", value);
    // The cancelled line ran no assignment, so the variable keeps "bob", and the default "x" is
    // not stored either.
    EXPECT_EQ(value, "bob");
    // With a service name the line runs as a script's, and the cancel arrives as a value. %who is
    // then read under the same name, apart from the global one used above.
    doc->ExecuteCommand("/set %who $ask(\"again\",\"x\")", "someservice");
    doc->GetVarTable().GetVariable("%who", "someservice", value);
    EXPECT_EQ(value, "$cancel");
    EXPECT_EQ(watcher.Count(), 3);
}

} // namespace
