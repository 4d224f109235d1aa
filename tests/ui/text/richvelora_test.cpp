// The text control as a widget (offscreen): what it paints, and what mouse, keys, wheel and
// scroll bar do.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/testutil.h"
#include "ui/text/richvelora.h"

namespace {

class RichVeloraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctrl.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(0, 0, 420, 220), nullptr, 1));
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        ctrl.SetFont(&font);
        ctrl.activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return ctrl.isActiveWindow() && ctrl.viewport()->width() > 300; }));
    }
    BOOL Append(const std::string& s) { return ctrl.AppendTextLength(s.data(), static_cast<int>(s.size())); }
    void Mouse(QEvent::Type type, QPoint pt, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pt, ctrl.viewport()->mapToGlobal(pt), Qt::LeftButton, held, mods);
        QApplication::sendEvent(ctrl.viewport(), &e);
    }
    void Click(QPoint pt, Qt::KeyboardModifiers mods = {})
    {
        Mouse(QEvent::MouseButtonPress, pt, mods);
        Mouse(QEvent::MouseButtonRelease, pt, mods);
    }
    void DoubleClick(QPoint pt)
    {
        Click(pt);
        Mouse(QEvent::MouseButtonDblClick, pt);
        Mouse(QEvent::MouseButtonRelease, pt);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&ctrl, &e);
    }
    void Wheel(int delta)
    {
        const QPoint pt(50, 50);
        QWheelEvent e(pt, ctrl.viewport()->mapToGlobal(pt), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(ctrl.viewport(), &e);
    }
    // The client point of a text offset, a few pixels into its character.
    QPoint At(int offset, int dx = 2)
    {
        const QPoint p = ctrl.PosFromOffset(offset);
        return QPoint(ctrl.GetLeftMargin() + p.x() + dx, ctrl.GetTopMargin() + p.y() + ctrl.GetRowHeight() / 2);
    }
    // What the control shows, without the caret.
    QImage Picture()
    {
        ctrl.clearFocus();
        return ctrl.viewport()->grab().toImage();
    }

    CRichVelora ctrl;
};

TEST_F(RichVeloraTest, SelectionAcrossRowsInvertsExactlyThatSpan)
{
    const std::string row(20, 'a');
    ASSERT_TRUE(Append(row + "\r\n" + row + "\r\n" + row));
    ctrl.SetSel(10, 22 + 10);
    const QImage img = Picture();
    const int lm = ctrl.GetLeftMargin(), tm = ctrl.GetTopMargin(), h = ctrl.GetRowHeight();
    const int mid0 = lm + ctrl.PosFromOffset(10).x(), end0 = lm + ctrl.PosFromOffset(20).x();
    const int mid1 = lm + ctrl.PosFromOffset(32).x();
    // The top pixel line of a row holds no glyph of "a": it shows the background alone.
    auto inverted = [&](int x, int row) { return img.pixelColor(x, tm + row * h).lightness() < 128; };
    for (int x = lm; x < img.width() - 1; ++x) {
        const bool sel0 = x >= mid0 && x < end0;
        const bool sel1 = x < mid1;
        ASSERT_EQ(inverted(x, 0), sel0) << "row 0, x " << x;
        ASSERT_EQ(inverted(x, 1), sel1) << "row 1, x " << x;
        ASSERT_FALSE(inverted(x, 2)) << "row 2, x " << x;
    }
    // Inside the span the text itself is drawn light on dark.
    bool lightGlyph = false, darkGlyph = false;
    for (int y = tm; y < tm + h; ++y)
        for (int x = mid0 + 1; x < end0 - 1; ++x)
            lightGlyph |= img.pixelColor(x, y).lightness() > 200 && inverted(x, 0);
    for (int y = tm; y < tm + h; ++y)
        for (int x = lm; x < mid0 - 1; ++x)
            darkGlyph |= img.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(lightGlyph);
    EXPECT_TRUE(darkGlyph);
}

TEST_F(RichVeloraTest, DoubleClickSelectsAWordAndTripleClickAParagraph)
{
    std::string long_line;
    for (int i = 0; i < 30; ++i)
        long_line += "word" + std::to_string(i) + " ";
    ASSERT_TRUE(Append("x abc_def-1 y\r\n" + long_line + "\r\nlast"));
    ASSERT_GT(ctrl.GetRowCount(), 3); // the long line takes several rows
    DoubleClick(At(5));
    EXPECT_EQ(ctrl.GetSelText(), "abc_def-1");
    EXPECT_TRUE(ctrl.hasFocus());
    Click(At(16));
    int s, e;
    ctrl.GetSel(s, e);
    EXPECT_EQ(s, 15);
    EXPECT_EQ(e, 15 + static_cast<int>(long_line.size()));
    // Copying gives the clipboard Unicode text.
    ASSERT_TRUE(Append("\r\n\x93\xFA\x96\x7B"));
    DoubleClick(At(ctrl.OnGetTextLength() - 4));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("日"));
}

TEST_F(RichVeloraTest, ShiftClickAndDragExtendTheSelection)
{
    ASSERT_TRUE(Append("0123456789\r\n0123456789"));
    Click(At(2));
    Click(At(15), Qt::ShiftModifier);
    int s, e;
    ctrl.GetSel(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 15);
    Mouse(QEvent::MouseButtonPress, At(1));
    Mouse(QEvent::MouseMove, At(7));
    Mouse(QEvent::MouseButtonRelease, At(7));
    EXPECT_EQ(ctrl.GetSelText(), "123456");
}

TEST_F(RichVeloraTest, ManyRowsKeepTheThumbAtTheEnds)
{
    ctrl.SetLimits(4 << 20, 2 << 20, 4096);
    std::string lines;
    for (int i = 0; i < 40000; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(Append(lines));
    ASSERT_GT(ctrl.GetRowCount(), 30000);
    QScrollBar* bar = ctrl.verticalScrollBar();
    // Appended text sets the bar on the next pass of the event loop.
    ASSERT_TRUE(PumpUntil([&] { return bar->isEnabled() && bar->maximum() > 0; }));
    const int page = ctrl.GetPage();
    ctrl.setFocus();
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(ctrl.GetTopRow(), ctrl.GetRowCount() - page);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(ctrl.GetTopRow(), 0);
    // Dragging the thumb to the end shows the last row, to the middle the middle.
    bar->setSliderPosition(bar->maximum());
    EXPECT_EQ(ctrl.GetTopRow(), ctrl.GetRowCount() - page);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setSliderPosition(bar->maximum() / 2);
    EXPECT_NEAR(ctrl.GetTopRow(), (ctrl.GetRowCount() - page) / 2, ctrl.GetRowCount() / 1000);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(ctrl.GetTopRow(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ctrl.GetTopRow(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(ctrl.GetTopRow(), 1 + page);
}

TEST_F(RichVeloraTest, WheelAndPageKeysMoveByTheirAmounts)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Append("line " + std::to_string(i) + "\r\n"));
    const int page = ctrl.GetPage();
    ASSERT_GT(page, 3);
    ctrl.m_nWheelRows = 3;
    Wheel(-120);
    EXPECT_EQ(ctrl.GetTopRow(), 3);
    Wheel(-120);
    EXPECT_EQ(ctrl.GetTopRow(), 6);
    // A finer wheel gathers its parts into one notch.
    Wheel(60);
    EXPECT_EQ(ctrl.GetTopRow(), 6);
    Wheel(60);
    EXPECT_EQ(ctrl.GetTopRow(), 3);
    ctrl.setFocus();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(ctrl.GetTopRow(), 3 + page);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(ctrl.GetTopRow(), 3);
    // Shift+Down twice from an empty selection selects two rows from the caret.
    ctrl.SetSel(0, 0);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(ctrl.GetSelText(), "line 0\r\nline 1\r\n");
}

TEST_F(RichVeloraTest, DraggingBelowTheWindowScrollsUntilReleased)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Append("line " + std::to_string(i) + "\r\n"));
    Mouse(QEvent::MouseButtonPress, At(0, 0));
    Mouse(QEvent::MouseMove, QPoint(20, ctrl.viewport()->height() + 30));
    const int top = ctrl.GetTopRow();
    EXPECT_GT(top, 0);
    EXPECT_TRUE(ctrl.IsAutoScrolling());
    // The timer goes on scrolling while the mouse stays below.
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetTopRow() > top + 2; }, 3000));
    Mouse(QEvent::MouseButtonRelease, QPoint(20, ctrl.viewport()->height() + 30));
    EXPECT_FALSE(ctrl.IsAutoScrolling());
    int s, e;
    ctrl.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_GT(e, 0);
}

// A BMP file of the given bytes in a temporary folder.
class BmpFile
{
public:
    explicit BmpFile(const std::string& bytes)
    {
        m_path = m_dir.filePath(QStringLiteral("back.bmp"));
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string Path() const { return LocalPathToSjis(m_path.toStdString()); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

std::string Le(std::uint32_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Bmp(int width, int height, int bits, const std::string& palette, const std::string& pixels)
{
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
    std::string s = "BM" + Le(offset + static_cast<std::uint32_t>(pixels.size()), 4) + Le(0, 4) + Le(offset, 4);
    s += Le(40, 4) + Le(static_cast<std::uint32_t>(width), 4) + Le(static_cast<std::uint32_t>(height), 4) + Le(1, 2) +
         Le(bits, 2) + Le(0, 4) + Le(static_cast<std::uint32_t>(pixels.size()), 4) + Le(0, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4);
    return s + palette + pixels;
}

TEST_F(RichVeloraTest, BackgroundPictureIsTiledBehindTheText)
{
    // 4 bits, width 5, two rows: the fifth pixel comes from the high nibble of the third byte.
    std::string palette(16 * 4, '\0');
    palette.replace(0, 4, std::string("\x00\x00\xFF\x00", 4));  // 0: red
    palette.replace(4, 4, std::string("\x00\xFF\x00\x00", 4));  // 1: green
    palette.replace(8, 4, std::string("\xFF\x00\x00\x00", 4));  // 2: blue
    const std::string rowBytes = std::string("\x00\x00\x20\x00", 4); // pixels 0 0 0 0 2 (padded)
    const BmpFile file(Bmp(5, 2, 4, palette, rowBytes + std::string("\x11\x11\x01\x00", 4)));
    ASSERT_TRUE(ctrl.SetBackgroundImage(file.Path().c_str(), FALSE));
    ASSERT_TRUE(ctrl.HasBackgroundImage());
    QImage img = Picture();
    const int lm = ctrl.GetLeftMargin(), tm = ctrl.GetTopMargin();
    // The top image row is the file's last row (bottom-up): green, with the fifth pixel red.
    EXPECT_EQ(img.pixelColor(lm + 0, tm), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(lm + 4, tm), QColor(255, 0, 0));
    // The second row is the file's first: the fifth pixel blue. Tiled every 5 pixels and 2 rows.
    EXPECT_EQ(img.pixelColor(lm + 4, tm + 1), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(lm + 9, tm + 3), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(lm + 5, tm + 2), QColor(0, 255, 0));

    // A top-down 24-bit picture shows the right way up: red above blue.
    const std::string px = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
    const BmpFile topDown(Bmp(1, -2, 24, "", px));
    ASSERT_TRUE(ctrl.SetBackgroundImage(topDown.Path().c_str(), FALSE));
    img = Picture();
    EXPECT_EQ(img.pixelColor(lm, tm), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(lm, tm + 1), QColor(0, 0, 255));

    // A 16-bit picture is accepted and shows nothing; a broken one is refused and removed.
    const BmpFile sixteen(Bmp(2, 2, 16, "", std::string(8, '\x7F')));
    EXPECT_TRUE(ctrl.SetBackgroundImage(sixteen.Path().c_str(), FALSE));
    EXPECT_FALSE(ctrl.HasBackgroundImage());
    EXPECT_EQ(Picture().pixelColor(lm + 1, tm + 1), QColor(255, 255, 255));
    ASSERT_TRUE(ctrl.SetBackgroundImage(topDown.Path().c_str(), FALSE));
    const BmpFile broken(Bmp(1, 2, 24, "", "xy"));
    EXPECT_FALSE(ctrl.SetBackgroundImage(broken.Path().c_str(), FALSE));
    EXPECT_FALSE(ctrl.HasBackgroundImage());
    EXPECT_FALSE(ctrl.SetBackgroundImage("/nonexistent/velora.bmp", FALSE));
    EXPECT_TRUE(ctrl.SetBackgroundImage(nullptr, FALSE));
}

TEST_F(RichVeloraTest, ColoursFollowTheSystemAndTheSetting)
{
    ASSERT_TRUE(Append("text"));
    ctrl.SetBackgroundColor(FALSE, RGB(0, 0, 128));
    EXPECT_EQ(ctrl.GetParagraphs()[0].runs[0].crBackColor, RGB(0, 0, 128));
    EXPECT_EQ(Picture().pixelColor(ctrl.width() - 30, ctrl.GetTopMargin() + 1), QColor(0, 0, 128));
    // A new system palette recolours default-coloured runs and, with the system flag, the back.
    ctrl.SetBackgroundColor(TRUE, 0);
    QPalette pal = ctrl.palette();
    pal.setColor(QPalette::Text, QColor(10, 20, 30));
    pal.setColor(QPalette::Base, QColor(200, 210, 220));
    ctrl.setPalette(pal);
    EXPECT_EQ(ctrl.GetParagraphs()[0].runs[0].crColor, RGB(10, 20, 30));
    EXPECT_EQ(ctrl.GetBackgroundColor(), RGB(200, 210, 220));
    EXPECT_EQ(ctrl.GetDefaultTextColor(), RGB(10, 20, 30));
}

TEST_F(RichVeloraTest, FontChangesMeasureAndWrapAgain)
{
    ASSERT_TRUE(Append(std::string(60, 'm')));
    const int narrowRows = ctrl.GetRowCount();
    const QFont big(QStringLiteral("DejaVu Sans"), 24);
    ctrl.SetFont(&big);
    EXPECT_GT(ctrl.GetRowCount(), narrowRows);
    EXPECT_GT(ctrl.GetRowHeight(), 24);
    QFont bold(QStringLiteral("DejaVu Sans"), 12);
    bold.setBold(true);
    ctrl.SetFont(&bold);
    EXPECT_TRUE(ctrl.GetFont().bold());
    EXPECT_FALSE(ctrl.GetFont().kerning());
    ctrl.SetFont(nullptr);
    EXPECT_TRUE(ctrl.GetFont().bold());
}

// Lines that come right after a paint are painted later, together: once the loop is idle the
// screen holds exactly what a fresh painting shows, also after the text scrolled.
TEST_F(RichVeloraTest, LinesAppendedInABurstAllReachTheScreen)
{
    ctrl.clearFocus();
    // The offscreen screen grabs a window from its backing store: what was painted, not a
    // fresh rendering.
    const auto onScreen = [&] {
        const QPoint at = ctrl.viewport()->mapTo(&ctrl, QPoint(0, 0));
        const QSize size = ctrl.viewport()->size();
        return ctrl.screen()
            ->grabWindow(ctrl.winId(), at.x(), at.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&] { return ctrl.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // After each paint, at once: one row, then so many rows that the text scrolls.
    std::vector<int> bursts = {1, 3 * ctrl.GetPage()};
    struct AfterPaint : QObject
    {
        std::function<void()> then;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                QTimer::singleShot(0, this, [this] { then(); });
            return false;
        }
    } afterPaint;
    afterPaint.then = [&] {
        if (bursts.empty())
            return;
        const int lines = bursts.front();
        bursts.erase(bursts.begin());
        for (int i = 0; i < lines; ++i)
            Append("burst " + std::to_string(lines) + " line " + std::to_string(i) + "\r\n");
        if (lines > 1)
            ctrl.ScrollRows(lines);
    };
    ctrl.viewport()->installEventFilter(&afterPaint);
    ASSERT_TRUE(Append("first\r\n"));
    EXPECT_TRUE(PumpUntil([&] { return bursts.empty() && onScreen() == fresh(); }, 3000));
    EXPECT_GT(ctrl.GetTopRow(), 0);
    ctrl.viewport()->removeEventFilter(&afterPaint);
}

} // namespace
