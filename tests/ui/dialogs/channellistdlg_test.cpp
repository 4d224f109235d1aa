// The channel list dialog: a long LIST from a server of the test's own fills it in batches,
// sorting (the user column the other way round), and a double click that joins on ngircd.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Feeds the channel list dialog in three ways: replies handed in directly, a raw LIST burst read
// by a real CIrcSession, and a document connected to ngircd. In each test Reset comes first, then
// AddReply per row, then ShowList. Rows reach the model over later turns of the event loop, so a
// test pumps until the row count is right before it reads a cell. Cell and Column read through the
// model and so see the sorted order, while the two click helpers send mouse events to the
// viewports, so the views' own click and selection handling runs.
std::string Cell(const CChannelListDlg& dlg, int row, int column)
{
    return DlgS(dlg.GetModel()->index(row, column).data().toString());
}

std::vector<std::string> Column(const CChannelListDlg& dlg, int column)
{
    std::vector<std::string> out;
    for (int r = 0; r < dlg.GetModel()->rowCount(); ++r)
        out.push_back(Cell(dlg, r, column));
    return out;
}

void ClickHeader(CChannelListDlg& dlg, int column)
{
    QHeaderView* header = dlg.m_list->horizontalHeader();
    // Five pixels in from the section's left edge, because a press too close to an edge can start
    // a resize instead of a click.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A release still names the left button as the one that changed, but the set of buttons
        // held is empty by then.
        QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    }
}

// Sends the whole press, release, double-click sequence, since the view takes a double click as
// one only on the index that was pressed before it. Ctrl is held throughout so that the press adds
// this row to the selection; a plain press would drop the rows a test selected earlier.
void DoubleClickRow(CChannelListDlg& dlg, int row)
{
    QWidget* vp = dlg.m_list->viewport();
    const QPoint at = dlg.m_list->visualRect(dlg.GetModel()->index(row, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(vp, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
    QApplication::sendEvent(vp, &dbl);
}

TEST(ChannelListDlg, RepliesSortAndShortRepliesAddNothing)
{
    CChannelListDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Reset(nullptr);
    // Two fields where a row needs three. The wait below asks for exactly three rows, so it would
    // time out if this reply added one.
    dlg.AddReply({"#b", "12"});
    dlg.AddReply({"#b", "12", "beta"});
    dlg.AddReply({"#a", "3", "Gamma"});
    dlg.AddReply({"#C", "40", "alpha"});
    dlg.ShowList();
    // Both conditions are needed: three rows with replies still pending could yet become four.
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetModel()->rowCount() == 3 && dlg.GetPendingCount() == 0; }));
    // Until a header is clicked the rows stand in the order they arrived.
    EXPECT_EQ(Column(dlg, 0), (std::vector<std::string>{"#b", "#a", "#C"}));
    EXPECT_EQ(FindControl<QPushButton>(&dlg, IDOK)->isEnabled(), true);
    // The steps build on each other and cannot be reordered: a second click on the same column
    // turns its direction round, and a click on another column starts with that column's own first
    // direction.
    struct Step
    {
        int column;
        std::vector<std::string> channels;
    } steps[] = {
        {0, {"#C", "#b", "#a"}}, // names descending first
        {0, {"#a", "#b", "#C"}},
        {1, {"#a", "#b", "#C"}}, // user counts ascending first
        {1, {"#C", "#b", "#a"}},
        {2, {"#a", "#b", "#C"}}, // topics descending first, case ignored: Gamma, beta, alpha
    };
    // The first step also shows that case is ignored in names: by bytes 'C' comes before 'a', so a
    // descending sort would give #b, #a, #C instead of #C, #b, #a.
    for (const Step& s : steps) {
        ClickHeader(dlg, s.column);
        EXPECT_EQ(Column(dlg, 0), s.channels) << "column " << s.column;
    }
    // The last step left #a on top, so its count and topic must have moved together with its name.
    EXPECT_EQ(Cell(dlg, 0, 1), "3");
    EXPECT_EQ(Cell(dlg, 0, 2), "Gamma");
    // "更新" without a document only hides the list.
    FindControl<QPushButton>(&dlg, IDOK)->click();
    EXPECT_FALSE(dlg.isVisible());
    // Hiding keeps the rows; they are not cleared along with the window.
    EXPECT_EQ(dlg.GetModel()->rowCount(), 3);
}

// Two of the counts lie outside a 32-bit int (the largest is 2147483647). Cut to the nearest
// limit, 99999999999 would sort last; here both such rows have to come before 3 and 7.
TEST(ChannelListDlg, UserCountsNoIntHoldsSortAsNone)
{
    CChannelListDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Reset(nullptr);
    dlg.AddReply({"#a", "99999999999", "a"});
    dlg.AddReply({"#b", "7", "b"});
    dlg.AddReply({"#c", "3", "c"});
    dlg.AddReply({"#d", "-99999999999", "d"});
    dlg.ShowList();
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetModel()->rowCount() == 4 && dlg.GetPendingCount() == 0; }));
    ClickHeader(dlg, 1); // user counts ascending first
    const std::vector<std::string> channels = Column(dlg, 0);
    ASSERT_EQ(channels.size(), 4u);
    // Only the last two places are fixed, 3 before 7. The order of #a and #d between themselves is
    // left open, which is why the check after this looks for #a in either of the first two rows.
    EXPECT_EQ(std::vector<std::string>(channels.begin() + 2, channels.end()), (std::vector<std::string>{"#c", "#b"}));
    // The count is shown as the server sent it.
    EXPECT_EQ(Cell(dlg, channels[0] == "#a" ? 0 : 1, 1), "99999999999");
}

// Stands as the frame. The rows are kept until the end of the list and then handed over in one
// turn of the event loop, the worst burst the frame can meet.
struct ListSink : CMessageTarget
{
    // Borrowed, and needed before the end of the list arrives, because the rows are passed on
    // through it.
    CChannelListDlg* dlg = nullptr;
    std::function<void()> onFillStart;
    std::vector<CStringArray> rows;
    bool ended = false;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != WM_IRC_EVENT)
            return 0;
        if (w == IRCEV_LIST_ITEM) {
            // The strings are copied into rows, so the sink does not need the event's pointer once
            // this call returns.
            rows.push_back(reinterpret_cast<const CIrcStringArray*>(l)->Strings());
        } else if (w == IRCEV_LIST_END) {
            ended = true;
            // Runs before the first AddReply, so a timer started here is already waiting when the
            // fill begins.
            if (onFillStart)
                onFillStart();
            for (const CStringArray& row : rows)
                dlg->AddReply(row);
            dlg->ShowList();
        }
        return 0;
    }
};

TEST(ChannelListDlg, TwentyThousandRepliesFillInBatches)
{
    constexpr int kRows = 20000;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Stays null until the session connects; the server owns the socket that is put here.
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });

    CChannelListDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Reset(nullptr);
    // Declared before the session, so it is destroyed after it and the session's target stays
    // valid for the session's whole life.
    ListSink sink;
    sink.dlg = &dlg;
    // -1 means the timer has not fired, which keeps that case apart from a timer that fired while
    // the model was still empty.
    int rowsWhenTimerFired = -1;
    sink.onFillStart = [&] { QTimer::singleShot(0, [&] { rowsWhenTimerFired = dlg.GetModel()->rowCount(); }); };
    CSetting setting;
    setting.EventSwitch.bCONNECTUseFloodProtection = 0;
    CIrcSession session(&sink);
    session.SetSettings(&setting);
    // Zero only says the attempt was started; the connection is made in the event loop, hence the
    // wait for the peer.
    ASSERT_EQ(session.Connect("127.0.0.1", server.serverPort(), "me", "user", "Full Name", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return peer != nullptr; }));
    std::string burst = ":srv 001 me :Welcome\r\n:srv 321 me Channel :Users Name\r\n";
    // The count runs from 0 to 96 and repeats: row 100 is "#ch100 3 :topic 100".
    for (int i = 0; i < kRows; ++i)
        burst += ":srv 322 me #ch" + std::to_string(i) + " " + std::to_string(i % 97) + " :topic " +
                 std::to_string(i) + "\r\n";
    burst += ":srv 323 me :End of LIST\r\n";
    peer->write(burst.data(), static_cast<qint64>(burst.size()));
    peer->flush();

    ASSERT_TRUE(PumpUntil([&] { return dlg.GetModel()->rowCount() == kRows; }, 60000));
    EXPECT_TRUE(sink.ended);
    EXPECT_GE(rowsWhenTimerFired, 0) << "the timer never fired";
    // With the check above, the timer must have seen from 0 to 19999 rows. A fill done in one go
    // would have let it run only after all 20000 were in.
    EXPECT_LT(rowsWhenTimerFired, kRows);
    // No header was clicked, so the last row is the last reply sent.
    EXPECT_EQ(Cell(dlg, kRows - 1, 0), "#ch19999");
    EXPECT_EQ(Cell(dlg, kRows - 1, 2), "topic 19999");
    EXPECT_TRUE(dlg.isVisible());
}

TEST(ChannelListDlg, DoubleClickJoinsOnTheServer)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    ScopedVeloraHome home;
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CTestApp app;
    CSetting* s = app.AddSetting("net", false);
    s->Port = server.Port();
    s->EventSwitch.bCONNECTUseFloodProtection = 0;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    QPointer<CVeloraView> frame = app.m_frameList.front();
    frame->Connect();
    CVeloraDoc* doc = frame->GetActiveDocument();
    // The nick is known only after the server has registered the client, and a JOIN sent earlier
    // would be refused.
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSession() && !doc->GetSession()->GetOwnNick().empty(); }));
    CLineIrcClient watcher(server.Port(), "watcher");
    ASSERT_TRUE(watcher.WaitRegistered());
    // A server tells a channel's members who joins, so the watcher has to be in both channels
    // first; waiting for its own JOIN to come back makes sure of that.
    for (const char* ch : {"#one", "#two"}) {
        watcher.SendLine(std::string("JOIN ") + ch);
        ASSERT_FALSE(watcher.WaitForLine(std::string("JOIN :") + ch).empty());
    }

    CChannelListDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Reset(doc);
    struct Case
    {
        std::vector<int> rows; // selected; the last one by the Ctrl-click that goes with the double click
        std::vector<std::string> joined;
    } cases[] = {
        {{0, 2}, {"#one", "#two"}},
        {{1, 2}, {}}, // the selection starts with a row that names no channel
    };
    dlg.AddReply({"#one", "1", ""});
    dlg.AddReply({"nochannel", "1", ""});
    dlg.AddReply({"#two", "1", ""});
    dlg.ShowList();
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetModel()->rowCount() == 3; }));
    for (const Case& c : cases) {
        dlg.m_list->clearSelection();
        // Selects all rows but the last, which the double click adds. In the first case row 0 is
        // selected here and row 2 by the click, giving #one and #two.
        for (std::size_t i = 0; i + 1 < c.rows.size(); ++i)
            dlg.m_list->selectionModel()->select(dlg.GetModel()->index(c.rows[i], 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        DoubleClickRow(dlg, c.rows.back());
        // For the second case this loop checks nothing; the count of JOIN lines at the end shows
        // that it joined no channel.
        for (const std::string& ch : c.joined)
            EXPECT_FALSE(watcher.WaitForLine(" JOIN :" + ch).empty()) << ch;
    }
    // Nothing more came: a marker from the frame arrives with no JOIN before it.
    doc->GetSession()->SendLine(CWireBytes("privmsg watcher :marker\r\n"));
    // The server handles one client's lines in order, so a JOIN sent before the marker has reached
    // the watcher by now.
    ASSERT_FALSE(watcher.WaitForLine(":marker").empty());
    int joins = 0;
    // The watcher's own two JOIN lines are in the list as well; the prefix test counts only those
    // of the frame's user.
    for (const std::string& line : watcher.Lines())
        joins += line.find(" JOIN :#") != std::string::npos && line.find(":tester!") == 0;
    EXPECT_EQ(joins, 2);
}

} // namespace
