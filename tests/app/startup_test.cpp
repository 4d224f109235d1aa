// Start-up, the frame list, moving between frames and closing all, driven as a user would.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <csignal>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/wizard/prefwizard.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"
#include "ui/dialogs/exitconfirmdlg.h"
#include "ui/frame/veloraview.h"

namespace {

// Runs the application object inside the test process and compares its frame list, settings and
// flags with what a user's action should leave. Settings are added before InitInstance, which
// chooses the frames from them. Dialogs run loops of their own, so the watchers that answer them
// are created before the call that may open one, and posted work is pumped before a count of zero
// proves anything. The frame tests also record the refresh hints sent to the documents that
// start-up opened. Two tests do without the fixture: one ends the real program with SIGTERM, the
// other follows settings through the registry and back.
std::vector<std::string> FrameNames(const CVeloraApp& app)
{
    std::vector<std::string> names;
    for (CVeloraView* f : app.m_frameList)
        names.push_back(f->m_pSetting ? f->m_pSetting->Name : "<none>");
    return names;
}

QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

// The home is declared first, so it exists before the application is built and outlasts it on
// destruction. The application is held by pointer so that a test can replace it.
class StartupTest : public ::testing::Test
{
protected:
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app = std::make_unique<CTestApp>();
};

TEST_F(StartupTest, NoSettingsOpensDefaultUnconnectedAndPostsTheSettingList)
{
    // The empty list offers the new-setting wizard once it is shown.
    CDialogWatcher<CPrefWizardSheetScript> wizard([](CPrefWizardSheetScript* w) { w->reject(); });
    // Neither check below expects -1, so both fail if the callback never ran.
    int rows = -1;
    int openFlag = -1;
    CDialogWatcher<CSettingListDlg> watcher([&](CSettingListDlg* d) {
        // The list stays open until the wizard shown from it has been answered. The row count read
        // after that also proves that a rejected wizard adds no setting.
        PumpUntil([&] { return wizard.Count() == 1; });
        rows = d->m_pList->count();
        openFlag = app->m_bSettingListOpen;
        d->reject();
    });
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_EQ(app->m_frameList.size(), 1u);
    CVeloraView* frame = app->m_frameList.front();
    EXPECT_EQ(frame->m_pSetting, app->m_settingList.DefaultSetting);
    EXPECT_EQ(app->GetCurrentFrame(), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->m_pSetting->Connected, 0);
    EXPECT_EQ(frame->windowTitle(), SjisToQString(frame->GetActiveDocument()->GetTitle()) + QStringLiteral(" - Default"));
    // The watcher's count shows that the list came up; the flag back at 0 shows that it has ended
    // as well.
    ASSERT_TRUE(PumpUntil([&] { return watcher.Count() == 1 && app->m_bSettingListOpen == 0; }));
    EXPECT_EQ(wizard.Count(), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(openFlag, 1);
    EXPECT_EQ(app->m_nCmdShow, SW_SHOWNORMAL);
    EXPECT_EQ(app->m_bAutomation, 0);
}

// The unmarked setting stands between the two marked ones, so the expected names prove both that
// it is passed over and that list order is kept.
TEST_F(StartupTest, SettingsMarkedToConnectOpenOneConnectedFrameEach)
{
    app->AddSetting("alpha", true);
    app->AddSetting("idle", false);
    app->AddSetting("beta", true);
    CDialogWatcher<CSettingListDlg> watcher([](CSettingListDlg* d) { d->reject(); });
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(FrameNames(*app), (std::vector<std::string>{"alpha", "beta"}));
    for (CVeloraView* f : app->m_frameList) {
        EXPECT_EQ(f->m_pSetting->Connected, 1);
        EXPECT_TRUE(f->isVisible());
        // The test has pumped no events since start-up, so the link is still being set up and not
        // yet connected.
        EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_CONNECTING);
        // The document's title (the connection state here), then the setting.
        EXPECT_EQ(f->windowTitle(), SjisToQString(f->GetActiveDocument()->GetTitle()) + QStringLiteral(" - ") +
                                        QString::fromStdString(f->m_pSetting->Name));
    }
    EXPECT_EQ(app->GetCurrentFrame(), app->m_frameList.back());
    // Start-up posts the setting list when it offers it.
    ASSERT_TRUE(PumpPosted());
    EXPECT_EQ(watcher.Count(), 0) << "the setting list is offered only when nothing opened";
}

struct CommandLineCase
{
    std::vector<const char*> args;
    std::vector<std::string> frames;
    // Expected of every frame in the case. It also decides whether the setting list is expected:
    // in these cases an unconnected frame is either the fallback, which offers the list, or the
    // result of -nowizard, which does not.
    bool connected;
};

TEST_F(StartupTest, CommandLineChoosesTheSettings)
{
    const CommandLineCase cases[] = {
        // Named settings connect whatever their case, in list order, and nothing else.
        {{"-connect", "B", "-CONNECT", "alpha"}, {"alpha", "b"}, true},
        // A dangling -connect names nothing: the connect-at-start switch decides.
        {{"-connect"}, {"auto"}, true},
        {{"C:\\some\\file.vel", "-Connect", "my net"}, {"My Net"}, true},
        // -nowizard: only the first setting, unconnected.
        {{"-nowizard"}, {"alpha"}, false},
        {{"-NoWizard", "-connect", "b"}, {"alpha"}, false},
        // A name that matches no setting: the first setting, unconnected.
        {{"-connect", "nothing"}, {"alpha"}, false},
    };
    for (const auto& c : cases) {
        // Each case adds the same four settings to a fresh application. The assignment builds the
        // new application before it destroys the old one, so two exist for a moment.
        app = std::make_unique<CTestApp>();
        app->AddSetting("alpha", false);
        app->AddSetting("b", false);
        app->AddSetting("auto", true);
        app->AddSetting("My Net", false);
        CDialogWatcher<CSettingListDlg> watcher([](CSettingListDlg* d) { d->reject(); });
        QStringList args;
        for (const char* a : c.args)
            args << QString::fromUtf8(a);
        ASSERT_TRUE(app->InitInstance(args));
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(FrameNames(*app), c.frames);
        for (CVeloraView* f : app->m_frameList)
            EXPECT_EQ(f->m_pSetting->Connected, c.connected ? 1 : 0);
        // Compared without case, since one of the cases spells the switch -NoWizard.
        const bool noWizard = args.contains(QStringLiteral("-nowizard"), Qt::CaseInsensitive);
        EXPECT_EQ(app->m_bNoWizard, noWizard ? 1 : 0);
        ASSERT_TRUE(PumpPosted());
        // The setting list comes only when start-up opened nothing itself and -nowizard is absent.
        EXPECT_EQ(watcher.Count(), (!c.connected && !noWizard) ? 1 : 0);
        // The list's modal call has to be over before the next round destroys the application it
        // runs in.
        PumpUntil([&] { return app->m_bSettingListOpen == 0; });
    }
}

// The last argument makes the setting incomplete. Being marked to connect still gets it the frame,
// but Connected stays 0.
TEST_F(StartupTest, IncompleteSettingOpensWithoutConnecting)
{
    app->AddSetting("half", true, false);
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_EQ(app->m_frameList.size(), 1u);
    CVeloraView* f = app->m_frameList.front();
    EXPECT_EQ(f->m_pSetting->Name, "half");
    EXPECT_EQ(f->m_pSetting->Connected, 0);
    EXPECT_TRUE(f->isVisible());
    ASSERT_TRUE(PumpPosted());
}

// The show command is set before InitInstance, which hands it to the settings it connects. "idle"
// opens no frame and so keeps SW_SHOWNORMAL. The application's own value has to survive start-up
// too.
TEST_F(StartupTest, StartedMinimisedWithoutActivationKeepsThatForConnectingSettings)
{
    CSetting* a = app->AddSetting("alpha", true);
    CSetting* b = app->AddSetting("beta", true);
    CSetting* idle = app->AddSetting("idle", false);
    app->m_nCmdShow = SW_SHOWMINNOACTIVE;
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(a->ShowCmd, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(b->ShowCmd, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(idle->ShowCmd, SW_SHOWNORMAL);
    for (CVeloraView* f : app->m_frameList)
        EXPECT_TRUE(f->IsIconic());
    EXPECT_EQ(app->m_nCmdShow, SW_SHOWMINNOACTIVE);
}

// With the same unconnected setting an ordinary start shows its frame and offers the setting list.
// Here the frame exists but stays hidden, and after the posted work has run no list has appeared.
TEST_F(StartupTest, AutomationStartShowsNothing)
{
    app->AddSetting("alpha", false);
    CDialogWatcher<CSettingListDlg> watcher([](CSettingListDlg* d) { d->reject(); });
    ASSERT_TRUE(app->InitInstance(Args({"-Automation"})));
    EXPECT_EQ(app->m_bAutomation, 1);
    ASSERT_EQ(app->m_frameList.size(), 1u);
    EXPECT_FALSE(app->m_frameList.front()->isVisible());
    EXPECT_EQ(app->m_nCmdShow, SW_HIDE);
    ASSERT_TRUE(PumpPosted());
    EXPECT_EQ(watcher.Count(), 0);
}

// A write killed before its rename leaves ".name.XXXXXX" beside its target; the next start
// removes those and nothing else.
TEST_F(StartupTest, StartRemovesTheTemporariesOfWritesThatWereCutShort)
{
    const QDir dir(home.path());
    // A failed ASSERT returns from the lambda alone: the test is marked as failed but goes on with
    // the next name.
    const auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(".gscript.vsf.Ab12Cd");
    touch(".a.vel.000000");
    // Near misses, in order: an ordinary file, a suffix of five characters, no leading dot, a
    // suffix with a character that is neither letter nor digit, and a suffix with no name before
    // it.
    const QStringList kept = {"gscript.vsf", ".a.vel.Ab12C", "a.vel.Ab12Cd", ".a.vel.Ab12C-", ".Ab12Cd"};
    for (const QString& name : kept)
        touch(name);
    // This folder and the link below have names that fit the pattern exactly, so what keeps them
    // is that they are not regular files.
    ASSERT_TRUE(dir.mkdir(".sub.Ab12Cd"));
    ASSERT_TRUE(QFile::link(dir.filePath("gscript.vsf"), dir.filePath(".link.Ab12Cd")));
    ASSERT_TRUE(app->InitInstance(Args({"-Automation"})));
    EXPECT_FALSE(dir.exists(".gscript.vsf.Ab12Cd"));
    EXPECT_FALSE(dir.exists(".a.vel.000000"));
    for (const QString& name : kept)
        EXPECT_TRUE(dir.exists(name)) << name.toStdString();
    EXPECT_TRUE(dir.exists(".sub.Ab12Cd"));
    // Asks about the link itself; exists() would follow it and report on gscript.vsf.
    EXPECT_TRUE(QFileInfo(dir.filePath(".link.Ab12Cd")).isSymLink());
}

// Adds a snapshot of the frames that start-up opened, with one hint recorder for each document.
// Open() has to run first, since the other members are empty until then. The recorders belong to
// the derived class and so are destroyed before the application and its documents.
class FramesTest : public StartupTest
{
protected:
    // With connect true every name gets a frame. With false start-up falls back to one unconnected
    // frame for the first name and posts the setting list, which the test then has to answer. A
    // failed ASSERT leaves this method alone, with the frames still empty, and the caller goes on.
    void Open(std::initializer_list<const char*> names, bool connect)
    {
        for (const char* n : names)
            app->AddSetting(n, connect);
        ASSERT_TRUE(app->InitInstance({}));
        frames.assign(app->m_frameList.begin(), app->m_frameList.end());
        // Attached after start-up, so refreshes sent while the frames were opening are not
        // counted.
        for (CVeloraView* f : frames)
            views.push_back(std::make_unique<CHintRecorder>(f->GetActiveDocument()));
    }
    // How often each frame's views were told to refresh.
    std::vector<int> Refreshes() const
    {
        std::vector<int> counts;
        for (const auto& v : views)
            counts.push_back(v->Count(VH_REFRESH));
        return counts;
    }
    void ForgetRefreshes()
    {
        for (const auto& v : views)
            v->Clear();
    }
    // In start-up order, and not updated when frames are opened or closed later.
    std::vector<CVeloraView*> frames;
    std::vector<std::unique_ptr<CHintRecorder>> views;
};

TEST_F(FramesTest, CloseAllAsksOnceAndCancelKeepsEveryFrame)
{
    Open({"a", "b", "c"}, true);
    ASSERT_EQ(frames.size(), 3u);
    QString asked;
    CDialogWatcher<QMessageBox> cancel([&](QMessageBox* box) {
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    app->OnAppExit();
    EXPECT_EQ(cancel.Count(), 1);
    EXPECT_EQ(asked, QString::fromUtf8("VELORAを終了しますか?"));
    EXPECT_EQ(app->m_frameList.size(), 3u);
    // All three flags have to fall back after a cancel, or the next attempt to close would start
    // with the answers of this one.
    EXPECT_EQ(app->m_bClosingAll, 0);
    EXPECT_EQ(app->m_bCloseAsked, 0);
    EXPECT_EQ(app->m_bCloseConfirmed, 0);
    for (CVeloraView* f : frames)
        EXPECT_TRUE(f->isVisible());
}

TEST_F(FramesTest, CloseAllConfirmedClosesEveryFrameAndEndsTheProgram)
{
    Open({"a", "b"}, true);
    CDialogWatcher<QMessageBox> ok([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    app->OnAppExit();
    EXPECT_EQ(ok.Count(), 1);
    // Frames may leave the list only once their close events have been handled, so the loop has to
    // turn before the list is read.
    ASSERT_TRUE(PumpUntil([&] { return app->m_frameList.empty(); }));
    EXPECT_EQ(app->m_nLastFrameClosed, 1);
    EXPECT_EQ(app->GetCurrentFrame(), nullptr);
    for (CSetting* s : app->m_settingList.Settings)
        EXPECT_EQ(s->Connected, 0);
}

TEST_F(FramesTest, CloseAllWithoutConnectionsAsksNothing)
{
    Open({"a", "b", "c"}, false);
    // Start-up opened one unconnected frame; add two more.
    ASSERT_TRUE(app->OpenConnection(app->m_settingList.GetAt(1)));
    ASSERT_TRUE(app->OpenConnection(nullptr));
    EXPECT_EQ(app->m_frameList.back()->m_pSetting, app->m_settingList.DefaultSetting);
    // The watchers reject whatever appears, so an unexpected question fails its count and does not
    // block the test. The setting list is answered but not counted, because the unconnected start
    // posted it.
    CDialogWatcher<QMessageBox> any([](QMessageBox* box) { box->reject(); });
    CDialogWatcher<CExitConfirmDlg> exitQuestion([](CExitConfirmDlg* box) { box->reject(); });
    CDialogWatcher<CSettingListDlg> list([](CSettingListDlg* d) { d->reject(); });
    app->OnAppExit();
    ASSERT_TRUE(PumpUntil([&] { return app->m_frameList.empty(); }));
    EXPECT_EQ(any.Count(), 0);
    EXPECT_EQ(exitQuestion.Count(), 0);
}

// With a single frame the question is the frame's own and names its setting, unlike the common one
// asked for several frames. Cancelling it also has to end the closing state of the application.
TEST_F(FramesTest, CloseAllWithOneFrameLeavesTheQuestionToTheFrame)
{
    Open({"solo"}, true);
    ASSERT_EQ(frames.size(), 1u);
    QString text;
    CDialogWatcher<CExitConfirmDlg> cancel([&](CExitConfirmDlg* box) {
        text = box->m_staticText->text();
        ClickButton(box, QString::fromUtf8("キャンセル"));
    });
    app->OnAppExit();
    EXPECT_EQ(cancel.Count(), 1);
    EXPECT_EQ(text, QString::fromUtf8("soloを終了しますか?"));
    EXPECT_EQ(app->m_frameList.size(), 1u);
    EXPECT_EQ(app->m_bClosingAll, 0);
}

TEST_F(FramesTest, ActivateFrameByOffsetWrapsAndPassesOverMinimisedFrames)
{
    Open({"a", "b", "c"}, true);
    ASSERT_EQ(frames.size(), 3u);
    // One step back from "a" wraps round to "c".
    app->ActivateFrameByOffset(-1, frames[0]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{0, 0, 1}));
    // Every frame on the way is refreshed, not just the last: four steps from "a" go b, c, a, b,
    // which adds 1, 2 and 1 to the earlier 0, 0, 1.
    app->ActivateFrameByOffset(4, frames[0]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{1, 2, 2}));

    ForgetRefreshes();
    frames[1]->showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return frames[1]->IsIconic(); }));
    // With "b" minimised a single step from "a" lands on "c".
    app->ActivateFrameByOffset(1, frames[0]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{0, 0, 1}));
    // Two steps back from "c" pass over "b" without counting it, reach "a" and wrap to "c", so "a"
    // and "c" gain one refresh each.
    app->ActivateFrameByOffset(-2, frames[2]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{1, 0, 2}));

    // Every frame minimised: nothing counts as a step, and the walk still ends.
    ForgetRefreshes();
    for (CVeloraView* f : frames)
        f->showMinimized();
    ASSERT_TRUE(PumpUntil([&] { return frames[0]->IsIconic() && frames[2]->IsIconic(); }));
    app->ActivateFrameByOffset(5, frames[0]);
    // INT_MIN has no positive counterpart in an int, so a walk that simply negated its count would
    // overflow here.
    app->ActivateFrameByOffset(INT_MIN, frames[0]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{0, 0, 0}));
}

TEST_F(FramesTest, ActivateFrameByOffsetIgnoresWhatItCannotWalk)
{
    Open({"a", "b"}, true);
    app->ActivateFrameByOffset(0, frames[0]);
    app->ActivateFrameByOffset(1, nullptr);
    // A frame that the application did not open is not in its list, so there is no position to
    // step from.
    CVeloraView stranger(nullptr);
    app->ActivateFrameByOffset(1, &stranger);
    EXPECT_EQ(Refreshes(), (std::vector<int>{0, 0}));
    // A huge count walks one round at most and ends where the count says: INT_MIN is even, so
    // the walk back from "a" passes "b" and ends on "a".
    app->ActivateFrameByOffset(INT_MIN, frames[0]);
    EXPECT_EQ(Refreshes(), (std::vector<int>{1, 1}));
}

TEST_F(FramesTest, ChosenSettingOpensAnotherFrameOnlyWhenTheCurrentOneIsConnected)
{
    Open({"a", "b", "c"}, false);
    ASSERT_EQ(frames.size(), 1u);
    CVeloraView* first = frames[0];
    // Gives the document a former nick and two channels, so that the empty values checked below
    // are a real change.
    first->GetActiveDocument()->SetRejoinForTest("old", {"#one", "#two"});
    // The unconnected frame takes the chosen setting and forgets its rejoin list.
    int pick = 1;
    // The callback reads pick by reference, so a later change of it chooses another row the next
    // time the list opens. The pointer lets the test remove this watcher before it creates the one
    // that cancels.
    auto chooser = std::make_unique<CDialogWatcher<CSettingListDlg>>([&](CSettingListDlg* d) {
        d->m_pList->setCurrentRow(pick);
        d->m_pConnect->click();
    });
    // Start-up itself posted this first list, because nothing was connected; row 1 is "b".
    PumpUntil([&] { return chooser->Count() == 1 && app->m_bSettingListOpen == 0; });
    ASSERT_EQ(app->m_frameList.size(), 1u);
    EXPECT_EQ(first->m_pSetting->Name, "b");
    EXPECT_EQ(first->m_pSetting->Connected, 1);
    EXPECT_TRUE(first->GetActiveDocument()->GetRejoinChannels().empty());
    EXPECT_TRUE(first->GetActiveDocument()->GetQuitNick().empty());
    EXPECT_TRUE(first->windowTitle().endsWith(QStringLiteral(" - b"))) << first->windowTitle().toStdString();

    // Now it is connected: the next choice opens a second frame.
    pick = 2;
    app->OnServerSelect();
    ASSERT_EQ(FrameNames(*app), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(app->GetCurrentFrame(), app->m_frameList.back());
    EXPECT_TRUE(app->m_frameList.back()->isVisible());
    EXPECT_EQ(app->m_nCmdShow, SW_SHOWNORMAL);

    // Cancel connects nothing.
    chooser.reset();
    CDialogWatcher<CSettingListDlg> none([](CSettingListDlg* d) { d->reject(); });
    app->OnServerSelect();
    EXPECT_EQ(app->m_frameList.size(), 2u);
}

TEST_F(FramesTest, DeletedSettingLeavesItsFramesOnTheDefault)
{
    Open({"a"}, true);
    CSetting* a = app->m_settingList.GetAt(0);
    // A second frame on the same setting shows that the search returns the document of the first
    // match, and that the replacement reaches both frames.
    ASSERT_TRUE(app->OpenConnection(a));
    ASSERT_EQ(app->m_frameList.size(), 2u);
    EXPECT_EQ(app->FindDocumentBySetting(a), app->m_frameList.front()->GetActiveDocument());
    EXPECT_EQ(app->FindDocumentBySetting(app->m_settingList.DefaultSetting), nullptr);
    // The frames let go of the setting before the list deletes it, so that none is left with a
    // pointer to it.
    app->ReplaceSettingInFrames(a);
    for (CVeloraView* f : app->m_frameList) {
        EXPECT_EQ(f->m_pSetting, app->m_settingList.DefaultSetting);
        EXPECT_EQ(f->m_pConnectSetting, nullptr);
    }
    EXPECT_EQ(app->FindDocumentBySetting(a), nullptr);
    ASSERT_TRUE(app->m_settingList.Delete(a));
    app->UpdateAllDocuments(CViewHint::Make<VH_REFRESH>());
    // The second frame was opened after Open() and has no recorder, so index 0 is the only one. A
    // count of exactly 1 also shows that neither the replacement nor the deletion sent a refresh
    // to it.
    EXPECT_EQ(Refreshes()[0], 1);
}

TEST(ProgramTest, RunsUntilTerminatedAndExitsCleanly)
{
    // With -nowizard one frame and nothing else; without it the setting list is up (a modal
    // loop) when the signal comes: it is posted during start-up and so opens on the first turn
    // of the loop, before the loop reads the signal.
    REQUIRE_SESSION_BUS();
    const QStringList cases[] = {{QStringLiteral("-nowizard")}, {}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // Declared before the process, so on an early return the child is ended first and its
        // folder removed after that.
        ScopedVeloraHome home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Draws without a display server, so the real program can run where there is no screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELORA_HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELORA_BINARY_DIR "/velora"), args);
        ASSERT_TRUE(p.waitForStarted(10000));
        // Start-up has gone as far as the automation name on the bus; the program then runs
        // until its frame closes.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        ASSERT_NE(bus, nullptr);
        // The wait also stops when the child has ended, so a failed start is reported at once and
        // not after a minute. Comparing process ids keeps another running instance that owns the
        // bus name from being taken for this child.
        ASSERT_TRUE(PumpUntil([&] {
            return p.state() != QProcess::Running ||
                   bus->servicePid(QStringLiteral("org.velora.Application")).value() == p.processId();
        }, 60000));
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000));
        // A process killed by SIGTERM's default action would be reported as a crash exit, so a
        // normal exit with code 0 proves that the program handled the signal itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

} // namespace

namespace {

// The whole path through the registry: what was saved is what start-up opens, and what changed
// while running is saved at exit.
TEST(StartupRegistry, LoadsTheStoredSettingsAndSavesThemAtExit)
{
    ScopedVeloraHome home;
    {
        // This list is gone before the application is built, so the registry is the one way for
        // the settings to reach it.
        CSettingList list;
        list.Load();
        const char* names[] = {"stored", "other"};
        for (const char* n : names) {
            auto* s = new CSetting;
            s->CopyAsNew(list.DefaultSetting);
            s->Name = n;
            s->HostName = "127.0.0.1";
            s->Nick = "tester";
            s->RealName = "Test User";
            s->AutoConnectOnBoot = std::string(n) == "stored" ? 1 : 0;
            s->Changed = 1;
            ASSERT_TRUE(list.Add(s));
        }
        list.SaveAll();
    }
    {
        CVeloraApp app;
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_EQ(app.m_frameList.size(), 1u);
        CSetting* s = app.m_frameList.front()->m_pSetting;
        EXPECT_EQ(s->Name, "stored");
        EXPECT_EQ(s->Connected, 1);
        // The name was stored in lower case, so finding it this way shows that the lookup ignores
        // case.
        CSetting* other = app.m_settingList.FindByName("OTHER");
        ASSERT_NE(other, nullptr);
        other->Nick = "renamed";
        // No frame uses this setting. The mark alone has to be enough for ExitInstance to save it.
        other->Changed = 1;
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    // A new list reads the registry again, so the check cannot be met by values still held in
    // memory.
    CSettingList again;
    again.Load();
    ASSERT_NE(again.FindByName("other"), nullptr);
    EXPECT_EQ(again.FindByName("other")->Nick, "renamed");
}

} // namespace
