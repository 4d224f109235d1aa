// The connection frame: current frame, placement on connect, and what closing it means.
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "settings/setting.h"
#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/testutil.h"
#include "ui/veloraview.h"

namespace {

// These tests run connection frames inside a whole application object and check which frame is
// current, when closing asks a question, and how settings reach the window. Settings are added
// before InitInstance, which opens frames from them; OpenConnection then opens more by list entry.
// Activation and destruction finish later in the event loop, so the tests wait with PumpUntil
// before they check the result.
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
        // Only entries 1 and 2 are opened by hand, so the third frame comes from InitInstance.
        // This is a snapshot of raw pointers: it keeps its size and indices while the
        // application's own list shrinks, so a closed frame's entry must not be used again.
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
    // The watcher would dismiss a box so that the test cannot hang; the count of 0 at the end
    // proves that none appeared.
    CDialogWatcher<QMessageBox> any([](QMessageBox* box) { box->reject(); });
    // Unconnected frames close without a question.
    frames[1]->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.size() == 2; }));
    EXPECT_EQ(app.GetCurrentFrame(), frames[0]);
    frames[0]->close();
    ASSERT_TRUE(PumpUntil([&] { return app.m_frameList.size() == 1; }));
    EXPECT_EQ(app.GetCurrentFrame(), frames[2]);
    // One frame is still open, so the flag must stay 0 until the close below empties the list.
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
    // QPointer turns null when the frame is destroyed, which lets the test tell a refused close
    // from a real one without touching a dead object.
    QPointer<CVeloraView> frame = app.m_frameList.front();
    ASSERT_EQ(frame->m_pSetting->Connected, 1);
    QString answer = QString::fromUtf8("キャンセル");
    QString asked;
    // The lambda holds answer by reference, so changing the string before each close makes the
    // same watcher press another button.
    CDialogWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        asked = box->text();
        ClickButton(box, answer);
    });
    frame->close();
    EXPECT_EQ(asked, QString::fromUtf8("netを終了しますか?"));
    // Gives a close that was only postponed time to happen, so that the two checks below mean the
    // frame really stayed.
    PumpFor(50);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());

    answer = QString::fromUtf8("ICON化する");
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return frame && frame->IsIconic(); }));
    EXPECT_EQ(app.m_frameList.size(), 1u);

    answer = QStringLiteral("OK");
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    // One question for each of the three closes, whichever button was pressed.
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
    // The first row is complete and each other row spoils one field, so a failure points to the
    // field that was not checked.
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
    // Connecting an incomplete setting says what is missing and connects nothing.
    QString told;
    CDialogWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    // The setting still holds the last row of the table, whose real name is empty, so this connect
    // must stop at the message.
    f->Connect();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("接続に必要な情報"))) << told.toStdString();
    EXPECT_EQ(s->Connected, 0);
    EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_DISCONNECTED);
}

TEST_F(FrameTest, ConnectAppliesTheStoredPlacement)
{
    CSetting* s = app.AddSetting("big", false);
    // Stored before InitInstance; the test looks for its effect on the window once Connect has
    // run.
    s->ShowCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraView* f = app.m_frameList.front();
    f->Connect();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(s->Connected, 1);
    EXPECT_EQ(s->PlacementApplied, 1);
    EXPECT_EQ(f->m_pConnectSetting, s);
    // No events are pumped after Connect, so the document is still connecting although the setting
    // already counts as connected.
    EXPECT_EQ(f->GetActiveDocument()->GetConnectionState(), DOCSTATE_CONNECTING);
}

TEST_F(FrameTest, ApplyFontTakesTheSettingsFontAndTellsTheViews)
{
    CSetting* s = app.AddSetting("f", false);
    std::snprintf(s->Font.lfFaceName, LF_FACESIZE, "%s", "Monospace");
    // A negative LOGFONT height gives the character height in pixels, so -14 becomes a pixel size
    // of 14 below.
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
    // Attached after start-up, so it records only the hints of the ApplyFont call below: first the
    // font, then the resize.
    CHintRecorder views(f->GetActiveDocument());
    f->ApplyFont();
    EXPECT_EQ(views.Codes(), (std::vector<int>{VH_FONT, VH_RESIZE}));
    // The hint carries the address of the frame's own font, not of a copy.
    EXPECT_EQ(views.hints[0].object, &f->m_font);
}

TEST_F(FrameTest, UrlMenuOffersTheTenNewestDistinctUrls)
{
    app.AddSetting("u", false);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    CVeloraDoc* doc = app.m_frameList.front()->GetActiveDocument();
    // Twelve URLs, the fifth and the eleventh equal.
    for (int i = 0; i < 12; ++i)
        doc->AddUrl("http://h" + std::to_string(i == 10 ? 4 : i) + ".example/");
    // Twelve calls give eleven distinct URLs. Adding h4 again at i == 10 moves it up to second
    // place instead of listing it twice, and h0, the oldest, falls off the list of ten.
    CStringList expected;
    for (int i : {11, 4, 9, 8, 7, 6, 5, 3, 2, 1})
        expected.push_back("http://h" + std::to_string(i) + ".example/");
    EXPECT_EQ(doc->m_urlMenu, expected);
}

} // namespace
