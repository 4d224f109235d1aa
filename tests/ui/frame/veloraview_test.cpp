// The connection frame: current frame, placement on connect, and what closing it means.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "prefs/dialogs/ircsettingdlg.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/peers/ircpeers.h"
#include "tests/testutil.h"
#include "tests/ui/frame/splitterdrag.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/exitconfirmdlg.h"
#include "ui/frame/framestatusbar.h"
#include "ui/frame/layoutsplitter.h"
#include "ui/frame/veloraview.h"
#include "ui/frame/veloraview_windowcmds.h"
#include "ui/views/cmdview.h"

namespace {

class FrameTest : public ::testing::Test
{
protected:
    // Three unconnected frames: a, b and c.
    void OpenThree()
    {
        app.AddSetting("a", false);
        app.AddSetting("b", false);
        app.AddSetting("c", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(1)));
        ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(2)));
        frames.assign(app.m_frameList.begin(), app.m_frameList.end());
        ASSERT_EQ(frames.size(), 3u);
    }
    ScopedVeloraHome home;
    CTestApp app;
    std::vector<CVeloraView*> frames;
};

TEST_F(FrameTest, NewAndActivatedFramesBecomeCurrent)
{
    OpenThree();
    EXPECT_EQ(app.GetCurrentFrame(), frames[2]);
    frames[0]->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return app.GetCurrentFrame() == frames[0]; }));
    EXPECT_EQ(frames[0]->m_bActive, 1);
}

TEST_F(FrameTest, ClosingFramesHandsOnCurrentAndTheLastEndsTheProgram)
{
    OpenThree();
    frames[1]->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return app.GetCurrentFrame() == frames[1]; }));
    CDialogWatcher<QDialog> any([](QDialog* box) { box->reject(); });
    // Unconnected frames close without a question.
    frames[1]->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.size() == 2; }));
    EXPECT_EQ(app.GetCurrentFrame(), frames[0]);
    frames[0]->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.size() == 1; }));
    EXPECT_EQ(app.GetCurrentFrame(), frames[2]);
    EXPECT_EQ(app.m_nLastFrameClosed, 0);
    frames[2]->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.empty(); }));
    EXPECT_EQ(app.m_nLastFrameClosed, 1);
    EXPECT_EQ(app.GetCurrentFrame(), nullptr);
    EXPECT_EQ(any.Count(), 0);
}

TEST_F(FrameTest, ConnectedFrameAsksBeforeItCloses)
{
    app.AddSetting("net", true);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_EQ(app.m_frameList.size(), 1u);
    QPointer<CVeloraView> frame = app.m_frameList.front();
    ASSERT_EQ(frame->m_pSetting->Connected, 1);
    QString answer = QString::fromUtf8("キャンセル");
    QString asked;
    CDialogWatcher<CExitConfirmDlg> watcher([&](CExitConfirmDlg* box) {
        asked = box->m_staticText->text();
        ClickButton(box, answer);
    });
    frame->close();
    EXPECT_EQ(asked, QString::fromUtf8("netを終了しますか?"));
    ASSERT_TRUE(PumpPosted());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());

    answer = QString::fromUtf8("ICON化する");
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return frame && frame->IsIconic(); }));
    EXPECT_EQ(app.m_frameList.size(), 1u);

    answer = QStringLiteral("OK");
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    EXPECT_EQ(watcher.Count(), 3);
    EXPECT_EQ(app.m_settingList.GetAt(0)->Connected, 0);
    EXPECT_EQ(app.m_nLastFrameClosed, 1);
}

TEST_F(FrameTest, ConnectNeedsServerPortNickAndName)
{
    app.AddSetting("x", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    CSetting* s = f->m_pSetting;
    struct Case
    {
        const char* host;
        int port;
        const char* nick;
        const char* real;
        bool complete;
    } cases[] = {
        {"irc.example", 6667, "n", "r", true}, {"", 6667, "n", "r", false},  {"irc.example", 0, "n", "r", false},
        {"irc.example", 6667, "", "r", false}, {"irc.example", 6667, "n", "", false},
    };
    for (const auto& c : cases) {
        s->HostName = c.host;
        s->Port = c.port;
        s->Nick = c.nick;
        s->RealName = c.real;
        EXPECT_EQ(f->HasConnectSettings(), c.complete) << c.host << ":" << c.port << " " << c.nick << " " << c.real;
    }
    // Connecting an incomplete setting says what is missing, opens the IRC settings dialog,
    // where the user gives the nick, and connects nothing.
    s->RealName = "r";
    s->Nick.clear();
    QString told;
    bool closeFrame = false;
    CDialogWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        told = box->text();
        if (closeFrame)
            f->close();
        else
            box->accept();
    });
    CDialogWatcher<CIrcSettingDlg> settings([&](CIrcSettingDlg* dlg) {
        QTest::keyClicks(dlg->m_fields.m_pNick, QStringLiteral("given"));
        QTest::mouseClick(FindControl<QPushButton>(dlg, IDOK), Qt::LeftButton);
    });
    f->Connect();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("接続に必要な情報"))) << told.toStdString();
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(s->Nick, "given");
    EXPECT_TRUE(f->HasConnectSettings());
    EXPECT_EQ(s->Connected, 0);
    EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_DISCONNECTED);

    // The frame closed while the box is up: no dialog follows for it.
    s->Nick.clear();
    s->EventSwitch.bEXITHideConfirmExitDialog = 1;
    closeFrame = true;
    QPointer<CVeloraView> gone(f);
    f->Connect();
    ASSERT_TRUE(PumpUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(watcher.Count(), 2);
    EXPECT_EQ(settings.Count(), 1);
}

TEST_F(FrameTest, ConnectAppliesTheStoredPlacement)
{
    CSetting* s = app.AddSetting("big", false);
    s->ShowCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->Connect();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(s->Connected, 1);
    EXPECT_EQ(s->PlacementApplied, 1);
    EXPECT_EQ(f->m_pConnectSetting, s);
    EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_CONNECTING);
}

TEST_F(FrameTest, ApplyFontTakesTheSettingsFontAndTellsTheViews)
{
    CSetting* s = app.AddSetting("f", false);
    std::snprintf(s->Font.lfFaceName, LF_FACESIZE, "%s", "Monospace");
    s->Font.lfHeight = -14;
    s->Font.lfWeight = 700;
    s->Font.lfItalic = 1;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    EXPECT_EQ(f->m_bHasFont, 1);
    EXPECT_EQ(f->m_font.family(), QStringLiteral("Monospace"));
    EXPECT_EQ(f->m_font.pixelSize(), 14);
    EXPECT_EQ(f->m_font.weight(), QFont::Bold);
    EXPECT_TRUE(f->m_font.italic());
    CHintRecorder views(f->GetActiveDocument());
    f->ApplyFont();
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_FONT, VH_RESIZE}));
    EXPECT_EQ(views.hints[0].hint.Get<VH_FONT>(), &f->m_font);
}

TEST_F(FrameTest, UrlMenuOffersTheTenNewestDistinctUrls)
{
    app.AddSetting("u", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraDoc* doc = app.m_frameList.front()->GetActiveDocument();
    // Twelve URLs, the fifth and the eleventh equal.
    for (int i = 0; i < 12; ++i)
        doc->AddUrl("http://h" + std::to_string(i == 10 ? 4 : i) + ".example/");
    CStringList expected;
    for (int i : {11, 4, 9, 8, 7, 6, 5, 3, 2, 1})
        expected.push_back("http://h" + std::to_string(i) + ".example/");
    EXPECT_EQ(doc->GetUrlMenu(), expected);
}

int Cur(CLayoutSplitterWnd* s, int i)
{
    int cur = 0, min = 0;
    if (s->GetRowCount() > 1)
        s->GetRowInfo(i, cur, min);
    else
        s->GetColumnInfo(i, cur, min);
    return cur;
}

TEST_F(FrameTest, EnlargingKeepsTheMemberColumnAndTheLowerPanes)
{
    CSetting* s = app.AddSetting("big", false);
    s->Width = 600;
    s->Height = 400;
    s->MemberViewX = 120;
    s->OtherViewY = 80;
    s->ChannelViewY = 90;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->ApplyLayout();
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    EXPECT_EQ(Cur(f->m_pOuterSplitter, 1), 120);
    const int cmdView = Cur(f->m_pLeftSplitter, 0);
    const int memberView = Cur(f->m_pRightSplitter, 0);
    f->resize(800, 600);
    EXPECT_TRUE(PumpUntil([&] {
        return f->width() == 800 && f->height() == 600 && Cur(f->m_pLeftSplitter, 0) == cmdView + 200 &&
               Cur(f->m_pRightSplitter, 0) == memberView + 200;
    }));
    EXPECT_EQ(Cur(f->m_pOuterSplitter, 1), 120);
    EXPECT_EQ(Cur(f->m_pLeftSplitter, 1), 80);
    EXPECT_EQ(Cur(f->m_pRightSplitter, 1), 90);
    EXPECT_EQ(Cur(f->m_pLeftSplitter, 0), cmdView + 200);
    EXPECT_EQ(Cur(f->m_pRightSplitter, 0), memberView + 200);
    // Tracking is on: the setting follows the window's size.
    EXPECT_EQ(s->Width, 800);
    EXPECT_EQ(s->Height, 600);
}

TEST_F(FrameTest, DraggedSizesAreSavedAndComeBackInTheNextFrame)
{
    CSetting* s = app.AddSetting("drag", false);
    s->Width = 600;
    s->Height = 400;
    s->MemberViewX = 100;
    s->OtherViewY = 100;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> f = app.m_frameList.front();
    f->ApplyLayout();
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    DragBar(f->m_pOuterSplitter, -40);
    DragBar(f->m_pLeftSplitter, -30);
    const int member = Cur(f->m_pOuterSplitter, 1);
    const int other = Cur(f->m_pLeftSplitter, 1);
    ASSERT_EQ(member, 140);
    ASSERT_EQ(other, 130);
    f->resize(700, 500);
    ASSERT_TRUE(PumpUntil([&] { return f->width() == 700 && f->height() == 500; }));
    EXPECT_EQ(Cur(f->m_pOuterSplitter, 1), member);
    EXPECT_EQ(Cur(f->m_pLeftSplitter, 1), other);

    // Kept open by a second frame, so closing the first does not end the program.
    ASSERT_TRUE(app.OpenConnection(app.m_settingList.DefaultSetting));
    f->close();
    ASSERT_TRUE(PumpUntil([&] { return f.isNull(); }));
    EXPECT_EQ(s->MemberViewX, member);
    EXPECT_EQ(s->OtherViewY, other);
    EXPECT_EQ(s->Width, 700);
    EXPECT_EQ(app.m_settingList.DefaultSetting->MemberViewX, member);
    EXPECT_EQ(s->Changed, 1);

    ASSERT_TRUE(app.OpenConnection(s));
    CVeloraView* again = app.m_frameList.back();
    again->ApplyLayout();
    // Shown at the stored size.
    ASSERT_TRUE(PumpUntil([&] { return again->isVisible() && again->width() == 700 && again->height() == 500; }));
    EXPECT_EQ(Cur(again->m_pOuterSplitter, 1), member);
    EXPECT_EQ(Cur(again->m_pLeftSplitter, 1), other);
}

TEST_F(FrameTest, StatusBarShowsTheClockAndAway)
{
    CSilentListener server;
    CSetting* s = app.AddSetting("away", false);
    s->Port = server.Port();
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->m_clock = [&] { return app.m_timeStart + 5 * 3600 + 7 * 60; };
    f->m_pStatusBar->Refresh();
    const QString clock = f->m_pStatusBar->GetPaneText(ID_INDICATOR_CLOCK);
    EXPECT_TRUE(clock.endsWith(QStringLiteral("(05:07)"))) << clock.toStdString();
    EXPECT_EQ(clock.size(), 12);
    EXPECT_EQ(f->m_pStatusBar->GetPaneText(ID_INDICATOR_AWAY), QString());

    f->Connect();
    ASSERT_TRUE(PumpUntil([&] { return f->GetActiveDocument()->GetConnectionState() == DOCSTATE_CONNECTED; }));
    f->GetActiveDocument()->GetSession()->SetAway(1);
    ASSERT_TRUE(PumpUntil([&] { return f->m_pStatusBar->GetPaneText(ID_INDICATOR_AWAY) == QStringLiteral("AWAY"); },
                          2500));
    f->GetActiveDocument()->GetSession()->SetAway(0);
    f->m_pStatusBar->Refresh();
    EXPECT_EQ(f->m_pStatusBar->GetPaneText(ID_INDICATOR_AWAY), QString());
}

TEST_F(FrameTest, HiddenMenuOpensFromTheKeyboardAndTheStatusBar)
{
    CSetting* s = app.AddSetting("menu", false);
    s->UseSystemMenu = 1;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->ApplyLayout();
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    EXPECT_FALSE(f->menuBar()->isVisible());
    QMenu* system = f->GetHiddenMenu();
    ASSERT_NE(system, nullptr);

    // Alt+Space, wherever the focus is inside the frame.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
    QWidget* inside = f->m_pCmdView->GetCurrentWindow() ? static_cast<QWidget*>(f->m_pCmdView->GetCurrentWindow()) : f->m_pCmdView;
    QApplication::sendEvent(inside, &key);
    ASSERT_TRUE(PumpUntil([&] { return system->isVisible(); }));
    system->hide();

    // A right click on the status bar.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), f->m_pStatusBar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f->m_pStatusBar, &click);
    ASSERT_TRUE(PumpUntil([&] { return system->isVisible(); }));

    // The copy of the menu has its items enabled as the frame says.
    QMenu* copy = nullptr;
    QAction* showMenu = nullptr;
    for (QAction* a : system->actions()) {
        if (a->menu())
            copy = a->menu();
        if (a->data().toUInt() == ID_SHOW_MENU)
            showMenu = a;
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(showMenu, nullptr);
    EXPECT_EQ(showMenu->text(), QString::fromUtf8("メニューを表示する(&O)"));
    // The copy holds the main menu's popups; the connection items are in the first.
    ASSERT_FALSE(copy->actions().isEmpty());
    copy = copy->actions().front()->menu();
    ASSERT_NE(copy, nullptr);
    copy->popup(system->geometry().topRight());
    ASSERT_TRUE(PumpUntil([&] { return copy->isVisible(); }));
    QAction* connectItem = nullptr;
    for (QAction* a : copy->actions()) {
        if (a->data().toUInt() == ID_CONNECT)
            connectItem = a;
        if (a->data().toUInt() == ID_FORCE_DISCONNECT)
            EXPECT_FALSE(a->isEnabled());
    }
    ASSERT_NE(connectItem, nullptr);
    EXPECT_TRUE(connectItem->isEnabled());
    connectItem->trigger();
    EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_CONNECTING);
    copy->hide();

    showMenu->trigger();
    ASSERT_TRUE(PumpUntil([&] { return f->GetHiddenMenu() == nullptr; }));
    EXPECT_TRUE(f->menuBar()->isVisible());
    EXPECT_EQ(s->UseSystemMenu, 0);
    // With the menu bar back, Alt+Space opens nothing of the frame's.
    QApplication::sendEvent(f, &key);
    EXPECT_EQ(f->GetHiddenMenu(), nullptr);
}

// Whether the status bar shows is kept when a frame closes and taken by the next one.
TEST_F(FrameTest, TheStatusBarsStateIsKeptForTheNextFrame)
{
    app.AddSetting("a", false);
    app.AddSetting("b", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> first = app.m_frameList.front();
    ASSERT_TRUE(first->statusBar()->isVisibleTo(first));
    first->OnCommand(ID_VIEW_STATUS_BAR);
    ASSERT_FALSE(first->statusBar()->isVisibleTo(first));
    ASSERT_TRUE(app.OpenConnection(app.m_settingList.GetAt(1)));
    first->close();
    ASSERT_TRUE(PumpUntil([&] { return first.isNull(); }));
    CSetting* s = app.m_settingList.GetAt(0);
    ASSERT_TRUE(app.OpenConnection(s));
    CVeloraView* next = app.m_frameList.back();
    EXPECT_FALSE(next->statusBar()->isVisibleTo(next));
    next->OnCommand(ID_VIEW_STATUS_BAR);
    next->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.size() == 1; }));
    ASSERT_TRUE(app.OpenConnection(s));
    EXPECT_TRUE(app.m_frameList.back()->statusBar()->isVisibleTo(app.m_frameList.back()));
}

TEST_F(FrameTest, FlashingInvertsTheCaptionUntilStopped)
{
    app.AddSetting("flash", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    // The document's title may change meanwhile (the connection state): the normal caption is
    // always the one it makes.
    const auto normal = [f] {
        const std::string title = f->GetActiveDocument()->GetTitle();
        return title.empty() ? QStringLiteral("flash") : SjisToQString(title) + QStringLiteral(" - flash");
    };
    EXPECT_EQ(f->windowTitle(), normal());
    f->StartFlashingAlways();
    EXPECT_EQ(f->m_nFlashTimer, TIMER_FLASH);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("*** ") + normal() + QStringLiteral(" ***"));
    f->SendMessage(WM_TIMER, TIMER_FLASH);
    EXPECT_EQ(f->windowTitle(), normal());
    f->SendMessage(WM_TIMER, TIMER_FLASH);
    EXPECT_NE(f->windowTitle(), normal());
    f->StopFlashing();
    EXPECT_EQ(f->m_nFlashTimer, 0u);
    EXPECT_EQ(f->windowTitle(), normal());
}

TEST_F(FrameTest, MinimiseAndRestoreEachMarkTheIconicStateOnce)
{
    app.AddSetting("icon", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    EXPECT_EQ(f->m_bIconic, 0);
    f->showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return f->m_bIconic == 1; }));
    f->showNormal();
    ASSERT_TRUE(PumpUntil([&] { return f->m_bIconic == 0; }));
}

TEST_F(FrameTest, ClosingRemembersTheOpenChannels)
{
    CSetting* s = app.AddSetting("chan", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> f = app.m_frameList.front();
    CVeloraDoc* doc = f->GetActiveDocument();
    // Channels are worth remembering for their key or modes.
    doc->OpenChannelWindow("#open", "#open", 1)->m_strKey = "secret";
    doc->OpenChannelWindow("#gone", "#gone", 0)->m_strKey = "old";
    f->close();
    ASSERT_TRUE(PumpUntil([&] { return f.isNull(); }));
    ASSERT_NE(s->ChannelDB.Find("#open"), nullptr);
    std::string key;
    s->ChannelDB.GetKey("#open", key);
    EXPECT_EQ(key, "secret");
    EXPECT_EQ(s->ChannelDB.Find("#gone"), nullptr);
}

TEST_F(FrameTest, AFrameNeverShownKeepsTheStoredPaneSizes)
{
    CSetting* s = app.AddSetting("quiet", false);
    s->MemberViewX = 123;
    s->OtherViewY = 77;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    app.m_nCmdShow = SW_HIDE;
    ASSERT_TRUE(app.OpenConnection(s));
    QPointer<CVeloraView> f = app.m_frameList.back();
    ASSERT_FALSE(f->isVisible());
    f->close();
    ASSERT_TRUE(PumpUntil([&] { return f.isNull(); }));
    EXPECT_EQ(s->MemberViewX, 123);
    EXPECT_EQ(s->OtherViewY, 77);
    EXPECT_EQ(app.m_settingList.DefaultSetting->MemberViewX, 123);
}

TEST_F(FrameTest, TopMostFollowsTheSettingAndKeepsThePlace)
{
    CSetting* s = app.AddSetting("top", false);
    s->TopMost = 1;
    s->Left = 30;
    s->Top = 40;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->ApplyLayout();
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect before = f->geometry();
    s->TopMost = 0;
    f->ApplyTopMost();
    EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(PumpUntil([&] { return f->isVisible(); }));
    EXPECT_EQ(f->geometry(), before);
}

} // namespace
