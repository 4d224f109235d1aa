// The channel text window fed through the document: formats, colours, URLs and links, the
// daily log, keyword captures, the freeze state and typing handed to the input line.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sjis.h"
#include "tests/ui/views/textowner.h"

namespace {

// Lines go into a document and come out as window text, coloured runs, log files and capture
// records, and the tests compare all of these. The fixture joins one setting, a document, a
// settable clock and an owner widget that holds the text windows; Add sends a line through the
// document just as the tests need it. Text is handled as Shift_JIS bytes, and run offsets count
// bytes in the whole text. The clock drives the time stamps, the names of the daily files and the
// wait before a failed log is tried again.
constexpr COLORREF kTime = RGB(0, 0, 200);
// The four colours differ, so the colour of a run tells which rule painted it.
constexpr COLORREF kNick = RGB(0, 150, 0);
constexpr COLORREF kPrivmsg = RGB(100, 0, 100);
constexpr COLORREF kRed = RGB(255, 0, 0);

class ChannelTextTest : public ::testing::Test
{
protected:
    // The order matters: the setting is filled and hung on the frame before the document starts,
    // and the owner exists before the channel window opens, because the text window is fetched
    // from the owner at the end.
    ChannelTextTest()
    {
        setting.Name = "net";
        setting.UseTimestamp = 1;
        setting.crTime = kTime;
        setting.UseNickColor = 1;
        setting.crNick = kNick;
        setting.bUsePRIVMSGColor = 1;
        setting.crPRIVMSGColor = kPrivmsg;
        setting.UseWindowsColor = 0;
        setting.TextColor = RGB(0, 0, 0);
        setting.BackgroundColor = RGB(255, 255, 255);
        setting.MaxBufferSize = 30000;
        setting.ThresholdBufferSize = 15000;
        setting.AutoChannelLogSave = 1;
        // Logs go to a temporary folder that disappears with the fixture.
        setting.ChannelLogsDir = logs.path().toStdString();
        frame.setting = &setting;
        doc.OnNewDocument();
        clock.now = LocalTime(2026, 12, 19, 12, 34);
        owner = std::make_unique<CTestTextOwner>(&doc, &clock);
        owner->show();
        owner->activateWindow();
        // Keyboard focus needs an active window, and the typing test checks hasFocus.
        PumpUntil([&] { return owner->isActiveWindow(); });
        channel = doc.OpenChannelWindow("#a", "#a", 1);
        doc.SetCurrentChannel(channel);
        text = owner->Window(channel);
    }
    // Destroys the owner and its windows while the document and the clock they were given pointers
    // to are still alive.
    ~ChannelTextTest() override { owner.reset(); }

    // Without a channel the line goes to "#a". The header is stored in both the long and the short
    // form, so the text is the same whichever one the window shows.
    void Add(int kind, const std::string& body, const std::string& header = std::string(), int emphasis = 0,
             CChannel* pChannel = nullptr)
    {
        CDisplayLine line(pChannel ? pChannel : channel, kind, body, emphasis);
        line.m_strHeader = header;
        line.m_strShortHeader = header;
        doc.AddLine(line);
    }
    // Returns the whole text as bytes, so a position found in it can be compared directly with run
    // offsets.
    static std::string All(const CChannelText* t) { return std::string(t->GetBytes(0, t->OnGetTextLength())); }
    // The underlined pieces of the text, in order, each ended by "|".
    static std::string Underlined(const CChannelText* t)
    {
        // Goes by the run flag alone, so underlining from a control code would be listed as well
        // as URLs.
        std::string out;
        for (const RichParagraph& para : t->GetParagraphs())
            for (const RichRun& run : para.runs)
                if (run.nFlags & RUN_UNDERLINE)
                    out += std::string(t->GetBytes(run.nOffset, run.nLength)) + "|";
        return out;
    }
    // The run that holds the first byte of what (searched in the whole text).
    static const RichRun* RunAt(const CChannelText* t, const std::string& what)
    {
        // Only the first occurrence counts, so callers pass a piece that is unique in the text.
        // The result points into the window's own paragraphs; use it before another line is added.
        const std::size_t at = All(t).find(what);
        if (at == std::string::npos)
            return nullptr;
        for (const RichParagraph& para : t->GetParagraphs())
            for (const RichRun& run : para.runs)
                if (static_cast<int>(at) >= run.nOffset && static_cast<int>(at) < run.nOffset + run.nLength)
                    return &run;
        return nullptr;
    }
    QString LogPath(const QString& window, const QString& day) const { return logs.path() + "/" + window + "/" + day + ".txt"; }
    static QByteArray Read(const QString& path)
    {
        // A file that cannot be opened reads as empty, so a missing log fails the comparison with
        // the expected text.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Gives a viewport point inside the first character of the piece: margins added, 3 pixels to
    // the right and half a row down, clear of the edges.
    QPoint At(const CChannelText* t, const std::string& what) const
    {
        const int offset = static_cast<int>(All(t).find(what));
        const QPoint p = t->PosFromOffset(offset);
        return QPoint(t->GetLeftMargin() + p.x() + 3, t->GetTopMargin() + p.y() + t->GetRowHeight() / 2);
    }
    // The last argument is the set of buttons still down after the event, so a release passes
    // none. A move has no causing button.
    void Mouse(CChannelText* t, QEvent::Type type, QPoint pt, Qt::MouseButtons held)
    {
        QMouseEvent e(type, pt, t->viewport()->mapToGlobal(pt), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &e);
    }
    void ClickAt(CChannelText* t, QPoint pt)
    {
        // The move comes first so that the window knows what lies under the pointer before the
        // press.
        Mouse(t, QEvent::MouseMove, pt, Qt::NoButton);
        Mouse(t, QEvent::MouseButtonPress, pt, Qt::LeftButton);
        Mouse(t, QEvent::MouseButtonRelease, pt, Qt::NoButton);
    }
    void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, const QString& chars = QString())
    {
        QKeyEvent e(QEvent::KeyPress, key, mods, chars);
        QApplication::sendEvent(w, &e);
    }

    QTemporaryDir logs;
    CSetting setting;
    CTextTestFrame frame;
    CVeloraDoc doc{&frame};
    CTestLogClock clock;
    // Declared after the document and the clock because it is built with pointers to both.
    std::unique_ptr<CTestTextOwner> owner;
    CChannel* channel = nullptr;
    CChannelText* text = nullptr;
};

TEST_F(ChannelTextTest, PrivmsgShowsColouredStampHeaderBodyAndUnderlinedUrlAndLogsTheRawBytes)
{
    ASSERT_NE(text, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows; in one piece
    // the 4 would become part of the character code.
    const std::string body = "\x03" "4red\x03 http://example.org/x";
    Add(DL_PRIVMSG, body, "<#a:bob> ");

    // The body has no line end, yet the window and the log both end the line with one. The colour
    // codes are gone here but kept in the log.
    EXPECT_EQ(All(text), "12:34 <#a:bob> red http://example.org/x\r\n");
    ASSERT_NE(RunAt(text, "12:34"), nullptr);
    EXPECT_EQ(RunAt(text, "12:34")->crColor, kTime);
    EXPECT_EQ(RunAt(text, "<#a:bob>")->crColor, kNick);
    EXPECT_EQ(RunAt(text, "red")->crColor, kRed);
    // The bare \x03 after "red" ends the colour, so the URL falls back to the message colour.
    EXPECT_EQ(RunAt(text, "http")->crColor, kPrivmsg);
    EXPECT_EQ(Underlined(text), "http://example.org/x|");

    const QImage picture = text->viewport()->grab().toImage();
    bool redShown = false;
    for (int y = 0; y < picture.height() && !redShown; ++y)
        for (int x = 0; x < picture.width() && !redShown; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The limits are loose because smoothed glyph edges mix red with the white background;
            // one clearly red pixel is enough.
            redShown = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(redShown);

    EXPECT_EQ(Read(LogPath("#a", "20261219")), QByteArray(("12:34 <#a:bob> " + body + "\r\n").c_str()));
}

TEST_F(ChannelTextTest, UrlMarking)
{
    struct Case
    {
        int kind;
        std::string text;
        std::string underlined;
    } cases[] = {
        {DL_QUIT, "bob has quit (see http://example.org/q)\r\n", "http://example.org/q|"},
        {DL_PART, "bob has left #a (https://x.y/(z))\r\n", "https://x.y/(z)|"},
        {DL_QUIT, "bob has quit (\"bye (see http://example.org/q)\")\r\n", "http://example.org/q|"},
        {DL_PLAIN, "a (http://example.org/p)\r\n", "http://example.org/p)|"},
        {DL_PRIVMSG, "before http://example.org/m after", "http://example.org/m|"},
        {DL_PRIVMSG, "only http:// here", ""},
        {DL_PRIVMSG, "HTTP://upper.case is not a scheme", ""},
        {DL_PRIVMSG, "mail mailto:a@b.c and ftp://f.g", "mailto:a@b.c|ftp://f.g|"},
        // A trail byte "h" after a lead byte starts no URL.
        {DL_PRIVMSG, "\x82http://x.y", ""},
        {DL_PRIVMSG, "\x82\xa0http://x.y", "http://x.y|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Empties the window so that Underlined sees only the URLs of this case.
        text->Clear();
        Add(c.kind, c.text, "<bob> ");
        EXPECT_EQ(Underlined(text), c.underlined);
    }
}

TEST_F(ChannelTextTest, HiddenJoinIsLoggedButNotShownAndFeedsNoCapture)
{
    setting.IsDisplayJoin = 1;
    auto* hit = new CHitRecord;
    hit->m_strWhere = "#a";
    doc.AddHit(hit);
    // The hint starts the capture before the join arrives, so the empty hit line below shows that
    // the hidden line was passed over and not merely missed.
    doc.UpdateAllViews<VH_CAPTURE>(hit);
    Add(DL_JOIN, "bob has joined #a\r\n", {}, DL_HIDEABLE);
    EXPECT_EQ(All(text), "");
    EXPECT_EQ(hit->m_strHitLine, "");
    EXPECT_EQ(Read(LogPath("#a", "20261219")), QByteArray("12:34 bob has joined #a\r\n"));
}

TEST_F(ChannelTextTest, LogFilesFollowTheDateAndTheWindowNameAtTheFileSystemEdge)
{
    const std::string name = "#\x93\xfa\x96\x7b"; // "#日本"
    CChannel* jp = doc.OpenChannelWindow(name, name, 1);
    Add(DL_PLAIN, "one\r\n", {}, 0, jp);
    // One minute past midnight of the next day: the same window must go on in a new file.
    clock.now = LocalTime(2026, 12, 20, 0, 1);
    Add(DL_PLAIN, "two\r\n", {}, 0, jp);
    const QString folder = QString::fromUtf8("#日本");
    EXPECT_EQ(Read(LogPath(folder, "20261219")), QByteArray("12:34 one\r\n"));
    EXPECT_EQ(Read(LogPath(folder, "20261220")), QByteArray("00:01 two\r\n"));

    // A long name is cut after a whole character so the folder name fits.
    std::string longName = "#";
    // 200 characters take 400 bytes in Shift_JIS but 600 in UTF-8, far more than the 255 bytes
    // Linux allows for one name.
    for (int i = 0; i < 200; ++i)
        longName += "\x93\xfa";
    const std::string path = CChannelLog::MakeLogFileName(&setting, longName, clock.now);
    const std::string local = SjisPathToLocal(path);
    // Drops the file name, then the parent path, which leaves the bare folder name of the window.
    const std::string dir = local.substr(0, local.rfind('/'));
    const std::string leaf = dir.substr(dir.rfind('/') + 1);
    EXPECT_LE(leaf.size(), static_cast<std::size_t>(NAME_MAX));
    // After the one-byte "#" each character takes three bytes in UTF-8, so a remainder would mean
    // that a character was cut in half. With a limit of 255 at most 84 fit, 253 bytes in all.
    EXPECT_EQ((leaf.size() - 1) % 3, 0u);
    struct stat st{};
    // No line was written for this name, so the folder must have been made by MakeLogFileName
    // itself.
    EXPECT_EQ(::stat(dir.c_str(), &st), 0);
}

TEST(ChannelLogFolder, EmptyFolderSettingMeansLogsInTheDataFolder)
{
    ScopedVeloraHome home;
    CSetting s;
    EXPECT_EQ(CChannelLog::GetLogFolder(&s), home.str() + "/logs");
    // A null setting is allowed and gives the same folder.
    EXPECT_EQ(CChannelLog::GetLogFolder(nullptr), home.str() + "/logs");
    EXPECT_TRUE(QDir(home.path() + "/logs").exists());
}

TEST_F(ChannelTextTest, UnwritableLogShowsTheErrorOnceAndWritesThePendingLinesAfterTheRetry)
{
    // A folder where the day's file should be: the open fails for root too.
    ASSERT_TRUE(QDir().mkpath(LogPath("#a", "20261219")));
    CChannelText* console = owner->Window(doc.GetConsoleChannel());
    ASSERT_NE(console, nullptr);
    Add(DL_PLAIN, "l1\r\n");
    Add(DL_PLAIN, "l2\r\n");
    const std::string consoleText = All(console);
    EXPECT_NE(consoleText.find("20261219.txt"), std::string::npos) << consoleText;
    const std::size_t first = consoleText.find("20261219.txt");
    // Two lines failed, but the console names the file only once.
    EXPECT_EQ(consoleText.find("20261219.txt", first + 1), std::string::npos) << consoleText;

    ASSERT_TRUE(QDir().rmdir(LogPath("#a", "20261219")));
    // One millisecond short of the retry time, so l3 only joins the waiting lines and the file is
    // not opened.
    clock.ticks += CChannelLog::kRetryMs - 1;
    Add(DL_PLAIN, "l3\r\n");
    EXPECT_FALSE(QFile::exists(LogPath("#a", "20261219")));
    // Now exactly kRetryMs has passed, and the next line triggers the retry. The waiting lines are
    // written before it, in their order of arrival.
    clock.ticks += 1;
    Add(DL_PLAIN, "l4\r\n");
    EXPECT_EQ(Read(LogPath("#a", "20261219")), QByteArray("12:34 l1\r\n12:34 l2\r\n12:34 l3\r\n12:34 l4\r\n"));
    EXPECT_EQ(All(console).find("20261219.txt", first + 1), std::string::npos);
}

TEST(ChannelLogPending, OverflowIsCountedAndReportedWhenTheLogWorksAgain)
{
    QTemporaryDir dir;
    CTestLogClock clock;
    CChannelLog log(&clock);
    const std::string blocked = dir.path().toStdString() + "/blocked";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(blocked)));
    // Large lines reach the limit quickly. With the write below and the twelve in the loop, 13
    // lines wait; 3 are dropped and 10 stay, 1,024,000 bytes.
    const std::string line(100 * 1024, 'x');
    std::string console;
    log.Write(blocked, line, &console);
    EXPECT_FALSE(console.empty());
    for (int i = 0; i < 12; ++i) {
        console.clear();
        log.Write(blocked, line, &console);
        // The clock stands still, so these writes fall inside the retry wait and must not repeat
        // the error.
        EXPECT_TRUE(console.empty());
    }
    EXPECT_LE(log.GetPendingSize(), CChannelLog::kMaxPending);
    EXPECT_EQ(log.GetDroppedLines(), 3u);
    clock.ticks += CChannelLog::kRetryMs;
    const std::string good = dir.path().toStdString() + "/good.txt";
    // The waiting lines belong to the log object and not to a path, so they go into the file named
    // by the call that succeeds.
    log.Write(good, "end\r\n", &console);
    // The spaces keep a 3 inside another number, such as a size or a path, from matching.
    EXPECT_NE(console.find(" 3 "), std::string::npos) << console;
    // Ten kept lines of 102,400 bytes and the 5 bytes of "end\r\n" make 1,024,005.
    EXPECT_EQ(QFileInfo(QString::fromStdString(good)).size(), static_cast<qint64>(10 * line.size() + 5));
    EXPECT_EQ(log.GetPendingSize(), 0u);
}

TEST_F(ChannelTextTest, CaptureCollectsContextAndARenamedWindowDropsTheDeletedHit)
{
    CChannel* priv = doc.OpenChannelWindow("bob", "bob", 1);
    CChannelText* privText = owner->Window(priv);
    // Two more lines than a record keeps as context: of 0 to 11 only 2 to 11 may appear.
    for (int i = 0; i < 12; ++i)
        Add(DL_PRIVMSG, "before " + std::to_string(i), "<bob> ", 0, priv);
    auto* hit = new CHitRecord;
    hit->m_strWhere = "bob";
    doc.AddHit(hit);
    doc.UpdateAllViews<VH_CAPTURE>(hit);
    ASSERT_EQ(privText->GetCaptureList().size(), 1u);
    // The line end is part of the search, because "before 1" alone would also match "before 10"
    // and "before 11".
    EXPECT_EQ(hit->m_strBefore.find("before 1\r\n"), std::string::npos);
    EXPECT_EQ(hit->m_strBefore.find("12:34 <bob> before 2\r\n"), 0u);
    Add(DL_PRIVMSG, "the hit", "<bob> ", 0, priv);
    Add(DL_PRIVMSG, "after", "<bob> ", 0, priv);
    EXPECT_EQ(hit->m_strHitLine, "12:34 <bob> the hit\r\n");
    EXPECT_EQ(hit->m_strAfter, "12:34 <bob> after\r\n");

    // The nick changes while the capture runs; the record names the old window.
    priv->m_strName = "bob2";
    doc.RemoveHit(0);
    // The record still says "bob" while the window is now "bob2", so finding the capture by name
    // would miss it. The list must let go of the record when it is removed, or the next line would
    // be written through a dead pointer.
    EXPECT_TRUE(privText->GetCaptureList().empty());
    Add(DL_PRIVMSG, "more", "<bob2> ", 0, priv);

    // A capture ends by itself after ten lines.
    auto* second = new CHitRecord;
    second->m_strWhere = "bob2";
    doc.AddHit(second);
    doc.UpdateAllViews<VH_CAPTURE>(second);
    for (int i = 0; i < 11; ++i)
        Add(DL_PRIVMSG, "line " + std::to_string(i), "<bob2> ", 0, priv);
    EXPECT_TRUE(privText->GetCaptureList().empty());
    EXPECT_EQ(second->m_nCaptureLines, 0);
    EXPECT_NE(second->m_strAfter.find("line 10"), std::string::npos);
    // The first record is already gone, so the second one is at index 0.
    doc.RemoveHit(0);
}

// Lines scroll the text under a pointer that does not move: the cursor follows what is under it,
// from the position the last mouse event gave.
TEST_F(ChannelTextTest, LinkCursorFollowsTextScrollingUnderAStillPointer)
{
    // Enough lines to fill the window, so that each further line scrolls the text by one row.
    for (int i = 0; i < 40; ++i)
        Add(DL_PRIVMSG, "filler " + std::to_string(i), "<bob> ");
    Add(DL_PRIVMSG, "http://example.org/first", "<bob> ");
    // Taken once and never changed; no mouse event follows the one below, so later cursor changes
    // come from the scrolling alone.
    const QPoint pt = At(text, "example.org/first");
    Mouse(text, QEvent::MouseMove, pt, Qt::NoButton);
    ASSERT_TRUE(text->IsLinkCursor());
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::PointingHandCursor);

    Add(DL_PRIVMSG, "plain words", "<bob> ");
    // Checks the premise of the test: the new line must lie exactly where the URL was.
    ASSERT_EQ(At(text, "plain words").y(), pt.y()) << "the text did not scroll by one row";
    EXPECT_FALSE(text->IsLinkCursor());
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::IBeamCursor);

    Add(DL_PRIVMSG, "http://example.org/second", "<bob> ");
    EXPECT_TRUE(text->IsLinkCursor());
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ChannelTextTest, LinkClickOpensOnlyUrlsAndAsksBeforeAFileLink)
{
    Add(DL_PRIVMSG, "see http://example.org/x and \x1Fplain\x1F", "<bob> ");
    Add(DL_PRIVMSG, "file:/etc/passwd", "<bob> ");
    // This word is underlined by the \x1F code. Underlining alone must not make it a link.
    ClickAt(text, At(text, "plain"));
    EXPECT_FALSE(text->IsLinkCursor());
    EXPECT_TRUE(frame.openedUrls.empty());

    ClickAt(text, At(text, "example"));
    ASSERT_EQ(frame.openedUrls, std::vector<std::string>{"http://example.org/x"});

    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        bool asked = false;
        // The click does not return while the message box is open, so the answer has to come from
        // a timer that fires inside the box's own event loop.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(button)->click();
            }
        });
        timer.start(10);
        frame.openedUrls.clear();
        ClickAt(text, At(text, "passwd"));
        EXPECT_TRUE(asked);
        EXPECT_EQ(frame.openedUrls.size(), button == QMessageBox::Yes ? 1u : 0u);
    }
    // The loop ends with Yes and the list is cleared in each pass, so just the one confirmed link
    // remains.
    EXPECT_EQ(frame.openedUrls, std::vector<std::string>{"file:/etc/passwd"});
}

TEST_F(ChannelTextTest, ScrollingBackFreezesAndTheEndThaws)
{
    setting.AutoFreezeMode = 1;
    for (int i = 0; i < 40; ++i)
        Add(DL_PLAIN, "row " + std::to_string(i) + "\r\n");
    EXPECT_FALSE(text->IsFrozen());
    // Remembered because the filling above may already have sent notes; only an increase counts.
    const int notes = owner->freezeNotes;
    text->ScrollRows(-3);
    EXPECT_TRUE(text->IsFrozen());
    EXPECT_GT(owner->freezeNotes, notes);
    const int top = text->GetTopRow();
    Add(DL_PLAIN, "new\r\n");
    // While frozen, a new line must not move the rows the reader is looking at.
    EXPECT_EQ(text->GetTopRow(), top);
    // Far more rows than are left, so the view stops at the end, and arriving there thaws it.
    text->ScrollRows(100);
    EXPECT_FALSE(text->IsFrozen());
}

TEST_F(ChannelTextTest, TypingAndCompositionGoToTheInputLine)
{
    Add(DL_PLAIN, "x\r\n");
    text->setFocus();
    Key(text, Qt::Key_A, {}, "a");
    EXPECT_EQ(owner->input.text(), "a");
    EXPECT_TRUE(owner->input.hasFocus());
    // Sent to the text window although the input line now has the focus: the window passes on
    // editing keys too, not just characters.
    Key(text, Qt::Key_Backspace);
    EXPECT_EQ(owner->input.text(), "");

    text->setFocus();
    // Text from an input method arrives as a commit event and not as key presses, so it needs its
    // own way to the input line.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(text, &commit);
    EXPECT_EQ(owner->input.text(), QString::fromUtf8("日本"));

    // The window's own keys stay with it.
    text->setFocus();
    Key(text, Qt::Key_Up, Qt::ShiftModifier);
    Key(text, Qt::Key_Down, Qt::ShiftModifier);
    Key(text, Qt::Key_PageUp);
    // Only the two Shift+arrow steps are recorded; Page Up adds no entry here and leaves the input
    // line alone.
    EXPECT_EQ(owner->scrolled, (std::vector<int>{-1, 1}));
    EXPECT_EQ(owner->input.text(), QString::fromUtf8("日本"));
}

TEST_F(ChannelTextTest, CtrlArrowsAndShiftWheelStepTheWindowsCtrlWheelTheFrames)
{
    CChannel* b = doc.OpenChannelWindow("#b", "#b", 1);
    // Opening "#b" may have changed the current window, so the starting point is set explicitly.
    doc.SetCurrentChannel(channel);
    Key(text, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(doc.GetCurrentChannel(), b);
    Key(text, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(doc.GetCurrentChannel(), channel);

    // One wheel notch is 120, and a negative delta turns towards the user, which steps to the next
    // window.
    auto wheel = [&](Qt::KeyboardModifiers mods, int delta) {
        const QPoint pt(50, 50);
        QWheelEvent e(pt, text->viewport()->mapToGlobal(pt), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(text->viewport(), &e);
    };
    wheel(Qt::ShiftModifier, -120);
    EXPECT_EQ(doc.GetCurrentChannel(), b);
    wheel(Qt::ControlModifier, 240);
    // A delta of 240 is two notches and arrives as one call with 2, not as two calls with 1.
    EXPECT_EQ(owner->frameSteps, std::vector<int>{2});
}

} // namespace

namespace {

TEST_F(ChannelTextTest, FindStepsFromTheSelectionAndLeavesItWhenNothingMatches)
{
    Add(DL_PLAIN, "abc abc\r\n");
    const int first = static_cast<int>(All(text).find("abc"));
    // An empty selection at the start, so the first search finds the first "abc" and the second
    // moves on by the 4 bytes of "abc ".
    text->SetSel(0, 0);
    text->FindText("ABC", TRUE, FALSE, FALSE);
    EXPECT_EQ(text->GetSelRange().cpMin, first);
    text->FindText("ABC", TRUE, FALSE, FALSE);
    EXPECT_EQ(text->GetSelRange().cpMin, first + 4);
    // The third argument makes case count here, so "ABC" matches nothing and the selection must
    // stay on the second word.
    text->FindText("ABC", TRUE, TRUE, FALSE);
    EXPECT_EQ(text->GetSelRange().cpMin, first + 4);
    // FALSE in second place searches backwards, from the second word to the first.
    text->FindText("abc", FALSE, TRUE, FALSE);
    EXPECT_EQ(text->GetSelRange().cpMin, first);
}

} // namespace
