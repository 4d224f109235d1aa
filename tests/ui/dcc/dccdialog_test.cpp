// The DCC dialogs as the user sees them: progress, rate, remaining time, captions and buttons
// for a transfer in progress, done, failed and resumed (offscreen, on a test clock).
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "ui/dcc/dccchatdlg.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "irc/dcc/dccprogress.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "tests/testutil.h"

namespace {

// Replaces the DCC clock with one the test moves by hand, so rates and display intervals come out
// the same on each run. GoogleTest builds a new fixture for each test, so the time starts at 0
// again; call At() before the dialog call that is to see the new time.
class DccDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Splits the time into seconds and milliseconds from a base of 1000 seconds: At(3500)
        // reads as {1003, 500}.
        SetDccClock([this] { return CDccTime{1000 + m_ms / 1000, static_cast<int>(m_ms % 1000)}; });
    }
    // The clock function holds a pointer to this fixture, so it must be taken out before the
    // fixture is destroyed.
    void TearDown() override { SetDccClock(nullptr); }
    void At(std::int64_t ms) { m_ms = ms; }
    static QString Q(const std::string& s) { return SjisToQString(s); }

    std::int64_t m_ms = 0;
};

TEST_F(DccDialog, ReceiveInProgressAndDone)
{
    CDccReceiveDlg dlg;
    dlg.Init("alice", "dir/report.txt", "/home/u/in", 5000, nullptr, "net", "10.0.0.2:5000");
    // Only the last part of the offered name is used; its folder "dir" is dropped.
    EXPECT_EQ(dlg.GetSavePath(), "/home/u/in/report.txt");
    EXPECT_EQ(dlg.GetSenderText(), "alice\t(net)");
    EXPECT_EQ(dlg.GetPeerText(), "10.0.0.2:5000");
    At(0);
    dlg.SetState(1);
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("受信中... "));
    At(400);
    EXPECT_FALSE(dlg.UpdateProgress(1234));
    // 1234 of 5000 is 24.68 percent, cut to 24 and not rounded.
    EXPECT_EQ(dlg.GetProgressText(), "1234/5000(24%)");
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("24%/report.txt"));
    EXPECT_EQ(dlg.GetRateText(), ""); // not within the first second
    EXPECT_EQ(dlg.GetProgressValue(), 24);
    // The text follows only a change of the whole percentage.
    At(450);
    // 1240 of 5000 is 24.8 percent, still 24, so the older byte count stays on display.
    dlg.UpdateProgress(1240);
    EXPECT_EQ(dlg.GetProgressText(), "1234/5000(24%)");

    At(2000);
    EXPECT_TRUE(dlg.UpdateProgress(5000));
    EXPECT_FALSE(dlg.UpdateProgress(5000)); // the end is reported once
    EXPECT_EQ(dlg.GetProgressText(), "Done");
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("受信完了"));
    EXPECT_EQ(Q(dlg.GetCancelText()), QStringLiteral("閉じる"));
    EXPECT_TRUE(dlg.IsSavePathReadOnly());
    EXPECT_EQ(dlg.GetProgressValue(), 100);
    // That is 2500 bytes a second, so a Kbyte here is 1000 bytes.
    EXPECT_EQ(dlg.GetRateText(), "2.50 Kbytes/Sec"); // 2 x 5000 / 4 half-seconds
}

TEST_F(DccDialog, RateAndRemainingTime)
{
    CDccReceiveDlg dlg;
    dlg.Init("alice", "f", "", 2500000, nullptr, "net", "");
    // Without a folder the path is the bare name, with no slash in front.
    EXPECT_EQ(dlg.GetSavePath(), "f");
    At(0);
    dlg.SetState(1);
    At(3000);
    dlg.UpdateProgress(1500000);
    // 1500000 bytes in 3 seconds make 500000 a second; the 1000000 left take 2 seconds, and 1 is
    // added.
    EXPECT_EQ(dlg.GetRateText(), "500.00 Kbytes/Sec   3 Seconds");
    // At most one display a second.
    At(3500);
    // The percentage moves from 60 to 64, but only half a second has passed since the last rate
    // display.
    dlg.UpdateProgress(1600000);
    EXPECT_EQ(dlg.GetRateText(), "500.00 Kbytes/Sec   3 Seconds");

    // The remaining time is bytes left divided by the rate, plus 1. So 58000 left gives 59
    // seconds, 59000 gives 60 and turns into minutes, and 6000000000 gives 6000001 seconds, which
    // needs more than 32 bits on the way.
    struct Case { std::uint64_t left; const char* text; };
    const Case cases[] = {{59000 - 1000, "1.00 Kbytes/Sec   59 Seconds"},
                          {59000, "1.00 Kbytes/Sec   1 Minutes and 0 Seconds"},
                          {118000, "1.00 Kbytes/Sec   1 Minutes and 59 Seconds"},
                          {6000000000ull, "1.00 Kbytes/Sec   100000 Minutes and 1 Seconds"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatDccRate(1000, 1, 1 + c.left), c.text) << c.left;
    // With nothing left the remaining time is omitted, and 123.456 is cut to 123.45.
    EXPECT_EQ(FormatDccRate(123456, 10, 10), "123.45 Kbytes/Sec");
}

TEST_F(DccDialog, ResumedReceiveCountsFromItsPosition)
{
    CDccReceiveDlg dlg;
    dlg.Init("alice", "f", "/in", 6000000000ull, nullptr, "net", "");
    dlg.SetResumePosition(5000000000ull);
    At(0);
    dlg.SetState(1);
    At(2000);
    // The percentage counts the whole file, but the rate counts only what came after the resume
    // position: 1000000 bytes in 2 seconds.
    dlg.UpdateProgress(5001000000ull);
    EXPECT_EQ(dlg.GetProgressText(), "5001000000/6000000000(83%)");
    EXPECT_EQ(dlg.GetRateText(), "500.00 Kbytes/Sec   33 Minutes and 19 Seconds"); // 999000000 / 500000 + 1
    // Nothing beyond the position yet: no rate at all.
    CDccReceiveDlg idle;
    idle.Init("a", "f", "/in", 100, nullptr, "n", "");
    idle.SetResumePosition(50);
    At(10000);
    idle.SetState(1);
    At(12000);
    idle.UpdateProgress(50);
    EXPECT_EQ(idle.GetRateText(), "");
}

TEST_F(DccDialog, FailedTransferShowsTheError)
{
    CDccSendDlg dlg;
    dlg.Init("/tmp/f.bin", "bob", nullptr);
    dlg.SetState(DCCSEND_WAITING);
    dlg.SetState(DCCSEND_SENDING);
    dlg.ShowError(LoadString(IDS_LINK_LOST));
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("ERROR: 回線が切断されました"));
    dlg.StopFlashing();
    EXPECT_FALSE(dlg.IsFlashing());
}

TEST_F(DccDialog, SendStatesProgressAndDone)
{
    CDccSendDlg dlg;
    dlg.Init("/tmp/f.bin", "bob", nullptr);
    EXPECT_EQ(dlg.GetRecipient(), "bob");
    EXPECT_EQ(dlg.GetState(), DCCSEND_IDLE);
    At(0);
    dlg.SetState(DCCSEND_WAITING);
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("相手接続待ち"));
    EXPECT_EQ(Q(dlg.GetCancelText()), QStringLiteral("中止"));
    // The send button is off while waiting, so the same dialog can't start a second transfer.
    EXPECT_FALSE(dlg.SendButton()->isEnabled());
    dlg.SetState(DCCSEND_SENDING);
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("送信中... 0%"));
    At(300);
    dlg.UpdateProgress(1234, 5000);
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("送信中... 24%"));
    EXPECT_EQ(dlg.GetProgressText(), "1234/5000(24%)");
    At(1000);
    // The last progress call moves the dialog to DCCSEND_DONE by itself; the test sets no state
    // for it.
    EXPECT_TRUE(dlg.UpdateProgress(5000, 5000));
    EXPECT_EQ(dlg.GetState(), DCCSEND_DONE);
    EXPECT_EQ(Q(dlg.GetCaption()), QStringLiteral("送信完了"));
    EXPECT_EQ(Q(dlg.GetCancelText()), QStringLiteral("閉じる"));
    EXPECT_EQ(dlg.GetProgressText(), "Done");
    EXPECT_EQ(dlg.GetRateText(), "5.00 Kbytes/Sec"); // 2 x 5000 / 2 half-seconds
}

TEST_F(DccDialog, SendRefusesWithoutRecipientOrFile)
{
    CDccSendDlg dlg;
    dlg.Init("", "bob", nullptr);
    QString shown;
    // OnOK shows a modal message box and does not return until it is closed. The timer must
    // therefore be started first: it fires inside the box's own event loop, keeps the text and
    // closes the box.
    QTimer::singleShot(50, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown = box->text();
            w->close();
        }
    });
    dlg.OnOK();
    EXPECT_EQ(shown, QStringLiteral("受信者と送信ファイル名を正しく指定してください"));
    // The refusal leaves the dialog idle.
    EXPECT_EQ(dlg.GetState(), DCCSEND_IDLE);
}

TEST_F(DccDialog, OverwriteQuestionOffersResumeOnlyWhenSwitchedOn)
{
    COverwriteDlg dlg;
    dlg.Init("/in/f \x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7\x81\x42", false);
    // The dialog is never shown, so isVisible() would be false in both cases; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(dlg.ResumeButton()->isHidden());
    EXPECT_EQ(Q(dlg.GetMessage()), QStringLiteral("/in/f は既に存在します。"));
    // A second Init on the same dialog has to bring the button back.
    dlg.Init("x", true);
    EXPECT_FALSE(dlg.ResumeButton()->isHidden());
    EXPECT_EQ(Q(LoadString(IDS_ASK_OVERWRITE_FILE)), QStringLiteral("%s は既に存在します。\r\n上書きしますか?"));
}

TEST_F(DccDialog, ChatAcceptShowsWhoAndFromWhere)
{
    CDccChatDlg dlg;
    dlg.Init("alice", "192.168.0.9:4000", nullptr);
    EXPECT_EQ(dlg.GetNick(), "alice");
    EXPECT_EQ(dlg.GetPeerText(), "192.168.0.9:4000");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("DCC CHAT"));
}

TEST(DccElapsed, MillisecondsAcrossSeconds)
{
    // The milliseconds fall from 900 to 100, so the 2 seconds are reduced by 800.
    EXPECT_EQ(ElapsedMilliseconds({10, 900}, {12, 100}), 1200u);
    EXPECT_EQ(ElapsedMilliseconds({10, 0}, {10, 0}), 0u);
}

} // namespace
