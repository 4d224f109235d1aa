// The member view driven through the document's event handlers: rows that follow joins,
// modes, nick changes and NAMES replies, the sort cycle of the Nickname header, commands that
// act on the row's nick whatever column comes first, dropped files, tips and the input method.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"
#include "ui/views/memberview.h"

namespace {

// Tests feed event objects straight into the document's handlers, and the view follows through the
// document; most need no connection. The members are destroyed in reverse order, so the view goes
// before the document, the document before its frame and the setting last.
class MemberViewTest : public ::testing::Test
{
protected:
    // Leaves each test with the own nick "me", the open window "#c" and a list of one row, "me".
    // Tests add their own members to that.
    MemberViewTest()
    {
        setting.Name = "net";
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        setting.MemberListViewModeStartPos = 1; // the report, with its header
        setting.UserListAutoSort = 1;
        frame.setting = &setting;
        doc.OnNewDocument();
        view.SetDocument(&doc);
        view.resize(400, 300);
        view.show();
        // The own nick has to be known before the join below. Only then is the join of "me" the
        // own one, which opens the window that Find returns.
        CIrcNickEvent first("me@h", "", "me");
        doc.OnNickChange(&first, &setting);
        CIrcJoinEvent join("me", "me@h", 0, 0, "#c", "#c");
        doc.OnJoin(&join, &setting);
        channel = doc.GetChannels().Find("#c");
        CIrcNamesEvent names("#c", "#c", "me", 1);
        doc.OnNames(&names, &setting);
    }
    // The view lets go of the document here, while both still exist; the members are destroyed
    // only after this body.
    ~MemberViewTest() override { view.SetDocument(nullptr); }

    void Join(const std::string& nick, int op = 0)
    {
        CIrcJoinEvent join(nick, nick + "@host", 0, op, "#c", "#c");
        doc.OnJoin(&join, &setting);
    }
    void Mode(const std::string& text)
    {
        CIrcModeEvent mode("me", "me@h", "#c", text, "#c");
        doc.OnMode(&mode);
    }
    void Nick(const std::string& from, const std::string& to)
    {
        CIrcNickEvent nick(from + "@host", from, to);
        doc.OnNickChange(&nick, &setting);
    }
    // The active list changes with the current channel, so the helpers ask for it on each call and
    // do not keep the pointer.
    CMemberListCtrl* List() const { return view.m_pActiveList; }
    // The rows' own nicks, in row order.
    std::vector<std::string> Nicks() const
    {
        std::vector<std::string> nicks;
        // The stored nick still has the "@" of an operator in front, so the expected lists check
        // the order and the marks at once.
        for (int i = 0; i < List()->GetItemCount(); ++i)
            nicks.push_back(static_cast<CMemberListItem*>(List()->GetItemData(i))->m_strNick);
        return nicks;
    }
    // Finds a row by the bare nick: "bob" also finds the row that reads "@bob", and the row whose
    // first column is a real name. FindRow gets a local copy because nick is const.
    int RowOf(const std::string& nick) const
    {
        std::string text = nick;
        return List()->FindRow(text);
    }
    QPoint RowPoint(int row) const
    {
        QTreeView* tree = List()->GetReportView();
        return tree->visualRect(tree->model()->index(row, 0)).center();
    }
    // A variable that does not exist gives "<unset>", which keeps it apart from one that exists
    // and is empty.
    std::string Var(const std::string& name)
    {
        std::string value;
        return doc.GetVarTable().GetGlobal(name, value) ? value : "<unset>";
    }

    CSetting setting;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
    CMemberView view;
    CChannel* channel = nullptr;
};

TEST_F(MemberViewTest, RowsFollowJoinsModesPartsAndNamesReplies)
{
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->m_pChannel, channel);
    Join("bob");
    Join("alice", 1);
    Join("bob"); // listed already: no second row
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"@alice", "bob", "me"}));

    Mode("+o bob");
    EXPECT_EQ(List()->GetItemText(RowOf("bob"), 0), "@bob");
    Mode("-o alice");
    EXPECT_EQ(List()->GetItemText(RowOf("alice"), 0), "alice");
    // The marks have changed places but the rows have not: this sort order ignores the "@", so
    // "@bob" stays between alice and me.
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"alice", "@bob", "me"}));

    // A NAMES reply keeps the rows that match and replaces the one whose "@" changed.
    auto* kept = static_cast<CMemberListItem*>(List()->GetItemData(RowOf("alice")));
    // The list holds alice, "@bob" and me at this point. The reply names bob without "@", so his
    // row is replaced, and carol is added.
    CIrcNamesEvent names("#c", "#c", "me alice bob carol", 1);
    doc.OnNames(&names, &setting);
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"alice", "bob", "carol", "me"}));
    // The same item object and not just the same text, so whatever hangs on the row, such as its
    // selection, can outlast a NAMES reply.
    EXPECT_EQ(List()->GetItemData(RowOf("alice")), kept);

    CIrcPartEvent part("carol", "carol@host", "#c", "#c", "bye", 0);
    doc.OnPart(&part, &setting);
    CIrcQuitEvent quit("nobody", "n@h", "gone"); // not listed: nothing changes
    doc.OnQuit(&quit, &setting);
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"alice", "bob", "me"}));
}

TEST_F(MemberViewTest, NickChangeKeepsTheRowItsSelectionAndItsOperatorMark)
{
    Join("bob");
    Join("alice", 1);
    // bob is in row 1 here, and as zed he ends in row 2 behind me. The selection has to move with
    // the item; one kept by row number would end on "me".
    const int bobRow = RowOf("bob");
    auto* bob = List()->GetItemData(bobRow);
    QTest::mouseClick(List()->GetReportView()->viewport(), Qt::LeftButton, {}, RowPoint(bobRow));
    ASSERT_TRUE(List()->IsItemSelected(bobRow));

    Nick("bob", "zed");
    Nick("alice", "alicia");
    const int zedRow = RowOf("zed");
    ASSERT_GE(zedRow, 0);
    EXPECT_EQ(List()->GetItemData(zedRow), bob);
    EXPECT_TRUE(List()->IsItemSelected(zedRow));
    EXPECT_EQ(List()->GetSelectedRows(), std::vector<int>{zedRow});
    // The nick change event says nothing of operator rights, so the mark has to be carried over
    // from the old row.
    EXPECT_EQ(List()->GetItemText(RowOf("alicia"), 0), "@alicia");
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"@alicia", "me", "zed"}));
}

TEST_F(MemberViewTest, NicknameHeaderCyclesTheSortCodes)
{
    Join("bob");
    Join("Carl", 1);
    Join("al");
    QHeaderView* header = List()->GetReportView()->header();
    // A few pixels inside the column, because a press right at the border of a header section can
    // be taken as the start of a resize.
    const QPoint nickHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
    struct Step
    {
        int code;
        std::vector<std::string> order;
    };
    // The setting starts at 0, so the first click gives 300 and the fourth comes back to 0. "Carl"
    // sorts between bob and me, so case does not count. Where the "@" is kept it comes before the
    // letters: "@Carl" is first at 100 and last at 400.
    const Step steps[] = {
        {300, {"me", "@Carl", "bob", "al"}},   // descending, "@" ignored
        {100, {"@Carl", "al", "bob", "me"}},   // ascending, operators first
        {400, {"me", "bob", "al", "@Carl"}},   // descending, "@" kept
        {0, {"al", "bob", "@Carl", "me"}},     // ascending, "@" ignored
    };
    for (const Step& step : steps) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nickHeader);
        EXPECT_EQ(setting.UserViewSort, step.code);
        EXPECT_EQ(Nicks(), step.order) << step.code;
    }
    // Still 1 after four changes: it is a mark that something changed, not a count.
    EXPECT_EQ(setting.Changed, 1);

    // Another key starts ascending, its second click descends; ties fall back to the nick.
    for (const char* nick : {"al", "bob", "Carl"}) {
        doc.GetUserMap().AddUserChannel(nick, channel);
        doc.SetUserAddressIfEmpty(nick, std::string(nick) + "@same.host");
    }
    view.SetSortColumn(ID_MEMBER_SORT_FIRST + 4);
    EXPECT_EQ(setting.UserViewSort, 4);
    // The three nicks share a host, so the nick decides between them, with its "@" kept: "@Carl"
    // comes before al and bob. "me" is given no address here and comes first.
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"me", "@Carl", "al", "bob"}));
    view.SetSortColumn(ID_MEMBER_SORT_FIRST + 4);
    // Descending adds 300 to the key, so 4 becomes 304. The order below is the exact reverse, ties
    // included.
    EXPECT_EQ(setting.UserViewSort, 304);
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"bob", "al", "@Carl", "me"}));
}

// The real name in front: double clicks, popups and the selection still name the nick.
class MemberCommandTest : public MemberViewTest
{
protected:
    // The base constructor has already built the list with the default columns, so the new ones
    // take effect only through the column hint. In the same way the real name is stored after
    // bob's row exists, and the member hint brings it into that row.
    MemberCommandTest()
    {
        setting.pmuodc = "/set %picked $0";
        setting.pmu = "Whois:/set %picked $0\r\n";
        setting.UserColumns = {{COLUMN_REALNAME, 1, 100}, {COLUMN_NICKNAME, 1, 100}, {COLUMN_HOST, 1, 100}};
        view.OnUpdate(CViewHint::Make<VH_MEMBER_COLUMNS>());
        Join("bob", 1);
        doc.GetUserMap().AddUserChannel("bob", channel);
        doc.SetUserRealNameIfEmpty("bob", "Robert Smith");
        CMemberHint info("bob", nullptr, MEMBER_INFO);
        view.OnUpdate(CViewHint::Make<VH_MEMBER>(&info));
    }
};

TEST_F(MemberCommandTest, DoubleClickAndPopupActOnTheNick)
{
    const int row = RowOf("bob");
    ASSERT_EQ(List()->GetItemText(row, 0), "Robert Smith");
    EXPECT_EQ(List()->GetColumnHeader(0), "Real Name");
    EXPECT_EQ(List()->GetItemText(row, 1), "@bob");

    QTest::mouseDClick(List()->GetReportView()->viewport(), Qt::LeftButton, {}, RowPoint(row));
    EXPECT_EQ(Var("%picked"), "bob");

    // Cleared so that the value checked below can only come from the popup command and not from
    // the double click before it.
    doc.GetVarTable().UnsetGlobal("%picked");
    ASSERT_TRUE(List()->BuildPopup());
    const CUserPopupSubmenu* root = List()->m_popupMenu.GetRootMenu();
    ASSERT_TRUE(root && !root->entries.empty());
    List()->OnPopupCommand(root->entries.front()->id);
    EXPECT_EQ(Var("%picked"), "bob");

    CStringArray nicks;
    // The double click left bob's row selected. The nick is returned without the "@" that its
    // column shows.
    EXPECT_EQ(view.GetSelectedNicks(nicks), 1);
    EXPECT_EQ(nicks, CStringArray{"bob"});
}

TEST_F(MemberCommandTest, FileDroppedOnARowIsOfferedToItsNickUnderItsOwnName)
{
    // This script function takes the /dcc command and writes its arguments into three variables,
    // so the test sees what would be sent and no transfer starts.
    doc.GetFunctionTable().ParseFunctionBlock("/dcc\r\n{\r\n%what = $1\r\n%to = $2\r\n%file = $3\r\n}\r\n", "");
    QTemporaryDir home;
    // The file is never created. Only its name matters here, with the quote, the space and the "$"
    // that a script line could take apart.
    const QString path = home.path() + QStringLiteral("/Bob's $x.jpg");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The row is looked up anew on each call. The enter event goes first, as in a real drag, and
    // both go to the viewport, which is where an item view receives them.
    auto drop = [&] {
        QTreeView* tree = List()->GetReportView();
        const QPoint at = RowPoint(RowOf("bob"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    };

    // Not connected: nothing runs.
    view.OnUpdate(CViewHint::Make<VH_CONNECTED>(true));
    // The view has been told of a connection that the session does not have. The drop still runs
    // nothing, so the hint alone is not enough.
    drop();
    EXPECT_EQ(Var("%what"), "<unset>");

    CLineReader reader;
    // A result of 0 means only that the attempt has begun. The link is made later in the event
    // loop, hence the wait before the next drop.
    ASSERT_EQ(doc.GetSession()->Connect("127.0.0.1", reader.Port(), "me", "user", "Full Name", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return doc.GetSession()->IsConnected(); }));
    drop();
    EXPECT_EQ(Var("%what"), "send");
    EXPECT_EQ(Var("%to"), "bob");
    EXPECT_EQ(Var("%file"), LocalPathToSjis(path.toStdString()));

    // Refused after the link closed.
    doc.GetVarTable().UnsetGlobal("%what");
    view.OnUpdate(CViewHint::Make<VH_CONNECTED>(false));
    // The reverse of the first case: the session has not been closed here, and the hint alone
    // makes the list refuse files.
    EXPECT_FALSE(List()->IsAcceptingFiles());
    drop();
    EXPECT_EQ(Var("%what"), "<unset>");
}

TEST_F(MemberViewTest, TipsShowTheCommentElseTheAddressElseTheRealName)
{
    struct Case
    {
        const char* nick;
        const char* real;
        const char* address;
        const char* comment;
        const char* tip;
    };
    // A comment wins over all else. Without one, the real name and the address are joined by a
    // space, or the one that exists stands alone. u6 joined from "u6@host" and still has no tip:
    // the address of a join event does not count, only the one stored for the user.
    const Case cases[] = {
        {"u1", "Real One", "id1@host1", "", "Real One id1@host1"},
        {"u2", "", "id2@host2", "", "id2@host2"},
        {"u3", "Only Real", "", "", "Only Real"},
        {"u4", "", "", "friend from work", "friend from work"},
        {"u5", "R", "x@y", "wins", "wins"},
        {"u6", "", "", "", ""},
    };
    for (const Case& c : cases) {
        Join(c.nick);
        doc.GetUserMap().AddUserChannel(c.nick, channel);
        doc.SetUserRealNameIfEmpty(c.nick, c.real);
        doc.SetUserAddressIfEmpty(c.nick, c.address);
        doc.SetUserComment(c.nick, c.comment);
    }
    QAbstractItemModel* model = List()->GetReportView()->model();
    for (const Case& c : cases) {
        const QVariant tip = model->data(model->index(RowOf(c.nick), 0), Qt::ToolTipRole);
        EXPECT_EQ(tip.toString().toStdString(), c.tip) << c.nick;
    }
    // A long comment is cut to what a tip holds, at a character's end.
    std::string longComment;
    for (int i = 0; i < 50; ++i)
        longComment += "\x82\xa0"; // two-byte characters
    doc.SetUserComment("u1", "x" + longComment);
    const std::string tip = QStringToSjis(model->data(model->index(RowOf("u1"), 0), Qt::ToolTipRole).toString());
    // 50 two-byte characters after the "x" make 101 bytes. What remains is 1 + 78 = 79 bytes, the
    // "x" and 39 whole characters. A 40th would need 81 bytes, and half of it is not kept.
    EXPECT_EQ(tip, "x" + longComment.substr(0, 78));
}

TEST_F(MemberViewTest, EachWindowKeepsItsListAndOnlyTheCurrentOneShows)
{
    Join("bob");
    CChannel* other = doc.OpenChannelWindow("friend", "", 1);
    ASSERT_NE(other, nullptr);
    doc.SetCurrentChannel(other);
    // The active list now belongs to the other window, while the list of "#c" is only hidden.
    // Switching back must give the same object again with its rows, not a new list.
    ASSERT_EQ(List()->m_pChannel, other);
    // A private talk lists the own nick and the partner.
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"friend", "me"}));
    CMemberListCtrl* channelList = view.FindList(channel);
    ASSERT_NE(channelList, nullptr);
    EXPECT_FALSE(channelList->isVisible());
    EXPECT_TRUE(List()->isVisible());
    doc.SetCurrentChannel(channel);
    EXPECT_EQ(List(), channelList);
    EXPECT_EQ(Nicks(), (std::vector<std::string>{"bob", "me"}));
    EXPECT_FALSE(view.FindList(other)->isVisible());
}

TEST_F(MemberViewTest, InputMethodIsClosedWhileTheListHasTheFocus)
{
    QTreeView* tree = List()->GetReportView();
    QLineEdit elsewhere;
    elsewhere.show();
    tree->setAttribute(Qt::WA_InputMethodEnabled, true); // open before the list takes the focus
    view.activateWindow();
    tree->setFocus();
    // The focus may be given by the window system after the call, so the test waits for it before
    // it looks at the attribute.
    ASSERT_TRUE(PumpUntil([&] { return tree->hasFocus(); }));
    EXPECT_FALSE(tree->testAttribute(Qt::WA_InputMethodEnabled));
    // Sent by hand, so the test does not depend on another window really taking the focus. Leaving
    // the list must bring back the state from before, which was set to open above.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(tree, &out);
    EXPECT_TRUE(tree->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(MemberViewIcons, AddUserIconReusesAnEntryOfTheSameName)
{
    CMemberView view;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    // An empty icon gives 0 and does not store its name: the same name with a real icon gets the
    // new index 1 on the next line, and 1 again when it is asked for later.
    EXPECT_EQ(view.AddUserIcon(QIcon(), "a.ico"), 0);
    EXPECT_EQ(view.AddUserIcon(icon, "a.ico"), 1);
    EXPECT_EQ(view.AddUserIcon(icon, "b.ico"), 2);
    EXPECT_EQ(view.AddUserIcon(icon, "a.ico"), 1);
    EXPECT_EQ(view.AddUserIcon(icon, "A.ico"), 3); // names compare byte by byte
    // Three ways to get no icon and no error: another extension, a name that is nothing but the
    // extension, and a file that does not exist.
    EXPECT_TRUE(LoadIconFileIfIco("picture.bmp").isNull());
    EXPECT_TRUE(LoadIconFileIfIco(".ico").isNull());
    EXPECT_TRUE(LoadIconFileIfIco("/nonexistent/x.ICO").isNull());
}

} // namespace
