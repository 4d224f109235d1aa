// The frame's member and channel views against a real server, with a second user on a line
// client: operator marks come and go with that user's MODE, and a NICK keeps the row selected.
#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dcc/dccsenddlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/veloraview.h"
#include "ui/views/channelview.h"
#include "ui/views/memberview.h"

namespace {

TEST(LiveViews, OperatorMarksAndNickChangesOfASecondUser)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ScopedVeloraHome home;
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CTestApp app;
    CSetting* setting = app.AddSetting("net", false);
    setting->Port = server.Port();
    setting->EventSwitch.bCONNECTUseFloodProtection = 0;

    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    // The watcher joins before the program does. An IRC server makes the first one in a new
    // channel its operator, which gives the "@" expected below and the right to send MODE.
    watcher.SendLine("JOIN #test");
    ASSERT_FALSE(watcher.WaitForLine("JOIN :#test").empty());

    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> frame = app.m_frameList.front();
    CVeloraDoc* doc = frame->GetActiveDocument();
    auto* members = frame->findChild<CMemberView*>();
    auto* channels = frame->findChild<CChannelView*>();
    ASSERT_TRUE(members && channels);
    frame->Connect();
    // The join has to wait until the document has a nick.
    ASSERT_TRUE(PumpUntil([&] { return !doc->GetNick().empty(); }));
    doc->JoinChannels("#test", "");
    CChannel* c = nullptr;
    // Waits for the document and the member view together: the channel must hold two members, and
    // the active list must belong to it and show two rows. Waiting for the channel alone could let
    // the rows be read too early. c is looked up again on each try, as it is null until the join
    // succeeds.
    ASSERT_TRUE(PumpUntil([&] {
        c = doc->GetChannels().Find("#test", "", FIND_ACTIVE_ONLY);
        return c && c->GetMemberCount() == 2 && members->m_pActiveList &&
               members->m_pActiveList->m_pChannel == c && members->m_pActiveList->GetItemCount() == 2;
    }));
    CMemberListCtrl* list = members->m_pActiveList;
    // Rows are found by the bare nick, while the text returned carries the mark: "watcher" finds
    // the row that reads "@watcher".
    auto rowText = [&](const std::string& nick) {
        std::string text = nick;
        return list->GetItemText(list->FindRow(text), 0);
    };
    EXPECT_EQ(rowText("watcher"), "@watcher");
    EXPECT_EQ(rowText("tester"), "tester");
    // The channel list keeps the channel pointer as the row's data; column 1 shows the member
    // count.
    const int countRow = channels->m_list.FindItemByData(c);
    ASSERT_GE(countRow, 0);
    EXPECT_EQ(channels->m_list.GetItemText(countRow, 1), "2");

    watcher.SendLine("MODE #test +o tester");
    EXPECT_TRUE(PumpUntil([&] { return rowText("tester") == "@tester"; }));
    watcher.SendLine("MODE #test -o tester");
    EXPECT_TRUE(PumpUntil([&] { return rowText("tester") == "tester"; }));

    std::string text = "watcher";
    const int row = list->FindRow(text);
    ASSERT_GE(row, 0);
    // Remembered to prove that the rename keeps the same item instead of removing and adding one.
    // The row number may change with the new name, so it is looked up again afterwards.
    void* item = list->GetItemData(row);
    list->SetItemSelected(row, true);
    watcher.SendLine("NICK watcher2");
    ASSERT_TRUE(PumpUntil([&] { return rowText("watcher2") == "@watcher2"; }));
    std::string renamed = "watcher2";
    const int now = list->FindRow(renamed);
    EXPECT_EQ(list->GetItemData(now), item);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{now});
    EXPECT_EQ(list->GetItemCount(), 2);

    // A file dropped on the row is offered to that nick under its own name; dropped beside the
    // rows, the input box asks for the receiver first.
    CDialogWatcher<CInputBoxDlg> ask([](CInputBoxDlg* d) {
        d->m_edit.setText(QStringLiteral("watcher2"));
        QTest::keyClick(&d->m_edit, Qt::Key_Return);
    });
    std::string recipient, filePath;
    int seen = 0;
    CDialogWatcher<CDccSendDlg> sends([&](CDccSendDlg* d) {
        ++seen;
        recipient = d->GetRecipient();
        filePath = d->GetFilePath();
        d->close();
    });
    // The apostrophe, space and dollar sign in the name have to reach the dialog unchanged.
    const QString path = home.path() + QStringLiteral("/Bob's $x.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some bytes");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QTreeView* tree = list->GetReportView();
    list->SetReportView(true);
    const QPoint onRow = tree->visualRect(tree->model()->index(now, 0)).center();
    // Two pixels above the bottom edge, well below the two rows; the next check makes sure that no
    // item lies there.
    const QPoint beside(onRow.x(), tree->viewport()->height() - 2);
    ASSERT_EQ(tree->indexAt(beside).isValid(), false);
    for (const QPoint& at : {onRow, beside}) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Both drops expect the same recipient and path, so the values left by the first would
        // satisfy the second. Waiting for the count to grow ensures that a new dialog has filled
        // them in.
        const int before = seen;
        QApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_TRUE(PumpUntil([&] { return seen > before; }));
        EXPECT_EQ(recipient, "watcher2");
        // The dialog holds the path as Shift_JIS bytes, so the local path is converted before the
        // comparison.
        EXPECT_EQ(filePath, LocalPathToSjis(path.toStdString()));
    }
    // One question for two drops: the one on the row already knew its receiver.
    EXPECT_EQ(ask.Count(), 1);
}

} // namespace
