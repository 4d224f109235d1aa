// The sub window: which lines it shows, its brief formats without repeats, and the jump of a
// double click to the window a line names.
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "tests/ui/views/textowner.h"
#include "ui/views/otherview.h"

namespace {

// Fixture with one document, two open channels #a and #b, and two listeners on it: the owner with
// its text windows and the sub window under test. The document keeps a pointer to frame, and the
// owner to clock, so both are declared before their users and outlive them.
class OtherViewTest : public ::testing::Test
{
protected:
    OtherViewTest()
    {
        setting.Name = "net";
        frame.setting = &setting;
        doc.OnNewDocument();
        // Attached before the channels open, because the owner makes a CChannelText only on
        // VH_WINDOW_CREATED; a channel opened earlier would have no text window.
        owner = std::make_unique<CTestTextOwner>(&doc, &clock);
        view = std::make_unique<COtherView>();
        view->resize(400, 200);
        view->SetDocument(&doc);
        view->show();
        PumpUntil([&] { return view->GetText().viewport()->width() > 300; });
        a = doc.OpenChannelWindow("#a", "#a", 1);
        b = doc.OpenChannelWindow("#b", "#b", 1);
    }
    ~OtherViewTest() override
    {
        // Both go while the document still exists: ~CTestTextOwner calls RemoveView on it.
        view.reset();
        owner.reset();
    }
    void Add(CChannel* pChannel, int kind, const std::string& body, const std::string& header = std::string())
    {
        CDisplayLine line(pChannel, kind, body, DL_ORDINARY);
        line.m_strHeader = header;
        doc.AddLine(line);
    }
    std::string Shown()
    {
        const COtherText& t = view->GetText();
        return std::string(t.GetBytes(0, t.OnGetTextLength()));
    }

    CSetting setting;
    CTextTestFrame frame;
    CVeloraDoc doc{&frame};
    CTestLogClock clock;
    std::unique_ptr<CTestTextOwner> owner;
    std::unique_ptr<COtherView> view;
    CChannel* a = nullptr;
    CChannel* b = nullptr;
};

TEST_F(OtherViewTest, ShowsOtherWindowsAndTheCurrentOneOnlyWhileFrozen)
{
    // A line for the current window #a shows only while frozen, since that window already scrolls
    // it into sight otherwise. A line for #b shows while #a is current; with no current window it
    // needs the freeze as well.
    struct Case
    {
        bool current; // #a is the current window (else there is none)
        BOOL frozen;
        bool toA;     // the line is for #a (else #b)
        bool shown;
    } cases[] = {
        {true, FALSE, true, false}, {true, TRUE, true, true},   {true, FALSE, false, true},
        {false, FALSE, false, false}, {false, TRUE, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        doc.SetCurrentChannelForTest(c.current ? a : nullptr);
        owner->freezeChecked = c.frozen;
        // The number makes each body unique, so a line kept from an earlier case cannot be taken
        // for this one.
        const std::string body = "line " + std::to_string(n++);
        Add(c.toA ? a : b, DL_PRIVMSG, body, "<x> ");
        EXPECT_EQ(Shown().find(body) != std::string::npos, c.shown) << Shown();
    }
}

TEST_F(OtherViewTest, RepeatedLinesShowOnce)
{
    // Without stamps the whole text can be compared byte for byte.
    setting.UseTimestamp = 0;
    doc.SetCurrentChannel(nullptr);
    owner->freezeChecked = TRUE;
    Add(a, DL_QUIT, "bob has quit (bye)\r\n");
    Add(b, DL_QUIT, "bob has quit (bye)\r\n");
    Add(a, DL_PRIVMSG, "hi", "<#a:bob> ");
    Add(b, DL_PRIVMSG, "hi", "<#a:bob> ");
    Add(b, DL_PRIVMSG, "hi", "<#b:bob> ");
    // Five lines go in and three come out. The second quit and the second "<#a:bob> hi" are
    // dropped although they were added for another channel, while the last line stays because its
    // header differs.
    EXPECT_EQ(Shown(), "bob has quit (bye)\r\n<#a:bob> hi\r\n<#b:bob> hi\r\n");
}

TEST_F(OtherViewTest, WindowNameOfALine)
{
    const struct
    {
        std::string line;
        std::string name;
    } cases[] = {
        {"12:34 <#b:bob> hi", "#b"},
        {"(#c:x) y", "#c"},
        {">dave< hi", "dave"},
        {">#e:carol< hi", "#e"},
        {"=carol= hi", "carol"},
        {"12:34 bob has joined #d", "#d"},
        {"x&y joins &e and #f now", "#f"},
        {"no name here", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        COtherText& t = view->GetText();
        t.Clear();
        t.AppendText((c.line + "\r\n").c_str());
        // Byte 2 lies in the only line. A name in brackets counts up to its colon, a nick alone
        // names a private window, and the & inside "x&y" starts no name.
        EXPECT_EQ(t.FindWindowNameAt(2), c.name);
    }
}

TEST_F(OtherViewTest, DoubleClickOnALineGoesToItsWindow)
{
    setting.UseTimestamp = 1;
    doc.SetCurrentChannel(a);
    Add(b, DL_PRIVMSG, "hello", "<#b:bob> ");
    COtherText& t = view->GetText();
    ASSERT_NE(Shown().find("<#b:bob> hello"), std::string::npos);
    const QPoint pt(t.GetLeftMargin() + 3, t.GetTopMargin() + t.GetRowHeight() / 2);
    // Qt delivers a real double click as press, release, double click, release. On a release the
    // button is already up, hence NoButton in the held buttons.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pt, t.viewport()->mapToGlobal(pt), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.viewport(), &e);
    }
    EXPECT_EQ(doc.GetCurrentChannel(), b);
}

TEST_F(OtherViewTest, FilesAreAcceptedOnlyWhileConnected)
{
    doc.UpdateAllViews<VH_CONNECTED>(true);
    EXPECT_TRUE(view->IsAcceptingFiles());
    doc.UpdateAllViews<VH_CONNECTED>(false);
    EXPECT_FALSE(view->IsAcceptingFiles());
    EXPECT_FALSE(view->acceptDrops());
}

} // namespace
