// The channel view driven through the document: rows of the open windows, sorting by the
// header a person clicks, hidden columns, tips, and commands that name the window itself.
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"
#include "ui/views/channelview.h"

namespace {

// A document is fed with server events, and the tests read back what the channel list shows: cell
// texts, row order, tips and the results of commands. OwnJoin plays the events of one's own join,
// and the view follows through its link to the document, without being filled by hand. Real clicks
// go to the header and the tree. The setting is shared: the view takes columns, names and commands
// from it and writes the chosen sort order back.
class ChannelViewTest : public ::testing::Test
{
protected:
    ChannelViewTest()
    {
        setting.Name = "net";
        setting.ChannelListViewModeStartPos = 1;
        frame.setting = &setting;
        doc.OnNewDocument();
        view.SetDocument(&doc);
        view.resize(500, 200);
        view.show();
        // Tells the document that one's own nick is "me", so that the joins sent by OwnJoin count
        // as one's own.
        CIrcNickEvent first("me@h", "", "me");
        doc.OnNickChange(&first, &setting);
    }
    // Unlinks the view while the document is still alive.
    ~ChannelViewTest() override { view.SetDocument(nullptr); }

    // Sends the events in the order a server does: the join, then the member list, then a topic if
    // there is one. The user count comes from the names, so "me a b c" shows as 4.
    CChannel* OwnJoin(const std::string& name, const std::string& names, const std::string& topic = std::string())
    {
        CIrcJoinEvent join("me", "me@h", 0, 0, name, name);
        doc.OnJoin(&join, &setting);
        CIrcNamesEvent reply(name, name, names, 1);
        doc.OnNames(&reply, &setting);
        if (!topic.empty()) {
            CIrcTopicEvent t("op", "op@h", name, name, topic);
            doc.OnTopic(&t);
        }
        return doc.GetChannels().Find(name);
    }
    std::vector<std::string> Column(int sub) const
    {
        std::vector<std::string> texts;
        // Reads the rows from top to bottom as they are shown, so the result also proves the sort
        // order.
        for (int i = 0; i < view.m_list.GetItemCount(); ++i)
            texts.push_back(view.m_list.GetItemText(i, sub));
        return texts;
    }
    void ClickHeader(int section)
    {
        QHeaderView* header = view.m_list.GetReportView()->header();
        // The header's viewport receives the mouse events; the point is 5 pixels inside the
        // section and halfway down.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    std::string Var(const std::string& name)
    {
        std::string value;
        // Returns a marker for a missing variable, so that it cannot be mistaken for an empty one.
        return doc.GetVarTable().GetGlobal(name, value) ? value : "<unset>";
    }

    CSetting setting;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
    CChannelView view;
};

TEST_F(ChannelViewTest, HeaderClicksSortByUserCountTopicAndName)
{
    OwnJoin("#a", "me", "zzz");
    OwnJoin("#z", "me a b c", "same");
    OwnJoin("#m", "me a", "same");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"#a", "#m", "#z", "*Console*"}));

    struct Step
    {
        int section;
        int code;
        std::vector<std::string> names;
    };
    // The steps build on each other: the first click on a column stores its own number, a second
    // click on the same column adds 300 and turns the whole order round. So 1 is followed by 301,
    // and a click on another column starts again without the 300.
    const Step steps[] = {
        {1, 1, {"#z", "#m", "#a", "*Console*"}},   // the busiest first
        {1, 301, {"*Console*", "#a", "#m", "#z"}}, // reversed
        {2, 2, {"*Console*", "#m", "#z", "#a"}},   // topic; equal topics by name
        {2, 302, {"#a", "#z", "#m", "*Console*"}}, // descending reverses the ties too
        {0, 0, {"#a", "#m", "#z", "*Console*"}},
    };
    for (const Step& step : steps) {
        ClickHeader(step.section);
        EXPECT_EQ(setting.ChannelViewSort, step.code);
        EXPECT_EQ(Column(0), step.names) << step.code;
    }
    EXPECT_EQ(setting.Changed, 1);
    // After the last step the rows are in name order again, so the counts read 1, 2 and 4, with a
    // dash for the console.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "4", "-"}));
}

TEST_F(ChannelViewTest, RowsFollowJoinsTopicsAndNewWindows)
{
    CChannel* c = OwnJoin("#c", "me");
    const int row = view.m_list.FindItemByData(c);
    ASSERT_GE(row, 0);
    CIrcJoinEvent join("bob", "bob@h", 0, 0, "#c", "#c");
    doc.OnJoin(&join, &setting);
    CIrcTopicEvent topic("bob", "bob@h", "#c", "#c", "news");
    doc.OnTopic(&topic);
    // Looked up again by the channel pointer, because an update may move the row.
    const int now = view.m_list.FindItemByData(c);
    EXPECT_EQ(view.m_list.GetItemText(now, 1), "2");
    EXPECT_EQ(view.m_list.GetItemText(now, 2), "news");

    // A private talk: dashes and the other windows' image.
    CChannel* talk = doc.OpenChannelWindow("friend", "", 1);
    const int talkRow = view.m_list.FindItemByData(talk);
    ASSERT_GE(talkRow, 0);
    for (int sub = 1; sub <= 4; ++sub)
        EXPECT_EQ(view.m_list.GetItemText(talkRow, sub), "-") << sub;
    EXPECT_EQ(view.m_list.GetItemImage(talkRow), 1);
    // The console, "#c" and the talk.
    EXPECT_EQ(view.m_list.GetItemCount(), 3);
}

TEST_F(ChannelViewTest, HiddenColumnMovesTheNextTextsLeftWithTheirHeaders)
{
    OwnJoin("#c", "me a", "hello");
    setting.ChannelColumns[1].m_bVisible = 0; // User Number
    // The changed setting alone is not enough; this hint makes the view rebuild its columns.
    view.OnUpdate(CViewHint::Make<VH_CHANNEL_COLUMNS>());
    ASSERT_EQ(view.m_list.GetColumnCount(), 4);
    const int row = view.m_list.FindItemByData(doc.GetChannels().Find("#c"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(view.m_list.GetColumnHeader(1), "Topic");
    EXPECT_EQ(view.m_list.GetItemText(row, 1), "hello");
    EXPECT_EQ(view.m_list.GetColumnHeader(2), "Mode");
    EXPECT_EQ(view.m_list.GetItemText(row, 2), "+");

    // The header now at 1 sorts by topic, the key of its own kind.
    ClickHeader(1);
    // The click was at position 1 but the stored code is 2: sorting goes by the kind of column,
    // not by where it stands.
    EXPECT_EQ(setting.ChannelViewSort, 2);
}

TEST_F(ChannelViewTest, TipsShowScriptTextElseCountModeAndTopic)
{
    CChannel* c = OwnJoin("#c", "me a b", "the topic");
    const int row = view.m_list.FindItemByData(c);
    QAbstractItemModel* model = view.m_list.GetReportView()->model();
    // Asks the model for the tip directly, so no pointer has to hover, and turns it back into
    // Shift_JIS for the comparison.
    auto tip = [&](int r) { return QStringToSjis(model->data(model->index(r, 0), Qt::ToolTipRole).toString()); };
    EXPECT_EQ(tip(row), "3 [+] the topic");
    doc.SetChannelColumnText("#c", "set by a script");
    // The script's text replaces the whole tip and is not added to it.
    EXPECT_EQ(tip(row), "set by a script");
    EXPECT_EQ(tip(view.m_list.FindItemByData(doc.GetConsoleChannel())), "");
}

TEST_F(ChannelViewTest, DoubleClickAndPopupNameTheChannelNotItsAlias)
{
    // The two lists belong together by index: channel "#c" is shown under the name "#lounge".
    setting.HostChannel.push_back("#lounge");
    setting.NetworkChannel.push_back("#c");
    // Both commands store their $0 in a variable, which shows the name that each of them was
    // really given.
    setting.pmcodc = "/set %picked $0";
    setting.pmc = "Part:/set %picked $0\r\n";
    CChannel* c = OwnJoin("#c", "me");
    view.OnUpdate(CViewHint::Make<VH_CHANNEL_SET>(nullptr));
    const int row = view.m_list.FindItemByData(c);
    ASSERT_GE(row, 0);
    ASSERT_EQ(view.m_list.GetItemText(row, 0), "#lounge");

    QTreeView* tree = view.m_list.GetReportView();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->model()->index(row, 0)).center());
    EXPECT_EQ(Var("%picked"), "#c");

    // Without this the value left by the double click would let the popup check pass even if the
    // popup did nothing.
    doc.GetVarTable().UnsetGlobal("%picked");
    ASSERT_TRUE(view.m_list.BuildPopup());
    const CUserPopupSubmenu* root = view.m_list.m_popupMenu.GetRootMenu();
    ASSERT_TRUE(root && !root->entries.empty());
    // Runs the entry by its id, as choosing it from the menu would, without opening a menu.
    view.m_list.OnPopupCommand(root->entries.front()->id);
    EXPECT_EQ(Var("%picked"), "#c");

    CStringArray names;
    EXPECT_EQ(view.GetSelectedChannels(names), 1);
    // The selection, too, gives the real channel name and not the shown one.
    EXPECT_EQ(names, CStringArray{"#c"});
}

} // namespace
